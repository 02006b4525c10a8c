#pragma once
// The stand-alone valve: a polygon object of one fixed figure (two triangles meeting at the
// sign's centre, of the type's default size), turned by its stored angle. Its row keeps one
// point, the sign's centre, and the angle in "Vid".
#include "model/PolyPixObject.h"

class TZadvizhka : public TPolyPixObject
{
public:
    explicit TZadvizhka(TSchemObjectsArr *Owner);

    // The sign's centre from a shapefile record: a point, or the length-weighted centre of a
    // line's or ring's points.
    void GraphFromShape(const TVLShapeObject &_Shape, bool _IsGeo, int _pInd) override;
    void GraphFromMapInfo(const TMI_Object &_Shape, bool _IsGeo, int _pInd) override;
    // The whole row: the default figure turned by "Vid", the origin half a sign off the centre.
    void LoadFromBase(TClientDataSet &cdsGraph) override;
    // The stored centre (view system); the extent takes it in.
    void LoadXY(TClientDataSet &cdsLoadXY) override;
    // Valve cards by network kind.
    void GetInfo() override;
    bool SaveToBase(bool DoVertex) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    // Anywhere in the bounding rectangle.
    bool HitTest(double X, double Y, double _Sc) const override;
    // The rectangle and the sign's centre (storage system); false after a message.
    bool SaveXY(TClientDataSet &cdsSaveXY) override;

    // The sign's centre: the middle of its vertices plus the origin.
    TRealPoint SignCentre() const;
    // Places the sign's centre there.
    void SetSignCentre(const TRealPoint &Centre);
    // The default figure of the type's size, not turned.
    void SetDefFigure();
    // The stored angle in degrees (the figure is the default figure turned by it).
    double StoredAngle() const { return fAngle; }
};
