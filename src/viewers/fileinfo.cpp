#include "viewers/fileinfo.h"

#include "state/appstate.h"

namespace {

constexpr unsigned char CarriageReturn = 0x0D;

// Whether the first record's line feed follows a carriage return. The viewer
// keeps its place in the file, so the position is put back.
bool endsWithCrLf(AppState& s)
{
    if (s.DataOpen != 1 || !s.DataFile.isOpen())
        return true;
    if (s.RecLen < 2)
        return false;
    const std::int64_t position = s.DataFile.position();
    unsigned char beforeLineFeed = 0;
    s.DataFile.seek(s.RecLen - 2);
    const std::size_t got = s.DataFile.read(&beforeLineFeed, 1);
    s.DataFile.seek(position);
    return got == 1 && beforeLineFeed == CarriageReturn;
}

} // namespace

std::int32_t InfoRecordLength()
{
    AppState& s = appState();
    if (s.RecEnd != RecordEnd::Yes || s.RecForm != RecordForm::Fix)
        return s.RecLen;
    return s.RecLen - (endsWithCrLf(s) ? 2 : 1);
}
