#pragma once
// The position ruler's plain part: the 51-character window it moves along the
// record the viewer showed last (RecBuf2), and what its scroll bar and label
// show. The ruler window only displays what these return.

#include <cstdint>
#include <string>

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

// Activation: the window starts over at column 0; returns the whole record
// text (RecBuf2 up to its first zero byte).
[[nodiscard]] std::string RulerStart();
// The speed buttons: move RulerOffset by 50 and return the new window's text
// (RulerWindow up to its first zero byte). Past the record's end, or before
// its start, the window starts over at 0.
[[nodiscard]] std::string RulerMoveRight();
[[nodiscard]] std::string RulerMoveLeft();
