#include "support/captions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// The caption as drawn: "&&" shows one "&", a single "&" marks the mnemonic.
QString shownText(const QString& caption)
{
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

int room(QAbstractButton& button)
{
    QStyle* style = button.style();
    if (auto* push = qobject_cast<QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    }
    QStyleOptionButton option;
    option.initFrom(&button);
    const bool radio = qobject_cast<QRadioButton*>(&button) != nullptr;
    return style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option,
                                 &button).width();
}

int needed(const QAbstractButton& button)
{
    int width = button.fontMetrics().horizontalAdvance(shownText(button.text()));
    if (!button.icon().isNull())
        width += button.iconSize().width() + 4;
    return width;
}

} // namespace

std::vector<std::string> cutCaptions(QWidget& window)
{
    window.ensurePolished();
    // Lays the window out as showing it would, without showing it: each
    // layout, from the window's down to its innermost, gets its widget's room.
    QList<QWidget*> widgets{&window};
    widgets += window.findChildren<QWidget*>();
    for (QWidget* widget : widgets)
        if (QLayout* layout = widget->layout()) {
            layout->activate();
            layout->setGeometry(widget->rect());
        }
    std::vector<std::string> cut;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty() && needed(*button) > room(*button))
            cut.push_back(button->objectName().toStdString());
    return cut;
}
