#pragma once
// The main window: the button bar with every command, the log of the choices
// made, the sound switch, the status line, and the frame the document windows
// open in.

#include <QMainWindow>

#include "app/settings.h"
#include "state/shell.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class THelpForm;

namespace toolkit {
class MdiFrame;
}

class TMainForm : public QMainWindow, public MainShell {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Adds a line at the end of the log.
    void Log(const QString& line);
    // Replaces the status line.
    void SetStatus(const QString& text);
    void addLogLine(const std::string& line) override;
    void setStatusLine(const std::string& text) override;
    void grayLog() override;
    // The log's lines, first to last.
    [[nodiscard]] QStringList LogLines() const;

    [[nodiscard]] toolkit::MdiFrame* Frame() const { return m_frame; }
    [[nodiscard]] QPlainTextEdit* LogMemo() const { return Memo1; }
    [[nodiscard]] SettingsList& Settings() { return m_settings; }

    // The commands of the button bar.
    void FileTypeCommand();
    void OpenCommand();
    void TranslateCommand();
    void OptionsCommand();
    void ConvertCommand();
    void TileCommand();
    void AboutCommand();
    void HelpCommand();
    void PrintLogCommand();
    void ExitCommand();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildButtonBar();
    QWidget* buildLogPanel();
    void FormShow();

    QPushButton* FileTBt = nullptr;
    QPushButton* Openbt = nullptr;
    QPushButton* TransBt = nullptr;
    QPushButton* OptBtn = nullptr;
    QPushButton* ConvertBtn = nullptr;
    QPushButton* TileBt = nullptr;
    QPushButton* ZdAbout = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* ExitBt = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* PrintBt = nullptr;
    QCheckBox* MFBox1 = nullptr;
    QLabel* MainLab1 = nullptr;
    toolkit::MdiFrame* m_frame = nullptr;
    THelpForm* m_help = nullptr;

    SettingsList m_settings;
    bool m_shown = false;
};
