/*
 * Produces the same conversion in two ways so that tests can compare the bytes. RunCli starts the
 * converter executable as a child process in a directory, feeding and capturing its streams
 * through hidden files there. RunWindowPass takes the window's steps in this process on the shared
 * AppState: file type, scan, options, then the pass; a guard puts the state back. FilesIn and
 * SaidIn bring the results of a run into a comparable form.
 */
#include "clirun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../convert/recordingdisplay.h"
#include "convert/forms/rundialogobserver.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/dbasepass.h"
#include "dbase/dbasefromstate.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as it is. A missing or empty file gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Widths : public StructureScanDisplay {
public:
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    // Copied, because the text behind the view need not outlive the call.
    void AddWidthLine(std::string_view line) override { lines.emplace_back(line); }
    void StopTimer() override {}
    std::vector<std::string> lines;
};

} // namespace

const char* ConvertProgram()
{
    const char* named = std::getenv("ZANDOR_CONVERT_UNDER_TEST");
    return named && *named ? named : ZANDOR_CONVERT;
}

// dir has to be absolute: the child changes into it before opening the three paths, so a relative
// "x" would be sought as x/x/.cli-in.
CliResult RunCli(const std::string& dir, const std::vector<std::string>& arguments, const std::string& input)
{
    const std::string in = dir + "/.cli-in";
    const std::string out = dir + "/.cli-out";
    const std::string err = dir + "/.cli-err";
    // The temporary stream is closed at the end of this statement, so the input is complete before
    // the child starts.
    std::ofstream(in, std::ios::binary) << input;
    CliResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("ZANDOR_DATA_DIR", ZANDOR_DATA_DIR, 1);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(127);
        ::dup2(::open(in.c_str(), O_RDONLY), 0);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv{const_cast<char*>(ConvertProgram())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(ConvertProgram(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1. The child code above exits with 127
    // when the directory change or the start fails.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readAll(out);
    result.err = readAll(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return result;
}

std::map<std::string, std::string> FilesIn(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files[entry.path().filename().string()] = readAll(entry.path().string());
    return files;
}

std::string SaidIn(const CliResult& result, const std::string& dir)
{
    std::string text = result.err;
    // The search resumes at the replacement, so an empty dir would keep the loop from ending. With
    // dir /tmp/a, "/tmp/a/x.dat" becomes "DIR/x.dat".
    for (std::size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at))
        text.replace(at, dir.size(), "DIR");
    return text;
}

std::vector<std::string> RunWindowPass(const std::string& dir, const std::string& name,
                                       const std::function<void(AnsweringScreen&)>& fileType,
                                       const std::function<void(AnsweringScreen&)>& options)
{
    AppState& s = appState();
    // Everything put back, also when the pass throws.
    struct Restore {
        AppState& s;
        // The initializers read the present values, so the guard has to be built before the reset
        // below.
        platform::UserInterface* ui = s.UI;
        MainShell* shell = s.Shell;
        std::string dir = platform::currentDir();
        ~Restore()
        {
            s.DataFile.close();
            DbaseCloseTable();
            resetToStartValues(s);
            // Set after the reset, so that it cannot overwrite the two pointers.
            s.UI = ui;
            s.Shell = shell;
            (void)platform::trySetCurrentDir(dir);
        }
    } restore{s};
    AnsweringScreen screen;
    resetToStartValues(s);
    s.UI = &screen;
    s.Shell = &screen;
    s.StartDir = ZANDOR_DATA_DIR;
    s.WinDir = ZANDOR_DATA_DIR;
    platform::setCurrentDir(dir);
    s.InFileName = name;
    s.FileTitle = name;
    s.DiskFree = platform::diskFree();
    fileType(screen);
    // Case counts, and a bare ".dbf" is no table: "a.dbf" has 5 characters and passes.
    const bool dbase = name.size() > 4 && name.substr(name.size() - 4) == ".dbf";
    if (dbase) {
        s.WorkDir = dir;
        DeriveDbaseNames();
        if (const int code = DbaseOpenFromState(); code != 0)
            throw std::runtime_error("the table is refused: " + std::to_string(code));
    } else {
        ScanDataFile();
    }
    options(screen);
    std::vector<std::string> widths;
    // Widths are measured only with a field delimiter set; otherwise the data pass gets a null
    // pointer.
    const bool fitted = s.FieldDelimOn != 0;
    if (fitted) {
        Widths scan;
        (void)ScanFieldStructure(scan);
        widths = scan.lines;
    }
    RecordingDisplay display;
    display.log.clear();
    if (s.HexLogOn == 1) {
        display.log = platform::readLines(std::string(ZANDOR_DATA_DIR) + "/hexlog.ini");
        // Goes in front of the lines from hexlog.ini, making the input name the first log line.
        display.log.insert(display.log.begin(), s.InFileName.str());
    }
    if (dbase) {
        RunDbasePassInWindow(*s.DbfTable, display);
    } else {
        PrepareDataRunInWindow(display);
        RunDataPassInWindow(display, fitted ? &widths : nullptr);
    }
    return display.log;
}
