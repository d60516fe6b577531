#pragma once
// The structure scan dialog "Structure": a second after it is first painted
// it runs the field-structure scan, shows its progress and keeps the list of
// field widths, which the conversion that follows reads. It also asks whether
// the file has a text delimiter. OK only hides it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "structure/fieldstructure.h"
#include "toolkit/windows.h"
#include "toolkit/form.h"

class QGroupBox;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class TStrucSForm : public toolkit::Form, public StructureScanDisplay {
    Q_OBJECT
public:
    explicit TStrucSForm(QWidget* parent = nullptr);
    ~TStrucSForm() override;

    // The width list, one field width per line (UTF-8).
    [[nodiscard]] std::vector<std::string> WidthLines() const;

    QPlainTextEdit* SMemo1 = nullptr;
    QPlainTextEdit* SMemo4 = nullptr;
    QPlainTextEdit* SMemo2 = nullptr;
    QPlainTextEdit* SMemo5 = nullptr;
    QPlainTextEdit* SMemo3 = nullptr;
    QPlainTextEdit* SMemo6 = nullptr;
    QGroupBox* TextDBox = nullptr;
    QRadioButton* NoBtn = nullptr;
    QRadioButton* YesBtn = nullptr;
    QPushButton* SOKBtn = nullptr;
    QTimer* STimer = nullptr;

    // What the scan shows.
    void ShowMaxFieldCount(std::string_view line) override;
    void ShowRecordNo(std::int32_t recordNo) override;
    void AddStatusLine(std::string_view line) override;
    void AddWidthLine(std::string_view line) override;
    void StopTimer() override;

public slots:
    // The window's own close command and Escape hide it as OK does.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormPaint();
    void STimerTimer();
    void NoBtnClick();
    void YesBtnClick();
    void SOKBtnClick();

    // Whether a paint covers the dialog's own surface, not only a control that redraws itself.
    [[nodiscard]] bool paintsOwnSurface(const QPaintEvent& event) const;
    void showRecordLine();

    std::int32_t m_recordNo = 0;
    bool m_recordNoPending = false;
    // A scan that could not run (no data file, a file error) is not retried
    // at every paint: the message would come back each time the dialog shows.
    bool m_scanFailed = false;
};

// Makes a new structure scan dialog (the previous one goes), stores it in
// toolkit::windows().StrucSForm and shows it without waiting.
void CreateStrucSForm();
