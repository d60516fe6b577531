#pragma once
// The run dialog "Convert": the name of the file being written, the record
// counter, the progress bar and the count of control bytes; Start runs the
// conversion pass that fits the open file, Abbruch closes the dialog and
// saves "HEX.LOG" when the hex log is on.

#include <QImage>
#include <QPen>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "convert/passrules.h"
#include "convert/rundisplay.h"
#include "dbase/dbasetable.h"
#include "presentation/forms/soundplayer.h"
#include "toolkit/form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QShowEvent;
class QTimer;

class TConvForm : public toolkit::Form, public RunDisplay {
    Q_OBJECT
public:
    explicit TConvForm(QWidget* parent = nullptr);
    ~TConvForm() override;

    // What the dialog shows, for tests: the counter text and the drawn surface.
    [[nodiscard]] const std::string& CounterText() const { return m_counterText; }
    [[nodiscard]] const QImage& Surface() const { return m_surface; }
    // How often a pass lets the screen catch up (tests use 0: every record).
    void SetRefreshInterval(std::chrono::milliseconds interval) { m_refreshInterval = interval; }
    // The dialog's own sound player (tests give it a recording output).
    [[nodiscard]] SoundPlayer& Sound() { return m_sound; }
    // After the dialog has closed: what the box after a Start that did not
    // come to its end says (stopped, declined, failed), with the files
    // written; nothing after a finished run or when Start was not pressed.
    [[nodiscard]] std::optional<std::string> UnfinishedText() const;

    // RunDisplay
    void setOutputName(const std::string& name) override;
    void setCtrlText(const std::string& text) override;
    void drawCounter(const std::string& recNoText) override;
    void setPenColor(PenColor color) override;
    void drawProgress(int x) override;
    void refresh() override;
    [[nodiscard]] std::chrono::milliseconds refreshInterval() const override { return m_refreshInterval; }
    void stopTimer() override;
    void pressStop() override;
    void fileWritten(const std::string& name) override;
    void resetAfterRun() override;
    bool replaceLogLine(std::size_t index, const std::string& line) override;
    void appendLogLine(const std::string& line) override;

public slots:
    // The dialog's cancel key (Escape) is the stop button.
    void reject() override;

protected:
    void FormActivate() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
    void CPlayBtnClick();
    void CStopBtnClick();
    void Timer1Timer();
    // The dBase conversion pass runs here for an open dBase table.
    PassEnd RunDbasePass(dbase::Table& table);

    QLabel* ConLabel1 = nullptr;
    QLineEdit* ConMemo2 = nullptr;
    QLabel* ConLabel2 = nullptr;
    QFrame* ConBevel1 = nullptr;
    QLabel* ConLabel3 = nullptr;
    QLineEdit* ConMemo1 = nullptr;
    QPushButton* CPlayBtn = nullptr;
    QPushButton* CStopBtn = nullptr;
    QTimer* Timer1 = nullptr;

    SoundPlayer m_sound;
    QImage m_surface;
    QPen m_pen;
    std::string m_counterText;
    std::string m_ctrlText;
    bool m_ctrlTextChanged = false;
    bool m_running = false;
    // The last Start: whether it came, how its passes ended, what they wrote.
    bool m_started = false;
    bool m_finished = false;
    std::vector<std::string> m_written;
    std::chrono::milliseconds m_refreshInterval{20};
};

// The reset after a run: the record viewer closes with the data file, and the
// per-run options go back to their start values; the file type stays.
void ResetAfterConversion();
