#pragma once
// The sample file dialog "Sample_Form": the record one character per cell,
// the count, and Start, which writes the sample file and draws its progress.

#include <chrono>
#include <cstdint>
#include <vector>

#include "sample/samplefile.h"
#include "toolkit/form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QFrame;

class TSPLForm : public toolkit::Form, private SampleDisplay {
    Q_OBJECT
public:
    // A non-modal window owned by the viewer; it shows itself and deletes
    // itself when closed.
    explicit TSPLForm(QWidget* owner);
    ~TSPLForm() override;

    // What has been drawn: the marks' x and the last count shown.
    [[nodiscard]] const std::vector<int>& Marks() const { return m_marks; }
    [[nodiscard]] std::int32_t Count() const { return m_count; }

protected:
    void FormActivate() override;
    void paintEvent(QPaintEvent* event) override;
    // Escape does what Abbruch does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SStringGridSetEditText(QTableWidgetItem* item);
    void SPEdit1Change();
    void SPGoBtnClick();
    void SPStopBtnClick();

    void addMark(int x) override;
    void showCount(std::int32_t count) override;
    void finish() override;
    // Repaints at most every few dozen milliseconds while writing.
    void refresh(bool now);

    QPlainTextEdit* SPMemo1 = nullptr;
    QFrame* SPLBevel = nullptr;
    QTableWidget* SStringGrid = nullptr;
    QLabel* SPLabel1 = nullptr;
    QLineEdit* SPEdit1 = nullptr;
    QPushButton* SPGoBtn = nullptr;
    QPushButton* SPStopBtn = nullptr;

    std::vector<int> m_marks;
    std::int32_t m_count = 0;
    bool m_counting = false;
    bool m_filling = false;
    std::chrono::steady_clock::time_point m_lastPaint;
};
