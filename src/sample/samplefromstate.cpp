/*
 * Prepares a sample from the shared state: it converts a copy of the edited record, checks the
 * target name and the free space, and hands the bytes to WriteSampleCopies. Both checks come
 * before any file is opened for writing, so a refusal leaves the old sample alone.
 */
#include "sample/samplefromstate.h"

#include <algorithm>
#include <string>

#include "codetables/codetables.h"
#include "codetables/codetablesfromstate.h"
#include "platform/charsets.h"
#include "platform/filesys.h"
#include "state/appstate.h"

namespace {

using platform::MsgIcon;
namespace beep = platform::beep;

void refuse(const std::string& text)
{
    ui().beep(beep::CriticalStop);
    ui().messageBox(text, "ERROR", MsgIcon::Stop);
}

} // namespace

void RecordToEbcdic(unsigned char* record, std::size_t length)
{
    AppState& s = appState();
    // The table is read anew on each call and the bytes are translated in place. Closing the table
    // and returning to WorkDir happen on both paths.
    if (LoadCodeTable("anstoebc.con", s.AnsToEbcTable))
        TranslateBytes(record, length, s.AnsToEbcTable, record);
    else
        ui().messageBox("`anstoebc.con` nicht gefunden! ", "ERROR", MsgIcon::Stop);
    CloseTableFile();
    platform::setCurrentDir(s.WorkDir);
}

void WriteSampleFile(SampleDisplay& display)
{
    AppState& s = appState();
    ui().beep(beep::CriticalStop);

    // The copy written is put into the file's character set; RecBuf2 stays
    // as shown, so that a second sample from the same record comes out alike.
    const std::size_t length = SampleShownLength(s.RecBuf2);
    RecordBuffer record = s.RecBuf2;
    if (s.RecType == CharacterSet::Ascii)
        platform::ansiToOem(record.data(), length);
    else if (s.RecType == CharacterSet::Ebcdic)
        RecordToEbcdic(record.data(), length);
    const bool lineEnd = s.RecEnd == RecordEnd::No;

    const std::string name = s.SampleFileName.str();
    // Both input names are compared, since the finished sample replaces whatever file bears its
    // name.
    if (IsSampleOfInput(name, {s.DataFileName.str(), s.InFileName.str()})) {
        refuse("Musterdatei = Eingabedatei `" + name + "´! Nichts geschrieben.");
        return;
    }

    // Room for all the copies, checked before the old sample is touched.
    const SampleCount count = ReadSampleCount(s.SampleCountText.view());
    s.DiskFree = platform::diskFree();
    // Each copy counts two bytes more when CR LF follows it. An unreadable count has the value 0
    // and passes here; its position is reported once the new file is open.
    if (!SampleFits(count.value, length + (lineEnd ? 2 : 0), s.DiskFree)) {
        refuse("Not enough Disc-Space!!");
        return;
    }

    // Only a view of the local record, which outlives the call that uses it.
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()), length);
    WriteSampleCopies(name, bytes, count.value, lineEnd, display, [&count] {
        if (count.errorPosition != 0)
            ui().messageDialog("Error on Position: " + std::to_string(count.errorPosition),
                               platform::MsgDlgType::Warning, platform::MsgButtons::Ok);
    });
    ui().beep(beep::Exclamation);
    ui().messageBox("Sample_File Ready!", "Check", MsgIcon::Exclamation);
}
