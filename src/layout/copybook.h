#pragma once
// A COBOL copybook read into its data description entries: levels, names and
// the clauses that decide where each field lies and how its bytes are read.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

enum class Usage { Display, Binary, Native, Packed, Float4, Float8 };

enum class PictureClass {
    Alphanumeric,        // X (and A)
    Numeric,             // 9 with S V P
    NumericEdited,       // digits with Z , . + - CR DB $ * B 0 /
    AlphanumericEdited,  // X or A with B 0 /
};

// A picture string taken apart. Digits are the positions that hold a stored
// digit (9, and Z * or a floating sign or currency symbol in an edited one);
// scale is the power of ten the stored digits are divided by (negative for
// P positions at the right).
struct Picture {
    std::string text;
    PictureClass kind = PictureClass::Alphanumeric;
    int digits = 0;
    int scale = 0;
    bool hasSign = false;  // S
    int positions = 0;     // character positions of a DISPLAY item, sign not counted
    // The positions of an edited picture, one symbol each ("CR" and "DB" as 'C' and 'D' twice).
    std::string symbols;
};

struct Item {
    int level = 0;
    std::string name;  // as written; empty for FILLER and unnamed items
    int line = 0;
    std::optional<Picture> picture;
    Usage usage = Usage::Display;
    bool usageGiven = false;
    bool signGiven = false;
    bool signLeading = false;
    bool signSeparate = false;
    int occursMin = 1;
    int occursMax = 1;
    bool occurs = false;
    std::string dependingOn;
    std::string redefines;
    bool sync = false;
    bool justified = false;
    bool blankWhenZero = false;
    std::vector<Item> children;

    [[nodiscard]] bool isGroup() const { return !children.empty(); }
    [[nodiscard]] bool written() const { return !name.empty(); }
};

// A copybook that does not parse: "KUNDEN.cpy: Zeile 14: PIC erwartet".
class CopybookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entries of the copybook text, its records (the items of the lowest
// level) in order with their subordinates. Usage and sign given to a group
// are handed down to its elementary items. fileName names the copybook in
// messages.
[[nodiscard]] std::vector<Item> ParseCopybook(std::string_view text, const std::string& fileName);
[[nodiscard]] std::vector<Item> ReadCopybook(const std::string& path);

// The picture string as the PICTURE clause gives it; nothing when it is not one.
[[nodiscard]] std::optional<Picture> ParsePicture(std::string_view text);

} // namespace layout
