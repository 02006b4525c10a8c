// The main window's data checks: the problem elements of the network and the pipes with problem
// nodes as a selection, the elements marked for a data check, and the cadastral plots of the
// buildings.
#include "app/DataChecks.h"
#include "model/EdgeObject.h"
#include "schemcore/ModelMessages.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/Potreb.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schematic/Msg.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <unordered_map>

namespace {

// One category of the problem-element report.
struct TProblemCategory
{
    // Passed unchanged as the last argument of "GetProblemElements", where it picks the list to
    // return.
    int Mode;
    QString Header;
    // Chooses the fields that form the line's text and its link; ProblemElementsReport has one
    // case for each value.
    enum TLine { Pipe, Address, Cod, Schem, ParCod } Line;
    int LinkType; // 0: the row's own type field
    // Tells whether the category applies to the active network's Base; a category that does not is
    // skipped without a server call.
    bool (*ForBase)(int Base);
};

// The first three ranges nest: Base 1 passes all of them, 2 the last two, 3 only CheckPipeNet.
// Base 4 passes none of the four, so its report consists of the total line alone.
bool CheckHeatNet(int b) { return b == 0 || b == 1; }
bool CheckWaterNet(int b) { return b >= 0 && b <= 2; }
bool CheckPipeNet(int b) { return b >= 0 && b <= 3; }
bool CheckElectricNet(int b) { return b == 5; }

// Built once, on the first call. The order of the entries is the order of the sections in the
// report.
const std::vector<TProblemCategory> &ProblemCategories()
{
    using C = TProblemCategory;
    // Read as: mode 2, this heading, a pipe caption, links of type 2, for Base 0 to 3. A new
    // category needs only a new entry as long as one of the existing line kinds fits its fields.
    static const std::vector<TProblemCategory> list{
        {2, QStringLiteral("Трубопроводы с проблемными узлами"), C::Pipe, 2, CheckPipeNet},
        {22, QStringLiteral("Закрытые трубопроводы"), C::Pipe, 2, CheckPipeNet},
        {1, QStringLiteral("Строения"), C::Address, 1, CheckPipeNet},
        {8, QStringLiteral("Нетранзитные трубопроводы, не ссылающиеся на источники"), C::Pipe, 2, CheckHeatNet},
        {3, QStringLiteral("ТК и Узлы"), C::Cod, 0, CheckWaterNet},
        {30, QStringLiteral("Схемы тепловых камер"), C::Schem, 0, CheckWaterNet},
        {40, QStringLiteral("Участки электролиний без соответствия"), C::Pipe, 0, CheckElectricNet},
        {44, QStringLiteral("Участки электролиний (6кВ) к ТП без привязки к точкам входа"), C::Pipe, 0, CheckElectricNet},
        {41, QStringLiteral("Схемы ТП"), C::Schem, 0, CheckElectricNet},
        {42, QStringLiteral("Муфты с более 2-х привязок"), C::ParCod, 0, CheckElectricNet},
        {43, QStringLiteral("ТП не попавшие в однолинейную схему"), C::Cod, 0, CheckElectricNet},
    };
    return list;
}

// Reads from the dataset's current row, so it must be open and not at its end. The name is
// converted as Latin-1, which suits plain ASCII field names only.
QString FieldText(TClientDataSet &ds, const char *field)
{
    return ds.FieldByName(QString::fromLatin1(field)).AsString();
}

int FieldInt(TClientDataSet &ds, const char *field)
{
    return ds.FieldByName(QString::fromLatin1(field)).AsInteger();
}

QString RowPipeCaption(TClientDataSet &ds)
{
    QString cap;
    GetUchCaption(ds, cap);
    return cap;
}

// The parts are trimmed first, so padding in the fields does not get into the caption. The dataset
// must supply every field named here, which is why only the address lists use it.
QString RowAddressCaption(TClientDataSet &ds)
{
    return MakeAddressCaption(FieldText(ds, "StreetCap").trimmed(), FieldText(ds, "ShortCap").trimmed(), FieldText(ds, "Number").trimmed(),
                              FieldText(ds, "Block").trimmed(), FieldText(ds, "Structure").trimmed(), FieldText(ds, "Cod").trimmed(),
                              FieldText(ds, "AbonNumber"));
}

// Calls a list method into the dataset: closed first, opened after, on its first row.
void OpenCheckList(TClientDataSet &ds, const QString &method, const QVector<TServerArg> &args)
{
    ds.Close();
    DM->AppServer(method, args);
    ds.Open();
    ds.First();
}

// Gives the object types whose lengths can be filled in. An unknown Base yields an empty list, and
// the caller's loop then does nothing.
std::vector<TObjType> LengthTypes(int Base)
{
    switch (Base) {
    case 0:
    case 1: return {obTruba};
    case 2: return {obHVSTruba};
    case 3: return {obDrTruba};
    case 4: return {obTKORoad};
    case 5: return {obEL_AirLine, obEL_KabLine};
    default: return {};
    }
}

} // namespace

// Packs two settings into one number: the id is the active contour's when ProblemElementsBy is 0
// and the active source's otherwise, and CalcIsts 1 turns it negative. Contour 12 is thus sent as
// 12 or -12. The callers send ProblemElementsBy beside it, as the id alone does not say which kind
// it is.
int ProblemScopeId()
{
    const int id = ParamSet.ProblemElementsBy == 0 ? ObjectsManadger->ActiveKontur.Id : ObjectsManadger->ActiveIstok.Id;
    return ParamSet.Raschet.CalcIsts == 1 ? -id : id;
}

// Goes through the categories one at a time over the shared cdsSpisok, so each list is written out
// completely before the next call replaces it.
void ProblemElementsReport()
{
    int network = ObjectsManadger->ActiveNetwork.Id, by = ParamSet.ProblemElementsBy, scope = ProblemScopeId();
    const int base = ObjectsManadger->ActiveNetwork.Base;
    TWaitScope wait;
    if (MsgForm)
        MsgForm->ClearMsg();
    int total = 0;
    TClientDataSet &ds = DM->cdsSpisok;
    // The total is written also when a call fails; the failure then goes on to its report.
    struct TTotal
    {
        int &n;
        // Holds a reference to the running total, so it prints the value at the moment of leaving.
        // It is declared after the wait scope and therefore destroyed before it.
        ~TTotal() { AddMsg(QStringLiteral("Всего проблемных элементов: %1").arg(n), lmtWarning); }
    } totalLine{total};
    for (const TProblemCategory &cat : ProblemCategories()) {
        if (!cat.ForBase(base))
            continue;
        OpenCheckList(ds, QStringLiteral("GetProblemElements"), {VarRef(network), VarRef(by), VarRef(scope), cat.Mode});
        // An empty category leaves no heading in the report.
        if (ds.Eof())
            continue;
        AddMsg(cat.Header, lmtWarning);
        SetWaitProgressMax(ds.RecordCount());
        // Numbering restarts in each category.
        int n = 0;
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            ++n;
            QString line;
            TMsgGlobObj *link = nullptr;
            switch (cat.Line) {
            case TProblemCategory::Pipe:
                line = RowPipeCaption(ds);
                // A LinkType of 0 means the list mixes element types, so the row's own "Tip"
                // supplies the type; otherwise the category's fixed type is used.
                link = new TMsgGlobObj(FieldInt(ds, "ID"), cat.LinkType ? cat.LinkType : FieldInt(ds, "Tip"));
                break;
            case TProblemCategory::Address:
                line = RowAddressCaption(ds);
                link = new TMsgGlobObj(FieldInt(ds, "ID"), cat.LinkType);
                break;
            case TProblemCategory::Cod:
                line = FieldText(ds, "Cod");
                link = new TMsgGlobObj(FieldInt(ds, "ID"), FieldInt(ds, "Tip"));
                break;
            case TProblemCategory::Schem:
                // The three texts are passed in one arg call, so a "%" sequence inside one of them
                // is not taken for a placeholder of the next.
                line = QStringLiteral("%1 - %2 (%3)").arg(FieldText(ds, "ParCod"), FieldText(ds, "Msg"), FieldText(ds, "ElemCod"));
                // Carries two elements, the parent and the one inside its scheme, unlike the other
                // links, which name a single element.
                link = new TMsgElemSchemObj(FieldInt(ds, "ParID"), FieldInt(ds, "ParTip"), FieldInt(ds, "ElemID"), FieldInt(ds, "ElemTip"));
                break;
            case TProblemCategory::ParCod:
                line = FieldText(ds, "ParCod");
                // The link leads to the parent, whose code is also the text of the line.
                link = new TMsgGlobObj(FieldInt(ds, "ParID"), FieldInt(ds, "Tip"));
                break;
            }
            AddMsg(QStringLiteral("%1: %2").arg(n).arg(line), lmtText, true, link);
        }
        // A category joins the total only after its last row, so one that fails half-way is not
        // counted although some of its lines are already written.
        total += n;
    }
    ds.Close();
}

// Uses mode 2, the list behind the first category of ProblemElementsReport, with the same scope,
// so the selection matches that section of the report.
void SelectProblemPipes()
{
    int network = ObjectsManadger->ActiveNetwork.Id, by = ParamSet.ProblemElementsBy, scope = ProblemScopeId();
    const int base = ObjectsManadger->ActiveNetwork.Base;
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsSpisok;
    OpenCheckList(ds, QStringLiteral("GetProblemElements"), {VarRef(network), VarRef(by), VarRef(scope), 2});
    // Stays null for any Base other than 0 to 3; the rows are then still stepped through, but
    // nothing is selected.
    TSchemObjectsArr *arr = nullptr;
    if (base == 0 || base == 1)
        arr = ObjectsManadger->Objects(obTruba);
    else if (base == 2)
        arr = ObjectsManadger->Objects(obHVSTruba);
    else if (base == 3)
        arr = ObjectsManadger->Objects(obDrTruba);
    SetWaitProgressMax(ds.RecordCount());
    for (; !ds.Eof(); ds.Next()) {
        StepWaitProgress(1);
        if (arr)
            arr->SelectById(FieldInt(ds, "ID"));
    }
    ds.Close();
}

// Differs from ProblemElementsReport in that the heading is written even if nothing is found, and
// the total is an ordinary last line, which an exception on the way skips.
void MarkedElementsReport()
{
    TWaitScope wait;
    int scope = ProblemScopeId(), object = CurrObjectId, network = ObjectsManadger->ActiveNetwork.Id, by = ParamSet.ProblemElementsBy;
    if (MsgForm)
        MsgForm->ClearMsg();
    AddMsg(QStringLiteral("Элементы требующие проверки данных:"), lmtWarning);
    int total = 0;
    TClientDataSet &ds = DM->cdsDop;
    // The mode selects both the server's list and the caption: 1 builds an address, 2 a pipe
    // caption, 3 takes the plain code. The three lists share one total, but each is numbered from
    // 1.
    for (int mode = 1; mode <= 3; ++mode) {
        OpenCheckList(ds, QStringLiteral("Utochnenie"), {VarRef(scope), VarRef(object), VarRef(network), VarRef(by), mode});
        SetWaitProgressMax(ds.RecordCount());
        int n = 0;
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            const QString caption = mode == 1 ? RowAddressCaption(ds) : mode == 2 ? RowPipeCaption(ds) : FieldText(ds, "Cod");
            const int id = FieldInt(ds, mode == 1 ? "ID" : "Id");
            // The number is filled in first and the two texts together afterwards, so a "%" in a
            // caption cannot swallow the check text.
            AddMsg(QStringLiteral("%1: %2: %3").arg(++n).arg(caption, FieldText(ds, "CheckInfo")), lmtError, true,
                   new TMsgGlobObj(id, FieldInt(ds, "Tip")));
        }
        total += n;
    }
    ds.Close();
    AddMsg(QStringLiteral("ВСЕГО ЭЛЕМЕНТОВ: %1").arg(total), lmtWarning);
}

void AssignKadastrs()
{
    if (!ShowRequest(QStringLiteral("Назначить кадастры строениям?")))
        return;
    int skipped = 0;
    {
        // The inner block ends the wait state before the closing message box, which needs the
        // user's answer.
        TWaitScope wait;
        TSchemObjectsArr *buildings = ObjectsManadger->Objects(obPotr);
        TSchemObjectsArr *plots = ObjectsManadger->Objects(obKadastr);
        // Each building takes the first plot in the plots' order holding a vertex of it, by the
        // world-coordinate test of the plot card; the calls go in the buildings' order.
        std::unordered_map<const TPolyPixObject *, int> firstPlot;
        // try_emplace keeps the first entry: if plots 7 and 9, in that order, both hold a
        // building, it stays with 7. Either array may be null, and the loop then does not run.
        for (int k = 0; buildings && plots && k < plots->Count(); ++k)
            if (auto *plot = dynamic_cast<TKadastrObj *>((*plots)[k]))
                for (TPolyPixObject *building : plot->HeldOutlines(*buildings))
                    firstPlot.try_emplace(building, plot->Id());
        for (int i = 0; buildings && i < buildings->Count(); ++i) {
            auto *building = dynamic_cast<TPotreb *>((*buildings)[i]);
            // The map is keyed by the base class pointer, to which the building converts for the
            // lookup. Objects that are not TPotreb and buildings held by no plot both end in the
            // continue below.
            const auto plot = building ? firstPlot.find(building) : firstPlot.end();
            if (plot == firstPlot.end())
                continue;
            // A building without an address has no building row to take the plot.
            if (building->IdAddr() <= 0) {
                ++skipped;
            } else {
                // The shared dataset is closed before every call that may refill it.
                DM->cdsBuilding.Close();
                DM->AppServer(QStringLiteral("BuildingInfo"), {building->Id(), plot->second, 0, 6});
            }
        }
    }
    // The closing text is the same however many plots were assigned; only buildings on a plot but
    // without an address are reported as skipped.
    QString text = QStringLiteral("Кадастры назначены строениям!");
    if (skipped > 0)
        text += QStringLiteral("\nСтроений без адреса пропущено: %1").arg(skipped);
    ShowMessage(text);
}

// Writes the length drawn on the schematic into the passport of each pipe whose stored length is
// zero, one server round trip at a time. The dataset operations must keep their order: close,
// call, open, test, edit, post, apply.
void AssignLengthsFromSchematic()
{
    if (!ShowRequest(QStringLiteral("Присвоение длин. Продолжить?")))
        return;
    const int base = ObjectsManadger->ActiveNetwork.Base;
    int written = 0, refused = 0;
    {
        TWaitScope wait;
        ObjectsManadger->CancelObjSelection();
        TClientDataSet &ds = DM->cdsUchastki;
        for (const TObjType type : LengthTypes(base)) {
            TSchemObjectsArr *arr = ObjectsManadger->Objects(type);
            // The keep-alive call comes at indexes 0, 500, 1000 and so on, so 1200 objects make
            // three calls. It stands before the cast, so objects that are passed over count
            // towards it too.
            for (int i = 0; arr && i < arr->Count(); ++i) {
                // the server keeps the connection of a long run
                if (i % 500 == 0)
                    DM->AppServer(QStringLiteral("IamLive"));
                auto *pipe = dynamic_cast<TPolyPixObject *>((*arr)[i]);
                if (!pipe)
                    continue;
                DM->cdsUchInfo.Close();
                ds.Close();
                // Declared inside the loop body, so its destructor runs at every continue as well
                // as after a write, and the next pipe starts from a fresh state.
                TCloseOnExit closing{ds};
                int id = pipe->Id(), object = ObjectsManadger->ActiveObject.Id, network = pipe->IdNetwork(), typeInd = pipe->GetTypeInd();
                DM->AppServer(QStringLiteral("Passport"), {VarRef(id), VarRef(object), VarRef(network), VarRef(typeInd)});
                ds.Open();
                // A pipe without a passport row is passed over and appears in neither counter.
                if (ds.Eof())
                    continue;
                // For Base 0 and 1 the length is kept in two fields, DlinaP and DlinaO. DlinaP
                // decides whether the pipe needs a length, and both then receive the same value;
                // the other networks have the single field Dlina.
                const char *field = base > 1 ? "Dlina" : "DlinaP";
                // A nonzero length is left as it is, so running the command again touches only the
                // pipes still at zero.
                if (ds.FieldByName(QString::fromLatin1(field)).AsFloat() != 0)
                    continue;
                const double length = pipe->GetDlina();
                ds.Edit();
                ds.FieldByName(QString::fromLatin1(field)).SetAsFloat(length);
                if (base <= 1)
                    ds.FieldByName(u"DlinaO").SetAsFloat(length);
                ds.Post();
                // Post changes only the local row; ApplyUpdates sends it on, and a result of 0
                // counts as written. A refusal is reported and the loop goes on to the next pipe.
                if (ds.ApplyUpdates(0) == 0) {
                    ++written;
                } else {
                    ++refused;
                    // A pipe without a caption is named by its id, so the message can still be
                    // traced to an element.
                    const QString cap = pipe->GetCaption().isEmpty() ? QString::number(pipe->Id()) : pipe->GetCaption();
                    AddMessageLine(QStringLiteral("Длина трубопровода \"%1\" не записана").arg(cap));
                }
            }
        }
        DM->cdsUchInfo.Close();
    }
    AddMessageLine(QStringLiteral("Присвоено длин: %1, не записано: %2").arg(written).arg(refused));
}

// Always asks about the active source: by is fixed at 1 and goes with the plain source id, so
// neither ProblemElementsBy nor the sign from ProblemScopeId plays a part here.
void GraphBoundaryReport()
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit closing{ds};
    int network = ObjectsManadger->ActiveNetwork.Id, by = 1, istok = ObjectsManadger->ActiveIstok.Id;
    DM->AppServer(QStringLiteral("GetProblemElements"), {VarRef(network), VarRef(by), VarRef(istok), 202});
    ds.Open();
    // With no rows the report stays silent, without even a heading. The closing object declared
    // above covers this return as well.
    if (ds.Eof())
        return;
    AddMsg(QStringLiteral("ТК и Узлы на границе графа"), lmtWarning);
    SetWaitProgressMax(ds.RecordCount());
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        StepWaitProgress(1);
        // The links carry the fixed type 3 instead of a type read from the row.
        AddMsg(QStringLiteral("%1: %2").arg(++n).arg(ds.FieldByName(u"Cod").AsString()), lmtText, true,
               new TMsgGlobObj(ds.FieldByName(u"ID").AsInteger(), 3));
    }
}
