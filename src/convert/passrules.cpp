#include "convert/passrules.h"

#include <algorithm>
#include <cstring>

#include "convert/selection.h"
#include "platform/filesys.h"
#include "platform/shortdate.h"
#include "state/appstate.h"

PassEnd PassEndOf(FileEnd end)
{
    switch (end) {
    case FileEnd::LoopDone:
    case FileEnd::SectionDone:
        return PassEnd::Finished;
    case FileEnd::Stopped:
        return PassEnd::Stopped;
    case FileEnd::Declined:
        return PassEnd::Declined;
    case FileEnd::Refused:
        return PassEnd::Refused;
    case FileEnd::Failed:
        break;
    }
    return PassEnd::Failed;
}

PassEnd Worse(PassEnd a, PassEnd b)
{
    return std::max(a, b);
}

bool IsComplete(FileEnd end)
{
    return end == FileEnd::LoopDone || end == FileEnd::SectionDone;
}

bool MayOverwrite(const std::string& name, bool sayName)
{
    // A descriptor given by name (/dev/stdout) is the place the caller chose, not a file to replace.
    if (!platform::fileExists(name) || platform::descriptorNamed(name))
        return true;
    ui().beep(platform::beep::Default4);
    std::string question = "Datei existent! Überschreiben?";
    if (sayName)
        question += "\n`" + name + "´";
    return ui().messageDialog(question, platform::MsgDlgType::Warning, platform::MsgButtons::YesNo) ==
           platform::MsgResult::Yes;
}

bool RefuseSameFile(const std::string& outName, const std::string& inName)
{
    if (!SameFile(outName, inName))
        return false;
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox("Ausgabedatei = Eingabedatei `" + outName + "´! Nichts geschrieben.", "ERROR",
                    platform::MsgIcon::Stop);
    return true;
}

void ReportOutputError(const platform::IoError& error)
{
    ui().beep(platform::beep::CriticalStop);
    ui().messageBox("Schreiben von `" + error.fileName() + "´ gescheitert: " + error.cause() +
                        "! Konvertierung abgebrochen.",
                    "ERROR", platform::MsgIcon::Stop);
}

void EndOutputFile(OutputFile& output, FileEnd end, bool hexLogOn, RunDisplay& display)
{
    if (!IsComplete(end)) {
        output.discard();
        return;
    }
    output.commit();
    display.fileWritten(output.name());
    if (end == FileEnd::LoopDone)
        AppendDateLine(hexLogOn, display);
}

std::string UnfinishedRunText(const std::vector<std::string>& written)
{
    // Of a long split run the first files and the last are named.
    constexpr std::size_t MostNamed = 8;
    std::string text = "Konvertierung abgebrochen! ";
    if (written.empty())
        return text + "Nichts geschrieben.";
    text += "Geschrieben: ";
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written.size() > MostNamed && k == MostNamed - 1) {
            text += "... `" + written.back() + "´ (" + std::to_string(written.size()) + " Dateien).";
            return text;
        }
        text += "`" + written[k] + "´" + (k + 1 < written.size() ? ", " : ".");
    }
    return text;
}

void AppendDateLine(bool hexLogOn, RunDisplay& display)
{
    if (hexLogOn)
        display.appendLogLine(platform::shortDate());
}

void AnnounceEnd(PassEnd end, PassKind pass, RunDisplay& display)
{
    const bool finished = end == PassEnd::Finished;
    if (pass == PassKind::Dbase) {
        display.stopTimer();
        if (finished)
            ui().messageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information, platform::MsgButtons::Ok);
        display.pressStop();
        ui().beep(platform::beep::Exclamation);
        return;
    }
    if (!finished) {
        display.pressStop();
        return;
    }
    ui().beep(platform::beep::Exclamation);
    ui().messageDialog("DATDATEI FERTIG!", platform::MsgDlgType::Information, platform::MsgButtons::Ok);
    display.pressStop();
    ui().beep(platform::beep::CriticalStop);
}

std::size_t Insert(unsigned char* record, std::size_t length, bool lineEnd, const Insertion& insertion)
{
    if (!insertion.on())
        return length;
    const std::string& text = insertion.text;
    if (insertion.mode == InsertMode::Prefix) {
        std::memcpy(record, text.data(), text.size());
    } else if (lineEnd && length >= LineEndLength) {
        // The record's own line end moves behind the text.
        unsigned char end[LineEndLength];
        std::memcpy(end, record + length - LineEndLength, LineEndLength);
        std::memcpy(record + length - LineEndLength, text.data(), text.size());
        std::memcpy(record + length - LineEndLength + text.size(), end, LineEndLength);
    } else {
        std::memcpy(record + length, text.data(), text.size());
    }
    return length + text.size();
}

bool RunNoInEbcdic(Translation token, const platform::ByteMap& translation, bool ebcdicInput, bool byToken)
{
    if (token != Translation::Customer && token != Translation::TranRead && token != Translation::None)
        return byToken;
    const unsigned char zero = ebcdicInput ? 0xF0 : 0x30;
    bool ebcdic = true;
    bool pc = true;
    for (unsigned char d = 0; d < 10; ++d) {
        const unsigned char image = translation[static_cast<unsigned char>(zero + d)];
        ebcdic = ebcdic && image == 0xF0 + d;
        pc = pc && image == 0x30 + d;
    }
    return ebcdic || (!pc && byToken);
}

std::size_t PutLineEnd(unsigned char* at)
{
    at[0] = 0x0D;
    at[1] = 0x0A;
    return LineEndLength;
}

std::size_t PutRunNoAndLineEnd(unsigned char* at, std::int64_t runNo, bool ebcdic)
{
    const std::string number = RunNoText(runNo, ebcdic);
    std::memcpy(at, number.data(), number.size());
    return number.size() + PutLineEnd(at + number.size());
}
