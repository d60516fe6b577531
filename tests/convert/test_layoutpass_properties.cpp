// The layout pass over random fixed and line files with an observer that
// answers at random: a finished run writes every record of the file once, in
// order, as the decoder and writer make it of that record alone (a plain
// model that cuts the file itself); a stopped or declined one leaves the
// older output as it was, and the input is never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/layoutpass.h"
#include "layout/layoutchoice.h"
#include "layout/recorddecode.h"
#include "layout/recordwriters.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/tempdir.h"

namespace {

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

// An observer that answers at random and keeps what it was told.
class RandomObserver : public PassObserver {
public:
    explicit RandomObserver(std::mt19937& rng, int stopOdds) : m_rng(rng), m_stopOdds(stopOdds) {}

    bool progress(const Progress& p) override
    {
        done.push_back(p.recordsDone);
        return m_stopOdds == 0 || m_rng() % m_stopOdds != 0;
    }
    Answer ask(Question question, const std::string&) override
    {
        const Answer answer = m_rng() % 2 ? Answer::Yes : Answer::No;
        asked.push_back({question, answer});
        return answer;
    }
    void report(const Event& event) override { events.push_back(event.kind); }

    std::vector<std::int64_t> done;
    std::vector<std::pair<Question, Answer>> asked;
    std::vector<EventKind> events;

private:
    std::mt19937& m_rng;
    int m_stopOdds;
};

bool said(const RandomObserver& o, Question question, Answer answer)
{
    return std::find(o.asked.begin(), o.asked.end(), std::pair{question, answer}) != o.asked.end();
}

TEST(LayoutPassProperty, EveryRecordGoesOutOnceInOrderAsTheModelWritesIt)
{
    TempDir work;
    std::mt19937 rng(20261225);
    const layout::OutputFormat formats[] = {layout::OutputFormat::Csv, layout::OutputFormat::Jsonl,
                                            layout::OutputFormat::Text};
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const std::string book = work.write("R.cpy", Books[rng() % std::size(Books)]);
        LayoutPassSettings settings;
        settings.layout = layout::LoadLayout(book, rng() % 2 ? "037" : "ascii", CharacterSet::Ebcdic);
        settings.variable = rng() % 2 == 0;
        settings.recLen = static_cast<std::int32_t>(1 + rng() % 12);
        settings.format = formats[rng() % 3];
        settings.progressInterval = std::chrono::milliseconds(0);
        // Now and then a file past the pass's read buffer of 1 MiB.
        const std::size_t size = round % 50 == 0 ? (std::size_t{1} << 20) + rng() % 5000 : rng() % 200;
        std::string file(size, '\0');
        // Bytes near the packed and zoned digits, line ends now and then.
        const unsigned char alphabet[] = {0x00, 0x01, 0x12, 0x3C, 0x5D, 0xF1, 0xF9, 0xC1, 0x40, '\r', '\n', 0x2C};
        for (char& c : file)
            c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        settings.inputName = work.write("IN.DAT", file);
        settings.recCount = static_cast<std::int64_t>(size) / settings.recLen;
        // Half the runs find an older output and are asked about it; some are asked to stop.
        const bool older = rng() % 2 == 0;
        const std::string output = older ? work.write("OUT.csv", "old") : work.path() + "/OUT.csv";
        if (!older)
            std::remove(output.c_str());
        platform::ByteFile in;
        in.open(settings.inputName);
        RecordSource source(in);
        RandomObserver observer(rng, round % 3 == 0 ? 4 : 0);
        const LayoutPassResult result = RunLayoutPass(settings, source, OutputTarget::File(output), observer);

        const std::vector<std::string> records = cut(file, settings.variable, static_cast<std::size_t>(settings.recLen));
        EXPECT_EQ(work.read("IN.DAT"), file);
        EXPECT_TRUE(std::is_sorted(observer.done.begin(), observer.done.end()));
        EXPECT_EQ(said(observer, Question::Overwrite, Answer::No), result.pass.end == PassEnd::Declined);
        EXPECT_EQ(said(observer, Question::StopConversion, Answer::Yes), result.pass.end == PassEnd::Stopped);
        if (result.pass.end != PassEnd::Finished) {
            EXPECT_EQ(platform::fileExists(output) ? work.read("OUT.csv") : "", older ? "old" : "");
            EXPECT_TRUE(result.pass.filesWritten.empty());
            continue;
        }
        std::int64_t invalid = 0;
        EXPECT_EQ(result.pass.recordsRead, static_cast<std::int64_t>(records.size()));
        EXPECT_EQ(work.read("OUT.csv"), model(*settings.layout, settings.format, records, settings.variable, invalid));
        EXPECT_EQ(result.invalidFields, invalid);
        EXPECT_EQ(result.pass.filesWritten, std::vector<std::string>{output});
        EXPECT_EQ(observer.done.back(), static_cast<std::int64_t>(records.size()));
        const bool shortLast = !settings.variable && size % static_cast<std::size_t>(settings.recLen) != 0;
        EXPECT_EQ(result.pass.shortRecord, shortLast ? size % static_cast<std::size_t>(settings.recLen) : 0u);
    }
}

} // namespace
