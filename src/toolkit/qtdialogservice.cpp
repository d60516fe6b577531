#include "toolkit/qtdialogservice.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <utility>

#include "toolkit/escapekey.h"
#include "toolkit/mdiframe.h"

namespace toolkit {

namespace {

// True when window is owner or a window that owner holds.
bool ownedBy(const QWidget* window, const QWidget* owner)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == owner)
            return true;
    return false;
}

QMessageBox::Icon boxIcon(platform::MsgIcon icon)
{
    switch (icon) {
    case platform::MsgIcon::Stop: return QMessageBox::Critical;
    case platform::MsgIcon::Exclamation: return QMessageBox::Warning;
    case platform::MsgIcon::Information: return QMessageBox::Information;
    case platform::MsgIcon::Question: return QMessageBox::Question;
    case platform::MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::Icon dialogIcon(platform::MsgDlgType type)
{
    switch (type) {
    case platform::MsgDlgType::Warning: return QMessageBox::Warning;
    case platform::MsgDlgType::Error: return QMessageBox::Critical;
    case platform::MsgDlgType::Information: return QMessageBox::Information;
    case platform::MsgDlgType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// "All Files|*.*|Data_Files|*.dat" -> Qt's "All Files (*)", "Data_Files (*.dat *.DAT)".
// On Linux "*.*" would miss names without a dot, and extensions come in both cases.
QStringList nameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (pattern == "*.*")
            pattern = "*";
        else if (pattern.toLower() != pattern.toUpper())
            pattern = pattern.toLower() + ' ' + pattern.toUpper();
        filters << parts[i] + " (" + pattern + ")";
    }
    return filters;
}

// Room a window manager's title bar takes besides the caption: the window's
// icon and its minimize, maximize and close buttons.
constexpr int TitleBarExtras = 120;

// A short message ("Letzter Satz!") gives a narrow box, in whose title bar a
// window manager would cut the caption to "ER...R": the box is made wide
// enough for its caption.
void makeRoomForCaption(QMessageBox& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarExtras;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

// Without a window manager (a bare X server) nobody but the program gives the
// keyboard back when a dialog closes; and right after it has closed no window
// may be active yet, so the window it went back to, or the modal window below,
// or the main window, is the one the next dialog opens over.
QWidget* QtDialogService::keyboardWindow() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* modal = QApplication::activeModalWidget();
    if (m_handedBack && m_handedBack->isVisible() && (!modal || ownedBy(m_handedBack, modal)))
        return m_handedBack;
    if (modal)
        return modal;
    if (MdiFrame* frame = mainFrame(); frame && frame->window()->isVisible())
        return frame->window();
    return nullptr;
}

int QtDialogService::execModal(QDialog& dialog)
{
    const QPointer<QWidget> previous = keyboardWindow();
    const int result = dialog.exec();
    if (previous && previous->isVisible()) {
        previous->activateWindow();
        m_handedBack = previous;
    }
    return result;
}

void QtDialogService::messageBox(const std::string& text, const std::string& caption, platform::MsgIcon icon)
{
    QMessageBox box(boxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, keyboardWindow());
    makeRoomForCaption(box);
    execModal(box);
}

platform::MsgResult QtDialogService::messageDialog(const std::string& text, platform::MsgDlgType type,
                                                   platform::MsgButtons buttons)
{
    const auto standard = buttons == platform::MsgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                                 : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(dialogIcon(type), QString::fromUtf8(platform::dialogCaption(type)),
                    QString::fromStdString(text), standard, keyboardWindow());
    makeRoomForCaption(box);
    switch (execModal(box)) {
    case QMessageBox::Yes: return platform::MsgResult::Yes;
    case QMessageBox::No: return platform::MsgResult::No;
    case QMessageBox::Ok: return platform::MsgResult::Ok;
    default: return platform::MsgResult::Cancel;
    }
}

std::string QtDialogService::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultValue)
{
    QInputDialog box(keyboardWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setLabelText(QString::fromStdString(prompt));
    box.setTextValue(QString::fromStdString(defaultValue));
    if (execModal(box) != QDialog::Accepted)
        return defaultValue;
    return box.textValue().toStdString();
}

void QtDialogService::beep(int)
{
    QApplication::beep();
}

bool QtDialogService::escapeDown()
{
    return escapeKeyDown();
}

std::string QtDialogService::openFileDialog(const std::string& title, const std::string& filter,
                                            const std::string& fileName)
{
    QFileDialog box(keyboardWindow(), QString::fromStdString(title), QDir::currentPath());
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setFileMode(QFileDialog::AnyFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setNameFilters(nameFilters(filter));
    box.selectFile(QString::fromStdString(fileName));
    if (execModal(box) != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(box.selectedFiles().first()).toStdString();
}

bool QtDialogService::printDialog(QPrinter& printer)
{
    QPrintDialog box(&printer, keyboardWindow());
    return execModal(box) == QDialog::Accepted;
}

int QtDialogService::showModal(QDialog& form)
{
    return execModal(form);
}

namespace {

DialogService*& currentService()
{
    static DialogService* service = nullptr;
    return service;
}

} // namespace

DialogService& dialogs()
{
    return *currentService();
}

DialogService* installDialogService(DialogService* service)
{
    return std::exchange(currentService(), service);
}

} // namespace toolkit
