#pragma once
// The position ruler "Position": the column of a character in the record the
// viewer showed last. Every ruler window shows itself on creation and is
// freed when closed.

#include <string>

#include "toolkit/form.h"

class QFrame;
class QString;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QToolButton;

class TPosForm : public toolkit::Form {
    Q_OBJECT
public:
    explicit TPosForm(QWidget* parent = nullptr);

protected:
    void FormActivate() override;

private:
    void PScrollBarScroll(int action);
    void PSpeedBtnrClick();
    void PSpeedBtnlClick();
    void POKPtnClick();
    void ShowWindowText(const std::string& text);
    void ShowFromColumnOne(const QString& text);

    QFrame* PBevel1 = nullptr;
    QLineEdit* PEdit1 = nullptr;
    QScrollBar* PScrollBar = nullptr;
    QToolButton* PSpeedBtnl = nullptr;
    QLabel* PLabel2 = nullptr;
    QToolButton* PSpeedBtnr = nullptr;
    QPushButton* POKPtn = nullptr;
};
