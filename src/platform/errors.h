#pragma once
// The two failures that end a running command: an input/output error and a
// conversion error. The toolkit's dispatch boundary shows their message.

#include <stdexcept>
#include <string>

namespace platform {

// An input/output failure on a named file. The message reads
// "E/A-Fehler: <file>: <cause>" with the cause in German.
class IoError : public std::runtime_error {
public:
    IoError(const std::string& fileName, int errnoValue);
    IoError(const std::string& fileName, const std::string& cause);

    [[nodiscard]] const std::string& fileName() const { return m_fileName; }
    [[nodiscard]] const std::string& cause() const { return m_cause; }
    [[nodiscard]] int errnoValue() const { return m_errno; }

private:
    std::string m_fileName;
    std::string m_cause;
    int m_errno = 0;
};

// A typed text that is not a whole number: "'abc' ist kein gültiger Integerwert".
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The German text for an errno value ("Datei oder Verzeichnis nicht gefunden").
[[nodiscard]] std::string errnoText(int errnoValue);

} // namespace platform
