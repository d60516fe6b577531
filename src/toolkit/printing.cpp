#include "toolkit/printing.h"

#include <QFontMetricsF>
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

} // namespace

void PrintTextLines(const QFont& font, const QStringList& lines)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!dialogs().printDialog(printer))
        return;

    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::IoError("Drucker", "Der Druckauftrag kann nicht begonnen werden");
    const QFont pageFont = printerFont(font);
    painter.setFont(pageFont);
    const QFontMetricsF metrics(pageFont, &printer);
    const qreal pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    qreal baseline = metrics.ascent();
    for (const QString& line : lines) {
        if (baseline + metrics.descent() > pageHeight) {
            if (!printer.newPage())
                throw platform::IoError("Drucker", "Neue Seite gescheitert");
            baseline = metrics.ascent();
        }
        painter.drawText(QPointF(0, baseline), line);
        baseline += metrics.lineSpacing();
    }
    if (!painter.end())
        throw platform::IoError("Drucker", "Der Druckauftrag kann nicht beendet werden");
}

} // namespace toolkit
