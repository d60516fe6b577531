/*
 * Turns the converter's command line into a ParsedCommandLine or into a UsageError with a German
 * text. One table drives the work: shortOptions and longOptions translate its rows for
 * getopt_long, Parser::step finds the row for each code that comes back and lets its apply
 * function check and store the value, and finish tests the rules between options when everything
 * is read. The first refusal ends the parse. EffectiveTranslation and OutputCodePage derive from
 * the finished options which table applies and in which code page the output is written; the rules
 * in finish use them too.
 */
#include "cli/cliargs.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "options/optionrules.h"
#include "platform/codepages.h"

namespace {

// Accepts a text only if the number fills it completely. "12" gives 12 and "-3" gives -3, while
// "", "+3", " 3", "12a" and a value too large for 64 bits give nothing.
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
    // The limits are compared in 64 bits, before the narrowing cast, so a large number is refused
    // and does not wrap. The highest value accepted is 2147483646, one below the type's maximum.
    const auto value = wholeNumber(text);
    if (!value || *value < min || *value > INT32_MAX - 1)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::pair<std::int64_t, std::int64_t>> numberPair(const std::string& text)
{
    // The search starts at the second character, so a leading minus belongs to the first number:
    // "10-20" gives 10 and 20, "-5-10" gives -5 and 10. Without a dash, or with one side missing
    // as in "10-", there is no pair. Whether the order makes sense is left to the callers.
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
    // Names are compared exactly, in lower case. Both "none" and the file-based tables are chosen
    // by name here, too.
    static const std::map<std::string, Translation> names{
        {"ebctoans", Translation::EbcToAns}, {"ebctoasc", Translation::EbcToAsc},
        {"asctoebc", Translation::AscToEbc}, {"anstoebc", Translation::AnsToEbc},
        {"anstoasc", Translation::AnsToAsc}, {"asctoans", Translation::AscToAns},
        {"customer", Translation::Customer}, {"tranread", Translation::TranRead},
        {"none", Translation::None}};
    return names;
}

// What the options given so far have set, and which were given (by long name).
struct Parsed {
    ParsedCommandLine line;
    // Holds the long name even if the short form was written. The rules need it to tell an option
    // that was given from a field that merely has its default.
    std::set<std::string> given;

    [[nodiscard]] bool has(const char* name) const { return given.count(name) != 0; }
};

// One option as the command line wrote it.
struct Use {
    std::string name;  // "-t" or "--type"
    std::optional<std::string> value;

    // Needs a value to be present. getopt_long ensures that for Takes::Value, and the rows with
    // Takes::MaybeValue test use.value first.
    [[nodiscard]] const std::string& text() const { return *value; }
    // A refusal that quotes the option and its value.
    [[nodiscard]] std::string bad(const std::string& reason) const { return name + " " + *value + ": " + reason; }
};

using Refusal = std::optional<std::string>;

// Corresponds to getopt's no, required and optional argument; shortOptions and longOptions do the
// mapping.
enum class Takes { Nothing, Value, MaybeValue };
// Where an optional value may also stand as the next argument instead of after "=".
enum class NextValue { Never, Number, NumberBeforeInput };

// One row of the option table. Its index in the table also becomes the code of its long form, so
// that no separate numbering has to be kept.
struct Option {
    const char* name;
    char letter;  // the short form, 0 for none
    Takes takes;
    // Checks and stores the value. An empty result means accepted, a text is the refusal shown to
    // the user.
    Refusal (*apply)(Parsed&, const Use&);
    // Matters only for Takes::MaybeValue; Parser::step does not look at it for other rows.
    NextValue next = NextValue::Never;
};

// Shared by --fields and --text-delim. ParseDelimiter reads crlf as a plain line feed, so the word
// is refused here: the slot holds one byte and could not keep the difference.
Refusal delimiterOption(std::optional<unsigned char>& slot, const Use& use)
{
    const auto delimiter = ParseDelimiter(use.text());
    if (!delimiter || use.text() == "crlf")
        return use.bad("Begrenzer muss lf, cr, xNN oder ein druckbares Zeichen sein");
    slot = *delimiter;
    return std::nullopt;
}

// Shared by --prefix and --suffix. The length is counted in bytes, so an umlaut in UTF-8 uses two
// of the 255.
Refusal insertText(std::optional<std::string>& slot, const Use& use)
{
    if (use.text().empty())
        return use.name + ": leerer Text";
    // What the window's input box keeps; a longer text would be cut unseen.
    if (use.text().size() > 255)
        return use.name + ": Text länger als 255 Zeichen";
    slot = use.text();
    return std::nullopt;
}

// One row per option; the usage rules between options are in finish().
const std::vector<Option>& optionTable()
{
    // Built once, at the first call, and not changed afterwards, so pointers to rows and their
    // names stay valid. When an option is repeated the later value replaces the earlier one,
    // except for --redefine and --where, which collect their rules.
    static const std::vector<Option> table{
        {"help", 'h', Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             // A request other than Convert makes Parser::parse return at once, before the rules
             // between options are tested.
             p.line.request = CliRequest::Help;
             return std::nullopt;
         }},
        {"version", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.request = CliRequest::Version;
             return std::nullopt;
         }},
        {"type", 't', Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             static const std::map<std::string, CharacterSet> types{
                 {"ansi", CharacterSet::Ansi}, {"ascii", CharacterSet::Ascii}, {"ebcdic", CharacterSet::Ebcdic}};
             const auto found = types.find(use.text());
             if (found == types.end())
                 return use.bad("Zeichensatz muss ansi, ascii oder ebcdic sein");
             p.line.options.type = found->second;
             return std::nullopt;
         }},
        {"fixed", 'f', Takes::MaybeValue,
         [](Parsed& p, const Use& use) -> Refusal {
             p.line.options.layout = InputLayout::Fixed;
             // Plain --fixed selects the layout and sets no length.
             if (!use.value)
                 return std::nullopt;
             // The count must be at least 1; the line below sets the upper limit of 2010.
             const auto length = count(use.text(), 1);
             if (!length || *length > 2010)
                 return use.bad("Satzlänge muss zwischen 1 und 2010 liegen");
             p.line.options.fixedLength = *length;
             return std::nullopt;
         },
         NextValue::Number},
        {"crlf", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text() != "yes" && use.text() != "no")
                 return use.bad("erwartet yes oder no");
             p.line.options.crlf = use.text() == "yes" ? RecordEnd::Yes : RecordEnd::No;
             return std::nullopt;
         }},
        {"variable", 'v', Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             const auto delimiter = ParseDelimiter(use.text());
             if (!delimiter)
                 return use.bad("Satzbegrenzer muss lf, cr, crlf, xNN oder ein druckbares Zeichen sein");
             CliOptions& o = p.line.options;
             o.layout = InputLayout::Variable;
             o.recordDelimiter = *delimiter;
             // The delimiter byte is a line feed for both lf and crlf; this flag keeps them apart.
             o.crlfDelimiter = use.text() == "crlf";
             return std::nullopt;
         }},
        {"rdw", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.layout = InputLayout::RecordWords;
             return std::nullopt;
         }},
        {"bdw", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.layout = InputLayout::BlockWords;
             return std::nullopt;
         }},
        {"table", 'T', Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             const std::string& text = use.text();
             // Table names are tried first. Any other text counts as a file only if it holds a
             // slash or a dot, so that a mistyped name is refused and not looked for on disk. A
             // file called mytable has to be given as ./mytable.
             const auto found = tableNames().find(text);
             if (found != tableNames().end())
                 p.line.options.translation = found->second;
             else if (text.find('/') != std::string::npos || text.find('.') != std::string::npos)
                 p.line.options.tableFile = text;
             else
                 return use.bad("unbekannte Codetabelle");
             return std::nullopt;
         }},
        {"keep", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             // ParseKeepRanges returns either the sorted ranges or an error, whose text is wrapped
             // here with the option's name and value.
             auto ranges = ParseKeepRanges(use.text());
             if (auto* error = std::get_if<UsageError>(&ranges))
                 return use.bad(error->text);
             p.line.options.keep = std::get<std::vector<KeepRange>>(ranges);
             return std::nullopt;
         }},
        {"part", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             // Only the upper limit of the stop is tested here; the start and the order of the two
             // go to the checks below.
             const auto pair = numberPair(use.text());
             if (!pair || pair->second > INT32_MAX - 1)
                 return use.bad("erwartet Start-Stop, z. B. 10-20");
             // The options dialog's own checks; a start of 0 is record 1.
             if (auto refused = PartStartCheck(pair->first))
                 return use.bad(*refused);
             if (auto refused = PartOrderCheck(pair->first, pair->second))
                 return use.bad(*refused);
             p.line.options.part = std::pair{static_cast<std::int32_t>(std::max<std::int64_t>(pair->first, 1)),
                                             static_cast<std::int32_t>(pair->second)};
             return std::nullopt;
         }},
        {"cross", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             // The empty result of count doubles as the sign of failure. A refusal discards the
             // whole parse, so the overwritten field does no harm.
             p.line.options.cross = count(use.text(), 1);
             if (!p.line.options.cross)
                 return use.bad("Querschnitt_Zahl muss größer als 0 sein");
             return std::nullopt;
         }},
        {"split", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             p.line.options.split = count(use.text(), 1);
             if (!p.line.options.split)
                 return use.bad("Split_Zahl muss größer als 0 sein");
             return std::nullopt;
         }},
        {"prefix", 0, Takes::Value,
         [](Parsed& p, const Use& use) { return insertText(p.line.options.prefix, use); }},
        {"suffix", 0, Takes::Value,
         [](Parsed& p, const Use& use) { return insertText(p.line.options.suffix, use); }},
        {"number", 0, Takes::MaybeValue,
         [](Parsed& p, const Use& use) -> Refusal {
             // Numbering starts at 1 when no value is given. A given value may also be 0, unlike
             // the counts of --cross and --split.
             p.line.options.number = 1;
             if (!use.value)
                 return std::nullopt;
             p.line.options.number = count(use.text(), 0);
             if (!p.line.options.number)
                 return use.bad("keine gültige Startnummer");
             return std::nullopt;
         },
         NextValue::NumberBeforeInput},
        {"fields", 0, Takes::Value,
         [](Parsed& p, const Use& use) { return delimiterOption(p.line.options.fieldDelimiter, use); }},
        {"text-delim", 0, Takes::Value,
         [](Parsed& p, const Use& use) { return delimiterOption(p.line.options.textDelimiter, use); }},
        {"drop-deleted", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.dropDeleted = true;
             return std::nullopt;
         }},
        {"hexlog", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             p.line.options.hexLog = use.text();
             return std::nullopt;
         }},
        {"output", 'o', Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             p.line.options.output = use.text();
             return std::nullopt;
         }},
        {"output-dir", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text().empty())
                 return use.name + ": leerer Verzeichnisname";
             p.line.options.outputDir = use.text();
             return std::nullopt;
         }},
        {"force", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.force = true;
             return std::nullopt;
         }},
        {"jobs", 'j', Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             // count refuses 0 and negative numbers; the upper limit of 256 is tested separately.
             const auto jobs = count(use.text(), 1);
             if (!jobs || *jobs > 256)
                 return use.bad("erwartet eine Zahl von 1 bis 256");
             p.line.options.jobs = *jobs;
             return std::nullopt;
         }},
        {"layout", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             p.line.options.copybook.file = use.text();
             return std::nullopt;
         }},
        {"layout-list", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.copybook.list = true;
             return std::nullopt;
         }},
        {"format", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             static const std::map<std::string, layout::OutputFormat> formats{
                 {"jsonl", layout::OutputFormat::Jsonl}, {"csv", layout::OutputFormat::Csv},
                 {"text", layout::OutputFormat::Text}};
             const auto found = formats.find(use.text());
             if (found == formats.end())
                 return use.bad("erwartet jsonl, csv oder text");
             p.line.options.copybook.format = found->second;
             return std::nullopt;
         }},
        // The host page of a conversion's tables, or the page a layout decodes its text fields in.
        {"codepage", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             // Accepts pages of either kind, because a layout run may use them. For a conversion,
             // codeSetRules later insists on an EBCDIC page.
             const platform::CodePage* page = platform::findCodePage(use.text());
             if (!page)
                 return use.bad("unbekannte Codepage (" + platform::hostCodePageNames() + ", ascii, cp1252)");
             // Stored twice: the name among the layout settings and in later messages, the pointer
             // for the conversion's tables. The pointer is not owned.
             p.line.options.copybook.codePage = use.text();
             p.line.options.codePage = page;
             return std::nullopt;
         }},
        {"trim", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             static const std::map<std::string, layout::Trim> trims{{"none", layout::Trim::None},
                                                                     {"left", layout::Trim::Left},
                                                                     {"right", layout::Trim::Right},
                                                                     {"both", layout::Trim::Both}};
             const auto found = trims.find(use.text());
             if (found == trims.end())
                 return use.bad("erwartet none, left, right oder both");
             p.line.options.copybook.trim = found->second;
             return std::nullopt;
         }},
        {"strict", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.copybook.strict = true;
             return std::nullopt;
         }},
        {"strict-sign", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.copybook.strictSign = true;
             return std::nullopt;
         }},
        {"strict-binary", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.copybook.strictBinary = true;
             return std::nullopt;
         }},
        {"float", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text() != "ieee" && use.text() != "ibm")
                 return use.bad("erwartet ieee oder ibm");
             p.line.options.copybook.ieeeFloat = use.text() == "ieee";
             return std::nullopt;
         }},
        {"sync", 0, Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.copybook.sync = true;
             return std::nullopt;
         }},
        {"occurs", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text() != "shrink" && use.text() != "keep")
                 return use.bad("erwartet shrink oder keep");
             p.line.options.copybook.shrink = use.text() == "shrink";
             return std::nullopt;
         }},
        {"redefine", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             const auto rule = layout::ParseRedefineRule(use.text());
             if (!rule)
                 return use.bad("erwartet GRUPPE=FELD:WERT[,WERT...]");
             // Appended, so the option may be given several times and the rules keep their order.
             p.line.options.copybook.redefines.push_back(*rule);
             return std::nullopt;
         }},
        {"where", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             const auto rule = layout::ParseWhereRule(use.text());
             if (!rule)
                 return use.bad("erwartet FELD=WERT");
             p.line.options.copybook.where.push_back(*rule);
             return std::nullopt;
         }},
        {"csv-delimiter", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             const std::string& t = use.text();
             // One byte is required, so a character that takes several bytes in UTF-8 is refused
             // as well. The quote and the line ends have a meaning of their own in CSV and would
             // make the output ambiguous.
             const bool ok = t.size() == 1 && t[0] != '"' && t[0] != '\r' && t[0] != '\n';
             if (!ok && t != "tab")
                 return use.bad("erwartet ein Zeichen (nicht \" und kein Zeilenende) oder tab");
             // The word tab stands for the tab character, which is awkward to type in a shell.
             p.line.options.copybook.csvDelimiter = t == "tab" ? '\t' : t[0];
             return std::nullopt;
         }},
        {"eol", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text() != "lf" && use.text() != "crlf")
                 return use.bad("erwartet lf oder crlf");
             // Sets two fields from one choice, the text among the layout settings and the flag
             // among the general options, so they agree.
             p.line.options.copybook.eol = use.text() == "lf" ? "\n" : "\r\n";
             p.line.options.lfLineEnds = use.text() == "lf";
             return std::nullopt;
         }},
        {"quiet", 'q', Takes::Nothing,
         [](Parsed& p, const Use&) -> Refusal {
             p.line.options.quiet = true;
             return std::nullopt;
         }},
        {"to", 0, Takes::Value,
         [](Parsed& p, const Use& use) -> Refusal {
             if (use.text() != "utf-8" && use.text() != "UTF-8")
                 return use.bad("erwartet utf-8");
             p.line.options.toUtf8 = true;
             return std::nullopt;
         }},
    };
    return table;
}

// A table file is a map of its own: neither a built-in page nor the code set
// it writes can be known from it.
bool tableOfItsOwn(Translation t)
{
    return t == Translation::Customer || t == Translation::TranRead;
}

// The code sets of a conversion (a layout run decodes by its own rules).
Refusal codeSetRules(const CliOptions& o)
{
    // Pages such as ascii pass the option's own check and are stopped here.
    if (o.codePage && !o.codePage->ebcdic())
        return "--codepage " + o.copybook.codePage + ": keine eingebaute Host-Codepage (" +
               platform::hostCodePageNames() + ")";
    // The table is worked out from all options together, since a page or a type can select one
    // even without --table.
    const Translation t = EffectiveTranslation(o);
    if (o.codePage && tableOfItsOwn(t))
        return "--codepage nicht mit einer eigenen Codetabelle (-T DATEI, customer, tranread)";
    if (o.toUtf8 && tableOfItsOwn(t))
        return "--to utf-8: der Zeichensatz, den eine eigene Codetabelle (-T DATEI, customer, tranread) "
               "schreibt, ist unbekannt";
    // Tables from a file are already excluded, so a missing output page means EBCDIC output
    // without --codepage. Its bytes could not be turned into UTF-8 without knowing the page.
    if (o.toUtf8 && !OutputCodePage(o))
        return "--to utf-8 für EBCDIC-Ausgabe nur mit --codepage";
    return std::nullopt;
}

// Options of --layout only, and those a layout run has no use for.
Refusal layoutRules(const Parsed& p)
{
    // Entries must match the long names in optionTable, because Parsed::has compares them with the
    // names that were given. A new option that belongs to one kind of run needs an entry here or
    // in the second list; one in neither list, such as codepage or eol, is allowed in both kinds.
    static const char* const layoutOnly[] = {"layout-list", "format", "trim", "strict", "strict-sign",
                                             "strict-binary", "float", "sync", "occurs", "redefine",
                                             "where", "csv-delimiter"};
    static const char* const notWithLayout[] = {"type",   "crlf",   "table",  "keep",   "part",  "cross",
                                                "split",  "prefix", "suffix", "number", "fields", "text-delim",
                                                "drop-deleted", "hexlog", "to"};
    const bool layout = p.has("layout");
    for (const char* name : layoutOnly)
        if (!layout && p.has(name))
            return std::string("--") + name + " nur mit --layout";
    for (const char* name : notWithLayout)
        if (layout && p.has(name))
            return std::string("--layout und --") + name + " schließen sich aus";
    return std::nullopt;
}

// The usage rules between options, once all are read.
Refusal finish(const Parsed& p)
{
    // The rules are tested in a fixed order and the first one broken is reported, so a user sees
    // one message at a time.
    const CliOptions& o = p.line.options;
    if (auto refused = layoutRules(p))
        return refused;
    // --layout-list is the one case that works without an input file.
    if (o.inputs.empty() && !o.copybook.list)
        return "keine Eingabedatei angegeben";
    // Looks at the names given and not at o.layout, because that field keeps only the last choice:
    // after "--rdw --fixed" it says Fixed and the conflict would go unnoticed.
    if (p.has("fixed") && (p.has("variable") || p.has("rdw") || p.has("bdw")))
        return "--fixed und variable Sätze (--variable, --rdw, --bdw) schließen sich aus";
    if (o.prefix && o.suffix)
        return "--prefix und --suffix schließen sich aus";
    if (o.part && o.cross)
        return "--part und --cross schließen sich aus";
    if (o.textDelimiter && !o.fieldDelimiter)
        return "--text-delim nur mit --fields";
    // Here the final layout decides: "--variable lf --rdw --fields ;" ends with record words and
    // is refused.
    if (o.fieldDelimiter && o.layout != InputLayout::Variable)
        return "--fields nur mit --variable";
    if (o.fixedLength && o.layout != InputLayout::Fixed)
        return "--fixed N nur für feste Sätze";
    // Standard input can be read through only once, so a second "-" would find nothing left.
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1)
        return "Standardeingabe (-) nur einmal";
    if (!o.output.empty() && !o.outputDir.empty())
        return "--output und --output-dir schließen sich aus";
    // One output name cannot serve several inputs; --output-dir is the way to place those.
    if (!o.output.empty() && o.inputs.size() > 1)
        return "--output nur mit einer Eingabedatei";
    if (!o.output.empty() && o.split)
        return "--split benennt seine Dateien wie das Fenster, ohne --output";
    if (o.split && o.outputDir.empty() && std::count(o.inputs.begin(), o.inputs.end(), "-") > 0)
        return "--split mit der Standardeingabe (-) nur mit --output-dir";
    // A layout run decodes by its own rules, so its --codepage may also name a page that is not
    // EBCDIC.
    if (!p.has("layout"))
        if (auto refused = codeSetRules(o))
            return refused;
    return std::nullopt;
}

// Long options are told apart from short ones by their code: a row's code is
// its index past every byte value.
constexpr int FirstLongCode = 256;

// Builds getopt's option string from the rows that have a letter: one colon for a required value,
// two for an optional one. With the present table the result is "-:ht:f::v:T:o:j:q".
std::string shortOptions()
{
    // "-": arguments that are no options come back in their place, whatever
    // POSIXLY_CORRECT says; ":": a missing value is told apart from an unknown option.
    std::string text = "-:";
    for (const Option& option : optionTable()) {
        if (option.letter == 0)
            continue;
        text += option.letter;
        if (option.takes != Takes::Nothing)
            text += option.takes == Takes::Value ? ":" : "::";
    }
    return text;
}

// Builds the long option list. The null flag pointer makes getopt_long return the code itself:
// help, the first row, gets 256, version 257, type 258. The names point into the table, which
// outlives the list.
std::vector<option> longOptions()
{
    std::vector<option> options;
    const auto& table = optionTable();
    for (std::size_t k = 0; k < table.size(); ++k) {
        const int takes = table[k].takes == Takes::Nothing ? no_argument
                          : table[k].takes == Takes::Value  ? required_argument
                                                             : optional_argument;
        options.push_back({table[k].name, takes, nullptr, FirstLongCode + static_cast<int>(k)});
    }
    // getopt_long finds the end of the list by this row of zeros.
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// Rows without a letter hold 0 and are skipped, so that code 0 does not match one of them.
const Option* byLetter(int letter)
{
    for (const Option& option : optionTable())
        if (option.letter != 0 && option.letter == letter)
            return &option;
    return nullptr;
}

// The reverse of the numbering in longOptions: 256 gives row 0. Smaller codes are letters. The
// result is null for a code that belongs to no row.
const Option* byCode(int code)
{
    const auto& table = optionTable();
    if (code >= FirstLongCode && code - FirstLongCode < static_cast<int>(table.size()))
        return &table[static_cast<std::size_t>(code - FirstLongCode)];
    return byLetter(code);
}

// How the command line wrote the option of this code.
std::string writtenName(int code)
{
    // Gives the full long name even if the user shortened it, which getopt_long allows: "--typ" is
    // reported as "--type".
    if (code >= FirstLongCode)
        return std::string("--") + byCode(code)->name;
    return std::string("-") + static_cast<char>(code);
}

// An unknown or ambiguous long option, as written (before any "=").
std::string unknownLong(const std::string& argument)
{
    // Cuts off the two dashes and any value: in "--st=1" the "=" is at 4, so two characters
    // remain, "st". Without "=" the count becomes very large and substr takes the rest of the
    // text.
    const std::string name = argument.substr(2, argument.find('=') - 2);
    std::vector<std::string> matches;
    for (const Option& option : optionTable())
        if (std::string_view(option.name).starts_with(name))
            matches.push_back(std::string("--") + option.name);
    // getopt_long accepts an unambiguous beginning itself, so it takes at least two matches to
    // call the name ambiguous. "--st" fits strict, strict-sign and strict-binary, and the message
    // lists them.
    if (matches.size() < 2)
        return "unbekannte Option --" + name;
    std::string list;
    for (const std::string& match : matches)
        list += (list.empty() ? "" : ", ") + match;
    return "Option --" + name + " ist mehrdeutig (" + list + ")";
}

// Holds the arguments in the form getopt_long wants and collects what they set. m_argv points into
// the strings of m_args, so m_args must not change after construction and a copied Parser would
// point into the original. getopt keeps its position in global variables, so two parses must not
// run at the same time.
class Parser {
public:
    // Puts a program name in front, because getopt_long starts reading at index 1.
    explicit Parser(const std::vector<std::string>& arguments) : m_args{"zandor-convert"}
    {
        m_args.insert(m_args.end(), arguments.begin(), arguments.end());
        // The pointers are taken only after the last insert; a growing vector would move the
        // strings and leave earlier pointers dangling.
        for (std::string& argument : m_args)
            m_argv.push_back(argument.data());
        // An argv array ends with a null pointer by convention.
        m_argv.push_back(nullptr);
    }
    std::variant<ParsedCommandLine, UsageError> parse();

private:
    // The next argument as the value of an optional one that was given without "=".
    std::optional<std::string> nextValue(NextValue rule);
    // Handles one code from getopt_long; a returned text ends the parse.
    Refusal step(int code);

    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    Parsed m_parsed;
};

// getopt takes an optional value only when it is attached, as in "--fixed=80" or "-f80". This also
// allows "--fixed 80", provided the next argument is a whole number. optind is the index of that
// next argument and applies to m_args and m_argv alike.
std::optional<std::string> Parser::nextValue(NextValue rule)
{
    const auto left = static_cast<std::size_t>(m_args.size() - static_cast<std::size_t>(optind));
    // Negative numbers count as numbers as well, so in "--fixed -3" the -3 is taken as the value
    // and refused by the row, not read as an option.
    if (rule == NextValue::Never || left == 0 || !wholeNumber(m_args[static_cast<std::size_t>(optind)]))
        return std::nullopt;
    // "--number 5" alone leaves 5 as the input.
    if (rule == NextValue::NumberBeforeInput && left < 2)
        return std::nullopt;
    // Moving optind on makes getopt_long skip the argument; otherwise it would come back as an
    // input file.
    return m_args[static_cast<std::size_t>(optind++)];
}

Refusal Parser::step(int code)
{
    switch (code) {
    // Code 1 is an argument that is no option, reported in its place because the option string
    // starts with "-".
    case 1:
        m_parsed.line.options.inputs.push_back(optarg);
        return std::nullopt;
    // A required value is missing, and optopt holds the code of the option concerned.
    case ':':
        return "Option " + writtenName(optopt) + " braucht einen Wert";
    case '?':
        // getopt_long uses "?" for three errors, told apart by optopt: a long option's code means
        // it was given a value it does not take, a letter means an unknown short option, and 0
        // means an unknown or ambiguous long one.
        if (optopt >= FirstLongCode)
            return "Option " + writtenName(optopt) + " nimmt keinen Wert";
        if (optopt != 0)
            return "unbekannte Option -" + std::string(1, static_cast<char>(optopt));
        // A long option always uses up its argument.
        return unknownLong(m_args[static_cast<std::size_t>(optind - 1)]);
    default:
        break;
    }
    // Not null here: the remaining codes come from the two lists built from the same table.
    const Option& option = *byCode(code);
    // optarg is null when no value was attached, and then use.value stays empty.
    Use use{writtenName(code), optarg ? std::optional<std::string>(optarg) : std::nullopt};
    if (!use.value && option.takes == Takes::MaybeValue)
        use.value = nextValue(option.next);
    // Recorded under the long name, so "-t" and "--type" look the same to the rules in finish.
    m_parsed.given.insert(option.name);
    return option.apply(m_parsed, use);
}

// Reads option by option and stops at the first refusal. The rules between options come last,
// because options may stand in any order.
std::variant<ParsedCommandLine, UsageError> Parser::parse()
{
    const std::string letters = shortOptions();
    const std::vector<option> names = longOptions();
    // A fresh scan: the library keeps its place between calls.
    optind = 0;
    // Stops the library from printing its own messages; the texts come from step.
    opterr = 0;
    const int argc = static_cast<int>(m_args.size());
    for (;;) {
        const int code = ::getopt_long(argc, m_argv.data(), letters.c_str(), names.data(), nullptr);
        if (code == -1)
            break;
        if (auto refused = step(code))
            return UsageError{*refused};
        // --help and --version take effect as soon as they are read: what follows is not examined,
        // and a missing input file is no error. A mistake further to the left is still reported
        // first.
        if (m_parsed.line.request != CliRequest::Convert)
            return m_parsed.line;
    }
    // After "--" every argument is an input.
    for (auto k = static_cast<std::size_t>(optind); k < m_args.size(); ++k)
        m_parsed.line.options.inputs.push_back(m_args[k]);
    if (auto refused = finish(m_parsed))
        return UsageError{*refused};
    return m_parsed.line;
}

} // namespace

std::variant<ParsedCommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& arguments)
{
    return Parser(arguments).parse();
}

// Decides by priority: a table chosen by name, also "none", comes first, then a table file, then
// the input type. EBCDIC input goes to ANSI. Other input is translated only if a host page is
// given: with --codepage, ascii selects AscToEbc and ansi AnsToEbc, and without it nothing is
// translated.
Translation EffectiveTranslation(const CliOptions& o)
{
    if (o.translation)
        return *o.translation;
    if (!o.tableFile.empty())
        return Translation::Customer;
    if (o.type == CharacterSet::Ebcdic)
        return Translation::EbcToAns;
    if (o.codePage)
        return o.type == CharacterSet::Ascii ? Translation::AscToEbc : Translation::AnsToEbc;
    return Translation::None;
}

// Gives the page the output bytes are in, or null if it is not known: for EBCDIC output without
// --codepage and for tables from a file. The result points to an existing page that the caller
// does not own.
const platform::CodePage* OutputCodePage(const CliOptions& o)
{
    const auto ofType = [&o](CharacterSet type) -> const platform::CodePage* {
        if (type == CharacterSet::Ebcdic)
            return o.codePage;
        return type == CharacterSet::Ascii ? &platform::oemCodePage() : &platform::ansiCodePage();
    };
    switch (EffectiveTranslation(o)) {
    case Translation::EbcToAns:
    case Translation::AscToAns: return &platform::ansiCodePage();
    case Translation::EbcToAsc:
    case Translation::AnsToAsc: return &platform::oemCodePage();
    case Translation::AnsToEbc:
    case Translation::AscToEbc: return o.codePage;
    // Without translation the bytes stay in the character set of the input.
    case Translation::None: return ofType(o.type);
    default: return nullptr;
    }
}

// The names come in table order and without the leading dashes.
std::vector<std::string> LongOptionNames()
{
    std::vector<std::string> names;
    for (const Option& option : optionTable())
        names.emplace_back(option.name);
    return names;
}

// Reads a list such as "10-20,5" into ranges sorted by their start, here 5-5 and 10-20. A single
// number is a range of one.
std::variant<std::vector<KeepRange>, UsageError> ParseKeepRanges(const std::string& text)
{
    std::vector<KeepRange> ranges;
    std::size_t start = 0;
    // The "<=" lets an empty last piece be seen: "1-5," yields "1-5" and "", and the empty piece
    // is refused. An empty text is refused in the same way. After the last piece, start is size +
    // 1 and the loop ends.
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
        // Together with the order check below, this puts both ends between 1 and 65535.
        if (first < 1 || last > 65535)
            return UsageError{"Bereich '" + piece + "' liegt nicht zwischen 1 und 65535"};
        if (first > last)
            return UsageError{"Bereich '" + piece + "' ist umgekehrt"};
        ranges.push_back({first, last});
        start = comma + 1;
    }
    std::sort(ranges.begin(), ranges.end(), [](const KeepRange& a, const KeepRange& b) { return a.first < b.first; });
    // After sorting by start, comparing neighbours is enough to find an overlap. The ends belong
    // to the range, so "1-5,5-9" is refused, while "1-5,6-9" passes and stays two ranges.
    for (std::size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].first <= ranges[k - 1].last)
            return UsageError{"Bereiche " + std::to_string(ranges[k - 1].first) + "-" +
                              std::to_string(ranges[k - 1].last) + " und " + std::to_string(ranges[k].first) + "-" +
                              std::to_string(ranges[k].last) + " überlappen"};
    return ranges;
}

// Turns the written form of a delimiter into its one byte. Both lf and crlf give a line feed;
// callers that care about the difference look at the text again.
std::optional<unsigned char> ParseDelimiter(const std::string& text)
{
    if (text == "lf" || text == "crlf")
        return '\n';
    if (text == "cr")
        return '\r';
    // An x with two hexadecimal digits names any byte: "x3B" gives 59, the semicolon. Both digits
    // must be valid, so "x3G" is refused. A lone "x" is too short for this form and stands for the
    // letter itself.
    if (text.size() == 3 && (text[0] == 'x' || text[0] == 'X')) {
        unsigned value = 0;
        const auto [stop, error] = std::from_chars(text.data() + 1, text.data() + 3, value, 16);
        if (error == std::errc() && stop == text.data() + 3)
            return static_cast<unsigned char>(value);
        return std::nullopt;
    }
    // Takes the printable ASCII characters without the space. A space or a control character has
    // to be written in the x form, for example x20.
    if (text.size() == 1 && text[0] > ' ' && text[0] < 0x7F)
        return static_cast<unsigned char>(text[0]);
    return std::nullopt;
}
