// The reader of records after descriptor words: the records as written, and
// every word that does not hold stops the walk with its byte offset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/recorddescriptor.h"

namespace {

// Writes the length high byte first into two bytes, followed by two zero bytes: word(300) gives 01
// 2C 00 00. Only the low 16 bits survive, so callers must keep lengths below 65536.
std::string word(std::size_t length)
{
    return {static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0', '\0'};
}

// The length counts the word's own four bytes, so "AB" gets length 6 and an empty record gets 4,
// the smallest length the reader accepts.
std::string rdw(const std::string& record)
{
    return word(record.size() + 4) + record;
}

// Takes records that already carry their own words. The block length again includes the four bytes
// of this word, so bdw("") is a block of length 4 with nothing in it.
std::string bdw(const std::string& records)
{
    return word(records.size() + 4) + records;
}

struct Walked {
    std::vector<std::string> records;
    // Each offset points at a record's data, behind its descriptor word, and belongs to the entry
    // of records with the same index.
    std::vector<std::int64_t> offsets;
    std::optional<DescriptorFault> fault;
};

// Runs the reader to its end and keeps what it gave. The loop ends the same way at the end of the
// bytes and at a broken word, so only the fault asked for afterwards tells the two apart. Records
// are copied into strings because the reader and its input end with this function.
Walked walk(const std::string& bytes, DescriptorFormat format)
{
    MemoryDescriptorInput input({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    RecordDescriptorReader reader(input, format);
    Walked walked;
    while (const auto record = reader.next()) {
        walked.records.emplace_back(reinterpret_cast<const char*>(record->data()), record->size());
        walked.offsets.push_back(reader.recordOffset());
    }
    walked.fault = reader.fault();
    return walked;
}

TEST(RecordDescriptors, RecordsAsWrittenIncludingAnEmptyOne)
{
    // The third record holds a zero byte and so needs its explicit length. The 300 bytes of the
    // last make a length of 304, or 01 30, which needs both length bytes.
    const std::vector<std::string> records{"AB", "", std::string("\x00\x12\x3C", 3), std::string(300, 'x')};
    std::string file;
    for (const std::string& record : records)
        file += rdw(record);
    const Walked walked = walk(file, DescriptorFormat::Records);
    EXPECT_EQ(walked.records, records);
    // Each offset is the previous data end plus four: 0 + 4 = 4, 4 + 2 + 4 = 10, 10 + 0 + 4 = 14,
    // 14 + 3 + 4 = 21.
    EXPECT_EQ(walked.offsets, (std::vector<std::int64_t>{4, 10, 14, 21}));
    EXPECT_FALSE(walked.fault);
}

TEST(RecordDescriptors, BlocksOfRecordsAndAnEmptyBlock)
{
    // The empty block in the middle must give no record and no fault, while the last block, which
    // holds an empty record, must give one "".
    const std::string file = bdw(rdw("AB") + rdw("C")) + bdw("") + bdw(rdw(""));
    const Walked walked = walk(file, DescriptorFormat::Blocks);
    EXPECT_EQ(walked.records, (std::vector<std::string>{"AB", "C", ""}));
    EXPECT_FALSE(walked.fault);
}

struct FaultCase {
    const char* what;
    std::string bytes;
    DescriptorFormat format;
    // How many whole records the walk must still hand out before it meets the broken word.
    std::size_t recordsBefore;
    std::string text;
};

TEST(RecordDescriptors, EveryBrokenWordStopsAtItsOffset)
{
    const std::string two = rdw("AB");  // 6 bytes
    // Offsets in the texts count from the start of the file, also inside blocks. In "last block
    // cut short" the first block takes 4 + 6 = 10 bytes, so the second word stands at byte 10 and
    // claims 20 where 10 remain. In "record past its block" the block leaves four bytes for a
    // record of length 6, which would still fit the file. The reserved-byte cases have lengths
    // that fit, so that nothing else is wrong with them.
    const std::vector<FaultCase> cases{
        {"length below 4", two + word(3) + "x", DescriptorFormat::Records, 1, "RDW bei Byte 6: Länge 3 kleiner als 4!"},
        {"length 0", two + word(0), DescriptorFormat::Records, 1, "RDW bei Byte 6: Länge 0 kleiner als 4!"},
        {"reserved bytes", two + std::string("\x00\x05\x00\x01x", 5), DescriptorFormat::Records, 1,
         "RDW bei Byte 6: reservierte Bytes nicht null!"},
        {"beyond the file", two + word(40) + "abc", DescriptorFormat::Records, 1,
         "RDW bei Byte 6: Länge 40 reicht über das Dateiende hinaus!"},
        {"word cut short", two + std::string("\x00", 1), DescriptorFormat::Records, 1,
         "RDW bei Byte 6: unvollständig am Dateiende!"},
        {"last block cut short", bdw(two) + word(20) + two, DescriptorFormat::Blocks, 1,
         "BDW bei Byte 10: Länge 20 reicht über das Dateiende hinaus!"},
        {"record past its block", word(8) + word(6) + "AB", DescriptorFormat::Blocks, 0,
         "RDW bei Byte 4: Länge 6 reicht über das Blockende hinaus!"},
        {"block length below 4", word(2), DescriptorFormat::Blocks, 0, "BDW bei Byte 0: Länge 2 kleiner als 4!"},
        {"block reserved bytes", std::string("\x00\x0A\x01\x00", 4) + two, DescriptorFormat::Blocks, 0,
         "BDW bei Byte 0: reservierte Bytes nicht null!"},
        {"record word cut by its block", word(6) + std::string("\x00\x04", 2), DescriptorFormat::Blocks, 0,
         "RDW bei Byte 4: unvollständig am Blockende!"},
    };
    for (const FaultCase& c : cases) {
        const Walked walked = walk(c.bytes, c.format);
        EXPECT_EQ(walked.records.size(), c.recordsBefore) << c.what;
        // Must abort the test on failure, since the next lines dereference the fault.
        ASSERT_TRUE(walked.fault) << c.what;
        EXPECT_EQ(walked.fault->text, c.text) << c.what;
        EXPECT_LT(walked.fault->offset, static_cast<std::int64_t>(c.bytes.size())) << c.what;
    }
}

// The longest length counts data without the descriptor word, so "ABCDE" gives 5 and not 9, and
// the empty record still counts as one of the three.
TEST(RecordDescriptors, SurveyCountsAndMeasures)
{
    const std::string file = rdw("A") + rdw("") + rdw("ABCDE");
    MemoryDescriptorInput input({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
    const DescriptorSurvey survey = SurveyDescriptors(input, DescriptorFormat::Records);
    EXPECT_EQ(survey.records, 3);
    EXPECT_EQ(survey.longest, 5u);
    EXPECT_FALSE(survey.fault);
}

// Random records written as files, then random bytes of them changed: the
// records come back as written, and a changed file gives records inside it
// and a fault inside it, never anything else.
TEST(RecordDescriptors, PropertiesOverRandomFiles)
{
    // A new seed for each run. The assertions print it, and putting that number here repeats a
    // failing run.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> records(random() % 8);
        std::string file;
        std::string block;
        const bool blocked = random() % 2 == 0;
        for (std::string& record : records) {
            record.resize(random() % 40);
            for (char& c : record)
                c = static_cast<char>(random());
            block += rdw(record);
            // Without blocks each record goes to the file at once. With blocks one closes after a
            // record in about one case of three, so blocks hold varying numbers of records.
            if (!blocked || random() % 3 == 0) {
                file += blocked ? bdw(block) : block;
                block.clear();
            }
        }
        // Records left over after the loop become the last block. Without blocks nothing is left
        // here, and the empty string adds nothing.
        file += blocked && !block.empty() ? bdw(block) : block;
        const auto format = blocked ? DescriptorFormat::Blocks : DescriptorFormat::Records;
        const Walked walked = walk(file, format);
        ASSERT_EQ(walked.records, records) << "seed " << seed;
        ASSERT_FALSE(walked.fault) << "seed " << seed;

        std::string changed = file;
        // The same byte may be hit twice or get its old value back, so the changed file can equal
        // the original. That is why no fault is demanded below.
        for (int k = 0; k < 3 && !changed.empty(); ++k)
            changed[random() % changed.size()] = static_cast<char>(random());
        if (random() % 2 == 0 && !changed.empty())
            changed.resize(random() % changed.size());
        const Walked broken = walk(changed, format);
        std::int64_t previousEnd = 0;
        for (std::size_t k = 0; k < broken.records.size(); ++k) {
            const std::int64_t end = broken.offsets[k] + static_cast<std::int64_t>(broken.records[k].size());
            // At least the record's own four-byte word lies between two records; a block word in
            // between makes the gap larger.
            ASSERT_GE(broken.offsets[k], previousEnd + 4) << "seed " << seed;
            ASSERT_LE(end, static_cast<std::int64_t>(changed.size())) << "seed " << seed;
            ASSERT_EQ(changed.substr(static_cast<std::size_t>(broken.offsets[k]), broken.records[k].size()),
                      broken.records[k])
                << "seed " << seed;
            previousEnd = end;
        }
        if (broken.fault) {
            // A fault points at the word that stopped the walk, which cannot lie before the end of
            // the last record given.
            ASSERT_GE(broken.fault->offset, previousEnd) << "seed " << seed;
            ASSERT_LT(broken.fault->offset, static_cast<std::int64_t>(changed.size())) << "seed " << seed;
        }
    }
}

} // namespace
