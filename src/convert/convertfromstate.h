#pragma once
// The window's side of the passes: the settings, counters and figures of a
// run come from and go back to the shared state here, and nowhere else in
// convert's plain code. SettingsFromState, RunStateFromState, CopyRunFigures,
// SelectionFromState, ConversionMayStart and PrepareDataRun are defined here
// too; their headers name them beside the values they fill.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/outputform.h"
#include "convert/passjob.h"
#include "dbase/dbasetable.h"

// The run dialog's data pass over the open data file: the settings and the
// counters it starts with come from the shared state, and the figures the
// windows show go back to it. widthLines is the width list of the structure
// scan dialog (one decimal field width per line), or null when there is
// none; a line that is not a whole number throws the conversion error before
// any file is written.
PassResult RunDataPassFromState(PassObserver& observer, const std::vector<std::string>* widthLines);

// What the command line asks of the dBase pass beyond the window's settings:
// the running numbers from a start of its own (the window's always start at
// 1), and the form of the output.
struct DbasePassExtras {
    std::int64_t runNoStart = 1;
    OutputForm outputForm;
};

// The run dialog's dBase pass over table (the open one), its settings from the
// shared state; the options that do not apply to a table are switched off
// there, and the figures the windows show go back to it.
PassResult RunDbasePassFromState(dbase::Table& table, PassObserver& observer, const DbasePassExtras& extras = {});
