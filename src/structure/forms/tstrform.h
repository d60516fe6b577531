#pragma once
// The structure file window "Structure_File": a structure file (*.std from
// the structure scan, *.stb from the dBase reader) as plain text, which can
// be printed and saved back under its own name. Every opening leaves a copy
// of the file beside it under the backup name (*.SBA).

#include <string>
#include <vector>

#include "toolkit/form.h"

class QCloseEvent;
class QFrame;
class QPlainTextEdit;
class QPushButton;

class TStrForm : public toolkit::ChildForm {
    Q_OBJECT
public:
    // Loads InFileName; throws platform::IoError when it cannot be read. A
    // backup that cannot be written is reported and the window opens all the same.
    explicit TStrForm(QWidget* parent = nullptr);
    ~TStrForm() override;

    // The lines as loaded, as the file's bytes.
    [[nodiscard]] const std::vector<std::string>& Lines() const { return m_lines; }

    QPlainTextEdit* StrMemo = nullptr;
    QPushButton* OKBt = nullptr;
    QPushButton* PrnBt = nullptr;
    QPushButton* SaveBt = nullptr;
    QFrame* Bevel1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void OKBtClick();
    void PrnBtClick();
    void SaveBtClick();

    std::vector<std::string> m_lines;
};

// The open command's structure file path: the previous structure file window
// goes and a new one shows InFileName.
void OpenStructureFileWindow();
