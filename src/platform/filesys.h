#pragma once
// Directories and files, as the program's file commands need them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace platform {

[[nodiscard]] std::string currentDir();
// Makes path the current directory; throws IoError when that fails.
void setCurrentDir(const std::string& path);
// Same, but reports failure as false.
[[nodiscard]] bool trySetCurrentDir(const std::string& path);

// Free bytes on the file system of the current directory.
[[nodiscard]] std::int64_t diskFree();
// True for an existing regular file (relative names are looked up in the current directory).
[[nodiscard]] bool fileExists(const std::string& name);
[[nodiscard]] bool directoryExists(const std::string& name);
// Deletes a file; throws IoError.
void deleteFile(const std::string& name);

// The program's own settings directory, standing in for the Windows directory:
// $XDG_CONFIG_HOME/zandor, or ~/.config/zandor. Created when missing; when it
// cannot be created the path is returned all the same (changing to it then fails).
[[nodiscard]] std::string windowsDir();

// Asks for a larger buffer in a pipe's kernel side, so that reader and writer
// change places once a megabyte rather than every 64 KiB; anything that is no
// pipe, or a size not allowed, leaves the descriptor as it was.
void widenPipe(int fd) noexcept;

// Reads a text file as lines; line ends CR LF or LF. A lone CR is part of its
// line (the program's own files hold record bytes). Throws IoError.
[[nodiscard]] std::vector<std::string> readLines(const std::string& path);
// Reads a whole file; throws IoError.
[[nodiscard]] std::string readFile(const std::string& path);
// Opens an ordinary file for reading and returns its descriptor with its
// status in info. A directory, a named pipe (whose opening would wait for a
// writer for ever) or a device is refused with an IoError.
[[nodiscard]] int openFileForReading(const std::string& path, struct stat& info);
// readFully reads from the descriptor's own position when given this offset.
inline constexpr std::int64_t AtFilePosition = -1;
// Reads up to count bytes of fd into out from offset on (or from its position),
// retrying interrupted and partial reads: fewer only at the end of the file.
// A failure throws IoError naming name.
std::size_t readFully(int fd, void* out, std::size_t count, std::int64_t offset, const std::string& name);
// Writes the lines with CR LF ends into a new file beside path, then renames it
// over path, so that path holds either the old or the complete new content.
// A symbolic link is written through to its target, and the file keeps its
// permissions.
void replaceFileWithLines(const std::string& path, const std::vector<std::string>& lines);
// The same for bytes as they are.
void replaceFile(const std::string& path, std::string_view content);

// What path names in the end: symbolic links followed to their target (the
// path itself when it is no link).
[[nodiscard]] std::string finalTarget(const std::string& path);

// The descriptor of this process a path leads to (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, or a link to one of them): written into, never replaced.
[[nodiscard]] std::optional<int> descriptorNamed(const std::string& path);

// Renames a file, replacing what to names; throws IoError.
void moveFile(const std::string& from, const std::string& to);

// The part of a path after its last "/" (the whole path when it has none).
[[nodiscard]] std::string fileNamePart(const std::string& path);

} // namespace platform
