/*
 * Gives the water and drainage pipes their classes and fills the water pipe's valves from its row.
 * InstallHVSPipeClasses puts a maker into the type table for each of the two types, and for the
 * water type a valve hook as well. The hook hands a loaded row to THVSPipe, which builds a valve
 * for each end or leaves that end empty. The damage and result calls work on the finished pipe and
 * read the active source and network from ObjectsManadger.
 */
#include "model/elements/HVSPipe.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "schemcore/ObjTypeParams.h"

namespace {

const TEdgeKeys HVSKeys{cgHVSPipe, "HVSPipeMain", "HVSPipeEdit", "HVSPipeBW"};
const TEdgeKeys DrainKeys{cgDrPipe, "DrPipeMain", "DrPipeEdit", "DrPipeBW"};

// A water pipe's valve at one end: "<End>Id" above 0, its chamber and the supply opening.
std::unique_ptr<TPipeZad> WaterZadOf(TClientDataSet &ds, const QString &End)
{
    const int id = FieldInt(ds.FindField(End + QLatin1String("Id")));
    // An id of 0 or below means no valve at this end, and the end's pointer stays null.
    if (id <= 0)
        return nullptr;
    auto z = std::make_unique<TPipeZad>(id, FieldInt(ds.FindField(End + QLatin1String("IdTk"))));
    const TField *step = ds.FindField(End + QLatin1String("StepP"));
    z->Step = step && !step->IsNull() ? step->AsFloat() : 0;
    return z;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// THVSPipe
// ---------------------------------------------------------------------------------------------

THVSPipe::THVSPipe(TSchemObjectsArr *Owner) : TNetEdge(Owner, obHVSTruba, HVSKeys) {}

void THVSPipe::GetResult()
{
    ShowElemResult(*this, QStringLiteral("TUchHolHintForm"));
}

TPipeMenuSpec THVSPipe::PipeMenu() const
{
    TPipeMenuSpec s;
    s.DamageVisible = ObjectsManadger && ObjectsManadger->ActiveNetwork.Base == nbWater;
    s.DamageTag = GetTypeInd();
    return s;
}

void THVSPipe::SetDamage()
{
    // DoCommunTaskHVS is a replaceable link, so it is tested before the call, as is the manager
    // whose active ids it needs.
    if (!ObjectsManadger || !EdgeLinks.DoCommunTaskHVS)
        return;
    if (EdgeLinks.DoCommunTaskHVS(fId, ObjectsManadger->ActiveIstok.Id, ObjectsManadger->ActiveNetwork.Id))
        Marker(nullptr, true, true);
}

void THVSPipe::LoadZads(TClientDataSet &cdsGraph)
{
    // Both ends are assigned on each load, so a valve missing from the new row also removes the
    // one held before.
    fZadN = WaterZadOf(cdsGraph, QStringLiteral("N"));
    fZadK = WaterZadOf(cdsGraph, QStringLiteral("K"));
}

// ---------------------------------------------------------------------------------------------
// TDrainPipe
// ---------------------------------------------------------------------------------------------

TDrainPipe::TDrainPipe(TSchemObjectsArr *Owner) : TNetEdge(Owner, obDrTruba, DrainKeys) {}

void TDrainPipe::GetResult()
{
    ShowElemResult(*this, QStringLiteral("TUchDrainHintForm"));
}

void InstallHVSPipeClasses()
{
    ObjTypes()[obHVSTruba].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new THVSPipe(Owner); });
    ObjTypes()[obDrTruba].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TDrainPipe(Owner); });
    ElemLoadHooks.LoadZads[obHVSTruba] = [](TSchemObject *Pipe, TClientDataSet &Row) {
        // The hook receives the base type; an object of another class is passed over.
        if (auto *p = dynamic_cast<THVSPipe *>(Pipe))
            p->LoadZads(Row);
    };
}
