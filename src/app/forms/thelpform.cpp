/*
 * Builds a help window around an HTML browser; closing it only hides it, so the same instance can
 * be filled and shown again.
 */
#include "app/forms/thelpform.h"

#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "toolkit/dispatch.h"

// Qt::Window gives it a frame of its own although it has a parent.
THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("HelpForm");
    setWindowTitle(QString::fromUtf8("Zandor Hilfe"));
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("HelpText");
    m_browser->setOpenLinks(true);
    // Links within the help are followed in the browser, external ones are not passed to the
    // desktop.
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    auto* close = new QPushButton(QString::fromUtf8("&Schließen"), this);
    close->setObjectName("HelpCloseBtn");
    layout->addWidget(close, 0, Qt::AlignRight);
    toolkit::onClick(close, [this] { hide(); });
    // Escape closes it as it closes the program's dialogs.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void THelpForm::ShowIndex(const QString& html)
{
    m_browser->setHtml(html);
    // A repeated call starts at the top again, not where the reader left off.
    m_browser->moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
}
