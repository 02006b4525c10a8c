#pragma once
// An editable grid whose rows are kept in a record as one JSON text: {"<Key>": [{column key:
// value, ...}, ...]}, one object per data row in row order. The columns (caption, key, width, kind)
// come from a table; text columns keep what is typed, number columns take the number-edit filter
// and are stored as JSON numbers (StrToFloatAnySep, 0 for an empty or unreadable cell). The grid
// always holds at least one data row; "add" appends an empty row, "delete" removes the current
// row or, when it is the only one, empties it.
#include <QString>
#include <QVector>
#include <QWidget>

class QTableWidget;
class QToolButton;

struct TElJsonColumn
{
    const char *Caption;
    const char *Key;
    int Width = 120;
    bool Number = false; // a JSON number ("Power"), else a string
};

class TElJsonGrid : public QWidget
{
public:
    TElJsonGrid(QWidget *Parent, const QString &ArrayKey, const QVector<TElJsonColumn> &Columns, const QString &AddHint,
                const QString &DelHint);

    QTableWidget *Grid;
    QToolButton *AddBtn, *DelBtn;

    // Reads a stored text into rows: one empty row first; a text that is no object or has no
    // array under the key leaves it so. Missing text keys give empty cells, a missing number "0".
    void FromJson(const QString &Text);
    // The compact JSON text of the rows.
    QString ToJson() const;
    void AddRow();
    void DelRow();
    // A cell's text (empty for none).
    QString Cell(int Row, int Column) const;

private:
    void SetRows(int Count);
    QString fKey;
    QVector<TElJsonColumn> fColumns;
};
