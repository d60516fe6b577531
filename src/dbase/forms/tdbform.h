#pragma once
// The dBase browser "dBase-File": one record of the open table at a time as
// field names and values, stepping forward, back or to a typed number, with
// printing and the info window. Closing it closes the table.

#include <string>

#include "toolkit/form.h"

class QCloseEvent;
class QPushButton;
class QTableWidget;

class TdbForm : public toolkit::ChildForm {
    Q_OBJECT
public:
    // Shows record 1 of the open table (or "Letzter Satz!" for a table
    // without records).
    explicit TdbForm(QWidget* parent = nullptr);
    ~TdbForm() override;

    // The grid's cell as its handlers count it: row 0 is the fixed row.
    [[nodiscard]] QString Cell(int column, int row) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRecord();

    void FwdBtClick();
    void BkwBtClick();
    void GtoBtClick();
    void DBInfoBtClick();
    void PrintBtClick();
    void DBCloseBtnClick();

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* FwdBt = nullptr;
    QPushButton* BkwBt = nullptr;
    QPushButton* GtoBt = nullptr;
    QPushButton* DBInfoBt = nullptr;
    QPushButton* PrintBt = nullptr;
    QPushButton* DBCloseBtn = nullptr;
};

// Destroys the browser, if there is one (its table is closed by the caller
// first); dbForm becomes null at once.
void CloseDbaseBrowser();

// A line of the dBase windows on the screen: the program's character set,
// except a table name at its end, which is the file system's.
[[nodiscard]] QString DbaseLineText(const std::string& line, const std::string& tableName);
