/*
 * Reshapes a finished record in its own buffer, first cutting CR LF to LF and then expanding bytes
 * to UTF-8, so the second step sees the shortened record.
 */
#include "convert/outputform.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;

} // namespace

RecordRecoder::RecordRecoder(const OutputForm& form) : m_lfLineEnds(form.lfLineEnds)
{
    if (form.utf8From)
        m_utf8 = platform::utf8Of(*form.utf8From);
}

std::size_t RecordRecoder::recode(unsigned char* record, std::size_t length, std::size_t lineEnd)
{
    // A lineEnd above length would make end - lineEnd wrap below.
    lineEnd = std::min(lineEnd, length);
    std::size_t end = length;
    // Length 10 with lineEnd 2 leaves end 9 and lineEnd 1, so data is 8.
    if (m_lfLineEnds && lineEnd >= 2 && record[length - 2] == CR && record[length - 1] == LF) {
        record[length - 2] = LF;
        --end;
        --lineEnd;
    }
    if (!m_utf8)
        return end;
    // Read from a copy: out overtakes k once a byte grows.
    m_copy.assign(record, record + end);
    const std::size_t data = end - lineEnd;
    std::size_t out = 0;
    for (std::size_t k = 0; k < end; ++k) {
        const unsigned char b = m_copy[k];
        if (k >= data && (b == CR || b == LF)) {
            record[out++] = b;
            continue;
        }
        const std::string& bytes = (*m_utf8)[b];
        std::memcpy(record + out, bytes.data(), bytes.size());
        out += bytes.size();
    }
    return out;
}
