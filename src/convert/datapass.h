#pragma once
// The data file conversion pass: the open data file becomes the output file
// OutFileName, or a series of split files, record by record.

#include <string>
#include <vector>

#include "convert/rundisplay.h"

// Runs the pass. widthLines is the width list of the structure scan dialog
// (one decimal field width per line), or null when there is none; a line that
// is not a whole number throws the conversion error before any file is written.
void RunDataPass(RunDisplay& display, const std::vector<std::string>* widthLines);
