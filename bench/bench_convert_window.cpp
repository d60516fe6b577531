// What the run dialog costs: the same conversion as bench_convert, once
// headless and once through the real run dialog on the X server of DISPLAY
// (Xvfb), in the same run. Prints both times and their ratio.
//
//   xvfb-run -a bench_convert_window [SIZE[K|M|G]] [DIR]
#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "benchsupport.h"
#include "convert/forms/rundialogobserver.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/forms/tconvform.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "toolkit/escapekey.h"

namespace {

using bench::NoWindow;
using bench::parseSize;
using bench::secondsOf;

// The bytes per record, with no line end stored between records. writeRecords cuts its block and
// the file to multiples of it, and prepare passes it on as the fixed record length.
constexpr int RecordLength = 80;

// Nobody answers: every question gets Yes. Escape is read from the X server,
// as in the program.
class Screen : public platform::UserInterface {
public:
    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override
    {
        // The text goes to stderr and the call returns at once, since a modal box would wait for a
        // click that nobody makes.
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    platform::MsgResult messageDialog(const std::string&, platform::MsgDlgType, platform::MsgButtons) override
    {
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    void beep(int) override {}
    bool escapeDown() override
    {
        // Counts each look before asking the toolkit, so main can report how often the pass
        // checked for Escape.
        ++polls;
        return toolkit::escapeKeyDown();
    }
    long polls = 0;
};

// Writes size / 80 whole records, dropping the remainder, and returns their number. For 1G that is
// 1073741824 / 80 = 13421772 records, or 1073741760 bytes. The caller needs this count for
// prepare, as it can't be taken from size without the same rounding.
std::int64_t writeRecords(const std::string& path, std::int64_t size)
{
    // Letters, digits and blanks in EBCDIC, as in bench_convert.
    std::string block(std::size_t{8} << 20, '\0');
    // 8388608 bytes are cut to 104857 records, 8388560 bytes. Without this, each repetition of the
    // block would start in the middle of a record.
    block.resize(block.size() / RecordLength * RecordLength);
    // Every eleventh byte, from the first on, is the EBCDIC blank; the others run through 0xC1 to
    // 0xC9, A to I. For example, i = 1 gives 0xC1 + 7 = 0xC8, an H.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i % 11 == 0 ? 0x40 : 0xC1 + (i * 7) % 9);
    const std::int64_t records = size / RecordLength;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The last write takes just the part of the block still needed, and it too ends on a record
    // boundary because left stays a multiple of 80.
    for (std::int64_t left = records * RecordLength; left > 0;) {
        const auto n = std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return records;
}

// Opens the input and describes it in the shared state. It must run before each pass, because main
// closes the data file after each one; FileSize can only be read once the file is open.
void prepare(const std::string& input, std::int64_t records, const std::string& dir)
{
    AppState& s = appState();
    s.WorkDir = dir;
    s.InFileName = input;
    s.DataFile.open(input);
    s.DataOpen = 1;
    s.FileSize = s.DataFile.size();
    s.RecType = CharacterSet::Ebcdic;
    s.RecForm = RecordForm::Fix;
    s.RecEnd = RecordEnd::No;
    s.RecLen = RecordLength;
    s.RecCount = static_cast<std::int32_t>(records);
    s.TransName = Translation::EbcToAns;
    s.OutFileName = "KUNDENc.dat";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Comes before SIZE and DIR are read, as QApplication takes the options it knows out of
        // argc and argv.
        QApplication app(argc, argv);
        const std::int64_t size = argc > 1 ? parseSize(argv[1]) : std::int64_t{1} << 30;
        std::filesystem::path dir;
        bool removeDir = false;
        if (argc > 2) {
            dir = argv[2];
        } else {
            dir = bench::makeTemporaryDirectory("bench-window");
            removeDir = true;
        }
        const std::string input = (dir / "KUNDEN.DAT").string();
        const std::string output = (dir / "KUNDENc.dat").string();
        const std::int64_t records = writeRecords(input, size);

        Screen screen;
        AppState& s = appState();
        s.UI = &screen;
        resetToStartValues(s);
        const std::string table = platform::readFile(std::string(ZANDOR_DATA_DIR) + "/ebctoans.con");
        std::copy_n(table.begin(), 256, s.EbcToAnsTable.begin());
        platform::setCurrentDir(dir.string());

        NoWindow none;
        // Larger than any real time, so the first run always replaces it.
        double headless = 1e300;
        double window = 1e300;
        long windowPolls = 0;
        TConvForm form;
        toolkit::windows().ConvForm = &form;
        form.show();
        for (int run = 0; run < 2; ++run) {
            std::filesystem::remove(output);
            prepare(input, records, dir.string());
            PrepareDataRun(none);
            // Only the pass is timed; opening the file and PrepareDataRun stay outside the
            // measurement.
            headless = std::min(headless, secondsOf([&] { RunDataPassInWindow(none, nullptr); }));
            s.DataFile.close();

            std::filesystem::remove(output);
            prepare(input, records, dir.string());
            form.show();
            form.runActivation();
            QApplication::processEvents();
            // Reset after the events are processed, so that only looks made during the click are
            // counted.
            screen.polls = 0;
            window = std::min(window, secondsOf([&] { form.findChild<QPushButton*>("CPlayBtn")->click(); }));
            // Overwritten by each run, so the printed count belongs to the last run, which need
            // not be the fastest.
            windowPolls = screen.polls;
            s.DataFile.close();
        }
        std::printf("records         %lld of %d bytes (%lld bytes)\n", static_cast<long long>(records), RecordLength,
                    static_cast<long long>(records * RecordLength));
        std::printf("headless pass   %.3f s\n", headless);
        std::printf("run dialog      %.3f s on %s, %ld looks at the Escape key\n", window,
                    qPrintable(QApplication::platformName()), windowPolls);
        std::printf("ratio           %.2f (run dialog / headless, best of 2 each)\n", window / headless);
        // form is a local object, so the global pointer is cleared before form is destroyed.
        toolkit::windows().ConvForm = nullptr;
        if (removeDir)
            std::filesystem::remove_all(dir);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_convert_window: %s\n", e.what());
        return 2;
    }
}
