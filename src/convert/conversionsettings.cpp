#include "convert/conversionsettings.h"

#include <cstring>

#include "codetables/codetables.h"
#include "convert/shaping.h"
#include "platform/charsets.h"

namespace {

constexpr std::size_t InsTextCapacity = 256;

CodeTable tableOf(const AppState& s)
{
    if (s.TransName == Translation::AnsToAsc)
        return platform::ansiToOemMap();
    if (s.TransName == Translation::AscToAns)
        return platform::oemToAnsiMap();
    const CodeTable* table = TableFor(s.TransName, s);
    return table ? *table : ConversionSettings::identityTable();
}

std::optional<unsigned char> delimiterOf(const Text<1>& delimiter)
{
    if (isNoDelimiter(delimiter))
        return std::nullopt;
    return delimiter.firstByte();
}

Insertion insertionOf(const AppState& s)
{
    Insertion insertion;
    if (s.InsOn != 1)
        return insertion;
    insertion.mode = s.InsMode;
    insertion.text.assign(s.InsText.data(), ::strnlen(s.InsText.data(), InsTextCapacity));
    return insertion;
}

} // namespace

CodeTable ConversionSettings::identityTable()
{
    CodeTable table;
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = static_cast<unsigned char>(b);
    return table;
}

ConversionSettings SettingsFromState(const AppState& s, const std::vector<std::string>* widthLines)
{
    ConversionSettings c;
    c.inputName = s.DataFile.name();
    c.recForm = s.RecForm;
    c.recType = s.RecType;
    c.recEnd = s.RecEnd;
    c.recLen = s.RecLen;
    c.readWindow = s.ReadWindow;
    c.fixedWidth = s.FixedWidth;
    c.recCount = s.RecCount;
    c.recDelim = s.RecDelim.firstByte();
    c.fieldDelim = delimiterOf(s.FieldDelim);
    c.textDelim = s.TextDelim.empty() ? std::nullopt : std::optional<unsigned char>(s.TextDelim.firstByte());
    c.fieldDelimOn = s.FieldDelimOn;
    if (c.recForm == RecordForm::Variable && c.fieldDelim && widthLines)
        c.fieldWidths = ParseFieldWidths(*widthLines);
    // The widths come from the structure scan, which has put the delimiters
    // into the output's code set: the record's bytes are compared with them
    // as that translation shows them.
    c.delimitersTranslated = s.RecType != CharacterSet::Ansi;
    if (s.RecType == CharacterSet::Ebcdic)
        c.delimiterSet = s.EbcToAnsTable;
    else if (s.RecType == CharacterSet::Ascii)
        c.delimiterSet = platform::oemToAnsiMap();
    c.transName = s.TransName;
    c.table = tableOf(s);
    c.translateOnRead = s.TransRead == 1;
    c.readTable = s.TranReadTable;
    c.selection = SelectionFromState(s);
    c.splitCount = s.SplitCount;
    c.insertion = insertionOf(s);
    c.runNoOn = s.RunNoOn == 1;
    c.runNoStart = s.RunNoStart;
    c.hexLogOn = s.HexLogOn == 1;
    c.outFileName = s.OutFileName.str();
    return c;
}
