#pragma once
// The record-length window shown after a variable file was opened: the
// measured longest record and the record count; the record length may be
// raised, never lowered, and never beyond the record buffers.

#include <QString>

#include "toolkit/windows.h"
#include "toolkit/form.h"

class QPlainTextEdit;
class QPushButton;

class TOCForm : public toolkit::Form {
    Q_OBJECT
public:
    // Replaces the previous window in toolkit::windows().OCForm (which is deleted)
    // and shows itself, not modally.
    explicit TOCForm(QWidget* parent = nullptr);
    ~TOCForm() override;

    QPlainTextEdit* OPMemo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* ChangeBtn = nullptr;

private:
    void FormCreate();
    void ChangeBtnClick();
    void OKBtnClick();
    // The five lines of the text area; the count line's label differs after a change.
    void ShowLengths(const QString& countLabel);
};
