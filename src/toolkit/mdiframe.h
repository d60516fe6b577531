#pragma once
// The multi-document frame of the main window. Child windows live in their own
// sub-windows, are deleted when closed, run their activation handler each time
// they become active, and their mnemonics win over the frame's while the
// keyboard is in them. F6 moves the keyboard from the active child window to
// the frame's own buttons and back; there the frame's mnemonics win. Ctrl+F6
// and Ctrl+Tab (with Shift: back) step through the child windows.

#include <QMdiArea>

#include <functional>

class QAbstractButton;
class QMdiSubWindow;

namespace toolkit {

class ChildForm;

class MdiFrame : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget* parent = nullptr);
    ~MdiFrame() override;

    // Puts child into a sub-window of its own (deleted on close) and shows it.
    void addChild(ChildForm* child);

    // Arranges the open child windows side by side as far as they fit, every
    // one inside the visible area and at least at the size it needs.
    void tileChildren();

    // The size of the sub-window (title bar and frame) around a document
    // window of client size.
    [[nodiscard]] static QSize windowSizeFor(const QSize& client);

private:
    void childActivated(QMdiSubWindow* window);
    void focusChanged(QWidget* now);
    void switchKeyboard();
    void stepChild(int direction);
    [[nodiscard]] QMdiSubWindow* currentChild() const;
    void giveKeyboardTo(QMdiSubWindow* child);
    void addKey(const QKeySequence& key, const std::function<void()>& action);

    QMetaObject::Connection m_focusWatch;
};

// The frame of the program's main window (the top-level window holding an
// MdiFrame), or null before there is one. Document windows open in it.
[[nodiscard]] MdiFrame* mainFrame();

// Gives a button a mnemonic other than the first "&" letter of its caption
// (for captions such as "&A&NSI" whose first letter a sibling already uses).
void setMnemonic(QAbstractButton* button, const QKeySequence& key);

// Settles the mnemonics of one top-level window: the buttons of the active
// child window keep theirs, the frame's buttons lose the letters the active
// child uses, and the buttons of inactive child windows have none.
void settleMnemonics(QWidget* topLevel, QWidget* activeChild);

} // namespace toolkit
