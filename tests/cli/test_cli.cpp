// zandor-convert from outside: records after descriptor words, kept bytes,
// standard input and output, several inputs at once, the exit statuses, and
// bad input refused with a message and nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/cliargs.h"
#include "cli/terminal.h"
#include "clirun.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "state/appstate.h"
#include "platform/filesys.h"
#include "support/tempdir.h"

namespace {

// Builds a four-byte descriptor: the length high byte first, then two zero bytes. word(40) gives
// 00 28 00 00. Two bytes hold the length, so it must stay at or below 65535; higher bits would be
// dropped.
std::string word(std::size_t length)
{
    return {static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0', '\0'};
}

// The length in a record descriptor counts its own four bytes, hence the + 4: rdw(Abcd) starts
// with 00 08 00 00 and an empty record is just 00 04 00 00. A plain literal passed here ends at
// its first zero byte, so records holding zero bytes have to come as strings with an explicit
// length.
std::string rdw(const std::string& record)
{
    return word(record.size() + 4) + record;
}

// Wraps records that already carry their own descriptors, and again counts its own four bytes.
// bdw(rdw("AB")) is 4 + 4 + 2 = 10 bytes long and says 10 in its first two bytes.
std::string bdw(const std::string& records)
{
    return word(records.size() + 4) + records;
}

// EBCDIC A, B, C and D.
const std::string Abcd = "\xC1\xC2\xC3\xC4";
// A packed decimal +12345 (0x12 0x34 0x5C) between EBCDIC letters.
const std::string Packed = std::string("\xC1\xC2\x12\x34\x5C\xC3", 6);

TEST(CliDescriptorWords, RecordsBecomeTranslatedLinesAnEmptyOneAnEmptyLine)
{
    TempDir dir;
    dir.write("VB.DAT", rdw(Abcd) + rdw("") + rdw("\xC1"));
    const CliResult result = RunCli(dir.path(), {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "VB.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The empty record in the middle has to show up as a bare CR LF; dropping it would move each
    // later record up a line.
    EXPECT_EQ(dir.read("VBc.dat"), "ABCD\r\n\r\nA\r\n");
}

TEST(CliDescriptorWords, BlocksGiveTheSameLinesAsTheirRecords)
{
    TempDir dir;
    const std::string records = rdw(Abcd) + rdw("") + rdw("\xC1\xC2");
    dir.write("VB.DAT", records);
    // The same three records, cut into two blocks after the second one, so that a record following
    // a block boundary is covered as well.
    dir.write("VBB.DAT", bdw(rdw(Abcd) + rdw("")) + bdw(rdw("\xC1\xC2")));
    // The running number shows whether counting goes on across the block boundary: the record in
    // the second block must get 0000003, not 0000001.
    ASSERT_EQ(RunCli(dir.path(), {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "--number", "VB.DAT"}).status, 0);
    ASSERT_EQ(RunCli(dir.path(), {"-t", "ebcdic", "--bdw", "-T", "ebctoans", "--number", "VBB.DAT"}).status, 0);
    EXPECT_EQ(dir.read("VBBc.dat"), dir.read("VBc.dat"));
    // Comparing the two outputs alone would also pass if both were wrong in the same way, so one
    // of them is pinned to its exact bytes. The empty record becomes a line holding just its
    // number.
    EXPECT_EQ(dir.read("VBc.dat"), "ABCD0000001\r\n0000002\r\nAB0000003\r\n");
}

// Records of one length after descriptor words convert as the same records
// without them, fixed and without line end, do in the window.
TEST(CliDescriptorWords, LikeFixedRecordsOfTheirLength)
{
    TempDir dir;
    // The second record holds a zero byte, so it is built with an explicit length of 4; a bare
    // literal would end after \xC6.
    dir.write("VB.DAT", rdw(Abcd) + rdw(std::string("\xC5\xC6\x00\xC8", 4)) + rdw("\xC1\xC1\xC1\xC1"));
    TempDir window;
    window.write("VB.DAT", Abcd + std::string("\xC5\xC6\x00\xC8", 4) + "\xC1\xC1\xC1\xC1");
    // The first callback sets up the file type and the second the options. Answers are stored
    // under the exact text of the window's question, so the key has to match that prompt to the
    // letter.
    RunWindowPass(window.path(), "VB.DAT",
                  [](AnsweringScreen& screen) {
                      appState().RecType = CharacterSet::Ebcdic;
                      appState().RecEnd = RecordEnd::No;
                      screen.answers["Satz_Länge:"] = "4";
                  },
                  [](AnsweringScreen&) {
                      AppState& s = appState();
                      ASSERT_TRUE(LoadCodeTable("ebctoans.con", s.EbcToAnsTable));
                      s.TransName = Translation::EbcToAns;
                      s.InsOn = 1;
                      s.InsMode = InsertMode::Suffix;
                      // The state is filled directly here, without the window's question for the
                      // text, so the suffix goes in as the EBCDIC byte for A, while the command
                      // line below is given a plain A.
                      s.InsText = {'\xC1', '\0'};
                      s.InsPos = 1;
                      // The split number is the count of records per file, so three records with 2
                      // give one file of two records and one of a single record.
                      s.SplitCount = 2;
                  });
    const CliResult result =
        RunCli(dir.path(), {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "--suffix", "A", "--split", "2", "VB.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto cli = FilesIn(dir.path());
    auto expected = FilesIn(window.path());
    // The two inputs differ by design, one with descriptor words and one without, so they are
    // taken out before the outputs are compared.
    cli.erase("VB.DAT");
    expected.erase("VB.DAT");
    EXPECT_EQ(cli, expected);
}

// Positions in --keep count from 1 and include both ends: 3-5 covers 0x12 0x34 0x5C of the packed
// record. Translated like the rest, 0x5C would turn into an asterisk and spoil the number.
TEST(CliKeep, PackedFieldPassesAsItIs)
{
    TempDir dir;
    // The second record has four bytes, so 3-5 reaches one byte past its end and covers just bytes
    // 3 and 4.
    dir.write("VB.DAT", rdw(Packed) + rdw(std::string("\xC4\x00\x00\x0C", 4)));
    dir.write("FIX.DAT", Packed);
    ASSERT_EQ(RunCli(dir.path(), {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "--keep", "3-5", "VB.DAT"}).status, 0);
    ASSERT_EQ(RunCli(dir.path(), {"-t", "ebcdic", "-f", "6", "--crlf", "no", "-T", "ebctoans", "--keep", "3-5",
                                  "FIX.DAT"})
                  .status,
              0);
    // The zero byte inside the second packed field is not blanked, the one
    // before it is; the range is clipped to the record.
    EXPECT_EQ(dir.read("VBc.dat"), std::string("AB\x12\x34\x5C" "C\r\nD \x00\x0C\r\n", 14));
    // The literal is broken after \x5C because the C that follows is itself a hex digit and would
    // be read as part of the escape. The length 8 is the six record bytes plus CR LF.
    EXPECT_EQ(dir.read("FIXc.dat"), std::string("AB\x12\x34\x5C" "C\r\n", 8));
}

TEST(CliKeep, RangesBeyondTheRecordAreClippedAndOthersTranslated)
{
    TempDir dir;
    dir.write("VB.DAT", rdw("\xC1\xC2") + rdw(Packed));
    // The ranges are given out of order on purpose, the later one first. For the two-byte record
    // 6-10 lies wholly past the end and has no effect; for the six-byte record it shrinks to byte
    // 6.
    const CliResult result =
        RunCli(dir.path(), {"-t", "ebcdic", "--rdw", "-T", "ebctoans", "--keep", "6-10,1", "--prefix", "X", "VB.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The prefix comes before the record: its ranges count from the record's start.
    // Bytes 1 and 6 stay EBCDIC, the others are translated (0x12 to itself, 0x34 and 0x5C to "?" and "*").
    EXPECT_EQ(dir.read("VBc.dat"), std::string("X\xC1" "B\r\nX\xC1" "B\x12?*\xC3\r\n", 14));
}

TEST(CliKeep, DelimitedRecordsKeepTheirRangesToo)
{
    TempDir dir;
    // 0x25 is the delimiter, so this is a record of four bytes, C1 00 12 C2, and one of a single
    // byte, C3. The explicit length 7 keeps the zero byte from ending the string.
    dir.write("VAR.DAT", std::string("\xC1\x00\x12\xC2\x25\xC3\x25", 7));
    const CliResult result =
        RunCli(dir.path(), {"-t", "ebcdic", "-v", "x25", "-T", "ebctoans", "--keep", "2-3", "VAR.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string output = dir.read("VARc.dat");
    // Twelve bytes are two lines of four columns plus CR LF each: the one-byte second record takes
    // up the width of the first. What fills its other columns is not compared.
    ASSERT_EQ(output.size(), 12u);
    EXPECT_EQ(output.substr(0, 4), std::string("A\x00\x12" "B", 4));
    EXPECT_EQ(output.substr(4, 2), "\r\n");
    EXPECT_EQ(output.substr(6, 1), "C");
}

// A lone "-" names standard input, and its result goes to standard output without -o being given.
TEST(CliStandardStreams, StandardInputToStandardOutput)
{
    TempDir dir;
    const CliResult result = RunCli(dir.path(), {"--number", "-"}, "ab\r\ncd\r\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ab0000001\r\ncd0000002\r\n");
    // With no file read or written by name, the directory has to stay empty.
    EXPECT_EQ(FilesIn(dir.path()).size(), 0u);
}

TEST(CliStandardStreams, OutputToStandardOutput)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    const CliResult result = RunCli(dir.path(), {"-T", "anstoasc", "-o", "-", "K.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Both letters and the line end have the same codes in the two character sets, so the
    // translated text equals the input.
    EXPECT_EQ(result.out, "ab\r\n");
    // The one file is K.DAT itself; a Kc.dat next to it would make two.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);
}

TEST(CliJobs, SeveralInputsAtOnceAsOneByOne)
{
    TempDir together;
    TempDir alone;
    std::vector<std::string> names;
    for (int k = 1; k <= 5; ++k) {
        const std::string name = "IN" + std::to_string(k) + ".DAT";
        // Each input gets its own size, so outputs mixed up between inputs would show: IN1.DAT
        // starts with three letters, IN5.DAT with fifteen.
        const std::string bytes = std::string(static_cast<std::size_t>(k) * 3, 'a') + "\r\n" + "xy\r\n";
        together.write(name, bytes);
        alone.write(name, bytes);
        names.push_back(name);
        ASSERT_EQ(RunCli(alone.path(), {"-q", "--number", name}).status, 0);
    }
    // Five inputs with -j 3 are more than may run at once, so some of them have to wait for
    // another to finish.
    std::vector<std::string> arguments{"-q", "-j", "3", "--number"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const CliResult result = RunCli(together.path(), arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FilesIn(together.path()), FilesIn(alone.path()));
}

TEST(CliJobs, OneBadInputFailsTheRunAndTheOthersAreConverted)
{
    TempDir dir;
    dir.write("A.DAT", "ab\r\n");
    dir.write("C.DAT", "cd\r\n");
    // B.DAT is deliberately not written. It stands between two good inputs, so the run has to go
    // on past the failure as well as keep what came before it.
    const CliResult result = RunCli(dir.path(), {"-j", "2", "--number", "A.DAT", "B.DAT", "C.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("B.DAT: E/A-Fehler"), std::string::npos) << result.err;
    EXPECT_EQ(dir.read("Ac.dat"), "ab0000001\r\n");
    // The running number starts afresh for each input: the record of C.DAT is 0000001, not
    // 0000002.
    EXPECT_EQ(dir.read("Cc.dat"), "cd0000001\r\n");
}

// The steps build on one another: the first run finds no Kc.dat, the second is refused because of
// it, and the third replaces it with --force. Status 0 is a conversion, 1 a failed input, 2 wrong
// usage.
TEST(CliExitStatus, ConvertedRefusedAndBadUsage)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    EXPECT_EQ(RunCli(dir.path(), {"--number", "K.DAT"}).status, 0);
    // The real output is replaced by a marker, since a second conversion would write the same
    // bytes again and an overwrite could not be noticed.
    dir.write("Kc.dat", "old");
    const CliResult refused = RunCli(dir.path(), {"--number", "K.DAT"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "K.DAT: `Kc.dat´: Datei existent! Nicht überschrieben (--force ersetzt sie).\n");
    EXPECT_EQ(dir.read("Kc.dat"), "old");
    EXPECT_EQ(RunCli(dir.path(), {"--force", "--number", "K.DAT"}).status, 0);
    EXPECT_EQ(dir.read("Kc.dat"), "ab0000001\r\n");
    const CliResult usage = RunCli(dir.path(), {"--wrong", "K.DAT"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "zandor-convert: unbekannte Option --wrong (Hilfe: zandor-convert --help)\n");
    // --force is given so that the existing Kc.dat cannot be what fails the run: what remains is
    // that no option asks for a change.
    const CliResult nothing = RunCli(dir.path(), {"--force", "K.DAT"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "K.DAT: Nix zu tun!\n");
}

TEST(CliExitStatus, SplitFileThatExistsIsRefusedWithoutForce)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\n");
    // With one record per file the two records go to Kc1.dat and Kc2.dat. The name in the way
    // belongs to the second file, so a look at the first name alone would miss it.
    dir.write("Kc2.dat", "old");
    const CliResult result = RunCli(dir.path(), {"--split", "1", "K.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.read("Kc2.dat"), "old");
}

TEST(CliHelp, GermanHelpAndVersion)
{
    TempDir dir;
    const CliResult help = RunCli(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, HelpText());
    // rfind with position 0 tries a match at the very start and nowhere else, so a result of 0
    // means that the text begins with this string.
    EXPECT_EQ(help.out.rfind("Aufruf: zandor-convert [OPTION]... EINGABE...", 0), 0u);
    EXPECT_NE(help.out.find("Beendigungsstatus"), std::string::npos);
    const CliResult version = RunCli(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zandor-convert ", 0), 0u);
}

// One row of the table below. The message is a std::string because some rows build it from the
// path of the temporary directory, and it is searched for as a part since the system's own error
// text may follow it.
struct BadCase {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // a part of the message
};

// Each bad input: its message on standard error, and the directory as it was.
TEST(CliBadInput, MessageAndNothingWritten)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\ncd\r\n");
    // One byte short of the 256 that a code table must have.
    dir.write("SHORT.con", std::string(255, 'x'));
    // The first record takes bytes 0 to 5, so the second descriptor stands at byte 6. It claims 40
    // bytes where 7 are left: its own four and "xyz".
    dir.write("VB.DAT", rdw("AB") + word(40) + "xyz");
    // With its line end the record has 2002 bytes; a prefix of 20 and the 3 in the message make
    // 2025, above the limit of 2010.
    dir.write("LONG.DAT", std::string(2000, 'l') + "\r\n");
    ASSERT_EQ(::mkdir(dir.file("SUB.DAT").c_str(), 0755), 0);
    // Opening a named pipe for reading waits until somebody writes to it. A program that did not
    // refuse it would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("PIPE.DAT").c_str(), 0644), 0);
    // Rows with status 2 can be judged from the arguments alone; those with status 1 turn up once
    // an input is at hand. K.DAT has two records, so --part 1-3 and --cross 3 ask for one too
    // many, and a running number starting at 9999999 would need eight digits for the second
    // record.
    const std::vector<BadCase> cases{
        {"missing file", {"--number", "NONE.DAT"}, 1, "NONE.DAT: E/A-Fehler: " + dir.file("NONE.DAT") + ": "},
        {"directory", {"--number", "SUB.DAT"}, 1, "SUB.DAT: E/A-Fehler: "},
        {"named pipe", {"--number", "PIPE.DAT"}, 1, "PIPE.DAT: E/A-Fehler: "},
        {"table not 256 bytes", {"-T", "SHORT.con", "K.DAT"}, 1, "K.DAT: Codetabelle `SHORT.con´ hat 255 Bytes, nicht 256!"},
        {"RDW beyond the file", {"--rdw", "--number", "VB.DAT"}, 1,
         "VB.DAT: RDW bei Byte 6: Länge 40 reicht über das Dateiende hinaus!"},
        {"part reversed", {"--part", "5-2", "K.DAT"}, 2, "--part 5-2: Start_Satz > Stop_Satz!"},
        {"split 0", {"--split", "0", "K.DAT"}, 2, "--split 0: Split_Zahl muss größer als 0 sein"},
        {"unknown table", {"-T", "ebctoxyz", "K.DAT"}, 2, "-T ebctoxyz: unbekannte Codetabelle"},
        {"part beyond the records", {"--part", "1-3", "K.DAT"}, 1, "K.DAT: Start_Satz oder Stop_Satz > SatzZahl!"},
        {"running number beyond 7 digits", {"--number=9999999", "K.DAT"}, 1, "K.DAT: Startnummer zu groß!"},
        {"cross beyond the records", {"--cross", "3", "K.DAT"}, 1, "K.DAT: Querschnitt_Zahl > Satzanzahl!"},
        {"prefix too long for the record", {"--prefix", std::string(20, 'p'), "LONG.DAT"}, 1,
         "LONG.DAT: Einfügetext zu lang! Satzlänge 2002 + Text 20 + 3 > 2010 Bytes."},
        {"prefix longer than its text", {"--prefix", std::string(256, 'p'), "K.DAT"}, 2,
         "--prefix: Text länger als 255 Zeichen"},
        {"overlapping keep", {"--keep", "1-5,3-4", "--rdw", "VB.DAT"}, 2, "Bereiche 1-5 und 3-4 überlappen"},
        {"reversed keep", {"--keep", "5-1", "--rdw", "VB.DAT"}, 2, "ist umgekehrt"},
        {"split with an output name", {"--split", "1", "-o", "X.dat", "K.DAT"}, 2,
         "--split benennt seine Dateien wie das Fenster, ohne --output"},
        {"output = input", {"--number", "--force", "-o", "K.DAT", "K.DAT"}, 1, "Ausgabedatei = Eingabedatei"},
    };
    // Taken after all the inputs are in place and before the first run. The same snapshot serves
    // every row, so a file left behind by one row fails the rows after it too.
    const auto before = FilesIn(dir.path());
    for (const BadCase& c : cases) {
        const CliResult result = RunCli(dir.path(), c.arguments);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        // Wrong usage has a stricter form: exactly one line, which also points to --help.
        if (c.status == 2) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what;
            EXPECT_NE(result.err.find("--help"), std::string::npos) << c.what;
        }
        EXPECT_EQ(FilesIn(dir.path()), before) << c.what;
    }
}

TEST(CliBadInput, UnreadableFile)
{
    // Permission bits do not stop root from reading, so the refusal tested here would not come
    // about.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    ::chmod(dir.file("K.DAT").c_str(), 0);
    const CliResult result = RunCli(dir.path(), {"--number", "K.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("K.DAT: E/A-Fehler"), std::string::npos) << result.err;
    // The output must not even be created empty when the input cannot be opened.
    EXPECT_FALSE(platform::fileExists(dir.file("Kc.dat")));
}

TEST(CliBadInput, LastBlockCutShortWritesNothing)
{
    TempDir dir;
    // The first block is complete and takes 4 + 4 + 2 = 10 bytes, so the second starts at byte 10.
    // It claims 30 bytes where 9 are there. The good record before it must not leave a partial
    // output behind.
    dir.write("VB.DAT", bdw(rdw("AB")) + word(30) + rdw("C"));
    const CliResult result = RunCli(dir.path(), {"--bdw", "--number", "VB.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "VB.DAT: BDW bei Byte 10: Länge 30 reicht über das Dateiende hinaus!\n");
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);
}

// Ctrl-C is the window's Escape with the stop question answered Yes: the
// pass drops what it wrote and the input fails (in a process of its own, for
// the signal's handler).
TEST(CliInterruption, CtrlCStopsTheRunAsEscapeDoes)
{
    // The child is a copy of the whole test process. It reports through its exit status alone,
    // since a failed expectation recorded in it would not reach the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        TerminalScreen screen("K.DAT");
        TerminalObserver observer(screen, "K.DAT", false, false, {});
        // The check before the signal is the control: progress has to say "go on" and the screen
        // must not have failed yet, or the same checks after the signal would prove nothing.
        bool sound = observer.progress({}) && !screen.failed();
        // Has to come before the raise: by default SIGINT ends the process, and the parent would
        // then see a death by signal instead of an exit status.
        WatchInterruptions();
        ::raise(SIGINT);
        // The parts are evaluated from left to right, so failed() is looked at after the stop
        // question has been answered. _exit then leaves without running the exit handlers and
        // buffer flushes that the child inherited from the test program.
        sound = sound && !observer.progress({}) &&
                observer.ask(Question::StopConversion, "") == Answer::Yes && screen.failed();
        ::_exit(sound ? 0 : 1);
    }
    // Starts at a value that does not read as an exit with 0, so the expectation below fails too
    // if waitpid delivers nothing.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CliProgress, OneLineWithRecordsPercentSpeedAndTimeLeft)
{
    // The values are records, percent, MB/s and seconds left: 85.34 is cut to one decimal and 75
    // seconds read as 1:15. A negative time, as in the second line, leaves that part out.
    EXPECT_EQ(ProgressLine("K.DAT", {1200, 42, 85.34, 75}), "K.DAT: 1200 Sätze, 42 %, 85.3 MB/s, noch 1:15");
    EXPECT_EQ(ProgressLine("K.DAT", {0, 0, 0, -1}), "K.DAT: 0 Sätze, 0 %, 0.0 MB/s");
}

// Random small files and option sets: the input stays as it was, split files
// joined are the unsplit output, every selected record is written once, and
// with the same length for every record every line has one length.
TEST(CliProperties, RandomFilesAndOptions)
{
    // A new seed for each run widens the cover over time. The assertions print it, and putting
    // that number here repeats the failing case.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 25; ++round) {
        TempDir dir;
        const int count = 1 + static_cast<int>(random() % 9);
        const std::size_t length = 1 + random() % 6;
        // The bytes run from 0xC1 to 0xC9, the EBCDIC letters A to I. No zero or line-end byte can
        // arise among them, which the counting of lines by '\n' further down relies on.
        std::string records;
        for (int k = 0; k < count; ++k)
            for (std::size_t b = 0; b < length; ++b)
                records += static_cast<char>(0xC1 + random() % 9);
        const bool described = random() % 2 == 0;
        std::string file = records;
        // The same records, cut into slices of the fixed length with a descriptor before each, so
        // both forms of the file stand for the same data.
        if (described) {
            file.clear();
            for (int k = 0; k < count; ++k)
                file += rdw(records.substr(static_cast<std::size_t>(k) * length, length));
        }
        dir.write("IN.DAT", file);
        std::vector<std::string> options{"-q", "-t", "ebcdic", "-T", "ebctoans"};
        if (described)
            options.push_back("--rdw");
        else
            options.insert(options.end(), {"-f", std::to_string(length), "--crlf", "no"});
        int first = 1;
        int last = count;
        const bool parted = random() % 2 == 0;
        if (parted) {
            // Both ends stay within 1 to count, and last is not below first: with 5 records and
            // first = 4 the remainder is 0 or 1, so last is 4 or 5.
            first = 1 + static_cast<int>(random() % count);
            last = first + static_cast<int>(random() % (count - first + 1));
            options.insert(options.end(), {"--part", std::to_string(first) + "-" + std::to_string(last)});
        }
        const bool numbered = random() % 2 == 0;
        if (numbered)
            options.push_back("--number");
        if (random() % 2 == 0)
            options.insert(options.end(), {"--suffix", "S"});
        std::vector<std::string> whole = options;
        // The whole output gets a name of its own. Under the default name INc.dat it could stand
        // in the way of the split run, which is made without --force.
        whole.insert(whole.end(), {"-o", "WHOLE.txt", "IN.DAT"});
        const CliResult one = RunCli(dir.path(), whole);
        ASSERT_EQ(one.status, 0) << one.err << " seed " << seed;
        const std::string output = dir.read("WHOLE.txt");
        const std::size_t lines = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n'));
        // One line for each selected record. As last is at least first, this also rules out zero
        // lines before the division below.
        ASSERT_EQ(lines, static_cast<std::size_t>(last - first + 1)) << "seed " << seed;
        // Lines of one length make the total a multiple of their number: three records of 4 bytes
        // with the suffix give 3 * (4 + 1 + 2) = 21.
        ASSERT_EQ(output.size() % lines, 0u) << "seed " << seed;

        ASSERT_EQ(dir.read("IN.DAT"), file) << "seed " << seed;
        // The part is checked against each split file's records, and each
        // split file numbers its records from 1 again: only the others compare.
        if (parted || numbered)
            continue;
        // From one record per file up to all records in a single file.
        const int split = 1 + static_cast<int>(random() % count);
        std::vector<std::string> parts = options;
        parts.insert(parts.end(), {"--split", std::to_string(split), "IN.DAT"});
        const CliResult many = RunCli(dir.path(), parts);
        ASSERT_EQ(many.status, 0) << many.err << " seed " << seed;
        std::string joined;
        // Joins the numbered files in order and stops at the first number that is missing.
        for (int k = 1; platform::fileExists(dir.file("INc" + std::to_string(k) + ".dat")); ++k)
            joined += dir.read("INc" + std::to_string(k) + ".dat");
        // An output that was not divided has no number in its name, so the loop above joined
        // nothing and the text is read from INc.dat.
        if (!platform::fileExists(dir.file("INc1.dat")))
            joined = dir.read("INc.dat");
        ASSERT_EQ(joined, output) << "seed " << seed;
        ASSERT_EQ(dir.read("IN.DAT"), file) << "seed " << seed;
    }
}

} // namespace
