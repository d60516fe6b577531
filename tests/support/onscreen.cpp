/*
 * Swaps the scripted dialogs for the real service and plays the person and the window system
 * around it. A 10 ms timer looks for a message box from inside the event loop a modal box runs, so
 * the code under test may block meanwhile. The keyboard helpers either wait for a real activation
 * or send its events by hand.
 */
#include "support/onscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include "state/appstate.h"
#include "support/scripteddialogs.h"

OnScreen::OnScreen(ScriptedDialogs& scripted) : m_scripted(scripted)
{
    appState().UI = &m_service;
    toolkit::installDialogService(&m_service);
}

OnScreen::~OnScreen()
{
    // Both places hold a pointer to m_service, which goes with this object, so both must be set
    // back.
    toolkit::installDialogService(&m_scripted);
    appState().UI = &m_scripted;
    m_scripted.beeps.clear();
}

BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton answer, std::function<void(QMessageBox&)> look)
    : m_answer(answer), m_look(std::move(look))
{
    m_poller.setInterval(10);
    QObject::connect(&m_poller, &QTimer::timeout, [this] { answerOpenBox(); });
    m_poller.start();
}

BoxAnswerer::~BoxAnswerer() = default;

void BoxAnswerer::answerOpenBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    if (m_look)
        m_look(*box);
    ++m_answered;
    // A box without that button is closed with the same code, so that its modal loop does not hold
    // up the test.
    if (QAbstractButton* button = box->button(m_answer))
        button->click();
    else
        box->done(m_answer);
}

OtherProgram::OtherProgram()
{
    setWindowTitle("Another program");
    resize(200, 100);
}

bool giveKeyboard(QWidget& window)
{
    window.activateWindow();
    return becomesActive(window);
}

bool becomesActive(const QWidget& window)
{
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 2000);
}

void keyboardToAnotherProcess(QWidget& window)
{
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    emit qApp->focusWindowChanged(nullptr);
}

void keyboardBackFromAnotherProcess(QWidget& window)
{
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    emit qApp->focusWindowChanged(window.windowHandle());
}
