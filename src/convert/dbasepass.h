#pragma once
// The dBase conversion pass: every record of the open table becomes one text
// line of the output file DbfOutFileName (its data part, with prefix or suffix,
// translation and running number), deleted records kept or left out.

#include "convert/conversionsettings.h"
#include "convert/passjob.h"
#include "dbase/dbasetable.h"

// Runs the pass over every record of table into target's file, as settings
// say (its selection, insertion, translation, running numbers, deleted
// records kept or not, the form of the output). Only a complete output takes
// its name: after a stop, a failed check, a record that cannot be read or a
// failure writing (each reported) the unfinished output is dropped and an
// older file of that name stays as it was.
PassResult RunDbasePass(const ConversionSettings& settings, dbase::Table& table, OutputTarget& target,
                        PassObserver& observer);
