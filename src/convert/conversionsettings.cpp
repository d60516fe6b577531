/*
 * Supplies the table that maps each byte to itself, and picks the output: an open descriptor comes
 * first, then split files, then a single file.
 */
#include "convert/conversionsettings.h"

CodeTable ConversionSettings::identityTable()
{
    CodeTable table;
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<unsigned char>(b);
    return table;
}

OutputTarget OutputTargetOf(const ConversionSettings& c)
{
    if (c.outputDescriptor >= 0)
        return OutputTarget::Descriptor(c.outputDescriptor, c.outFileName);
    if (c.splitCount != 0)
        return OutputTarget::Split(c.outFileName, c.splitCount);
    return OutputTarget::File(c.outFileName);
}
