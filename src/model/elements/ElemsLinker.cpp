#include "model/elements/ElemsLinker.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Potreb.h"
#include "model/elements/TKOElems.h"
#include "schemcore/SchemViewParams.h"

TElemsLinker ElemsLinker;

void TLinkObject::SetLinkById(int _Id, int _Type)
{
    Elem = nullptr;
    if (!ObjectsManadger)
        return;
    for (int t = 0; t < TObjectsManadger::Count(); ++t)
        if (ObjTypes()[TObjType(t)].TypeInd == _Type) {
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t)))
                Elem = a->Find(_Id);
            return;
        }
}

void TElemsLinker::Clear()
{
    Source = nullptr;
    Target = nullptr;
}

void TElemsLinker::SetObject(const TPoint &P, bool IsBegin)
{
    if (IsBegin)
        Clear();
    else if (!Source)
        return;
    TSchemObject *hit = ObjectsManadger ? ObjectsManadger->GetHitObject(P.X, P.Y) : nullptr;
    if (hit && ObjectsManadger->ActiveNetwork.Base == nbWaste) {
        if (IsBegin && dynamic_cast<TPotreb *>(hit))
            Source = hit;
        else if (!IsBegin && dynamic_cast<TTKO_Konteiner *>(hit))
            Target = hit;
    }
    if (!IsBegin)
        SetLink();
}

void TElemsLinker::SetLink()
{
    if (!Source)
        return;
    if (TLinkObject *link = Source->GetLink()) {
        link->SetLinkByElem(Target);
    } else {
        auto *fresh = new TLinkObject;
        fresh->SetLinkByElem(Target);
        Source->SetLink(fresh);
    }
    Source->SaveToBase(false);
}

bool TElemsLinker::Line(const TSchemViewParams &ViewParams, int X, int Y, QLine &Out) const
{
    if (!Source)
        return false;
    const TRealPoint c = Source->CenterMass(-1);
    Out = QLine(RoundToInt(c.X * ViewParams.dScale - ViewParams.DeltaX), RoundToInt(c.Y * ViewParams.dScale - ViewParams.DeltaY), X, Y);
    return true;
}
