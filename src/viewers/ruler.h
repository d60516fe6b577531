#pragma once
// The position ruler's plain part: the 51-character window it moves along the
// record the viewer showed last, and what its scroll bar and label show. The
// ruler window only displays what these return; viewersfromstate.h moves it
// along RecBuf2.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "state/appstate.h"

// The scroll bar's positions.
constexpr int RulerFirst = 1;
constexpr int RulerLast = 51;
// How far the speed buttons move the window.
constexpr int RulerStride = 50;

// The scroll requests that the ruler treats apart from the others.
enum class RulerRequest { Other, PageBack, PageForward };

struct RulerThumb {
    std::int32_t label = 0;  // the column the label shows
    int position = RulerFirst;  // where the thumb stays
};

// The scroll bar has computed position p (within 1..51) from the request;
// page steps reach further, and the label counts from the window's start.
[[nodiscard]] RulerThumb RulerScroll(RulerRequest request, int p, std::int32_t rulerOffset);

// The ruler's place: where its window starts in the record and the
// window's characters, zero after the record's end.
struct RulerPlace {
    std::int16_t offset = 0;
    std::array<char, 52> window{};
};

// The whole record text the viewer showed: shown up to its first zero byte.
[[nodiscard]] std::string RulerRecordText(const RecordBuffer& shown);

// Moves the window to offset of shown, a record the viewer read as
// recordLength bytes, and returns its text (up to its first zero byte). Past
// the record's end, or before its start, the window starts over at 0.
[[nodiscard]] std::string RulerMoveTo(const RecordBuffer& shown, std::size_t recordLength, std::int32_t offset,
                                      RulerPlace& ruler);
