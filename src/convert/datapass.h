#pragma once
// The data file conversion pass: the open data file becomes the output file,
// or a series of split files, record by record.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/conversionsettings.h"
#include "convert/passjob.h"
#include "convert/passrules.h"
#include "convert/rundisplay.h"
#include "convert/runstate.h"
#include "platform/bytefile.h"

struct DataPassResult {
    PassEnd end = PassEnd::Finished;
    RunState run;          // the counters as the run left them
    std::string lastName;  // the output file written last (a split file's name)
    // Bytes of the last record of a fixed file when the end of the file cut
    // it short (it is written short); 0 when every record was whole.
    std::size_t shortRecord = 0;
    // The threads that converted records into their places in the output at
    // once (the last output file's); 1 when the pass did it alone.
    std::size_t threads = 1;
};

// The longest record a source gives: as long as a host writes records after
// descriptor words. They are built in the output's buffer, not in the record
// buffers of 2010 bytes.
constexpr std::int32_t LongestSourceRecord = 32760;

// Runs the pass over input, from its start, as settings say; the questions and
// messages go through ui(). start carries what the run dialog counted before
// (the control bytes found since it became active). records, when given, are
// the records of input (at most settings.recLen bytes each).
DataPassResult RunDataPass(const ConversionSettings& settings, platform::ByteFile& input, RunDisplay& display,
                           RunState start = {}, RecordReader* records = nullptr);

// The run dialog's pass over the open data file: the settings come from the
// shared state, and the figures the windows show go back to it. widthLines is
// the width list of the structure scan dialog (one decimal field width per
// line), or null when there is none; a line that is not a whole number throws
// the conversion error before any file is written.
PassEnd RunDataPass(RunDisplay& display, const std::vector<std::string>* widthLines);
