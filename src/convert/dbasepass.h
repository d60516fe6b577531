#pragma once
// The dBase conversion pass: every record of a table becomes one text
// line of the output file DbfOutFileName (its data part, with prefix or suffix,
// translation and running number), deleted records kept or left out.

#include <cstdint>

#include "convert/outputform.h"
#include "convert/passrules.h"
#include "convert/rundisplay.h"
#include "dbase/dbasetable.h"

// What the command line asks of the pass beyond the window's settings: the
// running numbers from a start of its own (the window's always start at 1),
// and the form of the output.
struct DbasePassExtras {
    std::int64_t runNoStart = 1;
    OutputForm outputForm;
};

// Runs the pass. Only a complete output takes its name: after a stop, a
// failed check, a record that cannot be read or a failure writing (each with
// its message) the unfinished output is dropped, an older file of that name
// stays as it was, and the run does not say it finished. Returns how it ended.
PassEnd RunDbasePass(dbase::Table& table, RunDisplay& display, const DbasePassExtras& extras = {});
