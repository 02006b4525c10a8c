// Label sets of the internal schemes: the sets of internal-scheme element types (Labels modes 30
// to 35), their entries anchored at the elements' middle points, drawn without placement.
#include "labels/VLGostLabelObject.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QLoggingCategory>
#include <QRegularExpression>

Q_DECLARE_LOGGING_CATEGORY(lcLabels)

namespace {

// LoadParams reads the list of sets with kGostList, LoadFromBase reads a single set with
// kGostRecord, and ReadGostRows runs a query text with kGostElements.
enum { kGostList = 30, kGostNew = 31, kGostRecord = 32, kGostElements = 35 };

// Runs Labels(0, Text, 35) into cdsLoadSchem and hands the rows to Read.
void ReadGostRows(QString &Text, const std::function<void(TClientDataSet &)> &Read)
{
    // cdsLoadSchem is shared through DM, so it is closed before the server call. The id argument
    // is a plain 0, since this mode works from the query text.
    DM->cdsLoadSchem.Close();
    int none = 0;
    DM->AppServer(QStringLiteral("Labels"), {VarRef(none), VarRef(Text), int(kGostElements)});
    ReadLoadSchem(Read);
}

} // namespace

// Edits Text in place, so it has to run before the text goes to the server. With IdSchem 12,
// "a=#idschem#" becomes "a=12"; a text without the tags stays as it is.
void ReplaceGostTags(QString &Text, int IdSchem)
{
    static const QRegularExpression objTag(QStringLiteral("#IdObject#"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression schemTag(QStringLiteral("#IdSchem#"), QRegularExpression::CaseInsensitiveOption);
    Text.replace(objTag, QString::number(CurrObjectId));
    Text.replace(schemTag, QString::number(IdSchem));
}

QVector<TGostLabelType> GostLabelTypes()
{
    QVector<TGostLabelType> r;
    // Types with a code of 0 or below are left out. The list is built anew on each call, so it
    // follows the metadata loaded at that moment.
    for (const auto &e : MetaElements.Elements)
        if (e->IsGost() && e->aType > 0)
            r.push_back({e->aType, e->Cap});
    return r;
}

QString GostLabelTypeCap(int TypeInd)
{
    // Each call walks the whole metadata again, which matters if it is ever called in a loop over
    // elements.
    for (const TGostLabelType &t : GostLabelTypes())
        if (t.TypeInd == TypeInd)
            return t.Cap;
    return QString();
}

// --- Entries -----------------------------------------------------------------------------------

void TLabelGostElemParams::CalcPos()
{
    if (!GostElem)
        return;
    // Angle is written only for a line in a ByPath set; in the other cases this method leaves it
    // as it was.
    Pos = GostElem->Midle();
    if (Owner->LabelParams && Owner->LabelParams->ByPath && GostElem->IsLine())
        Angle = GostElem->CenterAngle();
}

int TLabelGostElemParams::ElemId() const
{
    // 0 stands for an entry with no element.
    return GostElem ? GostElem->Id() : 0;
}

// Reloads this one entry: the set's query is narrowed to the element's id, the first row is
// loaded, and then the graphics are rebuilt. With IsData false the server is not asked.
void TLabelGostElemParams::Update(bool IsData)
{
    auto *set = static_cast<TGostLabelSet *>(Owner);
    if (!set->LabelParams)
        return;
    const TMetaElement *meta = MetaElements.GetElement(set->ObjType, -1);
    if (!meta)
        return;
    if (IsData && DM) {
        QString text;
        meta->GenQuery(set->FieldCods(), true, text, true);
        if (!text.isEmpty()) {
            // The closing # keeps this pattern from matching "#IdObject#" or "#IdSchem#", so the
            // order of the replacements is free. For element 15 the tag becomes the condition
            // "Schem.Id=15".
            static const QRegularExpression idTag(QStringLiteral("#Id#"), QRegularExpression::CaseInsensitiveOption);
            text.replace(idTag, QStringLiteral("Schem.Id=") + QString::number(ElemId()));
            ReplaceGostTags(text, set->Gost().Host->SchemId());
            ReadGostRows(text, [&](TClientDataSet &ds) {
                ds.First();
                // When the query returns no row, the data loaded earlier stays in the entry.
                if (!ds.Eof())
                    LoadData(ds, *set);
            });
        }
    }
    UpdateGraphic();
}

double TLabelGostElemParams::GostScaleFactor(const TSchemViewParams &ViewParams) const
{
    const TLabelParams *lp = Owner->LabelParams.get();
    const bool print = ViewParams.PaintMode == opmPrint || ViewParams.PaintMode == opmPrintBW;
    // With dScale 2.5 and IsScale off, the label is drawn at 1 on the screen and at 2.5 on paper,
    // so it keeps its proportion to the printed scheme.
    return lp && (lp->IsScale || print) ? ViewParams.dScale : 1;
}

void TLabelGostElemParams::Paint(const TSchemViewParams &ViewParams)
{
    const TLabelParams *lp = Owner->LabelParams.get();
    if (!lp || !ViewParams.Cnv || !GostElem || !GostElem->CanPaint() || !GostElem->IsVisible() || GostElem->InEdit())
        return;
    // The black and white modes use these fixed colours; in the other modes the set's own line and
    // fill colours replace them.
    TLabelColours c{Qt::black, Qt::white, Qt::black, false};
    if (ViewParams.PaintMode != opmScreenBW && ViewParams.PaintMode != opmPrintBW)
        c = {ColorToQColor(lp->LinesColor), ColorToQColor(lp->FillColor), QColor(), true};
    Draw(ViewParams, GostScaleFactor(ViewParams), c, nullptr);
}

void TLabelGostElemParams::Print(const TSchemViewParams &ViewParams)
{
    const auto *set = static_cast<const TGostLabelSet *>(Owner);
    if (!GostElem || (set->Gost().Host->SelectionCount() > 0 && !GostElem->IsSelected()))
        return;
    Paint(ViewParams);
}

// --- Sets --------------------------------------------------------------------------------------

TGostLabelsManadger &TGostLabelSet::Gost() const
{
    // The cast holds because NewLabelSet creates these sets with a TGostLabelsManadger as their
    // manager.
    return *static_cast<TGostLabelsManadger *>(Manager);
}

bool TGostLabelSet::LongEnough(const TGostLabelElem &Elem) const
{
    // MinLength of 0 or less switches the test off, and elements that are not lines pass. With
    // MinLength 50 a line of 50 passes and one of 49.9 does not.
    return !LabelParams || LabelParams->MinLength <= 0 || !Elem.IsLine() || Elem.Dlina() >= LabelParams->MinLength;
}

TLabelGostElemParams *TGostLabelSet::AddElem(TGostLabelElem *Elem)
{
    TLabelGostElemParams *e = AppendEntry<TLabelGostElemParams>();
    // The entry keeps a bare pointer that CalcPos and Paint follow later, so the element must
    // outlive the entry or GostElem must be cleared first.
    e->GostElem = Elem;
    return e;
}

void TGostLabelSet::LoadFromBase(bool IsData)
{
    ReadFromBase(IsData, kGostRecord, [](TClientDataSet &) {});
}

void TGostLabelSet::LoadElems()
{
    const TMetaElement *meta = LabelParams && DM ? MetaElements.GetElement(ObjType, -1) : nullptr;
    if (!meta)
        return;
    const TWaitScope wait;
    QString text = FieldsQuery(*meta, false);
    if (text.isEmpty())
        return;
    TElemSchemLabelsHost *host = Gost().Host;
    ReplaceGostTags(text, host->SchemId());
    ReadGostRows(text, [&](TClientDataSet &ds) {
        AddRows(ds, [&](int Id) -> TCommonLabelElemParams * {
            // Rows whose element is not in the loaded scheme, or whose line is too short, get no
            // entry.
            TGostLabelElem *el = host->FindElem(ObjType, Id);
            return el && LongEnough(*el) ? AddElem(el) : nullptr;
        });
    });
}

// --- Manager -----------------------------------------------------------------------------------

std::unique_ptr<TCommonLabelSet> TGostLabelsManadger::NewLabelSet()
{
    return std::make_unique<TGostLabelSet>(this);
}

void TGostLabelsManadger::LoadParams()
{
    const QStringList unread = ReadSets(kGostList, nullptr);
    // Unread sets are reported in the log only; loading goes on without an error for the caller.
    if (!unread.isEmpty())
        qCWarning(lcLabels) << "internal-scheme label sets without fields:" << unread;
}

TCommonLabelSet *TGostLabelsManadger::ActiveLabel(int Id)
{
    // The base class does the toggling. When it returns null, the other sets keep their state.
    TCommonLabelSet *s = TCommonLabelsManadger::ActiveLabel(Id);
    if (s)
        for (const auto &o : LabelsSets)
            if (o.get() != s && o->ObjType == s->ObjType)
                o->SetIsActive(false);
    return s;
}

void TGostLabelsManadger::PaintAll(const TSchemViewParams &ViewParams)
{
    // Sets are painted in list order, so where labels overlap, a later set lies over an earlier
    // one.
    for (const auto &s : LabelsSets)
        if (s->IsActive())
            for (const auto &e : s->Elems)
                e->Paint(ViewParams);
}

void TGostLabelsManadger::PrintAll(const TSchemViewParams &ViewParams)
{
    // Goes through Print, not Paint, because the selection test sits there.
    for (const auto &s : LabelsSets)
        if (s->IsActive())
            for (const auto &e : s->Elems)
                e->Print(ViewParams);
}

void TGostLabelsManadger::UpdateElemLabel(int Id, int ObjType, bool IsData)
{
    for (const auto &s : LabelsSets) {
        // A set without entries is passed over, so no single label appears in it ahead of
        // LoadElems. A true result from UpdateEntries ends the work for that set.
        if (s->ObjType != ObjType || s->Elems.empty() || s->UpdateEntries(Id, IsData))
            continue;
        auto *set = static_cast<TGostLabelSet *>(s.get());
        TGostLabelElem *el = Host->FindElem(ObjType, Id);
        // The new entry holds no data yet, so it is loaded with true whatever IsData says.
        if (el && set->LongEnough(*el))
            set->AddElem(el)->Update(true);
    }
}
