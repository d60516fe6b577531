#include "viewers/fileinfo.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;

// Whether the first record's line feed follows a carriage return. The viewer
// keeps its place in the file, so the position is put back.
bool endsWithCrLf(platform::ByteFile* file, std::int32_t recLen)
{
    if (!file || !file->isOpen())
        return true;
    if (recLen < 2)
        return false;
    const std::int64_t position = file->position();
    unsigned char beforeLineFeed = 0;
    file->seek(recLen - 2);
    const std::size_t got = file->read(&beforeLineFeed, 1);
    file->seek(position);
    return got == 1 && beforeLineFeed == CarriageReturn;
}

} // namespace

std::int32_t InfoRecordLength(RecordForm form, RecordEnd end, std::int32_t recLen, platform::ByteFile* dataFile)
{
    if (end != RecordEnd::Yes || form != RecordForm::Fix)
        return recLen;
    return recLen - (endsWithCrLf(dataFile, recLen) ? 2 : 1);
}
