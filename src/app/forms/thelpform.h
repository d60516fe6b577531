#pragma once
// The program's own help window: shows the HTML help file korbel.hlp.

#include <QWidget>

class QTextBrowser;

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Shows the help file's index (its start) from the given HTML text.
    void ShowIndex(const QString& html);

private:
    QTextBrowser* m_browser = nullptr;
};
