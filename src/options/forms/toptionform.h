#pragma once
// The options dialog: how the next conversion run treats the records. One of
// five exclusive choices (none, cross-section, part, split, fixed records
// from a variable file) plus independent switches. Every click acts at once
// on AppState; OptionText describes the last choice for the main window's log.
// Created once at start and shown modally; each showing starts from no
// option, unless a field delimiter was chosen in the delimiter dialog.

#include <cstdint>

#include "state/tokens.h"
#include "toolkit/form.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TLayoutForm;

class TOptionForm : public toolkit::Form {
    Q_OBJECT
public:
    explicit TOptionForm(QWidget* parent = nullptr);

    QGroupBox* OptGroup = nullptr;
    QRadioButton* NoBox = nullptr;
    QRadioButton* AvBox = nullptr;
    QRadioButton* PartBox = nullptr;
    QRadioButton* SplitBox = nullptr;
    QCheckBox* DelBox = nullptr;
    QCheckBox* InsPrefiBox = nullptr;
    QCheckBox* InsSuffiBox = nullptr;
    QCheckBox* RuNoBox = nullptr;
    QCheckBox* HexBox = nullptr;
    QRadioButton* FixBox = nullptr;
    QCheckBox* LogBox = nullptr;
    QCheckBox* TRBox = nullptr;
    QPushButton* LayoutBtn = nullptr;
    QPushButton* OptOKBtn = nullptr;
    // The copybook, code page and output form of a run through a record layout.
    TLayoutForm* LayoutForm = nullptr;

protected:
    void FormActivate() override;

private:
    void NoBoxClick();
    void AvBoxClick();
    void PartBoxClick();
    void SplitBoxClick();
    void FixBoxClick();
    void DelBoxClick();
    void RuNoBoxClick();
    void HexBoxClick();
    void LogBoxClick();
    void TRBoxClick();
    void InsPrefiBoxClick();
    void InsSuffiBoxClick();
    // The prefix and suffix boxes differ only in their token, text and partner.
    void InsBoxClick(QCheckBox* box, InsertMode mode, const char* description, QCheckBox* other);
    void LayoutBtnClick();
    void OptOKBtnClick();

    // Switches a radio option off again: its box, its flag, NoBox, then text.
    void ResetOption(QRadioButton* box, std::int16_t& flag, const char* text);
};
