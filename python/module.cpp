// The Python module zandor._zandor: records read through a copybook into
// Python values and pandas columns, and the command line's conversion run in
// this process. The Python package around it (python/zandor) gives the
// documented functions; this file holds what must be fast or must reach the
// program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/cliargs.h"
#include "cli/convertinput.h"
#include "cli/outputplan.h"
#include "cli/terminal.h"
#include "convert/recorddescriptor.h"
#include "layout/copybook.h"
#include "layout/fieldtable.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/bytefile.h"
#include "platform/codepages.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// Every refusal, with the message the command line prints: zandor.Error.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CliOptions parseArguments(const std::vector<std::string>& arguments)
{
    auto parsed = ParseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed))
        throw Failure(error->text);
    return std::get<ParsedCommandLine>(parsed).options;
}

// How the records of the input follow each other.
enum class Cut { Fixed, Delimited, RecordWords, BlockWords };

// A copybook and the rules of a read, from the command line's options.
struct Reading {
    CliOptions options;
    layout::FieldTable table;
    layout::RecordOptions records;
    Cut cut = Cut::Fixed;
    std::size_t length = 0;  // of a fixed record
};

layout::FieldTable readTable(const LayoutChoice& choice)
{
    try {
        return layout::BuildFieldTable(layout::ReadCopybook(choice.file), choice.sync,
                                       fs::path(choice.file).filename().string());
    } catch (const layout::CopybookError& error) {
        throw Failure(error.what());
    }
}

std::unique_ptr<Reading> makeReading(const std::vector<std::string>& arguments)
{
    auto r = std::make_unique<Reading>();
    r->options = parseArguments(arguments);
    const LayoutChoice& choice = r->options.copybook;
    r->table = readTable(choice);
    r->records.decode.codePage = platform::findCodePage(choice.codePage);
    if (!r->records.decode.codePage)
        throw Failure("--codepage " + choice.codePage + ": unbekannte Codepage");
    r->records.decode.trim = choice.trim;
    r->records.decode.strictSign = choice.strictSign;
    r->records.decode.strictBinary = choice.strictBinary;
    r->records.decode.ieeeFloat = choice.ieeeFloat;
    r->records.shrink = choice.shrink;
    r->records.redefines = choice.redefines;
    r->records.where = choice.where;
    try {
        layout::RecordDecoder check(r->table, r->records);
    } catch (const layout::RuleError& error) {
        throw Failure(error.what());
    }
    switch (r->options.layout) {
    case InputLayout::Variable:
        r->cut = Cut::Delimited;
        break;
    case InputLayout::RecordWords:
        r->cut = Cut::RecordWords;
        break;
    case InputLayout::BlockWords:
        r->cut = Cut::BlockWords;
        break;
    case InputLayout::Fixed:
        r->cut = Cut::Fixed;
        break;
    }
    const std::int64_t length = r->options.fixedLength ? *r->options.fixedLength : r->table.length;
    if (r->cut == Cut::Fixed && length <= 0)
        throw Failure("Satzlänge 0: die Satzbeschreibung hat kein Feld");
    r->length = static_cast<std::size_t>(length);
    return r;
}

std::string ioMessage(const std::string& path, const std::exception& error)
{
    const std::string text = error.what();
    return text.find(path) == std::string::npos ? path + ": " + text : text;
}

// The bytes of a range of the file; length -1: to its end.
std::vector<unsigned char> readRange(const std::string& path, std::int64_t offset, std::int64_t length,
                                     std::int64_t& fileSize)
{
    platform::ByteFile file;
    try {
        file.open(path);
    } catch (const std::exception& error) {
        throw Failure(ioMessage(path, error));
    }
    fileSize = file.size();
    offset = std::clamp<std::int64_t>(offset, 0, fileSize);
    const std::int64_t end = length < 0 ? fileSize : std::min(fileSize, offset + length);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(end - offset));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t got = file.readAt(offset + static_cast<std::int64_t>(done), bytes.data() + done,
                                            bytes.size() - done);
        if (got == 0)
            throw Failure(path + ": kürzer als erwartet gelesen");
        done += got;
    }
    return bytes;
}

// Calls take(record) for every record of the bytes, a range that starts at a
// record (or block) and ends at one or at the end of the file.
template <typename Take>
void forEachRecord(const Reading& r, std::span<const unsigned char> bytes, bool endsFile, Take take)
{
    if (r.cut == Cut::RecordWords || r.cut == Cut::BlockWords) {
        MemoryDescriptorInput input(bytes);
        const auto format = r.cut == Cut::BlockWords ? DescriptorFormat::Blocks : DescriptorFormat::Records;
        RecordDescriptorReader reader(input, format);
        while (const auto record = reader.next())
            take(*record);
        if (reader.fault())
            throw Failure(reader.fault()->text);
        return;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 0, skip = 0;
        if (r.cut == Cut::Fixed) {
            length = std::min(r.length, bytes.size() - at);
            if (length < r.length && !endsFile)
                throw Failure("Bereich endet nicht an einer Satzgrenze: " + std::to_string(length) +
                              " Bytes statt " + std::to_string(r.length) + " am Ende");
            if (length < r.length && r.options.copybook.strict)
                throw Failure("--strict: letzter Satz kurz: " + std::to_string(length) + " Bytes statt " +
                              std::to_string(r.length) + "; nichts gelesen.");
        } else {
            const auto* start = bytes.data() + at;
            const auto* end = static_cast<const unsigned char*>(
                std::memchr(start, r.options.recordDelimiter, bytes.size() - at));
            length = end ? static_cast<std::size_t>(end - start) : bytes.size() - at;
            skip = end ? 1 : 0;
            if (r.options.crlfDelimiter && length > 0 && start[length - 1] == '\r')
                --length, ++skip;
        }
        take(bytes.subspan(at, length));
        at += length + skip;
    }
}

// Decodes each record of a range; done(decoder) for each the rules keep. A
// --strict read stops at the first invalid field with the command line's text.
template <typename Done>
void decodeRange(const Reading& r, std::span<const unsigned char> bytes, bool endsFile, Done done)
{
    layout::RecordDecoder decoder(r.table, r.records);
    std::int64_t number = 0;
    forEachRecord(r, bytes, endsFile, [&](std::span<const unsigned char> record) {
        ++number;
        if (!decoder.decode(record, r.cut != Cut::Fixed))
            return;
        if (r.options.copybook.strict && !decoder.invalid().empty()) {
            layout::InvalidReport report;
            report.add(decoder, number, record);
            throw Failure("--strict: " + report.first().front() + "; nichts geschrieben.");
        }
        done(decoder);
    });
}

// --- record values ---------------------------------------------------------

enum class Kind { Integer, Decimal, Float, Text };

Kind kindOf(const layout::Field& f)
{
    if (!layout::IsNumeric(f.item))
        return Kind::Text;
    if (f.item.usage == layout::Usage::Float4 || f.item.usage == layout::Usage::Float8)
        return Kind::Float;
    if (f.item.picture && f.item.picture->scale > 0)
        return Kind::Decimal;
    return Kind::Integer;
}

// Digits an integer column can need: beyond 18 it may not fit int64.
int digitsOf(const layout::Field& f)
{
    if (f.item.usage == layout::Usage::Binary || f.item.usage == layout::Usage::Native)
        return f.item.picture ? std::max(f.item.picture->digits, 10) : 19;
    return f.item.picture ? f.item.picture->digits - std::min(0, f.item.picture->scale) : 19;
}

// One column while decoding: texts one after another, and integers parsed at once.
struct Column {
    Kind kind = Kind::Text;
    std::string text;
    std::vector<std::uint32_t> ends;
    std::vector<char> present;
    std::vector<std::int64_t> integers;
    bool fits = true;  // every value present and within int64
};

bool parseInteger(std::string_view text, std::int64_t& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative || (p < end && *p == '+'))
        ++p;
    if (p == end)
        return false;
    unsigned long long v = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (v > (9223372036854775807ULL - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

struct Columns {
    std::vector<Column> columns;
    std::size_t rows = 0;

    // expected: the records the bytes will likely hold, room made once for them.
    Columns(const layout::FieldTable& table, std::size_t expected)
    {
        columns.resize(static_cast<std::size_t>(table.slots));
        for (int i = 0; i < table.slots; ++i) {
            Column& c = columns[static_cast<std::size_t>(i)];
            const layout::Field& f =
                table.fields[static_cast<std::size_t>(table.slotField[static_cast<std::size_t>(i)])];
            c.kind = kindOf(f);
            c.present.reserve(expected);
            c.ends.reserve(expected);
            if (c.kind == Kind::Integer)
                c.integers.reserve(expected);
            c.text.reserve(expected * std::min<std::size_t>(layout::FieldTextRoom(f.item, static_cast<std::size_t>(f.size)), 64));
        }
    }

    void add(const layout::RecordDecoder& decoder)
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Column& c = columns[i];
            const auto& slot = decoder.slot(static_cast<int>(i));
            const bool value = slot.state == layout::FieldState::Number || slot.state == layout::FieldState::Text;
            const std::string_view text = value ? decoder.text(static_cast<int>(i)) : std::string_view();
            c.present.push_back(value ? 1 : 0);
            if (c.kind == Kind::Integer) {
                std::int64_t v = 0;
                if (!value || !parseInteger(text, v))
                    c.fits = false;
                c.integers.push_back(v);
            }
            c.text.append(text);
            c.ends.push_back(static_cast<std::uint32_t>(c.text.size()));
        }
        ++rows;
    }
};

// A decimal text as the nearest double: digits up to 2^53 divided by a power
// of ten that is exact is rounded once, as strtod rounds; longer ones go to strtod.
double toDouble(const std::string& text)
{
    std::int64_t whole = 0;
    std::string digits = text;
    const std::size_t point = digits.find('.');
    int scale = 0;
    if (point != std::string::npos) {
        scale = static_cast<int>(digits.size() - point - 1);
        digits.erase(point, 1);
    }
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (scale <= 22 && parseInteger(digits, whole) && whole < (std::int64_t{1} << 53) && whole > -(std::int64_t{1} << 53)) {
        return static_cast<double>(whole) / powers[scale];  // the decoder writes no minus zero
    }
    return std::strtod(text.c_str(), nullptr);
}

py::array objectArray(std::size_t rows)
{
    return py::module_::import("numpy").attr("empty")(rows, py::arg("dtype") = "object");
}

// The column as numpy: int64 where every value fits, float64 for floating
// point (and for decimals when asked), else objects (int, Decimal, str, None).
py::array toArray(const Column& c, bool decimalsAsFloat)
{
    const std::size_t rows = c.present.size();
    if (c.kind == Kind::Integer && c.fits) {
        py::array_t<std::int64_t> out(static_cast<py::ssize_t>(rows));
        std::copy(c.integers.begin(), c.integers.end(), out.mutable_data());
        return out;
    }
    const auto textAt = [&](std::size_t row) {
        const std::uint32_t begin = row == 0 ? 0 : c.ends[row - 1];
        return std::string(c.text.data() + begin, c.ends[row] - begin);
    };
    if (c.kind == Kind::Float || (c.kind == Kind::Decimal && decimalsAsFloat)) {
        py::array_t<double> out(static_cast<py::ssize_t>(rows));
        double* data = out.mutable_data();
        for (std::size_t row = 0; row < rows; ++row)
            data[row] = c.present[row] ? toDouble(textAt(row)) : std::nan("");
        return out;
    }
    const py::object decimal = py::module_::import("decimal").attr("Decimal");
    py::array out = objectArray(rows);
    auto** data = static_cast<PyObject**>(out.mutable_data());
    for (std::size_t row = 0; row < rows; ++row) {
        if (!c.present[row])
            continue;  // numpy.empty(dtype=object) holds None
        py::object value;
        const std::uint32_t begin = row == 0 ? 0 : c.ends[row - 1];
        const std::string_view text(c.text.data() + begin, c.ends[row] - begin);
        if (c.kind == Kind::Text)
            value = py::reinterpret_steal<py::object>(
                PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace"));
        else if (c.kind == Kind::Integer)
            value = py::reinterpret_steal<py::object>(PyLong_FromString(std::string(text).c_str(), nullptr, 10));
        else
            value = py::reinterpret_steal<py::object>(PyObject_CallOneArg(
                decimal.ptr(), py::reinterpret_steal<py::object>(
                                   PyUnicode_FromStringAndSize(text.data(), static_cast<py::ssize_t>(text.size()))).ptr()));
        if (!value)
            throw py::error_already_set();
        Py_DECREF(data[row]);
        data[row] = value.release().ptr();
    }
    return out;
}

// --- the reader --------------------------------------------------------------

class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : m_reading(makeReading(arguments)) {}

    [[nodiscard]] std::vector<std::string> names() const { return m_reading->table.slotNames; }
    // Per column: "int64", "float64" or "object", as read_pandas gives them when every value is valid.
    [[nodiscard]] std::vector<std::string> kinds(bool decimalsAsFloat) const
    {
        std::vector<std::string> out;
        const layout::FieldTable& t = m_reading->table;
        for (int i = 0; i < t.slots; ++i) {
            const layout::Field& f = t.fields[static_cast<std::size_t>(t.slotField[static_cast<std::size_t>(i)])];
            const Kind kind = kindOf(f);
            out.push_back(kind == Kind::Integer && digitsOf(f) <= 18                    ? "int64"
                          : kind == Kind::Float || (kind == Kind::Decimal && decimalsAsFloat) ? "float64"
                                                                                        : "object");
        }
        return out;
    }
    [[nodiscard]] std::size_t recordLength() const { return m_reading->length; }

    // The columns of the records in the range, decoded without the GIL.
    py::dict columns(const std::string& path, std::int64_t offset, std::int64_t length, bool decimalsAsFloat) const
    {
        std::optional<Columns> columns;
        {
            py::gil_scoped_release released;
            std::int64_t size = 0;
            const auto bytes = readRange(path, offset, length, size);
            columns.emplace(m_reading->table, bytes.size() / std::max<std::size_t>(m_reading->length, 1) + 1);
            const bool endsFile = offset + static_cast<std::int64_t>(bytes.size()) >= size;
            decodeRange(*m_reading, bytes, endsFile, [&](const layout::RecordDecoder& d) { columns->add(d); });
        }
        py::dict out;
        for (std::size_t i = 0; i < columns->columns.size(); ++i)
            out[py::str(m_reading->table.slotNames[i])] = toArray(columns->columns[i], decimalsAsFloat);
        return out;
    }

    // The records of the range as JSON lines, as --format jsonl writes them.
    std::vector<std::string> jsonLines(const std::string& path, std::int64_t offset, std::int64_t length) const
    {
        std::vector<std::string> lines;
        py::gil_scoped_release released;
        std::int64_t size = 0;
        const auto bytes = readRange(path, offset, length, size);
        const bool endsFile = offset + static_cast<std::int64_t>(bytes.size()) >= size;
        layout::WriterOptions options;
        options.format = layout::OutputFormat::Jsonl;
        const auto writer = layout::MakeRecordWriter(m_reading->table, options);
        std::string text;
        decodeRange(*m_reading, bytes, endsFile, [&](const layout::RecordDecoder& d) {
            text.clear();
            writer->record(d, text);
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        });
        return lines;
    }

    // Where the ranges of about blocksize bytes each begin: at record, block
    // or line starts. The first is 0; a file that does not walk to its end
    // keeps the rest in the last range, whose reading then says what is wrong.
    std::vector<std::int64_t> cuts(const std::string& path, std::int64_t blocksize) const
    {
        py::gil_scoped_release released;
        platform::ByteFile file;
        try {
            file.open(path);
        } catch (const std::exception& error) {
            throw Failure(ioMessage(path, error));
        }
        const std::int64_t size = file.size();
        std::vector<std::int64_t> out{0};
        blocksize = std::max<std::int64_t>(blocksize, 1);
        if (m_reading->cut == Cut::Fixed) {
            const auto length = static_cast<std::int64_t>(m_reading->length);
            const std::int64_t step = std::max<std::int64_t>(1, blocksize / length) * length;
            for (std::int64_t at = step; at < size; at += step)
                out.push_back(at);
        } else if (m_reading->cut == Cut::Delimited) {
            std::vector<unsigned char> buffer(1 << 16);
            std::int64_t at = blocksize;
            while (at < size) {
                // The range ends after the first delimiter at or after its target.
                const std::size_t got = file.readAt(at - 1, buffer.data(), buffer.size());
                if (got == 0)
                    break;
                const auto* found = static_cast<const unsigned char*>(
                    std::memchr(buffer.data(), m_reading->options.recordDelimiter, got));
                if (!found) {
                    at += static_cast<std::int64_t>(got);
                    continue;
                }
                const std::int64_t cut = at + (found - buffer.data());
                if (cut < size)
                    out.push_back(cut);
                at = cut + blocksize;
            }
        } else {
            walkWords(file, size, blocksize, out);
        }
        return out;
    }

private:
    // One walk over the descriptor words (block words for blocked files):
    // only their lengths are read, through a buffer.
    void walkWords(platform::ByteFile& file, std::int64_t size, std::int64_t blocksize,
                   std::vector<std::int64_t>& out) const
    {
        std::vector<unsigned char> buffer(1 << 20);
        std::int64_t bufferAt = 0;
        std::size_t held = 0;
        std::int64_t at = 0;
        std::int64_t next = blocksize;
        while (at + 4 <= size) {
            if (at < bufferAt || at + 4 > bufferAt + static_cast<std::int64_t>(held)) {
                bufferAt = at;
                held = file.readAt(at, buffer.data(), buffer.size());
                if (held < 4)
                    return;
            }
            const unsigned char* word = buffer.data() + (at - bufferAt);
            const std::int64_t length = word[0] << 8 | word[1];
            if (length < 4)
                return;
            if (at >= next && at > 0) {
                out.push_back(at);
                next = at + blocksize;
            }
            at += length;
        }
    }

    std::unique_ptr<Reading> m_reading;
};

std::string layoutListing(const std::vector<std::string>& arguments)
{
    const CliOptions options = parseArguments(arguments);
    return layout::LayoutListing(readTable(options.copybook));
}

// --- the conversion ----------------------------------------------------------

// The passes run on the program's one state: one conversion at a time.
std::mutex conversionLock;

// Where the code tables and hexlog.ini lie, found in zandor-convert's order:
// ZANDOR_DATA_DIR, the person's own start directory, the installed
// share/zandor above the package, or the source tree's.
std::string dataDir(const std::string& packageDir)
{
    if (const char* named = std::getenv("ZANDOR_DATA_DIR"); named && *named)
        return named;
    std::error_code ignored;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path own = dataHome && *dataHome ? fs::path(dataHome) / "zandor"
                         : home && *home       ? fs::path(home) / ".local/share/zandor"
                                               : fs::path();
    if (!own.empty() && fs::exists(own / "customer.con", ignored))
        return own.string();
    for (fs::path dir = packageDir; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (fs::exists(dir / "share/zandor/customer.con", ignored))
            return (dir / "share/zandor").string();
    return ZANDOR_SOURCE_DATA_DIR;
}

// Ctrl-C and SIGTERM stop the pass as Escape does while it runs; Python's own
// handlers come back afterwards.
class InterruptionsWatched {
public:
    InterruptionsWatched()
    {
        ::sigaction(SIGINT, nullptr, &m_int);
        ::sigaction(SIGTERM, nullptr, &m_term);
        ClearInterruption();
        WatchInterruptions();
    }
    ~InterruptionsWatched()
    {
        ::sigaction(SIGINT, &m_int, nullptr);
        ::sigaction(SIGTERM, &m_term, nullptr);
    }
    InterruptionsWatched(const InterruptionsWatched&) = delete;
    InterruptionsWatched& operator=(const InterruptionsWatched&) = delete;

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
};

// Standard error of the pass taken into a text.
class ErrorsCaught {
public:
    ErrorsCaught() : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~ErrorsCaught() { std::cerr.rdbuf(m_previous); }
    ErrorsCaught(const ErrorsCaught&) = delete;
    ErrorsCaught& operator=(const ErrorsCaught&) = delete;
    [[nodiscard]] std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

py::dict convert(const std::vector<std::string>& arguments, const std::string& packageDir)
{
    const CliOptions options = parseArguments(arguments);
    const CliPlaces places{dataDir(packageDir), platform::currentDir()};
    int status = 0;
    std::string messages;
    bool interrupted = false;
    std::int64_t records = 0, control = 0, splits = 0;
    bool dbase = false;
    {
        py::gil_scoped_release released;
        const std::lock_guard guard(conversionLock);
        const InterruptionsWatched watched;
        const ErrorsCaught errors;
        std::vector<std::string> hexLog;
        InputFigures figures;
        const std::string hexLogPath = options.hexLog.empty() ? "" : AbsoluteName(options.hexLog, places.workingDir);
        if (!options.outputDir.empty() && !platform::directoryExists(AbsoluteName(options.outputDir, places.workingDir))) {
            std::cerr << "--output-dir " << options.outputDir << ": kein Verzeichnis\n";
            status = 2;
        } else if (!hexLogPath.empty() && !options.force && platform::fileExists(hexLogPath)) {
            std::cerr << "`" << options.hexLog << "´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n";
            status = 1;
        } else {
            status = ConvertInput(options, options.inputs.front(), places, &hexLog, &figures);
            if (status == 0 && !hexLogPath.empty() && !hexLog.empty()) {
                try {
                    platform::replaceFileWithLines(hexLogPath, hexLog);
                } catch (const std::exception& error) {
                    std::cerr << error.what() << '\n';
                    status = 1;
                }
            }
        }
        interrupted = Interrupted();
        ClearInterruption();
        messages = errors.text();
        dbase = figures.dbase;
        records = figures.records;
        control = figures.controlBytes;
        splits = figures.splitCount;
        // Nothing of this run is left for the next one.
        resetToStartValues(appState());
        appState().UI = nullptr;
        appState().Shell = nullptr;
    }
    while (!messages.empty() && messages.back() == '\n')
        messages.pop_back();
    if (interrupted) {
        PyErr_SetString(PyExc_KeyboardInterrupt, messages.c_str());
        throw py::error_already_set();
    }
    if (status != 0)
        throw Failure(messages.empty() ? std::string("Konvertierung gescheitert") : messages);
    py::dict result;
    result["records"] = records;
    result["control_bytes"] = control;
    result["split_files"] = splits;
    result["dbase"] = dbase;
    result["messages"] = messages;
    return result;
}

} // namespace

PYBIND11_MODULE(_zandor, m)
{
    m.doc() = "Zandor: Satzdateien des EBCDIC-Hosts lesen und konvertieren.";
    static py::exception<Failure> error(m, "Error", PyExc_Exception);
    // Whatever else the program's code throws is a refusal too, never a bare RuntimeError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const Failure& e) {
            error(e.what());
        } catch (const py::builtin_exception&) {
            throw;
        } catch (const py::error_already_set&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            error(e.what());
        }
    });
    py::class_<Reader>(m, "Reader")
        .def(py::init<const std::vector<std::string>&>())
        .def("names", &Reader::names)
        .def("kinds", &Reader::kinds)
        .def("record_length", &Reader::recordLength)
        .def("columns", &Reader::columns)
        .def("json_lines", &Reader::jsonLines)
        .def("cuts", &Reader::cuts);
    m.def("layout_listing", &layoutListing);
    m.def("convert", &convert);
}
