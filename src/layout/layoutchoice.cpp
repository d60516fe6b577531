#include "layout/layoutchoice.h"

#include <filesystem>
#include <stdexcept>

#include "layout/copybook.h"
#include "layout/fieldtable.h"
#include "layout/recorddecode.h"
#include "layout/recordfields.h"
#include "platform/codepages.h"
#include "state/appstate.h"

namespace layout {

namespace {

// The page of the data file's character set: the host's is the first EBCDIC page, 037.
const platform::CodePage& ownCodePage(CharacterSet set)
{
    switch (set) {
    case CharacterSet::Ebcdic:
        return *platform::findCodePage("037");
    case CharacterSet::Ascii:
        return platform::oemCodePage();
    default:
        break;
    }
    return platform::ansiCodePage();
}

} // namespace

struct ChosenLayout {
    std::string file;
    FieldTable table;
    RecordOptions options;
};

const std::string& LayoutFile(const ChosenLayout& layout)
{
    return layout.file;
}

std::shared_ptr<const ChosenLayout> LoadChosenLayout(const AppState& s)
{
    auto chosen = std::make_shared<ChosenLayout>();
    chosen->file = s.CopybookFile;
    chosen->options.decode.codePage = s.CopybookCodePage.empty() ? &ownCodePage(s.RecType)
                                                                 : platform::findCodePage(s.CopybookCodePage);
    if (!chosen->options.decode.codePage)
        throw std::runtime_error("Codepage " + s.CopybookCodePage + " unbekannt!");
    chosen->table = BuildFieldTable(ReadCopybook(s.CopybookFile), false,
                                    std::filesystem::path(s.CopybookFile).filename().string());
    return chosen;
}

std::vector<FieldRow> DecodeRecordFields(const ChosenLayout& layout, std::span<const unsigned char> record, bool variable)
{
    RecordDecoder decoder(layout.table, layout.options);
    decoder.decode(record, variable);
    return RecordFields(decoder, record);
}

} // namespace layout
