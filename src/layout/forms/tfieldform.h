#pragma once
// The field window "Felder": the record the viewer shows, field by field,
// through the chosen copybook: name, position, length, the bytes in hex and
// the value they hold. A field whose bytes do not fit its type stands in red
// with the reason.

#include <memory>
#include <span>

#include "layout/layoutchoice.h"
#include "toolkit/form.h"

class QLabel;
class QTableWidget;

class TFieldForm : public toolkit::ChildForm {
    Q_OBJECT
public:
    explicit TFieldForm(std::shared_ptr<const layout::ChosenLayout> layout, QWidget* parent = nullptr);

    // The layout of the records shown from the next ShowRecord on.
    void SetLayout(std::shared_ptr<const layout::ChosenLayout> layout);

    // Shows record number recordNumber's fields; variable as for DecodeRecordFields.
    void ShowRecord(std::int64_t recordNumber, std::span<const unsigned char> record, bool variable);

private:
    void showTitle();

    std::shared_ptr<const layout::ChosenLayout> m_layout;
    QLabel* RecLabel = nullptr;
    QTableWidget* FieldGrid = nullptr;
};
