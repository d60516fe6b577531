/*
 * Estimates the width a title bar needs from the bold title font and widens forms of fixed size to
 * it. Forms the user can resize are left alone.
 */
#include "toolkit/titlebar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QWidget>

namespace toolkit {

int titleBarWidth(const QString& title)
{
    QFont face = QApplication::font("QMdiSubWindowTitleBar");
    face.setBold(true);
    const QFontMetrics metrics(face);
    const int barHeight = 2 * metrics.height();
    constexpr int Buttons = 4;
    // With a font height of 15 the bar is 30 high: a title 100 wide needs 100 + 120 + 15 = 235.
    return metrics.horizontalAdvance(title) + Buttons * barHeight + barHeight / 2;
}

void keepTitleWhole(QWidget& form)
{
    if (form.windowTitle().isEmpty())
        return;
    const int needed = titleBarWidth(form.windowTitle());
    auto* column = qobject_cast<QVBoxLayout*>(form.layout());
    if (column && column->sizeConstraint() == QLayout::SetFixedSize) {
        // A strut in a vertical layout sets a least width, which the fixed size then follows.
        column->addStrut(needed);
        return;
    }
    if (form.minimumWidth() == form.maximumWidth() && form.width() < needed)
        form.setFixedWidth(needed);
}

} // namespace toolkit
