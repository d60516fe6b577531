#pragma once

// Start values, the start and settings directories; runs before any window exists.
void InitState();

// The application title set at start.
inline constexpr const char* ApplicationTitle = "Zandor v1.5cd";
inline constexpr const char* HelpFileName = "korbel.hlp";
