#pragma once
// The tokens of the file type, the translation and the insertion. Inside the
// program they are enums, so that a misspelt token does not compile; their
// texts ("FIX", "EBCTOANS", ...) appear only where they are shown or logged.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

// RecForm: fixed-length or delimited records.
enum class RecordForm { Fix, Variable };
// RecType: the character set of the input. A dBase table read while EBCDIC is
// chosen is Original: its bytes are taken as they are.
enum class CharacterSet { Ansi, Ascii, Ebcdic, Original };
// RecEnd: fixed records end in CR/LF (Yes) or carry none (No).
enum class RecordEnd { Yes, No };
// TransName: the active translation.
enum class Translation { None, EbcToAsc, EbcToAns, AscToEbc, AnsToEbc, AnsToAsc, AscToAns, Customer, TranRead };
// InsMode: where the inserted text goes.
enum class InsertMode { None, Prefix, Suffix };
// DelimKind: which delimiter the delimiter dialog sets next.
enum class DelimiterKind { None, Record, Field, Text };

namespace tokens {

template <typename Token, std::size_t N>
using Texts = std::array<std::pair<Token, std::string_view>, N>;

inline constexpr Texts<RecordForm, 2> recordForms{{{RecordForm::Fix, "FIX"}, {RecordForm::Variable, "VARIABLE"}}};
inline constexpr Texts<CharacterSet, 4> characterSets{{{CharacterSet::Ansi, "ANSI"},
                                                       {CharacterSet::Ascii, "ASCII"},
                                                       {CharacterSet::Ebcdic, "EBCDIC"},
                                                       {CharacterSet::Original, "ORIGINAL"}}};
inline constexpr Texts<RecordEnd, 2> recordEnds{{{RecordEnd::Yes, "YES"}, {RecordEnd::No, "NO"}}};
inline constexpr Texts<Translation, 9> translations{{{Translation::None, "NONE"},
                                                     {Translation::EbcToAsc, "EBCTOASC"},
                                                     {Translation::EbcToAns, "EBCTOANS"},
                                                     {Translation::AscToEbc, "ASCTOEBC"},
                                                     {Translation::AnsToEbc, "ANSTOEBC"},
                                                     {Translation::AnsToAsc, "ANSTOASC"},
                                                     {Translation::AscToAns, "ASCTOANS"},
                                                     {Translation::Customer, "CUSTOMER"},
                                                     {Translation::TranRead, "TRANREAD"}}};
inline constexpr Texts<InsertMode, 3> insertModes{
    {{InsertMode::None, "NONE"}, {InsertMode::Prefix, "PREFIX"}, {InsertMode::Suffix, "SUFFIX"}}};
inline constexpr Texts<DelimiterKind, 4> delimiterKinds{{{DelimiterKind::None, ""},
                                                         {DelimiterKind::Record, "RECORD"},
                                                         {DelimiterKind::Field, "FIELD"},
                                                         {DelimiterKind::Text, "TEXT"}}};

constexpr const auto& textsOf(RecordForm) { return recordForms; }
constexpr const auto& textsOf(CharacterSet) { return characterSets; }
constexpr const auto& textsOf(RecordEnd) { return recordEnds; }
constexpr const auto& textsOf(Translation) { return translations; }
constexpr const auto& textsOf(InsertMode) { return insertModes; }
constexpr const auto& textsOf(DelimiterKind) { return delimiterKinds; }

} // namespace tokens

// The token's text, as shown and logged.
template <typename Token>
[[nodiscard]] constexpr std::string_view tokenText(Token token)
{
    for (const auto& [value, text] : tokens::textsOf(token))
        if (value == token)
            return text;
    return {};
}

// The token a text stands for, compared exactly; nothing for any other text.
template <typename Token>
[[nodiscard]] constexpr std::optional<Token> tokenFromText(std::string_view text)
{
    for (const auto& [value, name] : tokens::textsOf(Token{}))
        if (name == text)
            return value;
    return std::nullopt;
}
