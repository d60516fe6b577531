// The usage rules of zandor-convert: GNU option habits (abbreviations,
// bundled short options, values after "=" or as the next argument), and
// random option lists judged against a plain model of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cliargs.h"
#include "clirun.h"
#include "support/tempdir.h"

namespace {

// Everything a command line sets, as one text, for comparing two spellings.
std::string describe(const std::variant<ParsedCommandLine, UsageError>& parsed)
{
    // A refusal starts with "error: ", while an accepted line starts with the number of its
    // request, so a test can tell the two apart by looking for "error" at position 0.
    if (const auto* error = std::get_if<UsageError>(&parsed))
        return "error: " + error->text;
    const ParsedCommandLine& line = std::get<ParsedCommandLine>(parsed);
    const CliOptions& o = line.options;
    std::ostringstream text;
    // The bar is written even when the value is missing, so each option keeps its own place in the
    // text. A cross of 2 and a split of 2 therefore give different texts although both print "2".
    const auto opt = [&](const auto& value) {
        if (value)
            text << *value;
        text << '|';
    };
    // Enums and the delimiter byte go in as numbers, so a failed comparison stays readable even
    // when the delimiter is a control character.
    text << static_cast<int>(line.request) << '|' << static_cast<int>(o.type) << '|' << static_cast<int>(o.layout)
         << '|' << static_cast<int>(o.crlf) << '|' << int{o.recordDelimiter} << o.crlfDelimiter << '|';
    opt(o.fixedLength);
    opt(o.cross);
    opt(o.split);
    opt(o.prefix);
    opt(o.suffix);
    opt(o.number);
    // -1 marks that no translation was chosen, which the enum value 0 could not do.
    text << (o.translation ? static_cast<int>(*o.translation) : -1) << '|' << o.tableFile << '|';
    for (const KeepRange& range : o.keep)
        text << range.first << '-' << range.last << ',';
    if (o.part)
        text << o.part->first << '-' << o.part->second;
    // An unset delimiter prints as -1 and so differs from a delimiter whose byte is zero.
    text << '|' << (o.fieldDelimiter ? int{*o.fieldDelimiter} : -1) << '|'
         << (o.textDelimiter ? int{*o.textDelimiter} : -1) << '|' << o.dropDeleted << o.force << o.quiet << '|'
         << o.jobs << '|' << o.hexLog << '|' << o.output << '|';
    for (const std::string& input : o.inputs)
        text << input << ';';
    return text.str();
}

// Parses and describes in one step; a refusal comes back as text like everything else, so callers
// compare strings in both cases.
std::string describe(const std::vector<std::string>& arguments)
{
    return describe(ParseCommandLine(arguments));
}

// Two command lines that must set exactly the same things: the short or abbreviated one and the
// one written out.
struct Spelling {
    std::vector<std::string> written;
    std::vector<std::string> plain;
};

TEST(CliUsage, GnuSpellingsMeanTheirPlainForm)
{
    // In a bundle the first option that takes a value ends the bundle: in "-qtebcdic" q stands
    // alone, t takes a value, and the remaining "ebcdic" is that value. When nothing remains, as
    // in "-qt", the next argument is the value.
    const std::vector<Spelling> cases{
        {{"-qt", "ebcdic", "K.DAT"}, {"-q", "-t", "ebcdic", "K.DAT"}},
        {{"-qtebcdic", "K.DAT"}, {"--quiet", "--type", "ebcdic", "K.DAT"}},
        {{"--typ", "ebcdic", "--crl=no", "K.DAT"}, {"--type", "ebcdic", "--crlf", "no", "K.DAT"}},
        {{"--type=ascii", "K.DAT"}, {"-t", "ascii", "K.DAT"}},
        {{"-f80", "--crlf", "no", "K.DAT"}, {"-f", "80", "--crlf", "no", "K.DAT"}},
        {{"--fixed=80", "K.DAT"}, {"--fixed", "80", "K.DAT"}},
        {{"-qf", "80", "K.DAT"}, {"-q", "--fixed", "80", "K.DAT"}},
        {{"-j4", "A", "B"}, {"--jobs", "4", "A", "B"}},
        {{"--jo=4", "A", "B"}, {"-j", "4", "A", "B"}},
        {{"--number", "5", "K.DAT"}, {"--number=5", "K.DAT"}},
        // A number that is the last argument is the input, not the start.
        {{"--number", "5"}, {"--number=1", "5"}},
        {{"K.DAT", "--num"}, {"--number", "K.DAT"}},
        {{"-", "--hexl", "L.TXT"}, {"--hexlog", "L.TXT", "-"}},
        {{"--drop", "--forc", "T.DBF"}, {"--drop-deleted", "--force", "T.DBF"}},
        {{"--sp", "3", "--pre=X", "K.DAT"}, {"--split", "3", "--prefix", "X", "K.DAT"}},
    };
    for (const Spelling& c : cases) {
        const std::string written = describe(c.written);
        // Checked before the comparison, because two lines refused with the same message would
        // otherwise count as equal.
        EXPECT_EQ(written.rfind("error", 0), std::string::npos) << c.written.front() << ": " << written;
        EXPECT_EQ(written, describe(c.plain)) << c.written.front();
    }
    // After "--" an argument that looks like an option is an input.
    EXPECT_EQ(std::get<ParsedCommandLine>(ParseCommandLine({"--", "-q"})).options.inputs,
              std::vector<std::string>{"-q"});
}

TEST(CliUsage, WrongSpellingsSayWhatIsWrong)
{
    // The message names the option by its full name once it is recognised, so "--forc=yes" is
    // reported as --force. An ambiguous or unknown one is quoted as typed, without its "=" value,
    // and from the bundle "-qz" only the letter that failed is named.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--t", "x", "K.DAT"}, "Option --t ist mehrdeutig (--type, --table, --text-delim, --trim, --to)"},
        {{"--wrong", "K.DAT"}, "unbekannte Option --wrong"},
        {{"--wrong=3", "K.DAT"}, "unbekannte Option --wrong"},
        {{"-qz", "K.DAT"}, "unbekannte Option -z"},
        {{"--force=yes", "K.DAT"}, "Option --force nimmt keinen Wert"},
        {{"--forc=yes", "K.DAT"}, "Option --force nimmt keinen Wert"},
        {{"K.DAT", "-T"}, "Option -T braucht einen Wert"},
        {{"K.DAT", "--tab"}, "Option --table braucht einen Wert"},
        {{}, "keine Eingabedatei angegeben"},
    };
    for (const auto& [arguments, message] : cases)
        EXPECT_EQ(describe(arguments), "error: " + message);
}

TEST(CliUsage, HelpAndVersionAnswerWhateverFollows)
{
    // Arguments are judged from left to right: help is answered before "--wrong" is reached, and
    // no input file is needed. With the two swapped, as in the last check, the unknown option is
    // met first and refused.
    EXPECT_EQ(std::get<ParsedCommandLine>(ParseCommandLine({"--hel", "--wrong"})).request, CliRequest::Help);
    EXPECT_EQ(std::get<ParsedCommandLine>(ParseCommandLine({"-qh"})).request, CliRequest::Help);
    EXPECT_EQ(std::get<ParsedCommandLine>(ParseCommandLine({"--vers"})).request, CliRequest::Version);
    EXPECT_EQ(describe({"--wrong", "--help"}), "error: unbekannte Option --wrong");
}

// Every option's shortest unique abbreviation is the option.
TEST(CliUsage, EachShortestAbbreviationIsItsOption)
{
    // The names come from the program itself, so a newly added option is covered without touching
    // this test.
    const std::vector<std::string> names = LongOptionNames();
    for (const std::string& name : names) {
        std::size_t length = 1;
        const auto matches = [&](std::size_t n) {
            // Counts the names that share the first n characters, the name itself included, so 1
            // means the abbreviation is unique. compare() cuts both sides to their real length, so
            // a name shorter than n does not match a longer one.
            return std::count_if(names.begin(), names.end(),
                                 [&](const std::string& other) { return other.compare(0, n, name, 0, n) == 0; });
        };
        // Grows the abbreviation until it is unique or is the whole name. Among the names with t,
        // "type" stops at "ty", while "to" needs both its letters.
        while (length < name.size() && matches(length) > 1)
            ++length;
        // Nothing was cut off, so there is no abbreviation to compare.
        if (length == name.size())
            continue;
        // A value that suits no option: the refusal quotes the option by its full name.
        for (const std::string& value : {std::string(), std::string("=0")}) {
            // Without a value attached, an option that needs one takes K.DAT for it, and a plain
            // switch leaves K.DAT as the input. Both spellings must go the same way, whether that
            // ends in a refusal or not.
            const std::vector<std::string> full{"--" + name + value, "K.DAT"};
            const std::vector<std::string> cut{"--" + name.substr(0, length) + value, "K.DAT"};
            EXPECT_EQ(describe(cut), describe(full)) << name;
        }
    }
}

// Keep ranges against a model: every byte of every range, refused when a byte is in two.
TEST(CliUsage, KeepRangesAgainstAModel)
{
    // The seed differs from run to run and is shown when the verdict is wrong; setting it here by
    // hand repeats that run.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 2000; ++round) {
        const int pieces = 1 + static_cast<int>(random() % 4);
        std::string text;
        std::vector<std::pair<int, int>> ranges;
        bool valid = true;
        for (int k = 0; k < pieces; ++k) {
            // Values from 0 to 11 are few enough that ranges often overlap, and they include the
            // forbidden 0 and ranges that run backwards.
            const int first = static_cast<int>(random() % 12);
            const int last = random() % 3 == 0 ? first : static_cast<int>(random() % 12);
            // A range of one byte is written at random as "3" or "3-3", since both forms must mean
            // the same.
            text += (k ? "," : "") + std::to_string(first) + (first == last && random() % 2 ? "" : "-" + std::to_string(last));
            ranges.emplace_back(first, last);
            valid = valid && first >= 1 && first <= last;
        }
        // The multiset keeps a byte that occurs twice and the set does not, so equal sizes mean no
        // overlap. For 1-3,3-5 they hold 6 and 5. A backward range adds no bytes and is caught by
        // valid alone.
        std::multiset<int> bytes;
        for (const auto& [first, last] : ranges)
            for (int b = first; b <= last; ++b)
                bytes.insert(b);
        const bool disjoint = std::set<int>(bytes.begin(), bytes.end()).size() == bytes.size();
        const auto parsed = ParseKeepRanges(text);
        ASSERT_EQ(std::holds_alternative<std::vector<KeepRange>>(parsed), valid && disjoint)
            << text << " seed " << seed;
        if (!valid || !disjoint)
            continue;
        // The parser returns the ranges in ascending order, so the model is sorted too: "5-8,1-2"
        // comes back as 1-2 and 5-8. Neighbours such as 1-2,3-4 stay two ranges, which the size
        // check below relies on.
        std::sort(ranges.begin(), ranges.end());
        const auto& kept = std::get<std::vector<KeepRange>>(parsed);
        ASSERT_EQ(kept.size(), ranges.size()) << text;
        for (std::size_t k = 0; k < kept.size(); ++k)
            ASSERT_TRUE(kept[k].first == ranges[k].first && kept[k].last == ranges[k].second) << text;
        // The same ranges given to the option are taken as they are.
        ASSERT_EQ(describe({"--keep", text, "K.DAT"}).rfind("error", 0), std::string::npos) << text;
    }
    // Shared or repeated bytes in either order, an end that is too large, a start of 0, a backward
    // range, an empty piece and letters; the message must name --keep each time.
    for (const char* refused : {"1-5,5-8", "3,3", "5-8,1-5", "1-65536", "0-3", "4-2", "2,,3", "a-b"})
        EXPECT_EQ(describe({"--keep", refused, "K.DAT"}).rfind("error: --keep ", 0), 0u) << refused;
}

// Options that exclude or need each other, in random sets and orders,
// against the rules written plainly; the order never changes the verdict.
TEST(CliUsage, RandomOptionSetsAgainstTheRules)
{
    // The rules below address these entries by index, from 0 for --prefix to 15 for -q. An entry
    // put in anywhere but at the end shifts the numbers used in has() and in the layout check.
    const std::vector<std::vector<std::string>> pool{
        {"--prefix", "P"}, {"--suffix", "S"}, {"--part", "1-2"}, {"--cross", "2"}, {"-f", "5"},   {"-f"},
        {"-v", "lf"},      {"--rdw"},         {"--bdw"},          {"--fields", ";"}, {"--text-delim", "x22"},
        {"-o", "OUT"},     {"--split", "2"},  {"-"},              {"B.DAT"},         {"-q"},
    };
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::size_t> chosen;
        // Each entry is taken with a chance of one in four, about four per round, which leaves
        // both accepted and refused sets common enough.
        for (std::size_t k = 0; k < pool.size(); ++k)
            if (random() % 4 == 0)
                chosen.push_back(k);
        const auto has = [&](std::size_t k) { return std::find(chosen.begin(), chosen.end(), k) != chosen.end(); };
        const bool fixed = has(4) || has(5);
        const bool variable = has(6) || has(7) || has(8);
        // The last of the layout options decides the layout, as a later option overrides an earlier one.
        const std::size_t inputs = 1 + (has(13) ? 1 : 0) + (has(14) ? 1 : 0);
        // Refused are a fixed with a variable layout, --prefix with --suffix, --part with --cross,
        // --text-delim without --fields, -o with several inputs or with --split, and --split with
        // the input "-". None of these depends on the order, so they can be judged before the
        // shuffle.
        bool refused = (fixed && variable) || (has(0) && has(1)) || (has(2) && has(3)) || (has(10) && !has(9)) ||
                       (has(11) && inputs > 1) || (has(11) && has(12)) || (has(12) && has(13));
        std::shuffle(chosen.begin(), chosen.end(), random);
        std::vector<std::string> arguments{"A.DAT"};
        // The pool's size is no valid index and so stands for "no layout option given".
        std::size_t lastLayout = pool.size();
        for (std::size_t k : chosen) {
            arguments.insert(arguments.end(), pool[k].begin(), pool[k].end());
            // This runs over the shuffled order, so the last match wins: "-v lf --rdw" ends with 7
            // and refuses --fields, "--rdw -v lf" ends with 6 and allows it.
            if (k >= 4 && k <= 8)
                lastLayout = k;
        }
        // --fields asks for delimited records: only -v gives them, when no later layout option takes them back.
        refused = refused || (has(9) && lastLayout != 6);
        const std::string verdict = describe(arguments);
        std::string shown;
        for (const std::string& word : arguments)
            shown += word + " ";
        ASSERT_EQ(verdict.rfind("error", 0) == 0, refused) << shown << "-> " << verdict << " seed " << seed;
    }
}

// Numbers at and beyond the ends of their ranges.
TEST(CliUsage, NumbersOutOfRangeAreRefused)
{
    // Both ends belong to the range. The option text includes everything up to the number, so a
    // value is simply appended.
    struct Bounds {
        std::string option;
        std::int64_t low;
        std::int64_t high;
    };
    // For --part the first number is fixed at 1 and only the second one is varied.
    const std::vector<Bounds> bounds{{"--fixed=", 1, 2010},       {"--cross=", 1, INT32_MAX - 1},
                                     {"--split=", 1, INT32_MAX - 1}, {"--jobs=", 1, 256},
                                     {"--number=", 0, INT32_MAX - 1}, {"--part=1-", 1, INT32_MAX - 1}};
    const unsigned seed = std::random_device{}();
    std::mt19937_64 random(seed);
    for (const Bounds& b : bounds) {
        // Both sides of each end, a number too large for 32 bits, and a negative one.
        std::vector<std::int64_t> values{b.low - 1, b.low, b.low + 1, b.high - 1, b.high, b.high + 1,
                                         std::int64_t{INT32_MAX} * 4, -5};
        // Gives numbers from -1 to twice the upper end, for --jobs from -1 to 512, so that about
        // half of them lie inside the range.
        for (int k = 0; k < 50; ++k)
            values.push_back(static_cast<std::int64_t>(random() % (static_cast<std::uint64_t>(b.high) * 2 + 2)) - 1);
        for (std::int64_t value : values) {
            const std::string verdict = describe({b.option + std::to_string(value), "K.DAT"});
            const bool inside = value >= b.low && value <= b.high;
            EXPECT_EQ(verdict.rfind("error", 0) != 0, inside) << b.option << value << ": " << verdict;
        }
        // An empty value after "=" is refused even for --number, which may otherwise stand without
        // a value.
        for (const char* word : {"", "x", "3x", "1.5"})
            EXPECT_EQ(describe({b.option + word, "K.DAT"}).rfind("error", 0), 0u) << b.option << word;
    }
}

// The executable takes the GNU spellings as a user types them.
TEST(CliUsage, ExecutableTakesBundledAndAbbreviatedOptions)
{
    TempDir dir;
    // The EBCDIC letters A to F, without any line ends, which is why the run below says --crl no.
    dir.write("H.DAT", "\xC1\xC2\xC3\xC4\xC5\xC6");
    const CliResult bundled = RunCli(dir.path(), {"-qt", "ebcdic", "-f3", "--crl", "no", "--tab=ebctoans", "--num",
                                                  "-o", "B.txt", "H.DAT"});
    ASSERT_EQ(bundled.status, 0) << bundled.err;
    // -f3 cuts the six bytes into two records. --num is followed by another option, so it has no
    // start value and counts from 1; the number is added in seven digits and each record ends in
    // CR LF.
    EXPECT_EQ(dir.read("B.txt"), "ABC0000001\r\nDEF0000002\r\n");
    const CliResult ambiguous = RunCli(dir.path(), {"--t", "ebcdic", "H.DAT"});
    // A wrong command line ends with status 2, and the message carries the program's name and the
    // hint to --help.
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_EQ(ambiguous.err, "zandor-convert: Option --t ist mehrdeutig (--type, --table, --text-delim, --trim, --to) "
                             "(Hilfe: zandor-convert --help)\n");
}

} // namespace
