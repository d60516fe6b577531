/*
 * Computes what the position ruler shows from values handed in, touching no program state: a
 * scroll request becomes a column label and a thumb position, and a move refills the window from
 * the record and returns its text.
 */
#include "viewers/ruler.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr std::size_t WindowLength = RulerLast;  // 51 characters

std::string upToZero(const char* text, std::size_t capacity)
{
    const void* zero = std::memchr(text, 0, capacity);
    return {text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : capacity};
}

} // namespace

RulerThumb RulerScroll(RulerRequest request, int p, std::int32_t rulerOffset)
{
    if (request == RulerRequest::PageBack)
        p -= 1;
    else if (request == RulerRequest::PageForward)
        p += 10;
    // Only the thumb is clamped: paging forward from 45 with offset 100 gives label 155 and thumb
    // 51.
    return {p + rulerOffset, std::clamp(p, RulerFirst, RulerLast)};
}

std::string RulerRecordText(const RecordBuffer& shown)
{
    return upToZero(reinterpret_cast<const char*>(shown.data()), shown.size());
}

std::string RulerMoveTo(const RecordBuffer& shown, std::size_t recordLength, std::int32_t offset, RulerPlace& ruler)
{
    // The record as the viewer read it, which after a structure scan may be
    // longer than RecLen.
    if (offset > static_cast<std::int64_t>(recordLength) || offset < 0)
        offset = 0;
    ruler.offset = static_cast<std::int16_t>(offset);
    // Bytes beyond the copied ones must be zero, since the returned text ends at the first zero.
    ruler.window.fill(0);
    const auto start = static_cast<std::size_t>(offset);
    if (start < shown.size()) {
        const std::size_t count = std::min(WindowLength, shown.size() - start);
        std::memcpy(ruler.window.data(), shown.data() + start, count);
    }
    return upToZero(ruler.window.data(), WindowLength);
}
