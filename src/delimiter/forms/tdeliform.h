#pragma once
// The delimiter dialog: picks the record, field or text delimiter (the kind
// its opener gives) from thirteen radio buttons or as one typed character.
// Each opener creates a new one, which shows itself and takes effect in
// AppState at every click or keystroke; OK only hides it. The input, options
// and structure dialogs all open it, so it lives below the three of them.

#include <string>
#include <string_view>

#include "state/tokens.h"
#include "toolkit/windows.h"
#include "toolkit/form.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QPushButton;
class QRadioButton;

class TDeliForm : public toolkit::Form {
    Q_OBJECT
public:
    // Sets the delimiter of this kind, with the prompt shown on top (UTF-8).
    // Replaces the previous delimiter dialog in toolkit::windows().DeliForm (which is
    // deleted) and shows itself.
    TDeliForm(DelimiterKind kind, std::string_view prompt, QWidget* parent = nullptr);
    ~TDeliForm() override;

    QPlainTextEdit* DMemo2 = nullptr;
    QGroupBox* DeliBox = nullptr;
    QRadioButton* O7Btn = nullptr;
    QRadioButton* O8Btn = nullptr;
    QRadioButton* O9Btn = nullptr;
    QRadioButton* OABtn = nullptr;
    QRadioButton* OBBtn = nullptr;
    QRadioButton* OCBtn = nullptr;
    QRadioButton* ODBtn = nullptr;
    QRadioButton* CRLFBtn = nullptr;
    QRadioButton* SOBtn = nullptr;
    QRadioButton* SIBtn = nullptr;
    QRadioButton* FDBtn = nullptr;
    QRadioButton* FEBtn = nullptr;
    QRadioButton* FFBtn = nullptr;
    QLabel* DLabel2 = nullptr;
    QLineEdit* DMemo1 = nullptr;
    QPushButton* OKBtn = nullptr;

private:
    void FormCreate();
    // A family button (all but CR/LF) checked: its byte and display text.
    void DelimBtnClick(unsigned char byte, std::string_view displayText);
    void CRLFBtnClick();
    void DMemo1Change();
    void OKBtnClick();

    DelimiterKind m_kind;
    std::string m_prompt;
};
