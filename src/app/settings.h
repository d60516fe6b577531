#pragma once
// The settings file workset.ini: marker lines, each followed by its value line.
// The whole file is read at start, kept as a list of lines, and written back
// as a whole at exit; lines the program does not know stay in their places.

#include <string>
#include <vector>

inline constexpr const char* WorkDirMarker = "[WORKDIR]";
inline constexpr const char* WinDirMarker = "[WINDIR]";
inline constexpr const char* LastUseMarker = "[LASTUSE]";
inline constexpr const char* SoundMarker = "[SOUND]";

class SettingsList {
public:
    SettingsList() = default;
    explicit SettingsList(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    // Reads the file; throws platform::IoError when it cannot be read or is no
    // text file (it holds NUL bytes).
    void load(const std::string& path);
    // Writes the list into a new file that then replaces path.
    void save(const std::string& path) const;

    // The line after the first line equal to marker, or empty when there is none.
    [[nodiscard]] std::string value(const std::string& marker) const;
    // Replaces the line after marker; a missing marker is added at the end with its value.
    void setValue(const std::string& marker, const std::string& value);

    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

    // Whether Exit may write the list over the file: not when an unreadable
    // file could not be moved aside, so that it is not lost.
    [[nodiscard]] bool mayReplaceFile() const { return m_mayReplaceFile; }
    void keepFileAsItIs() { m_mayReplaceFile = false; }

    // The file a new installation gets: the four markers with their defaults.
    [[nodiscard]] static SettingsList defaults(const std::string& workDir, const std::string& winDir);

private:
    std::vector<std::string> m_lines;
    bool m_mayReplaceFile = true;
};

// The main window's first show: reads the settings into WorkDir and SoundText
// and makes WorkDir current. A missing file is created with the defaults; one
// that cannot be read is moved aside as workset.ini.bad and replaced by the
// defaults; a file without working directory gives the start directory.
void LoadSettings(SettingsList& settings);

// Exit: closes the open input files and writes the settings back.
void ExitProgram(SettingsList& settings);

// The sound switch: SoundOn and SoundText follow the box's new state.
void ToggleSound(bool boxTicked);
