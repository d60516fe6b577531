#pragma once
// The dBase browser's steps through the open table: which record it shows
// (DbfRecNo) and the messages at either end. Each step leaves the record to
// show split into DbfNames and DbfValues; DbfRecNo 0 means no record is shown
// (a table without records).

#include <cstdint>
#include <string>

// The browser opens: record 1, or "Letzter Satz!" and no record when the
// table has none.
void BrowseOpen();
void BrowseForward();
void BrowseBack();
// Asks for a record number ("DB-File", "Satz_Nummer:"); a text that is no
// number ends the command by its ConvertError and the position stays.
void BrowseGoTo();
// Closes the table and clears DbfOpen, DbfRecNo and DbfRecCount.
void BrowseClose();

// Whether a record is shown.
[[nodiscard]] bool BrowseHasRecord();
// DbfRecNo right-aligned in 6, as the grid's first row shows it.
[[nodiscard]] std::string BrowseRecordNumberText();
