/*
 * Checks that KindOf takes the last three characters of a title and upper-cases their ASCII
 * letters. A table of fixed titles covers short, empty and non-ASCII ones, and a property test
 * compares random ASCII titles with a suffix worked out here. Both expect a title of fewer than
 * three characters to come back whole.
 */
#include "platform/filekind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

struct KindCase {
    const char* title;
    const char* kind;
};

class FileKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKind, IsTheLastThreeCharactersUpperCased)
{
    EXPECT_EQ(platform::KindOf(GetParam().title), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Titles, FileKind,
    ::testing::Values(KindCase{"KUNDEN.DBF", "DBF"}, KindCase{"kunden.dbf", "DBF"},
        KindCase{"Struktur.Std", "STD"}, KindCase{"ab", "AB"}, KindCase{"", ""},
        // A character of two bytes counts as one and is never cut.
        KindCase{"datei.lög", "LöG"}, KindCase{"xäöü", "äöü"}));

// However the title is made up, the kind is its end, at most three characters.
TEST(FileKindProperty, IsASuffixOfTheUpperCasedTitle)
{
    const unsigned seed = 20261224;
    std::mt19937 random(seed);
    const std::string alphabet = "abcXYZ.19";
    for (int round = 0; round < 500; ++round) {
        std::string title;
        const int length = static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i)
            title += alphabet[random() % alphabet.size()];
        std::string upper = title;
        // Shifting a to z is enough here, as the alphabet is pure ASCII.
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const std::string kind = platform::KindOf(title);
        // The min keeps the start from wrapping below zero: size 2 gives substr(0), size 5 gives
        // substr(2).
        ASSERT_EQ(kind, upper.substr(upper.size() - std::min<std::size_t>(3, upper.size())))
            << "seed " << seed << ", title '" << title << "'";
    }
}

} // namespace
