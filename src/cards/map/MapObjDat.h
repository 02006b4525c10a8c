#pragma once
// The data cards of the map objects of no network (geographic point, cadastral plot, road,
// measuring segment, symbol, isoline): one reduced card class over a member table (window,
// caption, type, key, values, buttons). No frames, address, period, needs-checking mark or print:
// each card shows its one to three values, stores what the user changed and updates its element.
#include "cards/common/ElemCardForm.h"
#include <QMap>
#include <QVector>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TKadastrObj;

// How a value of a map card is edited and stored.
enum class TMapValueKind
{
    Number,    // a number edit over a number column
    Degrees,   // a number edit over a text column holding the number with a point
    Text,      // a text edit
    Streets    // the street list ("Не задано" first), stored as the street's id
};

struct TMapCardValue
{
    const char *Control;   // "LonEdit"
    const char *Label;     // "Долгота"
    TCardData Data;        // cdsSchema or cdsPotrInfo
    const char *Field;     // "Lon"
    TMapValueKind Kind;
    const char *Group = nullptr;   // the group box it stands in; none: the form
};

struct TMapCardMember
{
    TObjType Kind = obNil;
    const char *FormName;       // "TGeoLabDatForm"
    const char *Caption;        // "Паспорт: Географическая точка"
    const char *Key;            // the access key; none: everyone may edit
    QVector<TMapCardValue> Values;
    const char *ApplyHint;      // the hint of "Сохранить"; none: no such button
    bool Buildings;             // the plot's "Строения"
    const char *SchemaRefusal;  // told when the element row is refused; none: only the save's failure
    const char *ApplyFailed;    // told when "Сохранить" could not save
    const char *CancelHint;     // the hint of "Отмена"
};

// The six members, in the order of their type codes' table; the member of a kind (none for
// another kind).
const QVector<TMapCardMember> &MapCardMembers();
const TMapCardMember *MapCardMember(TObjType Kind);

class TMapObjDatForm : public TVLPassportForm
{
public:
    // A card of the member of Kind (one of MapCardMembers()).
    TMapObjDatForm(QWidget *Owner, TObjType Kind);
    ~TMapObjDatForm() override;

    // Fills the values from the server; raises EAbort with the not-found text when the element's
    // row (or the point's data row) is missing.
    void LoadData();
    // The access of the member's key: 0 disables the values, 1 makes them read-only (the street
    // list disabled), both grey; no key: everyone edits.
    void ApplyAccess();
    // Stores what the user changed and updates the element; an untouched card stores nothing and
    // succeeds. False (told to the user) for refused input, a missing row or a refused write.
    bool SaveData();
    // "Не задано" (id -1) and the streets of Addresses (0, 7) as "Caption TypeCaption"; the
    // street SelId chosen, "Не задано" when none has it.
    void FillStreetsList(int SelId);
    // "Готово": saved -> closed; else "Ошибка сохранения", the card stays.
    void OkBtnClick();
    void CancelBtnClick();
    // "Сохранить": saves and stays; a failure tells the member's text.
    void ApplyBtnClick();
    // The plot's "Строения": after "Да", the typed number to every loaded consumer with a vertex
    // inside the plot (Kadastr 2 each); a plot that is not loaded says so and sends nothing.
    void GetBuildingsBtnClick();

    // The control of a member's value; none for another control name.
    QWidget *Control(const QString &Name) const { return fControls.value(Name); }
    QLineEdit *Edit(const QString &Name) const;
    QComboBox *StreetsCBox() const;

    const TMapCardMember &Member;
    QPushButton *OkBtn, *CancelBtn;
    QPushButton *ApplyBtn = nullptr;          // "Сохранить" of the point, plot and isoline
    QPushButton *GetBuildingsBtn = nullptr;   // "Строения" of the plot
    // The road's chosen street between the choice and the element's update.
    int IdStreet = 0;
    QString StreetCap;

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The typed longitude and latitude when the point's degrees changed; false (told) for degrees
    // that are no numbers or out of range, or that the view system cannot place.
    bool ReadDegrees(bool &Moved, TRealPoint &Place);
    // The element row's writes besides the bound values: the point moved to Place.
    bool MoveElement(const TRealPoint &Place, TClientDataSet &Schema);
    // The element after a stored save, from the changed values.
    void RefreshElement(const QVector<int> &Changed, const QVector<QVariant> &Values);
    // The value of a field by its name in the changed ones; none when it did not change.
    const QVariant *ChangedValue(const QString &Field, const QVector<int> &Changed, const QVector<QVariant> &Values) const;
    QString NotFoundText(TCardData Data) const;
    // Passport positions the element's row (and the point's data row); both opened.
    void OpenRows();
    bool HasInfo() const;

    QVector<TCardField> Fields;
    QMap<QString, QWidget *> fControls;
};

// Registers the six cards under their window names and as the PassportClass of their kinds.
void InstallMapCards();
