#pragma once
// The file-type dialog: character set, record form and CR/LF ends of the
// input. Created once at start and shown modally by the file type command;
// its effect is the fields of AppState it sets (RecType, RecForm, RecEnd, the
// delimiters through the delimiter dialog, EbcToAnsTable).

#include "toolkit/form.h"

class QPushButton;
class QRadioButton;

class TFTBox : public toolkit::Form {
    Q_OBJECT
public:
    explicit TFTBox(QWidget* parent = nullptr);

    QRadioButton* FTAnsiBtn = nullptr;
    QRadioButton* FTAsciiBtn = nullptr;
    QRadioButton* FTEbcBtn = nullptr;
    QRadioButton* FTFixBtn = nullptr;
    QRadioButton* FTVarBtn = nullptr;
    QRadioButton* CRYesBtn = nullptr;
    QRadioButton* CRNoBtn = nullptr;
    QPushButton* FTOkBtn = nullptr;

protected:
    // The CR/LF group follows RecEnd each time the dialog becomes active.
    void FormActivate() override;

private:
    void FTAnsiBtnClick();
    void FTAsciiBtnClick();
    void FTEbcBtnClick();
    void FTFixBtnClick();
    void FTVarBtnClick();
    void CRYesBtnClick();
    void CRNoBtnClick();
    void FTOkBtnClick();
};
