#include "options/optionrules.h"

#include <algorithm>

std::optional<std::string> PartStartCheck(std::int64_t start)
{
    // A start of 0 is taken as record 1 by both passes (people count either
    // way); a negative start names no record at all.
    if (start < 0)
        return "Start_Satz < 0!";
    return std::nullopt;
}

std::optional<std::string> PartOrderCheck(std::int64_t start, std::int64_t stop)
{
    if (start > stop)
        return "Start_Satz > Stop_Satz!";
    return std::nullopt;
}

std::optional<std::string> PartRangeCheck(std::int64_t start, std::int64_t stop, std::int64_t recordCount)
{
    if (start > recordCount || stop > recordCount)
        return "Start_Satz oder Stop_Satz > SatzZahl!";
    return std::nullopt;
}

std::optional<std::string> CrossSectionCheck(std::int64_t count, std::int64_t recordCount)
{
    // Below zero the step between the records taken would be negative.
    if (count < 0)
        return "Querschnitt_Zahl < 0!";
    if (count > recordCount)
        return "Querschnitt_Zahl > Satzanzahl!";
    return std::nullopt;
}

std::optional<std::string> SplitCheck(std::int64_t perFile)
{
    // Below zero there is no sensible number of files to write.
    if (perFile < 0)
        return "Split_Zahl < 0!";
    return std::nullopt;
}

std::int64_t NumberedRecords(std::int64_t recordCount, std::int64_t splitCount)
{
    return splitCount > 0 ? std::min(recordCount, splitCount) : recordCount;
}

std::optional<std::string> RunningNumberCheck(std::int64_t start, std::int64_t recordCount)
{
    // A minus sign in the 7-digit field would not be a number at all.
    if (start < 0)
        return "Startnummer < 0!";
    // The last number is start + recordCount - 1, compared without forming
    // the sum, which could overflow; without records the start is the number.
    const std::int64_t later = recordCount > 1 ? recordCount - 1 : 0;
    if (start > MaxRunningNumber || later > MaxRunningNumber - start)
        return "Startnummer zu groß!";
    return std::nullopt;
}
