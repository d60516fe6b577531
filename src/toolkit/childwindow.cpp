/*
 * Opens and closes document windows by walking up the parent chain to find the sub-window, if any,
 * that holds a widget.
 */
#include "toolkit/childwindow.h"

#include <QMdiSubWindow>

#include "toolkit/form.h"
#include "toolkit/mdiframe.h"

namespace {

QMdiSubWindow* subWindowOf(QWidget* widget)
{
    // The walk starts at the parent, so widget itself is never the result; null gives null.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

} // namespace

void OpenChildWindow(QWidget* from, toolkit::ChildForm* child)
{
    child->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = subWindowOf(from);
    if (auto* frame = sub ? qobject_cast<toolkit::MdiFrame*>(sub->mdiArea()) : nullptr) {
        frame->addChild(child);
        return;
    }
    // Also reached when the sub-window's area is no MdiFrame. Changing the parent hides a widget,
    // hence the show() after it.
    child->setParent(from ? from->window() : nullptr, Qt::Window);
    child->show();
}

void CloseChildWindow(QWidget* child)
{
    if (QMdiSubWindow* sub = subWindowOf(child))
        sub->close();
    else
        child->close();
}
