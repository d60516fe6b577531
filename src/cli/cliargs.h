#pragma once
// The command line of zandor-convert: what each option asks for, checked for
// what can be checked without the input (the rest is refused when the input
// is open, as the window refuses it).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/conversionsettings.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/codepages.h"
#include "state/tokens.h"

enum class InputLayout { Fixed, Variable, RecordWords, BlockWords };

// Records read through a COBOL copybook (--layout) and written as values.
struct LayoutChoice {
    std::string file;
    bool list = false;
    layout::OutputFormat format = layout::OutputFormat::Jsonl;
    std::string codePage = "037";
    layout::Trim trim = layout::Trim::Right;
    bool strict = false;
    bool strictSign = false;
    bool strictBinary = false;
    bool ieeeFloat = false;
    bool sync = false;
    bool shrink = false;
    std::vector<layout::RedefineRule> redefines;
    std::vector<layout::WhereRule> where;
    char csvDelimiter = ',';
    std::string eol = "\n";
};

struct CliOptions {
    CharacterSet type = CharacterSet::Ansi;
    InputLayout layout = InputLayout::Fixed;
    std::optional<std::int32_t> fixedLength;
    RecordEnd crlf = RecordEnd::Yes;
    // The record delimiter byte, and whether it is CR LF (LF ends, CR dropped).
    unsigned char recordDelimiter = '\n';
    bool crlfDelimiter = false;
    // A table name of the program (its token), or a 256-byte table file.
    std::optional<Translation> translation;
    std::string tableFile;
    // A built-in host page for the tables between host and PC (--codepage).
    const platform::CodePage* codePage = nullptr;
    bool toUtf8 = false;      // --to utf-8
    bool lfLineEnds = false;  // --eol lf
    std::vector<KeepRange> keep;
    std::optional<std::pair<std::int32_t, std::int32_t>> part;
    std::optional<std::int32_t> cross;
    std::optional<std::int32_t> split;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    std::optional<std::int32_t> number;
    std::optional<unsigned char> fieldDelimiter;
    std::optional<unsigned char> textDelimiter;
    bool dropDeleted = false;
    std::string hexLog;
    std::string output;  // empty: the name the window would use; "-": standard output
    std::string outputDir;  // where the window's names are written (and the reports), instead of beside the input
    bool force = false;
    int jobs = 1;
    bool quiet = false;
    LayoutChoice copybook;
    std::vector<std::string> inputs;
};

enum class CliRequest { Convert, Help, Version };

struct ParsedCommandLine {
    CliRequest request = CliRequest::Convert;
    CliOptions options;
};

// A usage error: the one line that says what is wrong.
struct UsageError {
    std::string text;
};

// The translation a run does: the table named, CUSTOMER for a table file,
// EBCTOANS for EBCDIC input, with --codepage the host page of a PC input,
// otherwise none.
[[nodiscard]] Translation EffectiveTranslation(const CliOptions& options);

// The code set the records are written in: a page, or null for a table file
// (customer, tranread, -T FILE), whose target no one has said, and for EBCDIC
// output without --codepage.
[[nodiscard]] const platform::CodePage* OutputCodePage(const CliOptions& options);

[[nodiscard]] std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& arguments);

// The long names of every option, without "--" (abbreviations are unique prefixes of them).
[[nodiscard]] std::vector<std::string> LongOptionNames();

// "1-5,9" as ranges from 1, each first <= last, none overlapping another; sorted.
[[nodiscard]] std::variant<std::vector<KeepRange>, UsageError> ParseKeepRanges(const std::string& text);

// The record delimiter: lf, cr, crlf, xNN, or one printable character.
[[nodiscard]] std::optional<unsigned char> ParseDelimiter(const std::string& text);

// The German help text.
[[nodiscard]] const char* HelpText();
