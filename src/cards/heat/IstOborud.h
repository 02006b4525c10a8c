#pragma once
// The equipment of a heat source: one table of the five kinds (boilers, rooms, tanks, fuel
// storage tanks, fuel-oil pipelines) with their server modes, grid columns and dialog fields, and
// the one dialog that edits a row of any kind (IstOborud read, new and apply).
#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QComboBox;
class QPushButton;

enum class TOborFieldKind { Text, Number, List, Fuel, Check, Memo };

// A dialog field: the row's column, the control's name and label, its kind; a list's items and
// the item chosen at start (-1 none).
struct TOborField
{
    QString Field, Control, Label;
    TOborFieldKind Kind = TOborFieldKind::Text;
    QStringList Items;
    int Preselect = -1;
};

// How a grid column shows its value: as text, as a number, as the item of a list (another
// value empty), "*" for a set flag.
enum class TOborColumnKind { Text, Number, Item, Star };

struct TOborColumn
{
    QString Caption, Field;
    TOborColumnKind Kind = TOborColumnKind::Text;
    QStringList Items;
};

struct TIstOborKind
{
    int Base = 0;                  // the server's mode base (0, 10, 20, 30, 40)
    QString Window, Caption, Page; // "TEditKotelForm", "Котел", "Котлы"
    QString Grid;                  // the grid's name ("KotelVST")
    QVector<TOborColumn> Columns;
    QVector<TOborField> Fields;
};

// The five kinds in the order of the card's refill: boilers, rooms, tanks, storage tanks,
// pipelines.
const QVector<TIstOborKind> &IstOborKinds();
// A grid cell's text from the list row's value (a number in the user's format, up to 15 digits).
QString OborCellText(const TOborColumn &Column, const QVariant &Value);

class TIstOborudForm : public QDialog
{
public:
    TIstOborudForm(QWidget *Owner, const TIstOborKind &Kind);

    // Fills the controls: a new row (Id below 1) only its fuel list; else the stored row.
    void FormShow();
    // Writes the row (a new one first made by the server); OK when stored. A text that is no
    // number: "Некорректное значение поля "<label>"!", the edit focused, nothing written; a
    // refused apply: "Проблемы с записью данных", the dialog stays open with its values.
    void OkBtnClick();
    void CancelBtnClick();
    // The fuel list: "Не задано" (0) and the fuels of the reference book; Wanted chosen (a fuel
    // the book lacks: no choice, which a save keeps as stored).
    void FillToplivo(QComboBox *Box, int Wanted);

    const TIstOborKind &Kind;
    int Id = 0, IdIstok = 0, IdObject = 0;
    QMap<QString, QWidget *> Controls;   // by field
    QPushButton *OkBtn, *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool fShown = false;
};
