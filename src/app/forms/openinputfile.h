#pragma once
// The main window's open command: the person picks one file, and its kind
// decides where it goes: a dBase table, a log file, a structure file, or else
// a data file that is measured and shown in the record viewer. It lives with
// the main window that owns the command, above every subsystem it hands to;
// input keeps the choice of the name, the scan and its own dialogs.

// Errors of the scan (input/output, a typed length that is no number) end the
// command by their exception; the windows not yet created are not created.
void OpenInputFile();
