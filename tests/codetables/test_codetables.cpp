// Loading code tables from the start directory and the byte translations.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/appstate.h"
#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/errors.h"
#include "platform/filesys.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/tokens.h"

namespace fs = std::filesystem;

namespace {

// The length is passed along because a table may contain NUL bytes, which would end a plain C
// string early.
std::string bytesOf(const CodeTable& table)
{
    return {reinterpret_cast<const char*>(table.data()), table.size()};
}

CodeTable filled(unsigned char value)
{
    CodeTable table;
    table.fill(value);
    return table;
}

// A table that adds key to every byte: applying it twice would show as 2 * key.
CodeTable shifted(int key)
{
    CodeTable table;
    // The cast wraps at 256: with key 1, byte 255 becomes 0.
    for (int i = 0; i < 256; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i + key);
    return table;
}

// The files this process holds open inside dir.
std::vector<fs::path> openFilesIn(const fs::path& dir)
{
    // The links under /proc/self/fd hold resolved paths, so dir must be resolved as well or a
    // temporary directory behind a symbolic link would never match.
    const fs::path canonicalDir = fs::canonical(dir);
    std::vector<fs::path> open;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        // Links that cannot be read are skipped. Pipes, sockets and the descriptor of this very
        // listing have other parents and drop out here.
        if (!ec && target.parent_path() == canonicalDir)
            open.push_back(target.filename());
    }
    return open;
}

// Works with two temporary directories: tables are read from start, and the process is expected to
// stand in work after each call. The current directory belongs to the whole process, so TearDown
// puts the earlier one back.
class CodeTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetToStartValues(appState());
        appState().StartDir = start.path();
        appState().WorkDir = work.path();
        platform::setCurrentDir(work.path());
    }

    void TearDown() override
    {
        resetToStartValues(appState());
        (void)platform::trySetCurrentDir(previousDir);
    }

    // Asks the file system whether both are the same directory, so two spellings of one path count
    // as equal.
    [[nodiscard]] bool inWorkDir() const { return fs::equivalent(fs::current_path(), work.path()); }

    const std::string previousDir = platform::currentDir();
    ScriptedDialogs dialogs;
    TempDir start;
    TempDir work;
};

TEST_F(CodeTablesTest, LoadTakesExactlyTheFirst256BytesAndFillsShortFilesWith1A)
{
    struct Case {
        const char* what;
        std::string file;
        std::string expected;
    };
    // controls runs from 255 down to 0, and then the entries for LF, CR and 0x1A are set to CR, LF
    // and 0x1A. A read in text mode, or one that stops at 0x1A or NUL, would return something
    // else.
    std::string long300, short100, controls;
    for (int i = 0; i < 300; ++i)
        long300 += static_cast<char>(i * 7);
    for (int i = 0; i < 100; ++i)
        short100 += static_cast<char>(255 - i);
    for (int i = 0; i < 256; ++i)
        controls += static_cast<char>(255 - i);
    controls[0x0A] = '\x0D';
    controls[0x0D] = '\x0A';
    controls[0x1A] = '\x1A';

    // A short file is filled up to 256: 100 bytes are followed by 156 times 0x1A. From a long one
    // the last 44 bytes are ignored.
    const Case cases[] = {
        {"300 bytes", long300, long300.substr(0, 256)},
        {"100 bytes", short100, short100 + std::string(156, '\x1A')},
        {"empty file", "", std::string(256, '\x1A')},
        {"CR, LF, EOF and NUL entries", controls, controls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start.write("table.con", c.file);
        // Filled beforehand with a value that is not the padding, so an entry the load failed to
        // write would show as 0x55.
        CodeTable table = filled(0x55);
        platform::setCurrentDir(start.path());  // the caller may stand anywhere

        ASSERT_TRUE(LoadCodeTable("table.con", table));

        EXPECT_EQ(bytesOf(table), c.expected);
        EXPECT_EQ(appState().TableLoaded, 1);
        // A successful load leaves the file open; it is closed by the next load, by CloseTableFile
        // or by TranslateInsertText.
        EXPECT_TRUE(appState().TableFile.isOpen());
        EXPECT_TRUE(inWorkDir());
    }
}

TEST_F(CodeTablesTest, LoadReadsFromStartDirNotWorkDir)
{
    // The same name in both directories with different contents shows which of the two was read.
    start.write("x.con", std::string(256, 'S'));
    work.write("x.con", std::string(256, 'W'));
    CodeTable table{};

    ASSERT_TRUE(LoadCodeTable("x.con", table));

    EXPECT_EQ(bytesOf(table), std::string(256, 'S'));
}

TEST_F(CodeTablesTest, MissingFileLeavesTableUnchangedClosesTheOldFileAndReturnsToWorkDir)
{
    start.write("old.con", std::string(256, 'o'));
    work.write("new.con", std::string(256, 'w'));  // only StartDir counts
    CodeTable old{};
    // Leaves old.con open, so that the failing load below has a file to close.
    ASSERT_TRUE(LoadCodeTable("old.con", old));
    CodeTable table = filled(0x55);

    // A missing file is reported by false and not by an exception; the table passed in keeps its
    // contents.
    EXPECT_FALSE(LoadCodeTable("new.con", table));

    EXPECT_EQ(table, filled(0x55));
    EXPECT_EQ(appState().TableLoaded, 0);
    EXPECT_FALSE(appState().TableFile.isOpen());
    EXPECT_TRUE(openFilesIn(start.path()).empty());
    EXPECT_TRUE(inWorkDir());
}

TEST_F(CodeTablesTest, TwoLoadsInARowLeaveOnlyTheSecondFileOpen)
{
    start.write("a.con", std::string(256, 'a'));
    start.write("b.con", std::string(256, 'b'));
    AppState& s = appState();

    ASSERT_TRUE(LoadCodeTable("a.con", s.EbcToAnsTable));
    ASSERT_TRUE(LoadCodeTable("b.con", s.CustomerTable));

    // Loading b.con closed a.con, yet the first table keeps its bytes, since they were copied out
    // of the file.
    EXPECT_EQ(openFilesIn(start.path()), std::vector<fs::path>{"b.con"});
    EXPECT_EQ(s.TableLoaded, 1);
    EXPECT_EQ(bytesOf(s.EbcToAnsTable), std::string(256, 'a'));
    EXPECT_EQ(bytesOf(s.CustomerTable), std::string(256, 'b'));
    EXPECT_TRUE(inWorkDir());

    CloseTableFile();
    EXPECT_TRUE(openFilesIn(start.path()).empty());
    EXPECT_EQ(s.TableLoaded, 0);
}

TEST_F(CodeTablesTest, UnreachableDirectoriesEndTheCommandWithAnIoError)
{
    start.write("t.con", std::string(256, 't'));
    CodeTable table{};
    const std::string gone = work.file("gone");

    // The change into StartDir fails here, and the process must still stand in WorkDir afterwards.
    appState().StartDir = gone;
    EXPECT_THROW((void)LoadCodeTable("t.con", table), platform::IoError);
    EXPECT_TRUE(inWorkDir());

    appState().StartDir = start.path();
    // Now the table can be reached but the way back to WorkDir cannot, and that also ends in an
    // exception. TranslateRecord returns to WorkDir too and so fails in the same way.
    appState().WorkDir = gone;
    EXPECT_THROW((void)LoadCodeTable("t.con", table), platform::IoError);
    EXPECT_THROW(TranslateRecord(appState().RecBuf), platform::IoError);
}

// Every table adds its own key, so the result names the table that was used.
class TranslationTest : public CodeTablesTest {
protected:
    // The two buffers get different fill values, so a byte that was never written can be
    // recognised and assigned to its buffer.
    static constexpr unsigned char RecBufFill = 0xEE;
    static constexpr unsigned char RecBuf2Fill = 0xDD;
    // The keys in use run from 1 to 6, so -1 cannot be taken for one of them.
    static constexpr int Unchanged = -1;

    void SetUp() override
    {
        // Must come first: it resets the application state and would wipe out the tables set
        // below.
        CodeTablesTest::SetUp();
        AppState& s = appState();
        s.EbcToAnsTable = shifted(1);
        s.EbcToAscTable = shifted(2);
        s.AscToEbcTable = shifted(3);
        s.AnsToEbcTable = shifted(4);
        s.CustomerTable = shifted(5);
        s.TranReadTable = shifted(6);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<unsigned char>(i * 3 + 1);
        s.RecBuf.fill(RecBufFill);
        s.RecBuf2.fill(RecBuf2Fill);
    }

    // What a buffer holds after translating the first count bytes of from with
    // key (or leaving the buffer alone).
    static RecordBuffer expected(const RecordBuffer& from, std::size_t count, int key, unsigned char fill)
    {
        RecordBuffer result;
        result.fill(fill);
        // With Unchanged only the fill value remains. Otherwise, with a count of 12 and key 2, the
        // first source byte 1 becomes 3, and from index 12 on the fill stays.
        if (key != Unchanged) {
            for (std::size_t i = 0; i < count; ++i)
                result[i] = static_cast<unsigned char>(from[i] + key);
        }
        return result;
    }

    RecordBuffer source{};
};

TEST_F(TranslationTest, TranslateRecordPicksTheTableByRecTypeAndTransName)
{
    // The two keys name the table whose result is expected in RecBuf and in RecBuf2, or Unchanged
    // when that buffer must not be touched.
    struct Case {
        Flag dataOpen;
        Flag dbfOpen;
        const char* recType;
        const char* transName;
        int recBufKey;
        int recBuf2Key;
    };
    // With a data file open, an EBCDIC record always fills RecBuf2 through the ANSI table, while
    // TransName decides about RecBuf. With only a dBase file open, TransName decides about
    // RecBuf2. With both open, RecBuf2 ends with key 4 and not 1 + 4 = 5, so the last step reads
    // the source again and not the earlier result.
    const Case cases[] = {
        {1, 0, "EBCDIC", "NONE", Unchanged, 1},
        {1, 0, "EBCDIC", "EBCTOASC", 2, 1},
        {1, 0, "EBCDIC", "EBCTOANS", 1, 1},
        {1, 0, "ASCII", "ASCTOEBC", 3, Unchanged},
        {1, 0, "ANSI", "ANSTOEBC", 4, Unchanged},
        {1, 0, "ANSI", "CUSTOMER", 5, Unchanged},
        {1, 0, "ANSI", "ANSTOASC", Unchanged, Unchanged},
        {1, 0, "ASCII", "ASCTOANS", Unchanged, Unchanged},
        {1, 0, "ANSI", "TRANREAD", Unchanged, Unchanged},
        {0, 1, "ASCII", "ASCTOEBC", Unchanged, 3},
        {0, 1, "ANSI", "ANSTOEBC", Unchanged, 4},
        {0, 1, "ANSI", "CUSTOMER", Unchanged, 5},
        {0, 1, "ORIGINAL", "EBCTOANS", Unchanged, Unchanged},
        {1, 1, "EBCDIC", "ANSTOEBC", 4, 4},  // the dBase step runs last
        {0, 0, "EBCDIC", "EBCTOANS", Unchanged, Unchanged},
    };
    AppState& s = appState();
    s.RecLen = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recType) + " " + c.transName + " data=" + std::to_string(c.dataOpen) +
                     " dbf=" + std::to_string(c.dbfOpen));
        s.DataOpen = c.dataOpen;
        s.DbfOpen = c.dbfOpen;
        s.RecType = token<CharacterSet>(c.recType);
        s.TransName = token<Translation>(c.transName);
        // Filled again for each case, or the bytes of the case before would pass for a result of
        // this one.
        s.RecBuf.fill(RecBufFill);
        s.RecBuf2.fill(RecBuf2Fill);
        // Starts from the wrong directory, so that the check for WorkDir below proves the call
        // went back there.
        platform::setCurrentDir(start.path());

        TranslateRecord(source);

        EXPECT_EQ(s.RecBuf, expected(source, 12, c.recBufKey, RecBufFill));
        EXPECT_EQ(s.RecBuf2, expected(source, 12, c.recBuf2Key, RecBuf2Fill));
        EXPECT_TRUE(inWorkDir());
    }
}

TEST_F(TranslationTest, TranslateRecordReadsTheSourceBeforeOverwritingIt)
{
    AppState& s = appState();
    s.DataOpen = 1;
    s.RecType = CharacterSet::Ebcdic;
    s.TransName = Translation::EbcToAsc;
    s.RecLen = RecBufSize;
    // The source is one of the two targets, each in turn. If the first target were written before
    // the source had been read for the second, both keys would add up: RecBuf2 would show 3
    // instead of 1.
    for (RecordBuffer* buffer : {&s.RecBuf, &s.RecBuf2}) {
        SCOPED_TRACE(buffer == &s.RecBuf ? "RecBuf" : "RecBuf2");
        *buffer = source;

        TranslateRecord(*buffer);

        EXPECT_EQ(s.RecBuf, expected(source, RecBufSize, 2, 0));
        EXPECT_EQ(s.RecBuf2, expected(source, RecBufSize, 1, 0));
    }
}

TEST_F(TranslationTest, RecLenOutsideTheBuffersTranslatesNothingOrAtMostTheBuffers)
{
    struct Case {
        std::int32_t recLen;
        std::size_t translated;
    };
    // Zero and negative lengths translate nothing, and lengths above RecBufSize stop at the end of
    // the buffers.
    const Case cases[] = {{0, 0}, {-5, 0}, {RecBufSize, RecBufSize}, {RecBufSize + 1, RecBufSize}, {5000, RecBufSize}};
    AppState& s = appState();
    s.DataOpen = 1;
    s.RecType = CharacterSet::Ebcdic;
    s.TransName = Translation::EbcToAsc;
    for (const Case& c : cases) {
        SCOPED_TRACE("RecLen " + std::to_string(c.recLen));
        s.RecLen = c.recLen;
        s.RecBuf.fill(RecBufFill);
        s.RecBuf2.fill(RecBuf2Fill);

        TranslateRecord(source);
        EXPECT_EQ(s.RecBuf, expected(source, c.translated, 2, RecBufFill));
        EXPECT_EQ(s.RecBuf2, expected(source, c.translated, 1, RecBuf2Fill));

        // TranslateOnRead keeps to the same limits but goes through TranReadTable, hence key 6.
        s.RecBuf.fill(RecBufFill);
        TranslateOnRead(source);
        EXPECT_EQ(s.RecBuf, expected(source, c.translated, 6, RecBufFill));
    }
}

TEST_F(TranslationTest, TranslateOnReadRewritesRecBufInPlace)
{
    AppState& s = appState();
    s.RecLen = 7;
    s.RecBuf = source;
    platform::setCurrentDir(start.path());

    // Source and target are the same buffer here, and each byte must be translated just once.
    TranslateOnRead(s.RecBuf);

    RecordBuffer want = source;
    // Only the first RecLen bytes change: byte 0 goes from 1 to 7, while byte 7 keeps its 22.
    for (std::size_t i = 0; i < 7; ++i)
        want[i] = static_cast<unsigned char>(source[i] + 6);
    EXPECT_EQ(s.RecBuf, want);
    EXPECT_EQ(s.RecBuf2, expected(source, 0, Unchanged, RecBuf2Fill));
    EXPECT_TRUE(inWorkDir());
}

TEST_F(TranslationTest, TranslateDelimitersTranslatesEachChosenEbcdicDelimiterOnce)
{
    struct Case {
        const char* recType;
        const char* fieldDelim;
        unsigned char fieldCh;
        const char* textDelim;
        unsigned char textCh;
        unsigned char wantField;
        unsigned char wantText;
    };
    // A text delimiter is taken from TextDelim: in the first case TextDelimCh starts at 0x00 and
    // ends as 0x7F + 1 = 0x80. In a set other than EBCDIC it is taken over untranslated. A blank
    // or empty delimiter means none was chosen, and the byte already stored stays. The field
    // delimiter 0x6B becomes 0x6C; a second pass would give 0x6D.
    const Case cases[] = {
        {"EBCDIC", "\x6B", 0x6B, "\x7F", 0x00, 0x6C, 0x80},
        {"ANSI", ";", ';', "\"", 0x00, ';', '"'},
        {"EBCDIC", " ", 0x40, " ", 0x99, 0x40, 0x99},
        {"EBCDIC", "", 0x00, "", 0x99, 0x00, 0x99},
    };
    AppState& s = appState();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recType) + " field '" + c.fieldDelim + "' text '" + c.textDelim + "'");
        s.RecType = token<CharacterSet>(c.recType);
        s.FieldDelim = c.fieldDelim;
        s.FieldDelimCh = c.fieldCh;
        s.TextDelim = c.textDelim;
        s.TextDelimCh = c.textCh;
        platform::setCurrentDir(start.path());

        TranslateDelimiters();

        EXPECT_EQ(s.FieldDelimCh, c.wantField);
        EXPECT_EQ(s.TextDelimCh, c.wantText);
        EXPECT_TRUE(inWorkDir());
    }
}

class InsertTextTest : public CodeTablesTest {
protected:
    void SetUp() override
    {
        // Comes first, as it resets the state that is filled in below.
        CodeTablesTest::SetUp();
        AppState& s = appState();
        s.RecType = CharacterSet::Ebcdic;
        s.InsOn = 1;
        // The literal is split before the last letter because "e" is also a hex digit and would be
        // read as part of \xDF.
        const std::string text = "Gr\xF6\xDF" "e";  // "Größe" in Windows-1252
        std::copy(text.begin(), text.end(), s.InsText.begin());
        s.InsPos = 5;
        // Kept so that tests can show the text was left exactly as typed.
        entered = s.InsText;
    }

    // Copies the project's real table into StartDir, so the expected bytes are true EBCDIC codes.
    // A test that needs the table to be missing does not call this.
    void shipAnsToEbc() const
    {
        start.write("anstoebc.con", start.read(std::string(ZANDOR_DATA_DIR) + "/anstoebc.con"));
    }

    std::array<char, 256> entered{};
};

TEST_F(InsertTextTest, EbcdicPrefixIsTranslatedInAllItsCharactersTheFirstTime)
{
    shipAnsToEbc();
    AppState& s = appState();

    TranslateInsertText();

    // Five letters are translated, and the sixth byte is still NUL, so the work stops at InsPos.
    EXPECT_EQ(std::string(s.InsText.data(), 6), std::string("\xC7\x99\x6A\xA1\x85\0", 6));
    // Unlike LoadCodeTable alone, the call closes the table file when it is done.
    EXPECT_EQ(s.TableLoaded, 0);
    EXPECT_TRUE(openFilesIn(start.path()).empty());
    EXPECT_TRUE(inWorkDir());
}

TEST_F(InsertTextTest, NoEbcdicInsertLeavesTheTextButClosesAnOpenTable)
{
    shipAnsToEbc();
    struct Case {
        const char* recType;
        Flag insOn;
    };
    // Either condition is enough to leave the text alone: a record type other than EBCDIC, or
    // inserting switched off.
    const Case cases[] = {{"ANSI", 1}, {"ASCII", 1}, {"EBCDIC", 0}};
    AppState& s = appState();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recType) + " InsOn=" + std::to_string(c.insOn));
        // Opens a file that the call then has to close. It is loaded into CustomerTable, so
        // AnsToEbcTable stays all zero and shows below that no table was loaded for the text.
        ASSERT_TRUE(LoadCodeTable("anstoebc.con", s.CustomerTable));
        s.RecType = token<CharacterSet>(c.recType);
        s.InsOn = c.insOn;

        TranslateInsertText();

        EXPECT_EQ(s.InsText, entered);
        EXPECT_EQ(s.AnsToEbcTable, CodeTable{});
        EXPECT_EQ(s.TableLoaded, 0);
        EXPECT_TRUE(openFilesIn(start.path()).empty());
    }
}

TEST_F(InsertTextTest, MissingAnsToEbcTableIsReportedAndTheTextStaysAsEntered)
{
    // The message has to be announced before the call that shows it. The table was not put into
    // StartDir, so the load fails; the user is told, and the text stays untranslated.
    dialogs.expectMessageBox("`anstoebc.con` nicht gefunden! ", "ERROR");

    TranslateInsertText();

    EXPECT_TRUE(dialogs.allShown());
    EXPECT_EQ(appState().InsText, entered);
    EXPECT_EQ(appState().TableLoaded, 0);
    EXPECT_TRUE(inWorkDir());
}

} // namespace
