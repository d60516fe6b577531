#include "cli/convertinput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>

#include "cli/layoutconvert.h"
#include "cli/outputplan.h"
#include "cli/scratchdir.h"
#include "cli/statebridge.h"
#include "cli/terminal.h"
#include "codetables/codetables.h"
#include "convert/conversionsettings.h"
#include "convert/convertfromstate.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/dbasepass.h"
#include "convert/recorddescriptor.h"
#include "convert/runstate.h"
#include "convert/shaping.h"
#include "dbase/dbasenames.h"
#include "dbase/dbasereader.h"
#include "input/openfile.h"
#include "input/scandatafile.h"
#include "options/inserttext.h"
#include "options/optionrules.h"
#include "platform/errors.h"
#include "platform/filekind.h"
#include "platform/filesys.h"
#include "platform/linewriter.h"
#include "state/appstate.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t MostRecords = INT32_MAX - 1;

// Standard input is read as it comes wherever the options need no second look
// at it. A cross-section and a split need its records counted first,
// delimited records are all made as long as the longest one, and --fields
// scans it for its fields: these take a copy in $TMPDIR.
bool streamsStandardInput(const CliOptions& options)
{
    return !options.cross && !options.split && !options.fieldDelimiter && options.layout != InputLayout::Variable;
}

// Copies standard input into path; an input/output error ends the input.
void spoolStandardInput(const std::string& path)
{
    platform::LineWriter spool;
    spool.open(path);
    std::vector<unsigned char> block(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
        if (got < 0 && errno == EINTR && !Interrupted())
            continue;
        if (got < 0)
            throw platform::IoError("Standardeingabe", errno);
        if (got == 0)
            break;
        spool.write(block.data(), static_cast<std::size_t>(got));
    }
    spool.close();
}

// A temporary directory for standard input and standard output, removed at the end.
class Scratch {
public:
    Scratch() = default;
    ~Scratch()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path()
    {
        if (m_path.empty()) {
            std::string pattern = (fs::temp_directory_path() / "zandor-convert-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw platform::IoError(pattern, errno);
            m_path = pattern;
        }
        return m_path;
    }

private:
    std::string m_path;
};

RecordEnd FixedRecordEnd(const CliOptions& options)
{
    if (options.crlf)
        return *options.crlf;
    return options.type == CharacterSet::Ebcdic ? RecordEnd::No : RecordEnd::Yes;
}

constexpr std::size_t NameCapacity = decltype(AppState::OutFileName)::capacity;

// The shorter way to target from dir: its absolute path or one relative to dir
// (links followed, so that ".." leads where it leads for the system).
std::string shortestPath(const std::string& target, const std::string& dir)
{
    std::error_code error;
    const std::string relative = fs::relative(target, dir, error).string();
    return !error && !relative.empty() && relative.size() < target.size() ? relative : target;
}

// Whatever the name holds that is not a file of its own: a device, a named
// pipe, a descriptor the command was given (/dev/stdout).
bool isSpecialFile(const std::string& name)
{
    struct stat info {};
    return platform::descriptorNamed(name) ||
           (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

// One progress line on a terminal: inputs converted at the same time would draw over each other's.
bool showsProgress(const CliOptions& options)
{
    const bool alone = options.inputs.size() == 1 || options.jobs == 1;
    return !options.quiet && alone && ::isatty(STDERR_FILENO);
}

// The first 255 bytes of a text up to a zero byte, as the insertion keeps it.
constexpr std::size_t InsertedTextLimit = sizeof(AppState::InsText) - 1;

// Refuses the input with its message (a rule of the command line's, or one
// the window shows in a stop box): said once, the input fails.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scan's questions answered from the options: the record length given,
// the least one for variable records (the walk raises it) and for an empty
// input, which has no records whatever their length.
class OptionScanObserver : public ScanObserver {
public:
    OptionScanObserver(std::optional<std::int32_t> length, TerminalScreen& screen)
        : m_length(length), m_screen(screen)
    {
    }
    std::int32_t recordLength() override
    {
        if (!m_length)
            throw Refusal("Keine Angabe für \"Satz_Länge:\" (siehe --help).");
        return *m_length;
    }
    void report(ScanEvent event) override
    {
        switch (event) {
        case ScanEvent::NoLineEnd:
            // A length given is the answer; without one the run cannot go on.
            if (!m_length)
                m_screen.fail("Kein CR/LF ($0D$0A) oder Satzlänge>2010!");
            break;
        case ScanEvent::LengthOutOfRange:
            throw Refusal("Satzlänge muss zwischen 1 und 2010 liegen!");
        case ScanEvent::RecordTooLong:
            m_screen.fail("Satzlänge > 2010 gefunden!");
            break;
        case ScanEvent::WalkStarts:
        case ScanEvent::TooManyRecords:  // refused whole below
            break;
        }
    }

private:
    std::optional<std::int32_t> m_length;
    TerminalScreen& m_screen;
};

class InputConversion {
public:
    InputConversion(const CliOptions& options, const std::string& input, const CliPlaces& places,
                    std::vector<std::string>* hexLogSection, std::ostream& messages)
        : m_options(options), m_input(input), m_places(places), m_hexLogSection(hexLogSection),
          m_screen(input, messages), m_screenHere(m_screen),
          m_display(m_screen, input, options.force, showsProgress(options), {})
    {
        m_screen.beforeMessage = [this] { m_display.clearLine(); };
    }
    int run();
    [[nodiscard]] const InputFigures& figures() const { return m_figures; }

private:
    void prepareChoice();
    bool openInput();
    bool openData();
    bool openDescribed();
    bool acceptRecordCount(std::int64_t records);
    bool openTable();
    bool setTranslation();
    bool loadTable(const std::string& fileName, CodeTable& table);
    bool setOptions();
    bool setInsertion();
    bool scanFields();
    bool setOutput();
    bool mayStart();
    bool convert();
    bool convertTable();
    void sayIfStopped(PassEnd end);
    bool openFile();
    bool openStream();
    [[nodiscard]] std::int32_t records() const;
    [[nodiscard]] ConversionSettings settings() const;
    [[nodiscard]] DescriptorWords descriptorWords() const
    {
        return {m_options.rdwLittleEndian, m_options.rdwPayload};
    }
    void enterDir(const std::string& dir);
    bool placeTableReport();
    [[nodiscard]] OutputForm outputForm() const
    {
        return {m_options.toUtf8 ? OutputCodePage(m_options) : nullptr, m_options.lfLineEnds};
    }
    [[nodiscard]] bool refuse(const std::string& text)
    {
        m_screen.fail(text);
        return false;
    }

    const CliOptions& m_options;
    std::string m_input;
    const CliPlaces& m_places;
    std::vector<std::string>* m_hexLogSection;
    TerminalScreen m_screen;
    ScreenOnThisThread m_screenHere;
    TerminalObserver m_display;
    ScratchDir m_scratch;
    std::string m_inputPath;
    // Reports go beside the output, unless that is standard output; the
    // conversion runs in m_outputDir, so that the window's names (split
    // files too) land there and a long directory never counts against them.
    std::string m_outputDir;
    std::string m_reportDir;
    std::string m_outName;
    bool m_toStandardOutput = false;
    bool m_streamed = false;  // standard input read as it comes
    bool m_dbase = false;
    std::optional<DescriptorFormat> m_descriptors;
    std::optional<dbase::Table> m_dbaseTable;

    // The input and what opening it found.
    platform::ByteFile m_file;
    ScanChoice m_choice;
    FileLayout m_layout;
    std::int32_t m_recordCount = 0;
    OutputNames m_names;
    std::int64_t m_diskFree = 0;

    // What the options make of it.
    Translation m_translation = Translation::None;
    CodeTable m_table = ConversionSettings::identityTable();
    CodeTable m_ebcdicToAnsi = ConversionSettings::identityTable();
    bool m_translateOnRead = false;
    CodeTable m_readTable = ConversionSettings::identityTable();
    Insertion m_insertion;
    SelectionOptions m_selection;
    std::optional<unsigned char> m_fieldDelim;
    unsigned char m_textDelim = ' ';
    std::int16_t m_fieldDelimOn = 0;
    std::vector<std::int32_t> m_fieldWidths;
    InputFigures m_figures;
};

int InputConversion::run()
{
    m_figures.splitCount = m_options.split.value_or(0);
    try {
        prepareChoice();
        if (!openInput() || !setTranslation() || !setOptions() || !setOutput() || !convert())
            return 1;
        if (m_screen.failed())
            return 1;
        if (m_hexLogSection && !m_options.hexLog.empty())
            *m_hexLogSection = m_display.logLines();
        return 0;
    } catch (const platform::IoError& error) {
        // Standard input's read that the stop cut short ends the input as a stop.
        if (Interrupted() && error.errnoValue() == EINTR) {
            m_screen.fail(UnfinishedRunText({}));
            return 1;
        }
        m_screen.fail(error.what());
        return 1;
    } catch (const std::exception& error) {
        // An input/output error or a number that is not one ends the input, as it ends the window's command.
        m_screen.fail(error.what());
        return 1;
    }
}

// What the file type and delimiter dialogs would have chosen.
void InputConversion::prepareChoice()
{
    m_choice.recEnd = FixedRecordEnd(m_options);
    if (m_options.layout == InputLayout::Variable) {
        m_choice.recForm = RecordForm::Variable;
        // The delimiter dialog's CR/LF button makes the line end the record end; a delimiter byte does not.
        m_choice.recEnd = m_options.crlfDelimiter ? RecordEnd::Yes : RecordEnd::No;
        m_choice.recDelim = m_options.recordDelimiter;
    }
    if (m_options.layout == InputLayout::RecordWords)
        m_descriptors = DescriptorFormat::Records;
    if (m_options.layout == InputLayout::BlockWords)
        m_descriptors = DescriptorFormat::Blocks;
    m_layout.recForm = m_choice.recForm;
    m_layout.recEnd = m_choice.recEnd;
    m_layout.recDelim = m_choice.recDelim;
}

bool InputConversion::openInput()
{
    m_streamed = m_input == "-" && streamsStandardInput(m_options);
    if (m_streamed) {
        // Not a file: the name the stream goes by where it is started.
        m_inputPath = m_places.workingDir + "/" + StandardInputTitle;
    } else if (m_input == "-") {
        m_inputPath = m_scratch.path() + "/" + StandardInputTitle;
        spoolStandardInput(m_inputPath);
    } else {
        m_inputPath = AbsoluteName(m_input, m_places.workingDir);
    }
    // Standard input goes to standard output unless a directory or a file is named for it.
    m_toStandardOutput =
        m_options.output == "-" || (m_options.output.empty() && m_options.outputDir.empty() && m_input == "-");
    const std::string inputDir = fs::path(m_inputPath).parent_path().string();
    m_outputDir = m_toStandardOutput ? inputDir : OutputDirFor(m_options, m_inputPath, m_places.workingDir);
    m_reportDir = m_toStandardOutput ? inputDir : m_outputDir;
    const bool opened = m_streamed ? openStream() : openFile();
    // The input is open: from here on the names are the reports' and the outputs'.
    if (opened)
        enterDir(m_reportDir);
    return opened;
}

bool InputConversion::openFile()
{
    // Refused here with the reason: a directory, a named pipe, a missing or unreadable file.
    struct stat info {};
    ::close(platform::openFileForReading(m_inputPath, info));
    const fs::path path(m_inputPath);
    platform::setCurrentDir(path.parent_path().string());
    const std::string title = path.filename().string();
    // The window keeps 100 characters of a name and refuses a longer one.
    if (title.size() > NameCapacity)
        return refuse("Der Dateiname ist länger als 100 Zeichen!");
    m_dbase = platform::FileKindOf(title) == platform::FileKind::DBase;
    m_names = DeriveOutputNames(title);
    return m_dbase ? openTable() : m_descriptors ? openDescribed() : openData();
}

// Standard input read as it comes: fixed records of the length given or of
// the first line's, or records after descriptor words. It is not counted:
// the pass takes records until it ends.
bool InputConversion::openStream()
{
    platform::setCurrentDir(m_places.workingDir);
    m_file.openStream(STDIN_FILENO, "Standardeingabe");
    m_layout.recForm = RecordForm::Fix;
    if (m_descriptors) {
        m_layout.recEnd = RecordEnd::No;
        m_layout.recLen = LongestSourceRecord;
    } else if (m_options.fixedLength) {
        m_layout.recLen = *m_options.fixedLength;
    } else if (m_layout.recEnd == RecordEnd::Yes) {
        const auto first = m_file.peek(RecBufSize);
        m_layout.recLen = first.empty() ? 1 : FirstLineEndLength(first);
        if (m_layout.recLen == 0)
            return refuse("Kein CR/LF ($0D$0A) oder Satzlänge>2010!");
    } else {
        return refuse("Keine Angabe für \"Satz_Länge:\" (siehe --help).");
    }
    m_layout.readWindow = m_layout.recLen;
    m_names = DeriveOutputNames(StandardInputTitle);
    return true;
}

void InputConversion::enterDir(const std::string& dir)
{
    platform::setCurrentDir(dir);
}

bool InputConversion::openData()
{
    m_file.open(m_inputPath);
    // An empty input has no records, whatever their length: nothing is asked.
    std::optional<std::int32_t> length = m_options.fixedLength;
    if (m_choice.recForm == RecordForm::Variable || m_file.size() == 0)
        length = length.value_or(1);
    OptionScanObserver observer(length, m_screen);
    m_layout = ScanDataFile(m_file, m_choice, observer);
    if (m_screen.failed())
        return false;
    // The length given is the record length, whatever line end the first block shows.
    if (m_options.fixedLength && m_layout.recForm == RecordForm::Fix) {
        m_layout.recLen = *m_options.fixedLength;
        m_layout.readWindow = m_layout.recLen;
        m_layout.recEnd = FixedRecordEnd(m_options);
        m_layout.records = FixedRecordCount(m_layout.fileSize, m_layout.recLen);
    }
    m_recordCount = m_layout.numberedRecords();
    m_figures.records = m_recordCount;
    return acceptRecordCount(m_layout.records);
}

// Records are numbered in 32 bits by the options and the running number: a
// file with more is refused whole rather than converted in part.
bool InputConversion::acceptRecordCount(std::int64_t records)
{
    if (records <= MostRecords)
        return true;
    return refuse("Die Datei hat " + std::to_string(records) + " Sätze, mehr als " + std::to_string(MostRecords) +
                  "! Nicht konvertiert.");
}

// Measured as the scan measures a data file: its records are counted and the
// longest taken, and every descriptor word is checked before anything is written.
bool InputConversion::openDescribed()
{
    m_file.open(m_inputPath);
    FileDescriptorInput input(m_file);
    const DescriptorSurvey survey = SurveyDescriptors(input, *m_descriptors, descriptorWords());
    m_file.seek(0);
    if (survey.fault)
        return refuse(survey.fault->text);
    if (survey.longest > static_cast<std::size_t>(LongestSourceRecord))
        return refuse("Satzlänge > " + std::to_string(LongestSourceRecord) + " gefunden!");
    if (!acceptRecordCount(survey.records))
        return false;
    m_layout.recForm = RecordForm::Fix;
    m_layout.recEnd = RecordEnd::No;
    m_layout.recLen = static_cast<std::int32_t>(std::max<std::size_t>(survey.longest, 1));
    m_layout.readWindow = m_layout.recLen;
    m_layout.fileSize = m_file.size();
    m_layout.records = survey.records;
    m_recordCount = static_cast<std::int32_t>(survey.records);
    m_figures.records = m_recordCount;
    return true;
}

bool InputConversion::openTable()
{
    if (m_options.type == CharacterSet::Ebcdic)
        return refuse("Kein DBF in EBCDIC möglich!");
    if (m_options.layout != InputLayout::Fixed || m_options.fieldDelimiter)
        return refuse("DBase-Dateien sind fix!");
    if (m_options.split)
        return refuse("Split für nur für DATDateien!");
    if (!m_options.keep.empty())
        return refuse("--keep gilt nur für Datendateien.");
    const std::string title = fs::path(m_inputPath).filename().string();
    m_names.converted = dbase::OutputNameOf(title);
    m_names.structure = dbase::ReportNameOf(title);
    if (!placeTableReport())
        return false;
    try {
        m_dbaseTable.emplace(dbase::OpenTable(title));
    } catch (const dbase::TableError& error) {
        return refuse(dbase::ErrorText(error.code()));
    }
    // A table is open only with everything its opening promised: its report first.
    dbase::WriteReport(*m_dbaseTable, m_names.structure);
    m_figures.dbase = true;
    m_figures.records = m_dbaseTable->RecordCount;
    return true;
}

// The table's report is written when it is opened: beside the output, by a
// way from the table's directory that fits the name.
bool InputConversion::placeTableReport()
{
    const std::string here = platform::currentDir();
    if (m_reportDir == here)
        return true;
    const std::string report = shortestPath(m_reportDir + "/" + m_names.structure, here);
    if (report.size() > NameCapacity)
        return refuse("Der Dateiname ist länger als 100 Zeichen!");
    m_names.structure = report;
    return true;
}

std::int32_t InputConversion::records() const
{
    return m_dbase ? m_dbaseTable->RecordCount : m_recordCount;
}

bool InputConversion::loadTable(const std::string& fileName, CodeTable& table)
{
    const auto loaded = CodeTableIn(m_places.dataDir, fileName);
    if (!loaded)
        return refuse("Conversion_Table nicht gefunden! ");
    table = *loaded;
    return true;
}

bool InputConversion::setTranslation()
{
    // Choosing EBCDIC in the window loads the display table, in which the
    // structure scan leaves the delimiters; so does -t ebcdic.
    if (m_options.type == CharacterSet::Ebcdic && !m_dbase && !loadTable("ebctoans.con", m_ebcdicToAnsi))
        return false;
    if (!m_options.tableFile.empty()) {
        const std::string name = AbsoluteName(m_options.tableFile, m_places.workingDir);
        const std::string bytes = platform::readFile(name);
        if (bytes.size() != m_table.size())
            return refuse("Codetabelle `" + m_options.tableFile + "´ hat " + std::to_string(bytes.size()) +
                          " Bytes, nicht 256!");
        std::copy(bytes.begin(), bytes.end(), m_table.begin());
        m_translation = Translation::Customer;
        return true;
    }
    const Translation t = EffectiveTranslation(m_options);
    if (t == Translation::None)
        return true;
    if (t == Translation::TranRead && (m_layout.recForm != RecordForm::Variable || m_dbase))
        return refuse("Übersetzen beim Lesen nur für var. Satzlg.!");
    struct Table {
        Translation token;
        const char* file;
    };
    static constexpr Table tables[] = {
        {Translation::EbcToAns, "ebctoans.con"}, {Translation::EbcToAsc, "ebctoasc.con"},
        {Translation::AscToEbc, "asctoebc.con"}, {Translation::AnsToEbc, "anstoebc.con"},
        {Translation::Customer, "customer.con"}, {Translation::TranRead, "tranread.con"},
    };
    for (const Table& table : tables)
        if (table.token == t && !loadTable(table.file, t == Translation::TranRead ? m_readTable : m_table))
            return false;
    // The system's character sets do these two.
    if (t == Translation::AnsToAsc)
        m_table = platform::ansiToOemMap();
    if (t == Translation::AscToAns)
        m_table = platform::oemToAnsiMap();
    m_translation = t;
    m_translateOnRead = t == Translation::TranRead;
    return true;
}

bool InputConversion::setOptions()
{
    const std::int32_t records = this->records();
    // The options dialog's checks against the open file's records; a stream's
    // records are counted by the pass, which checks them at its end.
    if (const auto& part = m_options.part) {
        if (auto refused = PartRangeCheck(part->first, part->second, records); refused && !m_streamed)
            return refuse(*refused);
        m_selection.partOn = true;
        m_selection.partStart = part->first;
        m_selection.partStop = part->second;
    }
    if (const auto& cross = m_options.cross) {
        if (auto refused = CrossSectionCheck(*cross, records))
            return refuse(*refused);
        m_selection.avOn = true;
        m_selection.avCount = *cross;
    }
    if (const auto& split = m_options.split) {
        if (*split > records)
            return refuse("SatzZahl < Split_Zahl!");
    }
    if (m_options.number) {
        if (auto refused = RunningNumberCheck(*m_options.number, NumberedRecords(records, m_options.split.value_or(0)));
            refused && !m_streamed)
            return refuse(*refused);
    }
    if ((m_options.prefix || m_options.suffix) && !setInsertion())
        return false;
    if (m_options.fieldDelimiter && !scanFields())
        return false;
    return !m_screen.failed();
}

// The text as the insertion prompt takes it, in the file's own character set,
// so that the pass translates it with the record.
bool InputConversion::setInsertion()
{
    m_insertion.mode = m_options.prefix ? InsertMode::Prefix : InsertMode::Suffix;
    std::string text = platform::utf8ToAnsi(m_options.prefix ? *m_options.prefix : *m_options.suffix);
    // Records after descriptor words are built in the pass's own buffer,
    // not in the window's record buffers: their length does not count here.
    const std::int32_t length = m_descriptors || m_dbase ? 0 : m_layout.recLen;
    if (!InsertTextFits(length, text.size()))
        return refuse("Einfügetext zu lang! Satzlänge " + std::to_string(length) + " + Text " +
                      std::to_string(text.size()) + " + 3 > " + std::to_string(RecBufSize) + " Bytes.");
    text = text.substr(0, std::min(text.find('\0'), InsertedTextLimit));
    std::optional<CodeTable> ansiToEbcdic;
    if (m_options.type == CharacterSet::Ebcdic) {
        ansiToEbcdic = CodeTableIn(m_places.dataDir, "anstoebc.con");
        if (!ansiToEbcdic)
            return refuse("`anstoebc.con` nicht gefunden! ");
    }
    m_insertion.text = InsertTextInFileSet(text, m_options.type, ansiToEbcdic ? &*ansiToEbcdic : nullptr);
    return true;
}

// The structure scan of the fields, whose widths the pass fits them to.
bool InputConversion::scanFields()
{
    m_fieldDelim = *m_options.fieldDelimiter;
    m_textDelim = m_options.textDelimiter.value_or(' ');
    m_fieldDelimOn = 1;
    // A report there already is kept, unless it is the input itself, which the scan refuses.
    const std::string& report = m_names.structure;
    if (!m_options.force && platform::fileExists(report) && !m_file.isSameFileAs(report))
        return refuse("`" + ShownName(m_reportDir + "/" + report, m_places.workingDir) +
                      "´: Datei existent! Nicht überschrieben (--force ersetzt sie).");
    FieldScanInput input;
    input.inputName = m_inputPath;
    input.structureName = report;
    input.recType = m_options.type;
    input.fieldDelim = *m_fieldDelim;
    input.textDelim = m_textDelim;
    input.translateOnRead = m_translateOnRead;
    input.readTable = m_readTable;
    input.ebcdicToAnsi = m_ebcdicToAnsi;
    const std::optional<FieldScan> scan = ScanFieldsOf(m_file, m_layout, input, m_screen);
    if (!scan || m_screen.failed())
        return false;
    m_layout.recLen = scan->recLen;
    // A blank field delimiter means none, as the window's state holds it.
    m_fieldDelim = scan->fieldDelim == ' ' ? std::nullopt : std::optional<unsigned char>(scan->fieldDelim);
    m_textDelim = scan->textDelim;
    if (m_layout.recForm == RecordForm::Variable)
        m_fieldWidths = ParseFieldWidths(scan->widthLines);
    return true;
}

bool InputConversion::setOutput()
{
    if (m_toStandardOutput) {
        // Written straight into the descriptor as the pass goes; a pipe holds what it is given.
        m_outName = "Standardausgabe";
        m_diskFree = INT64_MAX;
        return true;
    }
    if (!m_options.output.empty())
        m_outName = fs::path(AbsoluteName(m_options.output, m_places.workingDir)).filename().string();
    else
        m_outName = m_names.converted;
    if (m_outName.empty() || platform::directoryExists(m_outputDir + "/" + m_outName))
        return refuse("`" + ShownName(m_outputDir + "/" + m_outName, m_places.workingDir) + "´ ist ein Verzeichnis!");
    // The name the program shows is held to the state's length, not the directory it stands in.
    if (m_outName.size() > NameCapacity)
        return refuse("Der Dateiname ist länger als 100 Zeichen!");
    enterDir(m_outputDir);
    if (m_dbase) {
        // The pass compares its output with the table from the output's directory.
        const std::string table = shortestPath(m_inputPath, m_outputDir);
        if (table.size() <= NameCapacity)
            m_dbaseTable->Name = table;
    }
    // Measured where the output goes; a device or a pipe holds what it is given.
    const bool special = isSpecialFile(m_outName);
    m_diskFree = special ? INT64_MAX : platform::diskFree();
    // Several split files are each asked for in the pass; one name is refused here, before anything runs.
    if (!m_options.force && !m_options.split && !special && platform::fileExists(m_outName))
        return refuse("`" + ShownName(m_outputDir + "/" + m_outName, m_places.workingDir) +
                      "´: Datei existent! Nicht überschrieben (--force ersetzt sie).");
    return true;
}

// The checks of the Convert command: the estimated output fits, and there is something to do.
bool InputConversion::mayStart()
{
    // Records after descriptor words become lines, and records that go out in
    // another form than they came: either alone is something to do.
    const bool reshaped = m_descriptors || !outputForm().asWritten();
    const std::int32_t length = m_descriptors ? m_layout.recLen + 2 : m_layout.recLen;
    if (EstimateOutSize(m_recordCount, length) > m_diskFree)
        return refuse("Nicht genügend Plattenplatz!!");
    const bool somethingToDo = reshaped || m_options.number || m_translation != Translation::None ||
                               m_options.split || m_options.fieldDelimiter || m_insertion.on() || m_selection.partOn ||
                               m_selection.avOn || !m_options.hexLog.empty();
    return somethingToDo || refuse("Nix zu tun!");
}

ConversionSettings InputConversion::settings() const
{
    ConversionSettings c;
    c.inputName = m_inputPath;
    c.recForm = m_layout.recForm;
    c.recType = m_options.type;
    c.recEnd = m_layout.recEnd;
    c.recLen = m_layout.recLen;
    c.readWindow = m_layout.readWindow;
    c.fixedWidth = m_layout.fixedWidth;
    c.recCount = m_recordCount;
    c.recDelim = m_layout.recDelim;
    c.fieldDelim = m_fieldDelim;
    c.textDelim = m_textDelim;
    c.fieldDelimOn = m_fieldDelimOn;
    c.fieldWidths = m_fieldWidths;
    // The widths come from the structure scan, which has put the delimiters
    // into the output's code set: the record's bytes are compared with them
    // as that translation shows them.
    c.delimitersTranslated = m_options.type != CharacterSet::Ansi;
    if (m_options.type == CharacterSet::Ebcdic)
        c.delimiterSet = m_ebcdicToAnsi;
    else if (m_options.type == CharacterSet::Ascii)
        c.delimiterSet = platform::oemToAnsiMap();
    c.transName = m_translation;
    c.table = m_table;
    c.translateOnRead = m_translateOnRead;
    c.readTable = m_readTable;
    c.selection = m_selection;
    c.splitCount = m_options.split.value_or(0);
    c.insertion = m_insertion;
    c.runNoOn = m_options.number.has_value();
    c.runNoStart = m_options.number.value_or(0);
    c.hexLogOn = !m_options.hexLog.empty();
    c.keepRanges = m_options.keep;
    c.outputForm = outputForm();
    c.outFileName = m_outName;
    if (m_toStandardOutput)
        c.outputDescriptor = STDOUT_FILENO;
    // Inputs converted at once share the processors: each pass takes its part of them.
    if (m_options.jobs > 1 && m_options.inputs.size() > 1) {
        const std::size_t atOnce =
            std::min<std::size_t>(static_cast<std::size_t>(m_options.jobs), m_options.inputs.size());
        c.processors = std::max<std::size_t>(std::thread::hardware_concurrency() / atOnce, 1);
    }
    if (m_streamed) {
        c.countedAsRead = true;
        c.recCount = std::numeric_limits<std::int64_t>::max() / 2;
    }
    return c;
}

bool InputConversion::convert()
{
    if (!m_dbase && !mayStart())
        return false;
    if (!m_options.hexLog.empty()) {
        std::vector<std::string> lines;
        try {
            lines = platform::readLines(m_places.dataDir + "/hexlog.ini");
        } catch (const platform::IoError&) {
            return refuse("Laden von `hexlog.ini´ gescheitert!!!");
        }
        lines.insert(lines.begin(), fs::path(m_inputPath).filename().string());
        for (const std::string& line : lines)
            m_display.appendLogLine(line);
    }
    if (m_dbase)
        return convertTable();
    const ConversionSettings settings = this->settings();
    RunState start;
    const SplitFigures split = PrepareSplitFigures(settings.recCount, settings.splitCount);
    start.splitFiles = split.files;
    start.splitLastCount = split.lastCount;
    std::optional<DescriptorRecords> records;
    if (m_descriptors)
        records.emplace(m_file, *m_descriptors, m_file.name(), descriptorWords());
    ConversionSettings withStart = settings;
    withStart.start = start;
    RecordSource source = records ? RecordSource(m_file, *records) : RecordSource(m_file);
    OutputTarget target = OutputTargetOf(withStart);
    const PassResult result = RunDataPass(withStart, source, target, m_display);
    m_display.clearLine();
    m_figures.controlBytes = result.run.ctrlCount;
    sayIfStopped(result.end);
    return result.end == PassEnd::Finished;
}

// The table's pass takes the command line's options as its settings.
bool InputConversion::convertTable()
{
    if (EstimateOutSize(m_dbaseTable->RecordCount, m_dbaseTable->RecordLength) > m_diskFree)
        return refuse("Nicht genügend Plattenplatz!!");
    ConversionSettings c;
    c.inputName = m_dbaseTable->Name;
    c.outFileName = m_outName;
    c.transName = m_translation;
    c.table = m_table;
    c.selection = m_selection;
    c.keepDeleted = !m_options.dropDeleted;
    c.runNoOn = m_options.number.has_value();
    c.runNoStart = m_options.number.value_or(1);
    c.hexLogOn = !m_options.hexLog.empty();
    c.insertion = m_insertion;
    c.outputForm = outputForm();
    OutputTarget target = OutputTarget::File(c.outFileName);
    const PassResult result = RunDbasePass(c, *m_dbaseTable, target, m_display);
    m_display.clearLine();
    m_figures.controlBytes = result.run.ctrlCount;
    sayIfStopped(result.end);
    return result.end == PassEnd::Finished;
}

// A stop that ended a read or a write makes the pass fail rather than stop: said alike.
void InputConversion::sayIfStopped(PassEnd end)
{
    if (end == PassEnd::Stopped || (end != PassEnd::Finished && Interrupted()))
        m_screen.say(UnfinishedRunText(m_display.written()));
}

} // namespace

int ConvertInput(const CliOptions& options, const std::string& input, const CliPlaces& places,
                 std::vector<std::string>* hexLogSection, InputFigures* figures, std::ostream& messages)
{
    if (!options.copybook.file.empty())
        return ConvertWithLayout(options, input, places, messages);
    InputConversion conversion(options, input, places, hexLogSection, messages);
    int status = conversion.run();
    if (figures)
        *figures = conversion.figures();
    if (Interrupted())
        status = InterruptedStatus();
    // Back where the command started, for the next input of this process.
    if (!platform::trySetCurrentDir(places.workingDir))
        return 1;
    return status;
}
