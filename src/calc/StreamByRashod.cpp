/*
 * Reverses the scheme edges whose stored flow is negative. The checks on source and network kind
 * and the question come before any data is read. The rows come from the shared dataset of the data
 * module; the ids are copied out and the dataset closed before the edges are turned and saved one
 * by one. The closing messages wait until the busy scope has ended.
 */
#include "calc/StreamByRashod.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QVector>

namespace {

// The result set, the flow field and the pipe kind of a network kind; false for other kinds.
struct TFlowSet
{
    int Set;
    const char *Field;
    TObjType Pipe;
};

bool FlowSetOfBase(int Base, TFlowSet &Out)
{
    // Kinds 0 and 1 share one result set and pipe kind. Kind 2, for example, reads field Rashod of
    // set 1210 and turns obHVSTruba pipes.
    switch (Base) {
    case 0:
    case 1: Out = {1200, "RashodP", obTruba}; return true;
    case 2: Out = {1210, "Rashod", obHVSTruba}; return true;
    case 3: Out = {1220, "Rashod", obDrTruba}; return true;
    default: return false;
    }
}

} // namespace

void StreamByRashod()
{
    TObjectsManadger &om = *ObjectsManadger;
    if (om.ActiveIstok.Id < 1) {
        ShowMessage(QStringLiteral("Не выбран активный источник!"));
        return;
    }
    TFlowSet set{};
    if (!FlowSetOfBase(om.ActiveNetwork.Base, set)) {
        ShowMessage(QStringLiteral("Корректировка направлений по расходу выполняется только для сетей теплоснабжения, водоснабжения и "
                                   "водоотведения!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Корректировка топологии согласно результатам расчета! Продолжить?")))
        return;
    QVector<int> ids;
    // Keeps two outcomes apart after the dataset is closed: no result rows at all, and rows of
    // which none has a negative flow.
    bool rows = false;
    {
        TWaitScope wait;
        TClientDataSet &ds = DM->cdsLoadSchem;
        TCloseOnExit closing{ds};
        ds.Close();
        int object = om.ActiveObject.Id, network = om.ActiveNetwork.Id, istok = om.ActiveIstok.Id, ispDiam = ParamSet.Tables.IspDiam;
        DM->AppServer(QStringLiteral("ResultsDat"), {0, VarRef(object), VarRef(network), VarRef(istok), VarRef(ispDiam), set.Set});
        ds.Open();
        rows = ds.RecordCount() > 0;
        if (rows) {
            TField &id = ds.FieldByName(QStringLiteral("Id")), &flow = ds.FieldByName(QString::fromLatin1(set.Field));
            for (ds.First(); !ds.Eof(); ds.Next())
                if (flow.AsFloat() < 0)
                    ids << id.AsInteger();
        }
        ds.Close();
        const TObjTypeParams &pipes = om.GetObjsArray(set.Pipe);
        // An id that is not among the loaded pipes, or whose object is not an edge, is passed over
        // without a message.
        for (int pipeId : ids) {
            auto *edge = pipes.ObjectsArr ? dynamic_cast<TEdgeObject *>(pipes.ObjectsArr->Find(pipeId)) : nullptr;
            if (!edge)
                continue;
            edge->ConvertPix();
            edge->SaveTopology();
        }
    }
    if (!rows) {
        ShowMessage(QStringLiteral("Результатов расчета не обнаружено!"));
        return;
    }
    // One refresh serves all the turned pipes; with no negative flow there is nothing to redraw.
    if (!ids.isEmpty())
        CallHook(MainServices.UpdateSchemWindows);
    ShowMessage(QStringLiteral("Корректировка завершена!"));
}
