#pragma once
// A text of at most N bytes: assigning a longer value keeps the first N.
// Comparisons are exact and case-sensitive.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
class Text {
public:
    static constexpr std::size_t capacity = N;

    Text() = default;
    Text(std::string_view value) { assign(value); }  // NOLINT: texts are assigned from strings everywhere
    Text(const char* value) { assign(value); }       // NOLINT
    Text(const std::string& value) { assign(value); } // NOLINT

    Text& operator=(std::string_view value) { assign(value); return *this; }
    Text& operator=(const char* value) { assign(value); return *this; }
    Text& operator=(const std::string& value) { assign(value); return *this; }

    void assign(std::string_view value) { m_value = std::string(value.data(), std::min(value.size(), N)); }
    void clear() { m_value.clear(); }

    [[nodiscard]] const std::string& str() const { return m_value; }
    [[nodiscard]] std::string_view view() const { return m_value; }
    operator std::string_view() const { return m_value; }  // NOLINT
    [[nodiscard]] const char* c_str() const { return m_value.c_str(); }
    [[nodiscard]] std::size_t size() const { return m_value.size(); }
    [[nodiscard]] bool empty() const { return m_value.empty(); }
    [[nodiscard]] char operator[](std::size_t i) const { return m_value[i]; }
    // The first byte, or 0 for the empty text.
    [[nodiscard]] unsigned char firstByte() const
    {
        return m_value.empty() ? 0 : static_cast<unsigned char>(m_value[0]);
    }

    friend bool operator==(const Text& a, const Text& b) { return a.m_value == b.m_value; }
    friend bool operator==(const Text& a, std::string_view b) { return a.m_value == b; }
    friend bool operator==(const Text& a, const char* b) { return a.m_value == b; }
    friend bool operator==(const Text& a, const std::string& b) { return a.m_value == b; }

private:
    std::string m_value;
};

} // namespace platform
