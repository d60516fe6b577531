#pragma once
// A fresh temporary directory for one test, removed afterwards, with helpers
// to write fixture files into it.

#include <string>
#include <string_view>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    // path() + "/" + name
    [[nodiscard]] std::string file(std::string_view name) const;
    // Writes bytes into path()/name and returns the full name.
    std::string write(std::string_view name, std::string_view bytes) const;
    // Writes bytes into the file fullName.
    static void writeTo(const std::string& fullName, std::string_view bytes);
    // Reads path()/name (or a full name) as bytes.
    [[nodiscard]] std::string read(std::string_view name) const;

private:
    std::string m_path;
};
