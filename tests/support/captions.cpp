/*
 * Finds texts that a window cannot show in full, by comparing the width of each text in its
 * widget's font with the room the style leaves for it. The window need not be shown: it is laid
 * out first, as sizes are not settled before that. Both list functions then go through the
 * children that would be visible, measure the text without its mnemonic marks where those are not
 * drawn, and collect what is too large. A text exactly as wide as its room counts as fitting.
 */
#include "support/captions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

// The caption as drawn: "&&" shows one "&", a single "&" marks the mnemonic.
QString shownText(const QString& caption)
{
    // "A && B" becomes "A & B" and "&Open" becomes "Open". An "&" at the very end has nothing to
    // mark and is kept.
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// The style is asked for the contents part, so frames and the indicators of check boxes and radio
// buttons are already taken off. A button that is neither a push button nor a radio button is
// measured as a check box.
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
    // A picture takes its own width and 4 pixels of gap beside the text.
    if (!button.icon().isNull())
        width += button.iconSize().width() + 4;
    return width;
}

// Lays the window out as showing it would, without showing it: each layout,
// from the window's down to its innermost, gets its widget's room.
void layOut(QWidget& window)
{
    // Polishing comes first because the style may still change fonts and with them the size hints.
    // findChildren lists a parent before its children, so an outer layout has sized a widget
    // before that widget's own layout divides the room.
    window.ensurePolished();
    QList<QWidget*> widgets{&window};
    widgets += window.findChildren<QWidget*>();
    for (QWidget* widget : widgets)
        if (QLayout* layout = widget->layout()) {
            layout->activate();
            layout->setGeometry(widget->rect());
        }
}

// A label's text as drawn does not fit its contents rectangle: one of its
// lines (or, wrapped, one of its words) is wider, or its lines are taller.
bool labelCut(const QLabel& label)
{
    // Rich text is not measured and so never reported; its tags would count as drawn characters.
    if (label.textFormat() == Qt::RichText || Qt::mightBeRichText(label.text()))
        return false;
    // QLabel treats "&" as a mnemonic mark only when it has a buddy; otherwise the character is
    // drawn.
    const QString text = label.buddy() ? shownText(label.text()) : label.text();
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics metrics = label.fontMetrics();
    if (label.wordWrap()) {
        // Lines break only between words here, so one word wider than the room is cut however tall
        // the label is. The height is asked for the full label width, margins included.
        for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > room.width())
                return true;
        return label.heightForWidth(label.width()) > label.height();
    }
    const QStringList lines = text.split('\n');
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) > room.width())
            return true;
    return static_cast<int>(lines.size()) * metrics.height() > room.height();
}

bool groupTitleCut(const QGroupBox& group)
{
    if (group.title().isEmpty())
        return false;
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    // The check box moves the title aside, so the style must know of it to place the label
    // correctly.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    // The label rectangle may itself reach past the group box, hence the second test. right() is
    // the last pixel inside: in a box 100 wide, 99 still fits and 100 does not.
    return group.fontMetrics().horizontalAdvance(shownText(group.title())) > label.width() ||
           label.right() >= group.width();
}

QFont titleFont()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

std::string named(const QWidget& widget, const QString& text)
{
    return (widget.objectName() + ": " + text).toStdString();
}

} // namespace

int titleRoom(const QWidget& window)
{
    // The style subtracts the buttons named by the flags, so the flags must list each one the
    // title has to share the bar with.
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    option.text = window.windowTitle();
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint;
    option.subControls = QStyle::SC_All;
    // A sub-window's title bar is the style's; a window manager's is about
    // twice as tall as its face, with square buttons as tall.
    const int height = qobject_cast<const QMdiSubWindow*>(&window)
                           ? window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window)
                           : 2 * QFontMetrics(titleFont()).height();
    option.rect = QRect(0, 0, window.width(), height);
    return window.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &window).width();
}

int titleWidth(const QWidget& window)
{
    return QFontMetrics(titleFont()).horizontalAdvance(window.windowTitle());
}

std::vector<std::string> cutCaptions(QWidget& window)
{
    layOut(window);
    std::vector<std::string> cut;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty() && needed(*button) > room(*button))
            cut.push_back(button->objectName().toStdString());
    return cut;
}

std::vector<std::string> cutTexts(QWidget& window)
{
    layOut(window);
    std::vector<std::string> cut;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty() && needed(*button) > room(*button))
            cut.push_back(named(*button, button->text()));
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty() && labelCut(*label))
            cut.push_back(named(*label, label->text()));
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        if (group->isVisibleTo(&window) && groupTitleCut(*group))
            cut.push_back(named(*group, group->title()));
    // The window's own title is no child widget and is checked separately, in the bold title face.
    if (!window.windowTitle().isEmpty() && titleWidth(window) > titleRoom(window))
        cut.push_back(named(window, window.windowTitle()));
    return cut;
}
