/*
 * Prints texts through toolkit::PrintTextLines into PDF files and inspects them with the
 * command-line tools pdfinfo, pdftotext and pdffonts, which must be installed. A scripted print
 * dialog usually names the file; RangeDialogs adds a page range to it, and one test fills in the
 * real dialog. The tests that compare ranges print the whole text first and hold the pages of the
 * partial print against it, so they need no fixed number of lines per page.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QPrinter>
#include <QStringList>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "platform/filesys.h"
#include "support/commandoutput.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/printing.h"
#include "toolkit/qtdialogservice.h"

namespace {

std::string run(const std::string& command)
{
    return CommandOutput(command);
}

// Reads the number after "Pages:", which is six characters long; stoi skips the blanks in between.
// Output without that label gives -1, which no expected page count equals.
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
    // The dialog must have been asked for; otherwise the missing file would prove nothing.
    dialogs.verify();
    EXPECT_FALSE(platform::fileExists(pdf));
}

TEST(PrintTextLines, OneLinePerTextLineInTheGivenFontWithoutWrapping)
{
    TempDir dir;
    const std::string pdf = dir.file("log.pdf");
    // With 304 characters before it, ENDE lies beyond the right edge unless the line is wrapped or
    // shrunk.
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
    // The PDF names the face really used for Courier New, so this check depends on the fonts
    // installed on the machine.
    EXPECT_NE(fonts.find("LiberationMono-Bold"), std::string::npos) << fonts;
}

TEST(PrintTextLines, ALongTextContinuesOnASecondPage)
{
    TempDir dir;
    const std::string pdf = dir.file("long.pdf");
    QStringList lines;
    // For 80 lines to give exactly two pages, a page must hold between 40 and 79 of them in this
    // font.
    for (int i = 1; i <= 80; ++i)
        lines << QString("Zeile %1").arg(i);
    ScriptedDialogs dialogs;
    dialogs.expectPrint(pdf);
    toolkit::PrintTextLines(courier(), lines);
    EXPECT_EQ(pageCount(pdf), 2);
    const std::string text = run("pdftotext '" + pdf + "' -");
    // The line break keeps "Zeile 1" from matching "Zeile 10" and its like.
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
    // No lines still give one page. RangesOverRandomTexts relies on this when it draws a count of
    // 0.
    EXPECT_EQ(pageCount(pdf), 1);
}

// The print dialog confirmed with a page range, as a person sets it there.
class RangeDialogs : public ScriptedDialogs {
public:
    int from = 0;
    int to = 0;
    // The scripted answer comes first, so a cancelled or unexpected dialog leaves the printer's
    // range alone. Pages count from 1 and both ends belong to the range.
    bool printDialog(QPrinter& printer) override
    {
        if (!ScriptedDialogs::printDialog(printer))
            return false;
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
        return true;
    }
};

QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString("Zeile %1").arg(i);
    return lines;
}

// The same number as first (-f) and last (-l) page limits the output to that one page.
std::string pageText(const std::string& pdf, int page)
{
    const std::string p = std::to_string(page);
    return run("pdftotext -f " + p + " -l " + p + " '" + pdf + "' -");
}

TEST(PrintTextLines, APageRangePrintsOnlyItsPages)
{
    TempDir dir;
    const QStringList lines = numberedLines(300);
    const std::string whole = dir.file("whole.pdf");
    {
        // The block ends this script before the next one is installed, so each restores the
        // service it found.
        ScriptedDialogs dialogs;
        dialogs.expectPrint(whole);
        toolkit::PrintTextLines(courier(), lines);
    }
    const int pages = pageCount(whole);
    // With five pages or more, 2-4 ends before the last page and the range starting at 4 has more
    // than one page to print.
    ASSERT_GE(pages, 5);

    struct Case {
        int from;
        int to;
    };
    // The last case runs past the end and must be cut there: with 6 pages, 4-9 prints pages 4 to
    // 6, so three.
    for (const Case c : {Case{2, 2}, Case{1, 1}, Case{2, 4}, Case{pages, pages}, Case{4, pages + 3}}) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        const std::string pdf = dir.file("range" + std::to_string(c.from) + "-" + std::to_string(c.to) + ".pdf");
        RangeDialogs dialogs;
        dialogs.from = c.from;
        dialogs.to = c.to;
        dialogs.expectPrint(pdf);
        toolkit::PrintTextLines(courier(), lines);
        const int last = std::min(c.to, pages);
        ASSERT_EQ(pageCount(pdf), last - c.from + 1);
        // The part numbers its pages from 1 again: for the range 2-4, its page 1 is compared with
        // page 2 of the whole.
        for (int page = c.from; page <= last; ++page)
            EXPECT_EQ(pageText(pdf, page - c.from + 1), pageText(whole, page)) << "page " << page;
    }
}

TEST(PrintTextLines, ARangeBeyondTheTextPrintsNothing)
{
    TempDir dir;
    const std::string pdf = dir.file("beyond.pdf");
    RangeDialogs dialogs;
    dialogs.from = 3;
    dialogs.to = 4;
    dialogs.expectPrint(pdf);
    // Ten lines end before page 3. Unlike an empty text, which prints a page, a range without
    // pages must leave no file.
    toolkit::PrintTextLines(courier(), numberedLines(10));
    EXPECT_FALSE(platform::fileExists(pdf));
}

// Random texts and ranges: the chosen pages, in order, are the same pages of
// the whole print, and every line of them is printed once.
TEST(PrintTextLines, RangesOverRandomTexts)
{
    // The fixed seed draws the same numbers on each run, and the trace below names seed and round,
    // so a failure can be repeated.
    const unsigned seed = 8472026;
    std::mt19937 random(seed);
    TempDir dir;
    for (int round = 0; round < 6; ++round) {
        const int count = static_cast<int>(random() % 200);
        const QStringList lines = numberedLines(count);
        const std::string whole = dir.file("whole" + std::to_string(round) + ".pdf");
        {
            ScriptedDialogs dialogs;
            dialogs.expectPrint(whole);
            toolkit::PrintTextLines(courier(), lines);
        }
        const int pages = pageCount(whole);
        // The start may lie one past the end: with 3 pages it is 1 to 4, and 4 leads to the case
        // where no file may appear. The range covers one to three pages.
        const int from = 1 + static_cast<int>(random() % static_cast<unsigned>(pages + 1));
        const int to = from + static_cast<int>(random() % 3);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", " +
                     std::to_string(count) + " lines, pages " + std::to_string(from) + "-" + std::to_string(to));
        const std::string pdf = dir.file("part" + std::to_string(round) + ".pdf");
        RangeDialogs dialogs;
        dialogs.from = from;
        dialogs.to = to;
        dialogs.expectPrint(pdf);
        toolkit::PrintTextLines(courier(), lines);
        const int last = std::min(to, pages);
        if (from > last) {
            EXPECT_FALSE(platform::fileExists(pdf));
            continue;
        }
        ASSERT_EQ(pageCount(pdf), last - from + 1);
        std::string expected;
        for (int page = from; page <= last; ++page)
            expected += pageText(whole, page);
        // pdftotext ends each page with a form feed whether it is asked for one page or several,
        // so the joined single pages equal one run over the part. A page missing, repeated or out
        // of order would show here.
        EXPECT_EQ(run("pdftotext '" + pdf + "' -"), expected);
    }
}

// The real print dialog: a person picks the PDF printer, types the file
// name and the pages 2 to 2, and presses Print.
TEST(PrintTextLines, TheRealPrintDialogsRangeIsHonoured)
{
    TempDir dir;
    const std::string whole = dir.file("whole.pdf");
    const QStringList lines = numberedLines(300);
    {
        ScriptedDialogs dialogs;
        dialogs.expectPrint(whole);
        toolkit::PrintTextLines(courier(), lines);
    }
    ASSERT_GE(pageCount(whole), 3);

    toolkit::QtDialogService screen;
    toolkit::DialogService* previous = toolkit::installDialogService(&screen);
    const std::string pdf = dir.file("seite2.pdf");
    bool filled = false;
    // PrintTextLines blocks while the dialog is open, so the person's steps are queued beforehand
    // and run inside the dialog's event loop. A failing ASSERT leaves only the lambda, which is
    // why filled tells the test whether the steps were completed.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The fields are found by object name, so the test depends on how the dialog is built
        // inside and on a PDF entry in its printer list.
        auto* printers = box->findChild<QComboBox*>("printers");
        ASSERT_NE(printers, nullptr);
        const int pdfPrinter = printers->findText("PDF", Qt::MatchContains);
        ASSERT_GE(pdfPrinter, 0);
        printers->setCurrentIndex(pdfPrinter);
        auto* fileName = box->findChild<QLineEdit*>("filename");
        auto* range = box->findChild<QAbstractButton*>("printRange");
        auto* from = box->findChild<QSpinBox*>("from");
        auto* to = box->findChild<QSpinBox*>("to");
        ASSERT_TRUE(fileName && range && from && to);
        fileName->setText(QString::fromStdString(pdf));
        range->click();
        to->setValue(2);
        from->setValue(2);
        filled = true;
        box->accept();
    });
    toolkit::PrintTextLines(courier(), lines);
    // Put back before the assertions: a failing ASSERT returns at once and would leave the toolkit
    // with a pointer to the local screen.
    toolkit::installDialogService(previous);
    ASSERT_TRUE(filled);
    ASSERT_EQ(pageCount(pdf), 1);
    EXPECT_EQ(pageText(pdf, 1), pageText(whole, 2));
}

} // namespace
