#pragma once
// The names the open command gives a chosen dBase table: the table's own
// name, the converted file (TITLE.dat in the current directory) and the
// report beside the table (TITLE.stb).

// From InFileName and FileTitle into DbfTable.Name, DbfOutFileName and
// StructFileName. OutFileName stays the open data file's.
void DeriveDbaseNames();
