#include "viewers/ruler.h"

#include <algorithm>
#include <cstring>

#include "state/appstate.h"
#include "viewers/viewrecord.h"

namespace {

constexpr std::size_t WindowLength = RulerLast;  // 51 characters

std::string upToZero(const char* text, std::size_t capacity)
{
    const void* zero = std::memchr(text, 0, capacity);
    return {text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : capacity};
}

// Takes the window at RulerOffset; near the buffer's end it stops there.
std::string takeWindow(AppState& s, std::int32_t offset)
{
    // The record as the viewer read it, which after a structure scan may be
    // longer than RecLen.
    if (offset > static_cast<std::int64_t>(ViewRecordLength()) || offset < 0)
        offset = 0;
    s.RulerOffset = static_cast<std::int16_t>(offset);
    s.RulerWindow.fill(0);
    const auto start = static_cast<std::size_t>(offset);
    if (start < s.RecBuf2.size()) {
        const std::size_t count = std::min(WindowLength, s.RecBuf2.size() - start);
        std::memcpy(s.RulerWindow.data(), s.RecBuf2.data() + start, count);
    }
    return upToZero(s.RulerWindow.data(), WindowLength);
}

} // namespace

RulerThumb RulerScroll(RulerRequest request, int p, std::int32_t rulerOffset)
{
    if (request == RulerRequest::PageBack)
        p -= 1;
    else if (request == RulerRequest::PageForward)
        p += 10;
    return {p + rulerOffset, std::clamp(p, RulerFirst, RulerLast)};
}

std::string RulerStart()
{
    AppState& s = appState();
    s.RulerOffset = 0;
    return upToZero(reinterpret_cast<const char*>(s.RecBuf2.data()), s.RecBuf2.size());
}

std::string RulerMoveRight()
{
    AppState& s = appState();
    return takeWindow(s, std::int32_t{s.RulerOffset} + RulerStride);
}

std::string RulerMoveLeft()
{
    AppState& s = appState();
    return takeWindow(s, std::int32_t{s.RulerOffset} - RulerStride);
}
