#pragma once
// The dBase table as the windows keep it in the program's state: opening it
// from the chosen name with its report, the browser's steps and messages, the
// record shown, closing it, and the error box that ends the program.

#include <cstdint>
#include <string>

// From InFileName and FileTitle into DbfOutFileName and StructFileName.
// OutFileName stays the open data file's.
void DeriveDbaseNames();

// Opens InFileName as the table, writes its report to StructFileName and only
// then makes it DbfTable (DbfOpen 1) and sets OutSize. Returns 0 or the code
// that refuses it; refused, no report is written and no table is open. A
// report that cannot be written leaves no table open and ends the command by
// its IoError, which names the report.
[[nodiscard]] int DbaseOpenFromState();

// Drops the open table (DbfTable null, DbfOpen 0).
void DbaseCloseTable();

// Splits the record the browser shows into DbfNames, DbfValues and
// DbfRowCount, the text read by RecType. A failed read ends the program
// through DbaseReportError.
void DbaseSplitRecord();

// Shows the message of code under "ERROR / NEUSTART!" and ends the program
// with status 1 through appState().DbfEndProgram; code 0 does nothing.
void DbaseReportError(int code);

// The browser's steps through DbfTable. Each leaves the record to show split
// into DbfNames and DbfValues, with "Erster Satz!" or "Letzter Satz!" at the ends.
void BrowseOpen();
void BrowseForward();
void BrowseBack();
// Asks for a record number ("DB-File", "Satz_Nummer:"); a text that is no
// number ends the command by its ConvertError and the position stays.
void BrowseGoTo();
// Closes the table (DbaseCloseTable).
void BrowseClose();

// Whether the browser shows a record.
[[nodiscard]] bool BrowseHasRecord();
// The record number as the grid's first row shows it.
[[nodiscard]] std::string BrowseRecordNumberText();
