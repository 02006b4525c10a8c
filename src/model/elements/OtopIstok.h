#pragma once
// The sources and facilities drawn as filled outlines with an icon: the heat source base (supply
// radius circles, the source menu, the internal scheme, the network it feeds) with the boiler
// house and the central heating substation; the pumping station, the clean-water reservoir and
// the drainage treatment facility.
#include "model/RadiusElem.h"
#include "model/elements/AreaElem.h"
#include <vector>

// Selects the elements of the network a source feeds (SchemViewMode 7 with the source's type
// code and its id as text); without an active network only "Не выбран активный слой сетей!".
void ShowSourceNet(const TSchemObject &Istok);

class TOtopIstok : public TAreaElem, public TIstokElem, public TRadiusElem
{
public:
    TOtopIstok(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys);

    void ClearRadiuses() override { fRadiuses.clear(); }
    void AddRadius(double Value, int _Color) override;
    // The circles around the middle of the element's screen rectangle that reach into the clip.
    void PaintRadius(const TSchemViewParams &ViewParams) override;
    const std::vector<TKamRadius> &Radiuses() const { return fRadiuses; }

    TIstokMenuSpec IstokMenu() const override;
    void ShowNet() override;
    TAreaMenu OwnMenu() const override { return TAreaMenu::Istok; }
    bool HasOwnMenu() const override { return true; }
    // The source scheme (kind stIstok, view only below level 2 of "Dat_VelmorIstok").
    TElemSchemForm *OpenSchem() override;
    // Boiler house and pumping station rule: fill by edit, black and white, contour, period and
    // selection; border by the active contour and the active source.
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;

private:
    std::vector<TKamRadius> fRadiuses;
};

class TKotel : public TOtopIstok
{
public:
    explicit TKotel(TSchemObjectsArr *Owner);
    // "TIstokHintForm" in a heating network only.
    void GetResult() override;
};

class TCTP : public TOtopIstok
{
public:
    explicit TCTP(TSchemObjectsArr *Owner);
    // "TIstokHintForm" while it is the active source, else "TPotrHintForm".
    void GetResult() override;
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
    bool SmallAsPoint() const override { return true; }
};

class TPNS : public TAreaElem
{
public:
    explicit TPNS(TSchemObjectsArr *Owner);
    TAreaMenu OwnMenu() const override;
    bool HasOwnMenu() const override { return true; }
    // The station's scheme (kind stKamera, view only below level 2 of "Dat_PNS_Schem").
    TElemSchemForm *OpenSchem() override;
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
};

class TReservuar : public TAreaElem, public TIstokElem
{
public:
    explicit TReservuar(TSchemObjectsArr *Owner);
    TIstokMenuSpec IstokMenu() const override;
    void ShowNet() override;
    TAreaMenu OwnMenu() const override { return TAreaMenu::Istok; }
    bool HasOwnMenu() const override { return true; }
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
};

class TDrainClear : public TAreaElem, public TIstokElem
{
public:
    explicit TDrainClear(TSchemObjectsArr *Owner);
    TIstokMenuSpec IstokMenu() const override;
    void ShowNet() override;
    // The source menu in a drainage network only.
    TAreaMenu OwnMenu() const override;
    bool HasOwnMenu() const override { return true; }
    // XOR yellow while moved or edited.
    TColorPair AreaColors(TObjPaintMode PaintMode, bool &Xor) const override;
};

// The colours of the boiler house, pumping station and reservoir by their group.
TColorPair IstokColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode, bool &Xor);

void InstallIstokClasses();
