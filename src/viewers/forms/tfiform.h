#pragma once
// The file info window "InfoForm": name, size, record length and record count
// of the open data file as they were when the window was created.

#include "toolkit/form.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFIForm : public toolkit::ChildForm {
    Q_OBJECT
public:
    explicit TFIForm(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OKButtonClick();
    void FIPrintClick();

    QFrame* FPanel = nullptr;
    QLabel* InfoRight = nullptr;
    QLabel* ZdImage = nullptr;
    QPlainTextEdit* FIMemo = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* FIPrint = nullptr;
};
