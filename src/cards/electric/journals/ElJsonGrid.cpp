/*
 * Edits a list of records kept as JSON text, with the table widget's items as the only store
 * between reading and writing. FromJson sizes the grid and fills it cell by cell, the buttons add
 * and remove rows, and ToJson reads the cells back through Cell. Index c means the same column in
 * fColumns and in the grid, so the two must keep one order.
 */
#include "cards/electric/journals/ElJsonGrid.h"
#include "platform/NumberFields.h"
#include "shell/settings/TextHelpers.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The editor of a number column: the number-edit key filter.
class TNumberCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // The cells hold strings, for which Qt makes a line edit. ToJson parses the text itself
        // and does not rely on this filter.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            MakeFloatField(e);
        return w;
    }
};

} // namespace

TElJsonGrid::TElJsonGrid(QWidget *Parent, const QString &ArrayKey, const QVector<TElJsonColumn> &Columns, const QString &AddHint,
                         const QString &DelHint)
    : QWidget(Parent), fKey(ArrayKey), fColumns(Columns)
{
    Grid = new QTableWidget(0, int(fColumns.size()), this);
    Grid->setObjectName(ArrayKey + QStringLiteral("Grid"));
    QStringList captions;
    for (int c = 0; c < fColumns.size(); ++c) {
        captions << QString::fromUtf8(fColumns[c].Caption);
        Grid->setColumnWidth(c, fColumns[c].Width);
        // The view does not take ownership of a column delegate, so the grid is made its parent.
        if (fColumns[c].Number)
            Grid->setItemDelegateForColumn(c, new TNumberCellDelegate(Grid));
    }
    Grid->setHorizontalHeaderLabels(captions);
    Grid->verticalHeader()->setDefaultSectionSize(20);
    Grid->verticalHeader()->hide();
    Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    AddBtn = new QToolButton(this);
    AddBtn->setObjectName(QStringLiteral("Add") + ArrayKey + QStringLiteral("Btn"));
    AddBtn->setText(QStringLiteral("+"));
    AddBtn->setToolTip(AddHint);
    DelBtn = new QToolButton(this);
    DelBtn->setObjectName(QStringLiteral("Del") + ArrayKey + QStringLiteral("Btn"));
    DelBtn->setText(QStringLiteral("-"));
    DelBtn->setToolTip(DelHint);
    connect(AddBtn, &QToolButton::clicked, this, [this] { AddRow(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelRow(); });
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Grid, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(DelBtn);
    buttons->addStretch();
    h->addLayout(buttons);
    SetRows(1);
}

void TElJsonGrid::SetRows(int Count)
{
    // Setting the row count alone would keep the items of the rows that stay: going from 5 rows to
    // 2 would leave two rows of old text.
    Grid->clearContents();
    Grid->setRowCount(std::max(1, Count));
}

QString TElJsonGrid::Cell(int Row, int Column) const
{
    // The widget has items only for cells that were filled or edited, so a row fresh from AddRow
    // gives null here.
    const QTableWidgetItem *i = Grid->item(Row, Column);
    return i ? i->text() : QString();
}

void TElJsonGrid::AddRow()
{
    Grid->setRowCount(Grid->rowCount() + 1);
}

void TElJsonGrid::DelRow()
{
    // Without a current row the last one is taken: of 3 rows, index 2.
    const int row = Grid->currentRow() >= 0 ? Grid->currentRow() : Grid->rowCount() - 1;
    if (Grid->rowCount() > 1) {
        Grid->removeRow(row);
        return;
    }
    // takeItem hands the item over to the caller, so it is deleted here; an untouched cell gives
    // null, which delete accepts.
    for (int c = 0; c < Grid->columnCount(); ++c)
        delete Grid->takeItem(row, c);
}

void TElJsonGrid::FromJson(const QString &Text)
{
    SetRows(1);
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8());
    if (!doc.isObject() || !doc.object().value(fKey).isArray())
        return;
    const QJsonArray rows = doc.object().value(fKey).toArray();
    // An empty array asks for 0 rows, gets 1 and skips the loop, which leaves one blank row.
    SetRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject o = rows[r].toObject();
        for (int c = 0; c < fColumns.size(); ++c) {
            const QJsonValue v = o.value(QLatin1String(fColumns[c].Key));
            QString text;
            // A number column also accepts a number stored as a string. A missing key gives an
            // undefined value, whose empty string falls back to 0.
            if (fColumns[c].Number)
                text = FloatFieldText(v.isDouble() ? v.toDouble() : StrToFloatAnySep(v.toString(), 0));
            else
                text = v.isString() ? v.toString() : v.isDouble() ? FloatFieldText(v.toDouble()) : QString();
            Grid->setItem(r, c, new QTableWidgetItem(text));
        }
    }
}

QString TElJsonGrid::ToJson() const
{
    QJsonArray rows;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        QJsonObject o;
        for (int c = 0; c < fColumns.size(); ++c) {
            const QString text = Cell(r, c);
            if (fColumns[c].Number) {
                const double v = text.trimmed().isEmpty() ? 0 : StrToFloatAnySep(text.trimmed(), 0);
                // JSON has no infinity or NaN, so such a value is stored as 0.
                o.insert(QLatin1String(fColumns[c].Key), std::isfinite(v) ? v : 0.0);
            } else {
                o.insert(QLatin1String(fColumns[c].Key), text);
            }
        }
        rows.append(o);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{fKey, rows}}).toJson(QJsonDocument::Compact));
}
