#pragma once
// The sample dialog's work on the program's state.

#include <cstddef>

#include "sample/samplefile.h"

// Translates the first length bytes of record from ANSI to EBCDIC through
// "anstoebc.con" from the start directory; a missing table is reported and
// leaves the record as it is. Closes the table file; WorkDir is current after.
void RecordToEbcdic(unsigned char* record, std::size_t length);

// The Start button's work: puts the record into the file's character set,
// checks the room for all copies, writes SampleCountText copies of it into
// SampleFileName and says "Sample_File Ready!". RecBuf2 keeps the record as
// shown, with the edits. A write failure throws IoError; the sample file then
// keeps what it held before.
void WriteSampleFile(SampleDisplay& display);
