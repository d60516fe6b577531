#pragma once
// The window fonts are asked for by the family names the windows were drawn
// with (Courier New, Arial, ...), each with the style hint of its kind, so that
// fontconfig resolves them to the same metric-compatible faces on every machine
// (Liberation Mono, Liberation Sans) rather than to whatever the desktop's own
// fixed or sans font happens to be. MS Sans Serif and MS Serif, which Linux
// machines lack, are drawn in Arial and Times New Roman where they are missing.
// Heights are in pixels; nearly all are bold.

#include <QFont>

namespace toolkit {

// The style hint of a family the windows name: TypeWriter for the Courier
// faces, SansSerif for Arial and MS Sans Serif, Serif for MS Serif.
[[nodiscard]] QFont::StyleHint styleHintOf(const QString& family);

// AnyStyle takes the family's own hint (styleHintOf).
[[nodiscard]] QFont boldPixelFont(const char* family, int pixels, QFont::StyleHint hint = QFont::AnyStyle);

// The fixed-pitch face of the logs: Courier New at a size in points, not bold.
[[nodiscard]] QFont fixedPointFont(int points);

} // namespace toolkit
