/*
 * Measures each button and hands the result to the layout as a stretch factor.
 */
#include "toolkit/buttonrow.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QStyle>

namespace toolkit {

int captionWidth(const QAbstractButton& button)
{
    const QStyle* style = button.style();
    int width = button.fontMetrics().horizontalAdvance(QString(button.text()).remove('&'));
    if (!button.icon().isNull())
        width += button.iconSize().width() + 4;
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    // Margin and frame count on both sides: a 40 pixel caption with margin 6 and frame 2 gives 56.
    return width + 2 * (margin + frame);
}

void addButtonRow(QBoxLayout& row, std::initializer_list<QAbstractButton*> buttons)
{
    for (QAbstractButton* button : buttons) {
        button->setMinimumWidth(0);
        // Ignored drops the size hint, leaving the stretch factors to divide the row: 60 and 30
        // share 180 pixels as 120 and 60, spacing aside.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row.addWidget(button, captionWidth(*button));
    }
}

} // namespace toolkit
