#pragma once
// The dialog "Satzbeschreibung" of the options: the COBOL copybook a run
// reads the data file's records through, the code page of its text fields and
// the form of the output (text columns, CSV, JSON lines). A copybook is read
// as soon as it is chosen; one that does not read is said in a box and the
// choice before it stays. O&K makes the choice AppState's, Abbruch leaves it.

#include <string>

#include "toolkit/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TLayoutForm : public toolkit::Form {
    Q_OBJECT
public:
    explicit TLayoutForm(QWidget* parent = nullptr);

    QLineEdit* BookMemo = nullptr;
    QPushButton* BookBtn = nullptr;
    QPushButton* NoBookBtn = nullptr;
    QComboBox* PageBox = nullptr;
    QRadioButton* TextBox = nullptr;
    QRadioButton* CsvBox = nullptr;
    QRadioButton* JsonBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void FormActivate() override;

private:
    void BookBtnClick();
    void NoBookBtnClick();
    void OKBtnClick();
    void showBook();

    // The copybook chosen while the dialog is open, AppState's until O&K.
    std::string m_book;
};
