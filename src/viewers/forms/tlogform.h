#pragma once
// The log window "LogForm": the control-code log built on the template
// "hexlog.ini", or a *.log file the user opened. Created hidden once at
// start and only shown and hidden afterwards.

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/form.h"

class QFileSystemWatcher;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QHideEvent;
class QShowEvent;

class TLogForm : public toolkit::Form {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    // The log text, line by line, as Windows-1252 bytes (record bytes go in
    // unchanged); line 0 is the input file name once the template is shown.
    [[nodiscard]] const std::vector<std::string>& Lines() const { return m_lines; }
    // Replaces line index; returns false, changing nothing, when the text has
    // no such line. The screen follows once the program is idle again, so a
    // conversion pass can replace lines per record.
    bool ReplaceLine(std::size_t index, std::string line);
    // Adds a line at the end.
    void AppendLine(std::string line);
    // The text as the window shows it, one entry per line.
    [[nodiscard]] QStringList ShownLines() const;
    // The open command chose the log file InFileName: the window shows it at
    // once, whether it was shown before or not, and from then on follows
    // every change of the file (lines appended by another program) until it
    // is closed.
    void ShowLogFile();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // However the window goes (OK, Escape, the frame's close button), it no
    // longer shows the chosen log file.
    void hideEvent(QHideEvent* event) override;

private:
    // What a log file looked like when it was last loaded or found unreadable.
    struct FileStamp {
        std::string name;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool exists = false;
        bool operator==(const FileStamp&) const = default;
    };

    void FormShow();
    void FormPaint();
    void LOKBtnClick();
    void LPrintBtnClick();

    void setLines(std::vector<std::string> lines, bool firstIsFileName);
    // Shows the chosen log file afresh when it changed since it was taken.
    void followLogFile();
    void watch(const std::string& name);
    void refreshNow();
    void refreshLater();
    [[nodiscard]] static FileStamp stampOf(const std::string& name);

    QPlainTextEdit* LMemo1 = nullptr;
    QPushButton* LOKBtn = nullptr;
    QPushButton* LPrintBtn = nullptr;
    // Tells the window when the log file it shows changes on disk; a paint
    // alone does not come when Qt redraws the window from its backing store.
    QFileSystemWatcher* m_watcher = nullptr;

    std::vector<std::string> m_lines;
    bool m_firstIsFileName = false;  // line 0 holds file system bytes, not Windows-1252
    bool m_refreshPending = false;
    bool m_loadPending = false;
    FileStamp m_logShown;  // the log file as the window last took it
};
