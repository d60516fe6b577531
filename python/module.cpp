// The Python module zandor._zandor: records read through a copybook into
// Python values and pandas columns, and the command line's conversion run in
// this process. The Python package around it (python/zandor) gives the
// documented functions; this file holds what must be fast or must reach the
// program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "cli/cliargs.h"
#include "cli/convertinput.h"
#include "codetables/codetables.h"
#include "cli/outputplan.h"
#include "cli/terminal.h"
#include "convert/recorddescriptor.h"
#include "layout/columndecode.h"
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
    DescriptorWords words;   // how descriptor words hold their length (--rdw-le, --rdw-payload)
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
    r->words = {r->options.rdwLittleEndian, r->options.rdwPayload};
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

// Calls take(bytes, endsFile) for a range of the file (length -1: to its
// end) in pieces of at most piece bytes, or whole when piece is 0: a reader
// of fixed records goes through one buffer of a few MiB, not the whole range.
template <typename Take>
void readPieces(const std::string& path, std::int64_t offset, std::int64_t length, std::size_t piece, Take take)
{
    platform::ByteFile file;
    try {
        file.open(path);
    } catch (const std::exception& error) {
        throw Failure(ioMessage(path, error));
    }
    const std::int64_t fileSize = file.size();
    std::int64_t at = std::clamp<std::int64_t>(offset, 0, fileSize);
    const std::int64_t end = length < 0 ? fileSize : std::min(fileSize, at + length);
    std::vector<unsigned char> bytes;
    do {
        const std::int64_t left = end - at;
        bytes.resize(static_cast<std::size_t>(piece == 0 ? left : std::min<std::int64_t>(left, static_cast<std::int64_t>(piece))));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t got = file.readAt(at + static_cast<std::int64_t>(done), bytes.data() + done, bytes.size() - done);
            if (got == 0)
                throw Failure(path + ": kürzer als erwartet gelesen");
            done += got;
        }
        at += static_cast<std::int64_t>(bytes.size());
        take(std::span<const unsigned char>(bytes), at >= fileSize);
    } while (at < end);
}

// Calls take(record) for every record of the bytes, a range that starts at a
// record (or block) and ends at one or at the end of the file.
template <typename Take>
void forEachRecord(const Reading& r, std::span<const unsigned char> bytes, bool endsFile, Take take)
{
    if (r.cut == Cut::RecordWords || r.cut == Cut::BlockWords) {
        MemoryDescriptorInput input(bytes);
        const auto format = r.cut == Cut::BlockWords ? DescriptorFormat::Blocks : DescriptorFormat::Records;
        RecordDescriptorReader reader(input, format, r.words);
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

// The text columns of a run of records, one per text slot.
using TextRun = std::vector<layout::Column>;

// Fixed records of the full length, decoded on a few threads, each taking the
// next job when it is free: a number slot into the decoder's column (written
// by that thread alone), or a run of the records' text slots into columns of
// their own. hand(run) takes each run as soon as it and those before it are
// decoded, in record order, so that their str objects can be made while the
// rest is decoded.
template <typename Hand>
void decodeFixedRecords(layout::ColumnDecoder& decoder, const std::vector<std::size_t>& textSlots,
                        std::span<const unsigned char> records, std::size_t length, std::size_t most, Hand hand)
{
    const std::size_t slots = decoder.columns().size();
    const std::size_t count = records.size() / length;
    const std::size_t many = 1 << 14;  // records for which a thread pays off
    const std::size_t threads = count < many ? 1
                                : std::min<std::size_t>({most, slots, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::size_t> numberSlots;
    for (std::size_t slot = 0; slot < slots; ++slot)
        if (std::find(textSlots.begin(), textSlots.end(), slot) == textSlots.end())
            numberSlots.push_back(slot);
    // The texts cost more than a number column: cut in runs, one per thread.
    std::vector<TextRun> runs(textSlots.empty() ? 0 : threads, TextRun(textSlots.size()));
    std::mutex handing;
    std::vector<bool> decoded(runs.size());
    std::size_t handed = 0;
    const auto decodeRun = [&](std::size_t run) {
        const std::size_t first = run * count / runs.size(), end = (run + 1) * count / runs.size();
        const auto part = records.subspan(first * length, (end - first) * length);
        for (std::size_t i = 0; i < textSlots.size(); ++i)
            runs[run][i] = decoder.decodeColumn(part, length, textSlots[i]);
        const std::lock_guard guard(handing);
        decoded[run] = true;
        while (handed < runs.size() && decoded[handed])
            hand(std::move(runs[handed++]));
    };
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    const auto work = [&](std::size_t thread) {
        try {
            // The texts first: the thread that makes their objects waits for them.
            for (std::size_t job; (job = next++) < runs.size() + numberSlots.size();)
                if (job < runs.size())
                    decodeRun(job);
                else
                    decoder.decodeSlots(records, length, numberSlots[job - runs.size()], numberSlots[job - runs.size()] + 1);
        } catch (...) {
            failures[thread] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(work, t);
        work(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Runs a function when the scope is left, however it is left.
class Finally {
public:
    explicit Finally(std::function<void()> done) : m_done(std::move(done)) {}
    ~Finally() { m_done(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    std::function<void()> m_done;
};

// The text columns of pieces, in their order, handed from the thread that
// decodes them to the one that holds the GIL. Empty once closed and taken.
class PieceQueue {
public:
    using Piece = TextRun;
    // false when the taker has gone: the decoding stops.
    bool push(Piece piece)
    {
        const std::lock_guard guard(m_lock);
        if (m_abandoned)
            return false;
        m_pieces.push_back(std::move(piece));
        m_ready.notify_one();
        return true;
    }
    void close()
    {
        const std::lock_guard guard(m_lock);
        m_closed = true;
        m_ready.notify_one();
    }
    void abandon()
    {
        const std::lock_guard guard(m_lock);
        m_abandoned = true;
        m_pieces.clear();
    }
    // Waits for the next piece; nothing when closed and all taken.
    std::optional<Piece> pop()
    {
        std::unique_lock guard(m_lock);
        m_ready.wait(guard, [&] { return m_closed || !m_pieces.empty(); });
        if (m_pieces.empty())
            return std::nullopt;
        Piece piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        return piece;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Piece> m_pieces;
    bool m_closed = false;
    bool m_abandoned = false;
};

// --- record values ---------------------------------------------------------

using layout::Cell;
using layout::ColumnKind;

// Powers of ten a double holds exactly: an integer below 2^53 divided by one
// of them is the nearest double to the decimal, as float(Decimal) gives it.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double scaledDouble(std::int64_t value, int scale)
{
    constexpr std::int64_t exact = std::int64_t{1} << 53;
    if (scale >= 0 && scale <= 22 && value < exact && value > -exact)
        return static_cast<double>(value) / ExactPowers[scale];
    return std::strtod(layout::ScaledText(value, scale).c_str(), nullptr);
}

py::object steal(PyObject* object)
{
    if (!object)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

py::object pyText(std::string_view text)
{
    return steal(PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace"));
}

// What the numpy column of a kind is when every value is valid.
std::string dtypeOf(const layout::Column& c, bool decimalsAsFloat)
{
    if (c.kind == ColumnKind::Integer && c.digits <= 18)
        return "int64";
    if (c.kind == ColumnKind::Float || (c.kind == ColumnKind::Decimal && decimalsAsFloat))
        return "float64";
    return "object";
}

bool isAscii(std::string_view text)
{
    unsigned char any = 0;
    for (unsigned char c : text)
        any |= c;
    return any < 0x80;
}

// The str columns of the text slots, grown piece by piece with the GIL held,
// straight into numpy's object arrays: room for the rows expected, and more
// should more come. A text of ASCII alone is made and filled at once,
// without the UTF-8 decoder.
class TextColumns {
public:
    TextColumns(const std::vector<layout::Column>& columns, std::size_t expected) : m_room(std::max<std::size_t>(expected, 1))
    {
        for (std::size_t slot = 0; slot < columns.size(); ++slot)
            if (columns[slot].kind == ColumnKind::Text) {
                m_slots.push_back(slot);
                m_arrays.push_back(objects(m_room));
            }
    }

    [[nodiscard]] const std::vector<std::size_t>& slots() const { return m_slots; }

    // The rows of a run: one column per text slot, in their order.
    void add(const std::vector<layout::Column>& run)
    {
        if (run.empty())
            return;
        const std::size_t rows = run.front().rows();
        if (m_rows + rows > m_room)
            grow(std::max(m_room * 2, m_rows + rows));
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            fill(data(i) + m_rows, run[i]);
        m_rows += rows;
    }

    // The column of the i-th text slot, as long as the rows added.
    py::array take(std::size_t i)
    {
        PyObject** at = data(i);
        for (std::size_t row = m_rows; row < m_room; ++row)
            Py_CLEAR(at[row]);  // what numpy drops when it shrinks the array must hold no reference
        py::array out = std::move(m_arrays[i]);
        out.resize({static_cast<py::ssize_t>(m_rows)}, false);
        return out;
    }

private:
    // Null pointers in every slot, which numpy takes for none.
    static py::array objects(std::size_t rows) { return {py::dtype("object"), static_cast<py::ssize_t>(rows)}; }
    PyObject** data(std::size_t i) { return static_cast<PyObject**>(m_arrays[i].mutable_data()); }

    void grow(std::size_t room)
    {
        for (std::size_t i = 0; i < m_arrays.size(); ++i) {
            py::array larger = objects(room);
            PyObject** from = data(i);
            auto** to = static_cast<PyObject**>(larger.mutable_data());
            for (std::size_t row = 0; row < m_rows; ++row)
                to[row] = std::exchange(from[row], nullptr);
            m_arrays[i] = std::move(larger);
        }
        m_room = room;
    }

    // The slots hold nothing yet: numpy makes object arrays of null pointers,
    // and they are written without being read, so that their pages are touched once.
    static void fill(PyObject** slots, const layout::Column& c)
    {
        if (!isAscii(c.text)) {
            for (std::size_t row = 0; row < c.rows(); ++row)
                slots[row] = c.cells[row] == Cell::Null ? none() : utf8Text(c.textAt(row));
            return;
        }
        const char* text = c.text.data();
        std::size_t begin = 0;
        for (std::size_t row = 0; row < c.rows(); ++row) {
            const std::size_t end = c.ends[row];
            slots[row] = c.cells[row] == Cell::Null ? none() : asciiText(text + begin, end - begin);
            begin = end;
        }
    }

    static PyObject* none()
    {
        Py_INCREF(Py_None);
        return Py_None;
    }

    static PyObject* utf8Text(std::string_view text)
    {
        PyObject* value = PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace");
        if (!value)
            throw py::error_already_set();
        return value;
    }

    static PyObject* asciiText(const char* text, std::size_t size)
    {
        PyObject* value = PyUnicode_New(static_cast<py::ssize_t>(size), 127);
        if (!value)
            throw py::error_already_set();
        copyShort(PyUnicode_1BYTE_DATA(value), text, size);
        return value;
    }

    // A copy of the few bytes a field mostly holds without a call to memcpy:
    // two fixed-size copies that overlap, as many bytes as there are.
    static void copyShort(Py_UCS1* to, const char* from, std::size_t size)
    {
        if (size >= 8 && size <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4 && size < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else {
            std::memcpy(to, from, size);
        }
    }

    std::vector<std::size_t> m_slots;
    std::vector<py::array> m_arrays;
    std::size_t m_room;
    std::size_t m_rows = 0;
};

// A column of Python objects: int, Decimal, float, str, None.
py::array objectColumn(const layout::Column& c)
{
    const std::size_t rows = c.rows();
    py::array out = py::module_::import("numpy").attr("empty")(rows, py::arg("dtype") = "object");
    const py::object decimal = py::module_::import("decimal").attr("Decimal");
    auto** data = static_cast<PyObject**>(out.mutable_data());
    auto kept = c.kept.begin();
    for (std::size_t row = 0; row < rows; ++row) {
        py::object value;
        switch (c.cells[row]) {
        case Cell::Null:
            continue;  // numpy.empty(dtype=object) holds None
        case Cell::Text:
            value = pyText((kept++)->text);
            break;
        case Cell::NumberText: {
            const std::string& text = (kept++)->text;
            value = c.kind == ColumnKind::Integer ? steal(PyLong_FromString(text.c_str(), nullptr, 10))
                    : c.kind == ColumnKind::Float ? steal(PyFloat_FromDouble(std::strtod(text.c_str(), nullptr)))
                                                  : decimal(py::str(text));
            break;
        }
        case Cell::Value:
            value = c.kind == ColumnKind::Text      ? pyText(c.textAt(row))
                    : c.kind == ColumnKind::Float   ? steal(PyFloat_FromDouble(c.reals[row]))
                    : c.kind == ColumnKind::Integer ? steal(PyLong_FromLongLong(c.values[row]))
                                                    : decimal(py::str(layout::ScaledText(c.values[row], c.scale)));
            break;
        }
        Py_DECREF(data[row]);
        data[row] = value.release().ptr();
    }
    return out;
}

// The vector's values as a numpy array that owns them: no copy, no new pages.
template <typename T>
py::array_t<T> adopt(std::vector<T>& values)
{
    auto owner = std::make_unique<std::vector<T>>(std::move(values));
    const py::capsule free(owner.get(), [](void* held) { std::unique_ptr<std::vector<T>>{static_cast<std::vector<T>*>(held)}; });
    std::vector<T>& held = *owner.release();
    return py::array_t<T>(static_cast<py::ssize_t>(held.size()), held.data(), free);
}

// Integers as int64, with a mask (pandas' nullable Int64) when some are missing.
py::object integerColumn(layout::Column& c)
{
    const std::size_t rows = c.rows();
    py::array_t<std::int64_t> values = adopt(c.values);
    if (c.nulls == 0)
        return values;
    py::array_t<bool> mask(static_cast<py::ssize_t>(rows));
    bool* m = mask.mutable_data();
    for (std::size_t row = 0; row < rows; ++row)
        m[row] = c.cells[row] == Cell::Null;
    return py::module_::import("pandas").attr("arrays").attr("IntegerArray")(values, mask);
}

// Whether the column becomes float64: floating point and, when asked,
// decimals, unless a row holds a text that is no number.
bool becomesFloat(const layout::Column& c, bool decimalsAsFloat)
{
    const bool someText = std::any_of(c.kept.begin(), c.kept.end(),
                                      [&](const layout::KeptText& k) { return c.cells[k.row] == Cell::Text; });
    return !someText && (c.kind == ColumnKind::Float || (c.kind == ColumnKind::Decimal && decimalsAsFloat));
}

// Such a column as a Float column of its doubles alone, NaN where a value is
// missing. Needs no GIL, so the decoding thread does it.
void settleFloats(layout::Column& c)
{
    if (c.kind == ColumnKind::Float && c.kept.empty())
        return;
    std::vector<double> reals(c.rows());
    auto kept = c.kept.begin();
    for (std::size_t row = 0; row < reals.size(); ++row) {
        const Cell cell = c.cells[row];
        reals[row] = cell == Cell::Null            ? std::nan("")
                     : cell == Cell::NumberText    ? std::strtod((kept++)->text.c_str(), nullptr)
                     : c.kind == ColumnKind::Float ? c.reals[row]
                                                   : scaledDouble(c.values[row], c.scale);
    }
    c.kind = ColumnKind::Float;
    c.reals = std::move(reals);
    c.values = {};
    c.kept.clear();
}

// The column as pandas takes it: int64 (Int64 with missing values), float64
// for floating point and, when asked, decimals, else objects.
py::object toPandas(layout::Column& c, bool decimalsAsFloat)
{
    if (c.kind == ColumnKind::Integer && c.kept.empty())
        return integerColumn(c);
    if (becomesFloat(c, decimalsAsFloat)) {
        settleFloats(c);
        return adopt(c.reals);
    }
    return objectColumn(c);
}

// --- the reader --------------------------------------------------------------

class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : m_reading(makeReading(arguments)) {}

    [[nodiscard]] std::vector<std::string> names() const { return m_reading->table.slotNames; }
    // Per column: "int64", "float64" or "object", as read_pandas gives them when every value is valid.
    [[nodiscard]] std::vector<std::string> kinds(bool decimalsAsFloat) const
    {
        const layout::ColumnDecoder empty(m_reading->table, m_reading->records);
        std::vector<std::string> out;
        for (const layout::Column& c : empty.columns())
            out.push_back(dtypeOf(c, decimalsAsFloat));
        return out;
    }
    [[nodiscard]] std::size_t recordLength() const { return m_reading->length; }

    // About how many records the range holds, so that the columns grow once.
    [[nodiscard]] std::size_t expectedRecords(const std::string& path, std::int64_t offset, std::int64_t length) const
    {
        std::error_code unknown;
        const auto size = static_cast<std::int64_t>(fs::file_size(path, unknown));
        if (unknown)
            return 0;
        const std::int64_t end = length < 0 ? size : std::min(size, offset + length);
        const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(0, end - std::max<std::int64_t>(offset, 0)));
        return bytes / std::max<std::size_t>(m_reading->length, 1) + 1;
    }

    // The columns of the records in the range, decoded without the GIL;
    // under --strict through the record decoder, which names the first invalid field.
    // threads: at most that many decode the columns of fixed records at once.
    // Beside them this thread, holding the GIL, makes the str objects of the
    // pieces already decoded; with one thread the two take turns.
    py::list columns(const std::string& path, std::int64_t offset, std::int64_t length, bool decimalsAsFloat,
                     std::size_t threads) const
    {
        const std::size_t expected = expectedRecords(path, offset, length);
        layout::ColumnDecoder decoder(m_reading->table, m_reading->records, expected);
        TextColumns texts(decoder.columns(), expected);
        PieceQueue pieces;
        std::vector<layout::Column> columns;
        std::exception_ptr failure;
        const auto decodeAll = [&] {
            try {
                columns = decodeColumns(decoder, texts.slots(), pieces, path, offset, length, decimalsAsFloat, threads);
            } catch (...) {
                failure = std::current_exception();
            }
            pieces.close();
        };
        {
            std::jthread decoding;
            if (threads > 1) {
                decoding = std::jthread(decodeAll);
            } else {
                py::gil_scoped_release released;
                decodeAll();
            }
            // A failure here leaves the decoding thread nothing to wait for.
            const Finally abandon([&] { pieces.abandon(); });
            while (true) {
                std::optional<PieceQueue::Piece> piece;
                {
                    py::gil_scoped_release released;
                    piece = pieces.pop();
                }
                if (!piece)
                    break;
                texts.add(*piece);
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        py::list out;
        const std::vector<std::size_t>& textSlots = texts.slots();
        for (std::size_t slot = 0, text = 0; slot < columns.size(); ++slot)
            if (text < textSlots.size() && textSlots[text] == slot)
                out.append(texts.take(text++));
            else
                out.append(toPandas(columns[slot], decimalsAsFloat));
        return out;
    }

    // The records of the range as JSON lines, as --format jsonl writes them.
    std::vector<std::string> jsonLines(const std::string& path, std::int64_t offset, std::int64_t length) const
    {
        std::vector<std::string> lines;
        py::gil_scoped_release released;
        layout::WriterOptions options;
        options.format = layout::OutputFormat::Jsonl;
        const auto writer = layout::MakeRecordWriter(m_reading->table, options);
        std::string text;
        readPieces(path, offset, length, 0, [&](std::span<const unsigned char> bytes, bool endsFile) {
            decodeRange(*m_reading, bytes, endsFile, [&](const layout::RecordDecoder& d) {
                text.clear();
                writer->record(d, text);
                while (!text.empty() && text.back() == '\n')
                    text.pop_back();
                lines.push_back(text);
            });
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
    // The number columns of the range; the text columns go to pieces, in
    // their order, the last of them the rows the record decoder added.
    std::vector<layout::Column> decodeColumns(layout::ColumnDecoder& decoder, const std::vector<std::size_t>& textSlots,
                                              PieceQueue& pieces, const std::string& path, std::int64_t offset,
                                              std::int64_t length, bool decimalsAsFloat, std::size_t threads) const
    {
        const Reading& r = *m_reading;
        const bool strict = r.options.copybook.strict;
        const bool fixed = r.cut == Cut::Fixed && !strict && decoder.fixedPlaces() &&
                           static_cast<std::int64_t>(r.length) >= r.table.length;
        const std::size_t piece = r.cut == Cut::Fixed && !strict ? std::max<std::size_t>(1, (4 << 20) / r.length) * r.length : 0;
        const auto hand = [&](PieceQueue::Piece texts) {
            if (!pieces.push(std::move(texts)))
                throw Failure("abgebrochen");  // nobody takes the texts any more
        };
        readPieces(path, offset, length, piece, [&](std::span<const unsigned char> bytes, bool endsFile) {
            const std::size_t whole = fixed ? bytes.size() / r.length * r.length : 0;
            if (whole > 0)
                decodeFixedRecords(decoder, textSlots, bytes.first(whole), r.length, threads, hand);
            bytes = bytes.subspan(whole);  // a short last record, or records of any form
            if (strict)
                decodeRange(r, bytes, endsFile, [&](const layout::RecordDecoder& d) { decoder.add(d); });
            else
                forEachRecord(r, bytes, endsFile, [&](std::span<const unsigned char> record) {
                    decoder.decode(record, r.cut != Cut::Fixed);
                });
        });
        std::vector<layout::Column> columns = decoder.take();
        PieceQueue::Piece rest;
        for (std::size_t slot : textSlots)
            rest.push_back(std::move(columns[slot]));
        hand(std::move(rest));
        for (layout::Column& c : columns)
            if (becomesFloat(c, decimalsAsFloat))
                settleFloats(c);
        return columns;
    }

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
            const std::int64_t written = m_reading->words.littleEndian ? word[1] << 8 | word[0] : word[0] << 8 | word[1];
            const std::int64_t length = m_reading->words.payloadLength ? written + 4 : written;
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
            UseBuiltInCodePage(options.codePage);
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
