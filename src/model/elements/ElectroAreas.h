#pragma once
// The area elements of the electric network: the transformer substation (its internal scheme and
// its place on the one-line scheme of the city network) and the power source (its internal
// scheme and the network it feeds).
#include "model/elements/AreaElem.h"

class TEL_TP : public TAreaElem
{
public:
    explicit TEL_TP(TSchemObjectsArr *Owner);
    // The substation menu with an active network only.
    TAreaMenu OwnMenu() const override;
    bool HasOwnMenu() const override { return true; }
    // The internal scheme (kind stElectric).
    TElemSchemForm *OpenSchem() override;
    // The one-line scheme window of the object (shared by every substation), the substation
    // shown there; none when the server does not place it on one (ElectricOneLineSchem 202).
    TElemSchemForm *ShowOnOLSchem();
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
    bool SmallAsPoint() const override { return true; }
};

class TEL_IST : public TAreaElem, public TIstokElem
{
public:
    explicit TEL_IST(TSchemObjectsArr *Owner);
    TIstokMenuSpec IstokMenu() const override;
    void ShowNet() override;
    TAreaMenu OwnMenu() const override { return TAreaMenu::Istok; }
    bool HasOwnMenu() const override { return true; }
    TElemSchemForm *OpenSchem() override;
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
    bool SmallAsPoint() const override { return true; }
};

// Yellow while dragged, else the area rule (black and white, edited, selected, contour, period).
TColorPair ElectroAreaColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode, bool &Xor);

void InstallElectroAreaClasses();
