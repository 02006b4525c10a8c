#pragma once
// The electric equipment of substation and one-line schemes: the electric line (end codes
// written normalised), the elements whose state shows through symbol layer codes (voltage
// transformer windings, switching devices and routers on or off), the entry/exit point and the
// one-line switching device selecting the area they feed or switch, and their registration.
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"

class TEl_Line : public TGostSchemeLine
{
public:
    explicit TEl_Line(TGostSchemeHost *_Parent) : TEl_Line(_Parent, eobLine) {}
    // A pivot code of exactly "1", "2" or "3" is stored as "1o", "2o" or "3o"; others unchanged.
    static QString NormalizeEndCod(const QString &Cod);
    QString StoredEndCod(const TBindNode &Node) const override { return NormalizeEndCod(Node.Cod); }

protected:
    TEl_Line(TGostSchemeHost *_Parent, TGostObjType _Row);
};

class TElectroOL_Line : public TEl_Line
{
public:
    explicit TElectroOL_Line(TGostSchemeHost *_Parent) : TEl_Line(_Parent, eobolLine) {}
};

// Voltage transformer: the three winding schemes ("Schema1".."Schema3": 1 triangle, 2 star,
// 3 zigzag) shown as "tr1".."zi3".
class TElectro_TransformatorU : public TGostElement
{
public:
    explicit TElectro_TransformatorU(TGostSchemeHost *_Parent) : TElectro_TransformatorU(_Parent, eobTransformU) {}
    int Schema(int Winding) const { return Winding >= 1 && Winding <= 3 ? fSchema[Winding - 1] : 0; }
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;

protected:
    TElectro_TransformatorU(TGostSchemeHost *_Parent, TGostObjType _Row);

private:
    int fSchema[3] = {0, 0, 0};
};

class TElectroOL_TransformatorU : public TElectro_TransformatorU
{
public:
    explicit TElectroOL_TransformatorU(TGostSchemeHost *_Parent) : TElectro_TransformatorU(_Parent, eobolTransformU) {}
};

// Switching devices and routers: "on" or "off" from "IsSwitch".
class TGostSwitchElement : public TGostElement
{
public:
    TGostSwitchElement(TGostSchemeHost *_Parent, TGostObjType _Row, int _LoadMod);
    bool IsSwitch() const { return fIsSwitch; }
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;

private:
    bool fIsSwitch = true;
};

class TElectro_Comutator : public TGostSwitchElement
{
public:
    explicit TElectro_Comutator(TGostSchemeHost *_Parent) : TGostSwitchElement(_Parent, eobComutator, 53) {}

protected:
    using TGostSwitchElement::TGostSwitchElement;
};

class TElectro_Marshrutizator : public TGostSwitchElement
{
public:
    explicit TElectro_Marshrutizator(TGostSchemeHost *_Parent) : TGostSwitchElement(_Parent, eobMarshrutizator, 54) {}

protected:
    using TGostSwitchElement::TGostSwitchElement;
};

class TElectroOL_Marshrutizator : public TElectro_Marshrutizator
{
public:
    explicit TElectroOL_Marshrutizator(TGostSchemeHost *_Parent) : TElectro_Marshrutizator(_Parent, eobolMarshrutizator, 54) {}
};

// Selects the elements the server answers for operation Op of ElectricOneLineSchem.
void SelectDispArea(TGostElement &Elem, int Op);

// The entry/exit point of a substation: the area it feeds.
class TEl_PointObj : public TGostElement
{
public:
    explicit TEl_PointObj(TGostSchemeHost *_Parent) : TGostElement(_Parent, eobPoint) {}
    void ShowDispArea() override { SelectDispArea(*this, 203); }
};

// The one-line switching device: the area it switches.
class TElectroOL_Comutator : public TElectro_Comutator
{
public:
    explicit TElectroOL_Comutator(TGostSchemeHost *_Parent) : TElectro_Comutator(_Parent, eobolComutator, 53) {}
    void ShowDispArea() override { SelectDispArea(*this, 201); }
};

// Registers the electric classes into the catalogue's class registry.
void RegisterElectricOneLineElems();
