// Report lines on the screen: the file name as the file system spells it,
// the report's own words as Windows-1252.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "toolkit/reporttext.h"
#include "toolkit/texts.h"

namespace {

TEST(ReportText, TheNamePartIsTheFileSystemsTheRestWindows1252)
{
    struct Case {
        std::string line;
        QString shown;
    };
    const Case cases[] = {
        {"   Datei Name    :  /home/J\xC3\xB6rg/ADRESSEN.DBF", QString::fromUtf8("   Datei Name    :  /home/Jörg/ADRESSEN.DBF")},
        {"   Dateiname        :  /d/M\xC3\xBCller.DAT", QString::fromUtf8("   Dateiname        :  /d/Müller.DAT")},
        {"/tmp/J\xC3\xB6rg/DATA.DAT", QString::fromUtf8("/tmp/Jörg/DATA.DAT")},
        {"   Satzl\xE4nge     :  9", QString::fromUtf8("   Satzlänge     :  9")},
        {"Pfad: /M\xFCller", QString::fromUtf8("Pfad: /Müller")},              // not UTF-8: Windows-1252
        {"Gr\xF6\xDF" "e/Breite: 3", QString::fromUtf8("Größe/Breite: 3")},    // a slash inside words
        {"Feld:/J\xC3\xB6rg", QString::fromUtf8("Feld:/JÃ¶rg")},              // no blank after the colon
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolkit::FromReportLine(c.line, toolkit::fromAnsi), c.shown) << c.line;
}

// Random lines of report-like bytes: a line whose name part is plain ASCII
// reads the same either way, and a line without a name part is Windows-1252.
TEST(ReportText, PropertiesOverRandomLines)
{
    const unsigned seed = 14;
    std::mt19937 random(seed);
    const std::string pieces[] = {"Datei", " ", ":", "  ", "/", "a", "\xE4", "\xC3\xB6", "\xC3", "7"};
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            line += pieces[random() % std::size(pieces)];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const QString shown = toolkit::FromReportLine(line, toolkit::fromAnsi);
        const auto name = toolkit::ReportFileNameStart(line);
        if (!name) {
            ASSERT_EQ(shown, toolkit::fromAnsi(line));
            continue;
        }
        ASSERT_EQ(line[*name], '/');
        ASSERT_EQ(shown, toolkit::fromAnsi(line.substr(0, *name)) + toolkit::fromFileName(line.substr(*name)));
        bool ascii = true;
        for (char c : line.substr(*name))
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            ASSERT_EQ(shown, toolkit::fromAnsi(line));
        }
    }
}

} // namespace
