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
#include "convert/runstate.h"

// The longest record a source gives: as long as a host writes records after
// descriptor words. They are built in the output's buffer, not in the record
// buffers of 2010 bytes.
constexpr std::int32_t LongestSourceRecord = 32760;

// Runs the pass over the records of source, from its start, into target, as
// settings say. Every question, message and figure goes to observer; the
// result says how it ended, what it counted and what it reported.
PassResult RunDataPass(const ConversionSettings& settings, RecordSource& source, OutputTarget& target,
                       PassObserver& observer);
