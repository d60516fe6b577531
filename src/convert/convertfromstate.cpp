/*
 * Copies AppState into a ConversionSettings, runs the data pass or the table pass on that copy,
 * and writes the resulting figures back. Because the copy is taken on entry to the run functions,
 * whatever ConversionMayStart and PrepareDataRun change in the state counts only if they are
 * called before. The data pass and the table pass have separate settings functions but share
 * SelectionFromState, tableOf and CopyRunFigures. What a table pass reports in its events also
 * switches options off in the state.
 */
#include "convert/convertfromstate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codetables/codetables.h"
#include "convert/conversionsettings.h"
#include "convert/convertrun.h"
#include "convert/datapass.h"
#include "convert/dbasepass.h"
#include "convert/passrules.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "convert/shaping.h"
#include "dbase/dbasetable.h"
#include "options/optionrules.h"
#include "platform/charsets.h"
#include "platform/errors.h"
#include "state/appstate.h"

// The one place where convert reads and writes the window's shared state: the
// window's settings for a pass, the counters it starts with, the figures it
// shows after, and the checks and preparation of the Convert command.

namespace {

// Bounds the search for the end of InsText, so that a text without a zero byte is not read past
// its buffer.
constexpr std::size_t InsTextCapacity = 256;

// Returns a copy, so a running pass does not depend on the tables in the state. Where TableFor
// gives null the identity is used, and the pass can look up bytes whether or not a translation is
// chosen.
CodeTable tableOf(const AppState& s)
{
    if (s.TransName == Translation::AnsToAsc)
        return platform::ansiToOemMap();
    if (s.TransName == Translation::AscToAns)
        return platform::oemToAnsiMap();
    const CodeTable* table = TableFor(s.TransName, s);
    return table ? *table : ConversionSettings::identityTable();
}

// Turns the program's text for no delimiter into an empty optional, so that it is not taken for a
// byte to look for.
std::optional<unsigned char> delimiterOf(const Text<1>& delimiter)
{
    if (isNoDelimiter(delimiter))
        return std::nullopt;
    return delimiter.firstByte();
}

// The text ends at its first zero byte. With InsOn other than 1 the default Insertion is returned
// and InsText is not read.
Insertion insertionOf(const AppState& s)
{
    Insertion insertion;
    if (s.InsOn != 1)
        return insertion;
    insertion.mode = s.InsMode;
    insertion.text.assign(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity));
    return insertion;
}

bool somethingToDo(const AppState& s)
{
    return s.RunNoOn != 0 || s.TransName != Translation::None || s.SplitCount != 0 || s.MakeFix != 0 || s.InsOn != 0 ||
           s.PartOn != 0 || s.AvOn != 0 || s.HexLogOn != 0 || !s.CopybookFile.empty();
}

} // namespace

// Gathers the settings for a data file. makeFix, keepDeleted and outputForm are not set here and
// keep their defaults; the table's settings function fills them.
ConversionSettings SettingsFromState(const AppState& s, const std::vector<std::string>* widthLines)
{
    ConversionSettings c;
    c.inputName = s.DataFile.name();
    c.recForm = s.RecForm;
    c.recType = s.RecType;
    c.recEnd = s.RecEnd;
    c.recLen = s.RecLen;
    c.readWindow = s.ReadWindow;
    c.fixedWidth = s.FixedWidth;
    c.recCount = s.RecCount;
    c.recDelim = s.RecDelim.firstByte();
    c.fieldDelim = delimiterOf(s.FieldDelim);
    // Only an empty text means no text delimiter; isNoDelimiter is asked for the field delimiter
    // alone.
    c.textDelim = s.TextDelim.empty() ? std::nullopt : std::optional<unsigned char>(s.TextDelim.firstByte());
    c.fieldDelimOn = s.FieldDelimOn;
    // In other cases the list is not parsed at all, so a line that is not a number cannot stop a
    // conversion that has no use for widths.
    if (c.recForm == RecordForm::Variable && c.fieldDelim && widthLines)
        c.fieldWidths = ParseFieldWidths(*widthLines);
    // The widths come from the structure scan, which has put the delimiters
    // into the output's code set: the record's bytes are compared with them
    // as that translation shows them.
    c.delimitersTranslated = s.RecType != CharacterSet::Ansi;
    // The choice goes by the file's own character set, not by TransName. For ANSI delimiterSet
    // stays the identity.
    if (s.RecType == CharacterSet::Ebcdic)
        c.delimiterSet = s.EbcToAnsTable;
    else if (s.RecType == CharacterSet::Ascii)
        c.delimiterSet = platform::oemToAnsiMap();
    c.transName = s.TransName;
    c.table = tableOf(s);
    c.translateOnRead = s.TransRead == 1;
    c.readTable = s.TranReadTable;
    c.selection = SelectionFromState(s);
    c.splitCount = s.SplitCount;
    c.insertion = insertionOf(s);
    c.runNoOn = s.RunNoOn == 1;
    c.runNoStart = s.RunNoStart;
    c.hexLogOn = s.HexLogOn == 1;
    c.outFileName = s.OutFileName.str();
    return c;
}

SelectionOptions SelectionFromState(const AppState& s)
{
    SelectionOptions o;
    o.partOn = s.PartOn == 1;
    o.partStart = s.PartStart;
    o.partStop = s.PartStop;
    o.avOn = s.AvOn == 1;
    o.avCount = s.AvCount;
    return o;
}

namespace {

// A figure of the run as the shared state holds it.
std::int32_t narrow(std::int64_t value)
{
    // Stops at the limits instead of wrapping: 3000000000 becomes 2147483647, not a negative
    // number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace


// Only the control byte count and its text carry over; the other counters start at the defaults of
// RunState.
RunState RunStateFromState(const AppState& s)
{
    RunState run;
    run.ctrlCount = s.CtrlCount;
    run.ctrlText = s.CtrlText.str();
    return run;
}

// Leaves RecCount alone, since both kinds of pass come through here and only the data pass updates
// that figure.
void CopyRunFigures(const RunState& run, AppState& s)
{
    s.RunNoStart = narrow(run.runNo);
    s.SplitFiles = narrow(run.splitFiles);
    s.CtrlCount = narrow(run.ctrlCount);
    s.CtrlText = run.ctrlText;
}

// The state counts fields from 1: widths 10 and 5 go to FieldWidths[1] and [2], and 2 is returned.
// Index 0 is not touched. Each width must fit 16 bits, and the list must fit the array.
std::int32_t StoreFieldWidths(const std::vector<std::int32_t>& widths)
{
    AppState& s = appState();
    for (std::size_t k = 0; k < widths.size(); ++k)
        s.FieldWidths[k + 1] = static_cast<std::int16_t>(widths[k]);
    return static_cast<std::int32_t>(widths.size());
}

ShapeSettings CurrentShapeSettings(std::int32_t widthCount)
{
    const AppState& s = appState();
    // Null for the width lines leaves fieldWidths empty, so the loop below fills it from the
    // widths in the state alone.
    ConversionSettings c = SettingsFromState(s, nullptr);
    for (std::int32_t f = 1; f <= widthCount; ++f)
        c.fieldWidths.push_back(s.FieldWidths[static_cast<std::size_t>(f)]);
    return ShapeSettingsFor(c, static_cast<std::int32_t>(bufferedRecordLength(s)));
}

// The checks run in the order no file, no space, nothing to do, and the first that fails is the
// only one reported. OutSize stays set in the state even when the start is refused.
bool ConversionMayStart(PassObserver& observer)
{
    AppState& s = appState();
    if (s.DataOpen == 0 && s.DbfOpen == 0) {
        Report(EventKind::NoFileOpen, observer);
        return false;
    }
    // A table is estimated from its own figures; RecCount and RecLen belong to
    // the last data file, which may be long gone or far larger.
    s.OutSize = s.DbfOpen == 1 && s.DbfTable ? EstimateOutSize(s.DbfTable->RecordCount, s.DbfTable->RecordLength)
                                             : EstimateOutSize(s.RecCount, s.RecLen);
    // An estimate exactly equal to the free space still passes.
    if (s.OutSize > s.DiskFree) {
        Report(EventKind::NoDiskSpace, observer);
        return false;
    }
    // This asks only about a data file; with just a table open the conversion may start with no
    // option set.
    if (s.DataOpen == 1 && !somethingToDo(s)) {
        Report(EventKind::NothingToDo, observer);
        return false;
    }
    return true;
}

void PrepareDataRun(PassObserver& observer)
{
    AppState& s = appState();
    s.FilePos = 0;
    // Moves the file itself back to the start, to agree with the FilePos of 0.
    s.DataFile.seek(0);
    s.OutSize = EstimateOutSize(s.RecCount, s.RecLen);
    // Must come before SettingsFromState copies TransRead, or the pass would still get the option
    // for fixed records.
    if (s.RecForm == RecordForm::Fix && s.TransRead == 1) {
        Report(EventKind::TranslateOnReadFixed, observer);
        s.TransRead = 0;
    }
    if (s.SplitCount == 0)
        return;
    const SplitFigures figures = PrepareSplitFigures(s.RecCount, s.SplitCount);
    s.SplitFiles = static_cast<std::int32_t>(figures.files);
    // Only a notice: SplitCount and SplitFiles keep their values, and the caller gets no result
    // that would stop the run.
    if (figures.tooFewRecords) {
        Report(EventKind::SplitAboveCount, observer);
        return;
    }
}

void ResetRunOptions()
{
    AppState& s = appState();
    resetAfterRun(s);
}

PassResult RunDataPassFromState(PassObserver& observer, const std::vector<std::string>* widthLines)
{
    AppState& s = appState();
    ConversionSettings settings = SettingsFromState(s, widthLines);
    // One Start that writes several files names each file it asks about.
    settings.nameInQuestions = s.SplitCount != 0 || s.DbfOpen == 1;
    settings.start = RunStateFromState(s);
    // Puts the parsed widths where CurrentShapeSettings reads them.
    if (!settings.fieldWidths.empty())
        StoreFieldWidths(settings.fieldWidths);
    RecordSource source(s.DataFile);
    OutputTarget target = OutputTargetOf(settings);
    // If this throws, nothing below runs and the state keeps its figures from before the pass.
    PassResult result = RunDataPass(settings, source, target, observer);
    CopyRunFigures(result.run, s);
    s.RecCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(result.run.recCount, 0, INT32_MAX));
    // An empty lastName leaves the output name in the state as it was.
    if (!result.lastName.empty())
        s.OutFileName = result.lastName;
    if (settings.recForm == RecordForm::Variable)
        s.RecEnd = RecordEnd::Yes;
    s.FilePos = s.DataFile.position();
    if (settings.insertion.on())
        s.InsLen = static_cast<std::int16_t>(settings.insertion.text.size());
    return result;
}

namespace {

// The table pass gets its settings as const and has no AppState, so its events are how the caller
// learns which options to switch off.
bool reported(const PassResult& result, EventKind kind)
{
    return std::any_of(result.events.begin(), result.events.end(),
                       [kind](const Event& event) { return event.kind == kind; });
}

// The table's counterpart of SettingsFromState. The start of the run number and the output form
// come from extras, not from the state, and the record layout is left out because the pass is
// handed the table itself.
ConversionSettings dbaseSettingsFromState(const AppState& s, const dbase::Table& table, const DbasePassExtras& extras)
{
    ConversionSettings c;
    c.inputName = table.Name;
    c.outFileName = s.DbfOutFileName.str();
    c.recForm = s.RecForm;
    c.makeFix = s.MakeFix != 0;
    c.splitCount = s.SplitCount;
    c.selection = SelectionFromState(s);
    c.transName = s.TransName;
    c.table = tableOf(s);
    c.keepDeleted = s.KeepDeleted == 1;
    c.runNoOn = s.RunNoOn == 1;
    c.runNoStart = extras.runNoStart;
    c.hexLogOn = s.HexLogOn == 1;
    c.outputForm = extras.outputForm;
    // After a data file's pass in the same Start the question needs the name.
    c.nameInQuestions = s.DataOpen == 1;
    // The limit leaves out the terminator's place, so at most 255 characters are taken.
    if (s.InsOn == 1)
        c.insertion = {s.InsMode, std::string(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity - 1))};
    c.start = RunStateFromState(s);
    return c;
}

} // namespace

PassResult RunDbasePassFromState(dbase::Table& table, PassObserver& observer, const DbasePassExtras& extras)
{
    AppState& s = appState();
    const ConversionSettings settings = dbaseSettingsFromState(s, table, extras);
    if (settings.insertion.on())
        s.InsLen = static_cast<std::int16_t>(settings.insertion.text.size());
    // The target is a single file even with splitCount set, which is why OutputTargetOf is not
    // used here.
    OutputTarget target = OutputTarget::File(settings.outFileName);
    PassResult result = RunDbasePass(settings, table, target, observer);
    // From here each event found clears its option in the state, so that the option does not stay
    // on after the pass has reported it.
    if (reported(result, EventKind::SplitForDataOnly))
        s.SplitCount = 0;
    if (reported(result, EventKind::TableIsFixed)) {
        s.MakeFix = 0;
        s.RecForm = RecordForm::Fix;
    }
    if (reported(result, EventKind::NoTableInEbcdic))
        s.TransName = Translation::None;
    CopyRunFigures(result.run, s);
    return result;
}
