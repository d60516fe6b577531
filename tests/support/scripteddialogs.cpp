/*
 * Plays the user from a queue. The expect functions append one entry each and return the object
 * for chaining; the dialog functions take the front entry, compare it with what the program asked
 * and hand back the stored answer. They share take(), so the order is checked across the kinds of
 * dialog too. A mismatch is recorded as a non-fatal failure, and a dialog refused by take() gets a
 * fixed or default answer so that the program runs on.
 */
#include "scripteddialogs.h"

#include <QDialog>
#include <QPrinter>
#include <gtest/gtest.h>

#include "state/appstate.h"
#include "toolkit/form.h"

namespace {

// Kind is private to the class, so it comes in as an int. The names must keep the order of its
// enumerators: 3 is OpenFile and gives "open dialog".
const char* kindName(int kind)
{
    static const char* const names[] = {"message box", "message dialog", "input box",
                                        "open dialog", "print dialog", "modal form"};
    return names[kind];
}

} // namespace

// The initializers save both previous services before this object takes their place, so scripts
// that overlap must be destroyed in reverse order.
ScriptedDialogs::ScriptedDialogs()
    : m_previous(appState().UI), m_previousService(toolkit::installDialogService(this))
{
    appState().UI = this;
}

ScriptedDialogs::~ScriptedDialogs()
{
    verify();
    appState().UI = m_previous;
    toolkit::installDialogService(m_previousService);
}

ScriptedDialogs& ScriptedDialogs::expectMessageBox(const std::string& text, const std::string& caption)
{
    Expected e;
    e.kind = Kind::MessageBox;
    e.text = text;
    e.caption = caption;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectMessageDialog(const std::string& text, platform::MsgDlgType type,
                                                      platform::MsgResult answer)
{
    Expected e;
    e.kind = Kind::MessageDialog;
    e.text = text;
    // messageDialog() compares this caption, not the types themselves, so two types with the same
    // caption would count as equal.
    e.caption = platform::dialogCaption(type);
    e.type = type;
    e.answer = answer;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInputBox(const std::string& caption, const std::string& prompt,
                                                 const std::string& answer, std::function<void()> meanwhile)
{
    Expected e;
    e.kind = Kind::InputBox;
    e.text = prompt;
    e.caption = caption;
    e.reply = answer;
    e.meanwhile = std::move(meanwhile);
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFile(const std::string& title, const std::string& fileName)
{
    Expected e;
    e.kind = Kind::OpenFile;
    e.text = title;
    e.reply = fileName;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectPrint(const std::string& pdfPath)
{
    Expected e;
    e.kind = Kind::Print;
    e.reply = pdfPath;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectPrintCancelled(const std::string& pdfPath)
{
    Expected e;
    e.kind = Kind::Print;
    e.reply = pdfPath;
    // Cancel is told apart from an empty reply, which printDialog() refuses before it touches the
    // printer.
    e.answer = platform::MsgResult::Cancel;
    m_expected.push_back(e);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectModal(const std::string& objectName, std::function<void(QDialog&)> run)
{
    Expected e;
    e.kind = Kind::Modal;
    e.text = objectName;
    e.run = std::move(run);
    m_expected.push_back(e);
    return *this;
}

void ScriptedDialogs::verify()
{
    for (const Expected& e : m_expected)
        ADD_FAILURE() << "expected " << kindName(static_cast<int>(e.kind)) << " never came: \"" << e.text
                      << "\" (" << e.caption << ")";
    // The destructor calls verify() again; without the clear, entries already reported by a test
    // would fail it twice.
    m_expected.clear();
}

bool ScriptedDialogs::take(Kind kind, const std::string& shown, Expected& out)
{
    // Set before the checks, so that lastText also holds the text of an unexpected dialog.
    lastText = shown;
    if (m_expected.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(static_cast<int>(kind)) << ": \"" << shown << "\"";
        return false;
    }
    // On a wrong kind the front entry stays queued: its dialog can still match if it comes next,
    // and otherwise verify() reports it.
    if (m_expected.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << kindName(static_cast<int>(kind)) << ": \"" << shown
                      << "\"; expected " << kindName(static_cast<int>(m_expected.front().kind)) << " \""
                      << m_expected.front().text << "\"";
        return false;
    }
    out = m_expected.front();
    m_expected.pop_front();
    return true;
}

void ScriptedDialogs::messageBox(const std::string& text, const std::string& caption, platform::MsgIcon)
{
    Expected e;
    if (!take(Kind::MessageBox, text, e))
        return;
    if (!e.text.empty()) {
        EXPECT_EQ(e.text, text);
    }
    EXPECT_EQ(e.caption, caption) << "caption of \"" << text << "\"";
}

platform::MsgResult ScriptedDialogs::messageDialog(const std::string& text, platform::MsgDlgType type,
                                                   platform::MsgButtons)
{
    Expected e;
    if (!take(Kind::MessageDialog, text, e))
        return platform::MsgResult::Ok;
    if (!e.text.empty()) {
        EXPECT_EQ(e.text, text);
    }
    EXPECT_EQ(e.caption, platform::dialogCaption(type)) << "type of \"" << text << "\"";
    return e.answer;
}

std::string ScriptedDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue)
{
    Expected e;
    if (!take(Kind::InputBox, prompt, e))
        return defaultValue;
    EXPECT_EQ(e.text, prompt);
    EXPECT_EQ(e.caption, caption) << "caption of input box \"" << prompt << "\"";
    if (e.meanwhile)
        e.meanwhile();
    return e.reply;
}

std::string ScriptedDialogs::openFileDialog(const std::string& title, const std::string&, const std::string&)
{
    Expected e;
    if (!take(Kind::OpenFile, title, e))
        return {};
    EXPECT_EQ(e.text, title);
    return e.reply;
}

bool ScriptedDialogs::printDialog(QPrinter& printer)
{
    Expected e;
    if (!take(Kind::Print, "print", e))
        return false;
    if (e.reply.empty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(e.reply));
    // The output file is set even when the answer is Cancel, so a caller that prints in spite of
    // it leaves a file the test can find.
    return e.answer != platform::MsgResult::Cancel;
}

int ScriptedDialogs::showModal(QDialog& form)
{
    Expected e;
    const std::string name = form.objectName().toStdString();
    if (!take(Kind::Modal, name, e))
        return QDialog::Rejected;
    EXPECT_EQ(e.text, name);
    // No exec() is called, so the result is preset to Accepted and stays so unless the activation
    // or run changes it, for example by clicking a button that rejects the form. Activation comes
    // before run because run expects a form that has already been opened.
    form.setResult(QDialog::Accepted);
    if (auto* activatable = dynamic_cast<toolkit::Form*>(&form))
        activatable->runActivation();
    if (e.run)
        e.run(form);
    form.hide();
    return form.result();
}
