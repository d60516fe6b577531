#include "toolkit/printing.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

#include "platform/errors.h"
#include "toolkit/dialogservice.h"

namespace toolkit {

namespace {

// Window fonts are sized in screen pixels; on the printer the same text should
// have the same physical size, so such fonts are turned into points.
QFont printerFont(const QFont& font)
{
    QFont result(font);
    if (font.pixelSize() > 0)
        result.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return result;
}

// The pages chosen in the print dialog; all of them unless a range was given.
class ChosenPages {
public:
    explicit ChosenPages(const QPrinter& printer)
        : m_all(printer.printRange() != QPrinter::PageRange || printer.pageRanges().isEmpty()),
          m_ranges(printer.pageRanges())
    {
    }
    [[nodiscard]] bool contains(int page) const { return m_all || m_ranges.contains(page); }

private:
    bool m_all;
    QPageRanges m_ranges;
};

// Draws the lines page by page and leaves out the pages not chosen, so a
// range prints exactly its pages. The job starts with the first chosen page:
// a range beyond the text prints nothing.
class PagePrinter {
public:
    PagePrinter(QPrinter& printer, const QFont& font)
        : m_printer(printer), m_font(printerFont(font)), m_metrics(m_font, &printer),
          m_pageHeight(printer.pageLayout().paintRectPixels(printer.resolution()).height()),
          m_chosen(printer)
    {
    }

    void print(const QStringList& lines)
    {
        qreal baseline = m_metrics.ascent();
        for (const QString& line : lines) {
            if (baseline + m_metrics.descent() > m_pageHeight) {
                ++m_page;
                baseline = m_metrics.ascent();
            }
            if (m_chosen.contains(m_page))
                drawOnPage(baseline, line);
            baseline += m_metrics.lineSpacing();
        }
        // An empty text is one empty page, printed when it is chosen.
        if (lines.isEmpty() && m_chosen.contains(m_page))
            startPage();
        if (m_painter.isActive() && !m_painter.end())
            throw platform::IoError("Drucker", "Der Druckauftrag kann nicht beendet werden");
    }

private:
    void startPage()
    {
        if (m_printedPage == m_page)
            return;
        if (!m_painter.isActive()) {
            if (!m_painter.begin(&m_printer))
                throw platform::IoError("Drucker", "Der Druckauftrag kann nicht begonnen werden");
            m_painter.setFont(m_font);
        } else if (!m_printer.newPage()) {
            throw platform::IoError("Drucker", "Neue Seite gescheitert");
        }
        m_printedPage = m_page;
    }

    void drawOnPage(qreal baseline, const QString& line)
    {
        startPage();
        m_painter.drawText(QPointF(0, baseline), line);
    }

    QPrinter& m_printer;
    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_pageHeight;
    ChosenPages m_chosen;
    QPainter m_painter;
    int m_page = 1;
    int m_printedPage = 0;
};

} // namespace

void PrintTextLines(const QFont& font, const QStringList& lines)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!dialogs().printDialog(printer))
        return;
    PagePrinter(printer, font).print(lines);
}

} // namespace toolkit
