#pragma once
// The info window "Dbase-Info": the open table's figures and its field
// descriptors as they were when the window was created, with printing.

#include "toolkit/form.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TDBInfo : public toolkit::ChildForm {
    Q_OBJECT
public:
    explicit TDBInfo(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OKButtonClick();
    void DBIPrintClick();

    QFrame* DBIPanel = nullptr;
    QLabel* DBInfoRight = nullptr;
    QLabel* ZdImage = nullptr;
    QPlainTextEdit* DBIMemo = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* DBIPrint = nullptr;
};
