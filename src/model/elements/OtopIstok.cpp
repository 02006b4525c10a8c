/*
 * Gives the heat sources and facilities their colours, menus, result windows and network display.
 * InstallIstokClasses puts a factory for each class into the type table, and each constructor
 * hands its base the group's colour keys and an operation-specific error text. TOtopIstok, TPNS
 * and TReservuar take their colours from the shared IstokColors, while TCTP and TDrainClear apply
 * rules of their own. Menu flags, result windows and the ShowNet calls depend on the active
 * network or active source held by ObjectsManadger, so the same element answers differently as the
 * user switches layers.
 */
#include "model/elements/OtopIstok.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "platform/ColorPick.h"
#include "shell/server/ClientDataModul.h"
#include <QPainter>
#include <cmath>

namespace {

const TGroupKeys IstokKeys{cgIstok, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit", "IstBorderBW", "IstBgndBW"};
// TCTP::AreaColors spells out the border and background keys of this table as literals, so a key
// renamed here must be renamed there too.
const TGroupKeys CTPKeys{cgCTP, "CTPBorder", "CTPBgnd", "CTPBorderEdit", "CTPBgndEdit", "CTPBorderBW", "CTPBgndBW"};
const TGroupKeys PNSKeys{cgPNS, "PNSBorder", "PNSBgnd", "PNSBorderEdit", "PNSBgndEdit", "PNSBorderBW", "PNSBgndBW"};
const TGroupKeys ReservuarKeys{cgReservuar, "ReservuarBorder", "ReservuarBgnd", "ReservuarBorderEdit", "ReservuarBgndEdit",
                              "ReservuarBorderBW", "ReservuarBgndBW"};
const TGroupKeys DrClearKeys{cgDrClear, "DrClearBorder", "DrClearBgnd", "DrClearBorderEdit", "DrClearBgndEdit",
                             "DrClearBorderBW", "DrClearBgndBW"};

// TColor keeps red in the lowest byte, so 0x00FFFF is full red plus full green, which is yellow.
constexpr TColor kIstokYellow = 0x00FFFF;

// Compares ids only, not types, and answers false while no manager exists, so the colour rules can
// call it at any time.
bool IsActiveIstok(const TSchemObject &Obj)
{
    return ObjectsManadger && Obj.Id() == ObjectsManadger->ActiveIstok.Id;
}

} // namespace

// The lambda holds Istok by reference, so ShowNetworkFromServer has to run it before returning; a
// deferred call would need its own copy of the type and id.
void ShowSourceNet(const TSchemObject &Istok)
{
    ShowNetworkFromServer([&](TObjectsManadger &m) {
        int type = Istok.GetTypeInd(), network = m.ActiveNetwork.Id;
        DM->AppServer(QStringLiteral("SchemViewMode"), {7, VarRef(type), VarRef(network), 0, QString::number(Istok.Id())});
    });
}

// Fill and border are chosen by two separate chains, first match winning, and Xor is set on each
// path. An unselected element being edited, in the active contour and in its period on a colour
// screen, gets the BgndEdit fill but its ordinary ViewColBorder, because editing is tested only
// for the fill. Outside the visible contours the period is not tested, so the group background or
// the selection colour shows there.
TColorPair IstokColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode, bool &Xor)
{
    Xor = Obj.XorPaint();
    if (Xor)
        return {kIstokYellow, kIstokYellow};
    const bool selected = Obj.IsShowSelection(PaintMode);
    TColorPair c;
    if (Obj.InEdit())
        c.Fill = KeyColor(Keys.Group, Keys.BgndEdit);
    else if (IsBW(PaintMode))
        c.Fill = KeyColor(Keys.Group, Keys.BgndBW);
    else if (!InVisibleKontur(Obj))
        c.Fill = selected ? EveryColor("EverySelBgnd") : KeyColor(Keys.Group, Keys.Bgnd);
    else if (!Obj.InPeriod())
        c.Fill = EveryColor("NoPeriod");
    else
        c.Fill = selected ? EveryColor("EverySelBgnd") : Obj.ViewColBgnd();
    // In the active contour being out of period outranks selection. Outside it selection comes
    // first, then the active source keeps the group's border so that it stands out from its
    // neighbours.
    if (IsBW(PaintMode))
        c.Border = KeyColor(Keys.Group, Keys.BorderBW);
    else if (InActiveKontur(Obj))
        c.Border = !Obj.InPeriod() ? EveryColor("NoPeriod") : selected ? EveryColor("EverySelBorder") : Obj.ViewColBorder();
    else
        c.Border = selected ? EveryColor("EverySelBorder") : IsActiveIstok(Obj) ? KeyColor(Keys.Group, Keys.Border) : Obj.ViewColBorder();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Heat source base
// ---------------------------------------------------------------------------------------------

TOtopIstok::TOtopIstok(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys)
    : TAreaElem(Owner, Type, Keys, QStringLiteral("Ошибка при записи координат объекта источника!"))
{
    fIdNetwork = 0;
}

// Zero and negative radii are dropped, so the list holds drawable circles only. Values pile up
// until ClearRadiuses: adding 300 twice without clearing leaves two equal circles.
void TOtopIstok::AddRadius(double Value, int _Color)
{
    if (Value > 0)
        fRadiuses.push_back({Value, _Color});
}

void TOtopIstok::PaintRadius(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv || !IsVisible(&ViewParams))
        return;
    PaintRadiusCircles(ViewParams, ViewParams.LocalToScreen(fRect).Center(), fRadiuses);
}

// The network commands need an active network, while OpenSchem is offered even without one.
TIstokMenuSpec TOtopIstok::IstokMenu() const
{
    const bool net = ActiveNetworkId() > 0;
    TIstokMenuSpec s;
    s.Tag = GetTypeInd();
    s.Results = s.Napors = s.RecalcGraph = s.RecalcSelected = s.RecalcWithChilds = s.ShowNet = net;
    s.OpenSchem = true;
    return s;
}

void TOtopIstok::ShowNet()
{
    ShowSourceNet(*this);
}

TElemSchemForm *TOtopIstok::OpenSchem()
{
    return OpenElemSchem(*this, TElemSchemKind::stIstok, QStringLiteral("Dat_VelmorIstok"));
}

TColorPair TOtopIstok::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    return IstokColors(*this, fKeys, PaintMode, Xor);
}

TKotel::TKotel(TSchemObjectsArr *Owner) : TOtopIstok(Owner, obKotel, IstokKeys)
{
    fPics = {ElemIcon(QStringLiteral("ICON_ISTOK_png"))};
}

void TKotel::GetResult()
{
    if (ObjectsManadger && (ObjectsManadger->ActiveNetwork.Base == nbHeating || ObjectsManadger->ActiveNetwork.Base == nbHeating1))
        ShowElemResult(*this, QStringLiteral("TIstokHintForm"));
}

TCTP::TCTP(TSchemObjectsArr *Owner) : TOtopIstok(Owner, obCTP, CTPKeys) {}

void TCTP::GetResult()
{
    ShowElemResult(*this, IsActiveIstok(*this) ? QStringLiteral("TIstokHintForm") : QStringLiteral("TPotrHintForm"));
}

// Differs from IstokColors in the fill. In a visible contour the group colour is used when both
// mode sets merely contain their nil entry; outside, EveryOutKontBgnd needs each set to hold
// nothing else. With one more consumer mode switched on beside nil, the first test still passes
// and the second fails, so an outside element shows its ViewColBgnd. A selected element outside
// the contours also keeps the selection fill through fIsSelected, except in opmPrint.
TColorPair TCTP::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    Xor = fXorPaint;
    if (Xor)
        return {kIstokYellow, kIstokYellow};
    const bool selected = IsShowSelection(PaintMode);
    const TViewModeSets &m = ViewModeSets;
    TColorPair c;
    if (fInEdit)
        c.Fill = KeyColor(cgCTP, "CTPBgndEdit");
    else if (IsBW(PaintMode))
        c.Fill = KeyColor(cgCTP, "CTPBgndBW");
    else if (InVisibleKontur(*this))
        c.Fill = !InPeriod()                                          ? EveryColor("NoPeriod")
                 : selected                                           ? EveryColor("EverySelBgnd")
                 : m.Consumer.contains(m.ConsumerNil) && m.Source.contains(m.SourceNil) ? KeyColor(cgCTP, "CTPBgnd")
                                                                      : ViewColBgnd();
    else if (selected || (fIsSelected && PaintMode != opmPrint))
        c.Fill = EveryColor("EverySelBgnd");
    else if (m.Consumer == QSet<int>{m.ConsumerNil} && m.Source == QSet<int>{m.SourceNil})
        c.Fill = EveryColor("EveryOutKontBgnd");
    else
        c.Fill = ViewColBgnd();
    // In the active contour the border is the group's own key, where IstokColors would take
    // ViewColBorder.
    if (IsBW(PaintMode))
        c.Border = KeyColor(cgCTP, "CTPBorderBW");
    else if (InActiveKontur(*this))
        c.Border = !InPeriod() ? EveryColor("NoPeriod") : selected ? EveryColor("EverySelBorder") : KeyColor(cgCTP, "CTPBorder");
    else
        c.Border = selected ? EveryColor("EverySelBorder") : IsActiveIstok(*this) ? KeyColor(cgCTP, "CTPBorder") : ViewColBorder();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Pumping station, reservoir, treatment facility
// ---------------------------------------------------------------------------------------------

TPNS::TPNS(TSchemObjectsArr *Owner)
    : TAreaElem(Owner, obPNS, PNSKeys, QStringLiteral("Ошибка при записи координат объекта \"%1\"").arg(ObjTypes()[obPNS].Cap))
{
    // A new station belongs to the network active at creation; a negative id is raised to 0, the
    // value TOtopIstok gives its elements regardless of the active network.
    fIdNetwork = std::max(0, ActiveNetworkId());
    fPics = {ElemIcon(QStringLiteral("ICON_PNS_png"))};
}

TAreaMenu TPNS::OwnMenu() const
{
    return ActiveNetworkId() >= 1 ? TAreaMenu::PNS : TAreaMenu::None;
}

TElemSchemForm *TPNS::OpenSchem()
{
    return OpenElemSchem(*this, TElemSchemKind::stKamera, QStringLiteral("Dat_PNS_Schem"));
}

TColorPair TPNS::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    return IstokColors(*this, fKeys, PaintMode, Xor);
}

TReservuar::TReservuar(TSchemObjectsArr *Owner)
    : TAreaElem(Owner, obReservuar, ReservuarKeys, QStringLiteral("Ошибка при записи координат объекта источника!"))
{
    fIdNetwork = std::max(0, ActiveNetworkId());
    fPics = {ElemIcon(QStringLiteral("ICON_RESERVUAR_png"))};
}

// Fills only the recalculation and network flags; the others keep the defaults of TIstokMenuSpec.
TIstokMenuSpec TReservuar::IstokMenu() const
{
    const bool net = ActiveNetworkId() > 0;
    TIstokMenuSpec s;
    s.Tag = GetTypeInd();
    s.RecalcGraph = s.RecalcSelected = s.RecalcWithChilds = s.ShowNet = net;
    return s;
}

void TReservuar::ShowNet()
{
    ShowSourceNet(*this);
}

TColorPair TReservuar::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    return IstokColors(*this, fKeys, PaintMode, Xor);
}

TDrainClear::TDrainClear(TSchemObjectsArr *Owner)
    : TAreaElem(Owner, obDrClear, DrClearKeys, QStringLiteral("Ошибка при записи координат объекта Очистное сооружение!"))
{
    fIdNetwork = std::max(0, ActiveNetworkId());
    fPics = {ElemIcon(QStringLiteral("ICON_DRAINCLEAR_png"))};
}

TIstokMenuSpec TDrainClear::IstokMenu() const
{
    const bool net = ActiveNetworkId() > 0;
    TIstokMenuSpec s;
    s.Tag = GetTypeInd();
    s.RecalcGraph = s.ShowNet = net;
    return s;
}

TAreaMenu TDrainClear::OwnMenu() const
{
    return ObjectsManadger && ObjectsManadger->ActiveNetwork.Base == nbDrainage ? TAreaMenu::Istok : TAreaMenu::None;
}

void TDrainClear::ShowNet()
{
    ShowSourceNet(*this);
}

TColorPair TDrainClear::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    // Editing counts as XOR here, so SelectionKonturColors is reached only by an element that is
    // neither moved nor edited.
    Xor = fXorPaint || fInEdit;
    if (Xor)
        return {kIstokYellow, kIstokYellow};
    return SelectionKonturColors(*this, fKeys, PaintMode);
}

void InstallIstokClasses()
{
    const std::pair<TObjType, TElemClass> classes[] = {
        {obKotel, &MakeElem<TKotel>}, {obCTP, &MakeElem<TCTP>}, {obPNS, &MakeElem<TPNS>}, {obReservuar, &MakeElem<TReservuar>},
        {obDrClear, &MakeElem<TDrainClear>},
    };
    // A type that already has this factory is skipped, which makes a repeated call harmless to the
    // table.
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
