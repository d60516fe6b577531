#include "toolkit/form.h"

#include <QEvent>
#include <QShowEvent>

#include "toolkit/dispatch.h"
#include "toolkit/keyboard.h"
#include "toolkit/titlebar.h"

namespace toolkit {

Form::Form(QWidget* parent) : QDialog(parent)
{
    followKeyboard();
}

void Form::runActivation()
{
    dispatch([this] { FormActivate(); });
}

bool Form::event(QEvent* event)
{
    // Before its first show lays it out, so the layout takes the width in.
    if (event->type() == QEvent::Polish)
        keepTitleWhole(*this);
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        activated();
    return handled;
}

void Form::activated()
{
    if (Form* claimant = claimingForm()) {
        // A window manager (or the box itself) gives the keyboard back to the
        // owner of a question box that just closed, over the form shown after
        // it: the new form keeps the keyboard until the person takes up one
        // of the two, and nothing here has been returned to.
        claimant->activateWindow();
        return;
    }
    const bool run = m_opening || m_backFromOwnForm || keyboardCameFrom(windowHandle()) == KeyboardSource::OwnWindow;
    m_opening = false;
    m_backFromOwnForm = false;
    // The window with the keyboard comes to the front: without a window
    // manager nobody else raises it, and a window shown after it (the log
    // window beside the run dialog) would hide it.
    raise();
    if (run)
        runActivation();
}

void Form::personActed()
{
    m_claimsKeyboard = false;
    const Form* claimant = claimingForm();
    if (!claimant)
        return;
    for (Form* form : findChildren<Form*>(Qt::FindDirectChildrenOnly))
        form->m_claimsKeyboard = false;
    if (!isActiveWindow())
        activateWindow();  // the person clicked here after all
}

Form* Form::claimingForm() const
{
    for (Form* form : findChildren<Form*>(Qt::FindDirectChildrenOnly))
        if (form->m_claimsKeyboard && form->isVisible())
            return form;
    return nullptr;
}

void Form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_opening = true;
        m_claimsKeyboard = !isModal() && qobject_cast<Form*>(parentWidget()) != nullptr;
    }
    activateWindow();
}

void Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    const bool hadKeyboard = isActiveWindow();
    m_claimsKeyboard = false;
    QWidget* owner = parentWidget();
    if (!owner || !owner->window()->isVisible())
        return;
    if (auto* ownerForm = qobject_cast<Form*>(owner->window()); ownerForm && hadKeyboard && !isModal())
        ownerForm->m_backFromOwnForm = true;
    owner->window()->activateWindow();
}

ChildForm::ChildForm(QWidget* parent) : QWidget(parent) {}

void ChildForm::runActivation()
{
    dispatch([this] { FormActivate(); });
}

} // namespace toolkit
