/*
 * Reads a COBOL copybook into a tree of items. sourceLines decides between fixed and free format
 * and strips comments, Tokenizer joins continued lines and cuts the text into words and periods,
 * and Parser reads one entry per period into a flat list. nest then builds the tree by level
 * number, and finish hands usage and sign down before it checks each elementary item, so the
 * checks see inherited values too. ParsePicture works on its own and yields nothing for a bad
 * picture, while the other errors are thrown as CopybookError with the file name and, once the
 * file is readable, the line.
 */
#include "layout/copybook.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace layout {

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// ---- The source lines ----------------------------------------------------

// Columns 1 to 6 are a sequence area when they are all blank or hold no blank
// (a sequence number, a program tag) and column 7 is an indicator.
bool hasSequenceArea(std::string_view line)
{
    // "    05 NAME PIC X." has the area "    05", neither blank nor filled, so the line counts as
    // free format. "000100 01 KUNDE." has a filled area and a blank indicator, so it fits the
    // fixed format.
    if (line.size() < 7)
        return false;
    const std::string_view area = line.substr(0, 6);
    const bool blank = area.find_first_not_of(' ') == std::string_view::npos;
    const bool filled = area.find(' ') == std::string_view::npos;
    const char indicator = line[6];
    const bool isIndicator = indicator == ' ' || indicator == '*' || indicator == '/' || indicator == '-' ||
                             indicator == 'D' || indicator == 'd';
    return (blank || filled) && isIndicator;
}

// A line that carries code, cut down to its code part. number is its place in the file, so
// messages stay right although comment lines are dropped.
struct SourceLine {
    int number = 0;
    std::string text;
    bool continuation = false;
};

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are kept, because the caller derives the line number from the index. A last line
    // without a line end counts as well.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each tab becomes a single blank, not a run up to a tab stop, so a tab in the first
        // columns counts as one column when the format is decided.
        for (char& c : line)
            if (c == '\t' || c == '\v' || c == '\f')
                c = ' ';
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The copybook is in fixed format when every line that holds something has
// a sequence area; one line without makes it free format.
bool fixedFormat(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        if (line.find_first_not_of(' ') != std::string::npos && !hasSequenceArea(line))
            return false;
    return true;
}

std::vector<SourceLine> sourceLines(std::string_view text)
{
    const std::vector<std::string> raw = splitLines(text);
    // The format is decided once for the whole text, since the same line would be cut differently
    // under each.
    const bool fixed = fixedFormat(raw);
    std::vector<SourceLine> lines;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string& line = raw[i];
        SourceLine source{static_cast<int>(i + 1), {}, false};
        if (fixed) {
            // In fixed format only blank lines can be this short; any other short line would have
            // made the copybook free format.
            if (line.size() < 7)
                continue;
            const char indicator = line[6];
            // Debugging lines marked D are dropped like comments.
            if (indicator == '*' || indicator == '/' || indicator == 'D' || indicator == 'd')
                continue;
            source.continuation = indicator == '-';
            // Columns 8 to 72 hold the code. What stands behind them, often a program tag, is cut
            // off and never becomes a word.
            source.text = line.substr(7, 65);
        } else {
            const auto first = line.find_first_not_of(' ');
            if (first == std::string::npos || line[first] == '*' || line[first] == '/')
                continue;
            source.text = line;
        }
        // A floating comment runs to the end of the line.
        if (const auto comment = source.text.find("*>"); comment != std::string::npos)
            source.text.erase(comment);
        lines.push_back(std::move(source));
    }
    return lines;
}

// ---- Words ---------------------------------------------------------------

struct Token {
    std::string text;  // as written
    std::string key;   // upper case
    int line = 0;
    bool period = false;
    bool literal = false;
};

class Tokenizer {
public:
    explicit Tokenizer(const std::vector<SourceLine>& lines)
    {
        // The last word stays in m_word after the last line, because a continuation could still
        // have followed, so it needs a flush of its own.
        for (const SourceLine& line : lines)
            add(line);
        flush();
    }
    std::vector<Token> tokens;

private:
    void add(const SourceLine& line)
    {
        std::size_t i = 0;
        const std::string& t = line.text;
        if (line.continuation) {
            // The word or literal of the line before goes on at the first non-blank.
            i = t.find_first_not_of(' ');
            if (i == std::string::npos)
                return;
            // A continued literal opens with a quote again, which is not part of its text: 'ABC
            // followed by a continuation line with 'DEF' becomes 'ABCDEF'.
            if (m_quote && (t[i] == '\'' || t[i] == '"'))
                ++i;
        } else {
            if (m_quote)
                m_word += std::string(1, m_quote);  // an unclosed literal ends at its line
            flush();
        }
        // A word carried over from the line before keeps the line it began on.
        m_line = m_word.empty() ? line.number : m_line;
        for (; i < t.size(); ++i) {
            const char c = t[i];
            if (m_quote) {
                m_word += c;
                if (c == m_quote)
                    m_quote = 0;
                continue;
            }
            // A quote does not end the word before it, and only a blank outside a literal does. So
            // X'41' is one word, and so is 'IT''S', whose inner quotes close the literal and open
            // it again at once.
            if (c == '\'' || c == '"') {
                if (m_word.empty())
                    m_line = line.number;
                m_quote = c;
                m_word += c;
                continue;
            }
            if (c == ' ') {
                flush();
                continue;
            }
            if (m_word.empty())
                m_line = line.number;
            m_word += c;
        }
    }

    void flush()
    {
        if (m_word.empty())
            return;
        // Only separators at the end of the word are removed: "ZZ9.99." becomes the word ZZ9.99
        // and a period token, with the inner point kept for the picture. A lone period gives just
        // the period token.
        std::string word = std::move(m_word);
        m_word.clear();
        bool period = false;
        const bool literal = word.front() == '\'' || word.front() == '"';
        // A period, comma or semicolon before a blank separates.
        while (!word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == ';') &&
               !(literal && word.size() > 1 && word.back() == word.front())) {
            if (word.back() == '.')
                period = true;
            word.pop_back();
        }
        if (!word.empty())
            tokens.push_back({word, upper(word), m_line, false, literal});
        if (period)
            tokens.push_back({".", ".", m_line, true, false});
    }

    std::string m_word;
    char m_quote = 0;
    int m_line = 0;
};

// ---- Entries -------------------------------------------------------------

bool isUsageWord(const std::string& key)
{
    static const char* const words[] = {"DISPLAY",         "COMP",            "COMPUTATIONAL", "COMP-4",
                                        "COMPUTATIONAL-4", "BINARY",          "COMP-5",        "COMPUTATIONAL-5",
                                        "COMP-3",          "COMPUTATIONAL-3", "PACKED-DECIMAL", "COMP-1",
                                        "COMPUTATIONAL-1", "COMP-2",          "COMPUTATIONAL-2"};
    return std::find(std::begin(words), std::end(words), key) != std::end(words);
}

Usage usageOf(const std::string& key)
{
    if (key == "DISPLAY")
        return Usage::Display;
    if (key == "COMP-5" || key == "COMPUTATIONAL-5")
        return Usage::Native;
    if (key == "COMP-3" || key == "COMPUTATIONAL-3" || key == "PACKED-DECIMAL")
        return Usage::Packed;
    if (key == "COMP-1" || key == "COMPUTATIONAL-1")
        return Usage::Float4;
    if (key == "COMP-2" || key == "COMPUTATIONAL-2")
        return Usage::Float8;
    // What remains of the usage words is COMP, COMPUTATIONAL, COMP-4 and BINARY. Callers check
    // isUsageWord first, as any other word would end up here too.
    return Usage::Binary;
}

// These words end a list of operands and cannot be data names. A clause word that clause() handles
// but this list lacks would be swallowed by skipOperands, or taken as the name of an unnamed item.
bool isClauseWord(const std::string& key)
{
    static const char* const words[] = {"PIC",  "PICTURE",      "USAGE",  "SIGN",   "LEADING", "TRAILING",
                                        "OCCURS", "REDEFINES",  "VALUE",  "VALUES", "JUSTIFIED", "JUST",
                                        "BLANK", "SYNC",        "SYNCHRONIZED", "GLOBAL", "EXTERNAL",
                                        "INDEXED", "ASCENDING", "DESCENDING"};
    return isUsageWord(key) || std::find(std::begin(words), std::end(words), key) != std::end(words);
}

bool isNumber(const std::string& text)
{
    // Nine digits at most keep std::stoi within the range of int.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

class Parser {
public:
    Parser(std::vector<Token> tokens, std::string fileName) : m_tokens(std::move(tokens)), m_file(std::move(fileName)) {}

    std::vector<Item> parse()
    {
        std::vector<Item> flat;
        // Each pass takes at least the level number or throws, so the loop ends. Level 88 entries
        // are read but not stored.
        while (!atEnd()) {
            Item item;
            if (entry(item))
                flat.push_back(std::move(item));
        }
        return nest(std::move(flat));
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) const
    {
        throw CopybookError(m_file + ": Zeile " + std::to_string(line) + ": " + what);
    }
    [[nodiscard]] bool atEnd() const { return m_pos >= m_tokens.size(); }
    [[nodiscard]] int lineHere() const
    {
        if (m_tokens.empty())
            return 1;
        return atEnd() ? m_tokens.back().line : m_tokens[m_pos].line;
    }
    [[nodiscard]] const std::string& key() const
    {
        // Past the last token an empty key is returned, so comparisons with a word simply fail and
        // callers need no check of their own.
        static const std::string none;
        return atEnd() ? none : m_tokens[m_pos].key;
    }
    [[nodiscard]] bool at(const char* word) const { return !atEnd() && key() == word; }
    [[nodiscard]] bool atPeriod() const { return !atEnd() && m_tokens[m_pos].period; }
    // Optional words such as IS or TIMES are accepted with the result ignored, so they may stand
    // or be left out.
    bool accept(const char* word)
    {
        if (!at(word))
            return false;
        ++m_pos;
        return true;
    }
    const Token& take(const std::string& expected)
    {
        // A period is never taken as an operand, so a clause that lacks one is reported in its own
        // entry. The reference returned stays valid, because the tokens do not change while they
        // are parsed.
        if (atEnd() || atPeriod())
            fail(lineHere(), expected + " erwartet");
        return m_tokens[m_pos++];
    }
    int number(const std::string& expected)
    {
        const Token& token = take(expected);
        if (!isNumber(token.text))
            fail(token.line, expected + " erwartet");
        return std::stoi(token.text);
    }
    std::string dataName(const std::string& expected)
    {
        const Token& token = take(expected);
        // Refusing clause words catches a forgotten name: in "REDEFINES PIC X" the PIC is reported
        // instead of becoming the name.
        if (token.literal || isClauseWord(token.key) || isNumber(token.text))
            fail(token.line, expected + " erwartet");
        return token.text;
    }
    void skipToPeriod()
    {
        while (!atEnd() && !atPeriod())
            ++m_pos;
        if (atEnd())
            fail(lineHere(), "Punkt erwartet");
        ++m_pos;
    }
    // Words that belong to the clause before (values, key and index names) up to the next clause.
    void skipOperands()
    {
        while (!atEnd() && !atPeriod() && !isClauseWord(key()))
            ++m_pos;
    }

    // One entry; false for one that is read and ignored (level 88).
    bool entry(Item& item)
    {
        const Token& levelToken = m_tokens[m_pos];
        if (!isNumber(levelToken.text))
            fail(levelToken.line, "Stufennummer erwartet");
        ++m_pos;
        item.level = std::stoi(levelToken.text);
        item.line = levelToken.line;
        if (item.level == 88) {
            skipToPeriod();
            return false;
        }
        if (item.level == 66)
            fail(item.line, "Stufe 66 (RENAMES) wird nicht unterstützt");
        // A level 77 item stands by itself; as level 1 it becomes a root of its own in nest().
        if (item.level == 77)
            item.level = 1;
        if (item.level < 1 || item.level > 49)
            fail(item.line, "Stufennummer 01 bis 49 erwartet");
        // The name is optional. FILLER and a missing name both leave it empty. A number in its
        // place is most likely the level of the next entry, so the period is reported as missing.
        if (!atEnd() && !atPeriod() && !isClauseWord(key()) && !m_tokens[m_pos].literal) {
            if (isNumber(key()))
                fail(lineHere(), "Punkt erwartet");
            item.name = key() == "FILLER" ? std::string() : m_tokens[m_pos].text;
            ++m_pos;
        }
        // clause() takes at least one word or throws, so this loop always reaches the period or an
        // error.
        while (!atPeriod()) {
            if (atEnd())
                fail(lineHere(), "Punkt erwartet");
            clause(item);
        }
        ++m_pos;
        return true;
    }

    void clause(Item& item)
    {
        const int line = lineHere();
        if (accept("PIC") || accept("PICTURE")) {
            accept("IS");
            const Token& token = take("PIC-Zeichenfolge");
            item.picture = ParsePicture(token.text);
            if (!item.picture)
                fail(token.line, "ungültige PIC-Zeichenfolge „" + token.text + "“");
        } else if (accept("USAGE")) {
            accept("IS");
            if (!isUsageWord(key()))
                fail(lineHere(), "USAGE erwartet");
            setUsage(item, usageOf(take("USAGE").key));
        } else if (isUsageWord(key())) {
            setUsage(item, usageOf(take("USAGE").key));
        } else if (accept("SIGN")) {
            accept("IS");
            if (!at("LEADING") && !at("TRAILING"))
                fail(lineHere(), "LEADING oder TRAILING erwartet");
            signClause(item);
        } else if (at("LEADING") || at("TRAILING")) {
            signClause(item);
        } else if (accept("OCCURS")) {
            occursClause(item);
        } else if (accept("REDEFINES")) {
            item.redefines = dataName("Datenname nach REDEFINES");
        } else if (accept("VALUE") || accept("VALUES")) {
            // The values are skipped and not stored, up to the next clause word or the period.
            accept("IS");
            accept("ARE");
            if (atEnd() || atPeriod())
                fail(lineHere(), "Wert erwartet");
            skipOperands();
        } else if (accept("JUSTIFIED") || accept("JUST")) {
            accept("RIGHT");
            item.justified = true;
        } else if (accept("BLANK")) {
            accept("WHEN");
            if (!accept("ZERO") && !accept("ZEROS") && !accept("ZEROES"))
                fail(lineHere(), "ZERO erwartet");
            item.blankWhenZero = true;
        } else if (accept("SYNC") || accept("SYNCHRONIZED")) {
            if (!accept("LEFT"))
                accept("RIGHT");
            // LEFT and RIGHT are read but not told apart; only the flag is kept.
            item.sync = true;
        } else if (accept("GLOBAL") || accept("EXTERNAL")) {
        } else {
            const std::string word = atEnd() ? std::string() : m_tokens[m_pos].text;
            // A number where a clause should start is taken as the level number of the next entry,
            // so the message asks for the missing period.
            if (isNumber(word))
                fail(line, "Punkt erwartet");
            fail(line, item.picture ? "Klausel oder Punkt erwartet" : "PIC erwartet");
        }
    }

    void setUsage(Item& item, Usage usage)
    {
        item.usage = usage;
        item.usageGiven = true;
    }

    // Entered with LEADING or TRAILING still the current word, with or without SIGN before it, and
    // takes that word itself.
    void signClause(Item& item)
    {
        item.signGiven = true;
        item.signLeading = key() == "LEADING";
        ++m_pos;
        if (accept("SEPARATE")) {
            accept("CHARACTER");
            item.signSeparate = true;
        }
    }

    void occursClause(Item& item)
    {
        const int line = lineHere();
        int first = number("Anzahl nach OCCURS");
        item.occurs = true;
        // OCCURS 5 sets both limits to 5; OCCURS 1 TO 5 raises the upper one and then needs
        // DEPENDING ON. The lower limit may be 0, as only the upper one is checked for at least 1.
        item.occursMin = item.occursMax = first;
        if (accept("TO")) {
            item.occursMax = number("Höchstzahl nach TO");
            if (item.occursMax < first)
                fail(line, "OCCURS: Höchstzahl kleiner als Mindestzahl");
        }
        accept("TIMES");
        if (accept("DEPENDING")) {
            accept("ON");
            item.dependingOn = dataName("Datenname nach DEPENDING ON");
        } else if (item.occursMin != item.occursMax) {
            fail(line, "DEPENDING ON erwartet");
        }
        if (item.occursMax < 1 || item.occursMax > 100000)
            fail(line, "OCCURS: Anzahl 1 bis 100000 erwartet");
        // Keys and index names do not affect the layout and are skipped. skipOperands stops at the
        // next of these three words, so several such phrases may follow one another.
        while (at("ASCENDING") || at("DESCENDING") || at("INDEXED")) {
            ++m_pos;
            accept("KEY");
            accept("BY");
            accept("IS");
            skipOperands();
        }
    }

    // The flat entries as a tree by their levels.
    std::vector<Item> nest(std::vector<Item> flat)
    {
        std::vector<Item> roots;
        // path holds the open ancestors of the current entry. Its pointers survive the push_back
        // below, because earlier entries of the same sibling list have a level at least as high
        // and were popped before that list can grow.
        std::vector<Item*> path;
        for (Item& item : flat) {
            // For the levels 01, 05, 10, 05 the second 05 pops the 10 and the first 05 and becomes
            // a child of the 01.
            while (!path.empty() && path.back()->level >= item.level)
                path.pop_back();
            std::vector<Item>& siblings = path.empty() ? roots : path.back()->children;
            if (!path.empty() && path.back()->picture)
                fail(item.line, "Punkt nach elementarem Feld: keine Unterstufe zu einem Feld mit PIC");
            siblings.push_back(std::move(item));
            path.push_back(&siblings.back());
        }
        // Done only when the tree is complete, because whether an item is a group depends on the
        // entries after it.
        for (Item& root : roots)
            finish(root, nullptr);
        return roots;
    }

    // Usage and sign handed down, and every elementary item complete.
    void finish(Item& item, const Item* parent)
    {
        if (parent) {
            // An item's own USAGE wins. The flag is set on the way down, so COMP-3 on an 01 also
            // reaches fields two levels below, through a 05 that says nothing.
            if (!item.usageGiven && parent->usageGiven) {
                item.usage = parent->usage;
                item.usageGiven = true;
            }
            if (!item.signGiven && parent->signGiven) {
                item.signGiven = true;
                item.signLeading = parent->signLeading;
                item.signSeparate = parent->signSeparate;
            }
        }
        if (item.isGroup()) {
            if (item.picture)
                fail(item.line, "Gruppe mit PIC");
            for (Item& child : item.children)
                finish(child, &item);
            return;
        }
        // COMP-1 and COMP-2 have a size of their own and must have no picture, while every other
        // elementary item needs one.
        const bool floating = item.usage == Usage::Float4 || item.usage == Usage::Float8;
        if (!item.picture && !floating)
            fail(item.line, "PIC erwartet");
        if (item.picture && floating)
            fail(item.line, "COMP-1 und COMP-2 haben kein PIC");
        if (!item.picture)
            return;
        const Picture& pic = *item.picture;
        const bool numeric = pic.kind == PictureClass::Numeric;
        if (item.usage != Usage::Display && !numeric)
            fail(item.line, "numerisches PIC erwartet");
        if ((item.usage == Usage::Binary || item.usage == Usage::Native) && pic.digits > 18)
            fail(item.line, "binäres Feld mit mehr als 18 Stellen");
        if (numeric && pic.digits > 38)
            fail(item.line, "mehr als 38 Stellen");
        if (numeric && pic.digits == 0)
            fail(item.line, "PIC ohne Ziffer");
        if (item.signSeparate && item.usage != Usage::Display)
            fail(item.line, "SIGN SEPARATE nur bei DISPLAY");
    }

    std::vector<Token> m_tokens;
    std::string m_file;
    std::size_t m_pos = 0;
};

// The picture string with its repeat counts written out.
std::optional<std::string> expandRepeats(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (c != '(') {
            out += c;
            continue;
        }
        const auto close = text.find(')', i);
        // A repeat count needs a symbol before it and one to five characters between the
        // parentheses, which also keeps std::stoi in range.
        if (out.empty() || close == std::string_view::npos || close == i + 1 || close - i > 6)
            return std::nullopt;
        const std::string_view count = text.substr(i + 1, close - i - 1);
        if (!std::all_of(count.begin(), count.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }))
            return std::nullopt;
        const int n = std::stoi(std::string(count));
        if (n < 1 || n > 65535)
            return std::nullopt;
        // The repeated symbol is already in out once, so n - 1 more are added: 9(3)V99 becomes
        // 999V99.
        out.append(static_cast<std::size_t>(n - 1), out.back());
        i = close;
    }
    return out;
}

std::optional<Picture> numericPicture(const std::string& s, Picture pic)
{
    // S first and once, V once; P only at an end of the digits.
    bool point = false;
    int nines = 0, ninesRight = 0, pLeft = 0, pRight = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == 'S') {
            if (i != 0)
                return std::nullopt;
            pic.hasSign = true;
        } else if (c == 'V') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c == '9') {
            ++nines;
            if (point)
                ++ninesRight;
        } else if (c == 'P') {
            const bool beforeDigits = nines == 0;
            // P positions after digits must not have digits behind them again: 99PP passes, 9P9
            // does not.
            if (!beforeDigits && s.find('9', i) != std::string::npos)
                return std::nullopt;
            // P positions before the digits stand right of the point, after them left of it.
            if (beforeDigits)
                ++pRight, point = true;
            else if (point)
                return std::nullopt;
            else
                ++pLeft;
        }
    }
    pic.kind = PictureClass::Numeric;
    pic.digits = nines;
    // S9(3)V99 has 5 digits and scale 2. PP99 has 2 digits and scale 2 + 2 = 4, so 12 means
    // 0.0012. 99PP has scale -2, so 12 means 1200. The P positions count in the scale but take no
    // storage, as positions shows.
    pic.scale = ninesRight + pRight - pLeft;
    pic.positions = nines;
    return pic;
}

std::optional<Picture> editedPicture(const std::string& s, Picture pic)
{
    std::string symbols;
    int digits = 0, scale = 0;
    bool point = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Tested before the symbol check, because C and D alone are not valid. CR and DB must end
        // the picture and are stored as the same letter twice, so that they take two positions.
        if ((c == 'C' && i + 1 < s.size() && s[i + 1] == 'R') || (c == 'D' && i + 1 < s.size() && s[i + 1] == 'B')) {
            if (i + 2 != s.size())
                return std::nullopt;
            symbols += c;
            symbols += c;
            break;
        }
        if (std::string_view("9Z*+-$.,B0/V").find(c) == std::string_view::npos)
            return std::nullopt;
        if (c == '.' || c == 'V') {
            if (point)
                return std::nullopt;
            point = true;
            // V sets the scale but is not written, so unlike a period it adds no position.
            if (c == 'V')
                continue;
        }
        // The second and later of a floating sign or currency symbol stand for digits.
        const bool floating = (c == '+' || c == '-' || c == '$') && s.find(c) < i;
        if (c == '9' || c == 'Z' || c == '*' || floating) {
            ++digits;
            if (point)
                ++scale;
        }
        symbols += c;
    }
    // A picture of insertion symbols alone has no place for a digit. For -(4)9.99, expanded to
    // ----9.99, the first minus is only the sign and the other three count, which gives 6 digits,
    // scale 2 and 8 positions.
    if (digits == 0)
        return std::nullopt;
    pic.kind = PictureClass::NumericEdited;
    pic.digits = digits;
    pic.scale = scale;
    pic.positions = static_cast<int>(symbols.size());
    pic.symbols = symbols;
    return pic;
}

} // namespace

std::optional<Picture> ParsePicture(std::string_view text)
{
    const auto expanded = expandRepeats(text);
    if (!expanded || expanded->empty() || expanded->size() > 65535)
        return std::nullopt;
    const std::string& s = *expanded;
    Picture pic;
    pic.text = std::string(text);
    // One X or A makes the field text, even with 9 beside it. Without them, a picture of only S,
    // 9, V and P is a plain number, and anything else must pass as an edited one: 99/99/9999 gets
    // 8 digits in 10 positions.
    const bool isText = s.find_first_of("XA") != std::string::npos;
    if (isText) {
        if (s.find_first_not_of("XA9B0/") != std::string::npos)
            return std::nullopt;
        pic.kind = s.find_first_of("B0/") != std::string::npos ? PictureClass::AlphanumericEdited
                                                                 : PictureClass::Alphanumeric;
        pic.positions = static_cast<int>(s.size());
        return pic;
    }
    if (s.find_first_not_of("S9VP") == std::string::npos)
        return numericPicture(s, pic);
    return editedPicture(s, pic);
}

std::vector<Item> ParseCopybook(std::string_view text, const std::string& fileName)
{
    Tokenizer tokenizer(sourceLines(text));
    if (tokenizer.tokens.empty())
        throw CopybookError(fileName + ": Zeile 1: Stufennummer erwartet");
    // Read before the tokens are moved into the parser; the message for a copybook of level 88
    // entries alone still needs it.
    const int lastLine = tokenizer.tokens.back().line;
    std::vector<Item> records = Parser(std::move(tokenizer.tokens), fileName).parse();
    if (records.empty())
        throw CopybookError(fileName + ": Zeile " + std::to_string(lastLine) + ": kein Datenfeld (nur Stufe 88)");
    return records;
}

std::vector<Item> ReadCopybook(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Messages show only the last part of the path. Without a slash, npos + 1 wraps to 0 and the
    // whole path is used.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!in)
        throw CopybookError(name + ": Satzbeschreibung nicht lesbar");
    std::ostringstream text;
    // An empty file leaves the text empty, and ParseCopybook then reports the missing level
    // number.
    text << in.rdbuf();
    return ParseCopybook(text.str(), name);
}

} // namespace layout
