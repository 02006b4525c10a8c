/*
 * Runs a family of small cards for map elements from one table, whose rows give each card its
 * window, values, access key and texts. The constructor turns a row into controls and Fields, and
 * Fields[i] always describes the same value as Member.Values[i], which loading and saving rely on.
 * LoadData reads the server rows into the controls and remembers their state; SaveData compares
 * against that state, reopens the rows, writes what differs and then passes the new values to the
 * element on the map. InstallMapCards has to run before these cards can be opened by name or by
 * element kind.
 */
#include "cards/map/MapObjDat.h"
#include "cards/common/CardRegistry.h"
#include "geo/SystemCoordinates.h"
#include "model/EdgeObject.h"
#include "model/FixedObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/Isoline.h"
#include "model/elements/MapObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

using K = TMapValueKind;

// After the values come the hint of the save button, the flag for the buildings button, the text
// for a refused write, the text for a failed save and the hint of the cancel button. A null key
// skips the access step and a null save hint leaves that button out: the road card has only
// "Готово" and "Отмена".
const QVector<TMapCardMember> kMembers = {
    {obGeoLab, "TGeoLabDatForm", "Паспорт: Географическая точка", "Dat_GeoLab",
     {{"LonEdit", "Долгота", TCardData::Info, "Lon", K::Degrees, "Координаты, градусы"},
      {"LatEdit", "Широта", TCardData::Info, "Lat", K::Degrees, "Координаты, градусы"},
      {"GeoEdit", "Геодезия, м", TCardData::Schema, "Geo", K::Number}},
     "Записать изменения", false, nullptr, "Ошибка сохранения!", nullptr},
    {obKadastr, "TKadastrDatForm", "Паспорт: Кадастровый участок", nullptr,
     {{"CapEdit", "Номер", TCardData::Schema, "Cod", K::Text}},
     "Записать изменения и закрыть форму", true, "Ошибка записи данных (Схема)", "Ошибка сохранения", nullptr},
    {obRoad, "TRoadDatForm", "Паспорт: Дорога", "Dat_Road",
     {{"StreetsCBox", "Улица", TCardData::Schema, "Vid", K::Streets}},
     nullptr, false, "Ошибка записи данных!", nullptr, "Отменить изменения и закрыть форму"},
    {obDistance, "TDistanceDatForm", "Паспорт: Измерительный отрезок", "Dat_Distance_Main",
     {{"NameEdit", "Расстояние, м", TCardData::Schema, "Cod", K::Text}},
     nullptr, false, nullptr, nullptr, nullptr},
    {obSymbol, "TSymbolDatForm", "Паспорт: Символ", nullptr,
     {{"NameEdit", "Наименование", TCardData::Schema, "Cod", K::Text}},
     nullptr, false, "Ошибка записи данных (Схема)", nullptr, nullptr},
    {obIsoline, "TIsolineDatForm", "Паспорт: Изолиния", "Dat_Isoline",
     {{"GeoEdit", "Геодезия, м", TCardData::Schema, "Geo", K::Number}},
     "Записать изменения", false, nullptr, "Ошибка сохранения!", nullptr},
};

const QString kBadDegrees = QStringLiteral("Введены недопустимые данные!");

// The card kind of a value: heights are numbers (degrees are read by the point's own check, with
// either separator), the rest as the control holds it.
TCardFieldKind FieldKindOf(TMapValueKind Kind)
{
    switch (Kind) {
    case K::Number:
        return TCardFieldKind::Float;
    case K::Streets:
        return TCardFieldKind::List;
    default:
        return TCardFieldKind::Text;
    }
}

// A stored number text (either separator) in the locale's form; as stored when it is no number.
QString DegreesText(const QString &Stored)
{
    // NAN as the fallback tells an unreadable text from a real zero. A stored "37.6200" comes out
    // as 37.62, or 37,62 in a locale with a decimal comma, while "abc" is returned as it is.
    const double v = StrToFloatAnySep(Stored, NAN);
    return std::isfinite(v) ? QLocale().toString(v, 'g', 12) : Stored.trimmed();
}

} // namespace

const QVector<TMapCardMember> &MapCardMembers()
{
    return kMembers;
}

// Points into the constant table, so the result stays valid while the program runs. Null means the
// kind has no row; the constructor and InstallMapCards use the result without a test, so they may
// only be given kinds from the table.
const TMapCardMember *MapCardMember(TObjType Kind)
{
    for (const TMapCardMember &m : kMembers)
        if (m.Kind == Kind)
            return &m;
    return nullptr;
}

TMapObjDatForm::TMapObjDatForm(QWidget *Owner, TObjType Kind) : TVLPassportForm(Owner), Member(*MapCardMember(Kind))
{
    setObjectName(QString::fromLatin1(Member.FormName));
    setWindowTitle(QString::fromUtf8(Member.Caption));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    top->addLayout(form);
    QGroupBox *group = nullptr;
    QFormLayout *groupForm = nullptr;
    for (const TMapCardValue &v : Member.Values) {
        QWidget *parent = this;
        // One box serves all grouped values and takes its title from the first of them. On the
        // geographic point Lon and Lat share it, and Geo goes to the main form below.
        if (v.Group && !group) {
            group = new QGroupBox(QString::fromUtf8(v.Group), this);
            groupForm = new QFormLayout(group);
            form->addRow(group);
        }
        if (v.Group)
            parent = group;
        QWidget *control;
        if (v.Kind == K::Streets) {
            control = new QComboBox(parent);
        } else {
            auto *edit = new QLineEdit(parent);
            // The segment's length is typed as a number and kept as text.
            if (v.Kind != K::Text || Kind == obDistance)
                FloatField(edit);
            control = edit;
        }
        control->setObjectName(QString::fromLatin1(v.Control));
        (v.Group ? groupForm : form)->addRow(QString::fromUtf8(v.Label), control);
        fControls.insert(QString::fromLatin1(v.Control), control);
        // Appended once for each table value and in the same order. Skipping a value here would
        // shift the index that LoadData and SaveData use for both lists.
        Fields.append({control, v.Data, QString::fromLatin1(v.Field), FieldKindOf(v.Kind), QString::fromUtf8(v.Label), QVariant()});
    }
    auto *buttons = new QHBoxLayout;
    if (Member.Buildings) {
        GetBuildingsBtn = new QPushButton(QStringLiteral("Строения"), this);
        GetBuildingsBtn->setToolTip(QStringLiteral("Назначить данный кадастр для строений находящихся в его области"));
        buttons->addWidget(GetBuildingsBtn);
        connect(GetBuildingsBtn, &QPushButton::clicked, this, [this] { GetBuildingsBtnClick(); });
    }
    if (Member.ApplyHint) {
        ApplyBtn = new QPushButton(QStringLiteral("Сохранить"), this);
        ApplyBtn->setToolTip(QString::fromUtf8(Member.ApplyHint));
        buttons->addWidget(ApplyBtn);
        connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    }
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    if (Member.CancelHint)
        CancelBtn->setToolTip(QString::fromUtf8(Member.CancelHint));
    // Two of the four buttons exist only on some cards, hence the test. With default handling off,
    // a plain Enter in a field does not press a button.
    for (QPushButton *b : {OkBtn, CancelBtn, ApplyBtn, GetBuildingsBtn})
        if (b) {
            b->setAutoDefault(false);
            b->setDefault(false);
        }
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The card sees Ctrl+Enter and Esc before its controls.
    qApp->installEventFilter(this);
}

// Matches installEventFilter in the constructor and comes first, so no application event reaches
// the filter while the form is being torn down.
TMapObjDatForm::~TMapObjDatForm()
{
    qApp->removeEventFilter(this);
}

// Null when the card has no line edit of that name. ReadDegrees uses this to see that a card has
// no coordinates.
QLineEdit *TMapObjDatForm::Edit(const QString &Name) const
{
    return qobject_cast<QLineEdit *>(Control(Name));
}

QComboBox *TMapObjDatForm::StreetsCBox() const
{
    return qobject_cast<QComboBox *>(Control(QStringLiteral("StreetsCBox")));
}

// Decided from the fields, so only a card with an Info value opens and requires the second
// dataset. In the table that is the geographic point alone.
bool TMapObjDatForm::HasInfo() const
{
    for (const TCardField &f : Fields)
        if (f.Data == TCardData::Info)
            return true;
    return false;
}

QString TMapObjDatForm::NotFoundText(TCardData Data) const
{
    return QStringLiteral("Не удалось найти данные по \"%1\" %2")
        .arg(ObjTypes()[ObjType].Cap, Data == TCardData::Info ? QStringLiteral("(Инфо)") : QStringLiteral("(Схема)"));
}

// Access is set before loading. LoadData can leave by an exception, and then the focus is not
// moved either.
void TMapObjDatForm::FormShow()
{
    ApplyAccess();
    LoadData();
    if (ObjType == obDistance)
        if (QLineEdit *e = Edit(QStringLiteral("NameEdit")))
            e->setFocus();
}

// A card without a key keeps its controls as the constructor made them.
void TMapObjDatForm::ApplyAccess()
{
    if (!Member.Key)
        return;
    QList<QWidget *> own;
    for (const TCardField &f : Fields)
        own << f.Control;
    // Level 1 leaves edits read-only and disables the road's list.
    TElemCardForm::SetAccess(own, GetAccType(QString::fromLatin1(Member.Key), IdKontur));
}

// Both datasets are closed before the server call and opened after it, so they show the rows of
// this call and not of an earlier one. Closing them afterwards is left to the caller, which holds
// a TCloseOnExit for each.
void TMapObjDatForm::OpenRows()
{
    TSchemBusyCursor wait;
    DM->cdsSchema.Close();
    DM->cdsPotrInfo.Close();
    DM->AppServer(QStringLiteral("Passport"), {fId, IdObject, IdNetwork, ObjTypes()[ObjType].TypeInd});
    DM->cdsSchema.Open();
    if (HasInfo())
        DM->cdsPotrInfo.Open();
}

void TMapObjDatForm::LoadData()
{
    TClientDataSet &schema = DM->cdsSchema, &info = DM->cdsPotrInfo;
    OpenRows();
    TCloseOnExit closeSchema{schema}, closeInfo{info};
    // A missing row ends the load before any control has been touched.
    if (schema.IsEmpty())
        throw EAbort(NotFoundText(TCardData::Schema));
    if (HasInfo() && info.IsEmpty())
        throw EAbort(NotFoundText(TCardData::Info));
    int street = 0;
    for (int i = 0; i < Fields.size(); ++i) {
        TCardField &f = Fields[i];
        const TField *field = (f.Data == TCardData::Info ? info : schema).FindField(f.Field);
        const TMapValueKind kind = Member.Values[i].Kind;
        // Loaded is taken after the text has been rewritten, so showing a stored "37.6200" as
        // 37.62 does not count as a change by the user.
        if (kind == K::Degrees) {
            qobject_cast<QLineEdit *>(f.Control)->setText(field && !field->IsNull() ? DegreesText(field->AsString()) : QString());
            f.Loaded = CardFieldState(f.Control);
        } else if (kind == K::Streets) {
            // Only remembered here: the list is filled after the rows are closed, because filling
            // it makes a server call of its own.
            street = field && !field->IsNull() ? field->AsInteger() : 0;
        } else {
            CardFieldLoad(f, field);
        }
    }
    OldName = schema.FieldByName("Cod").AsString();
    schema.Close();
    info.Close();
    if (StreetsCBox()) {
        FillStreetsList(street);
        // The street's state can be taken only now that the list is filled and its entry selected;
        // taken earlier, it would differ at the first save and be written as a change.
        for (TCardField &f : Fields)
            if (f.Control == StreetsCBox())
                f.Loaded = CardFieldState(f.Control);
    }
    // Set last, so a load that threw leaves Tag as it was.
    Tag = 1;
}

void TMapObjDatForm::FillStreetsList(int SelId)
{
    QComboBox *box = StreetsCBox();
    if (!box)
        return;
    TClientDataSet &dop = DM->cdsDop;
    TCloseOnExit closing{dop};
    {
        TSchemBusyCursor wait;
        dop.Close();
        DM->AppServer(QStringLiteral("Addresses"), {0, 7});
        dop.Open();
    }
    box->clear();
    // Must stay the first entry: index 0 stands for no street here and in RefreshElement.
    box->addItem(QStringLiteral("Не задано"), -1);
    for (dop.First(); !dop.Eof(); dop.Next())
        box->addItem(dop.FieldByName("Caption").AsString() + QLatin1Char(' ') + dop.FieldByName("TypeCaption").AsString(),
                     dop.FieldByName("Id").AsInteger());
    // findData gives -1 for an id that is not in the list, which falls back to index 0, as does a
    // SelId of 0. The id of the third street read selects index 3, since streets start at index 1.
    const int at = box->findData(SelId);
    box->setCurrentIndex(SelId > 0 && at > 0 ? at : 0);
}

// Values[k] belongs to Fields[Changed[k]]: with Changed holding {2}, Values[0] is the value of
// Fields[2]. The pointer leads into the caller's vector and lives no longer than it; null means
// the field was not changed.
const QVariant *TMapObjDatForm::ChangedValue(const QString &Field, const QVector<int> &Changed, const QVector<QVariant> &Values) const
{
    for (int k = 0; k < Changed.size(); ++k)
        if (Fields[Changed[k]].Field == Field)
            return &Values[k];
    return nullptr;
}

// False means only that the input was refused, with the message already shown. True covers a card
// without coordinates, untouched coordinates and valid new ones; Place is to be used only when
// Moved is set.
bool TMapObjDatForm::ReadDegrees(bool &Moved, TRealPoint &Place)
{
    Moved = false;
    QLineEdit *lonEdit = Edit(QStringLiteral("LonEdit")), *latEdit = Edit(QStringLiteral("LatEdit"));
    if (!lonEdit || !latEdit)
        return true;
    bool changed = false;
    // Untouched degrees are neither checked nor turned into a position, so saving another value
    // does not shift the point by the rounding of the shown text.
    for (const TCardField &f : Fields)
        if ((f.Control == lonEdit || f.Control == latEdit) && CardFieldState(f.Control) != f.Loaded)
            changed = true;
    if (!changed)
        return true;
    const double lon = StrToFloatAnySep(lonEdit->text(), NAN), lat = StrToFloatAnySep(latEdit->text(), NAN);
    // Unreadable text arrives as NAN and fails isfinite. The limits themselves are allowed, so 180
    // and 90 pass and 180.5 does not.
    const bool valid = std::isfinite(lon) && std::isfinite(lat) && std::abs(lon) <= 180 && std::abs(lat) <= 90;
    // A projected view system places the point at the degrees; a local one keeps it.
    const bool projected = ViewSystemCoord && !ViewSystemCoord->IsLocal();
    // TryToXY runs only for degrees already found valid and in a projected system. It may still
    // refuse them, and that is reported like a wrong number.
    if (!valid || (projected && !ViewSystemCoord->TryToXY(lon, lat, Place))) {
        // The focus goes to the value at fault: longitude 37 with latitude 95 leads to the
        // latitude, longitude 200 to the longitude. If the projection refused a pair within range,
        // the latitude gets it.
        ShowMessage(kBadDegrees);
        (std::isfinite(lon) && std::abs(lon) <= 180 ? latEdit : lonEdit)->setFocus();
        return false;
    }
    // Without a projected system or an element only the degrees are written and nothing moves.
    Moved = projected && Element;
    return true;
}

// The dataset must already be in edit state, since SaveXY is given it to write to. An element that
// is not a TFixedObject counts as success with nothing to move. On false the new position is still
// set, and the caller puts the old one back.
bool TMapObjDatForm::MoveElement(const TRealPoint &Place, TClientDataSet &Schema)
{
    auto *point = dynamic_cast<TFixedObject *>(Element);
    if (!point)
        return true;
    point->SetPosition(Place);
    // SaveXY tells its own failure.
    return point->SaveXY(Schema);
}

// Checks and gathers all input before the first server call, so refused input costs nothing and
// changes nothing. True also means that there was nothing to save.
bool TMapObjDatForm::SaveData()
{
    if (QLineEdit *e = ObjType == obDistance ? Edit(QStringLiteral("NameEdit")) : nullptr; e && e->text().contains(QLatin1Char('\''))) {
        ShowMessage(QStringLiteral("Недопустимый символ (апостроф) в \"Расстоянии\"!"));
        e->setFocus();
        return false;
    }
    bool moved = false;
    TRealPoint place;
    if (!ReadDegrees(moved, place))
        return false;
    QVector<int> changed;
    QVector<QVariant> values;
    if (!ChangedCardFields(Fields, changed, values))
        return false;
    // Brings values to their stored form. Degrees typed as "37,62" become "37.62" whatever the
    // locale, and the -1 of "Не задано" becomes street 0.
    for (int k = 0; k < changed.size(); ++k) {
        const TMapValueKind kind = Member.Values[changed[k]].Kind;
        if (kind == K::Degrees)
            values[k] = QString::number(StrToFloatAnySep(values[k].toString(), 0), 'g', 12);
        else if (kind == K::Streets)
            values[k] = std::max(values[k].toInt(), 0);
    }
    if (changed.isEmpty())
        return true;
    TClientDataSet &schema = DM->cdsSchema, &info = DM->cdsPotrInfo;
    // The guards are set before opening, so the datasets are closed on every way out, a failure
    // inside OpenRows included.
    TCloseOnExit closeSchema{schema}, closeInfo{info};
    OpenRows();
    if (schema.IsEmpty() || (HasInfo() && info.IsEmpty())) {
        ShowMessage(NotFoundText(schema.IsEmpty() ? TCardData::Schema : TCardData::Info));
        return false;
    }
    // Kept for putting the point back if the move cannot be saved.
    const TRealPoint from = Element ? Element->Position() : TRealPoint{};
    // Schema goes first, and its refusal returns before Info is edited. If only the longitude of a
    // point was changed, the first pass has no changed field but still edits the row for the move,
    // and the second pass writes Lon.
    for (TCardData data : {TCardData::Schema, TCardData::Info}) {
        TClientDataSet &ds = data == TCardData::Schema ? schema : info;
        bool edited = false;
        for (int k = 0; k < changed.size(); ++k) {
            const TCardField &f = Fields[changed[k]];
            if (f.Data != data)
                continue;
            // Edit is called at the first value for this dataset, so one with no changes is
            // neither posted nor sent.
            if (!edited)
                ds.Edit();
            edited = true;
            ds.FieldByName(f.Field).SetValue(values[k]);
        }
        const bool move = data == TCardData::Schema && moved;
        if (move) {
            if (!edited)
                ds.Edit();
            edited = true;
            // The row's edit and the element's position are undone together, so the map does not
            // show a place that was not saved.
            if (!MoveElement(place, ds)) {
                ds.Cancel();
                Element->SetPosition(from);
                return false;
            }
        }
        if (!edited)
            continue;
        ds.Post();
        // A moved point whose place was refused goes back to what the server holds.
        const QString refusal = move ? QStringLiteral("Проблемы при записи!")
                                     : data == TCardData::Schema && Member.SchemaRefusal ? QString::fromUtf8(Member.SchemaRefusal)
                                                                                         : QString();
        bool applied = false;
        try {
            applied = ApplyUpdatesOrShow(ds, refusal);
        } catch (...) {
            // No answer: the point stays where it was stored.
            if (move)
                Element->SetPosition(from);
            throw;
        }
        if (!applied) {
            if (move)
                Element->Cancel();
            return false;
        }
    }
    schema.Close();
    info.Close();
    // What was just saved becomes the new base, so a second press of "Сохранить" sends only later
    // changes.
    for (TCardField &f : Fields)
        f.Loaded = CardFieldState(f.Control);
    RefreshElement(changed, values);
    return true;
}

// Called after the server has accepted the data, so the element does not take values that were
// refused. EndElementRefresh runs even when there is no element.
void TMapObjDatForm::RefreshElement(const QVector<int> &Changed, const QVector<QVariant> &Values)
{
    if (QComboBox *box = StreetsCBox()) {
        // Below 1 covers both "Не задано" and an empty selection; both give street 0 and no
        // caption.
        IdStreet = box->currentIndex() < 1 ? 0 : box->currentData().toInt();
        StreetCap = box->currentIndex() < 1 ? QString() : box->currentText();
    }
    if (Element) {
        Element->BeginUpdate(true);
        const QVariant *geo = ChangedValue(QStringLiteral("Geo"), Changed, Values);
        const QVariant *cod = ChangedValue(QStringLiteral("Cod"), Changed, Values);
        switch (ObjType) {
        case obGeoLab:
            // The height is set from the saved number, but the caption takes the text of the edit,
            // so the label reads as the user typed it.
            if (auto *point = dynamic_cast<TGeoLabel *>(Element); point && geo) {
                point->SetGeo(geo->toDouble());
                point->SetCaption(Edit(QStringLiteral("GeoEdit"))->text());
            }
            break;
        case obIsoline:
            if (auto *isoline = dynamic_cast<TIsoline *>(Element); isoline && geo)
                isoline->SetGeo(geo->toDouble());
            break;
        case obRoad:
            if (auto *road = dynamic_cast<TRoad *>(Element)) {
                road->SetStreetCap(StreetCap);
                road->SetIdStreet(IdStreet);
            }
            break;
        case obDistance:
            if (auto *segment = dynamic_cast<TDistance *>(Element)) {
                // The caption is set only if it differs, while the angle is brought up to date
                // after each save that reaches this method.
                if (cod && segment->DistCaption() != cod->toString())
                    segment->SetDistCaption(cod->toString());
                segment->UpdateCapAngle(false);
            }
            break;
        // Serves the plot and the symbol, whose only value is Cod.
        default:
            if (cod && Element->Caption() != cod->toString())
                Element->SetCaption(cod->toString());
            break;
        }
    }
    EndElementRefresh();
}

void TMapObjDatForm::OkBtnClick()
{
    if (SaveData())
        close();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TMapObjDatForm::CancelBtnClick()
{
    close();
}

// Saves and leaves the card open. A card without a failure text of its own gets the general one.
void TMapObjDatForm::ApplyBtnClick()
{
    if (!SaveData())
        ShowMessage(QString::fromUtf8(Member.ApplyFailed ? Member.ApplyFailed : "Ошибка сохранения"));
}

// Works on what is loaded on the map: the plot is looked up by id because its outline decides
// which consumers lie inside. The number sent is the text now in the edit.
void TMapObjDatForm::GetBuildingsBtnClick()
{
    if (!ShowRequest(QStringLiteral("Назначить данный кадастр строениям?"), true, true))
        return;
    TSchemObjectsArr *plots = ObjectsManadger ? ObjectsManadger->Objects(obKadastr) : nullptr;
    auto *plot = plots ? dynamic_cast<TKadastrObj *>(plots->Find(fId)) : nullptr;
    if (!plot) {
        ShowMessage(QStringLiteral("Кадастровый участок не загружен на схему: строения в нём не найдены."));
        return;
    }
    TSchemObjectsArr *consumers = ObjectsManadger->Objects(obPotr);
    const QString number = Edit(QStringLiteral("CapEdit"))->text();
    int skipped = 0;
    {
        // The inner block ends the wait before the result message is shown.
        TWaitScope wait;
        for (TPolyPixObject *c : consumers ? plot->HeldOutlines(*consumers) : std::vector<TPolyPixObject *>{}) {
            // A fresh copy for each consumer, since it is passed by reference and a value written
            // back must not carry over to the next call.
            int network = IdNetwork;
            // An answer of 0 is counted as a building without an address and does not stop the
            // loop; only the total is reported at the end.
            if (DM->AppServer(QStringLiteral("Kadastr"), {c->Id(), VarRef(network), number, QString(), 2}).toInt() == 0)
                ++skipped;
        }
    }
    if (skipped > 0)
        ShowMessage(QStringLiteral("Строений без адреса пропущено: %1").arg(skipped));
}

// Installed on the application, so it sees the events of all windows. The first test lets through
// only widgets of this one, and isWidgetType has to come before the cast that depends on it.
bool TMapObjDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (!Watched->isWidgetType() || static_cast<QWidget *>(Watched)->window() != this)
        return false;
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }, true);
}

// Fixes the kind at compile time, which leaves a function taking only the owner, the form both
// registrations below accept.
template <TObjType Kind>
static TVLPassport *MakeMapCard(QWidget *Owner)
{
    return new TMapObjDatForm(Owner, Kind);
}

// Each card is registered twice with the same maker: under its form name and as the passport of
// its element kind. A new kind needs a row in kMembers first, because the form name is read from
// there.
void InstallMapCards()
{
    const std::pair<TObjType, TElemPassportClass> cards[] = {{obGeoLab, MakeMapCard<obGeoLab>},   {obKadastr, MakeMapCard<obKadastr>},
                                                             {obRoad, MakeMapCard<obRoad>},       {obDistance, MakeMapCard<obDistance>},
                                                             {obSymbol, MakeMapCard<obSymbol>},   {obIsoline, MakeMapCard<obIsoline>}};
    for (const auto &[kind, make] : cards) {
        RegisterCardWindow(QString::fromLatin1(MapCardMember(kind)->FormName), make);
        ObjTypes()[kind].PassportClass = make;
    }
}
