// zandor-convert and the records it writes: a fixed length given is the
// record length, EBCDIC fields are fitted, a short last record is written
// and said, and a file with more records than can be numbered is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "clirun.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

// "KUNDE" and the digits in EBCDIC (code page 500).
const std::string Kunde = "\xD2\xE4\xD5\xC4\xC5";
// The EBCDIC digits lie in one run from 0xF0 to 0xF9, so the offset from '0' is enough: "12" gives
// F1 F2. Only the characters 0 to 9 may be passed, since nothing else is mapped here.
std::string ebcdicDigits(const std::string& digits)
{
    std::string bytes;
    for (const char digit : digits)
        bytes += static_cast<char>(0xF0 + (digit - '0'));
    return bytes;
}

// One run with -f 10. The options may not be empty and their first entry matters: the test reads
// it to choose the code table, so an EBCDIC case has to start with "-t".
struct LengthCase {
    const char* what;
    std::string records;
    std::vector<std::string> options;
    std::string expected;
};

// The length given wins over whatever the first block looks like, and EBCDIC
// records have no line end unless one is asked for.
TEST(CliFixedLength, TheLengthGivenIsTheRecordLength)
{
    // Five letters and five digits make exactly the 10 bytes given with -f.
    const std::string first = Kunde + ebcdicDigits("00001");
    const std::string second = Kunde + ebcdicDigits("00002");
    // Again 10 bytes: 5 letters, 3 digits and the pair 00 0A. The length 2 has to be given,
    // because a string made from the literal alone would end at its zero byte and the record would
    // be 8 bytes long.
    const std::string withLineFeed = Kunde + ebcdicDigits("000") + std::string("\x00\x0A", 2);
    // The expected lines hold the record's text, a running number of seven digits and CR LF. In
    // the case with line ends, 8 data bytes and the two bytes 0D 25 make up the 10, so the length
    // given counts the line end too. In the ANSI case the LF is the third of 10 data bytes and
    // must not end the record.
    const std::vector<LengthCase> cases{
        {"plain records", first + second, {"-t", "ebcdic"}, "KUNDE000010000001\r\nKUNDE000020000002\r\n"},
        {"00 0A in record 1", withLineFeed + second, {"-t", "ebcdic"},
         "KUNDE000 ?0000001\r\nKUNDE000020000002\r\n"},
        {"line end asked for", first.substr(0, 8) + "\x0D\x25" + second.substr(0, 8) + "\x0D\x25",
         {"-t", "ebcdic", "--crlf", "yes"}, "KUNDE0000000001\r\nKUNDE0000000002\r\n"},
        {"ANSI record with an LF inside", std::string("ab\ncdefghiKLMNOPQRST"), {"--crlf", "no"},
         "ab\ncdefghi0000001\r\nKLMNOPQRST0000002\r\n"},
    };
    for (const LengthCase& c : cases) {
        TempDir dir;
        dir.write("K.DAT", c.records);
        std::vector<std::string> arguments = c.options;
        // EBCDIC cases go through ebctoans and the ANSI case through no table, so its LF has to
        // come out as it went in. With "-o -" the result is on standard output, and no output file
        // has to be read.
        arguments.insert(arguments.end(), {"-f", "10", "-T", c.options[0] == "-t" ? "ebctoans" : "none",
                                           "--number", "-o", "-", "K.DAT"});
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << c.what << ": " << result.err;
        // A copy, because the cases are const and one expected character is known only after
        // reading the table.
        std::string expected = c.expected;
        // The byte 0x0A is data: it becomes what the table makes of it.
        if (std::string(c.what) == "00 0A in record 1") {
            // The '?' in the expected text only holds a place. KUNDE fills 0 to 4, 000 fills 5 to
            // 7 and the zero byte comes out as a blank at 8, so 0x0A lands at index 9. Its image
            // is taken from the table file itself, so the test agrees with whatever that table
            // holds.
            const std::string table = platform::readFile(std::string(ZANDOR_DATA_DIR) + "/ebctoans.con");
            expected[9] = table.at(0x0A);
        }
        EXPECT_EQ(result.out, expected) << c.what;
    }
}

// The 00 0A after the first KUNDE could be taken for a line end. Without -f the run has to stop
// with status 1 and name the record length as what it lacks, not derive one from these 12 bytes.
TEST(CliFixedLength, EbcdicWithoutLengthAsksForOneInsteadOfGuessing)
{
    TempDir dir;
    dir.write("K.DAT", Kunde + std::string("\x00\x0A", 2) + Kunde);
    const CliResult result = RunCli(dir.path(), {"-t", "ebcdic", "-T", "ebctoans", "K.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Satz_Länge:"), std::string::npos) << result.err;
    // The one file is the input, so the refused run has left no output behind.
    EXPECT_EQ(FilesIn(dir.path()).size(), 1u);
}

// Fields of EBCDIC records: the scan and the fitting look at the same
// delimiter, so the records come out fitted, in the window as here.
TEST(CliFields, EbcdicRecordsAreFittedAsInTheWindow)
{
    // In EBCDIC these are the records "AB;CDE" and "FGHI;J": 5E is the semicolon between fields
    // and 25 ends a record. The widest first field has 4 characters and the widest second one 3,
    // so "AB" is filled to 4, a blank stands for the delimiter, and "J" is filled to 3.
    const std::string records = "\xC1\xC2\x5E\xC3\xC4\xC5\x25\xC6\xC7\xC8\xC9\x5E\xD1\x25";
    TempDir dir;
    dir.write("F.DAT", records);
    const CliResult result =
        RunCli(dir.path(), {"-t", "ebcdic", "-v", "x25", "--fields", "x5E", "-T", "ebctoans", "F.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(dir.read("Fc.dat"), "AB   CDE\r\nFGHI J  \r\n");

    // The window's pass gets a directory of its own, because both ways write the name Fc.dat and
    // would otherwise meet in one place.
    TempDir window;
    window.write("F.DAT", records);
    RunWindowPass(window.path(), "F.DAT",
                  [](AnsweringScreen&) {
                      // The same record form as "-t ebcdic -v x25" above. Both passes have to be
                      // given matching settings, or the comparison at the end says nothing.
                      AppState& s = appState();
                      s.RecType = CharacterSet::Ebcdic;
                      s.RecForm = RecordForm::Variable;
                      s.RecEnd = RecordEnd::No;
                      s.RecDelim = "\x25";
                  },
                  [](AnsweringScreen&) {
                      AppState& s = appState();
                      // A failed ASSERT leaves only this lambda, not the test. The settings below
                      // would then be missing, and the comparison at the end would run all the
                      // same.
                      ASSERT_TRUE(LoadCodeTable("ebctoans.con", s.EbcToAnsTable));
                      s.TransName = Translation::EbcToAns;
                      s.MakeFix = 1;
                      s.FieldDelim = "\x5E";
                      s.FieldDelimOn = 1;
                  });
    // The command line's output was checked against the literal above, so this equality ties the
    // window's output to the same text.
    EXPECT_EQ(window.read("Fc.dat"), dir.read("Fc.dat"));
}

// A run by name whose output file and whole standard error are both compared. An empty text in
// said therefore demands silence, it does not skip the check.
struct ShortCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    std::string expected;
    std::string said;  // on standard error, empty for nothing
};

TEST(CliShortRecord, TrailingBytesAreALastShortRecordAndSaid)
{
    const std::string said = "K.DAT: Letzter Satz kürzer als die Satzlänge: ";
    // The count in the message is what remains after the whole records: 7 bytes in records of 3
    // leave 7 - 2 * 3 = 1. For lines it is the length of the unended one, 3 for "xyz". The short
    // record still gets its number or suffix and a line end, but no filling. The last case divides
    // evenly and must say nothing.
    const std::vector<ShortCase> cases{
        {"fixed without line end", "abcdefg", {"-f", "3", "--crlf", "no", "--number"},
         "abc0000001\r\ndef0000002\r\ng0000003\r\n", said + "1 Bytes!\n"},
        {"lines with a last one unended", "ab\r\ncd\r\nxyz", {"--number"}, "ab0000001\r\ncd0000002\r\nxyz0000003\r\n",
         said + "3 Bytes!\n"},
        {"suffix and the short one", "abcde", {"-f", "2", "--crlf", "no", "--suffix", "S"}, "abS\r\ncdS\r\neS\r\n",
         said + "1 Bytes!\n"},
        {"whole records", "abcdef", {"-f", "3", "--crlf", "no", "--number"}, "abc0000001\r\ndef0000002\r\n", ""},
    };
    for (const ShortCase& c : cases) {
        TempDir dir;
        dir.write("K.DAT", c.bytes);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("K.DAT");
        const CliResult result = RunCli(dir.path(), arguments);
        EXPECT_EQ(result.status, 0) << c.what << ": " << result.err;
        // No -o is given, so the output goes under the name made from the input's, K.DAT to
        // Kc.dat.
        EXPECT_EQ(dir.read("Kc.dat"), c.expected) << c.what;
        EXPECT_EQ(result.err, c.said) << c.what;
    }
}

// 1000 = 12 * 80 + 40, so there are 13 records and the last has 40 bytes. The lines are taken
// apart again and their data joined, which shows a byte lost, doubled or moved anywhere in the
// file.
TEST(CliShortRecord, AThousandBytesInRecordsOfEightyLoseNothing)
{
    TempDir dir;
    std::string bytes;
    // The alphabet's 26 letters do not divide 80, so neighbouring records differ and a swapped or
    // repeated one shows. Letters also keep CR LF out of the data.
    for (int k = 0; k < 1000; ++k)
        bytes += static_cast<char>('a' + k % 26);
    dir.write("K.DAT", bytes);
    const CliResult result = RunCli(dir.path(), {"-f", "80", "--crlf", "no", "-T", "none", "--number", "K.DAT"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "K.DAT: Letzter Satz kürzer als die Satzlänge: 40 Bytes!\n");
    const std::string output = dir.read("Kc.dat");
    std::string data;
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find("\r\n", start);
        // Each line ends in seven digits before its CR LF, and the 7 takes them off. This holds
        // only while the running number has seven digits.
        data += output.substr(start, end - start - 7);
        start = end + 2;
    }
    EXPECT_EQ(data, bytes);
    // 49 is the last line in full: 40 data bytes, 7 digits and 2 bytes of line end. The short
    // record starts at byte 12 * 80 = 960 and carries number 13.
    EXPECT_EQ(output.substr(output.size() - 49), bytes.substr(960) + "0000013\r\n");
}

// Random fixed files of any size and a random length: every byte comes out
// once, in order, in as many records as the length makes of the file with its
// short last one; split files joined give the unsplit output; the input stays.
TEST(CliShortRecord, PropertiesOverRandomFiles)
{
    // A new seed for every run, printed with the failures below. Putting it here as a constant
    // repeats the same files.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        // Lengths run from 1 to 7 and sizes from 0 to 39, so empty files, files shorter than one
        // record and files that divide evenly all can occur.
        const std::size_t length = 1 + random() % 7;
        std::string bytes(random() % 40, ' ');
        for (char& b : bytes)
            b = static_cast<char>('A' + random() % 26);
        dir.write("IN.DAT", bytes);
        // The data are capital letters only, so the suffix "|" with its CR LF cannot occur within
        // a record and marks each line's end without doubt.
        const std::vector<std::string> options{"-q", "-f", std::to_string(length), "--crlf", "no", "--suffix", "|"};
        std::vector<std::string> whole = options;
        whole.insert(whole.end(), {"-o", "WHOLE.txt", "IN.DAT"});
        const CliResult one = RunCli(dir.path(), whole);
        if (bytes.empty()) {
            // An empty file has no records: nothing to do for the run's checks.
            continue;
        }
        ASSERT_EQ(one.status, 0) << one.err << " seed " << seed;
        const std::string output = dir.read("WHOLE.txt");
        std::string data;
        std::size_t lines = 0;
        for (std::size_t start = 0; start < output.size(); ++lines) {
            const std::size_t end = output.find("|\r\n", start);
            ASSERT_NE(end, std::string::npos) << "seed " << seed;
            data += output.substr(start, end - start);
            start = end + 3;
        }
        ASSERT_EQ(data, bytes) << "seed " << seed;
        // The division rounded up: 10 bytes in records of 3 give (10 + 3 - 1) / 3 = 4 lines, the
        // last with one byte.
        ASSERT_EQ(lines, (bytes.size() + length - 1) / length) << "seed " << seed;
        // At least 1 and at most the number of lines. An empty file never gets here, so lines is
        // not zero and the remainder is defined.
        const std::size_t split = 1 + random() % lines;
        std::vector<std::string> parts = options;
        parts.insert(parts.end(), {"--split", std::to_string(split), "IN.DAT"});
        const CliResult many = RunCli(dir.path(), parts);
        ASSERT_EQ(many.status, 0) << many.err << " seed " << seed;
        std::string joined;
        // The split files are numbered from 1 without gaps, so the first name not found ends the
        // loop. Joining them in number order matters, as the result is compared byte by byte.
        for (int k = 1; platform::fileExists(dir.file("INc" + std::to_string(k) + ".dat")); ++k)
            joined += dir.read("INc" + std::to_string(k) + ".dat");
        // Where no numbered file was written, the whole output is expected under the plain name
        // INc.dat.
        if (!platform::fileExists(dir.file("INc1.dat")))
            joined = dir.read("INc.dat");
        ASSERT_EQ(joined, output) << "seed " << seed;
        ASSERT_EQ(dir.read("IN.DAT"), bytes) << "seed " << seed;
    }
}

// 2^31 - 1 records of one byte (a sparse file): more than the records can be
// numbered by, refused before anything is written.
TEST(CliRecordCount, MoreRecordsThanCanBeNumberedAreRefusedBeforeWriting)
{
    TempDir dir;
    dir.write("BIG.DAT", "a");
    // Growing the file by its size alone writes no data. The shift is made in uintmax_t because
    // 2^31 does not fit a 32-bit int. Records of one byte then make 2147483648 of them, two more
    // than the limit named in the message.
    std::filesystem::resize_file(dir.file("BIG.DAT"), std::uintmax_t{1} << 31);
    const CliResult result = RunCli(dir.path(), {"-f", "1", "--crlf", "no", "--number", "BIG.DAT"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "BIG.DAT: Die Datei hat 2147483648 Sätze, mehr als 2147483646! Nicht konvertiert.\n");
    EXPECT_FALSE(platform::fileExists(dir.file("BIGc.dat")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("BIG.DAT")), std::uintmax_t{1} << 31);
}

} // namespace

namespace {

// A descriptor word as each variant writes it.
struct WordVariant {
    const char* what;
    std::vector<std::string> options;
    // The low byte of the length comes first.
    bool littleEndian;
    // The length counts the record's bytes only, not the four of the word itself.
    bool payload;
};

// Puts a word of four bytes before each record: the length in two bytes, then two zero bytes. "AB"
// is 00 06 00 00 with the word counted, 00 02 00 00 without it and 06 00 00 00 in little-endian.
// Lengths over 65535 would lose their upper bits here, so records have to stay below that.
std::string described(const std::vector<std::string>& records, const WordVariant& v)
{
    std::string file;
    for (const std::string& record : records) {
        const std::size_t length = record.size() + (v.payload ? 0 : 4);
        const char high = static_cast<char>(length >> 8);
        const char low = static_cast<char>(length & 0xFF);
        // The braces make a string of exactly four characters, so the zero bytes are kept.
        file += v.littleEndian ? std::string{low, high, '\0', '\0'} : std::string{high, low, '\0', '\0'};
        file += record;
    }
    return file;
}

// The first option of every variant has to be "--rdw", because the random test puts "--bdw" in its
// place to read the same words as blocks.
const std::vector<WordVariant> Variants{
    {"big-endian with the word", {"--rdw"}, false, false},
    {"little-endian", {"--rdw", "--rdw-le"}, true, false},
    {"without the word", {"--rdw", "--rdw-payload"}, false, true},
    {"little-endian without the word", {"--rdw", "--rdw-le", "--rdw-payload"}, true, true},
};

// Every variant of the words gives the records back, one a line, up to the
// 32760 bytes a host writes; longer ones are refused before writing.
TEST(CliDescriptorVariants, EveryVariantGivesTheRecordsUpTo32760Bytes)
{
    // The empty record has to come back as an empty line, and the one of 32760 bytes is the
    // longest allowed. "C" after it shows that reading goes on at the right place.
    const std::vector<std::string> records{"AB", "", std::string(32760, 'x'), "C"};
    std::string expected;
    for (const std::string& record : records)
        expected += record + "\r\n";
    for (const WordVariant& v : Variants) {
        TempDir dir;
        dir.write("VB.DAT", described(records, v));
        std::vector<std::string> arguments = v.options;
        arguments.insert(arguments.end(), {"-o", "-", "VB.DAT"});
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << v.what << ": " << result.err;
        EXPECT_EQ(result.out, expected) << v.what;
        // The same through standard input.
        std::vector<std::string> streamed = v.options;
        streamed.push_back("-");
        EXPECT_EQ(RunCli(dir.path(), streamed, dir.read("VB.DAT")).out, expected) << v.what;

        // One byte over the limit, after a record that is in order. The missing output file shows
        // that the lengths are checked through before the first record is written.
        dir.write("LONG.DAT", described({"AB", std::string(32761, 'y')}, v));
        std::vector<std::string> tooLong = v.options;
        tooLong.insert(tooLong.end(), {"--number", "LONG.DAT"});
        const CliResult refused = RunCli(dir.path(), tooLong);
        EXPECT_EQ(refused.status, 1) << v.what;
        EXPECT_EQ(refused.err, "LONG.DAT: Satzlänge > 32760 gefunden!\n") << v.what;
        EXPECT_FALSE(platform::fileExists(dir.file("LONGc.dat"))) << v.what;
    }
}

// Random records in a random variant, some in blocks: the lines are the records.
TEST(CliDescriptorVariants, RandomRecordsComeBackAsLines)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        const WordVariant& v = Variants[random() % Variants.size()];
        // Zero to five records of 0 to 299 bytes. Even all five with their words stay far below
        // what the two length bytes can hold, also when they are put into one block.
        std::vector<std::string> records(random() % 6);
        std::string expected;
        for (std::string& record : records) {
            record.assign(random() % 300, ' ');
            for (char& b : record)
                b = static_cast<char>('a' + random() % 26);
            expected += record + "\r\n";
        }
        std::string file = described(records, v);
        std::vector<std::string> arguments = v.options;
        // A file without records stays as it is, because a block around nothing would no longer be
        // an empty file.
        if (random() % 2 == 0 && !file.empty()) {
            // One block of them all, its word written the same way.
            file = described({file}, v);
            arguments[0] = "--bdw";
        }
        TempDir dir;
        dir.write("VB.DAT", file);
        arguments.insert(arguments.end(), {"-q", "-o", "-", "VB.DAT"});
        const CliResult result = RunCli(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << v.what << ": " << result.err << " seed " << seed;
        ASSERT_EQ(result.out, expected) << v.what << " seed " << seed;
        ASSERT_EQ(dir.read("VB.DAT"), file) << "seed " << seed;
    }
}

// The two options only change how descriptor words are read. Without --rdw or --bdw they have
// nothing to act on, and the run ends as a usage error with status 2.
TEST(CliDescriptorVariants, VariantsOnlyWithDescriptorWords)
{
    TempDir dir;
    dir.write("K.DAT", "ab\r\n");
    for (const char* option : {"--rdw-le", "--rdw-payload"}) {
        const CliResult result = RunCli(dir.path(), {option, "--number", "K.DAT"});
        EXPECT_EQ(result.status, 2) << option;
        EXPECT_NE(result.err.find("--rdw-le und --rdw-payload nur mit --rdw oder --bdw"), std::string::npos)
            << result.err;
    }
}

} // namespace
