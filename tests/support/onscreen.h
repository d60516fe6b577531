#pragma once
// Tests with the real dialogs on screen: the program's own dialog service
// instead of the script, a person answering the box that opens next, and
// another program's window to switch to and back from.

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "toolkit/qtdialogservice.h"

class ScriptedDialogs;

// Installs the real dialog service (as appState().UI and the toolkit's) for
// its lifetime; the scripted one comes back afterwards, its beeps forgotten.
class OnScreen {
public:
    explicit OnScreen(ScriptedDialogs& scripted);
    ~OnScreen();
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

    [[nodiscard]] toolkit::QtDialogService& service() { return m_service; }

private:
    ScriptedDialogs& m_scripted;
    toolkit::QtDialogService m_service;
};

// The person answers each modal box that opens from now on with answer, and
// look sees each box first. Stops when the returned object goes.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer, std::function<void(QMessageBox&)> look = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    [[nodiscard]] int answered() const { return m_answered; }

private:
    void answerOpenBox();

    QMessageBox::StandardButton m_answer;
    std::function<void(QMessageBox&)> m_look;
    int m_answered = 0;
    QTimer m_poller;  // looks for an open box between events, as a person would see it appear
};

// A top-level window of another program: it belongs to none of the program's windows.
class OtherProgram : public QWidget {
public:
    OtherProgram();
};

// Gives window the keyboard (as a window manager or a click would) and waits
// until the program has made it the active window.
[[nodiscard]] bool giveKeyboard(QWidget& window);
// Waits until window is the program's active window.
[[nodiscard]] bool becomesActive(const QWidget& window);

// Under X, a window of another process takes the keyboard from window, so
// that none of the program's windows has it, and later gives it back. Qt
// reports the return to window first and announces the new keyboard window
// only afterwards. The offscreen platform has no other process, so these two
// send what Qt sends then.
void keyboardToAnotherProcess(QWidget& window);
void keyboardBackFromAnotherProcess(QWidget& window);
