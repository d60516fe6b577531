/*
 * Does the arithmetic and naming around a conversion: a size estimate, the division of records
 * into split files, and the names of those files. The functions share no state. The data pass
 * takes the split figures once before its first file, then asks for a name per split file with a
 * number rising from 1.
 */
#include "convert/convertrun.h"

#include <cfenv>
#include <cmath>
#include <vector>

#include "platform/charsets.h"

#include "platform/text.h"

namespace {

// The size factor of the estimate, as the extended-precision value nearest to 1.15.
constexpr long double SizeFactor = 1.15L;

constexpr std::size_t SplitNameCharacters = 100;

// The characters of a UTF-8 text, each with its bytes.
std::vector<std::string> utf8Characters(const std::string& text)
{
    const std::vector<std::size_t> starts = platform::utf8CharacterStarts(text);
    std::vector<std::string> characters;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        characters.push_back(text.substr(starts[k], end - starts[k]));
    }
    return characters;
}

} // namespace

std::int64_t EstimateOutSize(std::int32_t recCount, std::int32_t recLen)
{
    // The product is formed in long double, since two 32-bit counts can overflow 32 bits.
    const long double estimate = static_cast<long double>(recCount) * SizeFactor * static_cast<long double>(recLen);
    const int mode = std::fegetround();
    // nearbyintl follows the current rounding mode, so it is set here and the caller's restored
    // afterwards.
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(estimate);
    std::fesetround(mode);
    return static_cast<std::int64_t>(rounded);
}

SplitFigures PrepareSplitFigures(std::int64_t recCount, std::int64_t splitCount)
{
    SplitFigures figures;
    if (splitCount == 0)
        return figures;
    // lastCount stays 0 here; the data pass treats a single file as unsplit.
    if (splitCount < 0 || recCount < splitCount) {
        figures.files = 1;
        figures.tooFewRecords = true;
        return figures;
    }
    // Whole-number ceiling without recCount + splitCount - 1, which could overflow.
    figures.files = recCount / splitCount + (recCount % splitCount != 0 ? 1 : 0);
    // 10 records by 4 give 3 files, the last with 2; 8 by 4 give 2, the last full.
    figures.lastCount = recCount - (figures.files - 1) * splitCount;
    return figures;
}

std::string SplitFileName(const std::string& savedOutName, std::int64_t splitNo)
{
    std::vector<std::string> characters = utf8Characters(savedOutName);
    if (characters.size() > SplitNameCharacters)
        characters.resize(SplitNameCharacters);
    const std::size_t length = characters.size();
    if (length > 10)
        characters.erase(characters.begin() + 1);
    // length is still the count before the erase: 11 characters become 10, then 6.
    if (length > 4)
        characters.resize(characters.size() - 4);
    std::string name;
    for (const std::string& character : characters)
        name += character;
    return name + std::to_string(splitNo) + ".dat";
}
