// Fuzz target: the record walker over arbitrary bytes with arbitrary
// delimiters, windows, buffer sizes, read sizes and search levels, checked
// against a plain byte-by-byte walk. Every way of walking (next, the callback
// walk, skip, measure) must give the plain walk's records, and the records
// joined with their delimiters must give the bytes walked.
//
// The first bytes of an input are the settings, the rest is the bytes walked:
//   0  record delimiter
//   1  bits 0-1 search level, 2 CR LF pairs, 3 read table, 4 drop CR in the measure
//   2  window (1 to 256, or 2010 when 0)
//   3  buffer in words of 64 bytes (1 to 16)
//   4  largest read (0: as much as asked)
//   5  where the walk starts (per mille of the bytes)
//   6  records to skip
//   7  longest record allowed by the measure (times 8; 255: the window)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bytesearch.h"

namespace {

// Turns the settings bytes into one WalkSettings and one read function, then holds
// platform::RecordWalker to the record list that plainWalk builds from the same bytes. Four
// walkers start at the same offset, one each for next, forEach, skip and measure, so none inherits
// another's position. What they yield is copied into Record values and compared with that list, or
// with figures computed from it. At the end findAll is compared between two search levels over the
// raw bytes. A difference aborts the process through check.
constexpr std::size_t SettingsSize = 8;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes exclude the delimiter. Equality covers all three fields, so equal bytes at another
// offset still count as a difference.
struct Record {
    std::int64_t offset = 0;
    std::string bytes;
    bool delimited = false;
    friend bool operator==(const Record&, const Record&) = default;
};

// The reference walk. The window is at least 1, so each round moves pos forward and the loop ends.
std::vector<Record> plainWalk(const std::string& bytes, std::size_t start, const platform::WalkSettings& settings)
{
    const auto ends = [&](std::size_t p, std::size_t recordStart) {
        const auto b = static_cast<unsigned char>(bytes[p]);
        // The CR must belong to the same record. With a window of 3, "ab\r\n" gives "ab\r"
        // undelimited, and the LF then opens the next record as plain data.
        if (settings.crLf)
            return b == 0x0A && p > recordStart && bytes[p - 1] == '\r';
        return (settings.readAs ? (*settings.readAs)[b] : b) == settings.delimiter;
    };
    const std::size_t delimiterLength = settings.crLf ? 2 : 1;
    std::vector<Record> records;
    for (std::size_t pos = start; pos < bytes.size();) {
        // The delimiter has to lie inside the window too. With a window of 4, "abcd\n" gives
        // "abcd" undelimited, then an empty delimited record at offset 4.
        const std::size_t bound = std::min(bytes.size(), pos + settings.window);
        std::size_t p = pos;
        while (p < bound && !ends(p, pos))
            ++p;
        Record record{static_cast<std::int64_t>(pos), {}, p < bound};
        // p stands on the last delimiter byte: for "ab\r\n" from 0, p is 3 and the length is 3 + 1
        // - 2 = 2.
        const std::size_t length = record.delimited ? p + 1 - delimiterLength - pos : bound - pos;
        record.bytes = bytes.substr(pos, length);
        records.push_back(record);
        pos += length + (record.delimited ? delimiterLength : 0);
    }
    return records;
}

Record copied(const platform::WalkedRecord& r)
{
    return {r.offset, std::string(r.bytes.begin(), r.bytes.end()), r.delimited};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < SettingsSize)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + SettingsSize, size - SettingsSize);
    const std::string before = bytes;

    static const platform::SearchLevel levels[] = {platform::SearchLevel::Plain, platform::SearchLevel::Sse2,
                                                   platform::SearchLevel::Avx2, platform::bestSearchLevel()};
    platform::ByteMap table{};
    // 7 is odd, so the 256 entries are all different and exactly one raw byte, 0, reads as the
    // delimiter data[0].
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<unsigned char>((b * 7 + data[0]) & 0xFF);
    platform::WalkSettings settings;
    settings.delimiter = data[0];
    settings.level = levels[data[1] & 3];
    settings.crLf = (data[1] & 4) != 0;
    // plainWalk ignores the table for CR LF pairs, so the two settings are never combined.
    settings.readAs = (data[1] & 8) && !settings.crLf ? &table : nullptr;
    settings.window = data[2] == 0 ? 2010 : data[2];
    // The buffer is sized independently of the window and can be smaller than it.
    settings.buffer = platform::MaskWordSize * (1 + (data[3] & 15));
    // Zero becomes one more than the file size, a limit that no read can reach.
    const std::size_t largestRead = data[4] == 0 ? bytes.size() + 1 : data[4];
    // data[5] is at most 255, so the walk starts within about the first quarter: 200 bytes and 100
    // give offset 20.
    const std::size_t start = bytes.size() * data[5] / 1000 % (bytes.size() + 1);
    const auto end = static_cast<std::int64_t>(bytes.size());

    // May return fewer bytes than asked for, but returns 0 for a nonzero count only at the end,
    // since largestRead is at least 1. A negative offset turns into a huge one and fails the
    // check.
    const auto source = [&](std::int64_t offset, unsigned char* out, std::size_t count) {
        const auto at = static_cast<std::size_t>(offset);
        check(at <= bytes.size());
        const std::size_t n = std::min({count, bytes.size() - at, largestRead});
        std::copy_n(bytes.data() + at, n, out);
        return n;
    };
    const std::vector<Record> expected = plainWalk(bytes, start, settings);

    platform::RecordWalker one(source, static_cast<std::int64_t>(start), end, settings);
    std::vector<Record> got;
    std::string joined;
    for (platform::WalkedRecord r; one.next(r);) {
        got.push_back(copied(r));
        joined += got.back().bytes;
        if (r.delimited && settings.crLf) {
            joined += "\r\n";
        } else if (r.delimited) {
            // Taken from the input, because under the read table the raw byte differs from
            // settings.delimiter unless that is 0; joined must rebuild the raw bytes.
            const auto delimiter = static_cast<unsigned char>(bytes[joined.size() + start]);
            check((settings.readAs ? table[delimiter] : delimiter) == settings.delimiter);
            joined += static_cast<char>(delimiter);
        }
    }
    check(got == expected);
    check(joined == bytes.substr(start));
    check(one.position() == end && !one.endedEarly());

    platform::RecordWalker all(source, static_cast<std::int64_t>(start), end, settings);
    std::vector<Record> called;
    all.forEach([&](const platform::WalkedRecord& r) {
        called.push_back(copied(r));
        return true;
    });
    check(called == expected);

    platform::RecordWalker skipping(source, static_cast<std::int64_t>(start), end, settings);
    const std::int64_t skipped = skipping.skip(data[6]);
    // Skipping past the end reports only the records there were: 9 asked of 5 gives 5, and next
    // must then find nothing.
    check(skipped == std::min<std::int64_t>(data[6], static_cast<std::int64_t>(expected.size())));
    platform::WalkedRecord after;
    if (skipping.next(after))
        check(copied(after) == expected[static_cast<std::size_t>(skipped)]);
    else
        check(skipped == static_cast<std::int64_t>(expected.size()));

    // At 255 only a record that fills the window without a delimiter is too long, as a delimited
    // one holds at most window - 1 bytes.
    const std::size_t allowed = data[7] == 255 ? settings.window - 1 : std::size_t{data[7]} * 8;
    const bool dropCr = (data[1] & 16) != 0;
    platform::RecordWalker measuring(source, static_cast<std::int64_t>(start), end, settings);
    const platform::WalkFigures figures = measuring.measure(allowed, dropCr);
    platform::WalkFigures model;
    for (const Record& r : expected) {
        const std::size_t length = r.bytes.size();
        // The record that is too long is left out of the figures and ends the measure: lengths 3,
        // 9, 2 with 8 allowed give one record, longest 3.
        if (length > allowed) {
            model.tooLong = true;
            break;
        }
        ++model.records;
        model.longest = std::max(model.longest, length);
        // One byte is added for the delimiter even with CR LF pairs.
        model.longestDelimited = std::max(model.longestDelimited, length + (r.delimited ? 1 : 0));
        const bool cr = dropCr && r.delimited && length > 0 && r.bytes.back() == '\r';
        model.longestWithoutCr = std::max(model.longestWithoutCr, length - (cr ? 1 : 0));
    }
    check(figures.records == model.records && figures.longest == model.longest &&
          figures.longestDelimited == model.longestDelimited && figures.longestWithoutCr == model.longestWithoutCr &&
          figures.tooLong == model.tooLong);

    // Every search level finds the same bytes.
    std::vector<std::uint32_t> positions(bytes.size() + platform::MaskWordSize);
    std::vector<std::uint32_t> plain(bytes.size() + platform::MaskWordSize);
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t plainCount =
        platform::findAll(platform::SearchLevel::Plain, raw, start, bytes.size(), bytes.size(), data[0], plain.data());
    const std::size_t count =
        platform::findAll(settings.level, raw, start, bytes.size(), bytes.size(), data[0], positions.data());
    // The counts are compared first; entries past count are not results and stay out of the
    // comparison.
    check(count == plainCount && std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(count),
                                            positions.begin()));
    // Counting separately catches an error both levels share. The cast to char matters where char
    // is signed: 0xFF as 255 would never equal a stored -1.
    check(count == static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                                                       static_cast<char>(data[0]))));

    check(bytes == before);
    return 0;
}
