/*
 * Turns the events and questions of a pass into German message texts, and keeps a journal of the
 * events for the pass's result. MessageOf starts from stopBox, checkBox or dialog, which preset
 * the look of the message, and some cases then adjust single fields. PassJournal stands between
 * the pass and the real observer: report records an event and forwards it, and fill later copies
 * what was recorded into a PassResult. The two halves share only the Event type.
 */
#include "convert/passjob.h"

#include "platform/errors.h"

namespace {

// Icon, beep and fails stay at the defaults of MessageText (stop icon, CriticalStop beep, fails
// true), so a change of those defaults changes the boxes made here.
MessageText stopBox(std::string text, std::string caption = "ERROR")
{
    MessageText m;
    m.text = std::move(text);
    m.caption = std::move(caption);
    return m;
}

MessageText checkBox(std::string text, int beep, bool fails)
{
    MessageText m;
    m.text = std::move(text);
    m.caption = "CHECK";
    m.icon = platform::MsgIcon::Exclamation;
    m.beep = beep;
    m.fails = fails;
    return m;
}

// The caption stays empty because the type supplies it. The beep is still the CriticalStop default
// unless the caller resets or replaces it.
MessageText dialog(std::string text, platform::MsgDlgType type, bool fails)
{
    MessageText m;
    m.text = std::move(text);
    m.dialog = true;
    m.type = type;
    m.fails = fails;
    return m;
}

// Opens with a grave accent and closes with an acute one; UnfinishedRunText writes the same pair
// by itself.
std::string quoted(const std::string& name)
{
    return "`" + name + "´";
}

} // namespace

// The switch has no default: an EventKind added without a case reaches the last return and shows
// no message at all.
std::optional<MessageText> MessageOf(const Event& e)
{
    switch (e.kind) {
    case EventKind::ReadFailed: {
        // The toolkit's message for an input/output error, with no beep of its own.
        MessageText m = dialog(platform::IoError(e.path, e.cause).what(), platform::MsgDlgType::Error, true);
        m.beep.reset();
        return m;
    }
    case EventKind::WriteFailed:
        return stopBox("Schreiben von " + quoted(e.path) + " gescheitert: " + e.cause + "! Konvertierung abgebrochen.");
    case EventKind::ControlByte:
    case EventKind::OutputWritten:
    case EventKind::DateLine:
        return std::nullopt;
    case EventKind::ShortLastRecord:
        return dialog("Letzter Satz kürzer als die Satzlänge: " + std::to_string(e.bytes) + " Bytes!",
                      platform::MsgDlgType::Information, false);
    case EventKind::SameFileAsInput:
        return stopBox("Ausgabedatei = Eingabedatei " + quoted(e.path) + "! Nichts geschrieben.");
    case EventKind::RecordLengthZero:
        return stopBox("Satzlänge 0: keine Sätze zu lesen! Nichts geschrieben.");
    case EventKind::FieldTooLong:
        return stopBox("Feld " + std::to_string(e.field) + " länger als spezifiziert!");
    case EventKind::RecordMissing:
        return stopBox("Satz " + std::to_string(e.record) + " fehlt: die Datei ist kürzer geworden!");
    case EventKind::RunNoBelowZero:
        return stopBox("Startnummer < 0!");
    case EventKind::RunNoTooLarge:
        return stopBox("Startnummer zu groß!");
    case EventKind::PartBeyondCount:
        return stopBox("Start_Satz OR Stop_Satz > SatzZahl!", "Part_Of_File");
    case EventKind::PartBeyondTableCount:
        return stopBox("Start_Satz oder Stop_Satz > SatzZahl!", "Part_Of_File");
    case EventKind::CrossSectionBeyondCount:
        return stopBox("Querschnitt_Zahl > SatzZahl!", "Average_Of_File");
    case EventKind::SplitAboveCount:
        return dialog("SatzZahl < Split_Zahl!", platform::MsgDlgType::Error, true);
    case EventKind::TranslateOnReadFixed:
        return dialog("Übersetzen beim Lesen nur für var. Satzlg.!", platform::MsgDlgType::Information, false);
    case EventKind::SplitForDataOnly:
        return checkBox("Split für nur für DATDateien!", platform::beep::Default1, false);
    case EventKind::TableIsFixed:
        return checkBox("DBase-Dateien sind fix!", platform::beep::Default1, false);
    case EventKind::NoTableInEbcdic: {
        MessageText m = stopBox("Kein DBF in EBCDIC möglich!");
        m.beep = platform::beep::Default1;
        return m;
    }
    case EventKind::TableReadFailed:
        return stopBox("Satz " + std::to_string(e.record) + ": " + e.cause + "! Konvertierung abgebrochen.");
    case EventKind::DeletedKept:
        return checkBox(std::to_string(e.count) + " gelöschte Sätze gefunden!", platform::beep::Default1, false);
    case EventKind::DeletedSkipped:
        return checkBox(std::to_string(e.count) + " gelöschte Sätze ausgeschlossen!", platform::beep::Exclamation,
                        false);
    case EventKind::NoFileOpen:
        return stopBox("Keine Datei geöffnet!");
    case EventKind::NoDiskSpace:
        return stopBox("Nicht genügend Plattenplatz!!");
    case EventKind::NothingToDo:
        return stopBox("Nix zu tun!");
    }
    return std::nullopt;
}

// Only OverwriteNamed uses subject. StopConversion sets no beep and so keeps the CriticalStop
// default, while both overwrite questions replace it with Default4. fails is false since a
// question by itself ends nothing.
MessageText MessageOf(Question question, const std::string& subject)
{
    MessageText m = dialog("", platform::MsgDlgType::Warning, false);
    switch (question) {
    case Question::Overwrite:
        m.text = "Datei existent! Überschreiben?";
        m.beep = platform::beep::Default4;
        break;
    case Question::OverwriteNamed:
        m.text = "Datei existent! Überschreiben?\n" + quoted(subject);
        m.beep = platform::beep::Default4;
        break;
    case Question::StopConversion:
        m.text = "STOP KONVERTIERUNG?";
        break;
    }
    return m;
}

// The event is recorded before it is forwarded, so filesWritten() already holds a completed file
// when the observer hears of it. Control bytes are forwarded too, though only their number is
// kept.
void PassJournal::report(const Event& event)
{
    if (event.kind == EventKind::ControlByte)
        ++m_controlBytes;
    else
        m_events.push_back(event);
    // An OutputWritten event is kept twice: whole among the events, and its path in the list of
    // files.
    if (event.kind == EventKind::OutputWritten)
        m_written.push_back(event.path);
    m_observer.report(event);
}

// Replaces these three fields and leaves the others, such as end and the record counts, to the
// caller.
void PassJournal::fill(PassResult& result) const
{
    result.events = m_events;
    result.filesWritten = m_written;
    result.controlBytes = m_controlBytes;
}
