/*
 * Shows one record as a table, one row per field, that can be read and selected but not edited.
 * The constructor builds an empty grid. ShowRecord decodes the bytes through the held layout and
 * refills the rows, while SetLayout swaps the layout and the title, so rows already shown stay
 * until the next ShowRecord. The layout must not be null, since the title is taken from it.
 */
#include "layout/forms/tfieldform.h"

#include <filesystem>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "toolkit/fonts.h"

namespace {

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 320;
const QColor InvalidRed(200, 0, 0);

// The order must match the header labels set in the constructor. Columns stands last and so gives
// their count, 5.
enum Column { NameColumn, OffsetColumn, LengthColumn, HexColumn, ValueColumn, Columns };

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    // Leaving out Qt::ItemIsEditable keeps the cell read-only.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

void TFieldForm::SetLayout(std::shared_ptr<const layout::ChosenLayout> layout)
{
    m_layout = std::move(layout);
    // The title carries the copybook's file name, so it has to follow the new pointer.
    showTitle();
}

void TFieldForm::showTitle()
{
    setWindowTitle("Felder - " + QString::fromStdString(std::filesystem::path(layout::LayoutFile(*m_layout)).filename().string()));
}

TFieldForm::TFieldForm(std::shared_ptr<const layout::ChosenLayout> layout, QWidget* parent)
    : toolkit::ChildForm(parent), m_layout(std::move(layout))
{
    setObjectName("FieldForm");
    showTitle();
    setMinimumSize(ClientWidth, ClientHeight);
    setFont(toolkit::boldPixelFont("MS Sans Serif", 11, QFont::SansSerif));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    RecLabel = new QLabel(this);
    RecLabel->setObjectName("RecLabel");
    column->addWidget(RecLabel);
    FieldGrid = new QTableWidget(0, Columns, this);
    FieldGrid->setObjectName("FieldGrid");
    FieldGrid->setHorizontalHeaderLabels({"Feld", "Position", QString::fromUtf8("Länge"), "Bytes (hex)", "Wert"});
    FieldGrid->verticalHeader()->hide();
    FieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FieldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FieldGrid->horizontalHeader()->setStretchLastSection(true);
    FieldGrid->setFont(toolkit::boldPixelFont("Courier", 13, QFont::TypeWriter));
    column->addWidget(FieldGrid);
}

void TFieldForm::ShowRecord(std::int64_t recordNumber, std::span<const unsigned char> record, bool variable)
{
    const std::vector<layout::FieldRow> rows = layout::DecodeRecordFields(*m_layout, record, variable);
    RecLabel->setText(QString::fromUtf8("Satz %1, %2 Bytes").arg(recordNumber).arg(record.size()));
    // Surplus rows of the record before are dropped here. The rows that stay get new items below,
    // and setItem deletes the item it replaces, so no red is left over from an earlier record.
    FieldGrid->setRowCount(static_cast<int>(rows.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const layout::FieldRow& row = rows[static_cast<std::size_t>(r)];
        FieldGrid->setItem(r, NameColumn, cell(QString::fromStdString(row.name)));
        // Positions count from 1, as the layout listing and the viewer's ruler do.
        FieldGrid->setItem(r, OffsetColumn, cell(QString::number(row.offset + 1), right));
        FieldGrid->setItem(r, LengthColumn, cell(QString::number(row.length), right));
        FieldGrid->setItem(r, HexColumn, cell(QString::fromStdString(row.hex)));
        const QString value = row.invalid ? QString::fromUtf8("ungültig: ") + QString::fromStdString(row.reason)
                                          : QString::fromStdString(row.value);
        FieldGrid->setItem(r, ValueColumn, cell(value));
        // The colour comes after the row's five cells are set, because item(r, c) gives null for a
        // cell without an item.
        if (row.invalid)
            for (int c = 0; c < Columns; ++c)
                FieldGrid->item(r, c)->setForeground(InvalidRed);
    }
    FieldGrid->resizeColumnsToContents();
}
