// Label sets and their entries: reading a set, its one query for all elements, the text lines of
// a label from a data row, anchors and sizes.
#include "formula/Calculator.h"
#include "labels/VLLabelObject.h"
#include "model/FormulaToSQL.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/ModelMessages.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cmath>

Q_LOGGING_CATEGORY(lcLabels, "velmor.labels")

// Rounds to Digits decimal places (ties to even on the scaled value); false for a format that is
// not an integer in -20..20.
bool RoundByFormat(double &v, const QString &Format)
{
    const QString f = Format.trimmed();
    if (f.isEmpty())
        return true;
    bool ok = false;
    const int n = f.toInt(&ok);
    if (!ok || n < -20 || n > 20)
        return false;
    // A negative format rounds to the left of the separator: 1234 with "-2" becomes 1200. With
    // "2", 0.125 becomes 12.5, the tie goes to the even 12, and the result is 0.12.
    const double p = std::pow(10.0, n);
    const double r = RoundHalfEven(v * p) / p;
    // If scaling a very large value overflows, the value stays as it was and the call still
    // succeeds.
    if (std::isfinite(r))
        v = r;
    return true;
}

void ReplaceIdNetwork(QString &Text, int IdNetwork)
{
    static const QRegularExpression tag(QStringLiteral("#IdNetwork#"), QRegularExpression::CaseInsensitiveOption);
    Text.replace(tag, QString::number(IdNetwork));
}

// Reads cdsLoadSchem in packets of 2000 rows fetched on demand; restores the dataset after.
void ReadLoadSchem(const std::function<void(TClientDataSet &)> &Read)
{
    // The request must already have been sent through DM->AppServer. The dataset is closed on
    // return, so Read has to copy whatever is needed later.
    TClientDataSet &ds = DM->cdsLoadSchem;
    // The guard is set up before the packet settings change, so its destructor puts them back even
    // when Open or Read throws.
    struct TRestore
    {
        TClientDataSet &ds;
        ~TRestore()
        {
            ds.Close();
            ds.PacketRecords = -1;
            ds.FetchOnDemand = false;
        }
    } restore{ds};
    ds.PacketRecords = 2000;
    ds.FetchOnDemand = true;
    ds.Open();
    Read(ds);
}

int LoadKontur()
{
    // This goes to the server as the first argument of the label queries, by value of a local
    // variable in each caller.
    return DynamicLoad ? LoadKonts.IdHigh : 0;
}

// --- Entries -----------------------------------------------------------------------------------

void TCommonLabelElemParams::FindValueRange(int Line, double Value)
{
    // The ranges searched are those of the field that opened the line, found through fIndex, since
    // a line carries one font however many fields it joins.
    if (Line < 0 || Line >= int(Values.size()) || !Owner->LabelParams)
        return;
    TLabelValue &l = Values[Line];
    l.rIndex = -1;
    const TLabelField *f = Owner->LabelParams->GetField(l.fIndex);
    if (!f)
        return;
    // The first match wins when ranges overlap. The upper bound is excluded: with ranges 0..10 and
    // 10..20 the value 10 takes the second. A newly added range 0..0 matches nothing.
    for (int r = 0; r < int(f->Ranges.size()); ++r)
        if (f->Ranges[r].Matches(Value)) {
            l.rIndex = r;
            return;
        }
}

TLabelFont TCommonLabelElemParams::ValueFont(int Ind) const
{
    // An index outside Values throws. The font is then chosen in three steps: the matched range,
    // the field's own font, or the default font when the field cannot be found.
    const TLabelValue &l = Values.at(Ind);
    const TLabelField *f = Owner->LabelParams ? Owner->LabelParams->GetField(l.fIndex) : nullptr;
    if (!f) {
        TLabelFont d;
        d.Init();
        return d;
    }
    if (l.rIndex >= 0 && l.rIndex < int(f->Ranges.size()))
        return f->Ranges[l.rIndex].Font;
    return f->Font;
}

void TCommonLabelElemParams::LoadData(TClientDataSet &cdsData, const TCommonLabelSet &LabelSet)
{
    // The old lines go first, so a set without parameters leaves the entry empty. The dataset must
    // stand on the element's row. Heights remain 0 until CalcRect measures the text.
    Values.clear();
    const TLabelParams *lp = LabelSet.LabelParams.get();
    if (!lp)
        return;
    for (int i = 0; i < lp->FieldsCount(); ++i) {
        const TLabelField &f = *lp->Fields[i];
        // The first field opens a line even when marked as joined, so Values is not empty when the
        // last index is taken below. Fields A, B (joined) and C give two lines, "AB" and "C".
        if (i == 0 || !f.IsToPrevious)
            Values.push_back({i, -1, QString(), 0});
        const int line = int(Values.size()) - 1;
        TField *col = cdsData.FindField(f.Cod);
        QString s;
        switch (f.fType) {
        case tpInt:
            // A missing column or a null leaves the value blank and the range unset; the prefix
            // and suffix are still added further down.
            if (col && !col->IsNull()) {
                const int v = col->AsInteger();
                s = QString::number(v);
                FindValueRange(line, v);
            }
            break;
        case tpFloat:
            if (col && !col->IsNull()) {
                // The coefficient comes first, then rounding, and the range is tested on the
                // number as shown. So 9.996 with format "2" is shown as 10 and takes the range
                // that starts at 10.
                double v = col->AsFloat();
                if (f.Koef != 1)
                    v *= f.Koef;
                RoundByFormat(v, f.Format);
                FindValueRange(line, v);
                s = LabelFloatText(v);
            }
            break;
        case tpBool:
            if (col)
                s = col->AsBoolean() ? QStringLiteral("Да") : QStringLiteral("Нет");
            break;
        case tpDate:
            if (col && !col->IsNull()) {
                const QString fmt = f.Format.trimmed();
                s = col->AsDateTime().toString(fmt.isEmpty() ? QStringLiteral("dd.MM.yyyy") : fmt);
            }
            break;
        case tpArrStr:
            if (col && !col->IsNull()) {
                // The column holds a position in the field's list of strings; a number outside the
                // list gives a blank instead of an error.
                const int k = col->AsInteger();
                const QStringList list = MetaElements.GetField(LabelSet.ObjType, LabelSet.NetBase, f.Cod).StrValues;
                s = k >= 0 && k < list.size() ? list[k] : QString();
            }
            break;
        case tpFormula:
            if (!f.Formula.trimmed().isEmpty()) {
                // A failure is kept within this one value: it becomes "###", with the cause in the
                // debug log, and the other fields and rows are still read.
                try {
                    const QString text = formula::SubstituteFieldValues(f.Formula, [&cdsData](const QString &Name, double &Value) {
                        TField *c = cdsData.FindField(Name);
                        // A name without a column is reported as unknown to the substitution,
                        // while a null column counts as zero.
                        if (!c)
                            return false;
                        Value = c->IsNull() ? 0.0 : c->AsFloat();
                        return true;
                    });
                    double v = formula::Calculator().AsDouble(text);
                    // An infinite or undefined result is thrown on purpose, to end in the same
                    // handler as a formula that cannot be computed.
                    if (!std::isfinite(v))
                        throw ETextError(QStringLiteral("не число"));
                    if (f.Koef != 1)
                        v *= f.Koef;
                    RoundByFormat(v, f.Format);
                    FindValueRange(line, v);
                    s = LabelFloatText(v);
                } catch (const std::exception &e) {
                    qCDebug(lcLabels) << "formula" << f.Formula << e.what();
                    s = QStringLiteral("###");
                }
            }
            break;
        default:
            if (col)
                s = col->AsString();
            break;
        }
        if (!f.Pref.isEmpty())
            s = f.Pref + s;
        if (!f.Post.isEmpty())
            s += f.Post;
        // Appending is what joins fields to the previous line; a fresh line starts with empty
        // text.
        Values[line].text += s;
    }
}

void TCommonLabelElemParams::CalcRect()
{
    const TLabelParams *lp = Owner->LabelParams.get();
    if (!lp)
        return;
    // The frame height is the sum of the line heights, and its width comes from the widest text
    // with a few pixels to spare. Fonts are taken at nominal size, as scaling happens later in
    // GetRect.
    int W = 0, H = 0;
    for (int i = 0; i < int(Values.size()); ++i) {
        const TLabelFont font = ValueFont(i);
        // A blank line is measured as "0", so it keeps its height and the lines below do not move
        // up.
        const QString text = Values[i].text.trimmed().isEmpty() ? QStringLiteral("0") : Values[i].text;
        int w = 0, h = 0;
        MeasureLabelText(font, font.Size, text, w, h);
        Values[i].height = h;
        H += h;
        if (w > W)
            W = w + 4;
    }
    // The frame at scale 1 around the anchor: only its size is read later.
    Rect = {0, double(W), 0, double(H)};
    // GetRect reads the size from Rect and places it by pivot and anchor, so the size has to be
    // stored first. Right and bottom are then rebuilt from W and H, which keeps the measured size
    // exact after rounding.
    TRect r;
    GetRect(0, 0, r, 1, 1);
    Rect = {double(r.Left), double(r.Left + W), double(r.Top), double(r.Top + H)};
}

void TCommonLabelElemParams::UpdateGraphic()
{
    // The order matters. The angle is cleared because CalcPos sets it just for lines labelled
    // along their path, and CalcRect comes last because it needs the new anchor. Values must have
    // been loaded before.
    Angle = 0;
    CalcPos();
    CalcRect();
}

void TLabelElemParams::CalcPos()
{
    if (!Elem)
        return;
    const auto *line = dynamic_cast<const TPolyPixObject *>(Elem);
    // Areas and elements that are not lines are labelled at their centre of mass; an open line is
    // labelled at the middle point it reports itself, turned along its path when ByPath is on.
    if (!line || line->IsPolygon()) {
        Pos = Elem->CenterMass(-1);
        return;
    }
    if (Owner->LabelParams && Owner->LabelParams->ByPath)
        Angle = line->GetCenterAngle();
    Pos = line->GetCenterLine();
}

int TLabelElemParams::ElemId() const
{
    return Elem ? Elem->Id() : 0;
}

void TLabelElemParams::Update(bool IsData)
{
    TCommonLabelSet *set = Owner;
    if (!set->LabelParams)
        return;
    // Without metadata for the type the entry is left as it is, geometry included.
    const TMetaElement *meta = MetaElements.GetElement(set->ObjType, set->NetBase);
    if (!meta)
        return;
    // With IsData off no query is sent and just the anchor and frame are worked out again, which
    // suits a moved element.
    if (IsData && DM) {
        QString text;
        meta->GenQuery(set->FieldCods(), true, text, true);
        if (!text.isEmpty()) {
            ReplaceIdNetwork(text, set->IdNetwork);
            static const QRegularExpression objTag(QStringLiteral("#IdObject#"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression idTag(QStringLiteral("#Id#"), QRegularExpression::CaseInsensitiveOption);
            text.replace(objTag, QString::number(CurrObjectId));
            // The tag stands for a whole condition, not a bare number: for element 17 it becomes
            // "Schem.Id=17".
            text.replace(idTag, QStringLiteral("Schem.Id=") + QString::number(ElemId()));
            DM->cdsLoadSchem.Close();
            int c = LoadKontur();
            DM->AppServer(QStringLiteral("Labels"), {VarRef(c), VarRef(text), 5});
            ReadLoadSchem([&](TClientDataSet &ds) {
                ds.First();
                // If the server returns no row, the previous values stay and the geometry is still
                // refreshed.
                if (!ds.Eof())
                    LoadData(ds, *set);
            });
        }
    }
    UpdateGraphic();
}

// --- Sets --------------------------------------------------------------------------------------

TCommonLabelSet::~TCommonLabelSet() = default;

void TCommonLabelSet::SetIsActive(bool Value)
{
    fIsActive = Value;
    // Switching a set off keeps its entries, so switching it on again shows them without a query.
    // A set whose load found nothing asks the server again.
    if (Value && Elems.empty())
        LoadElems();
}

int TCommonLabelSet::FindById(int Id) const
{
    // The search runs from the end, so of several entries for one element the last is returned;
    // UpdateEntries is the one that reaches them all.
    for (int i = int(Elems.size()) - 1; i >= 0; --i)
        if (Elems[i]->HasElem() && Elems[i]->ElemId() == Id)
            return i;
    return -1;
}

void TCommonLabelSet::UpdateElems()
{
    for (const auto &e : Elems)
        if (e->HasElem())
            e->Update(false);
}

void TCommonLabelSet::LoadFromBase(bool IsData)
{
    // Entries may outlive the parameters here. Until new ones are read, their fIndex refers to no
    // field, which is why ValueFont and the paint code test LabelParams.
    LabelParams.reset();
    if (IsData)
        Elems.clear();
}

TCodsArr TCommonLabelSet::FieldCods() const
{
    TCodsArr cods;
    if (!LabelParams)
        return cods;
    for (const auto &f : LabelParams->Fields) {
        if (f->fType == tpFormula)
            GetFormulaFieldCods(f->Formula, cods);
        else
            cods << f->Cod.toUpper();
    }
    return cods;
}

void TCommonLabelSet::ReadFromBase(bool IsData, int Mode, const std::function<void(TClientDataSet &)> &Columns)
{
    // The qualified name calls the base version. A virtual call would reach
    // TLabelSet::LoadFromBase, which calls this method, and the two would recurse without end.
    TCommonLabelSet::LoadFromBase(IsData);
    try {
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        // The guard closes the dataset on any way out, including the exception for a missing row.
        TCloseOnExit guard{ds};
        int id = Id;
        DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), Mode});
        ds.Open();
        if (ds.Eof())
            throw ETextError(QStringLiteral("Метка не найдена"));
        Caption = ds.FieldByName(u"Caption").AsString();
        ObjType = ds.FieldByName(u"ObjType").AsInteger();
        IdUser = ds.FieldByName(u"IdUser").AsInteger();
        // The derived set must take its columns now, while the dataset is open and before
        // LoadElems or UpdateElems uses the network kind they set.
        Columns(ds);
        const QString params = ds.FieldByName(u"Params").AsString();
        // The parameters are already copied into a string, so the shared dataset can be released
        // before entries are loaded.
        ds.Close();
        LabelParams = std::make_unique<TLabelParams>();
        LabelParams->FromJSON(params);
        LabelParams->MakePreview();
        // With IsData the entries were dropped above and are read afresh; otherwise the kept ones
        // just get new positions and sizes from the new parameters.
        if (IsActive()) {
            if (IsData)
                LoadElems();
            else
                UpdateElems();
        }
    } catch (const std::exception &e) {
        // The error ends here, so callers get no exception and have to expect a set that may lack
        // parameters or entries.
        qCWarning(lcLabels) << "label set" << Id << e.what();
        ShowMessage(QStringLiteral("Ошибка обновления метки! Необходимо перезагрузить комплекс!"));
    }
}

void TLabelSet::LoadFromBase(bool IsData)
{
    ReadFromBase(IsData, 2, [this](TClientDataSet &ds) {
        IdNetwork = ds.FieldByName(u"IdNetwork").AsInteger();
        NetBase = ds.FieldByName(u"BaseNetwork").AsInteger();
        fQuery = ds.FieldByName(u"Query").AsString();
    });
}

bool TLabelSet::LongEnough(TSchemObject *Elem) const
{
    // A MinLength of zero or less switches the test off. Areas and elements that are not lines
    // pass whatever their size.
    if (!LabelParams || LabelParams->MinLength <= 0)
        return true;
    const auto *line = dynamic_cast<const TPolyPixObject *>(Elem);
    return !line || line->IsPolygon() || line->GetDlina() >= LabelParams->MinLength;
}

TLabelElemParams *TLabelSet::AddElem(TSchemObject *Elem)
{
    // The set owns the entry and the entry merely points at the element. The returned pointer is
    // valid until the entries are cleared.
    TLabelElemParams *e = AppendEntry<TLabelElemParams>();
    e->Elem = Elem;
    return e;
}

bool TCommonLabelSet::UpdateEntries(int Id, bool IsData)
{
    bool found = false;
    for (const auto &e : Elems)
        if (e->HasElem() && e->ElemId() == Id) {
            // The loop goes on after a match because one element may have several entries; the
            // result tells the caller whether the set had any.
            e->Update(IsData);
            found = true;
        }
    return found;
}

void TCommonLabelSet::AddRows(TClientDataSet &ds, const std::function<TCommonLabelElemParams *(int Id)> &NewEntry)
{
    TField *idField = ds.FindField(u"Id");
    if (!idField)
        return;
    // The values are read before the graphics, since the frame is measured from the text just
    // loaded.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (TCommonLabelElemParams *e = NewEntry(idField->AsInteger())) {
            e->LoadData(ds, *this);
            e->UpdateGraphic();
        }
}

const TMetaElement *TLabelSet::QueryMeta() const
{
    return LabelParams && DM ? MetaElements.GetElement(ObjType, NetBase) : nullptr;
}

void TLabelSet::LoadElems()
{
    const TMetaElement *meta = QueryMeta();
    if (!meta)
        return;
    const TWaitScope wait;
    TCodsArr condCods;
    GetFormulaFieldCods(fQuery, condCods);
    TCodsArr cods = FieldCods();
    // The fields named in the condition are added to those shown, so that the query also covers
    // what the condition refers to.
    MergeCodsArr(cods, condCods);
    QString text;
    meta->GenQuery(cods, true, text, false);
    if (text.isEmpty())
        return;
    ReplaceIdNetwork(text, IdNetwork);
    QString cond;
    try {
        FormulaToSQL(fQuery, meta, cond);
    } catch (const ETextError &e) {
        // A condition that cannot be read labels nothing; the other sets go on.
        AddMessageLine(QStringLiteral("Метка \"%1\": условие не разобрано (%2)").arg(Caption, e.Text()));
        return;
    }
    // The brackets keep an OR inside the condition from escaping the rest of the query: "a=1 OR
    // b=2" is added as " AND (a=1 OR b=2)".
    if (!cond.trimmed().isEmpty())
        text += QStringLiteral(" AND (") + cond + QLatin1Char(')');
    DM->cdsLoadSchem.Close();
    int c = LoadKontur();
    try {
        // A refusal by the server costs just this set its labels; it is named in a message line
        // and nothing is thrown to the caller.
        DM->AppServer(QStringLiteral("Labels"), {VarRef(c), VarRef(text), 5});
    } catch (const ETextError &e) {
        AddMessageLine(QStringLiteral("Метка \"%1\": %2").arg(Caption, e.Text()));
        return;
    }
    TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(GetObjTypeByTypeInd(ObjType)) : nullptr;
    ReadLoadSchem([&](TClientDataSet &ds) {
        AddRows(ds, [&](int Id) -> TCommonLabelElemParams * {
            // The query can return elements that are not loaded, or lines that are too short; a
            // null here makes AddRows skip the row.
            TSchemObject *el = arr ? arr->Find(Id) : nullptr;
            return el && LongEnough(el) ? AddElem(el) : nullptr;
        });
    });
}

QString TCommonLabelSet::FieldsQuery(const TMetaElement &Meta, bool WithId) const
{
    QString text;
    Meta.GenQuery(FieldCods(), true, text, WithId);
    if (!text.isEmpty())
        ReplaceIdNetwork(text, IdNetwork);
    return text;
}

void TLabelSet::UpdateElemsByIstok(int IdIstok)
{
    const TMetaElement *meta = QueryMeta();
    if (!meta)
        return;
    const TWaitScope wait;
    const QString text = FieldsQuery(*meta, true);
    if (text.isEmpty())
        return;
    // The source, the network and the query travel as one compact JSON text in the argument that
    // otherwise carries the bare query.
    const QJsonObject req{{"Istok", IdIstok}, {"Network", IdNetwork}, {"Query", text}};
    DM->cdsLoadSchem.Close();
    DM->AppServer(QStringLiteral("Labels"), {0, QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)), 6});
    ReadLoadSchem([&](TClientDataSet &ds) {
        TField *idField = ds.FindField(u"Id");
        if (!idField)
            return;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int i = FindById(idField->AsInteger());
            // Rows for elements without an entry are passed over, so this refreshes existing
            // labels and adds none. Entries the server does not return keep their old values.
            if (i < 0)
                continue;
            Elems[i]->LoadData(ds, *this);
            Elems[i]->UpdateGraphic();
        }
    });
}
