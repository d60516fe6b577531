// A record length raised after the scan, over random small variable files:
// the conversion writes every record that much wider and loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert/forms/rundialogobserver.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/recordingdisplay.h"
#include "input/scandatafile.h"
#include "state/appstate.h"
#include "support/datafiletest.h"

namespace {

using platform::MsgDlgType;

// Holds the records once and derives both the input file and the output expected from it, so the
// two can't drift apart.
struct VariableFile {
    std::vector<std::string> records;
    bool crLf = false;  // records end in CR LF, else in ";"
    bool runNumbers = false;

    [[nodiscard]] std::string bytes() const
    {
        std::string all;
        for (const std::string& record : records)
            all += record + (crLf ? "\r\n" : ";");
        return all;
    }
    // Every record filled up with blanks to width, its running number, CR LF.
    [[nodiscard]] std::string converted(std::size_t width) const
    {
        std::string all;
        for (std::size_t r = 0; r < records.size(); ++r) {
            // The subtraction is unsigned, so width must be at least longest(); the test passes
            // longest() plus the raise.
            all += records[r] + std::string(width - records[r].size(), ' ');
            if (runNumbers) {
                const std::string number = std::to_string(r + 1);
                // Numbers are padded to seven digits, so record 3 ends in "0000003". With at most
                // six records the padding length can't go below zero.
                all += std::string(7 - number.size(), '0') + number;
            }
            all += "\r\n";
        }
        return all;
    }
    [[nodiscard]] std::size_t longest() const
    {
        std::size_t longest = 0;
        for (const std::string& record : records)
            longest = std::max(longest, record.size());
        return longest;
    }
};

// Makes one to six records of 0 to 10 characters. The characters include a blank but no ";", CR or
// LF, so a record can't be split by its own data.
VariableFile randomFile(std::mt19937& random)
{
    VariableFile file;
    file.crLf = random() % 2 == 0;
    file.runNumbers = random() % 2 == 0;
    const int count = 1 + static_cast<int>(random() % 6);
    for (int r = 0; r < count; ++r) {
        std::string record(random() % 11, ' ');
        for (char& c : record)
            c = "ab c9"[random() % 5];
        file.records.push_back(record);
    }
    return file;
}

class RaisedLengthTest : public DataFileTest {
protected:
    // Opens the file as the open command does, raises the record length by
    // added, and converts it; returns the output.
    std::string convert(const VariableFile& file, std::int32_t added)
    {
        // The state is global, so what the round before left in it would otherwise reach this
        // scan.
        resetToStartValues(appState());
        AppState& s = appState();
        s.RecForm = RecordForm::Variable;
        s.RecDelim = file.crLf ? "\n" : ";";
        s.RecEnd = file.crLf ? RecordEnd::Yes : RecordEnd::No;
        choose("VAR.DAT", file.bytes());
        ScanDataFile();
        // The raise starts from the scan's own figure, which is not the longest record: "abc;"
        // measures 4. Raised by 2 to 6, it gives records of 3 + 2 = 5 characters before the number
        // and the CR LF.
        const std::int32_t measured = s.RecLen;
        RaiseRecordLength(measured + added);
        EXPECT_EQ(s.RecLen, measured + added);
        s.RunNoOn = file.runNumbers ? 1 : 0;
        s.RunNoStart = 1;
        s.OutFileName = "VARc.dat";
        // Without the old file, what is read back can only come from this round.
        std::filesystem::remove(dir.file("VARc.dat"));
        RecordingDisplay display;
        PrepareDataRunInWindow(display);
        dialogs.expectMessageDialog("DATDATEI FERTIG!", MsgDlgType::Information);
        EXPECT_EQ(RunDataPassInWindow(display, nullptr), PassEnd::Finished);
        dialogs.verify();
        // The scan leaves the input open, and the next round chooses VAR.DAT with new contents.
        s.DataFile.close();
        return dir.read("VARc.dat");
    }
};

TEST_F(RaisedLengthTest, EveryRecordIsWrittenAsMuchWiderAndWhole)
{
    // A fixed seed and plain remainders give the same 150 files with each standard library, so a
    // failing round can be repeated.
    std::mt19937 random(20);
    for (int round = 0; round < 150; ++round) {
        const VariableFile file = randomFile(random);
        // A raise of 0 is among the values and must leave the records at the longest one's width.
        const auto added = static_cast<std::int32_t>(random() % 12);
        SCOPED_TRACE(file.bytes() + " raised by " + std::to_string(added));
        EXPECT_EQ(convert(file, added), file.converted(file.longest() + static_cast<std::size_t>(added)));
        EXPECT_EQ(dir.read("VAR.DAT"), file.bytes());
    }
}

// Raising to the length already there changes nothing; the buffers bound the rest.
TEST_F(RaisedLengthTest, TheReadWindowStaysWithinTheRecordBuffers)
{
    AppState& s = appState();
    struct Case {
        std::int32_t recLen, readWindow, fixedWidth, raisedTo;
        std::int32_t wantWindow, wantWidth;
    };
    // Window and width grow by as much as the length does: from 10 to 2010 is 2000 more, so 9
    // becomes 2009 and 10 becomes 2010. A width of 0, as fixed files have, stays 0.
    for (const Case c : {Case{9, 9, 10, 9, 9, 10}, Case{9, 9, 10, 20, 20, 21}, Case{10, 9, 10, 2010, 2009, 2010},
                         Case{2000, 2000, 2001, 2010, 2010, 2011}, Case{12, 12, 0, 15, 15, 0}}) {
        s.RecLen = c.recLen;
        s.ReadWindow = c.readWindow;
        s.FixedWidth = c.fixedWidth;
        RaiseRecordLength(c.raisedTo);
        EXPECT_EQ(s.RecLen, c.raisedTo);
        EXPECT_EQ(s.ReadWindow, c.wantWindow);
        EXPECT_EQ(s.FixedWidth, c.wantWidth);
    }
}

} // namespace
