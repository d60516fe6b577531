#include "toolkit/keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "toolkit/form.h"
#include "toolkit/mdiframe.h"

namespace toolkit {

namespace {

// A window that had the keyboard, described when it got it: a modal box is
// often gone (and its window deleted) by the time the keyboard comes back.
struct Holder {
    QPointer<const QWindow> window;
    bool known = false;
    bool modal = false;
    bool own = false;
};

QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

// The program's own windows: its forms, the windows they own, and the main
// window. A top-level window that belongs to none of them stands for another
// program.
bool ownWindow(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const Form*>(widget) || widget->parentWidget())
        return true;
    const MdiFrame* frame = mainFrame();
    return frame && frame->window() == widget;
}

Holder describe(const QWindow* window)
{
    return {window, true, window->modality() != Qt::NonModal, ownWindow(widgetOf(window))};
}

KeyboardSource sourceOf(const Holder& holder)
{
    if (!holder.known)
        return KeyboardSource::Outside;
    if (holder.modal)
        return KeyboardSource::ModalBox;
    return holder.own ? KeyboardSource::OwnWindow : KeyboardSource::Outside;
}

class KeyboardTracker : public QObject {
public:
    KeyboardTracker() : QObject(qApp)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &KeyboardTracker::focusChanged);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                m_outside = true;
        });
        if (const QWindow* focus = QGuiApplication::focusWindow())
            m_current = describe(focus);
        qApp->installEventFilter(this);
    }

    [[nodiscard]] KeyboardSource cameFrom(const QWindow* window) const
    {
        // The activation event may come before or after the focus change is
        // announced; either way the holder before this window is the one asked for.
        // Under X the activation comes first, and a window getting the keyboard
        // back from another process is still the holder on record: the keyboard
        // was outside since then, whoever held it before.
        if (m_outside)
            return KeyboardSource::Outside;
        if (m_current.known && m_current.window == window)
            return sourceOf(m_previous);
        return sourceOf(m_current);
    }

protected:
    // A press of a key or a mouse button in a form: the person has taken it up.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)
            if (auto* widget = qobject_cast<QWidget*>(receiver))
                if (auto* form = qobject_cast<Form*>(widget->window()))
                    form->personActed();
        return false;
    }

private:
    void focusChanged(QWindow* now)
    {
        if (!now) {
            m_outside = true;  // the keyboard has gone to another program
            return;
        }
        if (m_current.known && m_current.window == now && !m_outside)
            return;
        m_previous = m_outside ? Holder{} : m_current;
        m_current = describe(now);
        m_outside = false;
    }

    Holder m_current;
    Holder m_previous;
    bool m_outside = false;
};

QPointer<KeyboardTracker> tracker;

} // namespace

void followKeyboard()
{
    if (!tracker && qApp)
        tracker = new KeyboardTracker;  // owned by the application
}

KeyboardSource keyboardCameFrom(const QWindow* window)
{
    followKeyboard();
    return tracker ? tracker->cameFrom(window) : KeyboardSource::Outside;
}

} // namespace toolkit
