#pragma once
// Window base classes. Every handler runs inside the dispatch boundary.
//
// A form's activation handler runs when the form becomes the program's active
// window on being shown, and when the keyboard comes back to it from another
// of the program's own windows (a window it owns handing it back on closing,
// the main window, a window beside it). It does not run when the keyboard
// comes back from another program, nor when a modal box over it closes.

#include <QDialog>
#include <QWidget>

namespace toolkit {

// A top-level window or dialog (modal or not).
class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);

    // Runs the activation handler (inside the dispatch boundary).
    void runActivation();

    // The person pressed a key or a mouse button in this form: it is taken
    // up, and no form of its own holds the keyboard against it any more.
    void personActed();

protected:
    // The activation handler.
    virtual void FormActivate() {}
    bool event(QEvent* event) override;
    // A shown form asks for the keyboard: on a bare X server without a window
    // manager nobody else would give it, and it would never become active.
    void showEvent(QShowEvent* event) override;
    // ... and gives it back to the window it belongs to when it goes.
    void hideEvent(QHideEvent* event) override;

private:
    void activated();
    // A form of this one, shown and not yet taken up by the person, whose
    // keyboard a window manager took away again to give it here.
    [[nodiscard]] Form* claimingForm() const;

    bool m_opening = false;           // shown, not yet active
    bool m_claimsKeyboard = false;    // shown beside its owner, not yet used
    bool m_backFromOwnForm = false;   // a form of this one handed the keyboard back
};

// A document window inside the main window's multi-document frame.
class ChildForm : public QWidget {
    Q_OBJECT
public:
    explicit ChildForm(QWidget* parent = nullptr);

    void runActivation();

protected:
    virtual void FormActivate() {}
};

} // namespace toolkit
