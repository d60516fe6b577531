// Rules of the table handle over many small random tables, each written by a
// plain model writer: the handle gives back the model's figures, fields and
// records; a record split shows the model's values; two handles never share a
// figure; the table file is never changed; the pass keeps or leaves out the
// deleted records as asked; and a file cut short is a clear error and leaves
// no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/dbasepass.h"
#include "convert/recordingdisplay.h"
#include "dbase/dbasebrowse.h"
#include "dbase/dbasereader.h"
#include "dbase/dbasetable.h"
#include "dbasetest.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

constexpr std::uint32_t BaseSeed = 20261225;
constexpr int Cases = 400;
const char* const OutName = "OUT.dat";

struct ModelField {
    std::string name;
    char kind = 'C';
    int width = 1;
};

// A table as plain values: the version byte, the fields, and each record's
// deletion flag and data bytes.
struct ModelTable {
    unsigned char version = 3;
    std::vector<ModelField> fields;
    std::vector<char> flags;
    std::vector<std::string> data;

    [[nodiscard]] int recordLength() const
    {
        int length = 1;
        for (const ModelField& field : fields)
            length += field.width;
        return length;
    }
    [[nodiscard]] int headerLength() const
    {
        return version == 2 ? 521 : 32 + 32 * static_cast<int>(fields.size()) + 1;
    }
    [[nodiscard]] std::string record(std::size_t i) const { return flags[i] + data[i]; }
};

void putLittle(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file the model stands for, byte by byte as the two header layouts have it.
std::string write(const ModelTable& m)
{
    const bool old = m.version == 2;
    const std::size_t descriptorSize = old ? 16 : 32;
    std::string bytes(old ? 8 : 32, '\0');
    bytes[0] = static_cast<char>(m.version);
    const auto count = static_cast<std::uint32_t>(m.data.size());
    const auto length = static_cast<std::uint32_t>(m.recordLength());
    if (old) {
        putLittle(bytes, 1, count, 2);
        putLittle(bytes, 6, length, 2);
    } else {
        putLittle(bytes, 4, count, 4);
        putLittle(bytes, 8, static_cast<std::uint32_t>(m.headerLength()), 2);
        putLittle(bytes, 10, length, 2);
    }
    for (const ModelField& field : m.fields) {
        std::string descriptor(descriptorSize, '\0');
        descriptor.replace(0, field.name.size(), field.name);
        descriptor[11] = field.kind;
        descriptor[old ? 12 : 16] = static_cast<char>(field.width);
        bytes += descriptor;
    }
    bytes += '\x0D';
    bytes.resize(static_cast<std::size_t>(m.headerLength()), '\0');
    for (std::size_t i = 0; i < m.data.size(); ++i)
        bytes += m.record(i);
    return bytes;
}

ModelTable randomTable(std::mt19937& random)
{
    static const unsigned char versions[] = {2, 3, 0x83};
    static const std::string palette = std::string("AbcXyz 09.,-*\t", 14) + std::string(1, '\0') + "\x01\x81\xe4\xff";
    ModelTable m;
    m.version = versions[random() % 3];
    const int fieldCount = static_cast<int>(random() % 7);
    for (int f = 0; f < fieldCount; ++f)
        m.fields.push_back({"F" + std::to_string(f + 1), "CDLMN"[random() % 5], 1 + static_cast<int>(random() % 12)});
    const int records = static_cast<int>(random() % 9);
    for (int r = 0; r < records; ++r) {
        m.flags.push_back(random() % 3 == 0 ? '*' : ' ');
        std::string data;
        for (int i = 1; i < m.recordLength(); ++i)
            data += palette[random() % palette.size()];
        m.data.push_back(data);
    }
    return m;
}

// A record as the reader hands it out: zero bytes of the data read as blanks.
std::string handedOut(const ModelTable& m, std::size_t i)
{
    std::string record = m.record(i);
    std::replace(record.begin() + 1, record.end(), '\0', ' ');
    return record;
}

// A field's value as the browser shows it: up to its first zero byte.
std::string shownValue(const ModelTable& m, std::size_t record, std::size_t field)
{
    std::size_t at = 0;
    for (std::size_t f = 0; f < field; ++f)
        at += static_cast<std::size_t>(m.fields[f].width);
    const std::string value = m.data[record].substr(at, static_cast<std::size_t>(m.fields[field].width));
    return value.substr(0, value.find('\0'));
}

std::string text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Answers every question Yes and remembers the boxes and whether the run said it finished.
class PassScreen : public platform::UserInterface {
public:
    PassScreen() : m_previous(appState().UI) { appState().UI = this; }
    ~PassScreen() override { appState().UI = m_previous; }
    PassScreen(const PassScreen&) = delete;
    PassScreen& operator=(const PassScreen&) = delete;

    bool finished = false;
    std::vector<std::string> boxes;

    void messageBox(const std::string& text, const std::string&, platform::MsgIcon) override { boxes.push_back(text); }
    platform::MsgResult messageDialog(const std::string& text, platform::MsgDlgType, platform::MsgButtons) override
    {
        finished = finished || text == "DATDATEI FERTIG!";
        return platform::MsgResult::Yes;
    }
    std::string inputBox(const std::string&, const std::string&, const std::string& text) override { return text; }
    void beep(int) override {}
    bool escapeDown() override { return false; }

private:
    platform::UserInterface* m_previous;
};

class DbaseTableProperties : public DbaseTest {
protected:
    // Runs the pass over table into OUT.dat with the deleted records kept or left out.
    static bool convert(dbase::Table& table, bool keepDeleted, PassScreen& screen)
    {
        AppState& s = appState();
        s.UI = &screen;
        s.DbfOutFileName = OutName;
        s.KeepDeleted = keepDeleted ? 1 : 0;
        RecordingDisplay display;
        return RunDbasePassInWindow(table, display) == PassEnd::Finished;
    }

    void checkFigures(const ModelTable& m, const dbase::Table& t, std::size_t fileSize)
    {
        EXPECT_EQ(t.RecordCount, static_cast<std::int32_t>(m.data.size()));
        EXPECT_EQ(t.RecordLength, m.recordLength());
        EXPECT_EQ(t.HeaderLength, m.headerLength());
        EXPECT_EQ(t.HasMemo, m.version == 0x83);
        EXPECT_EQ(t.FileSize, static_cast<std::int64_t>(fileSize));
        ASSERT_EQ(t.Fields.size(), m.fields.size());
        int offset = 1;
        for (std::size_t f = 0; f < m.fields.size(); ++f) {
            EXPECT_EQ(t.Fields[f].Name, m.fields[f].name);
            EXPECT_EQ(t.Fields[f].Kind, m.fields[f].kind);
            EXPECT_EQ(t.Fields[f].Width, m.fields[f].width);
            EXPECT_EQ(t.Fields[f].Offset, offset);
            offset += m.fields[f].width;
        }
    }

    // Every record and every shown value, read in a random order.
    void checkRecords(const ModelTable& m, dbase::Table& t, std::mt19937& random)
    {
        std::vector<std::size_t> order(m.data.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        dbase::Record record;
        std::vector<dbase::ShownField> shown;
        for (const std::size_t i : order) {
            const auto n = static_cast<std::int32_t>(i + 1);
            ASSERT_EQ(dbase::ReadRecord(t, n, record), 0) << "record " << n;
            EXPECT_EQ(text(record.Bytes), handedOut(m, i));
            EXPECT_EQ(text(t.Buffer), m.record(i)) << "the buffer holds the record raw";
            EXPECT_EQ(record.Deleted(), m.flags[i] == '*');
            ASSERT_EQ(dbase::SplitRecord(t, n, false, shown), 0);
            ASSERT_EQ(shown.size(), m.fields.size());
            for (std::size_t f = 0; f < shown.size(); ++f) {
                EXPECT_EQ(shown[f].name, m.fields[f].name);
                EXPECT_EQ(shown[f].value, shownValue(m, i, f));
            }
        }
        EXPECT_EQ(dbase::ReadRecord(t, static_cast<std::int32_t>(m.data.size()) + 1, record),
                  dbase::RecordBeyondCount);
    }

    // The pass's lines: the data part of each record kept, with CR LF.
    void checkPass(const ModelTable& m, dbase::Table& t, bool keepDeleted)
    {
        std::string expected;
        for (std::size_t i = 0; i < m.data.size(); ++i)
            if (keepDeleted || m.flags[i] != '*')
                expected += handedOut(m, i).substr(1) + "\r\n";
        if (platform::fileExists(OutName))
            platform::deleteFile(OutName);
        PassScreen screen;
        const bool finished = convert(t, keepDeleted, screen);
        EXPECT_EQ(screen.finished, finished);
        if (!finished) {
            EXPECT_TRUE(m.data.empty()) << "only a table without records is refused";
            EXPECT_FALSE(platform::fileExists(OutName));
            return;
        }
        EXPECT_EQ(dir.read(OutName), expected);
    }

    // The file cut inside its records: the whole records still read, the
    // first cut one is an error that says so, and the pass writes nothing.
    void checkCutShort(const ModelTable& m, const std::string& bytes, std::mt19937& random)
    {
        if (m.data.empty())
            return;
        const auto header = static_cast<std::size_t>(m.headerLength());
        const std::size_t cut = header + random() % (bytes.size() - header);
        const std::string name = dir.write("CUT.DBF", bytes.substr(0, cut));
        dbase::Table t = dbase::OpenTable(name);
        const auto whole = static_cast<std::int32_t>((cut - header) / static_cast<std::size_t>(m.recordLength()));
        dbase::Record record;
        for (std::int32_t n = 1; n <= whole; ++n)
            ASSERT_EQ(dbase::ReadRecord(t, n, record), 0);
        EXPECT_EQ(dbase::ReadRecord(t, whole + 1, record), dbase::ReadBeyondEnd);
        EXPECT_EQ(dbase::ErrorText(dbase::ReadBeyondEnd), "Versucht hinter EOF zu lesen");

        if (platform::fileExists(OutName))
            platform::deleteFile(OutName);
        PassScreen screen;
        EXPECT_FALSE(convert(t, true, screen));
        EXPECT_FALSE(screen.finished);
        EXPECT_FALSE(platform::fileExists(OutName)) << "no output from a table cut short";
        const std::string message =
            "Satz " + std::to_string(whole + 1) + ": Versucht hinter EOF zu lesen! Konvertierung abgebrochen.";
        EXPECT_NE(std::find(screen.boxes.begin(), screen.boxes.end(), message), screen.boxes.end());

        // Cut inside the header, the file is no table at all.
        const std::string headerCut = dir.write("KOPF.DBF", bytes.substr(0, random() % header));
        EXPECT_THROW((void)dbase::OpenTable(headerCut), dbase::TableError);
    }

    void runCase(std::mt19937& random)
    {
        const ModelTable m = randomTable(random);
        const std::string bytes = write(m);
        const std::string name = dir.write("T.DBF", bytes);
        dbase::Table t = dbase::OpenTable(name);
        checkFigures(m, t, bytes.size());
        EXPECT_EQ(t.Position, 0) << "no record shown before the browser steps";
        // A second table open at the same time keeps its own figures and position.
        const ModelTable otherModel = randomTable(random);
        dbase::Table other = dbase::OpenTable(dir.write("U.DBF", write(otherModel)));
        (void)dbase::StepOpen(other);
        checkRecords(m, t, random);
        checkFigures(otherModel, other, write(otherModel).size());
        EXPECT_EQ(other.Position, otherModel.data.empty() ? 0 : 1);
        checkPass(m, t, random() % 2 == 0);
        checkCutShort(m, bytes, random);
        EXPECT_EQ(dir.read("T.DBF"), bytes) << "the table is never changed";
    }
};

TEST_F(DbaseTableProperties, RandomTablesReadBackAsWritten)
{
    for (int i = 0; i < Cases; ++i) {
        const std::uint32_t seed = BaseSeed + static_cast<std::uint32_t>(i);
        std::mt19937 random(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        runCase(random);
        if (HasFailure())
            return;
    }
}

} // namespace
