/*
 * Stores an element's link as an id and type code and sets it by a mouse drag. A press puts the
 * source in the shared ElemsLinker; a release picks the target, writes the link, saves the source
 * and clears both pointers. Elem searches for the element afresh at each call.
 */
#include "model/elements/ElemsLinker.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Potreb.h"
#include "model/elements/TKOElems.h"
#include "schemcore/SchemViewParams.h"

TElemsLinker ElemsLinker;

void TLinkObject::SetLinkById(int _Id, int _Type)
{
    fId = _Id;
    fType = _Type;
}

void TLinkObject::SetLinkByElem(TSchemObject *_Elem)
{
    // Null stores id 0, for which Elem returns null: an emptied link.
    fId = _Elem ? _Elem->Id() : 0;
    fType = _Elem ? _Elem->GetTypeInd() : 0;
}

TSchemObject *TLinkObject::Elem() const
{
    if (fId <= 0 || !ObjectsManadger)
        return nullptr;
    // The stored code is a TypeInd, not a TObjType position, hence the search.
    for (int t = 0; t < TObjectsManadger::Count(); ++t)
        if (ObjTypes()[TObjType(t)].TypeInd == fType) {
            TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t));
            return a ? a->Find(fId) : nullptr;
        }
    return nullptr;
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
    // A release that hit no container site leaves Target null, so SetLink empties the source's
    // link.
    if (!IsBegin) {
        SetLink();
        // Released: the tool holds no element that may go meanwhile.
        Clear();
    }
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
    // World to screen: 100 at dScale 2 with DeltaX 50 gives 150.
    Out = QLine(RoundToInt(c.X * ViewParams.dScale - ViewParams.DeltaX), RoundToInt(c.Y * ViewParams.dScale - ViewParams.DeltaY), X, Y);
    return true;
}
