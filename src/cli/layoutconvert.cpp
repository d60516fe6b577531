/*
 * Turns one input of fixed-length, delimited or length-prefixed records into JSON lines, CSV or
 * text, using a field table built from a copybook. A LayoutConversion serves a single input and
 * goes through prepare, openOutput, convertBlocks and finish in that order, since each step uses
 * members the earlier ones filled. While the pipeline runs, each thread decodes whole blocks with
 * its own Worker, and the ordered write step appends the text to the output and adds up the record
 * and invalid-field totals. Refusals are thrown as Refused or StrictStop and end in run, which
 * discards the output and picks the exit status.
 */
#include "cli/layoutconvert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "cli/outputplan.h"
#include "cli/scratchdir.h"
#include "cli/terminal.h"
#include "convert/outputfile.h"
#include "convert/passrules.h"
#include "convert/recorddescriptor.h"
#include "layout/fixedfields.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/bytefile.h"
#include "platform/codepages.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "platform/orderedpipeline.h"

namespace fs = std::filesystem;

namespace {

std::string absolute(const std::string& name, const std::string& base)
{
    // Relative names are joined to the given base, not to the current directory. With base
    // /home/x, "../a/b.cpy" becomes /home/a/b.cpy; the normalising is purely textual and follows
    // no symbolic links. An empty name and "-" keep their special meaning for the caller.
    if (name.empty() || name == "-" || name[0] == '/')
        return name;
    return (fs::path(base) / name).lexically_normal().string();
}

const char* extensionOf(layout::OutputFormat format)
{
    switch (format) {
    case layout::OutputFormat::Csv:
        return ".csv";
    case layout::OutputFormat::Text:
        return ".txt";
    case layout::OutputFormat::Jsonl:
        // Leaves the switch for the return below it, so the function has a result on every path.
        break;
    }
    return ".jsonl";
}

// A failure that ends the input with its message.
struct Refused {
    std::string text;
};

layout::FieldTable readTable(const CliOptions& options, const CliPlaces& places)
{
    try {
        // The file is read under its absolute name, but the table is given only the bare file
        // name.
        return layout::BuildFieldTable(layout::ReadCopybook(absolute(options.copybook.file, places.workingDir)),
                                       options.copybook.sync, fs::path(options.copybook.file).filename().string());
    } catch (const layout::CopybookError& error) {
        throw Refused{error.what()};
    }
}

// What one block of records gave: how many there were, their invalid fields
// numbered within the block.
struct BlockResult {
    // Counts every record taken, including those that produced no output, so numbers match
    // positions in the input.
    std::int64_t records = 0;
    layout::InvalidReport invalid;
};

// --strict met an invalid field: the block's report names it.
struct StrictStop {
    BlockResult block;
};

layout::RecordOptions recordOptions(const LayoutChoice& choice)
{
    layout::RecordOptions r;
    // The lookup result must be tested before use: an unknown name ends the input here, before a
    // decoder is built from these options.
    r.decode.codePage = platform::findCodePage(choice.codePage);
    if (!r.decode.codePage)
        throw Refused{"--codepage " + choice.codePage + ": unbekannte Codepage"};
    r.decode.trim = choice.trim;
    r.decode.strictSign = choice.strictSign;
    r.decode.strictBinary = choice.strictBinary;
    r.decode.ieeeFloat = choice.ieeeFloat;
    r.shrink = choice.shrink;
    r.redefines = choice.redefines;
    r.where = choice.where;
    return r;
}

// The decoder and writer of one thread, on cache lines of its own: what one
// thread writes record by record does not slow down the others' reads.
struct alignas(64) Worker {
    Worker(const layout::FieldTable& table, const layout::RecordOptions& records, const layout::WriterOptions& writing)
        : lines(table, records, writing)
    {
    }
    layout::RecordLines lines;
    // Gathers the output of one block; transform clears it at the start of the next.
    layout::TextBuffer text;
};

// How a block of input falls into records.
enum class Cut { Fixed, Delimited, DescriptorWords, BlockWords };

// A descriptor word's length (big-endian, itself included).
std::size_t wordAt(std::span<const unsigned char> bytes, std::size_t at)
{
    // Both bytes are widened to int before the shift, so nothing is lost: 0x01 0x04 gives 256 + 4
    // = 260. The caller must make sure that two bytes exist at this position.
    return static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The options, places and message stream are held by reference and must outlive the object; the
// input name is copied.
class LayoutConversion {
public:
    LayoutConversion(const CliOptions& options, const std::string& input, const CliPlaces& places,
                     std::ostream& messages)
        : m_options(options), m_choice(options.copybook), m_input(input), m_places(places), m_messages(messages)
    {
    }
    int run();

private:
    void prepare();
    void openOutput();
    void convertBlocks();
    // Where the blocks of a blocked file end, from a walk over their block
    // words; every word of the file checked first.
    [[nodiscard]] std::vector<std::int64_t> blockEnds(platform::ByteFile& file) const;
    void records(Worker& worker, std::span<const unsigned char> bytes, BlockResult& result);
    void take(Worker& worker, std::span<const unsigned char> record, BlockResult& result);
    void finish();
    void say(const std::string& text) const { m_messages << m_input << ": " << text << '\n'; }

    const CliOptions& m_options;
    const LayoutChoice& m_choice;
    std::string m_input;
    const CliPlaces& m_places;
    std::ostream& m_messages;
    // Empty until prepare has run; the later steps dereference it without a test.
    std::optional<layout::FieldTable> m_table;
    layout::RecordOptions m_recordOptions;
    layout::WriterOptions m_writerOptions;
    // Declared before m_output and therefore destroyed after it, because the output file may lie
    // in this directory.
    ScratchDir m_scratch;
    std::string m_inputPath;
    std::string m_outputPath;
    bool m_toStandardOutput = false;
    OutputFile m_output;
    Cut m_cut = Cut::Fixed;
    std::size_t m_length = 0;  // of a fixed record
    // Records in the blocks written so far, which is also the offset for numbering the next
    // block's records.
    std::int64_t m_records = 0;
    layout::InvalidReport m_invalid;
};

int LayoutConversion::run()
{
    // StrictStop and Refused do not derive from std::exception, so each needs its own handler. A
    // failure can come before openOutput, so discard is also reached when no output was ever
    // created.
    try {
        prepare();
        openOutput();
        convertBlocks();
        finish();
        return 0;
    } catch (const StrictStop& stop) {
        m_output.discard();
        layout::InvalidReport report;
        // The block numbers its records from 1; merging with m_records as offset shifts them by
        // the records already written.
        report.merge(stop.block.invalid, m_records);
        say("--strict: " + report.first().front() + "; nichts geschrieben.");
    } catch (const Refused& refused) {
        m_output.discard();
        say(refused.text);
    } catch (const std::exception& error) {
        m_output.discard();
        say(error.what());
    }
    // A signal takes precedence over the ordinary failure status, whichever exception ended the
    // run.
    return Interrupted() ? InterruptedStatus() : 1;
}

void LayoutConversion::prepare()
{
    m_table = readTable(m_options, m_places);
    m_recordOptions = recordOptions(m_choice);
    // The trial decoder is dropped at once. A bad rule has to surface here, while no output file
    // exists yet, and not when the workers are built.
    try {
        // The rules are checked against the layout before anything is read.
        layout::RecordDecoder check(*m_table, m_recordOptions);
    } catch (const layout::RuleError& error) {
        throw Refused{error.what()};
    }
    m_writerOptions.format = m_choice.format;
    m_writerOptions.csvDelimiter = m_choice.csvDelimiter;
    m_writerOptions.eol = m_choice.eol;
    if (m_input == "-") {
        // Read twice at most (its size, then its records): kept in a file first.
        m_inputPath = m_scratch.path() + "/stdin";
        std::ofstream spool(m_inputPath, std::ios::binary);
        spool << std::cin.rdbuf();
        // Closed before the test, so that a failure to write out the last buffered bytes counts
        // too.
        spool.close();
        if (!spool)
            throw Refused{"Standardeingabe nicht gelesen."};
    } else {
        m_inputPath = absolute(m_input, m_places.workingDir);
    }
    // Tries the input before openOutput creates anything. The descriptor is not kept;
    // convertBlocks opens the path again.
    struct stat info {};
    ::close(platform::openFileForReading(m_inputPath, info));
    m_cut = m_options.layout == InputLayout::Variable      ? Cut::Delimited
            : m_options.layout == InputLayout::RecordWords ? Cut::DescriptorWords
            : m_options.layout == InputLayout::BlockWords  ? Cut::BlockWords
                                                           : Cut::Fixed;
    // A length given in the options wins over the copybook's: with a table of 80 bytes and an
    // option of 100, records are cut every 100 bytes.
    const std::int64_t length = m_options.fixedLength ? *m_options.fixedLength : m_table->length;
    // A zero length would divide by zero in convertBlocks and keep the loop in records from
    // advancing.
    if (m_cut == Cut::Fixed && length <= 0)
        throw Refused{"Satzlänge 0: die Satzbeschreibung hat kein Feld"};
    m_length = static_cast<std::size_t>(length);
}

void LayoutConversion::openOutput()
{
    // Without an output name, data from standard input goes to standard output.
    m_toStandardOutput = m_options.output == "-" || (m_options.output.empty() && m_input == "-");
    if (m_toStandardOutput) {
        // Written whole before it goes out: a refused run leaves nothing on standard output.
        m_outputPath = m_scratch.path() + "/stdout";
    } else if (!m_options.output.empty()) {
        m_outputPath = absolute(m_options.output, m_places.workingDir);
    } else {
        m_outputPath = (fs::path(OutputDirFor(m_options, m_inputPath, m_places.workingDir)) /
                        LayoutOutputName(fs::path(m_inputPath).filename().string(), m_choice.format))
                           .string();
    }
    // Holds even with --force, which lifts only the check for an existing file below. Both checks
    // must come before create.
    if (!m_toStandardOutput && SameFile(m_outputPath, m_inputPath))
        throw Refused{"`" + m_outputPath + "´: Ausgabe und Eingabe sind dieselbe Datei!"};
    if (!m_toStandardOutput && !m_options.force && platform::fileExists(m_outputPath))
        throw Refused{"`" + m_outputPath + "´: Datei existent! Nicht überschrieben (--force ersetzt sie)."};
    m_output.create(m_outputPath);
    // Written once, ahead of the pipeline, so it precedes every block and no worker has to know
    // whether its block is the first.
    std::string header;
    layout::MakeRecordWriter(*m_table, m_writerOptions)->header(header);
    m_output.write(header.data(), header.size());
}

void LayoutConversion::take(Worker& worker, std::span<const unsigned char> record, BlockResult& result)
{
    // Counted before add can return false, so a record without output still uses up its number.
    ++result.records;
    if (!worker.lines.add(record, m_cut != Cut::Fixed, worker.text))
        return;
    if (worker.lines.invalid()) {
        result.invalid.add(worker.lines.decoder(), result.records, record);
        // Stops at the first invalid record of the block. The result is moved out of the caller's
        // object, which is not used again after the throw.
        if (m_choice.strict)
            throw StrictStop{std::move(result)};
    }
}

// The records of a block of whole records.
void LayoutConversion::records(Worker& worker, std::span<const unsigned char> bytes, BlockResult& result)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (Interrupted())
            throw Refused{UnfinishedRunText({})};
        std::size_t length = 0, skip = 0;
        if (m_cut == Cut::Fixed) {
            // The last record may be short: 200 bytes at length 80 give records of 80, 80 and 40.
            length = std::min(m_length, bytes.size() - at);
        } else if (m_cut == Cut::Delimited) {
            const auto* start = bytes.data() + at;
            const auto* end = static_cast<const unsigned char*>(std::memchr(start, m_options.recordDelimiter, bytes.size() - at));
            // Without a final delimiter the rest of the block is the last record. Two delimiters
            // in a row give an empty record, which is still taken.
            length = end ? static_cast<std::size_t>(end - start) : bytes.size() - at;
            skip = end ? 1 : 0;
            // The carriage return moves from the record to the skipped bytes, so their sum stays
            // the same. For "AB\r\n" cut at the newline, length 3 and skip 1 become 2 and 2, and
            // the position still advances by 4.
            if (m_options.crlfDelimiter && length > 0 && start[length - 1] == '\r')
                --length, ++skip;
        } else if (m_cut == Cut::BlockWords) {
            // A whole block, its words checked before the run: the records after its word.
            const std::size_t end = at + wordAt(bytes, at);
            // Both kinds of word count their own 4 bytes. A block word of 20 followed by record
            // words 10 and 6 gives records of 6 and 2 bytes at positions 4 and 14, and the loop
            // ends at 20, where the next block word would start.
            for (at += 4; at < end; at += wordAt(bytes, at))
                take(worker, bytes.subspan(at + 4, wordAt(bytes, at) - 4), result);
            continue;
        } else {
            if (bytes.size() - at < 4)
                throw Refused{"Satzlängenwort bei Byte " + std::to_string(at) + " abgeschnitten"};
            const std::size_t word = static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
            // A word below 4 would wrap around in the unsigned subtraction below. A word of 12
            // means 8 bytes of data.
            if (word < 4 || word > bytes.size() - at)
                throw Refused{"Satzlängenwort " + std::to_string(word) + " ungültig"};
            at += 4;
            length = word - 4;
        }
        take(worker, bytes.subspan(at, length), result);
        at += length + skip;
    }
}

// Fixed, delimited and descriptor-word records on the ordered pipeline, -j N blocks at a time.
void LayoutConversion::convertBlocks()
{
    platform::ByteFile file;
    file.open(m_inputPath);
    const std::int64_t size = file.size();
    // Only a notice: the run goes on and records cuts the remainder as a short record.
    if (m_cut == Cut::Fixed && size % static_cast<std::int64_t>(m_length) != 0)
        say("letzter Satz kurz: " + std::to_string(size % static_cast<std::int64_t>(m_length)) + " Bytes statt " +
            std::to_string(m_length) + ", als kurzer Satz gelesen");
    if (m_cut == Cut::DescriptorWords) {
        // Every word is checked before anything is written.
        FileDescriptorInput input(file);
        const DescriptorSurvey survey = SurveyDescriptors(input, DescriptorFormat::Records);
        if (survey.fault)
            throw Refused{survey.fault->text};
    }
    // At least one worker, even if the job count is zero or negative.
    const std::size_t threads = static_cast<std::size_t>(std::max(1, m_options.jobs));
    std::vector<std::unique_ptr<Worker>> workers;
    for (std::size_t i = 0; i < threads; ++i)
        workers.push_back(std::make_unique<Worker>(*m_table, m_recordOptions, m_writerOptions));
    // Blocks have to end on record boundaries, because records starts each block as if a record
    // began there. For blocked files, blockEnds checks all the words at this point, before the
    // first block is converted.
    const platform::RecordCut cut = m_cut == Cut::Fixed        ? platform::fixedRecordCut(m_length)
                                    : m_cut == Cut::Delimited  ? platform::delimitedRecordCut(m_options.recordDelimiter, std::size_t{1} << 24)
                                    : m_cut == Cut::BlockWords ? platform::recordEndCut(blockEnds(file))
                                                               : platform::descriptorWordCut();
    // Each block's result waits here for the writer, which takes blocks in order.
    std::mutex lock;
    std::map<std::int64_t, BlockResult> done;
    platform::PipelineSettings settings;
    // Must equal the number of Workers built above, since transform uses the pipeline's index to
    // pick one without a range check.
    settings.workers = threads;
    // A block's CSV or JSON is larger than its records: half-size blocks keep
    // the buffers going round small, and still hold thousands of records each.
    settings.blockBytes = std::size_t{1} << 19;
    const auto source = [&](std::int64_t offset, unsigned char* out, std::size_t count) {
        return file.readAt(offset, out, count);
    };
    const auto transform = [&](const platform::PipelineBlock& block, std::vector<unsigned char>& out, std::size_t index) {
        Worker& worker = *workers[index];
        worker.text.clear();
        BlockResult result;
        records(worker, block.bytes, result);
        const auto* text = reinterpret_cast<const unsigned char*>(worker.text.view().data());
        // Copied out because the worker's buffer is reused for its next block, possibly before
        // this one is written. The lock below covers only the map, so decoding runs in parallel.
        out.assign(text, text + worker.text.size());
        const std::lock_guard guard(lock);
        done.emplace(block.number, std::move(result));
    };
    const auto write = [&](const platform::PipelineBlock& block, std::span<const unsigned char> out) {
        m_output.write(out.data(), out.size());
        BlockResult result;
        {
            const std::lock_guard guard(lock);
            // The result is expected to be there: transform stores it before the block's text is
            // passed on. Erasing it keeps the map down to blocks still waiting.
            const auto found = done.find(block.number);
            result = std::move(found->second);
            done.erase(found);
        }
        // Merged before the total grows, as the offset must be the records of earlier blocks only.
        // After a block of 100 records, record 3 of the next becomes 103.
        m_invalid.merge(result.invalid, m_records);
        m_records += result.records;
    };
    platform::RunOrderedPipeline(source, 0, size, cut, transform, write, settings);
}

std::vector<std::int64_t> LayoutConversion::blockEnds(platform::ByteFile& file) const
{
    FileDescriptorInput input(file);
    // The survey must come first: a block word of zero would add the same end again and the loop
    // below would never advance.
    const DescriptorSurvey survey = SurveyDescriptors(input, DescriptorFormat::Blocks);
    if (survey.fault)
        throw Refused{survey.fault->text};
    std::vector<std::int64_t> ends;
    unsigned char word[4];
    for (std::int64_t at = 0; at < file.size(); at = ends.back()) {
        if (file.readAt(at, word, sizeof word) != sizeof word)
            throw Refused{"BDW bei Byte " + std::to_string(at) + ": unvollständig am Dateiende!"};
        // Ends are offsets from the start of the file: block words of 100 and 60 give 100 and 160,
        // and each end is where the next word is read.
        ends.push_back(at + static_cast<std::int64_t>(wordAt(word, 0)));
    }
    return ends;
}

void LayoutConversion::finish()
{
    // Committed first, because for standard output the finished scratch file is then read back.
    m_output.commit();
    if (m_toStandardOutput) {
        std::ifstream output(m_outputPath, std::ios::binary);
        // An empty stream buffer would set the fail bit: nothing to copy is no failure.
        if (output.peek() != std::ifstream::traits_type::eof())
            std::cout << output.rdbuf();
        // Flushed before the test, so that a failure on the last buffered bytes is noticed.
        std::cout.flush();
        if (!std::cout)
            throw Refused{"Schreiben auf die Standardausgabe gescheitert!"};
    }
    // Without --strict, invalid fields are only reported; the run still returns 0.
    for (const std::string& line : m_invalid.lines())
        say(line);
}

} // namespace

std::string LayoutOutputName(const std::string& inputName, layout::OutputFormat format)
{
    // Only the last extension is replaced: "kunden.v2.dat" gives "kunden.v2.jsonl". Inputs that
    // differ only in that extension, such as a.dat and a.bin, get the same name.
    return fs::path(inputName).stem().string() + extensionOf(format);
}

int ListLayout(const CliOptions& options, const CliPlaces& places)
{
    try {
        std::cout << layout::LayoutListing(readTable(options, places));
        return 0;
    } catch (const Refused& refused) {
        // There is no message stream here, so the refusal goes straight to standard error, apart
        // from the listing.
        std::cerr << refused.text << '\n';
    }
    return 1;
}

int ConvertWithLayout(const CliOptions& options, const std::string& input, const CliPlaces& places,
                      std::ostream& messages)
{
    LayoutConversion conversion(options, input, places, messages);
    return conversion.run();
}
