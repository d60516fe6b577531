#pragma once
// The dBase conversion pass: every record of the open table becomes one text
// line of the output file OutFileName (its data part, with prefix or suffix,
// translation and running number), deleted records kept or left out.

#include "convert/rundisplay.h"

// Runs the pass. A failure writing the output ends the command by its
// OutputError; the unfinished output is dropped and an older file of that
// name stays as it was.
void RunDbasePass(RunDisplay& display);
