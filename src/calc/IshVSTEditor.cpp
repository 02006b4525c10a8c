/*
 * Translates a table cell into an editor description and the edited result back into the row's
 * value. PrepareEdit picks the editor kind from the column type and remembers the row and column;
 * EndEdit writes to that remembered cell, so it must follow a successful PrepareEdit while the row
 * still exists. For list editors the two share ItemValues, which holds the value to store for each
 * list position.
 */
#include "calc/IshVSTEditor.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QLocale>

bool TIshVSTEditor::PrepareEdit(TIshNode *Row, int Column, TCellEditor &Cell)
{
    if (!Row || Column < 0 || Column >= fCArr.size() || size_t(Column) >= Row->Values.size() || !Row->Values[size_t(Column)])
        return false;
    fRow = Row;
    fColumn = Column;
    ItemValues.clear();
    const TColCapField &col = fCArr[Column];
    const TIshValue &v = *Row->Values[size_t(Column)];
    // The casts below are unchecked: the column's fType must match the actual class of the value
    // in that column.
    switch (col.fType) {
    case TFType::tpInt:
        Cell.Kind = TCellEditorKind::Integer;
        Cell.Text = QString::number(static_cast<const TIshValue_Int &>(v).Value);
        return true;
    case TFType::tpFloat:
        Cell.Kind = TCellEditorKind::Number;
        // The editor shows the scaled number: a stored 0.5 with Koef 100 appears as 50.
        Cell.Text = IshFloatToStr(static_cast<const TIshValue_Float &>(v).Value * col.Koef);
        return true;
    case TFType::tpBool:
        Cell.Kind = TCellEditorKind::Check;
        Cell.Checked = static_cast<const TIshValue_Bool &>(v).Value;
        return true;
    case TFType::tpDate: {
        Cell.Kind = TCellEditorKind::Date;
        const double d = static_cast<const TIshValue_Date &>(v).Value;
        // A stored 0 stands for no date and becomes a null QDate instead of the serial's day zero.
        Cell.Date = d == 0 ? QDate() : SerialToDateTime(d).date();
        return true;
    }
    case TFType::tpString:
        Cell.Kind = TCellEditorKind::Text;
        Cell.Text = static_cast<const TIshValue_String &>(v).Value;
        return true;
    case TFType::tpArrStr: {
        Cell.Kind = TCellEditorKind::List;
        Cell.Items = col.strValues;
        for (int i = 0; i < col.strValues.size(); ++i)
            ItemValues << i;
        const int value = static_cast<const TIshValue_ArrStr &>(v).Value;
        // A stored number outside the column's list selects the first item.
        Cell.Index = value >= 0 && value < Cell.Items.size() ? value : 0;
        return true;
    }
    case TFType::tpLink: {
        Cell.Kind = TCellEditorKind::List;
        // Position 0 always carries value 0, so the list has an entry even when the column has no
        // query or it returns no rows.
        Cell.Items = QStringList{QStringLiteral("Не указано")};
        ItemValues << 0;
        const QString sql = col.GetLinkQuery ? col.GetLinkQuery(*Row, fCArr) : QString();
        if (!sql.isEmpty()) {
            TClientDataSet &ds = DM->cdsDop;
            // cdsDop belongs to the shared data module, so it is closed before the new query and
            // again once the rows are copied.
            ds.Close();
            DM->AppServer(QStringLiteral("ClientQuery"), {sql});
            ds.Open();
            TField &id = ds.FieldByName("Id");
            TField &cap = ds.FieldByName("Caption");
            for (ds.First(); !ds.Eof(); ds.Next()) {
                Cell.Items << cap.AsString();
                ItemValues << id.AsInteger();
            }
            ds.Close();
        }
        const int value = static_cast<const TIshValue_Link &>(v).Value;
        // An id that is not in the list stays on the first entry. With ItemValues 0, 7, 12 a
        // stored 12 gives index 2.
        Cell.Index = 0;
        for (int i = 0; i < ItemValues.size(); ++i)
            if (ItemValues[i] == value)
                Cell.Index = i;
        return true;
    }
    }
    return false;
}

bool TIshVSTEditor::EndEdit(const TCellEditor &Cell)
{
    if (!fRow || fColumn < 0 || size_t(fColumn) >= fRow->Values.size())
        return false;
    QString text, caption;
    switch (Cell.Kind) {
    case TCellEditorKind::Check:
        text = caption = Cell.Checked ? QStringLiteral("+") : QString();
        break;
    case TCellEditorKind::Date:
        // A null date formats as an empty string.
        text = caption = QLocale().toString(Cell.Date, QLocale::ShortFormat);
        break;
    case TCellEditorKind::List:
        if (Cell.Index < 0 || Cell.Index >= ItemValues.size()) {
            ShowMessage(QStringLiteral("Значение не выбрано из списка."));
            return false;
        }
        // The stored value travels as text and the visible item as caption: index 1 of 0, 7, 12
        // passes "7" with that item's name.
        text = QString::number(ItemValues[Cell.Index]);
        caption = Cell.Text;
        break;
    default:
        text = caption = Cell.Text;
        break;
    }
    try {
        fRow->Values[size_t(fColumn)]->FromString(IshValueText(text), fCArr[fColumn], caption);
    } catch (const ETextError &e) {
        // Text the value rejects is reported and gives false; other exceptions pass to the caller.
        ShowMessage(e.Text());
        return false;
    }
    return true;
}
