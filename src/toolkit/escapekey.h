#pragma once

namespace toolkit {

// Whether the Escape key is down right now, read from the X server's key map.
// Without an X display (the offscreen platform of the tests) it is never down.
[[nodiscard]] bool escapeKeyDown();

} // namespace toolkit
