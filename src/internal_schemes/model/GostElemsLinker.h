#pragma once
// The rubber band of the link mode of an internal scheme: from the middle of the source element to
// the pointer, dotted grey. Each move repaints only the union of the old and new band areas; the
// release asks the source to link itself to the element under the pointer.
#include "geo/VLGeometry.h"
#include <QString>

class TGostObjectsManadger;
class TGostSchemeObject;
struct TSchemViewParams;

class TGostElemsLinker
{
public:
    explicit TGostElemsLinker(TGostObjectsManadger *_Owner) : fOwner(_Owner) {}

    TGostSchemeObject *Object() const { return fObject; }
    TRealPoint Pos() const { return fPos; }
    void SetObject(TGostSchemeObject *_Obj, const TRealPoint &_Pos);
    // Moves the free end (scheme units); the union of the old and new band rectangles repainted.
    void UpdatePos(const TRealPoint &_P);
    void Draw(const TSchemViewParams &_ViewParams) const;
    // The source's own link to _Obj at the pivot code _HitCod.
    void SetLink(TGostSchemeObject *_Obj, const QString &_HitCod);
    // The screen rectangle of the band to _P, widened by 2 pixels (right and bottom exclusive).
    TRect BandRect(const TRealPoint &_P) const;

private:
    TGostObjectsManadger *fOwner;
    TGostSchemeObject *fObject = nullptr;
    TRealPoint fPos;
};
