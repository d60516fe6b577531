#include "cli/convertinput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "cli/layoutconvert.h"
#include "cli/outputplan.h"
#include "cli/scratchdir.h"
#include "cli/terminal.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "convert/conversionsettings.h"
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
#include "options/optionsfromstate.h"
#include "options/optionrules.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "platform/linewriter.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"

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

// The structure scan says its events on the terminal; its lines are the dialog's.
class ScanMessages : public StructureScanDisplay {
public:
    explicit ScanMessages(platform::UserInterface& screen) : m_screen(screen) {}
    void Tell(const StructureScanEvent& event) override { TellStructureScanEvent(m_screen, event); }
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view) override {}
    void StopTimer() override {}

private:
    platform::UserInterface& m_screen;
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

class InputConversion {
public:
    InputConversion(const CliOptions& options, const std::string& input, const CliPlaces& places,
                    std::vector<std::string>* hexLogSection)
        : m_options(options), m_input(input), m_places(places), m_hexLogSection(hexLogSection),
          m_screen(input, options.force),
          m_display(input, showsProgress(options), {})
    {
        m_screen.beforeMessage = [this] { m_display.clearLine(); };
    }
    int run();

private:
    void prepareState();
    bool openInput();
    bool openData();
    bool openDescribed();
    bool acceptRecordCount(std::int64_t records);
    bool openTable();
    bool setTranslation();
    bool setOptions();
    bool setOutput();
    bool convert();
    bool openFile();
    bool openStream();
    [[nodiscard]] DescriptorWords descriptorWords() const
    {
        return {m_options.rdwLittleEndian, m_options.rdwPayload};
    }
    void answerForEmptyInput();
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
    TerminalDisplay m_display;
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
    std::optional<std::vector<std::string>> m_widths;
};

int InputConversion::run()
{
    try {
        prepareState();
        if (!openInput() || !setTranslation() || !setOptions() || !setOutput() || !convert())
            return 1;
        if (!m_screen.finished() || m_screen.failed())
            return 1;
        if (m_hexLogSection && !m_options.hexLog.empty())
            *m_hexLogSection = m_display.logLines();
        return 0;
    } catch (const std::exception& error) {
        // An input/output error or a number that is not one ends the input, as it ends the window's command.
        m_screen.fail(error.what());
        return 1;
    }
}

void InputConversion::prepareState()
{
    AppState& s = appState();
    resetToStartValues(s);
    UseBuiltInCodePage(m_options.codePage);
    s.UI = &m_screen;
    s.Shell = &m_screen;
    s.StartDir = m_places.dataDir;
    s.WinDir = m_places.dataDir;
    s.RecType = m_options.type;
    s.RecEnd = FixedRecordEnd(m_options);
    if (m_options.layout == InputLayout::Variable) {
        s.RecForm = RecordForm::Variable;
        // The delimiter dialog's CR/LF button makes the line end the record end; a delimiter byte does not.
        s.RecEnd = m_options.crlfDelimiter ? RecordEnd::Yes : RecordEnd::No;
        // Without a line end the scan asks for a length, which the walk over
        // the records only ever raises: the smallest one leaves it to the walk.
        m_screen.answer("Satz_Länge:", "1");
        s.RecDelim = std::string(1, static_cast<char>(m_options.recordDelimiter));
        s.RecDelimText = m_options.crlfDelimiter ? std::string("x0Dx0A") : s.RecDelim.str();
    }
    if (m_options.layout == InputLayout::RecordWords)
        m_descriptors = DescriptorFormat::Records;
    if (m_options.layout == InputLayout::BlockWords)
        m_descriptors = DescriptorFormat::Blocks;
    if (m_options.fixedLength) {
        m_screen.answer("Satz_Länge:", std::to_string(*m_options.fixedLength));
        m_screen.expect("Kein CR/LF ($0D$0A) oder Satzlänge>2010!");
    }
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
    const auto kind = TakeChosenFile(path.filename().string());
    if (!kind)
        return false;
    m_dbase = *kind == "DBF";
    if (info.st_size == 0)
        answerForEmptyInput();
    return m_dbase ? openTable() : m_descriptors ? openDescribed() : openData();
}

// An empty input has no records, whatever their length: nothing is asked.
void InputConversion::answerForEmptyInput()
{
    m_screen.answer("Satz_Länge:", "1");
    m_screen.expect("Kein CR/LF ($0D$0A) oder Satzlänge>2010!");
}

// Standard input read as it comes: fixed records of the length given or of
// the first line's, or records after descriptor words. It is not counted:
// the pass takes records until it ends.
bool InputConversion::openStream()
{
    AppState& s = appState();
    platform::setCurrentDir(m_places.workingDir);
    s.WorkDir = m_places.workingDir;
    s.InFileName = StandardInputTitle;
    s.FileTitle = StandardInputTitle;
    s.DataFileName = s.InFileName;
    s.DataFile.openStream(STDIN_FILENO, "Standardeingabe");
    s.DataOpen = 1;
    s.RecForm = RecordForm::Fix;
    s.RecCount = 0;
    if (m_descriptors) {
        s.RecEnd = RecordEnd::No;
        s.RecLen = LongestSourceRecord;
    } else if (m_options.fixedLength) {
        s.RecLen = *m_options.fixedLength;
    } else if (s.RecEnd == RecordEnd::Yes) {
        const auto first = s.DataFile.peek(RecBufSize);
        s.RecLen = first.empty() ? 1 : FirstLineEndLength(first);
        if (s.RecLen == 0)
            return refuse("Kein CR/LF ($0D$0A) oder Satzlänge>2010!");
    } else {
        return refuse("Keine Angabe für \"Satz_Länge:\" (siehe --help).");
    }
    DeriveOutputNames();
    return true;
}

void InputConversion::enterDir(const std::string& dir)
{
    platform::setCurrentDir(dir);
    // Loading a code table comes back here.
    appState().WorkDir = dir;
}

// The table's report is written when it is opened: beside the output, by a
// way from the table's directory that fits the name.
bool InputConversion::placeTableReport()
{
    AppState& s = appState();
    const std::string here = platform::currentDir();
    if (m_reportDir == here)
        return true;
    const std::string report = shortestPath(m_reportDir + "/" + s.StructFileName.str(), here);
    if (report.size() > NameCapacity)
        return refuse("Der Dateiname ist länger als 100 Zeichen!");
    s.StructFileName = report;
    return true;
}

bool InputConversion::openData()
{
    // The window converts the first records of a larger file; here it is refused below, before anything is written.
    m_screen.expect(TooManyRecordsText());
    std::int64_t records = ScanDataFile();
    if (m_screen.failed())
        return false;
    AppState& s = appState();
    // The length given is the record length, whatever line end the first block shows.
    if (m_options.fixedLength && s.RecForm == RecordForm::Fix) {
        s.RecLen = *m_options.fixedLength;
        s.RecEnd = FixedRecordEnd(m_options);
        records = FixedRecordCount(s.FileSize, s.RecLen);
        s.RecCount = static_cast<std::int32_t>(std::min(records, MostRecords));
    }
    return acceptRecordCount(records);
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
    AppState& s = appState();
    s.WorkDir = platform::currentDir();
    s.DataFileName = s.InFileName;
    s.DataFile.open(s.DataFileName.str());
    s.DataOpen = 1;
    s.FileSize = s.DataFile.size();
    FileDescriptorInput input(s.DataFile);
    const DescriptorSurvey survey = SurveyDescriptors(input, *m_descriptors, descriptorWords());
    s.DataFile.seek(0);
    if (survey.fault)
        return refuse(survey.fault->text);
    if (survey.longest > static_cast<std::size_t>(LongestSourceRecord))
        return refuse("Satzlänge > " + std::to_string(LongestSourceRecord) + " gefunden!");
    if (!acceptRecordCount(survey.records))
        return false;
    s.RecForm = RecordForm::Fix;
    s.RecEnd = RecordEnd::No;
    s.RecLen = static_cast<std::int32_t>(std::max<std::size_t>(survey.longest, 1));
    s.RecCount = static_cast<std::int32_t>(survey.records);
    DeriveOutputNames();
    return true;
}

bool InputConversion::openTable()
{
    AppState& s = appState();
    if (m_options.type == CharacterSet::Ebcdic)
        return refuse("Kein DBF in EBCDIC möglich!");
    if (m_options.layout != InputLayout::Fixed || m_options.fieldDelimiter)
        return refuse("DBase-Dateien sind fix!");
    if (m_options.split)
        return refuse("Split für nur für DATDateien!");
    if (!m_options.keep.empty())
        return refuse("--keep gilt nur für Datendateien.");
    s.WorkDir = platform::currentDir();
    DeriveDbaseNames();
    if (!placeTableReport())
        return false;
    DbaseOpenTable(s.DbfTable);
    if (!s.DbfOk)
        return refuse(dbase::ErrorText(s.DbfIoResult));
    s.DbfOpen = 1;
    s.DbfRecCount = s.DbfTable.RecordCount;
    return true;
}

bool InputConversion::setTranslation()
{
    AppState& s = appState();
    // Choosing EBCDIC in the window loads the display table, in which the
    // structure scan leaves the delimiters; so does -t ebcdic.
    if (m_options.type == CharacterSet::Ebcdic && !m_dbase) {
        if (!LoadCodeTable("ebctoans.con", s.EbcToAnsTable))
            return refuse("Conversion_Table nicht gefunden! ");
        CloseTableFile();
    }
    if (!m_options.tableFile.empty()) {
        const std::string name = AbsoluteName(m_options.tableFile, m_places.workingDir);
        const std::string bytes = platform::readFile(name);
        if (bytes.size() != s.CustomerTable.size())
            return refuse("Codetabelle `" + m_options.tableFile + "´ hat " + std::to_string(bytes.size()) +
                          " Bytes, nicht 256!");
        std::copy(bytes.begin(), bytes.end(), s.CustomerTable.begin());
        s.TransName = Translation::Customer;
        return true;
    }
    const Translation t = EffectiveTranslation(m_options);
    if (t == Translation::None)
        return true;
    struct Table {
        Translation token;
        const char* file;
        CodeTable AppState::*table;
    };
    static const Table tables[] = {
        {Translation::EbcToAns, "ebctoans.con", &AppState::EbcToAnsTable},
        {Translation::EbcToAsc, "ebctoasc.con", &AppState::EbcToAscTable},
        {Translation::AscToEbc, "asctoebc.con", &AppState::AscToEbcTable},
        {Translation::AnsToEbc, "anstoebc.con", &AppState::AnsToEbcTable},
        {Translation::Customer, "customer.con", &AppState::CustomerTable},
        {Translation::TranRead, "tranread.con", &AppState::TranReadTable},
    };
    if (t == Translation::TranRead && (s.RecForm != RecordForm::Variable || m_dbase))
        return refuse("Übersetzen beim Lesen nur für var. Satzlg.!");
    for (const Table& table : tables) {
        if (table.token != t)
            continue;
        if (!LoadCodeTable(table.file, s.*table.table))
            return refuse("Conversion_Table nicht gefunden! ");
        CloseTableFile();
    }
    s.TransName = t;
    s.TransRead = t == Translation::TranRead ? 1 : 0;
    return true;
}

bool InputConversion::setOptions()
{
    AppState& s = appState();
    const std::int32_t records = m_dbase ? s.DbfRecCount : s.RecCount;
    // The options dialog's checks against the open file's records; a stream's
    // records are counted by the pass, which checks them at its end.
    if (const auto& part = m_options.part) {
        if (auto refused = PartRangeCheck(part->first, part->second, records); refused && !m_streamed)
            return refuse(*refused);
        s.PartOn = 1;
        s.PartStart = part->first;
        s.PartStop = part->second;
    }
    if (const auto& cross = m_options.cross) {
        if (auto refused = CrossSectionCheck(*cross, records))
            return refuse(*refused);
        s.AvOn = 1;
        s.AvCount = *cross;
    }
    if (const auto& split = m_options.split) {
        if (*split > records)
            return refuse("SatzZahl < Split_Zahl!");
        s.SplitCount = *split;
    }
    if (m_options.number) {
        if (auto refused = RunningNumberCheck(*m_options.number, NumberedRecords(records, m_options.split.value_or(0)));
            refused && !m_streamed)
            return refuse(*refused);
        s.RunNoOn = 1;
        s.RunNoStart = *m_options.number;
    }
    s.KeepDeleted = m_options.dropDeleted ? 0 : 1;
    s.HexLogOn = m_options.hexLog.empty() ? 0 : 1;
    if (m_options.prefix || m_options.suffix) {
        s.InsOn = 1;
        s.InsMode = m_options.prefix ? InsertMode::Prefix : InsertMode::Suffix;
        m_screen.answer("Welchen String wollen Sie einfügen? :", m_options.prefix ? *m_options.prefix : *m_options.suffix);
        // Records after descriptor words are built in the pass's own buffer,
        // not in the window's record buffers: their length does not count here.
        const std::int32_t length = s.RecLen;
        if (m_descriptors)
            s.RecLen = 0;
        const bool fits = AskInsText();
        s.RecLen = length;
        if (!fits)
            return false;
    }
    if (m_options.fieldDelimiter) {
        s.MakeFix = 1;
        s.FieldDelim = std::string(1, static_cast<char>(*m_options.fieldDelimiter));
        s.FieldDelimText = s.FieldDelim.str();
        s.FieldDelimOn = 1;
        if (m_options.textDelimiter) {
            s.TextDelim = std::string(1, static_cast<char>(*m_options.textDelimiter));
            s.TextDelimText = s.TextDelim.str();
        }
        // A report there already is kept, unless it is the input itself, which the scan refuses.
        const std::string report = s.StructFileName.str();
        if (!m_options.force && platform::fileExists(report) && !s.DataFile.isSameFileAs(report))
            return refuse("`" + ShownName(m_reportDir + "/" + report, m_places.workingDir) +
                          "´: Datei existent! Nicht überschrieben (--force ersetzt sie).");
        ScanMessages messages(m_screen);
        const FieldStructure found = ScanFieldStructure(StructureScanSettingsFrom(s), s.DataFile, messages);
        if (!found.written || m_screen.failed())
            return false;
        StoreFieldStructure(found, s);
        std::vector<std::string> widths;
        for (const std::int16_t width : found.Widths())
            widths.push_back(std::to_string(width));
        m_widths = std::move(widths);
    }
    return !m_screen.failed();
}

bool InputConversion::setOutput()
{
    AppState& s = appState();
    if (m_toStandardOutput) {
        // Written straight into the descriptor as the pass goes; a pipe holds what it is given.
        s.OutFileName = "Standardausgabe";
        s.DiskFree = INT64_MAX;
        return true;
    }
    if (!m_options.output.empty())
        m_outName = fs::path(AbsoluteName(m_options.output, m_places.workingDir)).filename().string();
    else
        m_outName = m_dbase ? s.DbfOutFileName.str() : s.OutFileName.str();
    if (m_outName.empty() || platform::directoryExists(m_outputDir + "/" + m_outName))
        return refuse("`" + ShownName(m_outputDir + "/" + m_outName, m_places.workingDir) + "´ ist ein Verzeichnis!");
    // The name the program shows is held to the state's length, not the directory it stands in.
    if (m_outName.size() > NameCapacity)
        return refuse("Der Dateiname ist länger als 100 Zeichen!");
    enterDir(m_outputDir);
    (m_dbase ? s.DbfOutFileName : s.OutFileName) = m_outName;
    if (m_dbase) {
        // The pass compares its output with the table from the output's directory.
        const std::string table = shortestPath(m_inputPath, m_outputDir);
        if (table.size() <= NameCapacity)
            s.DbfTable.Name = table;
    }
    // Measured where the output goes; a device or a pipe holds what it is given.
    const bool special = isSpecialFile(m_outName);
    s.DiskFree = special ? INT64_MAX : platform::diskFree();
    // Several split files are each asked for in the pass; one name is refused here, before anything runs.
    if (!m_options.force && !m_options.split && !special && platform::fileExists(m_outName))
        return refuse("`" + ShownName(m_outputDir + "/" + m_outName, m_places.workingDir) +
                      "´: Datei existent! Nicht überschrieben (--force ersetzt sie).");
    return true;
}

bool InputConversion::convert()
{
    AppState& s = appState();
    // Records after descriptor words become lines, and records that go out in
    // another form than they came: either alone is something to do.
    if (m_descriptors || (!m_dbase && !outputForm().asWritten())) {
        s.OutSize = EstimateOutSize(s.RecCount, s.RecLen + 2);
        if (s.OutSize > s.DiskFree)
            return refuse("Nicht genügend Plattenplatz!!");
    } else if (!ConversionMayStart()) {
        return false;
    }
    if (!m_options.hexLog.empty()) {
        std::vector<std::string> lines;
        try {
            lines = platform::readLines(m_places.dataDir + "/hexlog.ini");
        } catch (const platform::IoError&) {
            return refuse("Laden von `hexlog.ini´ gescheitert!!!");
        }
        lines.insert(lines.begin(), s.InFileName.str());
        for (const std::string& line : lines)
            m_display.appendLogLine(line);
    }
    if (m_dbase) {
        if (RunDbasePass(m_display, {m_options.number.value_or(1), outputForm()}) == PassEnd::Stopped)
            m_screen.say(UnfinishedRunText(m_display.written()));
        return true;
    }
    PrepareDataRun();
    if (m_screen.failed())
        return false;
    // The settings the run dialog would take from the state, and the kept bytes.
    const std::vector<std::string>* widths = m_widths ? &*m_widths : nullptr;
    ConversionSettings settings = SettingsFromState(s, widths);
    settings.keepRanges = m_options.keep;
    settings.inputName = m_inputPath;
    settings.outputForm = outputForm();
    if (!settings.fieldWidths.empty())
        StoreFieldWidths(settings.fieldWidths);
    if (m_toStandardOutput)
        settings.outputDescriptor = STDOUT_FILENO;
    if (m_streamed) {
        settings.countedAsRead = true;
        settings.recCount = std::numeric_limits<std::int64_t>::max() / 2;
    }
    std::optional<DescriptorRecords> records;
    if (m_descriptors)
        records.emplace(s.DataFile, *m_descriptors, s.DataFile.name(), descriptorWords());
    const DataPassResult result =
        RunDataPass(settings, s.DataFile, m_display, RunStateFromState(s), records ? &*records : nullptr);
    if (result.end == PassEnd::Stopped)
        m_screen.say(UnfinishedRunText(m_display.written()));
    return result.end == PassEnd::Finished;
}

} // namespace

int ConvertInput(const CliOptions& options, const std::string& input, const CliPlaces& places,
                 std::vector<std::string>* hexLogSection)
{
    if (!options.copybook.file.empty())
        return ConvertWithLayout(options, input, places);
    int status = InputConversion(options, input, places, hexLogSection).run();
    if (Interrupted())
        status = InterruptedStatus();
    // Back where the command started, for the next input of this process.
    if (!platform::trySetCurrentDir(places.workingDir))
        return 1;
    return status;
}
