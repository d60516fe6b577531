/*
 * Turns a copybook and a code page into a ChosenLayout, which is handed out as a shared pointer to
 * const, and decodes single records through it. Both loaders end in LoadLayout, which keeps its
 * three inputs beside the result so that IsChosenLayout can compare them with AppState.
 */
#include "layout/layoutchoice.h"

#include <filesystem>
#include <stdexcept>

#include "layout/copybook.h"
#include "layout/fieldtable.h"
#include "layout/recorddecode.h"
#include "layout/recordfields.h"
#include "layout/recordwriters.h"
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

// The first three members are the values as asked for. codePage stays empty when the data file's
// own page was meant, and recType then decides the page.
struct ChosenLayout {
    std::string file;
    std::string codePage;
    CharacterSet recType = CharacterSet::Ansi;
    FieldTable table;
    RecordOptions options;
};

const std::string& LayoutFile(const ChosenLayout& layout)
{
    return layout.file;
}

bool IsChosenLayout(const ChosenLayout& layout, const AppState& s)
{
    // Compares names and character set, not contents: a copybook edited under the same name still
    // counts as the same layout.
    return layout.file == s.CopybookFile && layout.codePage == s.CopybookCodePage && layout.recType == s.RecType;
}

std::shared_ptr<const ChosenLayout> LoadChosenLayout(const AppState& s)
{
    return LoadLayout(s.CopybookFile, s.CopybookCodePage, s.RecType);
}

std::shared_ptr<const ChosenLayout> LoadLayout(const std::string& copybook, const std::string& codePage,
                                               CharacterSet recType)
{
    auto chosen = std::make_shared<ChosenLayout>();
    chosen->file = copybook;
    chosen->codePage = codePage;
    chosen->recType = recType;
    // The options keep the page's address, so the page must outlive the layout.
    chosen->options.decode.codePage = codePage.empty() ? &ownCodePage(recType) : platform::findCodePage(codePage);
    // Tested before the copybook is read, so when both are wrong the page is what gets reported.
    if (!chosen->options.decode.codePage)
        throw std::runtime_error("Codepage " + codePage + " unbekannt!");
    chosen->table = BuildFieldTable(ReadCopybook(copybook), false, std::filesystem::path(copybook).filename().string());
    return chosen;
}

const FieldTable& LayoutTable(const ChosenLayout& layout)
{
    return layout.table;
}

const RecordOptions& LayoutOptions(const ChosenLayout& layout)
{
    return layout.options;
}

OutputFormat OutputFormatOf(std::int16_t copybookOutput)
{
    switch (copybookOutput) {
    case 1:
        return OutputFormat::Csv;
    case 2:
        return OutputFormat::Jsonl;
    default:
        break;
    }
    return OutputFormat::Text;
}

const char* OutputExtension(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Csv:
        return ".csv";
    case OutputFormat::Jsonl:
        return ".jsonl";
    case OutputFormat::Text:
        break;
    }
    return ".txt";
}

std::vector<FieldRow> DecodeRecordFields(const ChosenLayout& layout, std::span<const unsigned char> record, bool variable)
{
    RecordDecoder decoder(layout.table, layout.options);
    // The result can be dropped, as LoadLayout sets no where rules that could leave the record
    // out.
    decoder.decode(record, variable);
    return RecordFields(decoder, record);
}

} // namespace layout
