#pragma once
// How the records leave a pass: their bytes as the translation made them, or
// re-encoded as UTF-8 from the code set they are in; each line end as CR LF,
// as the passes write it, or as LF alone, as Unix tools want it.

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/codepages.h"

struct OutputForm {
    // The code set the translated records are in, when they go out as UTF-8.
    const platform::CodePage* utf8From = nullptr;
    bool lfLineEnds = false;

    [[nodiscard]] bool asWritten() const { return utf8From == nullptr && !lfLineEnds; }
};

class RecordRecoder {
public:
    explicit RecordRecoder(const OutputForm& form);

    // The room a record of length bytes needs to be recoded in place.
    [[nodiscard]] std::size_t room(std::size_t length) const { return m_utf8 ? 3 * length : length; }

    // Rewrites the record of length bytes at record, whose last lineEnd bytes
    // are its line end, in the output form; record has room(length) bytes.
    // The CR and LF of the line end stay CR and LF in every code set (the
    // passes write them so); the CR before the last LF goes for LF line ends.
    // Returns the record's new length.
    [[nodiscard]] std::size_t recode(unsigned char* record, std::size_t length, std::size_t lineEnd);

private:
    std::optional<platform::Utf8Bytes> m_utf8;
    bool m_lfLineEnds = false;
    std::vector<unsigned char> m_copy;
};
