/*
 * Works out in memory what a conversion pass should produce, as a plain model to hold against a
 * real pass. The whole input is one string, and the result collects the files, record counts,
 * control character count and messages. A run fixes the read window and record width, divides the
 * records among the output files, and for each record reads, translates, inserts text, numbers and
 * appends. The input position, the running number and the cross-section count are shared by all
 * these steps and carry over between split files, so the order of the steps matters.
 */
#include "referencepass.h"

#include <algorithm>

namespace {

constexpr char CR = '\r';
// Upper limit for the read window and for a fitted record: a record length of 3000 is treated as
// 2010.
constexpr int BufferSize = 2010;

// Where char is signed, a byte such as 0xF0 would be negative, and wrong as a table index or in a
// comparison.
unsigned char byteAt(const std::string& text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// Holds references to the settings and the input, so both must outlive it. Its counters start at
// zero and are not all set back, so one object serves one run.
struct Model {
    const ConversionSettings& c;
    const std::string& input;
    ReferenceResult result;
    std::size_t position = 0;  // where the next record starts in the input
    std::int64_t runNo = 0;
    std::int64_t avStep = 0;
    std::int64_t avTaken = 0;
    bool selected = false;
    char blank = ' ';
    std::size_t window = 0;   // bytes read for one record
    std::size_t width = 0;    // a shaped record with CR LF
    std::size_t shortRecord = 0;  // bytes of a last fixed record cut short

    // One record as it leaves the reading and shaping: its bytes, how many of
    // its last bytes are its own line end, and which input byte (raw) each
    // kept position shows.
    struct Record {
        std::string bytes;
        std::size_t lineEnd = 0;
        bool wholeLineEnd = true;  // the line end bytes are the record's own, read whole
        std::vector<std::pair<std::size_t, char>> kept;  // position, raw byte
        int longField = 0;
    };

    // Ranges count from 1 and include both ends, while p counts from 0: a range 3 to 5 keeps
    // positions 2, 3 and 4.
    bool kept(std::size_t p) const
    {
        for (const KeepRange& range : c.keepRanges)
            if (static_cast<std::int64_t>(p) + 1 >= range.first && static_cast<std::int64_t>(p) + 1 <= range.last)
                return true;
        return false;
    }

    // Replaces bytes one for one and never changes the length, so a position in the cleaned record
    // still points to the same raw byte.
    std::string clean(std::string bytes) const
    {
        for (char& b : bytes) {
            if (c.recForm == RecordForm::Variable && c.fieldDelimOn == 2 && b == CR)
                b = blank;
            if (b == '\0')
                b = blank;
        }
        return bytes;
    }

    // The record's data end and the bytes it takes, as the delimiter search finds them.
    std::pair<std::size_t, std::size_t> bounds(std::string& bytes) const
    {
        // Changes the caller's string, and readVariable then takes its data from the changed
        // bytes. The table comes before the search because the delimiter is compared with
        // translated bytes.
        if (c.translateOnRead)
            for (char& b : bytes)
                b = static_cast<char>(c.readTable[static_cast<unsigned char>(b)]);
        const std::size_t delim = bytes.find(static_cast<char>(c.recDelim));
        // Without a delimiter the whole window is data, and the next record starts right behind
        // it.
        if (delim == std::string::npos)
            return {bytes.size(), bytes.size()};
        std::size_t dataEnd = delim;
        // In "abc" CR LF with LF as delimiter, the delimiter is at 4, the data ends at 3 and 5
        // bytes are consumed. With fieldDelimOn 2, clean has already made the CR a blank, so one
        // blank before the delimiter is dropped instead.
        if (delim > 0 && (bytes[delim - 1] == CR || (c.fieldDelimOn == 2 && bytes[delim - 1] == blank)))
            --dataEnd;
        return {dataEnd, delim + 1};
    }

    void measureWidth()
    {
        const bool fit = c.fieldDelim.has_value() && !c.fieldWidths.empty();
        if (fit) {
            width = static_cast<std::size_t>(std::clamp(c.recLen, 0, BufferSize)) + 2;
            return;
        }
        if (c.fixedWidth > 0) {
            width = static_cast<std::size_t>(std::max(c.fixedWidth, 2));
            return;
        }
        // A first walk over the records finds the longest one, so that all can be padded alike. It
        // keeps its own place and leaves position alone. The window is at least 1 here, so each
        // round moves forward.
        std::size_t longest = 0;
        std::size_t at = 0;
        for (std::int64_t k = 0; k < c.recCount && at < input.size(); ++k) {
            std::string bytes = clean(input.substr(at, window));
            const auto [dataEnd, consumed] = bounds(bytes);
            longest = std::max(longest, dataEnd);
            at += consumed;
        }
        // With a window of 80, a longest record of 60 gives width 80, and one of 80 gives 82,
        // leaving room for CR LF.
        width = std::max({window, longest + 2, std::size_t{2}});
    }

    Record readFixed()
    {
        Record r;
        const std::string raw = input.substr(std::min(position, input.size()), window);
        position += raw.size();
        r.bytes = clean(raw);
        // A last record cut short by the end of the file is written as it is,
        // with a CR LF of its own.
        if (raw.size() < window)
            shortRecord = raw.size();
        else if (c.recEnd == RecordEnd::Yes)
            r.lineEnd = std::min<std::size_t>(2, window);
        r.wholeLineEnd = raw.size() == window;
        for (std::size_t p = 0; p < raw.size(); ++p)
            if (kept(p))
                r.kept.emplace_back(p, raw[p]);
        return r;
    }

    // A delimiter is chosen as a character: a record's byte is compared in the
    // code set the delimiters were given in.
    unsigned char delimiterByte(const std::string& data, std::size_t p) const
    {
        const unsigned char byte = byteAt(data, p);
        // The translated byte serves only the comparison; the data itself stays as read.
        return c.delimitersTranslated ? c.delimiterSet[byte] : byte;
    }

    // Fields fitted to their widths: each takes its width's columns, its
    // delimiter removed; a later field holds at most its width less one.
    void fit(Record& r, std::string data, const std::string& raw)
    {
        // With widths 5 and 4, "ab;cd" puts "ab" at columns 0 and 1; the delimiter moves the
        // column to 5, and "cd" lands at 5 and 6. Once the widths are used up, further delimiters
        // are copied as ordinary data.
        const auto fitWidth = static_cast<std::size_t>(std::clamp(c.recLen, 0, BufferSize));
        std::string out(fitWidth, blank);
        const auto widths = c.fieldWidths;
        std::size_t column = 0;
        std::size_t field = 1;
        std::size_t length = 0;
        for (std::size_t p = 0; p < data.size(); ++p) {
            // A text delimiter becomes a blank but still takes up its column.
            if (c.textDelim && delimiterByte(data, p) == *c.textDelim)
                data[p] = blank;
            if (delimiterByte(data, p) == *c.fieldDelim && field <= widths.size()) {
                const std::int64_t w = widths[field - 1];
                // From the second field on one column is reserved: width 4 accepts three bytes and
                // rejects four. The field's number is reported and the record stays empty.
                if (w < static_cast<std::int64_t>(length + (field > 1 ? 1 : 0))) {
                    r.longField = static_cast<int>(field);
                    return;
                }
                column += static_cast<std::size_t>(std::max<std::int64_t>(w, 0));
                ++field;
                length = 0;
                continue;
            }
            const std::size_t at = column + length;
            if (at < fitWidth) {
                out[at] = data[p];
                if (kept(p))
                    r.kept.emplace_back(at, raw[p]);
            } else if (data[p] != blank) {
                // Past the fitted width blanks are dropped silently, and any other byte counts as
                // a field that is too long.
                r.longField = static_cast<int>(field);
                return;
            }
            ++length;
        }
        r.bytes = out + "\r\n";
    }

    Record readVariable()
    {
        Record r;
        const std::string raw = input.substr(std::min(position, input.size()), window);
        std::string bytes = clean(raw);
        const auto [dataEnd, consumed] = bounds(bytes);
        r.lineEnd = 2;
        const std::string data = bytes.substr(0, dataEnd);
        if (c.fieldDelim && !c.fieldWidths.empty()) {
            fit(r, data, raw);
            // Returns before position moves, so the failing record still counts as unread when
            // file() skips the rest.
            if (r.longField != 0)
                return r;
        } else {
            r.bytes = data;
            // Pads with blanks and never cuts: with width 82, 60 data bytes grow to 80 before CR
            // LF is added. The inner maximum keeps the subtraction from going below the data's
            // length.
            r.bytes.resize(std::max(width, dataEnd + 2) - 2, blank);
            r.bytes += "\r\n";
            for (std::size_t p = 0; p < dataEnd; ++p)
                if (kept(p))
                    r.kept.emplace_back(p, raw[p]);
        }
        position += consumed;
        return r;
    }

    // Every byte through the table but the record's own CR LF; kept bytes as read.
    void translate(Record& r) const
    {
        const std::size_t dataEnd = r.bytes.size() - r.lineEnd;
        for (std::size_t p = 0; p < r.bytes.size(); ++p) {
            const auto b = byteAt(r.bytes, p);
            // In a fixed record the line end is whatever its last bytes hold, so only a real CR or
            // LF there is spared from the table.
            const bool ownEnd = p >= dataEnd && r.wholeLineEnd && (b == 0x0D || b == 0x0A);
            if (!ownEnd)
                r.bytes[p] = static_cast<char>(c.table[b]);
        }
        // Must follow the table loop, which would otherwise translate the restored bytes.
        for (const auto& [at, raw] : r.kept)
            r.bytes[at] = raw;
    }

    // The inserted text, through the table like the record it goes into: a
    // prefix in front, a suffix after the data and before its own line end.
    std::string withInsertion(const Record& r) const
    {
        if (!c.insertion.on())
            return r.bytes;
        std::string text = c.insertion.text;
        for (char& b : text)
            b = static_cast<char>(c.table[static_cast<unsigned char>(b)]);
        if (c.insertion.mode == InsertMode::Prefix)
            return text + r.bytes;
        // For a record "abc" CR LF and the suffix "X" the result is "abcX" CR LF.
        const std::size_t dataEnd = r.bytes.size() - r.lineEnd;
        return r.bytes.substr(0, dataEnd) + text + r.bytes.substr(dataEnd);
    }

    bool ebcdicDigits() const
    {
        // The target decides: an EBCDIC record without translation gets EBCDIC digits, but one
        // translated to a PC page does not, because the second condition overrules the record
        // type.
        const bool to = c.transName == Translation::AscToEbc || c.transName == Translation::AnsToEbc ||
                        c.recType == CharacterSet::Ebcdic;
        return to && c.transName != Translation::EbcToAsc && c.transName != Translation::EbcToAns;
    }

    std::string number(std::int64_t n) const
    {
        std::string text = std::to_string(n);
        // 42 becomes "0000042". A longer number keeps its first seven digits, so 12345678 becomes
        // "1234567".
        if (text.size() < 7)
            text = std::string(7 - text.size(), '0') + text;
        text.resize(7);
        for (char& d : text) {
            if (d == ' ')
                d = '0';
            if (ebcdicDigits() && d >= '0' && d <= '9')
                d = static_cast<char>(0xF0 + (d - '0'));
        }
        return text;
    }

    // False: the pass ends with its message.
    bool checks(std::int64_t n)
    {
        const SelectionOptions& o = c.selection;
        // Both limits are compared even when the part selection is off, and n is the record count
        // of the current file, not of the whole input.
        if (o.partStart > n || o.partStop > n) {
            result.messages.push_back("Start_Satz OR Stop_Satz > SatzZahl!");
            return false;
        }
        if (o.avOn && o.avCount > n) {
            result.messages.push_back("Querschnitt_Zahl > SatzZahl!");
            return false;
        }
        if (o.avOn) {
            const std::int64_t count = o.avCount;
            // n / count to the nearest whole number, halves to even
            std::int64_t step = n / count;
            const std::int64_t rest2 = 2 * (n % count);
            if (rest2 > count || (rest2 == count && step % 2 == 1))
                ++step;
            // Goes back when the rounded step would run past the last record: 28 records with 10
            // wanted give 2.8, rounded to 3, but 30 is over 28, so the step is 2.
            if (step * count > n)
                --step;
            avStep = std::max<std::int64_t>(step, 1);
        }
        return true;
    }

    // False: the cross-section is complete.
    bool select(std::int64_t i)
    {
        const SelectionOptions& o = c.selection;
        if (o.partOn)
            selected = o.partStart <= i && i <= o.partStop;
        if (o.avOn) {
            // With both selections on, the cross-section overwrites the part's decision.
            selected = i % avStep == 0;
            if (selected)
                ++avTaken;
        }
        // The first record always belongs to the cross-section but is not counted unless the step
        // is 1. With step 2 and 10 wanted, records 1, 2, 4 and so on to 20 are taken, and record
        // 22 ends it.
        if (i == 1 && o.avOn)
            selected = true;
        if (!o.partOn && !o.avOn)
            selected = true;
        return !(o.avOn && avTaken > o.avCount);
    }

    void countControl(const std::string& bytes, std::size_t lineEnd)
    {
        const std::size_t checked = bytes.size() >= lineEnd ? bytes.size() - lineEnd : 0;
        for (std::size_t p = 0; p < checked; ++p)
            if (byteAt(bytes, p) < 0x20)
                ++result.ctrlCount;
    }

    std::string splitName(std::int64_t no) const
    {
        std::vector<std::string> chars;
        for (char b : c.outFileName) {
            // Gathers the bytes of a UTF-8 character into one entry, so the cuts below count
            // characters and never split one.
            if (chars.empty() || (static_cast<unsigned char>(b) & 0xC0) != 0x80)
                chars.emplace_back();
            chars.back() += b;
        }
        if (chars.size() > 100)
            chars.resize(100);
        const std::size_t length = chars.size();
        // The length is the one before the erasure. For file 2, "KUNDEN01.DAT" with 12 characters
        // loses the second and the last four and becomes "KNDEN012.dat", while "OUT.DAT" becomes
        // "OUT2.dat".
        if (length > 10)
            chars.erase(chars.begin() + 1);
        if (length > 4)
            chars.resize(chars.size() - 4);
        std::string name;
        for (const auto& ch : chars)
            name += ch;
        return name + std::to_string(no) + ".dat";
    }

    // Moves past count records as the reading would.
    void skip(std::int64_t count)
    {
        for (std::int64_t k = 0; k < count && position < input.size(); ++k) {
            if (c.recForm == RecordForm::Fix) {
                position = std::min(input.size(), position + window);
                continue;
            }
            std::string bytes = clean(input.substr(position, window));
            // Uses the same bounds as readVariable, so a skipped record takes exactly the bytes a
            // read one would.
            position += bounds(bytes).second;
        }
    }

    // Section and FieldError end only the current file, and the run goes on with the next; Fatal
    // ends the whole run.
    enum class Outcome { Done, Section, FieldError, Fatal };

    Outcome file(std::int64_t recCount, const std::string& name, bool split)
    {
        if (!checks(recCount))
            return Outcome::Fatal;
        const std::int64_t loop = c.selection.partOn ? c.selection.partStop : recCount;
        std::string out;
        std::int64_t written = 0;
        for (std::int64_t i = 1; i <= loop; ++i) {
            if (!select(i)) {
                // Record i has not been read yet, so it is included in the count. Without the skip
                // the next split file would begin with this one's leftovers.
                if (split)
                    skip(loop - i + 1);
                result.files.emplace_back(name, out);
                result.recordsWritten.push_back(written);
                return Outcome::Section;
            }
            Record r = c.recForm == RecordForm::Fix ? readFixed() : readVariable();
            if (r.longField != 0) {
                result.messages.push_back("Feld " + std::to_string(r.longField) + " länger als spezifiziert!");
                if (split)
                    skip(loop - i + 1);
                // The file is not added to the result, so the records gathered so far do not
                // appear there.
                return Outcome::FieldError;
            }
            translate(r);
            const std::string bytes = withInsertion(r);
            // The number advances for unselected records too, so a written record shows its place
            // in the input. The control characters are likewise counted before the selection is
            // looked at.
            const std::int64_t number = runNo++;
            countControl(bytes, r.lineEnd);
            if (!selected)
                continue;
            ++written;
            if (c.runNoOn)
                out += bytes.substr(0, bytes.size() - r.lineEnd) + this->number(number) + "\r\n";
            else
                out += r.lineEnd == 0 ? bytes + "\r\n" : bytes;
        }
        result.files.emplace_back(name, out);
        result.recordsWritten.push_back(written);
        // Reached only when the loop ran to its end; a file ended early by the cross-section adds
        // no date line.
        if (c.hexLogOn)
            ++result.dateLines;
        return Outcome::Done;
    }

    void run()
    {
        blank = c.recType == CharacterSet::Ebcdic ? '\x40' : ' ';
        const bool variable = c.recForm == RecordForm::Variable;
        const int read = variable && c.readWindow > 0 ? c.readWindow : c.recLen;
        window = static_cast<std::size_t>(std::clamp(read, 0, BufferSize));
        // A negative length is clamped to 0 as well. Reading with an empty window would never move
        // forward, so the run stops here.
        if (window == 0) {
            result.messages.push_back("Satzlänge 0: keine Sätze zu lesen! Nichts geschrieben.");
            result.end = PassEnd::Failed;
            return;
        }
        if (variable)
            measureWidth();
        std::int64_t files = 1;
        std::int64_t last = c.recCount;
        // 10 records split by 4 make (10 + 3) / 4 = 3 files with 4, 4 and 2 records. A split count
        // equal to the record count gives one file and so no split.
        const bool split = c.splitCount != 0 && c.splitCount > 0 && c.recCount >= c.splitCount &&
                           (c.recCount + c.splitCount - 1) / c.splitCount > 1;
        if (split) {
            files = (c.recCount + c.splitCount - 1) / c.splitCount;
            last = c.recCount - (files - 1) * c.splitCount;
        }
        runNo = c.runNoStart;
        for (std::int64_t no = 1; no <= files; ++no) {
            const std::int64_t count = !split ? c.recCount : no == files ? last : c.splitCount;
            const Outcome outcome = file(count, split ? splitName(no) : c.outFileName, split);
            // Only the first file starts at runNoStart; each later one numbers from 1.
            runNo = 1;
            selected = false;
            if (outcome == Outcome::Fatal) {
                result.end = PassEnd::Failed;
                return;
            }
            if (outcome == Outcome::FieldError)
                result.end = PassEnd::Failed;
        }
        // A cross-section that ended early still counts as finished. After a field error neither
        // message appears, because the end is already set to failed.
        if (result.end == PassEnd::Finished && shortRecord == 0)
            result.messages.push_back("DATDATEI FERTIG!");
        else if (result.end == PassEnd::Finished)
            result.messages.push_back("DATDATEI FERTIG!\nLetzter Satz kürzer als die Satzlänge: " +
                                      std::to_string(shortRecord) + " Bytes!");
    }
};

} // namespace

ReferenceResult ReferencePass(const ConversionSettings& settings, const std::string& input)
{
    // A fresh model for each call, so nothing carries over from an earlier pass.
    Model model{settings, input, {}};
    model.run();
    return model.result;
}
