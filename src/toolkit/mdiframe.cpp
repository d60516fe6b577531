#include "toolkit/mdiframe.h"

#include <QAbstractButton>
#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QScrollBar>
#include <QSet>

#include "toolkit/form.h"

namespace toolkit {

namespace {

constexpr const char* MnemonicProperty = "zandorMnemonic";

QKeySequence ownMnemonic(const QAbstractButton* button)
{
    const QVariant explicitKey = button->property(MnemonicProperty);
    if (explicitKey.isValid())
        return explicitKey.value<QKeySequence>();
    return QKeySequence::mnemonic(button->text());
}

// The sub-window a widget lives in, or null for the frame's own controls.
QMdiSubWindow* subWindowOf(QWidget* widget, QWidget* topLevel)
{
    for (QWidget* w = widget->parentWidget(); w && w != topLevel; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

} // namespace

MdiFrame* mainFrame()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* frame = window->findChild<MdiFrame*>())
            return frame;
    return nullptr;
}

MdiFrame::MdiFrame(QWidget* parent) : QMdiArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QMdiArea::subWindowActivated, this, &MdiFrame::childActivated);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    addKey(QKeySequence(Qt::Key_F6), [this] { switchKeyboard(); });
    // Ctrl+F6 as on the original platform, Ctrl+Tab as in every MDI program;
    // with Shift back.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        addKey(key, [this] { stepChild(1); });
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)})
        addKey(key, [this] { stepChild(-1); });
}

void MdiFrame::addKey(const QKeySequence& key, const std::function<void()>& action)
{
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
}

// The focus moves while the widgets below go; by then this is no frame any more.
MdiFrame::~MdiFrame()
{
    disconnect(m_focusWatch);
}

// The keyboard in one of the frame's own controls gives the frame its letters
// back; in a child window, the active child's letters win again.
void MdiFrame::focusChanged(QWidget* now)
{
    QWidget* top = window();
    if (!now || now->window() != top)
        return;
    settleMnemonics(top, subWindowOf(now, top) ? activeSubWindow() : nullptr);
}

// The document window the keyboard goes back to: the active one, or, when a
// modal dialog or another window took the activation away, the last active.
QMdiSubWindow* MdiFrame::currentChild() const
{
    if (QMdiSubWindow* active = activeSubWindow())
        return active;
    const QList<QMdiSubWindow*> history = subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

void MdiFrame::giveKeyboardTo(QMdiSubWindow* child)
{
    setActiveSubWindow(child);
    QWidget* inside = child->widget()->focusWidget();
    if (!inside) {
        const QList<QWidget*> widgets = child->widget()->findChildren<QWidget*>();
        const auto takes = [](const QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); };
        if (const auto it = std::find_if(widgets.begin(), widgets.end(), takes); it != widgets.end())
            inside = *it;
    }
    (inside ? inside : child->widget())->setFocus(Qt::ShortcutFocusReason);
    settleMnemonics(window(), child);
}

// With no document window active the first step reaches the last active one.
void MdiFrame::stepChild(int direction)
{
    QList<QMdiSubWindow*> children = subWindowList(QMdiArea::CreationOrder);
    children.removeIf([](const QMdiSubWindow* w) { return !w->isVisible(); });
    if (children.isEmpty())
        return;
    QMdiSubWindow* target = currentChild();
    if (activeSubWindow()) {
        const auto count = children.size();
        const auto at = children.indexOf(activeSubWindow());
        target = children[((at + direction) % count + count) % count];
    }
    giveKeyboardTo(target);
}

void MdiFrame::switchKeyboard()
{
    QWidget* top = window();
    QWidget* focus = QApplication::focusWidget();
    if (!(focus && subWindowOf(focus, top))) {
        if (QMdiSubWindow* child = currentChild()) {
            giveKeyboardTo(child);
            return;
        }
    }
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
        if (button->window() == top && !subWindowOf(button, top) && button->isVisible() && button->isEnabled()) {
            button->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

namespace {

// The title bar and frame a sub-window puts around its document window.
QSize decorationOf(const QMdiSubWindow& window)
{
    return window.minimumSizeHint() - window.widget()->minimumSize();
}

// A window of outer size at the top left corner wanted, moved in as far as
// needed to lie inside area (from its top left corner when it is larger).
QPoint placeInside(QPoint wanted, const QSize& outer, const QRect& area)
{
    const int x = std::max(area.left(), std::min(wanted.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.bottom() + 1 - outer.height()));
    return {x, y};
}

} // namespace

void MdiFrame::addChild(ChildForm* child)
{
    QMdiSubWindow* window = addSubWindow(child);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(child->windowTitle());
    window->setWindowIcon(child->windowIcon());
    // New children cascade from the top left corner, as document windows did,
    // but no further than the visible area holds them whole.
    const int step = 22 * static_cast<int>((subWindowList().size() - 1) % 6);
    window->show();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    window->move(placeInside(QPoint(step, step), window->size(), viewport()->rect()));
    setActiveSubWindow(window);
    settleMnemonics(this->window(), window);
}

// A grid of as many cells as there are windows over the visible area. Each
// window gets its cell's size as far as its document window can take it, but
// never less than that window needs, and lies inside the visible area: where
// the windows are larger than their cells they overlap rather than leave it.
void MdiFrame::tileChildren()
{
    QList<QMdiSubWindow*> children = subWindowList(QMdiArea::CreationOrder);
    children.removeIf([](const QMdiSubWindow* w) { return !w->isVisible() || w->isMinimized(); });
    if (children.isEmpty())
        return;
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    const QRect area = viewport()->rect();
    const auto count = static_cast<int>(children.size());
    const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
    const int rows = (count + columns - 1) / columns;
    const QSize cell(area.width() / columns, area.height() / rows);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* window = children[i];
        if (window->isMaximized())
            window->showNormal();
        const QSize decoration = decorationOf(*window);
        const QWidget* document = window->widget();
        const QSize inner =
            (cell - decoration).expandedTo(document->minimumSize()).boundedTo(document->maximumSize());
        const QSize outer = inner + decoration;
        const QPoint corner(area.left() + (i % columns) * cell.width(), area.top() + (i / columns) * cell.height());
        window->setGeometry(QRect(placeInside(corner, outer, area), outer));
    }
    if (QMdiSubWindow* active = activeSubWindow())
        active->raise();
}

QSize MdiFrame::windowSizeFor(const QSize& client)
{
    QMdiArea area;
    auto* document = new QWidget;  // owned by the area's sub-window
    document->setFixedSize(client);
    return area.addSubWindow(document)->minimumSizeHint();
}

void MdiFrame::childActivated(QMdiSubWindow* window)
{
    settleMnemonics(this->window(), window);
    if (!window)
        return;
    if (auto* child = qobject_cast<ChildForm*>(window->widget()))
        child->runActivation();
}

void setMnemonic(QAbstractButton* button, const QKeySequence& key)
{
    button->setProperty(MnemonicProperty, key);
    button->setShortcut(key);
}

void settleMnemonics(QWidget* topLevel, QWidget* activeChild)
{
    // Only the buttons of the frame window itself: the dialogs it owns are
    // windows of their own and keep their letters.
    QList<QAbstractButton*> buttons = topLevel->findChildren<QAbstractButton*>();
    buttons.removeIf([topLevel](const QAbstractButton* b) { return b->window() != topLevel; });
    QSet<QString> childKeys;
    for (QAbstractButton* b : buttons)
        if (activeChild && subWindowOf(b, topLevel) == activeChild)
            childKeys.insert(ownMnemonic(b).toString());
    for (QAbstractButton* b : buttons) {
        QMdiSubWindow* sub = subWindowOf(b, topLevel);
        const QKeySequence key = ownMnemonic(b);
        const bool keep = sub ? sub == activeChild : !childKeys.contains(key.toString());
        b->setShortcut(keep ? key : QKeySequence());
    }
}

} // namespace toolkit
