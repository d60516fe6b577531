// The structure scan as a value: over random small delimited files it finds
// the widths of a plain model, reads nothing of the program's state, and the
// state's scan keeps exactly what the value holds.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/scandatafile.h"
#include "state/appstate.h"
#include "structure/fieldstructure.h"
#include "structure/structurefromstate.h"
#include "support/datafiletest.h"

namespace {

class Quiet : public StructureScanDisplay {
public:
    void ShowMaxFieldCount(std::string_view) override {}
    void ShowRecordNo(std::int32_t) override {}
    void AddStatusLine(std::string_view) override {}
    void AddWidthLine(std::string_view line) override { widthLines.emplace_back(line); }
    void StopTimer() override {}
    void Tell(const StructureScanEvent& event) override { events.push_back(event.kind); }
    std::vector<std::string> widthLines;
    std::vector<StructureScanEvent::Kind> events;
};

// The widest field of each column, for records of LF-ended lines whose fields
// are separated by ';' and never empty, all with the same number of fields:
// a field is as wide as its bytes plus the delimiter before it (the first
// field: plus the record delimiter before it, from the second record on); the
// last field ends at the byte before the record delimiter, one short.
std::vector<std::int16_t> modelWidths(const std::vector<std::vector<std::string>>& records)
{
    std::vector<std::int16_t> widths;
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t f = 0; f < records[r].size(); ++f) {
            const std::size_t before = f > 0 || r > 0 ? 1 : 0;
            const std::size_t lastOne = f + 1 == records[r].size() ? 1 : 0;
            const auto width = static_cast<std::int16_t>(records[r][f].size() + before - lastOne);
            if (widths.size() <= f)
                widths.push_back(0);
            widths[f] = std::max(widths[f], width);
        }
    return widths;
}

class StructureValuesTest : public DataFileTest {};

TEST_F(StructureValuesTest, ValueScanFollowsTheModelAndTheStateKeepsIt)
{
    std::mt19937 random(6);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        resetToStartValues(appState());
        dialogs.beeps.clear();
        const std::size_t fields = 1 + random() % 5;
        std::vector<std::vector<std::string>> records(1 + random() % 8);
        std::string bytes;
        for (auto& record : records) {
            for (std::size_t f = 0; f < fields; ++f) {
                record.emplace_back(1 + random() % 6, static_cast<char>('a' + random() % 26));
                bytes += (f ? ";" : "") + record.back();
            }
            bytes += "\n";
        }
        AppState& s = appState();
        s.RecForm = RecordForm::Variable;
        choose("DATA.TXT", bytes);
        ScanDataFile();
        dialogs.beeps.clear();
        s.FieldDelim = ";";

        const StructureScanSettings settings = StructureScanSettingsFrom(s);
        // The value scan reads only its settings: the state may say anything meanwhile.
        AppState& state = appState();
        const std::int32_t recCount = state.RecCount;
        state.RecCount = 0;
        state.FieldDelim = "x";
        Quiet quiet;
        const FieldStructure found = ScanFieldStructure(settings, state.DataFile, quiet);
        EXPECT_EQ(state.RecCount, 0);
        EXPECT_EQ(state.FieldDelim, "x");
        state.RecCount = recCount;
        state.FieldDelim = ";";

        ASSERT_TRUE(found.written);
        const std::vector<std::int16_t> expected = modelWidths(records);
        EXPECT_EQ(found.Widths(), expected);
        std::int32_t sum = 0;
        std::vector<std::string> lines;
        for (const std::int16_t width : expected) {
            sum += width;
            lines.push_back(std::to_string(width));
        }
        EXPECT_EQ(found.recLen, sum);
        EXPECT_EQ(quiet.widthLines, lines);
        EXPECT_EQ(quiet.events.back(), StructureScanEvent::Written);
        EXPECT_EQ(state.DataFile.position(), 0);

        // The state's scan keeps what the value holds.
        Quiet shown;
        ASSERT_TRUE(ScanFieldStructure(shown));
        EXPECT_EQ(s.FieldWidths, found.widths);
        EXPECT_EQ(s.MaxFieldCount, found.maxFieldCount);
        EXPECT_EQ(s.RecLen, found.recLen);
        EXPECT_EQ(s.RecBuf, found.recBuf);
        EXPECT_EQ(s.FieldDelim, found.fieldDelim);
        EXPECT_EQ(s.FieldDelimCh, found.fieldDelimCh);
        EXPECT_EQ(s.ScanDone, 1);
        EXPECT_EQ(s.RecNo, 1);
        EXPECT_EQ(s.FilePos, 0);
        EXPECT_EQ(shown.widthLines, lines);
    }
}

TEST_F(StructureValuesTest, RefusalsAreToldAndFindNothing)
{
    StructureScanSettings settings;
    platform::ByteFile closed;
    Quiet quiet;
    const FieldStructure none = ScanFieldStructure(settings, closed, quiet);
    EXPECT_FALSE(none.written);
    EXPECT_EQ(quiet.events, std::vector{StructureScanEvent::NoDataFile});

    const std::string name = dir.write("SAME.std", "a;b\n");
    platform::ByteFile open;
    open.open(name);
    settings.dataOpen = true;
    settings.structFileName = name;
    Quiet same;
    EXPECT_FALSE(ScanFieldStructure(settings, open, same).written);
    EXPECT_EQ(same.events, std::vector{StructureScanEvent::SameAsInput});
    EXPECT_EQ(dir.read("SAME.std"), "a;b\n");
}

} // namespace
