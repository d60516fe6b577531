#pragma once
// Window base classes. A form's activation handler runs each time the form
// becomes the program's active window; every handler runs inside the
// dispatch boundary.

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

protected:
    // The activation handler; runs each time the form becomes active.
    virtual void FormActivate() {}
    bool event(QEvent* event) override;
    // A shown form asks for the keyboard: on a bare X server without a window
    // manager nobody else would give it, and it would never become active.
    void showEvent(QShowEvent* event) override;
    // ... and gives it back to the window it belongs to when it goes.
    void hideEvent(QHideEvent* event) override;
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
