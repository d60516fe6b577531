/*
 * Ties the code tables to AppState: it loads a table from a built-in page or a file, and puts the
 * record, delimiter and insert text bytes held there through the tables. A file name is looked up
 * from StartDir, so a load changes the process's current directory and returns to WorkDir on each
 * way out, errors included. TableLoaded records an open table file, which the next load or
 * CloseTableFile closes.
 */
#include "codetables/codetablesfromstate.h"

#include <algorithm>
#include <cstddef>

#include "codetables/codetables.h"
#include "platform/filesys.h"

namespace {

constexpr std::size_t InsTextMax = 255;  // InsText holds 255 characters and its terminator

void returnToWorkDir()
{
    platform::setCurrentDir(appState().WorkDir);
}

// Gathers what TranslateRecordImages chooses its tables by. ebcdicToAnsi points into s instead of
// holding a copy, so the result must not outlive s.
RecordTranslation translationOf(const AppState& s)
{
    RecordTranslation how;
    how.dataOpen = s.DataOpen == 1;
    how.dbaseOpen = s.DbfOpen == 1;
    how.ebcdic = s.RecType == CharacterSet::Ebcdic;
    how.ebcdicToAnsi = &s.EbcToAnsTable;
    how.dataTable = TableFor(s.TransName, s);
    how.dbaseTable = DbaseTableFor(s.TransName, s);
    return how;
}

} // namespace

void CloseTableFile()
{
    AppState& s = appState();
    s.TableFile.close();
    s.TableLoaded = 0;
}

bool LoadCodeTable(const std::string& fileName, CodeTable& table)
{
    AppState& s = appState();
    if (s.TableLoaded == 1)
        CloseTableFile();
    if (auto builtIn = BuiltInCodeTable(fileName)) {
        table = *builtIn;
        returnToWorkDir();
        return true;
    }

    platform::setCurrentDir(s.StartDir);
    try {
        if (!platform::fileExists(fileName)) {
            returnToWorkDir();
            return false;
        }
        s.TableFile.open(fileName);
        // Set before the read, so that a file whose read throws is still closed by the next load.
        s.TableLoaded = 1;
        table = ReadCodeTable(s.TableFile);
    } catch (...) {
        // The command ends with the error, but not in the start directory.
        (void)platform::trySetCurrentDir(s.WorkDir);
        throw;
    }
    returnToWorkDir();
    return true;
}

void TranslateRecord(const RecordBuffer& source)
{
    AppState& s = appState();
    TranslateRecordImages(source, bufferedRecordLength(s), translationOf(s), s.RecBuf, s.RecBuf2);
    returnToWorkDir();
}

void TranslateDelimiters()
{
    AppState& s = appState();
    // EbcToAnsTable is used as it stands in the state; nothing is loaded here.
    const DelimiterBytes bytes = TranslatedDelimiters(s.FieldDelim, s.TextDelim, {s.FieldDelimCh, s.TextDelimCh},
                                                      s.RecType == CharacterSet::Ebcdic, s.EbcToAnsTable);
    s.FieldDelimCh = bytes.field;
    s.TextDelimCh = bytes.text;
    returnToWorkDir();
}

void TranslateInsertText()
{
    AppState& s = appState();
    if (s.RecType == CharacterSet::Ebcdic && s.InsOn == 1) {
        if (LoadCodeTable("anstoebc.con", s.AnsToEbcTable)) {
            // InsPos is the length of the text and is forced into the buffer: 300 gives 255 and -1
            // gives 0, which translates nothing. The translation runs in place.
            const std::size_t count = static_cast<std::size_t>(std::clamp<int>(s.InsPos, 0, InsTextMax));
            auto* text = reinterpret_cast<unsigned char*>(s.InsText.data());
            TranslateBytes(text, count, s.AnsToEbcTable, text);
        } else {
            ui().messageBox("`anstoebc.con` nicht gefunden! ", "ERROR", platform::MsgIcon::Stop);
        }
    }
    CloseTableFile();
    returnToWorkDir();
}

void TranslateOnRead(const RecordBuffer& source)
{
    AppState& s = appState();
    const std::size_t count = bufferedRecordLength(s);
    RecordBuffer record;  // usually RecBuf itself
    std::copy_n(source.begin(), count, record.begin());
    TranslateBytes(record.data(), count, s.TranReadTable, s.RecBuf.data());
    returnToWorkDir();
}
