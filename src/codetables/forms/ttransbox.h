#pragma once
// The translation dialog: the one character-set translation the next
// conversion applies. Created once at start and shown modally; every
// activation starts again from no translation. Its effect is TransName and
// the code table loaded for it.

#include "state/appstate.h"
#include "toolkit/form.h"

class QPushButton;
class QRadioButton;

class TTransBox : public toolkit::Form {
    Q_OBJECT
public:
    explicit TTransBox(QWidget* parent = nullptr);

    QRadioButton* TRNoBox = nullptr;
    QRadioButton* EBC2ACS = nullptr;
    QRadioButton* EBC2ANS = nullptr;
    QRadioButton* ASC2EBC = nullptr;
    QRadioButton* ANS2EBC = nullptr;
    QRadioButton* ANS2ASC = nullptr;
    QRadioButton* ASC2ANS = nullptr;
    QRadioButton* CUSTBox = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void FormActivate() override;

private:
    // A translation without a table file (none, ANSI to DOS and back).
    void PlainBtnClick(Translation token);
    // A translation through a code table read from StartDir.
    void TableBtnClick(Translation token, const char* fileName, CodeTable AppState::*table);
};
