/*
 * Puts one shared event filter on each radio button found below a window. The filter acts on
 * ambiguous shortcut events alone and leaves the others to Qt.
 */
#include "toolkit/radiomnemonics.h"

#include <QEvent>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QWidget>

namespace toolkit {

namespace {

class RadioMnemonicFilter : public QObject {
public:
    explicit RadioMnemonicFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        auto* button = qobject_cast<QRadioButton*>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->setFocus(Qt::ShortcutFocusReason);
        // A click handler tied to the checked state runs here, with the focus already moved.
        button->setChecked(true);
        return true;
    }
};

} // namespace

void installRadioMnemonics(QWidget* window)
{
    // The window owns the filter, which therefore lives as long as the buttons it serves.
    auto* filter = new RadioMnemonicFilter(window);
    for (QRadioButton* button : window->findChildren<QRadioButton*>())
        button->installEventFilter(filter);
}

} // namespace toolkit
