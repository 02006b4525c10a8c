/*
 * Runs the heating, water, drainage, waste and electric calculations on the server and reports
 * their course in the message panel. A request goes through RequestFrame, which pauses the
 * synchronisation around it, then through its dialog and the lists of sources and networks to
 * RunPairs, which checks the data and calls the server for source after source. The options text
 * is built from the global ParamSet and from what the dialog stored, so the dialog has to finish
 * first. After a success the refresh triggers run and CalcColouring decides which view modes
 * change. InstallCalc ties these requests and the input-data windows to the main window's hooks.
 */
#include "calc/CalcRequests.h"
#include "calc/CalcHelpers.h"
#include "calc/DrainCalcParamsForm.h"
#include "calc/HVSCalcParamsForm.h"
#include "calc/RasElectroParamsForm.h"
#include "calc/SourceCTP.h"
#include "calc/SourceCTPDisp.h"
#include "calc/SourcePotrDisp.h"
#include "calc/SourceEdge.h"
#include "calc/SourceGOSTEdges.h"
#include "calc/SourcePeriods.h"
#include "calc/SourceProkl.h"
#include "calc/SourcePotrNew.h"
#include "calc/SourceDat.h"
#include "calc/SourceDrainUch.h"
#include "calc/StreamByRashod.h"
#include "calc/KadastrSource.h"
#include "calc/NagrsSource.h"
#include "calc/ProgressForm.h"
#include "calc/RasParamsForm.h"
#include "calc/RezhimForm.h"
#include "labels/VLLabelObject.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schematic/Msg.h"
#include "shell/CalcLinks.h"
#include "shell/CalcTriggers.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/ViewModes.h"
#include "model/EdgeObject.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Takes obj over in either case: it goes to the panel with the line, or is deleted here when there
// is no panel. A caller can pass a freshly made object and must not touch it afterwards.
void AddLine(const QString &text, TVLMsgType kind, bool child, TMsgGlobObj *obj = nullptr)
{
    if (MsgForm)
        MsgForm->AddMsg(text, kind, child, obj);
    else
        delete obj;
}

// The parent for the dialogs. Qt gives null when no window of the application is active, and the
// dialog then opens without a parent.
QWidget *RequestOwner() { return QApplication::activeWindow(); }

// The end of every request, whatever happened: no wait or progress window left (a call that
// failed never got its closing report), the synchronisation resumed.
void EndRequest()
{
    EndWait();
    // Deleting a null pointer does nothing, so a request that opened no progress window comes
    // through here as well.
    delete ProgressForm.data();
    ObjectsManadger->PauseSynhro(false);
}

// Pauses the synchronisation, runs work and calls EndRequest on both ways out. An early return
// inside work, such as a cancelled dialog, ends up at the normal EndRequest; an exception goes on
// to the caller after the cleanup.
template <class F>
void RequestFrame(F work)
{
    ObjectsManadger->PauseSynhro(true);
    try {
        work();
    } catch (...) {
        EndRequest();
        throw;
    }
    EndRequest();
}

// Applies the colouring a successful calculation of the kind asks for.
void ColourAfterCalc(int Kind)
{
    TObjectsManadger &om = *ObjectsManadger;
    // Waste (4) is coloured for the active subnetwork, so it needs an active TKO besides the
    // network.
    if (om.ActiveNetwork.Id <= 0 || (Kind == 4 && om.ActiveTKO.Id <= 0))
        return;
    // The decision is taken from the view modes as they stand now; no value means that nothing is
    // changed or redrawn.
    const std::optional<TCalcColouring> c = CalcColouring(Kind, om.ActiveNetwork.Base, PotrModes, UchModes, TKOModes);
    if (!c)
        return;
    // Waste has a view-mode set of its own. The view is updated even when that set stays as it
    // was, because the results under it are new.
    if (Kind == 4) {
        if (c->TKO)
            SetViewModes(TKOModes, *c->TKO);
        UpdateViewModes();
        return;
    }
    // A null pointer stands for "leave this set alone". The pointers lead into c, which lives
    // until the call returns.
    ReapplyViewModes(c->Potr ? &*c->Potr : nullptr, c->Uch ? &*c->Uch : nullptr);
}

// The data check (unless skipped), the server's calculation, its result's line, the closing line
// and the labels, for every source and network; true when a calculation succeeded. call runs the
// calculation of the index-th source of the list on a network and gives its result code.
bool RunPairs(const TIstArray &ists, const TNetArray &nets, bool check, int TeploKoefID,
              const std::function<int(const TIst &, const TCalcNetworkRec &, int)> &call, const std::function<QString(int)> &resultText)
{
    // One successful pair is enough for true, so the refresh and the colouring follow even when
    // other pairs failed.
    bool success = false;
    for (int i = 0; i < ists.size(); ++i) {
        const TIst &ist = ists[i];
        AddLine(QStringLiteral("Расчет: ") + ist.Cap, lmtText, false);
        for (const TCalcNetworkRec &net : nets) {
            AddLine(QStringLiteral("Тип сетей: ") + net.Cap, lmtText, true);
            // Errors found in the data skip this network: no calculation, no closing line and no
            // label update for it. The loop goes on with the next network, and the source still
            // gets its closing line.
            if (check && CheckCalcData(ist.Id, ist.Cap, net.Id, net.Base, TeploKoefID))
                continue;
            // The index goes along because the heating options differ between the first source and
            // the later ones.
            const int code = call(ist, net, i);
            // Zero is success. A nonzero code with an empty text adds no error line: with
            // TeploResultText, code 2 gives a message while code 3 leaves just the closing line
            // below.
            if (code == 0)
                success = true;
            else if (!resultText(code).isEmpty())
                AddLine(resultText(code), lmtError, true);
            AddLine(QStringLiteral("Окончание расчета сетей: ") + net.Cap, lmtText, true);
            // The labels are renewed after a failed calculation too, since the code is not asked
            // here.
            if (TLabelsManadger *lm = MainLabelsManadger())
                lm->UpdateByIstok(ist.Id, net.Id);
        }
        AddLine(QStringLiteral("Окончание расчета: ") + ist.Cap, lmtText, false);
    }
    return success;
}

// A request of the water, drainage, waste or electric network: the active source only, the
// server method's arguments (IdIstok, IdNetwork, Options, Mode).
struct TKindRequest
{
    // The name of the server method that gets the four arguments.
    QString method;
    // An empty function means that there is no dialog and the request goes straight on.
    std::function<bool()> dialog;     // false: cancelled
    // Called anew for each source and network, after the dialog, so it can read variables that the
    // dialog filled.
    std::function<QString()> options;
    // An empty text for a code means that no error line is written.
    std::function<QString(int)> resultText;
    std::function<void()> colour;     // after a success
    // Allows the line about the summer mode; it still depends on the setting and on the network's
    // Base.
    bool summerLine = false;
    // Whether CheckCalcData runs before the calculation; the waste request turns it off.
    bool check = true;
};

// The common course of the four kinds other than heating. The functions in k are called before
// this returns, so they may hold references to the caller's local variables.
void RunKindRequest(int Mode, const TKindRequest &k)
{
    RequestFrame([&] {
        const TObjectsManadger &om = *ObjectsManadger;
        // Only the active source is calculated: without it there is nothing to send.
        if (om.ActiveIstok.Id <= 0) {
            ShowMessage(QStringLiteral("Не выбран активный источник!"));
            return;
        }
        // A cancelled dialog leaves before the panel is cleared, so the messages of the previous
        // calculation stay readable.
        if (k.dialog && !k.dialog())
            return;
        TIstArray ists;
        // Kind 0 gives exactly one source, the active one, whose Id was checked above.
        GetCalcIstoks(ists, 0);
        if (MsgForm)
            MsgForm->ClearMsg();
        if (k.summerLine && ParamSet.Raschet.LetRezhim && om.ActiveNetwork.Base != 3)
            AddLine(QStringLiteral("Для расчета используется ЛЕТНИЙ РЕЖИМ"), lmtText, false);
        TNetArray nets;
        GetCalcNetworks(nets);
        const bool success = RunPairs(ists, nets, k.check, 0, [&](const TIst &ist, const TCalcNetworkRec &net, int) {
            // ist and net are const, so their values are copied into variables of this call for
            // VarRef.
            int id = ist.Id, network = net.Id, mode = Mode;
            QString options = k.options();
            return DM->AppServer(k.method, {VarRef(id), VarRef(network), VarRef(options), VarRef(mode)}).toInt();
        }, k.resultText);
        // Once after the whole run, not after each pair: the refresh comes first, then the
        // colouring if the kind has one.
        if (success) {
            CalcTriggers.Process();
            if (k.colour)
                k.colour();
        }
    });
}

} // namespace

// Any nonzero code gives the same message. The empty text for 0 follows the rule of RunPairs,
// where empty means no error line.
QString DrainResultText(int Code)
{
    return Code == 0 ? QString() : QStringLiteral("Расчет не проведен!");
}

// Builds "name=value" pairs separated by a comma and a blank; a number must therefore not carry a
// decimal comma. Switches are written only when they are on: day 0, hour 1 and IsUse give
// "Dol_Poter=…, aDay=0, Ras_Tochnost=…, aTime=1, IsUse=1", and with IsUse off the last pair is
// absent.
QString HVSOptionsText(int aDay, int aTime, bool IsUse, bool WithPGidr)
{
    const TRaschetParams &r = ParamSet.Raschet;
    QString s = QStringLiteral("Dol_Poter=") + FloatToPointStr(r.Dol_Poter) + QStringLiteral(", aDay=") + QString::number(aDay)
                + QStringLiteral(", Ras_Tochnost=") + FloatToPointStr(r.Ras_Tochnost) + QStringLiteral(", aTime=") + QString::number(aTime);
    if (IsUse)
        s += QStringLiteral(", IsUse=1");
    if (WithPGidr)
        s += QStringLiteral(", WithPGidr=1");
    if (r.IsCalcRUtech)
        s += QStringLiteral(", IsCalcRUtech=1, UtechKoef=") + FloatToPointStr(r.UtechKoef);
    return s;
}

// Drainage has its own precision and loss settings, yet they are sent under the same names as
// those of water: DrainRas_Tochnost goes out as Ras_Tochnost and Drain_Dol_Poter as Dol_Poter.
QString DrainOptionsText(int aDay, int aTime, bool IsUse)
{
    const TRaschetParams &r = ParamSet.Raschet;
    QString s = QStringLiteral("Ras_Tochnost=") + FloatToPointStr(r.DrainRas_Tochnost) + QStringLiteral(", aDay=") + QString::number(aDay)
                + QStringLiteral(", Dol_Poter=") + FloatToPointStr(r.Drain_Dol_Poter) + QStringLiteral(", aTime=") + QString::number(aTime)
                + QStringLiteral(", Temper=") + QString::number(r.DrainTemper);
    if (r.DrainSaveVisotu)
        s += QStringLiteral(", SaveVisotu=1");
    if (IsUse)
        s += QStringLiteral(", IsUse=1");
    return s;
}

// The pairs here are separated by a comma without a blank, unlike the other options texts.
// DefKabel and DefProvod come from ParamSet, so the dialog's choice has to be stored there before
// this is called.
QString ElectroOptionsText(const QString &UClasses, int LineKZ)
{
    const TElectroRaschetParams &r = ParamSet.ElectroRaschet;
    return QStringLiteral("Ras_Tochnost=") + FloatToPointStr(r.Ras_Tochnost) + QStringLiteral(",UClasses=") + UClasses
           + QStringLiteral(",LineKZ=") + QString::number(LineKZ) + QStringLiteral(",DefKabel=") + QString::number(r.DefKabel)
           + QStringLiteral(",DefProvod=") + QString::number(r.DefProvod);
}

void RunRaschetHVS(int Mode)
{
    // The dialog function writes these variables and the options function reads them, both by
    // reference; they outlive the request because RunKindRequest returns first.
    int day = 0, hour = 1;
    bool isUse = false, gidr = false;
    RunKindRequest(Mode, {QStringLiteral("DoRaschetHVS"),
                          [&] {
                              THVSCalcParamsForm dlg(RequestOwner());
                              // 1 is the Accepted result of a Qt dialog.
                              if (dlg.exec() != 1)
                                  return false;
                              ReadKoef(dlg.Koef, day, hour, isUse);
                              gidr = dlg.WithPGidrCB->isChecked();
                              return true;
                          },
                          [&] { return HVSOptionsText(day, hour, isUse, gidr); }, TeploResultText,
                          [] { ColourAfterCalc(2); }, true, true});
}

// Works like the water request, with the check but without the summer line; its options carry no
// hydraulic switch.
void RunRaschetDrain(int Mode)
{
    int day = 0, hour = 1;
    bool isUse = false;
    RunKindRequest(Mode, {QStringLiteral("DoRaschetDrain"),
                          [&] {
                              TDrainCalcParamsForm dlg(RequestOwner());
                              if (dlg.exec() != 1)
                                  return false;
                              ReadKoef(dlg.Koef, day, hour, isUse);
                              return true;
                          },
                          [&] { return DrainOptionsText(day, hour, isUse); }, DrainResultText, [] { ColourAfterCalc(3); }, false, true});
}

// Has no dialog and skips the data check. The subnetwork is read from the active TKO when the
// options text is built.
void RunRaschetOthodu(int Mode)
{
    RunKindRequest(Mode, {QStringLiteral("DoRaschetOthodu"), nullptr,
                          [] { return QStringLiteral("SubNet=") + QString::number(ObjectsManadger->ActiveTKO.Id); }, DrainResultText,
                          [] { ColourAfterCalc(4); }, false, false});
}

void RunRaschetElectro(int Mode, int LineKZ)
{
    // The chosen classes travel in this variable, while the default cable and wire travel through
    // ParamSet.
    QString uclasses;
    RunKindRequest(Mode, {QStringLiteral("DoRaschetElectro"),
                          [&] {
                              TRasElectroParamsForm dlg(RequestOwner());
                              // This dialog reports the go-ahead with 6, not with 1 as the water
                              // and drainage dialogs do.
                              if (dlg.exec() != 6)
                                  return false;
                              dlg.UClassIdsStr(uclasses);
                              // ElectroOptionsText reads these two settings from ParamSet. They
                              // keep the chosen values after the request.
                              ParamSet.ElectroRaschet.DefKabel = dlg.SelDefKabel();
                              ParamSet.ElectroRaschet.DefProvod = dlg.SelDefProvod();
                              return true;
                          },
                          [&] { return ElectroOptionsText(uclasses, LineKZ); }, DrainResultText, nullptr, false, true});
}

// Serves heating and water alike. Codes without a text of their own, 0 among them, give an empty
// string, for which RunPairs writes no error line.
QString TeploResultText(int Code)
{
    switch (Code) {
    case 1: return QStringLiteral("Не сформирован график отпуска теплоты");
    case 2: return QStringLiteral("Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!");
    default: return {};
    }
}

// The first block is sent in any case; the switches after it are added only under their
// conditions, so an absent name means "off".
QString TeploOptionsText(int TeploKoefID, const QString &NaznIds, bool NotFirstSource)
{
    const TRaschetParams &r = ParamSet.Raschet;
    const auto f = [](double v) { return FloatToPointStr(v); };
    QString s = QStringLiteral("Temp=") + f(TempRezhim.Tn) + QStringLiteral(", Ras_Tochnost=") + f(r.Ras_Tochnost)
                + QStringLiteral(", Dol_Poter=") + f(r.Dol_Poter) + QStringLiteral(", TeploKoefID=") + QString::number(TeploKoefID)
                + QStringLiteral(", MaxNapor=") + f(r.MaxNapor) + QStringLiteral(", MinSoplo=") + f(r.MinSoplo)
                + QStringLiteral(", MinShaiba=") + f(r.MinShaiba) + QStringLiteral(", TempGVS_obr=") + f(r.TempGVSpar_obr)
                + QStringLiteral(", TempHVZ=") + f(r.TempHolZ) + QStringLiteral(", TempHVL=") + f(r.TempHolL)
                + QStringLiteral(", NaznIds=") + NaznIds;
    // The precision and the kind of the heat losses are sent only together with the temperature
    // drop switch.
    if (ParamSet.RasPoteri.PadTemp)
        s += QStringLiteral(", IsPadTemp=1, Ras_TeploTochnost=") + f(ParamSet.RasPoteri.RasTeploPoteri_Tochnost)
             + QStringLiteral(", TeploPoteriType=") + QString::number(ParamSet.TeploPoteri.TeploPoteriType);
    if (r.SaveSchemResults)
        s += QStringLiteral(", SaveSchemResults=1");
    if (r.LetRezhim)
        s += QStringLiteral(", LetRezhim=1");
    if (r.ZedoDiams)
        s += QStringLiteral(", ZedoDiams=1");
    // The sense is reversed here: the option names the new method and is written when the old one
    // is not chosen.
    if (!r.OldElevMethod)
        s += QStringLiteral(", IsNewElevMethod=1");
    if (r.MainAndPodpor)
        s += QStringLiteral(", UnionShaibu=1");
    if (r.IsCalcRUtech)
        s += QStringLiteral(", IsCalcRUtech=1, UtechKoef=") + f(r.UtechKoef);
    // Applies from the second source on, when the active source is calculated with its dependants.
    // With a list of three sources, index 0 goes without the option and indexes 1 and 2 carry it.
    if (NotFirstSource && r.CalcIsts == 1 && r.ParentKontParams)
        s += QStringLiteral(", CTP_Params=1");
    return s;
}

// Appends to List without clearing it, so the active source put there by the caller stays first.
void AddIstokChilds(int IdIstok, TIstArray &List)
{
    TClientDataSet &ds = DM->cdsSpisok;
    // cdsSpisok is shared, so what an earlier reader left open is closed before the server call.
    ds.Close();
    DM->AppServer(QStringLiteral("GetIstokChilds"), {IdIstok, 0, 0});
    ds.Open();
    TField &id = ds.FieldByName(QStringLiteral("Id"));
    TField &cap = ds.FieldByName(QStringLiteral("Caption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        List.append({id.AsInteger(), cap.AsString()});
    ds.Close();
}

// Starts from an empty list. An unknown Kind leaves it empty, and RunPairs then does nothing and
// returns false.
void GetCalcIstoks(TIstArray &List, int Kind)
{
    List.clear();
    const TObjectsManadger &om = *ObjectsManadger;
    switch (Kind) {
    case 0: List.append({om.ActiveIstok.Id, om.ActiveIstok.Caption}); break;
    case 1:
        List.append({om.ActiveIstok.Id, om.ActiveIstok.Caption});
        // Dependants are looked up on networks with Base below 3 and after the user agrees. A
        // refusal drops just the dependants: the active source stays in the list and is
        // calculated.
        if (om.ActiveNetwork.Base < 3 && ShowRequest(QStringLiteral("Расчет зависимых источников теплоснабжения. Продолжить?"))) {
            // The wait window is not hidden here; at the latest EndRequest closes it when the
            // request ends.
            ShowWait();
            AddIstokChilds(om.ActiveIstok.Id, List);
        }
        break;
    case 2:
        for (const TIstokRec &r : om.GetIstoks(2, om.ActiveIstok))
            List.append({r.Id, r.Cap});
        // The message explains why nothing follows: the empty list goes on through the request
        // without a server calculation.
        if (List.isEmpty())
            ShowMessage(QStringLiteral("Нет выделенных источников!"));
        break;
    default: break;
    }
}

// Gives a list of exactly one network, the active one; the assignment replaces whatever the list
// held.
void GetCalcNetworks(TNetArray &Nets)
{
    const auto &n = ObjectsManadger->ActiveNetwork;
    Nets = {{n.Id, n.Caption, n.Base}};
}

bool CheckCalcData(int IdIstok, const QString &IstokCap, int IdNetwork, int NetBase, int TeploKoefID)
{
    // Written inside the lambda and returned after WithWaitOn has closed the dataset and hidden
    // the window.
    bool found = false;
    TClientDataSet &ds = DM->cdsDop;
    WithWaitOn(ds, [&] {
        // Lets the wait window paint itself before the server call blocks this thread.
        QCoreApplication::processEvents();
        AddLine(QStringLiteral("Проверка исходных данных: ") + IstokCap, lmtWarning, true);
        // The diameters are checked unless ZedoDiams is set, hence the negation.
        QJsonObject o{{QStringLiteral("CheckDiams"), !ParamSet.Raschet.ZedoDiams}};
        // The coefficient is passed on for networks with Base 0 or 1; for the others the key is
        // absent from the JSON.
        if (ObjectsManadger->ActiveNetwork.Base < 2)
            o.insert(QStringLiteral("IdTeplKoef"), TeploKoefID);
        ds.Close();
        int ist = IdIstok, net = IdNetwork, base = NetBase;
        found = DM->AppServer(QStringLiteral("FindDataErrors"), {VarRef(ist), VarRef(net), VarRef(base),
                                                               QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))})
                    .toBool();
        // Leaves just the lambda: WithWaitOn still tidies up, and the function returns false,
        // which lets the calculation run.
        if (!found)
            return;
        // Opens the message panel so that the errors are seen. The action is a toggle, so
        // triggering it while checked would close the panel.
        if (QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acMsgForm")) : nullptr; a && !a->isChecked())
            a->trigger();
        ds.Open();
        SetWaitProgressMax(ds.RecordCount());
        TField &type = ds.FieldByName(QStringLiteral("ErrObjType"));
        TField &id = ds.FieldByName(QStringLiteral("ErrIdObj"));
        TField &msg = ds.FieldByName(QStringLiteral("Msg"));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            // The object ties the line to the faulty element by its id and type; AddLine takes it
            // over.
            AddLine(msg.AsString(), lmtText, true, new TMsgGlobObj(id.AsInteger(), type.AsInteger()));
        }
        // Counted while the dataset is still open; WithWaitOn closes it after the lambda.
        AddLine(QStringLiteral("ВСЕГО ОШИБОК: ") + QString::number(ds.RecordCount()), lmtWarning, true);
    });
    return found;
}

// Follows the same course as RunKindRequest, but the sources depend on the settings, the server
// arguments stand in another order, and the settings may be put back at the end.
void RunRaschetTeplo(int Mode, int TeploKoefID)
{
    // Declared outside the try block, so that both the normal end and the handler can see what the
    // dialog asked for. It stays false after a cancelled dialog, and nothing is restored then.
    bool backSettings = false;
    try {
        RequestFrame([&] {
            const TObjectsManadger &om = *ObjectsManadger;
            // With CalcIsts 2 the selected sources are calculated, so an active one is not
            // required.
            if (om.ActiveIstok.Id <= 0 && ParamSet.Raschet.CalcIsts < 2) {
                ShowMessage(QStringLiteral("Не выбран активный источник!"));
                return;
            }
            QString naznIds;
            {
                // The inner block destroys the dialog before the calculation starts; what is
                // needed later is copied out of it first.
                TRasParamsForm dlg(RequestOwner());
                if (dlg.exec() != 6)
                    return;
                backSettings = dlg.BackSettings;
                dlg.NaznIdsStr(naznIds);
            }
            TIstArray ists;
            // CalcIsts is read again, after the dialog, and not kept from the check above.
            GetCalcIstoks(ists, ParamSet.Raschet.CalcIsts);
            if (MsgForm)
                MsgForm->ClearMsg();
            if (ParamSet.Raschet.LetRezhim && om.ActiveNetwork.Base != 3)
                AddLine(QStringLiteral("Для расчета используется ЛЕТНИЙ РЕЖИМ"), lmtText, false);
            TNetArray nets;
            GetCalcNetworks(nets);
            const bool success = RunPairs(ists, nets, true, TeploKoefID, [&](const TIst &ist, const TCalcNetworkRec &net, int i) {
                int id = ist.Id, network = net.Id, mode = Mode;
                // i > 0 marks a source after the first. The fifth server argument, reserved, is
                // sent as an empty string.
                QString options = TeploOptionsText(TeploKoefID, naznIds, i > 0), reserved;
                return DM->AppServer(QStringLiteral("DoRaschetTeploSet"), {VarRef(id), VarRef(network), VarRef(mode), VarRef(options), VarRef(reserved)})
                    .toInt();
            }, TeploResultText);
            if (success) {
                CalcTriggers.Process();
                ColourAfterCalc(0);
            }
        });
    } catch (...) {
        // The settings go back only after RequestFrame has ended, because TeploOptionsText reads
        // them for each source during the run.
        if (backSettings)
            RestoreRasSettings();
        throw;
    }
    if (backSettings)
        RestoreRasSettings();
}

// Connects this module to the main window: makers of windows by class name, menu actions, and the
// calculation functions that other modules call through CalcLinks and EdgeLinks.
void InstallCalc()
{
    // The input-data windows: the main window's table commands create them by class name, set
    // the table type of a new one and fill it.
    const auto fill = [](QWidget *Form, int TableType, int) {
        // A window of another class is left untouched. The table type has to be set before
        // FillGrid, which fills the table for it.
        if (auto *f = qobject_cast<TSourceDatForm *>(Form)) {
            f->SetTableType(TableType);
            f->FillGrid();
        }
    };
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceDatForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceDatForm(Owner); }, fill});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceUchForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceUchForm(Owner); }, fill});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceDrainUchForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSourceDrainUchForm(Owner); }, fill});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourcePotrNewForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSourcePotrNewForm(Owner); }, fill});
    // the life periods' window keeps its own table type
    MainHooks.WindowMakers.insert(QStringLiteral("TSourcePeriodsForm"), {[](QWidget *Owner) -> QWidget * { return new TSourcePeriodsForm(Owner); },
                                                                         [](QWidget *Form, int, int) {
                                                                             if (auto *f = qobject_cast<TSourcePeriodsForm *>(Form))
                                                                                 f->FillGrid();
                                                                         }});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceProklForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceProklForm(Owner); }, fill});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceEdgeForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceEdgeForm(Owner); }, fill});
    // the internal-scheme tables list the schemes of the owner kind the command names
    const auto fillSchem = [](QWidget *Form, int TableType, int ParentType) {
        if (auto *f = qobject_cast<TSourceGOSTElemsForm *>(Form)) {
            // Table type and owner kind both come before FillGrid. A ParentType that is no valid
            // object type falls back to obTKam.
            f->SetTableType(TableType);
            f->SetParentType(IsValidObjType(ParentType) ? TObjType(ParentType) : obTKam);
            f->FillGrid();
        }
    };
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceGOSTElemsForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSourceGOSTElemsForm(Owner); }, fillSchem});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceGOSTEdgesForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSourceGOSTEdgesForm(Owner); }, fillSchem});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceCTPForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceCTPForm(Owner); }, fill});
    // The load summaries fill when they are opened.
    const auto fillSummary = [](QWidget *Form, int, int) {
        // Shared by the two summary windows through their common base class. A failure while
        // filling is shown to the user and not passed to the command that opened the window.
        if (auto *f = qobject_cast<TLoadSummaryForm *>(Form))
            RunShowingErrors([f] { f->FillGrid(); });
    };
    MainHooks.WindowMakers.insert(QStringLiteral("TKadastrSourceForm"), {[](QWidget *Owner) -> QWidget * { return new TKadastrSourceForm(Owner); },
                                                                         fillSummary});
    MainHooks.WindowMakers.insert(QStringLiteral("TNagrsSourceForm"), {[](QWidget *Owner) -> QWidget * { return new TNagrsSourceForm(Owner); },
                                                                       fillSummary});
    // The device readings load when the user asks, for the date the user picks.
    MainHooks.WindowMakers.insert(QStringLiteral("TSourceCTPDispForm"), {[](QWidget *Owner) -> QWidget * { return new TSourceCTPDispForm(Owner); },
                                                                         [](QWidget *, int, int) {}});
    MainHooks.WindowMakers.insert(QStringLiteral("TSourcePotrDispForm"), {[](QWidget *Owner) -> QWidget * { return new TSourcePotrDispForm(Owner); },
                                                                          [](QWidget *, int, int) {}});
    MainHooks.Actions.insert(QStringLiteral("acStreamByRashod"), [] { RunShowingErrors(StreamByRashod); });
    // Assigned without an error-showing wrapper: an exception reaches the caller, after
    // RequestFrame has cleaned up.
    CalcLinks.RunRaschetTeplo = RunRaschetTeplo;
    CalcLinks.RunRaschetHVS = RunRaschetHVS;
    CalcLinks.RunRaschetDrain = RunRaschetDrain;
    CalcLinks.RunRaschetOthodu = RunRaschetOthodu;
    CalcLinks.RunRaschetElectro = RunRaschetElectro;
    CalcLinks.OpenTempGraph = [](int IdIstok, int IdKontur, int IdNetwork) {
        RunShowingErrors([&] { ShowRezhimForm(IdIstok, IdKontur, IdNetwork); });
    };
    // A line's "Короткое замыкание" (from its menu: a failure is shown, not passed on).
    EdgeLinks.RunRaschetElectro = [](int Mode, int LineKZ) { RunShowingErrors([&] { RunRaschetElectro(Mode, LineKZ); }); };
    // Keeps the temperature that TeploOptionsText later sends as Temp.
    MainHooks.SetOutdoorTemperature = [](double Tn) { TempRezhim.Tn = Tn; };
    MainHooks.CalcTempRezhim = [](TClientDataSet &Row, double Temp, bool IsInfo) {
        // Without an objects manager both ids become 0.
        TempRezhim.IdIstok = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0;
        TempRezhim.IdNetwork = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        TempRezhim.Tn = Temp;
        // An empty Row means that no schedule is given. The ids and the temperature above are
        // already stored when this is thrown.
        if (Row.RecordCount() == 0)
            throw ETextError(QStringLiteral("Для текущего источника не задан температурный график"));
        TempRezhim.Calc(Row, Temp, IsInfo);
    };
}

// Works on its arguments alone and changes no view mode itself. A set is replaced when it contains
// its nil member or, for some kinds, when it does not suit the network's Base.
std::optional<TCalcColouring> CalcColouring(int Kind, int Base, const TViewsTypesSet &Potr, const TViewsTypesSet &Uch, const TViewsTypesSet &TKO)
{
    TCalcColouring c;
    const TViewsTypesSet losses{uHydroPoteri};
    // The sections switch to losses when no colouring is chosen for them; waste does not touch
    // them.
    if (Kind != 4 && Uch.Contains(uNil))
        c.Uch = losses;
    switch (Kind) {
    case 0:
    case 1:
        // On Base 0, {pKoefHVS} becomes {pKoefOtop}; on Base 1, {pKoefOtop} becomes
        // {pKoefGVSdros}, while a set that already has pKoefGVSdros stays. On another Base, {pNil}
        // gives an empty set, which is still a given set and replaces the old one.
        if (Potr.Contains(pNil) || (Base == 1 && !Potr.Contains(pKoefGVSdros))
            || (Base == 0 && (Potr.Contains(pKoefHVS) || Potr.Contains(pKoefGVSdros))))
            c.Potr = Base == 0 ? TViewsTypesSet{pKoefOtop} : Base == 1 ? TViewsTypesSet{pKoefGVSdros} : TViewsTypesSet{};
        return c;
    case 2:
        // Base 2 insists on pKoefHVS; on another Base a chosen mode is kept and just pNil is
        // replaced.
        if (Potr.Contains(pNil) || (Base == 2 && !Potr.Contains(pKoefHVS)))
            c.Potr = TViewsTypesSet{pKoefHVS};
        return c;
    case 3:
        if (Potr.Contains(pNil))
            c.Potr = TViewsTypesSet{pUrovenObr};
        return c;
    case 4:
        if (TKO.Contains(tkoNil))
            c.TKO = TViewsTypesSet{tkoBalance};
        return c;
    default:
        // No value differs from a colouring without sets: ColourAfterCalc returns at once here,
        // while for the latter it still reapplies the modes. The Uch set above is dropped with it.
        return std::nullopt;
    }
}
