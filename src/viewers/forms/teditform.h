#pragma once
// The record viewer "Data_Show": the open data file page by page, with the
// ruler, the file info and printing. Closing it closes the data file.

#include <memory>
#include <vector>

#include <QPointer>

#include "toolkit/form.h"
#include "viewers/viewrecord.h"

namespace layout {
struct ChosenLayout;
}
class TFieldForm;

class QCloseEvent;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QPushButton;

class TEditForm : public toolkit::ChildForm {
    Q_OBJECT
public:
    // Shows the first page of the open data file. A file error ends the
    // creation by its exception, and no window is left behind.
    explicit TEditForm(QWidget* parent = nullptr);
    ~TEditForm() override;

    // Closes the window as the frame's close button does.
    void CloseWindow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPage(const ViewPage& page);

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void TPrintBtClick();
    void InfoBtClick();
    void CloseBtClick();
    void FieldBtClick();
    // The chosen copybook's layout, read again when the choice changed; false
    // when there is none or it does not read (the person was told).
    bool LoadLayout();
    // The fields of the page's records as bands over Memo1, and the field
    // window on the page's last record.
    void ShowFields();
    [[nodiscard]] std::vector<unsigned char> RawRecord(const ShownRecord& record) const;

    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* TPrintBt = nullptr;
    QPushButton* InfoBt = nullptr;
    QPushButton* CloseBt = nullptr;
    QPushButton* FieldBt = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* EFLabel1 = nullptr;
    QLineEdit* Rmemo = nullptr;
    QLabel* EFLabel2 = nullptr;
    QLineEdit* Pmemo = nullptr;

    std::vector<ShownRecord> m_records;  // of the page shown
    std::size_t m_linesPerRecord = 1;
    std::shared_ptr<const layout::ChosenLayout> m_layout;
    QPointer<TFieldForm> m_fieldForm;
};

// Destroys the record viewer, if there is one: its window closes (closing the
// data file if it is still open) and EditForm becomes null at once.
void CloseRecordViewer();
