// The layout pass over random fixed and line files: every record of the file
// goes out once, in order, as the decoder and writer make it of that record
// alone (a plain model that cuts the file itself); a stopped run leaves the
// older output as it was.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/layoutpass.h"
#include "layout/layoutchoice.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "recordingdisplay.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

namespace {

using platform::MsgDlgType;
using platform::MsgResult;

const char* const Books[] = {
    "       01  R.\n           05  A  PIC X(3).\n           05  B  PIC S9(3) COMP-3.\n",
    "       01  R.\n           05  A  PIC S9(4) COMP.\n           05  B  PIC 9(3).\n           05  C  PIC X.\n",
    "       01  R.\n           05  N  PIC 9.\n           05  T  OCCURS 0 TO 3 DEPENDING ON N.\n"
    "              10  V  PIC S9(2)V9 COMP-3.\n",
};

// The file cut into records as a person reads it: fixed pieces (the last
// maybe short), or lines without their LF and a CR before it.
std::vector<std::string> cut(const std::string& file, bool variable, std::size_t recLen)
{
    std::vector<std::string> records;
    if (!variable) {
        for (std::size_t at = 0; at < file.size(); at += recLen)
            records.push_back(file.substr(at, recLen));
        return records;
    }
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t lf = file.find('\n', at);
        std::string line = file.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
        if (lf != std::string::npos && !line.empty() && line.back() == '\r')
            line.pop_back();
        records.push_back(line);
        at = lf == std::string::npos ? file.size() : lf + 1;
    }
    return records;
}

std::string model(const layout::ChosenLayout& chosen, layout::OutputFormat format, const std::vector<std::string>& records,
                  bool variable, std::int64_t& invalid)
{
    layout::RecordDecoder decoder(layout::LayoutTable(chosen), layout::LayoutOptions(chosen));
    layout::WriterOptions options;
    options.format = format;
    const auto writer = layout::MakeRecordWriter(layout::LayoutTable(chosen), options);
    std::string out;
    writer->header(out);
    for (const std::string& record : records) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
        decoder.decode({bytes, record.size()}, variable);
        invalid += static_cast<std::int64_t>(decoder.invalid().size());
        writer->record(decoder, out);
    }
    return out;
}

TEST(LayoutPassProperty, EveryRecordGoesOutOnceInOrderAsTheModelWritesIt)
{
    ScriptedDialogs dialogs;
    TempDir work;
    std::mt19937 rng(20261225);
    const layout::OutputFormat formats[] = {layout::OutputFormat::Csv, layout::OutputFormat::Jsonl,
                                            layout::OutputFormat::Text};
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const std::string book = work.write("R.cpy", Books[rng() % std::size(Books)]);
        const auto chosen = layout::LoadLayout(book, rng() % 2 ? "037" : "ascii", CharacterSet::Ebcdic);
        const bool variable = rng() % 2 == 0;
        const std::size_t recLen = 1 + rng() % 12;
        // Now and then a file past the pass's read buffer of 1 MiB.
        const std::size_t size = round % 40 == 0 ? (std::size_t{1} << 20) + rng() % 5000 : rng() % 200;
        std::string file(size, '\0');
        // Bytes near the packed and zoned digits, line ends now and then.
        const unsigned char alphabet[] = {0x00, 0x01, 0x12, 0x3C, 0x5D, 0xF1, 0xF9, 0xC1, 0x40, '\r', '\n', 0x2C};
        for (char& c : file)
            c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        const std::string input = work.write("IN.DAT", file);
        const std::string output = work.path() + "/OUT.csv";
        std::remove(output.c_str());

        LayoutPassSettings settings;
        settings.inputName = input;
        settings.outFileName = output;
        settings.variable = variable;
        settings.recLen = static_cast<std::int32_t>(recLen);
        settings.recCount = static_cast<std::int64_t>(size / recLen);
        settings.format = formats[rng() % 3];
        platform::ByteFile in;
        in.open(input);
        RecordingDisplay display;
        dialogs.expectMessageDialog("", MsgDlgType::Information);
        const LayoutPassResult result = RunLayoutPass(*chosen, settings, in, display);
        dialogs.verify();

        const std::vector<std::string> records = cut(file, variable, recLen);
        std::int64_t invalid = 0;
        EXPECT_EQ(result.end, PassEnd::Finished);
        EXPECT_EQ(result.records, static_cast<std::int64_t>(records.size()));
        EXPECT_EQ(work.read("OUT.csv"), model(*chosen, settings.format, records, variable, invalid));
        EXPECT_EQ(result.invalidFields, invalid);
        EXPECT_EQ(work.read("IN.DAT"), file);
        EXPECT_EQ(display.stops, 1);
    }
}

TEST(LayoutPassProperty, AStopAtAnyRecordLeavesTheOlderOutput)
{
    ScriptedDialogs dialogs;
    TempDir work;
    std::mt19937 rng(7);
    const std::string book = work.write("R.cpy", Books[0]);
    const auto chosen = layout::LoadLayout(book, "037", CharacterSet::Ebcdic);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t records = 1 + static_cast<std::int64_t>(rng() % 30);
        const std::string input = work.write("IN.DAT", std::string(static_cast<std::size_t>(records) * 5, '\xF1'));
        const std::string output = work.write("OUT.csv", "old");
        LayoutPassSettings settings;
        settings.inputName = input;
        settings.outFileName = output;
        settings.recLen = 5;
        settings.recCount = records;
        settings.format = layout::OutputFormat::Csv;
        platform::ByteFile in;
        in.open(input);
        RecordingDisplay display;
        dialogs.escape = true;
        dialogs.expectMessageDialog("Datei existent! Überschreiben?", MsgDlgType::Warning, MsgResult::Yes);
        const std::int64_t noes = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(records));
        for (std::int64_t k = 0; k < noes; ++k)
            dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::No);
        dialogs.expectMessageDialog("STOP KONVERTIERUNG?", MsgDlgType::Warning, MsgResult::Yes);
        const LayoutPassResult result = RunLayoutPass(*chosen, settings, in, display);
        dialogs.verify();
        EXPECT_EQ(result.end, PassEnd::Stopped);
        EXPECT_EQ(work.read("OUT.csv"), "old");
        EXPECT_TRUE(display.written.empty());
    }
}

} // namespace
