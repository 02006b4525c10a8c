// The main window's calculation commands: "Поверочный" and "Наладочный" by the active network's
// kind, "Температурный график", "Установить расчетную температуру".
#include "app/MainCForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/Ribbon.h"
#include "schematic/Msg.h"
#include "shell/CalcLinks.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

// Runs the calculation and temperature-schedule commands against the state kept by the objects
// manager: the active network's base picks the calculation or schedule window, and the active
// source supplies the ids. The calculations and windows are routines installed in CalcLinks, and a
// command whose routine is not installed there does nothing. Both schedule commands first request
// IstokNetworkParams into a shared dataset of DM and stop when it comes back without rows.
void TMainCForm::WireCalcActions()
{
    WireAction(QStringLiteral("acDoRaschet"), [this] { RunShowingErrors([this] { acDoRaschetExecute(1); }); });
    WireAction(QStringLiteral("acDoNaladka"), [this] { RunShowingErrors([this] { acDoRaschetExecute(2); }); });
    WireAction(QStringLiteral("acTempRezhim"), [this] { RunShowingErrors([this] { acTempRezhimExecute(); }); });
    WireAction(QStringLiteral("acSetCalcTemper"), [this] { RunShowingErrors([this] { acSetCalcTemperExecute(); }); });
}

// Bases 0 to 3 pass on whichever Mode the command gave, while bases 4 and 5 answer to mode 1
// alone. So base 2 with mode 2 calls RunRaschetHVS(2), and base 4 with mode 2 does nothing.
void TMainCForm::acDoRaschetExecute(int Mode)
{
    // Used by the heat calculation of bases 0 and 1 only. With nothing selected, the invalid
    // QVariant converts to 0.
    const int koef = TeploKoefCB->currentData().toInt();
    switch (ObjectsManadger->ActiveNetwork.Base) {
    case 0:
    case 1:
        if (CalcLinks.RunRaschetTeplo)
            CalcLinks.RunRaschetTeplo(Mode, koef);
        break;
    case 2:
        if (CalcLinks.RunRaschetHVS)
            CalcLinks.RunRaschetHVS(Mode);
        break;
    case 3:
        if (CalcLinks.RunRaschetDrain)
            CalcLinks.RunRaschetDrain(Mode);
        break;
    case 4:
        if (Mode == 1 && CalcLinks.RunRaschetOthodu)
            CalcLinks.RunRaschetOthodu(Mode);
        break;
    case 5:
        if (Mode == 1 && CalcLinks.RunRaschetElectro)
            CalcLinks.RunRaschetElectro(Mode, 0);
        break;
    default: break;
    }
}

void TMainCForm::acTempRezhimExecute()
{
    const TObjectsManadger &om = *ObjectsManadger;
    if (om.ActiveIstok.Id <= 0 || om.ActiveNetwork.Id <= 0)
        return;
    // The element itself is needed for its contour id, so a source that is not among the loaded
    // elements ends the command silently.
    const TObjTypeParams &type = om.GetObjsArray(om.ActiveIstok.aType);
    const TSchemObject *ist = type.ObjectsArr ? type.ObjectsArr->Find(om.ActiveIstok.Id) : nullptr;
    if (!ist)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    int network = om.ActiveNetwork.Id;
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {ist->Id(), VarRef(network), 0, 9});
    ds.Open();
    // The rows only prove that parameters exist; the dataset is closed again before any window
    // opens.
    const bool rows = ds.RecordCount() > 0;
    ds.Close();
    if (!rows)
        return;
    if (om.ActiveNetwork.Base == 0) {
        if (CalcLinks.OpenTempGraph)
            CalcLinks.OpenTempGraph(ist->Id(), ist->IdKontur(), om.ActiveNetwork.Id);
        // When the schedule in memory belongs to this same source, it is recalculated for the
        // temperature it already holds.
        if (TempRezhim.IdIstok == ist->Id())
            TempRezhim.Update(TempRezhim.Tn);
    } else if (om.ActiveNetwork.Base == 1 && CalcLinks.OpenGVSTemp) {
        CalcLinks.OpenGVSTemp(ist->Id(), ist->IdKontur(), om.ActiveNetwork.Id);
    }
}

void TMainCForm::acSetCalcTemperExecute()
{
    const TObjectsManadger &om = *ObjectsManadger;
    if (om.ActiveIstok.Id <= 0) {
        ShowMessage(QStringLiteral("Нет активного источника!"));
        return;
    }
    // The first item counts as no layer, and so does an empty selector, whose index is -1.
    if (NetworksCB->currentIndex() <= 0) {
        ShowMessage(QStringLiteral("Необходимо перейти в один из коммуникационных слоев!"));
        return;
    }
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    int istok = om.ActiveIstok.Id;
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {VarRef(istok), NetworksCB->currentData().toInt(), 0, 50});
    ds.Open();
    if (ds.RecordCount() == 0) {
        ds.Close();
        ShowMessage(QStringLiteral("Для текущего источника не задан температурный график"));
        return;
    }
    QAction *a = Action(QStringLiteral("acSetCalcTemper"));
    double t = 0;
    // The action's Tag remembers which temperature is in use. Tag 1 goes back to 0 and takes
    // Tnvoz; 0, or a Tag not set yet, becomes 1 and takes Tnvoz_ns. The status tip then names the
    // switch that the next click will make.
    if (a->property("Tag").toInt() == 1) {
        a->setProperty("Tag", 0);
        a->setProperty("ImageIndex", 34);
        a->setStatusTip(QStringLiteral("Перейти на температуру воздуха в точке излома (для нижней срезки)"));
        t = ds.FieldByName(QStringLiteral("Tnvoz")).AsFloat();
    } else {
        a->setProperty("Tag", 1);
        a->setProperty("ImageIndex", 35);
        a->setStatusTip(QStringLiteral("Перейти на температуру воздуха в крайней точке"));
        t = ds.FieldByName(QStringLiteral("Tnvoz_ns")).AsFloat();
    }
    // Built from the status tip, so it has to follow the change above.
    a->setToolTip(TRibbon::ScreenTip(a->text(), a->statusTip()));
    TemperEdit->setText(QLocale().toString(t));
    // The dataset must still be open here, because the schedule hook receives it. A failure
    // becomes a message-panel line, and the close below is still reached.
    try {
        CallHook(MainHooks.SetOutdoorTemperature, t);
        CallHook(MainHooks.CalcTempRezhim, ds, t, true);
    } catch (const std::exception &) {
        if (MsgForm)
            MsgForm->AddMsg(QStringLiteral("Ошибка вычисления параметров температурного режима для текущего источника!"), lmtError);
    }
    ds.Close();
}
