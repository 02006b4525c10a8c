/*
 * Loads thematic maps from the server, fetches field values for the schematic's elements and turns
 * them into drawing styles, markers, bars or pies with captions and a legend. A map is filled from
 * a row whose JSON holds its fields and ranges; switching it on runs a fixed sequence in the base
 * class: prepare, query, apply each row field by field, show the legend, finish. The derived
 * classes supply those steps, and the field helpers turn a column or formula into the number and
 * text they use. Captions and their styles belong to the map, while chart records and marker lists
 * keep raw pointers, so the order of clearing matters.
 */
#include "thememaps/VLThemeMapObject.h"
#include "formula/Calculator.h"
#include "labels/VLLabelObject.h"
#include "model/FormulaToSQL.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/VLMarkerObject.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "schemcore/ModelMessages.h"
#include "schematic/VLCaptionObject.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include "thememaps/VLThemeMapManadger.h"
#include "viewmodes/Legends.h"
#include <QJsonArray>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcThemeMaps, "velmor.thememaps")

std::function<void(const QString &, const std::function<void(const QString &, int)> &)> PickDictionaryValues;

namespace {

// The six keys of a polygon style; the line type is not part of a map's document.
void WriteStyle(const TSOPolygonStyle &Style, QJsonObject &JObj)
{
    // The style writes its whole key set first and the unwanted key is taken out afterwards, so
    // keys already in the object, such as a range's cap and v, stay beside the style's own.
    Style.ToJSON(JObj);
    JObj.remove(QLatin1String("sLineType"));
}

} // namespace

// --- Ranges ------------------------------------------------------------------------------------

void TThemeMapRange::Init()
{
    cap.clear();
    value = 0;
    style = std::make_shared<TSOPolygonStyle>(cgEvery, 1);
    symbol = nullptr;
    symbolKoef = 1.0;
}

// A range without its own text is labelled with its number, so numeric ranges need no cap.
QString TThemeMapRange::Caption() const
{
    return cap.isEmpty() ? LabelFloatText(value) : cap;
}

QJsonObject TThemeMapRange::AsJSON() const
{
    // The symbol is stored by its id, with 0 for none; FromJSON turns anything not above 0 back
    // into a null pointer.
    QJsonObject o{{"cap", cap}, {"v", value}, {"symbol", symbol ? symbol->Id() : 0}, {"symbolKoef", symbolKoef}};
    if (style)
        WriteStyle(*style, o);
    return o;
}

void TThemeMapRange::FromJSON(const QJsonObject &JObj)
{
    cap = JObj.value(QLatin1String("cap")).toString();
    value = JObj.value(QLatin1String("v")).toDouble();
    // Init normally creates the style; this covers a range read without it, because the style's
    // keys are read from the same flat object on the next step.
    if (!style)
        style = std::make_shared<TSOPolygonStyle>(cgEvery, 1);
    style->FromJSON(JObj);
    const int sym = JObj.value(QLatin1String("symbol")).toInt();
    symbol = sym > 0 ? SymbolsManadger.GetById(sym) : nullptr;
    symbolKoef = JObj.value(QLatin1String("symbolKoef")).toDouble();
}

// --- Fields ------------------------------------------------------------------------------------

TThemeMapField::TThemeMapField(const QString &Cod, const QString &Cap, TMETA_Type Type) : Caption(Cap), Cod(Cod), fType(Type) {}

// A directory field gets its ranges through the picker's callback, so there is no single index to
// return and the answer is -1. The callback captures this, so the field must live as long as the
// picker may call it. For other types the new range goes to the end, whatever its value;
// SortRanges has to follow before a threshold lookup can rely on the order.
int TThemeMapField::AddRange(double Value)
{
    if (fType == tpDirectory) {
        if (PickDictionaryValues)
            PickDictionaryValues(MetaField.DirQuery(), [this](const QString &Cap, int Id) { AddDictRange(Cap, Id); });
        return -1;
    }
    TThemeMapRange r;
    r.Init();
    r.value = Value;
    Ranges.push_back(r);
    return int(Ranges.size()) - 1;
}

void TThemeMapField::AddDictRange(const QString &Cap, int Value)
{
    // The value identifies a dictionary range, so picking the same entry twice keeps the first one
    // with its style.
    for (const TThemeMapRange &r : Ranges)
        if (r.value == Value)
            return;
    TThemeMapRange r;
    r.Init();
    r.cap = Cap;
    r.value = Value;
    Ranges.push_back(r);
}

void TThemeMapField::DeleteRange(int Ind)
{
    if (Ind >= 0 && Ind < int(Ranges.size()))
        Ranges.erase(Ranges.begin() + Ind);
}

// Bool and list fields have a closed set of values, so their ranges are built here: 0 and 1 for a
// bool, the position in StrValues for a list. A list of two strings gives the values 0 and 1, the
// same integers that ThemeMapFieldValue reads from the column. Other types end up with no ranges.
void TThemeMapField::SetRanges()
{
    ClearRanges();
    if (fType == tpBool) {
        AddDictRange(QStringLiteral("Нет"), 0);
        AddDictRange(QStringLiteral("Да"), 1);
    } else if (fType == tpArrStr) {
        for (int i = 0; i < MetaField.StrValues.size(); ++i)
            AddDictRange(MetaField.StrValues[i], i);
    }
}

void TThemeMapField::SortRanges()
{
    std::sort(Ranges.begin(), Ranges.end(), [](const TThemeMapRange &a, const TThemeMapRange &b) { return a.value < b.value; });
}

// The two excluded types have the fixed sets of ranges made by SetRanges.
bool TThemeMapField::AllowChangeRanges() const
{
    return fType != tpBool && fType != tpArrStr;
}

// Without ByEqual a range's value is its inclusive upper bound, and the first one that reaches
// Value wins, which requires ascending order. With bounds 10, 20 and 30, a value of 15 or 20 gives
// the range 20, 5 gives 10, and 31 gives none. On false, Range holds the defaults from Init, not a
// stored range.
bool TThemeMapField::GetRangeByValue(TThemeMapRange &Range, bool ByEqual, double Value) const
{
    Range.Init();
    for (const TThemeMapRange &r : Ranges)
        if (ByEqual ? r.value == Value : r.value >= Value) {
            // The copy shares the style object with the stored range, so a style pointer taken
            // from it stays valid after the copy is gone, while the field keeps the range.
            Range = r;
            return true;
        }
    return false;
}

QJsonObject TThemeMapField::AsJSON() const
{
    // Type and Cod are written here but read by TThemeMap::FromJSON, which needs them to construct
    // the field before the rest can be loaded.
    QJsonObject o{{"Type", int(fType)}, {"Cod", Cod},       {"Caption", Caption},     {"ShowValue", ShowValue},
                  {"Pref", Pref},       {"Post", Post},     {"Koef", Koef},           {"Format", Format},
                  {"Formula", Formula}, {"Color", Color},   {"FontColor", Font.Color}, {"Font", Font.Name},
                  {"FontSize", Font.Size}, {"IsScaled", Font.IsScaled}};
    if (!Ranges.empty()) {
        QJsonArray a;
        for (const TThemeMapRange &r : Ranges)
            a.append(r.AsJSON());
        o.insert(QLatin1String("Ranges"), a);
    }
    return o;
}

void TThemeMapField::FromJSON(const QJsonObject &JObj)
{
    Caption = JObj.value(QLatin1String("Caption")).toString();
    ShowValue = JObj.value(QLatin1String("ShowValue")).toBool();
    Pref = JObj.value(QLatin1String("Pref")).toString();
    Post = JObj.value(QLatin1String("Post")).toString();
    Koef = JObj.value(QLatin1String("Koef")).toDouble();
    Format = JObj.value(QLatin1String("Format")).toString();
    Formula = JObj.value(QLatin1String("Formula")).toString();
    Color = JObj.value(QLatin1String("Color")).toInt();
    Font.Color = JObj.value(QLatin1String("FontColor")).toInt();
    Font.Name = JObj.value(QLatin1String("Font")).toString();
    Font.Size = JObj.value(QLatin1String("FontSize")).toInt();
    Font.IsScaled = JObj.value(QLatin1String("IsScaled")).toBool();
    // Old ranges are dropped first, so reading a second time replaces them instead of adding to
    // them.
    Ranges.clear();
    for (const QJsonValue v : JObj.value(QLatin1String("Ranges")).toArray()) {
        TThemeMapRange r;
        r.Init();
        r.FromJSON(v.toObject());
        Ranges.push_back(r);
    }
    // The document's order is not relied on; the threshold search in GetRangeByValue needs
    // ascending values.
    SortRanges();
}

// --- Values ------------------------------------------------------------------------------------

namespace {

// Koef and the decimals of Format; a Format that is not an integer leaves the value unrounded.
double Scaled(const TThemeMapField &Field, double v)
{
    if (Field.Koef != 1)
        v *= Field.Koef;
    // Rounding comes after the factor, so the decimals apply to the shown unit: 1234.5 with a Koef
    // of 0.001 is rounded as 1.2345.
    RoundByFormat(v, Field.Format);
    return v;
}

// Midnight on 30 December 1899 is day 0 and the time of day is the fraction, so noon on the 31st
// is 1.5. The date and time are rebuilt without the source's time zone, to be measured on the same
// local clock as the origin. ThemeMapValueText adds the days back to the same origin.
double DaysSince1899(const QDateTime &d)
{
    static const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0));
    return double(origin.msecsTo(QDateTime(d.date(), d.time()))) / 86400000.0;
}

} // namespace

// The result tells whether there is a number to match against ranges, and Value is 0 whenever it
// is false. Null numbers, list items and bools count as 0 and still return true, whereas a null
// date, a blank formula and a type without a number, such as a string, return false. A column
// absent from the data throws, except for formulas, which do not look up Cod.
bool ThemeMapFieldValue(const TThemeMapField &Field, TClientDataSet &DataSet, double &Value)
{
    Value = 0;
    if (Field.fType == tpFormula) {
        if (Field.Formula.trimmed().isEmpty())
            return false;
        try {
            const QString text = formula::SubstituteFieldValues(Field.Formula, [&DataSet](const QString &Name, double &V) {
                TField *c = DataSet.FindField(Name);
                if (!c)
                    return false;
                // Inside a formula a null counts as 0 and a bool as 1 or 0, so each field found
                // becomes a number.
                V = c->IsNull() ? 0.0 : c->DataType() == vlproto::FieldType::Boolean ? (c->AsBoolean() ? 1.0 : 0.0) : c->AsFloat();
                return true;
            });
            const double v = formula::Calculator().AsDouble(text);
            // An infinite or undefined result becomes 0, as does a formula that throws below, so
            // one bad row does not stop the loading of the others.
            Value = std::isfinite(v) ? Scaled(Field, v) : 0;
        } catch (const std::exception &e) {
            qCDebug(lcThemeMaps) << "formula" << Field.Formula << e.what();
            Value = 0;
        }
        return true;
    }
    TField *col = DataSet.FindField(Field.Cod);
    if (!col)
        throw ETextError(QStringLiteral("В данных нет поля \"%1\"").arg(Field.Cod));
    switch (Field.fType) {
    case tpInt:
    case tpArrStr:
    case tpDirectory:
        Value = col->IsNull() ? 0 : col->AsInteger();
        return true;
    case tpFloat:
        Value = col->IsNull() ? 0 : Scaled(Field, col->AsFloat());
        return true;
    case tpBool:
        Value = !col->IsNull() && col->AsBoolean() ? 1 : 0;
        return true;
    case tpDate:
        if (col->IsNull())
            return false;
        Value = DaysSince1899(col->AsDateTime());
        return true;
    default:
        return false;
    }
}

// Value must come from ThemeMapFieldValue for the same field and row. Only a string field reads
// the data set again, because it has no number. Pref and Post are added even when the text between
// them is empty.
QString ThemeMapValueText(const TThemeMapField &Field, TClientDataSet &DataSet, double Value)
{
    QString s;
    switch (Field.fType) {
    case tpBool:
        s = Value == 1 ? QStringLiteral("Да") : QStringLiteral("Нет");
        break;
    case tpDate: {
        const QString fmt = Field.Format.trimmed();
        // The day count is turned back into whole milliseconds; rounding rather than truncating
        // keeps a tiny floating-point error from showing the previous second or day.
        const QDateTime d = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(Value * 86400000.0)));
        s = d.toString(fmt.isEmpty() ? QStringLiteral("dd.MM.yyyy") : fmt);
        break;
    }
    case tpString:
        if (TField *c = DataSet.FindField(Field.Cod))
            s = c->AsString();
        break;
    case tpArrStr: {
        // The number is an index into the list; one outside it gives an empty text instead of
        // reading past the end.
        const int k = int(Value);
        s = k >= 0 && k < Field.MetaField.StrValues.size() ? Field.MetaField.StrValues[k] : QString();
        break;
    }
    case tpDirectory: {
        TThemeMapRange r;
        // The data carries only the entry's id, so its name comes from the range with that id; an
        // id that was not picked as a range gives an empty text.
        if (Field.GetRangeByValue(r, true, Value))
            s = r.Caption();
        break;
    }
    default:
        s = LabelFloatText(Value);
        break;
    }
    return Field.Pref + s + Field.Post;
}

// --- Maps --------------------------------------------------------------------------------------

TThemeMap::TThemeMap(TThemeMapManadger *Owner) : fManager(Owner) {}

TThemeMap::~TThemeMap()
{
    // The captions were built with raw pointers to the styles in fCapStyles, so they are destroyed
    // first, whatever the order of the members.
    fCaps.clear();
}

void TThemeMap::SetIsActive(bool Value)
{
    // Setting the current state again does nothing, so an active map does not load its data a
    // second time this way.
    if (Value == fIsActive)
        return;
    // The flag changes before the work starts, so code reached from Activate or Deactivate already
    // sees the new state.
    fIsActive = Value;
    if (Value)
        Activate();
    else
        Deactivate();
}

TThemeMapField *TThemeMap::GetField(int Index) const
{
    return Index >= 0 && Index < FieldsCount() ? fFields[Index].get() : nullptr;
}

// The map owns the field; the returned pointer survives later additions and moves, because the
// vector holds pointers, and ends when the field is deleted or the map is read again.
TThemeMapField *TThemeMap::AddField(int ElemType, int NetBase, const QString &Cod)
{
    const TMetaField mf = MetaElements.GetField(ElemType, NetBase, Cod);
    auto f = std::make_unique<TThemeMapField>(Cod, mf.Cap, mf.aType);
    f->MetaField = mf;
    // Only style and symbol maps look values up in ranges; charts draw the numbers themselves.
    if (fType == tmtStyle || fType == tmtSymbol)
        f->SetRanges();
    fFields.push_back(std::move(f));
    return fFields.back().get();
}

TThemeMapField *TThemeMap::AddFormulaField()
{
    // The name stands in for a column code; loading and value reading both branch on tpFormula
    // before they would look it up.
    fFields.push_back(std::make_unique<TThemeMapField>(QStringLiteral("Формула"), QStringLiteral("Формула"), tpFormula));
    return fFields.back().get();
}

// The order of fields is visible on a chart: bars stand side by side and slices follow one another
// in this order, as do the legend's rows.
bool TThemeMap::UpField(int Ind)
{
    if (Ind < 1 || Ind >= FieldsCount())
        return false;
    std::swap(fFields[Ind], fFields[Ind - 1]);
    return true;
}

bool TThemeMap::DownField(int Ind)
{
    if (Ind < 0 || Ind >= FieldsCount() - 1)
        return false;
    std::swap(fFields[Ind], fFields[Ind + 1]);
    return true;
}

void TThemeMap::DeleteField(int Ind)
{
    if (Ind >= 0 && Ind < FieldsCount())
        fFields.erase(fFields.begin() + Ind);
}

// With a data set, its current row is read and the cursor stays put, so a caller can walk a list
// of maps. Without one, the map is requested by fId, which must be set beforehand, and a missing
// row throws.
void TThemeMap::LoadFromBase(TClientDataSet *DataSet)
{
    auto read = [this](TClientDataSet &ds) {
        fId = ds.FieldByName(u"Id").AsInteger();
        fCaption = ds.FieldByName(u"Caption").AsString();
        fNetBase = ds.FieldByName(u"NetBase").AsInteger();
        fObjType = ds.FieldByName(u"ObjType").AsInteger();
        fQuery = ds.FieldByName(u"Query").AsString();
        // Must come last: it looks up each field's metadata by fObjType and fNetBase and names the
        // map by fCaption in its message.
        FromJSON(ds.FieldByName(u"Params").AsString());
    };
    if (DataSet) {
        read(*DataSet);
        return;
    }
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit guard{ds};
    int id = fId;
    DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(id), QString(), 2});
    ds.Open();
    if (ds.Eof())
        throw ETextError(QStringLiteral("Тематическая карта не найдена"));
    read(ds);
}

void TThemeMap::ClearCaps()
{
    fCaps.clear();
    fCapStyles.clear();
}

int TThemeMap::ObjTypeIndex() const
{
    return int(GetObjTypeByTypeInd(fObjType));
}

// Gives an empty list when there is no objects manager or no array for the type, so callers can
// loop without checks.
std::vector<TSchemObject *> TThemeMap::LoadedElements() const
{
    std::vector<TSchemObject *> out;
    TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(TObjType(ObjTypeIndex())) : nullptr;
    if (!arr)
        return out;
    for (int i = 0; i < arr->Count(); ++i)
        if (TSchemObject *o = arr->Elements(i))
            out.push_back(o);
    return out;
}

// Returns null when the field shows no values. Otherwise the caption belongs to the map and the
// pointer lasts until ClearCaps or DropElem; the charts keep it in their records.
TVLCaptionObject *TThemeMap::AddValueCap(TThemeMapField &Field, TSchemObject *Obj, const QString &Text)
{
    if (!Field.ShowValue || !Obj)
        return nullptr;
    auto st = std::make_unique<TSOTextStyle>(Field.Font.Color, Field.Font.Size, false);
    st->Name = Field.Font.Name;
    st->Height = Field.Font.Size;
    // The element's ready flag is down while the caption is attached and placed, then gets its
    // former value back, so an element that was not ready does not become so here.
    const bool ready = Obj->IsReady();
    Obj->SetIsReady(false);
    auto cap = std::make_unique<TVLCaptionObject>(Obj, st.get());
    cap->SetCaption(Text);
    cap->SetByCenter(true);
    cap->SetIsScaled(Field.Font.IsScaled);
    cap->PosToParentCenter();
    Obj->SetIsReady(ready);
    // Style and caption are pushed as a pair, so equal indexes in the two vectors belong together;
    // DropElem relies on this.
    fCapStyles.push_back(std::move(st));
    fCaps.push_back(std::move(cap));
    return fCaps.back().get();
}

// BeforeLoad and AfterLoad run even for a map without fields, which then sends no query and shows
// no legend.
void TThemeMap::Activate()
{
    BeforeLoad();
    if (fFields.empty()) {
        AfterLoad();
        return;
    }
    {
        const TWaitScope wait;
        // Its destructor shows the legend on every way out of the block, including an exception
        // during loading, and still ahead of AfterLoad.
        struct TLegendOnExit
        {
            TThemeMap *m;
            ~TLegendOnExit() { m->ShowLegend(); }
        } legend{this};
        const TMetaElement *meta = MetaElements.GetElement(fObjType, fNetBase);
        const int netId = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        QString text;
        if (meta) {
            TCodsArr cods;
            for (const auto &f : fFields) {
                if (f->fType == tpFormula)
                    GetFormulaFieldCods(f->Formula, cods);
                else
                    AddCodToArr(f->Cod.toUpper(), cods);
            }
            // Fields used only in the map's condition are added to the query as well, since the
            // condition is appended to the same text below.
            TCodsArr condCods;
            GetFormulaFieldCods(fQuery, condCods);
            MergeCodsArr(cods, condCods);
            meta->GenQuery(cods, false, text, !ParamSet.ObjectViewMode);
        }
        // Without metadata or a generated query nothing is requested, but the legend and AfterLoad
        // still follow.
        if (!text.isEmpty()) {
            ReplaceIdNetwork(text, netId);
            QString cond;
            FormulaToSQL(fQuery, meta, cond);
            // The generated query must end where an AND can continue it. The brackets keep a
            // condition such as "a OR b" together; without them the OR would escape the network's
            // restriction.
            if (!cond.trimmed().isEmpty())
                text += QStringLiteral(" AND (") + cond + QLatin1Char(')');
            DM->cdsLoadSchem.Close();
            if (ParamSet.ObjectViewMode) {
                int top = LoadKontur();
                DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(top), VarRef(text), 5});
            } else {
                // Wrapping the query in a one-element array lets Qt escape its quotes; cutting the
                // outer brackets leaves a plain JSON string, so ["x"] becomes "x". The query is
                // substituted last, so a "%1" inside it is not taken for a placeholder.
                const int istok = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0;
                // Keys in the order the server reads them.
                const QString body = QStringLiteral("{\"Istok\":%1,\"Network\":%2,\"Query\":%3}")
                                         .arg(istok)
                                         .arg(netId)
                                         .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
                DM->AppServer(QStringLiteral("ThemeMaps"), {0, body, 6});
            }
            TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(TObjType(ObjTypeIndex())) : nullptr;
            ReadLoadSchem([&](TClientDataSet &ds) {
                TField *idField = ds.FindField(u"Id");
                if (!idField || !arr)
                    return;
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    // The server may return elements that are not loaded in the schematic; their
                    // rows are skipped.
                    TSchemObject *el = arr->Find(idField->AsInteger());
                    if (!el)
                        continue;
                    // Must precede the values: a chart opens the element's record here, and
                    // ApplyValue writes into the last record.
                    AddObject(el);
                    for (int i = 0; i < FieldsCount(); ++i)
                        ApplyValue(i, ds, el, *fFields[i]);
                }
            });
        }
    }
    AfterLoad();
}

void TThemeMap::Deactivate()
{
    Legends.DeleteById(fId);
    ClearCaps();
}

// Runs while the element still exists, because each caption is matched through its parent. Going
// from the end keeps the indexes still to be visited valid after an erase, and both vectors lose
// the same index.
void TThemeMap::DropElem(int Id)
{
    for (size_t i = fCaps.size(); i-- > 0;)
        if (fCaps[i]->Parent() && fCaps[i]->Parent()->Id() == Id) {
            fCaps.erase(fCaps.begin() + std::ptrdiff_t(i));
            fCapStyles.erase(fCapStyles.begin() + std::ptrdiff_t(i));
        }
}

void TThemeMap::Paint(const TSchemViewParams &ViewParams)
{
    for (const auto &c : fCaps)
        c->Paint(ViewParams);
}

// Unreadable parameters leave a map with no fields and the class settings read from an empty
// object, plus a message, instead of an exception. fObjType and fNetBase must already be set.
void TThemeMap::FromJSON(const QString &Params)
{
    fFields.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(Params.toUtf8());
    if (!doc.isObject()) {
        AddMessageLine(QStringLiteral("Тематическая карта \"%1\": параметры не прочитаны").arg(fCaption));
        ParamsFromJSON(QJsonObject());
        return;
    }
    const QJsonObject root = doc.object();
    for (const QJsonValue v : root.value(QLatin1String("Fields")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString cod = o.value(QLatin1String("Cod")).toString();
        const TMetaField mf = MetaElements.GetField(fObjType, fNetBase, cod);
        // The type comes from the document, not from the metadata, so a formula field, which has
        // no column, is restored too. The caption is left empty because FromJSON fills it.
        auto f = std::make_unique<TThemeMapField>(cod, QString(), TMETA_Type(o.value(QLatin1String("Type")).toInt()));
        f->MetaField = mf;
        f->FromJSON(o);
        fFields.push_back(std::move(f));
    }
    // The settings of each kind of map lie in the root object beside Fields, as ToJSON writes
    // them.
    ParamsFromJSON(root);
}

QString TThemeMap::ToJSON() const
{
    QJsonObject o;
    if (!fFields.empty()) {
        QJsonArray a;
        for (const auto &f : fFields)
            a.append(f->AsJSON());
        o.insert(QLatin1String("Fields"), a);
    }
    ParamsToJSON(o);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// --- Style -------------------------------------------------------------------------------------

TThemeMap_Style::TThemeMap_Style(TThemeMapManadger *Owner) : TThemeMap(Owner), defStyle(std::make_shared<TSOPolygonStyle>(cgEvery, 1))
{
    fType = tmtStyle;
}

TThemeMap_Style::~TThemeMap_Style() = default;

void TThemeMap_Style::ShowLegend()
{
    const TThemeMapField *f = Field();
    if (!f)
        return;
    TLegendForm *lf = Legends.New(TObjType(ObjTypeIndex()), vtNil, fId);
    if (!lf)
        return;
    lf->TMType = fType;
    lf->SetCaption(fCaption);
    for (const TThemeMapRange &r : f->Ranges) {
        // The legend receives its own copy of the style, so it does not depend on the lifetime of
        // the field's ranges.
        auto st = std::make_unique<TSOPolygonStyle>(cgEvery, 1);
        st->Assign(*r.style);
        lf->AddStyle(r.Caption(), std::move(st), -1);
    }
    lf->EndUpdate();
}

// Elements the query returns no row for would otherwise keep their usual look, so the default
// style is put on the active network's elements first and the rows then override it.
void TThemeMap_Style::BeforeLoad()
{
    if (!useDefStyle || !ObjectsManadger)
        return;
    const int net = ObjectsManadger->ActiveNetwork.Id;
    for (TSchemObject *o : LoadedElements())
        if (o->IdNetwork() == net)
            o->SetDrawingStyle(defStyle.get());
}

// A matching range gives its style; otherwise the default style applies if it is enabled, and if
// not, the look is left alone. The caption does not depend on a match, and a string field gets one
// although it has no number.
void TThemeMap_Style::ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F)
{
    double v = 0;
    const bool has = ThemeMapFieldValue(F, DataSet, v);
    TThemeMapRange r;
    if (has && F.GetRangeByValue(r, F.MatchesByEqual(), v))
        Obj->SetDrawingStyle(r.style.get());
    else if (useDefStyle)
        Obj->SetDrawingStyle(defStyle.get());
    if (has || F.fType == tpString)
        AddValueCap(F, Obj, ThemeMapValueText(F, DataSet, v));
}

// Every loaded element of the type is reset, not only those of the active network, so elements
// styled before a change of network lose the map's look too.
void TThemeMap_Style::Deactivate()
{
    for (TSchemObject *o : LoadedElements())
        o->ResetView();
    TThemeMap::Deactivate();
}

void TThemeMap_Style::ParamsFromJSON(const QJsonObject &JObj)
{
    useDefStyle = JObj.value(QLatin1String("UseDefStyle")).toBool();
    // The default style's keys lie directly in the root, next to UseDefStyle, not in an object of
    // their own.
    defStyle->FromJSON(JObj);
}

void TThemeMap_Style::ParamsToJSON(QJsonObject &JObj) const
{
    JObj.insert(QLatin1String("UseDefStyle"), useDefStyle);
    WriteStyle(*defStyle, JObj);
}

// --- Symbol ------------------------------------------------------------------------------------

TThemeMap_Symbol::TThemeMap_Symbol(TThemeMapManadger *Owner) : TThemeMap(Owner)
{
    fType = tmtSymbol;
}

// The markers belong to the markers manager and the map only remembers them. Each remembered
// pointer is compared by address with the manager's list before it is used, so one already freed
// is never dereferenced. Detaching a marker from its element leaves it to ClearWithoutParents.
void TThemeMap_Symbol::ClearCaps()
{
    TThemeMap::ClearCaps();
    if (ObjectsManadger && !fMarkers.empty()) {
        auto &mm = ObjectsManadger->MarkersManadger;
        for (TVLMarker *m : fMarkers)
            for (const auto &own : mm.markers)
                if (own.get() == m)
                    own->Elem = nullptr;
        mm.ClearWithoutParents();
    }
    fMarkers.clear();
}

void TThemeMap_Symbol::ShowLegend()
{
    const TThemeMapField *f = Field();
    if (!f)
        return;
    TLegendForm *lf = Legends.New(TObjType(ObjTypeIndex()), vtNil, fId);
    if (!lf)
        return;
    lf->TMType = fType;
    lf->SetCaption(fCaption);
    for (const TThemeMapRange &r : f->Ranges)
        lf->AddSymbol(r.Caption(), r.symbol, r.symbolKoef, -1);
    lf->EndUpdate();
}

void TThemeMap_Symbol::ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F)
{
    double v = 0;
    const bool has = ThemeMapFieldValue(F, DataSet, v);
    TThemeMapRange r;
    // A range may have no symbol; its elements get no marker but can still have a caption.
    if (has && F.GetRangeByValue(r, F.MatchesByEqual(), v) && r.symbol && ObjectsManadger)
        if (TVLMarker *m = ObjectsManadger->MarkersManadger.Add(Obj, r.symbol, r.symbolKoef))
            fMarkers.push_back(m);
    if (has || F.fType == tpString)
        AddValueCap(F, Obj, ThemeMapValueText(F, DataSet, v));
}

// Must be called before the element's markers are freed, because the test reads each marker's
// Elem.
void TThemeMap_Symbol::DropElem(int Id)
{
    // The markers manager frees the element's markers itself.
    fMarkers.erase(std::remove_if(fMarkers.begin(), fMarkers.end(), [Id](TVLMarker *m) { return m->Elem && m->Elem->Id() == Id; }),
                   fMarkers.end());
    TThemeMap::DropElem(Id);
}

// --- Charts ------------------------------------------------------------------------------------

void TThemeMap_ChartValue::Init(TSchemObject *_Obj, int Count)
{
    Obj = _Obj;
    summValues = 0;
    // One slot per field, so a field's index addresses its value and caption alike; a null caption
    // means nothing is written for that field.
    values.assign(Count, 0.0);
    Caps.assign(Count, nullptr);
}

void TThemeMap_Chart::ClearCaps()
{
    // The records hold raw pointers to the captions, so they go before the captions themselves.
    objsValues.clear();
    TThemeMap::ClearCaps();
}

void TThemeMap_Chart::AddObject(TSchemObject *Obj)
{
    TThemeMap_ChartValue v;
    v.Init(Obj, FieldsCount());
    objsValues.push_back(std::move(v));
}

void TThemeMap_Chart::ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F)
{
    StoreValue(Index, DataSet, Obj, F, true);
}

// Writes only into the newest record and only if it belongs to Obj, so AddObject must have been
// called for this row. A field without a number is stored as 0. The sum grows with each field and
// is complete only after the last one.
void TThemeMap_Chart::StoreValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F, bool WithCaption)
{
    if (objsValues.empty() || objsValues.back().Obj != Obj || Index >= int(objsValues.back().values.size()))
        return;
    double v = 0;
    ThemeMapFieldValue(F, DataSet, v);
    TThemeMap_ChartValue &cv = objsValues.back();
    cv.values[Index] = v;
    cv.summValues += v;
    if (WithCaption)
        cv.Caps[Index] = AddValueCap(F, Obj, ThemeMapValueText(F, DataSet, v));
}

void TThemeMap_Chart::DropElem(int Id)
{
    objsValues.erase(std::remove_if(objsValues.begin(), objsValues.end(), [Id](const TThemeMap_ChartValue &v) { return v.Obj && v.Obj->Id() == Id; }),
                     objsValues.end());
    TThemeMap::DropElem(Id);
}

void TThemeMap_Chart::ShowLegend()
{
    if (fFields.empty())
        return;
    TLegendForm *lf = Legends.New(TObjType(ObjTypeIndex()), vtNil, fId);
    if (!lf)
        return;
    lf->TMType = fType;
    lf->SetCaption(fCaption);
    for (const auto &f : fFields)
        lf->Add2Color(f->Color, f->Color, f->Caption, -1);
    lf->EndUpdate();
}

// Draws the text centred on the point and turned about it. With an ascent of 12 and a descent of 4
// the baseline lies 4 pixels below the point, so the text reaches from 8 above to 8 below. Qt
// turns clockwise for positive angles, hence the minus: 90 reads upwards. Font and pen are set
// before save and so stay changed; only the transformation is undone.
void TThemeMap_Chart::PaintCap(QPainter &Cnv, const TThemeMapField &Field, TVLCaptionObject *Cap, double X, double Y)
{
    if (!Cap)
        return;
    QFont f(Field.Font.Name);
    // Qt accepts only pixel sizes above zero.
    f.setPixelSize(std::max(1, Field.Font.Size));
    Cnv.setFont(f);
    Cnv.setPen(ColorToQColor(Field.Font.Color));
    const QString text = Cap->GetCaption();
    const QFontMetricsF m(Cnv.font());
    Cnv.save();
    Cnv.translate(X, Y);
    Cnv.rotate(-Cap->IntAngle());
    Cnv.drawText(QPointF(-m.horizontalAdvance(text) / 2, (m.ascent() - m.descent()) / 2), text);
    Cnv.restore();
}

TThemeMap_BarChart::TThemeMap_BarChart(TThemeMapManadger *Owner) : TThemeMap_Chart(Owner)
{
    fType = tmtBarChart;
}

void TThemeMap_BarChart::ClearCaps()
{
    maxValues.clear();
    TThemeMap_Chart::ClearCaps();
}

void TThemeMap_BarChart::BeforeLoad()
{
    // The maxima start at 0 rather than at the first value, so a field with only negative values
    // keeps 0 and Paint skips it.
    maxValues.assign(FieldsCount(), 0.0);
}

void TThemeMap_BarChart::ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F)
{
    TThemeMap_Chart::ApplyValue(Index, DataSet, Obj, F);
    // The same test as in StoreValue, which returns silently when it fails; without it the last
    // record would be read for the wrong element or past its end.
    if (objsValues.empty() || objsValues.back().Obj != Obj || Index >= int(objsValues.back().values.size()))
        return;
    if (Index < int(maxValues.size()))
        maxValues[Index] = std::max(maxValues[Index], objsValues.back().values[Index]);
    // captions of vertical bars read along them
    if (TVLCaptionObject *cap = objsValues.back().Caps[Index])
        cap->UpdateAngle(orientation == 0 ? 90 : 0, false);
}

void TThemeMap_BarChart::ParamsFromJSON(const QJsonObject &JObj)
{
    orientation = JObj.value(QLatin1String("orient")).toInt();
    barHeight = JObj.value(QLatin1String("barH")).toInt();
    barWidth = JObj.value(QLatin1String("barW")).toInt();
}

void TThemeMap_BarChart::ParamsToJSON(QJsonObject &JObj) const
{
    JObj.insert(QLatin1String("orient"), orientation);
    JObj.insert(QLatin1String("barH"), barHeight);
    JObj.insert(QLatin1String("barW"), barWidth);
}

// Only the centre goes through the view's conversion; bar sizes are screen pixels and do not
// follow the zoom. The captions are drawn here through PaintCap instead of by the base class's
// Paint.
void TThemeMap_BarChart::Paint(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &p = *ViewParams.Cnv;
    const int n = FieldsCount();
    for (const TThemeMap_ChartValue &cv : objsValues) {
        if (!cv.Obj)
            continue;
        const TRealPoint c = ViewParams.LocalToScreen(cv.Obj->CenterMass(-1));
        const long cx = std::lround(c.X), cy = std::lround(c.Y);
        // Centres the group on the element: three bars 10 wide around 100 start at 85 and cover 85
        // to 95, 95 to 105 and 105 to 115.
        const long start = std::lround((orientation == 0 ? c.X : c.Y) - n * barWidth / 2.0);
        for (int i = 0; i < n && i < int(cv.values.size()); ++i) {
            // A field whose largest value is not positive draws no bars.
            const double mx = i < int(maxValues.size()) ? maxValues[i] : 0;
            if (mx <= 0)
                continue;
            // Each field is scaled by its own maximum, so bars of different fields cannot be
            // compared by length. With a maximum of 50 and a barHeight of 40, a value of 25 gives
            // 20 pixels; a negative value gives 0, so only its caption is painted.
            const long h = std::lround(std::max(0.0, cv.values[i]) * barHeight / mx);
            const long a = start + long(i) * barWidth, b = a + barWidth;
            // left, top, right, bottom (the last column and row outside): upwards from the
            // centre, or to the right of it
            const long l = orientation == 0 ? a : cx, t = orientation == 0 ? cy - h : a;
            const long r = orientation == 0 ? b : cx + h, bottom = orientation == 0 ? cy : b;
            // Both QRect corners are inclusive: edges 85 and 95 give columns 85 to 93, and the
            // outline extends that to 94, exactly the bar's ten pixels.
            if (r > l && bottom > t) {
                const QColor colour = ColorToQColor(fFields[i]->Color);
                p.setPen(colour);
                p.setBrush(colour);
                // a pen of one pixel draws a rectangle one pixel wider and higher than it is
                p.drawRect(QRect(QPoint(int(l), int(t)), QPoint(int(r - 2), int(bottom - 2))));
                p.setBrush(Qt::NoBrush);
            }
            PaintCap(p, *fFields[i], cv.Caps[i], (l + r) / 2.0, (t + bottom) / 2.0);
        }
    }
}

TThemeMap_CircleChart::TThemeMap_CircleChart(TThemeMapManadger *Owner) : TThemeMap_Chart(Owner)
{
    fType = tmtCircleChart;
}

// The value is read beforehand only to decide on the caption: a zero has no slice, so it gets no
// text either, but it is still stored.
void TThemeMap_CircleChart::ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &F)
{
    double v = 0;
    ThemeMapFieldValue(F, DataSet, v);
    StoreValue(Index, DataSet, Obj, F, v != 0);
}

// Has to wait until the rows are read, because a share needs the complete sum: 10 and 30 become
// 25.0 and 75.0 with the locale's decimal sign. The new text replaces the whole caption, Pref and
// Post included.
void TThemeMap_CircleChart::AfterLoad()
{
    if (!isPercent)
        return;
    // the share in percent with one decimal in the user's notation ("25,0"), nothing around it
    for (TThemeMap_ChartValue &cv : objsValues) {
        if (cv.summValues <= 0)
            continue;
        for (int i = 0; i < int(cv.Caps.size()); ++i)
            if (TVLCaptionObject *cap = cv.Caps[i]; cap && cv.Obj) {
                const bool ready = cv.Obj->IsReady();
                cv.Obj->SetIsReady(false);
                cap->SetCaption(QLocale().toString(cv.values[i] / cv.summValues * 100, 'f', 1));
                cv.Obj->SetIsReady(ready);
            }
    }
}

void TThemeMap_CircleChart::ParamsFromJSON(const QJsonObject &JObj)
{
    isPercent = JObj.value(QLatin1String("isPercent")).toBool();
    radius = JObj.value(QLatin1String("radius")).toInt();
    penColor = JObj.value(QLatin1String("pColor")).toInt();
    penWidth = JObj.value(QLatin1String("pWidth")).toInt();
}

void TThemeMap_CircleChart::ParamsToJSON(QJsonObject &JObj) const
{
    JObj.insert(QLatin1String("isPercent"), isPercent);
    JObj.insert(QLatin1String("radius"), radius);
    JObj.insert(QLatin1String("pColor"), penColor);
    JObj.insert(QLatin1String("pWidth"), penWidth);
}

// The radius is in screen pixels and does not follow the zoom. Slices come first, then the
// outline, then the captions, so neither covers the text.
void TThemeMap_CircleChart::Paint(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &p = *ViewParams.Cnv;
    for (const TThemeMap_ChartValue &cv : objsValues) {
        // Values adding up to nothing draw no slices.
        if (!cv.Obj || cv.summValues <= 0)
            continue;
        const TRealPoint c = ViewParams.LocalToScreen(cv.Obj->CenterMass(-1));
        const long cx = std::lround(c.X), cy = std::lround(c.Y);
        const QRect box(QPoint(int(cx - radius), int(cy - radius)), QPoint(int(cx + radius), int(cy + radius)));
        // slices counter-clockwise from 3 o'clock in field order; captions at 0.4 of the radius
        // on each slice's middle
        double start = 0;
        std::vector<std::pair<int, double>> middles;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < int(cv.values.size()) && i < FieldsCount(); ++i) {
            if (cv.values[i] <= 0)
                continue;
            // Values 1 and 3 span 90 and 270 degrees. drawPie counts in sixteenths of a degree, so
            // the first slice is 1440 long and its caption sits at 45 degrees.
            const double span = cv.values[i] / cv.summValues * 360;
            p.setBrush(ColorToQColor(fFields[i]->Color));
            p.drawPie(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
            middles.emplace_back(i, (start + span / 2) * M_PI / 180);
            start += span;
        }
        p.setBrush(Qt::NoBrush);
        if (penWidth > 0) {
            p.setPen(QPen(ColorToQColor(penColor), penWidth));
            p.drawEllipse(box);
        }
        // The sine is subtracted because screen Y grows downwards while the angles run
        // counter-clockwise.
        for (const auto &[i, m] : middles)
            PaintCap(p, *fFields[i], cv.Caps[i], double(cx + std::lround(std::cos(m) * 0.4 * radius)),
                     double(cy - std::lround(std::sin(m) * 0.4 * radius)));
    }
}

// An unknown kind gives null, which the caller has to check before using the map.
std::unique_ptr<TThemeMap> NewThemeMap(int Tip, TThemeMapManadger *Owner)
{
    switch (Tip) {
    case tmtStyle: return std::make_unique<TThemeMap_Style>(Owner);
    case tmtSymbol: return std::make_unique<TThemeMap_Symbol>(Owner);
    case tmtBarChart: return std::make_unique<TThemeMap_BarChart>(Owner);
    case tmtCircleChart: return std::make_unique<TThemeMap_CircleChart>(Owner);
    default: return nullptr;
    }
}
