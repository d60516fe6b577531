#pragma once
// The pictures the installation puts into the start directory.

#include <QImage>
#include <string>

// The picture file name from the start directory; an empty picture when it
// is missing or unreadable (the windows then show white or nothing there).
[[nodiscard]] QImage LoadPicture(const std::string& name);

// File names of the pictures.
inline constexpr const char* SplashStripFile = "globe16.png";
inline constexpr const char* BombStripFile = "bomb12.png";
inline constexpr const char* SmallPictureFile = "zandor33.png";
inline constexpr const char* LargePictureFile = "hostpc.png";
inline constexpr const char* IconFile = "zandor.png";
