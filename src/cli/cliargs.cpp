#include "cli/cliargs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <tuple>
#include <map>

#include "options/optionrules.h"

namespace {

using Result = std::variant<ParsedCommandLine, UsageError>;

std::optional<std::int64_t> wholeNumber(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A whole number from min to the largest record number.
std::optional<std::int32_t> count(const std::string& text, std::int64_t min)
{
    const auto value = wholeNumber(text);
    if (!value || *value < min || *value > INT32_MAX - 1)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::pair<std::int64_t, std::int64_t>> numberPair(const std::string& text)
{
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos)
        return std::nullopt;
    const auto first = wholeNumber(text.substr(0, dash));
    const auto last = wholeNumber(text.substr(dash + 1));
    if (!first || !last)
        return std::nullopt;
    return std::pair{*first, *last};
}

const std::map<std::string, Translation>& tableNames()
{
    static const std::map<std::string, Translation> names{
        {"ebctoans", Translation::EbcToAns}, {"ebctoasc", Translation::EbcToAsc},
        {"asctoebc", Translation::AscToEbc}, {"anstoebc", Translation::AnsToEbc},
        {"anstoasc", Translation::AnsToAsc}, {"asctoans", Translation::AscToAns},
        {"customer", Translation::Customer}, {"tranread", Translation::TranRead},
        {"none", Translation::None}};
    return names;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : m_args(arguments) {}
    Result parse();

private:
    // The value of the option at m_index: after "=" or the next argument.
    std::optional<std::string> value();
    std::optional<UsageError> option(const std::string& name);
    std::optional<UsageError> valueOption(const std::string& name, const std::string& text);
    std::optional<UsageError> finish();

    const std::vector<std::string>& m_args;
    std::size_t m_index = 0;
    std::optional<std::string> m_inline;  // the value after "=" in --name=value
    ParsedCommandLine m_result;
    bool m_fixedGiven = false;
    bool m_variableGiven = false;
};

UsageError bad(const std::string& text)
{
    return UsageError{text};
}

std::optional<std::string> Parser::value()
{
    if (m_inline)
        return std::exchange(m_inline, std::nullopt);
    if (m_index + 1 >= m_args.size())
        return std::nullopt;
    return m_args[++m_index];
}

Result Parser::parse()
{
    bool optionsEnd = false;
    for (m_index = 0; m_index < m_args.size(); ++m_index) {
        std::string arg = m_args[m_index];
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            m_result.options.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        m_inline.reset();
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                m_inline = arg.substr(equals + 1);
                arg.resize(equals);
            }
        } else if (arg.size() > 2) {
            m_inline = arg.substr(2);  // -j4, -fN
            arg.resize(2);
        }
        if (auto error = option(arg))
            return *error;
        if (m_result.request != CliRequest::Convert)
            return m_result;
        if (m_inline)
            return bad("Option " + arg + " nimmt keinen Wert");
    }
    if (auto error = finish())
        return *error;
    return m_result;
}

std::optional<UsageError> Parser::option(const std::string& name)
{
    CliOptions& o = m_result.options;
    if (name == "-h" || name == "--help") {
        m_result.request = CliRequest::Help;
    } else if (name == "--version") {
        m_result.request = CliRequest::Version;
    } else if (name == "-f" || name == "--fixed") {
        m_fixedGiven = true;
        o.layout = InputLayout::Fixed;
        // The length is optional: taken only when it is a number.
        const bool next = !m_inline && m_index + 1 < m_args.size() && wholeNumber(m_args[m_index + 1]);
        if (m_inline || next) {
            const std::string text = *value();
            const auto length = count(text, 1);
            if (!length || *length > 2010)
                return bad("--fixed " + text + ": Satzlänge muss zwischen 1 und 2010 liegen");
            o.fixedLength = *length;
        }
    } else if (name == "--rdw" || name == "--bdw") {
        o.layout = name == "--rdw" ? InputLayout::RecordWords : InputLayout::BlockWords;
        m_variableGiven = true;
    } else if (name == "--drop-deleted") {
        o.dropDeleted = true;
    } else if (name == "--force") {
        o.force = true;
    } else if (name == "-q" || name == "--quiet") {
        o.quiet = true;
    } else if (name == "--number") {
        o.number = 1;
        const bool next = !m_inline && m_index + 2 < m_args.size() && wholeNumber(m_args[m_index + 1]);
        if (m_inline || next) {
            const std::string text = *value();
            const auto start = count(text, 0);
            if (!start)
                return bad("--number " + text + ": keine gültige Startnummer");
            o.number = *start;
        }
    } else {
        const auto text = value();
        if (!text)
            return bad("Option " + name + " braucht einen Wert");
        return valueOption(name, *text);
    }
    return std::nullopt;
}

std::optional<UsageError> Parser::valueOption(const std::string& name, const std::string& text)
{
    CliOptions& o = m_result.options;
    const std::string what = name + " " + text + ": ";
    if (name == "-t" || name == "--type") {
        static const std::map<std::string, CharacterSet> types{
            {"ansi", CharacterSet::Ansi}, {"ascii", CharacterSet::Ascii}, {"ebcdic", CharacterSet::Ebcdic}};
        const auto found = types.find(text);
        if (found == types.end())
            return bad(what + "Zeichensatz muss ansi, ascii oder ebcdic sein");
        o.type = found->second;
    } else if (name == "--crlf") {
        if (text != "yes" && text != "no")
            return bad(what + "erwartet yes oder no");
        o.crlf = text == "yes" ? RecordEnd::Yes : RecordEnd::No;
    } else if (name == "-v" || name == "--variable") {
        const auto delimiter = ParseDelimiter(text);
        if (!delimiter)
            return bad(what + "Satzbegrenzer muss lf, cr, crlf, xNN oder ein druckbares Zeichen sein");
        o.layout = InputLayout::Variable;
        o.recordDelimiter = *delimiter;
        o.crlfDelimiter = text == "crlf";
        m_variableGiven = true;
    } else if (name == "-T" || name == "--table") {
        const auto found = tableNames().find(text);
        if (found != tableNames().end()) {
            o.translation = found->second;
        } else if (text.find('/') != std::string::npos || text.find('.') != std::string::npos) {
            o.tableFile = text;
        } else {
            return bad(what + "unbekannte Codetabelle");
        }
    } else if (name == "--keep") {
        auto ranges = ParseKeepRanges(text);
        if (auto* error = std::get_if<UsageError>(&ranges))
            return bad(what + error->text);
        o.keep = std::get<std::vector<KeepRange>>(ranges);
    } else if (name == "--part") {
        const auto pair = numberPair(text);
        if (!pair || pair->second > INT32_MAX - 1)
            return bad(what + "erwartet Start-Stop, z. B. 10-20");
        // The options dialog's own checks; a start of 0 is record 1.
        if (auto refused = PartStartCheck(pair->first))
            return bad(what + *refused);
        if (auto refused = PartOrderCheck(pair->first, pair->second))
            return bad(what + *refused);
        o.part = std::pair{static_cast<std::int32_t>(std::max<std::int64_t>(pair->first, 1)),
                           static_cast<std::int32_t>(pair->second)};
    } else if (name == "--cross") {
        o.cross = count(text, 1);
        if (!o.cross)
            return bad(what + "Querschnitt_Zahl muss größer als 0 sein");
    } else if (name == "--split") {
        o.split = count(text, 1);
        if (!o.split)
            return bad(what + "Split_Zahl muss größer als 0 sein");
    } else if (name == "--prefix" || name == "--suffix") {
        if (text.empty())
            return bad(name + ": leerer Text");
        // What the window's input box keeps; a longer text would be cut unseen.
        if (text.size() > 255)
            return bad(name + ": Text länger als 255 Zeichen");
        (name == "--prefix" ? o.prefix : o.suffix) = text;
    } else if (name == "--fields" || name == "--text-delim") {
        const auto delimiter = ParseDelimiter(text);
        if (!delimiter || text == "crlf")
            return bad(what + "Begrenzer muss lf, cr, xNN oder ein druckbares Zeichen sein");
        (name == "--fields" ? o.fieldDelimiter : o.textDelimiter) = *delimiter;
    } else if (name == "--hexlog") {
        o.hexLog = text;
    } else if (name == "-o" || name == "--output") {
        o.output = text;
    } else if (name == "-j" || name == "--jobs") {
        const auto jobs = count(text, 1);
        if (!jobs || *jobs > 256)
            return bad(what + "erwartet eine Zahl von 1 bis 256");
        o.jobs = *jobs;
    } else {
        return bad("unbekannte Option " + name);
    }
    return std::nullopt;
}

std::optional<UsageError> Parser::finish()
{
    const CliOptions& o = m_result.options;
    if (o.inputs.empty())
        return bad("keine Eingabedatei angegeben");
    if (m_fixedGiven && m_variableGiven)
        return bad("--fixed und variable Sätze (--variable, --rdw, --bdw) schließen sich aus");
    if (o.prefix && o.suffix)
        return bad("--prefix und --suffix schließen sich aus");
    if (o.part && o.cross)
        return bad("--part und --cross schließen sich aus");
    if (o.textDelimiter && !o.fieldDelimiter)
        return bad("--text-delim nur mit --fields");
    if (o.fieldDelimiter && o.layout != InputLayout::Variable)
        return bad("--fields nur mit --variable");
    if (o.fixedLength && o.layout != InputLayout::Fixed)
        return bad("--fixed N nur für feste Sätze");
    const auto stdinInputs = std::count(o.inputs.begin(), o.inputs.end(), "-");
    if (stdinInputs > 1)
        return bad("Standardeingabe (-) nur einmal");
    if (!o.output.empty() && o.inputs.size() > 1)
        return bad("--output nur mit einer Eingabedatei");
    if (!o.output.empty() && o.split)
        return bad("--split benennt seine Dateien wie das Fenster, ohne --output");
    return std::nullopt;
}

} // namespace

std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& arguments)
{
    return Parser(arguments).parse();
}

std::variant<std::vector<KeepRange>, UsageError> ParseKeepRanges(const std::string& text)
{
    std::vector<KeepRange> ranges;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string piece = text.substr(start, comma - start);
        std::int64_t first = 0;
        std::int64_t last = 0;
        if (const auto pair = numberPair(piece)) {
            std::tie(first, last) = *pair;
        } else if (const auto single = wholeNumber(piece)) {
            first = last = *single;
        } else {
            return UsageError{"Bereich '" + piece + "' ist nicht A-B"};
        }
        if (first < 1 || last > 65535)
            return UsageError{"Bereich '" + piece + "' liegt nicht zwischen 1 und 65535"};
        if (first > last)
            return UsageError{"Bereich '" + piece + "' ist umgekehrt"};
        ranges.push_back({first, last});
        start = comma + 1;
    }
    std::sort(ranges.begin(), ranges.end(), [](const KeepRange& a, const KeepRange& b) { return a.first < b.first; });
    for (std::size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].first <= ranges[k - 1].last)
            return UsageError{"Bereiche " + std::to_string(ranges[k - 1].first) + "-" +
                              std::to_string(ranges[k - 1].last) + " und " + std::to_string(ranges[k].first) + "-" +
                              std::to_string(ranges[k].last) + " überlappen"};
    return ranges;
}

std::optional<unsigned char> ParseDelimiter(const std::string& text)
{
    if (text == "lf" || text == "crlf")
        return '\n';
    if (text == "cr")
        return '\r';
    if (text.size() == 3 && (text[0] == 'x' || text[0] == 'X')) {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(text.data() + 1, text.data() + 3, value, 16);
        if (error == std::errc() && stop == text.data() + 3)
            return static_cast<unsigned char>(value);
        return std::nullopt;
    }
    if (text.size() == 1 && text[0] > ' ' && text[0] < 0x7F)
        return static_cast<unsigned char>(text[0]);
    return std::nullopt;
}
