#include "toolkit/form.h"

#include <QEvent>

#include "toolkit/dispatch.h"

namespace toolkit {

Form::Form(QWidget* parent) : QDialog(parent) {}

void Form::runActivation()
{
    dispatch([this] { FormActivate(); });
}

bool Form::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        // The window with the keyboard comes to the front: without a window
        // manager nobody else raises it, and a window shown after it (the log
        // window beside the run dialog) would hide it.
        raise();
        runActivation();
    }
    return handled;
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
}

void Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (QWidget* owner = parentWidget(); owner && owner->window()->isVisible())
        owner->window()->activateWindow();
}

ChildForm::ChildForm(QWidget* parent) : QWidget(parent) {}

void ChildForm::runActivation()
{
    dispatch([this] { FormActivate(); });
}

} // namespace toolkit
