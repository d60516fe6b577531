#pragma once
// The run dialog's pass through the chosen copybook: its settings from the
// shared state, its questions and messages in the program's boxes, its
// counter and bar on the dialog.

#include "convert/layoutpass.h"
#include "convert/rundisplay.h"

// The run dialog's pass over the open data file through the chosen copybook;
// a copybook that does not read any more is said in a box.
PassEnd RunLayoutPass(RunDisplay& display);
