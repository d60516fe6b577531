#pragma once
// The viewers over the program's state: the record viewer, the position
// ruler, the file info and the log template read their values from AppState
// and keep what they changed there, and the viewer's notices are said here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/appstate.h"
#include "viewers/viewrecord.h"

// The viewer's values as AppState holds them, and back.
[[nodiscard]] ViewSettings ViewSettingsFrom(const AppState& state);
[[nodiscard]] ViewCursor ViewCursorFrom(const AppState& state);
void StoreViewCursor(const ViewCursor& cursor, AppState& state);

// ViewRecordLength and ViewRecordsDelimited of the open data file.
[[nodiscard]] std::size_t ViewRecordLength();
[[nodiscard]] bool ViewRecordsDelimited();

// Forms the record at the current position of DataFile into ViewChunks
// 1..ViewChunkCount, leaves it in RecBuf2, sets ViewRecNoText and
// ViewStartText, advances FilePos and RecNo and positions DataFile at the
// next record.
void ViewNextRecord();

// Forms ViewLines records from the current position of DataFile and appends
// their lines to lines.
void ShowPageRecords(std::vector<std::string>& lines);

// The viewer's pages over DataFile, their notices said first.
[[nodiscard]] ViewPage ViewFirstPage();
[[nodiscard]] ViewPage ViewNextPage();
[[nodiscard]] ViewPage ViewPreviousPage();
// "&Gehe zu": asks for a record number and shows the page that starts there.
// Refused (no page) for variable records; a text that is not a number throws
// ConvertError.
[[nodiscard]] std::optional<ViewPage> ViewGoTo();

// The ruler over RecBuf2 and RulerOffset / RulerWindow.
// Activation: the window starts over at column 0; returns the whole record text.
[[nodiscard]] std::string RulerStart();
// The speed buttons: move RulerOffset by 50 and return the new window's text.
[[nodiscard]] std::string RulerMoveRight();
[[nodiscard]] std::string RulerMoveLeft();

// InfoRecordLength of the open data file.
[[nodiscard]] std::int32_t InfoRecordLength();

// InstallHexLogTemplate from StartDir into WinDir.
void InstallHexLogTemplate();
