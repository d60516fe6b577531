/*
 * Wraps the POSIX calls for directories and files and turns most failures into IoError carrying
 * the path and errno. Reading goes through openFileForReading, which refuses what is no regular
 * file, then readFully, which hides short reads; readFile and readLines build on these. Replacing
 * goes the other way: finalTarget resolves links, a temporary beside the target takes the content,
 * and a rename puts it in place. The current directory belongs to the whole process, so a change
 * of it shifts what relative names mean everywhere.
 */
#include "platform/filesys.h"

#include "platform/errors.h"
#include "platform/linewriter.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// An open file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two owners would close the same number twice, and the second close could hit a descriptor
    // opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    // Hands the descriptor over; it is no longer closed here.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports the result, for files whose last write matters.
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

// A signal may interrupt the opening, which is then tried again. O_CLOEXEC keeps the descriptor
// from programs started later. On failure the result is negative and errno still holds the reason.
int openRetrying(const std::string& path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all bytes or returns the errno of the failure (0 on success).
int writeAll(int fd, std::string_view bytes)
{
    return writeAllBytes(fd, bytes.data(), bytes.size());
}

std::string homeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // An unset or empty HOME falls back to the user database, and then to the current directory.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

// Follows links, so the mode is that of the target. Any failure, a dangling link or a denied
// directory alike, gives false and leaves mode untouched.
bool statMode(const std::string& name, mode_t& mode)
{
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return false;
    mode = info.st_mode;
    return true;
}

} // namespace

std::string currentDir()
{
    std::string buffer(256, '\0');
    // ERANGE means the buffer is too small: it grows from 256 to 512 bytes and so on. Any other
    // error is final.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw IoError(".", errno);
        buffer.resize(buffer.size() * 2);
    }
    // getcwd ends the path with a NUL inside the larger buffer; the string is cut there.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

void setCurrentDir(const std::string& path)
{
    if (::chdir(path.c_str()) != 0)
        throw IoError(path, errno);
}

bool trySetCurrentDir(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::int64_t diskFree()
{
    struct statvfs info {};
    if (::statvfs(".", &info) != 0)
        throw IoError(".", errno);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. Both are widened before multiplying.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

bool fileExists(const std::string& name)
{
    mode_t mode = 0;
    return statMode(name, mode) && S_ISREG(mode);
}

bool directoryExists(const std::string& name)
{
    mode_t mode = 0;
    return statMode(name, mode) && S_ISDIR(mode);
}

// Removes the name itself: for a symbolic link the link goes and its target stays, unlike
// replaceFile, which writes through.
void deleteFile(const std::string& name)
{
    if (::unlink(name.c_str()) != 0)
        throw IoError(name, errno);
}

std::string windowsDir()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = config && config[0] == '/' ? std::string(config) : homeDir() + "/.config";
    const std::string dir = base + "/zandor";
    // Failure to create the directory is dropped here; the caller meets it on first using the
    // path.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

int openFileForReading(const std::string& path, struct stat& info)
{
    // Not blocking, so that a named pipe without a writer is not waited for.
    Fd fd(openRetrying(path, O_RDONLY | O_NONBLOCK));
    if (fd.get() < 0)
        throw IoError(path, errno);
    // Asks the descriptor and not the path, so the checks below hold for the very file that was
    // opened, even if the name has since changed hands.
    if (::fstat(fd.get(), &info) != 0)
        throw IoError(path, errno);
    if (S_ISDIR(info.st_mode))
        throw IoError(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw IoError(path, "Keine gewöhnliche Datei");
    // O_NONBLOCK was wanted for the opening alone; the caller gets a descriptor with ordinary
    // blocking reads.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw IoError(path, errno);
    // From here the caller owns the descriptor; every throw above has left closing it to fd.
    return fd.release();
}

std::string readFile(const std::string& path)
{
    struct stat info {};
    const Fd fd(openFileForReading(path, info));

    std::string content;
    // The size is only a hint to spare reallocations; the loop reads to the real end, even if the
    // file has grown or shrunk since.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t n = readFully(fd.get(), chunk, sizeof chunk, AtFilePosition, path);
        content.append(chunk, n);
        // readFully returns less than asked only at the end of the file. A file of 130 KiB comes
        // as 64, 64 and 2 KiB; one of exactly 64 KiB needs a second read that yields 0.
        if (n < sizeof chunk)
            break;
    }
    return content;
}

std::size_t readFully(int fd, void* out, std::size_t count, std::int64_t offset, const std::string& name)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's position alone, so reads at given offsets do not disturb
        // each other; read moves the position on by itself.
        const ssize_t n = offset == AtFilePosition
                              ? ::read(fd, bytes + done, count - done)
                              : ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(name, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<std::string> readLines(const std::string& path)
{
    const std::string content = readFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t lineFeed = content.find('\n', start);
        // A last line without a line feed is kept as it stands. After a final line feed no empty
        // line is added: "a\r\nb\n" gives "a" and "b", and an empty file gives no lines.
        if (lineFeed == std::string::npos) {
            lines.emplace_back(content, start);
            break;
        }
        // The test against start keeps an empty line from looking at the byte before it, which
        // belongs to the previous line or lies before the content.
        const std::size_t end = lineFeed > start && content[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
        lines.emplace_back(content, start, end - start);
        start = lineFeed + 1;
    }
    return lines;
}

std::string finalTarget(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            break;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            break;
        // A relative target counts from the link's own directory: /a/link pointing to ../b becomes
        // /a/../b. A dangling link ends at the missing name, which replaceFile then creates.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

std::optional<int> descriptorNamed(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path current = fs::absolute(path, error);
    // Inside /dev/fd the working directory reads as this process's own.
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (int hops = 0; !error && hops < 40; ++hops) {
        // Normalised so that spellings such as /dev//fd/3 match the prefixes. The text is tested
        // before each link is followed, because an entry in /proc/self/fd is itself a link and
        // would lead on to the open file, losing the number. So /dev/stdout leads to
        // /proc/self/fd/1 and yields 1.
        const std::string text = current.lexically_normal().string();
        for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                              std::string_view(own)}) {
            if (text.rfind(prefix, 0) != 0)
                continue;
            int descriptor = -1;
            const char* end = text.data() + text.size();
            // The rest of the name must be a number to its last character; "1x" or a deeper path
            // names no descriptor.
            const auto [stop, failed] = std::from_chars(text.data() + prefix.size(), end, descriptor);
            if (failed == std::errc() && stop == end && descriptor >= 0)
                return descriptor;
            return std::nullopt;
        }
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            break;
        const fs::path target = fs::read_symlink(current, error);
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

void replaceFileWithLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string content;
    for (const auto& line : lines) {
        content += line;
        content += "\r\n";
    }
    replaceFile(path, content);
}

void replaceFile(const std::string& path, std::string_view content)
{
    // A link is written through: its target gets the new content, the link stays.
    const std::string target = finalTarget(path);
    // Taken before anything is written. Only the permission bits are passed on, so a mode of
    // 0100640 is set as 0640; a new file stays with 0644 less the umask.
    mode_t mode = 0;
    const bool existed = statMode(target, mode);

    // Beside the target, so that the rename stays within one file system.
    const std::string temp = target + ".tmp" + std::to_string(::getpid());
    Fd fd(openRetrying(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (fd.get() < 0)
        throw IoError(path, errno);

    // The file keeps the permissions it had, also ones narrower than usual.
    int error = existed && ::fchmod(fd.get(), mode & 07777) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd.get(), content);
    // The data must be on disk before the rename, or a crash could leave the name pointing at
    // incomplete content.
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    // The close runs even after a failure, and the first error is the one kept. EINTR does not
    // count, as Linux has released the descriptor by then.
    if (fd.close() != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        // Names the file the caller asked for, not the temporary, which is gone by now.
        throw IoError(path, error);
    }
}

// Works within one file system only; across two of them rename fails with EXDEV, which is thrown
// like any other error.
void moveFile(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw IoError(from, errno);
}

std::string fileNamePart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void widenPipe(int fd) noexcept
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
        (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
}

} // namespace platform
