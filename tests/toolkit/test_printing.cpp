#include <QFont>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/filesys.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/printing.h"

namespace {

std::string run(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get()))
        output += chunk.data();
    return output;
}

int pageCount(const std::string& pdf)
{
    const std::string info = run("pdfinfo '" + pdf + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

QFont courier()
{
    QFont font("Courier New");
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

TEST(PrintTextLines, CancelledDialogPrintsNothing)
{
    TempDir dir;
    const std::string pdf = dir.file("cancelled.pdf");
    ScriptedDialogs dialogs;
    dialogs.expectPrintCancelled(pdf);
    toolkit::PrintTextLines(courier(), {"nothing"});
    dialogs.verify();
    EXPECT_FALSE(platform::fileExists(pdf));
}

TEST(PrintTextLines, OneLinePerTextLineInTheGivenFontWithoutWrapping)
{
    TempDir dir;
    const std::string pdf = dir.file("log.pdf");
    const QString longLine = QString("Satz") + QString(300, 'X') + "ENDE";
    ScriptedDialogs dialogs;
    dialogs.expectPrint(pdf);
    toolkit::PrintTextLines(courier(), {"DateiTyp  =ANSI", "Satzlänge =FIX", longLine});

    EXPECT_EQ(pageCount(pdf), 1);
    const std::string text = run("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("DateiTyp =ANSI"), std::string::npos) << text;  // pdftotext joins blanks
    EXPECT_NE(text.find("Satzlänge =FIX"), std::string::npos);
    EXPECT_EQ(text.find("ENDE"), std::string::npos) << "a long line is cut at the page edge, not wrapped";
    const std::string fonts = run("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
}

TEST(PrintTextLines, ALongTextContinuesOnASecondPage)
{
    TempDir dir;
    const std::string pdf = dir.file("long.pdf");
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QString("Zeile %1").arg(i);
    ScriptedDialogs dialogs;
    dialogs.expectPrint(pdf);
    toolkit::PrintTextLines(courier(), lines);
    EXPECT_EQ(pageCount(pdf), 2);
    const std::string text = run("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Zeile 1\n"), std::string::npos);
    EXPECT_NE(text.find("Zeile 80"), std::string::npos);
}

TEST(PrintTextLines, AnEmptyTextPrintsAnEmptyJob)
{
    TempDir dir;
    const std::string pdf = dir.file("empty.pdf");
    ScriptedDialogs dialogs;
    dialogs.expectPrint(pdf);
    toolkit::PrintTextLines(courier(), {});
    EXPECT_EQ(pageCount(pdf), 1);
}

} // namespace
