// Walking UTF-8 texts character by character, on random texts of one- to
// four-byte characters and stray continuation bytes: the pieces between the
// starts give the text again, each a whole character, and the last count
// characters are cut at a character's start.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/charsets.h"

namespace {

TEST(Utf8Walk, StartsAndLastCharactersCutOnlyBetweenCharacters)
{
    const std::vector<std::string> pieces{"a", "Z", ".", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "\x80", "\xBF"};
    std::mt19937 rng(20261225);
    for (int trial = 0; trial < 2000; ++trial) {
        std::string text;
        std::vector<std::size_t> modelStarts;  // where each piece begins, the stray bytes not after the first
        const int count = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int k = 0; k < count; ++k) {
            const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
            if (text.empty() || platform::startsUtf8Character(piece[0]))
                modelStarts.push_back(text.size());
            text += piece;
        }
        SCOPED_TRACE(text);
        const std::vector<std::size_t> starts = platform::utf8CharacterStarts(text);
        ASSERT_EQ(starts, modelStarts);
        for (std::size_t last = 0; last <= starts.size() + 1; ++last) {
            const std::size_t cut = platform::utf8LastCharacters(text, last);
            const std::size_t expected = last == 0 ? text.size() : last >= starts.size() ? 0 : starts[starts.size() - last];
            EXPECT_EQ(cut, expected) << last << " characters";
        }
    }
}

} // namespace
