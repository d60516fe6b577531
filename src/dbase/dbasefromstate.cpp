/*
 * Joins the dBase reader and the browser steps to the program's shared state and its message
 * boxes. DbaseOpenFromState puts a table into DbfTable; the browse functions then move that
 * table's Position, report an end if one was met, and call DbaseSplitRecord to copy the record at
 * Position into DbfNames and DbfValues. The steps after opening first check that a record is
 * shown, which also covers a missing table. A record that cannot be read goes to DbaseReportError.
 */
#include "dbase/dbasefromstate.h"

#include <memory>
#include <utility>
#include <vector>

#include "dbase/dbasebrowse.h"
#include "dbase/dbasenames.h"
#include "dbase/dbasereader.h"
#include "dbase/dbasetable.h"
#include "platform/numbers.h"
#include "state/appstate.h"

namespace {

void sayLast()
{
    ui().beep(platform::beep::Default);
    ui().messageBox("Letzter Satz!", "ERROR", platform::MsgIcon::Stop);
}

void sayFirst()
{
    ui().beep(platform::beep::Default1);
    ui().messageBox("Erster Satz!", "ERROR", platform::MsgIcon::Stop);
}

void sayEdge(dbase::Edge edge)
{
    if (edge == dbase::Edge::Last)
        sayLast();
    else if (edge == dbase::Edge::First)
        sayFirst();
}

dbase::Table& openTable()
{
    // Dereferences without a check, so callers must have got false from sayLastWhenEmpty first;
    // that proves DbfTable is set and Position is at least 1.
    return *appState().DbfTable;
}

// A table without records has nothing to step to: the steps say so without
// reading, since record 0 is no record.
bool sayLastWhenEmpty()
{
    if (BrowseHasRecord())
        return false;
    sayLast();
    return true;
}

} // namespace

void DeriveDbaseNames()
{
    AppState& s = appState();
    s.DbfOutFileName = dbase::OutputNameOf(s.FileTitle.view());
    s.StructFileName = dbase::ReportNameOf(s.InFileName.view());
}

int DbaseOpenFromState()
{
    AppState& s = appState();
    // The previous table goes first, so a refused file leaves no table open rather than the old
    // one.
    DbaseCloseTable();
    std::shared_ptr<dbase::Table> table;
    try {
        table = std::make_shared<dbase::Table>(dbase::OpenTable(s.InFileName.str()));
    } catch (const dbase::TableError& error) {
        return error.code();
    }
    // A table is open only with everything its opening promised: its report first.
    dbase::WriteReport(*table, s.StructFileName.str());
    ui().beep(platform::beep::Exclamation);
    // Must come before the move below, which leaves the local pointer null.
    s.OutSize = dbase::EstimatedOutSize(*table);
    s.DbfTable = std::move(table);
    s.DbfOpen = 1;
    return 0;
}

void DbaseCloseTable()
{
    AppState& s = appState();
    s.DbfTable.reset();
    s.DbfOpen = 0;
}

void DbaseSplitRecord()
{
    AppState& s = appState();
    if (!s.DbfTable)
        return;
    dbase::Table& table = *s.DbfTable;
    // A table is never EBCDIC: the choice falls back to the stored bytes.
    if (table.FieldCount > 0 && s.RecType == CharacterSet::Ebcdic) {
        ui().beep(platform::beep::Default1);
        ui().messageBox("Kein DBF in EBCDIC möglich!", "ERROR", platform::MsgIcon::Stop);
        s.RecType = CharacterSet::Original;
    }
    std::vector<dbase::ShownField> fields;
    if (const int code = dbase::SplitRecord(table, table.Position, s.RecType == CharacterSet::Ascii, fields);
        code != 0) {
        DbaseReportError(code);
        // Names, values and row count keep their former contents here, because they are filled
        // only after a successful split.
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The state's rows count from 1: fields[0] goes to row 1, and row 0 is not written. Rows
        // above DbfRowCount may still hold texts of an earlier table.
        s.DbfNames[i + 1] = fields[i].name;
        s.DbfValues[i + 1] = fields[i].value;
    }
    s.DbfRowCount = static_cast<std::int16_t>(fields.size());
}

void DbaseReportError(int code)
{
    if (code == 0)
        return;
    ui().beep(platform::beep::Default1);
    ui().messageBox(dbase::ErrorText(code), "ERROR / NEUSTART!", platform::MsgIcon::Stop);
    appState().DbfEndProgram(dbase::ErrorExitStatus);
}

void BrowseOpen()
{
    AppState& s = appState();
    // Cleared before the first step, so a missing or empty table shows no rows left from the one
    // before.
    s.DbfRowCount = 0;
    if (!s.DbfTable || dbase::StepOpen(*s.DbfTable) == dbase::Edge::Last) {
        sayLast();
        return;
    }
    DbaseSplitRecord();
}

void BrowseForward()
{
    if (sayLastWhenEmpty())
        return;
    DbaseSplitRecord();
    sayEdge(dbase::StepForward(openTable()));
    DbaseSplitRecord();
}

void BrowseBack()
{
    if (sayLastWhenEmpty())
        return;
    sayEdge(dbase::StepBack(openTable()));
    DbaseSplitRecord();
}

void BrowseGoTo()
{
    if (sayLastWhenEmpty())
        return;
    const std::int32_t n = platform::strToInt(ui().inputBox("DB-File", "Satz_Nummer:", ""));
    sayEdge(dbase::StepTo(openTable(), n));
    DbaseSplitRecord();
}

void BrowseClose()
{
    DbaseCloseTable();
}

bool BrowseHasRecord()
{
    const AppState& s = appState();
    return s.DbfTable && dbase::HasRecord(*s.DbfTable);
}

std::string BrowseRecordNumberText()
{
    const AppState& s = appState();
    return s.DbfTable ? dbase::RecordNumberText(*s.DbfTable) : std::string();
}
