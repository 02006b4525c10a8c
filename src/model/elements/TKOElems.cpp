/*
 * Draws, exports and saves the elements of the waste collection network: two kinds of points,
 * three kinds of polygon facilities and the route edges. InstallTKOClasses enters their makers in
 * the type table, after which objects of these types are built from the classes here. The points
 * and facilities share one colour rule that starts from a table of colour keys, while a route
 * carries its own colour and waste type. The active network and active waste type in
 * ObjectsManadger are shared state: they decide which routes show, what the facility menu offers
 * and what new elements start with.
 */
#include "model/elements/TKOElems.h"
#include "model/elements/AreaElem.h"
#include "model/ElemExchange.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "schemcore/VLSchemState.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QApplication>
#include <QPainter>
#include <cmath>

// Shared hooks, empty until something assigns them, so PopupIstokMenu is tested before each call.
TTKOLinks TKOLinks;

namespace {

// The strings go in pairs of border and fill: the normal pair, the edit pair, then the
// black-and-white pair. The facilities keep a reference to their table and not a copy, so these
// tables have to outlive every facility built on them.
const TGroupKeys KonteinerKeys{cgTKOKonteiner, "TKOKonteinerBorder", "TKOKonteinerBgnd", "TKOKonteinerBorderEdit",
                               "TKOKonteinerBgndEdit", "TKOKonteinerBorderBw", "TKOKonteinerBgndBw"};
const TGroupKeys ImportKeys{cgTKOImport, "TKOImportBorder", "TKOImportBgnd", "TKOImportBorderEdit", "TKOImportBgndEdit",
                            "TKOImportBorderBw", "TKOImportBgndBw"};
const TGroupKeys KeeperKeys{cgTKOKeeper, "TKOKeeperBorder", "TKOKeeperBgnd", "TKOKeeperBorderEdit", "TKOKeeperBgndEdit",
                            "TKOKeeperBorderBw", "TKOKeeperBgndBw"};
const TGroupKeys NeutralizerKeys{cgTKONeutralizer, "TKONeutralizerBorder", "TKONeutralizerBgnd", "TKONeutralizerBorderEdit",
                                 "TKONeutralizerBgndEdit", "TKONeutralizerBorderBw", "TKONeutralizerBgndBw"};
const TGroupKeys UtilerKeys{cgTKOUtiler, "TKOUtilerBorder", "TKOUtilerBgnd", "TKOUtilerBorderEdit", "TKOUtilerBgndEdit",
                            "TKOUtilerBorderBw", "TKOUtilerBgndBw"};
const TEdgeKeys RoadKeys{cgTKORoad, "TKORoadMain", "TKORoadEdit", "TKORoadBW"};

// The low byte of a TColor is red and the next one green, so 0x00FFFF is full red plus full green.
constexpr TColor kTKOYellow = 0x00FFFF;

// The selection, contour and period rules shared by the waste points and facilities.
TColorPair CommonColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode)
{
    return SelectionKonturColors(Obj, Keys, PaintMode);
}

// A point's symbol rectangle, hatched with isFill and outlined, then its caption.
void ExportPointRect(TPointElem &Obj, TsgDXFExport &vDXF, const TDXFExportParams &Params, const TColorPair &C, bool isFill)
{
    // Only an exact 0 is replaced, by the dark grey 30, 30, 30; any other colour, however dark,
    // goes out unchanged.
    auto zero = [](int c) { return c == 0 ? 0x1E1E1E : c; };
    AddDXFOutline(vDXF, Params, {{Obj.LX(), Obj.TY()}, {Obj.RX(), Obj.TY()}, {Obj.RX(), Obj.BY()}, {Obj.LX(), Obj.BY()}},
                  zero(C.Border), zero(C.Fill), isFill, false);
    AddDXFCaption(vDXF, Params, Obj, Obj.LX(), Obj.TY());
}

// An active waste type is set (one type, or every type with an id of 0 or less).
bool WasteTypeChosen()
{
    // An Id of 0 is ambiguous, so the caption decides: 0 with an empty caption means nothing is
    // chosen, 0 with a caption means all types. A negative Id counts as chosen even without a
    // caption.
    return ObjectsManadger && (ObjectsManadger->ActiveTKO.Id != 0 || !ObjectsManadger->ActiveTKO.Caption.isEmpty());
}

} // namespace

// The edit test comes before the paint mode is looked at, so an element being edited gets the edit
// pair even in the black-and-white modes.
TColorPair WastePointColors(const TFixedObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode)
{
    if (Obj.InEdit())
        return Keys.Edit();
    return CommonColors(Obj, Keys, PaintMode);
}

// ---------------------------------------------------------------------------------------------
// Container site and import point
// ---------------------------------------------------------------------------------------------

TTKO_Konteiner::TTKO_Konteiner(TSchemObjectsArr *Owner) : TPointElem(Owner, obTKOKonteiner, KonteinerKeys) {}

void TTKO_Konteiner::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    ExportPointRect(*this, vDXF, ExportParams, ExportColors(ExportParams, Clr), isFill);
}

void TTKO_Konteiner::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    SetFigurePen(*ViewParams.Cnv, fXorPaint, WastePointColors(*this, Keys(), ViewParams.PaintMode));
    DrawRectFigure(*ViewParams.Cnv, R);
}

TTKO_Import::TTKO_Import(TSchemObjectsArr *Owner) : TPointElem(Owner, obTKOImport, ImportKeys) {}

void TTKO_Import::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    ExportPointRect(*this, vDXF, ExportParams, ExportColors(ExportParams, Clr), isFill);
}

// The subtype colours apply only when all the conditions of "own" hold: a colour mode, no
// selection shown, a visible contour and the period matching. For example, subtype 0 gives green
// on a normal screen but the border colour in opmPrintBW. A subtype other than 0 and 1 gets the
// border colour everywhere.
TColor TTKO_Import::ArrowColor(TObjPaintMode PaintMode) const
{
    const TColorPair c = WastePointColors(*this, Keys(), PaintMode);
    const bool own = PaintMode != opmScreenBW && PaintMode != opmPrintBW && !IsShowSelection(PaintMode) && InVisibleKontur(*this)
                     && InPeriod();
    if (own && fSubType == 0)
        return 0x008000;
    if (own && fSubType == 1)
        return 0x0000FF;
    return c.Border;
}

void TTKO_Import::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    SetFigurePen(c, fXorPaint, WastePointColors(*this, Keys(), ViewParams.PaintMode));
    DrawEllipseFigure(c, R);
    // The limit is on width alone: a rectangle from 10 to 16 is 6 wide and gets the arrow, one
    // from 10 to 15 keeps the bare ellipse.
    if (fInEdit || R.Right - R.Left < 6)
        return;
    // b is both the inset of the shaft and the height of the head, rounded up so that it stays at
    // least 1 at any positive scale. With R from 0 to 20 and dScale 1, b is 4: the shaft runs from
    // 4 to 16 and both strokes of the head go back to x = 10, 4 pixels above and below the middle.
    const int b = int(std::ceil(4 * ViewParams.dScale));
    const int mx = (R.Left + R.Right) / 2, my = (R.Top + R.Bottom) / 2;
    c.setPen(QPen(ColorToQColor(ArrowColor(ViewParams.PaintMode)), 2));
    c.drawLine(R.Left + b, my, R.Right - b, my);
    c.drawLine(R.Right - b, my, mx, my - b);
    c.drawLine(R.Right - b, my, mx, my + b);
}

// ---------------------------------------------------------------------------------------------
// Facilities
// ---------------------------------------------------------------------------------------------

TTKOFacility::TTKOFacility(TSchemObjectsArr *Owner, TObjType Type, const TGroupKeys &Keys, const QString &CoordError)
    : TPolyPixObject(Owner), fKeys(Keys), fCoordError(CoordError)
{
    fObjType = Type;
    fStyle = std::make_unique<TSOPolygonStyle>(Keys.Group, 1);
    CapObj = NewElemCaption(this, Type);
    // A negative active network id is stored as 0. Without a manager the value set by the base
    // class stays.
    if (ObjectsManadger)
        fIdNetwork = std::max(0, ObjectsManadger->ActiveNetwork.Id);
}

// Xor is an output that is written on every path, so the caller need not prepare it. When it comes
// back true, the state colours and the paint mode play no part.
TColorPair TTKOFacility::FacilityColors(TObjPaintMode PaintMode, bool &Xor) const
{
    Xor = fXorPaint || fInEdit;
    if (Xor)
        return {kTKOYellow, kTKOYellow};
    return CommonColors(*this, fKeys, PaintMode);
}

void TTKOFacility::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    const TSchemViewParams vp = _ViewParams;
    // The first figure needs at least two points to give a line; with fewer, only the base class
    // painting below runs.
    if (vp.Cnv && FigurePixCount(0) > 1) {
        QPainter &c = *vp.Cnv;
        // The pen and brush set for the figure are undone by restore, so that the base class Paint
        // starts with the painter as the caller left it.
        c.save();
        bool xorPen = false;
        const TColorPair colors = FacilityColors(vp.PaintMode, xorPen);
        // The width follows the view tolerance but never drops below 1: a ViewTol of 0.3 rounds to
        // 0 and is raised to 1, while 2.6 gives 3.
        SetFigurePen(c, xorPen, colors, std::max(1, RoundToInt(ViewTol())));
        // Tested on fXorPaint and not on xorPen: a dragged facility is drawn without fill, while
        // one that is only being edited keeps the brush from SetFigurePen.
        if (fXorPaint)
            c.setBrush(Qt::NoBrush);
        PaintFigures(vp, false, false);
        c.restore();
    }
    TPolyPixObject::Paint(vp);
}

void TTKOFacility::ResetView()
{
    // The base reset goes first, so that the group's colours set after it are the ones that
    // remain.
    TPolyPixObject::ResetView();
    SetColBorder(KeyColor(fKeys.Group, fKeys.Border));
    SetColBgnd(KeyColor(fKeys.Group, fKeys.Bgnd));
}

TIstokMenuSpec TTKOFacility::IstokMenu() const
{
    TIstokMenuSpec s;
    s.Tag = GetTypeInd();
    // Recalculating and showing the network both need a real network, so an id of 0 or less turns
    // both entries off together.
    const bool network = ObjectsManadger && ObjectsManadger->ActiveNetwork.Id > 0;
    s.RecalcGraph = network;
    s.ShowNet = network;
    return s;
}

void TTKOFacility::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    // The menu needs the information mode without selection or marker mode, a manager and no
    // current object. If one of these fails, the press goes to the base class with its message
    // untouched.
    if (!SchemState.Has(mdInfo) || SchemState.Has(mdSelect) || SchemState.Has(mdMarker) || !ObjectsManadger
        || ObjectsManadger->CurrObj()) {
        TPolyPixObject::DoRButtonDown(Sender, Message);
        return;
    }
    // The message is consumed before the hook is tested, so the press counts as handled even when
    // no menu is installed.
    Message.Consume();
    if (TKOLinks.PopupIstokMenu)
        TKOLinks.PopupIstokMenu(Sender, this, IstokMenu());
}

void TTKOFacility::ShowNet()
{
    ShowNetworkFromServer([&](TObjectsManadger &m) {
        // The type and network go to the server by reference, so they are copied to locals first;
        // whatever the call writes into them does not reach the manager's active network.
        int type = GetTypeInd(), network = m.ActiveNetwork.Id;
        DM->AppServer(QStringLiteral("SchemViewMode"), {7, VarRef(type), VarRef(network), m.ActiveTKO.Id, QString::number(fId)});
    });
}

// SaveElementRow drives the save and calls the lambda to fill the columns of the row. A failed
// SaveXY throws EAbort with the message given to the constructor, so the style columns are not
// written after it. A style column absent from the data set is skipped, and a facility without a
// style stores 0.
bool TTKOFacility::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [&](TClientDataSet &ds) {
        if (!SaveXY(ds))
            throw EAbort(fCoordError);
        if (TField *f = ds.FindField(u"LineStyle"))
            f->SetAsInteger(LineStyle() ? LineStyle()->Id : 0);
        if (TField *f = ds.FindField(u"FillStyle"))
            f->SetAsInteger(FillStyle() ? FillStyle()->Id : 0);
    });
}

TTKO_Keeper::TTKO_Keeper(TSchemObjectsArr *Owner)
    : TTKOFacility(Owner, obTKOKeeper, KeeperKeys, QStringLiteral("Ошибка при записи координат объекта Место накопления!"))
{
}

TTKO_Neutralizer::TTKO_Neutralizer(TSchemObjectsArr *Owner)
    : TTKOFacility(Owner, obTKONeutralizer, NeutralizerKeys, QStringLiteral("Ошибка при записи координат объекта Место обезвреживания!"))
{
}

TTKO_Utiler::TTKO_Utiler(TSchemObjectsArr *Owner)
    : TTKOFacility(Owner, obTKOUtiler, UtilerKeys,
                   QStringLiteral("Ошибка при записи координат объекта \"%1\"!").arg(ObjTypes()[obTKOUtiler].Cap))
{
}

// ---------------------------------------------------------------------------------------------
// Routes
// ---------------------------------------------------------------------------------------------

TTKORoad::TTKORoad(TSchemObjectsArr *Owner) : TNetEdge(Owner, obTKORoad, RoadKeys)
{
    if (WasteTypeChosen()) {
        SetColBorder(ObjectsManadger->ActiveTKO.Color);
        // With all types active, the Id stored here is 0 or negative rather than a particular
        // type. LoadParamsFromBase later replaces it for a route read from the base.
        fType = ObjectsManadger->ActiveTKO.Id;
    }
}

bool TTKORoad::IsVisible(const TSchemViewParams *_ViewParams) const
{
    if (!TNetEdge::IsVisible(_ViewParams) || !WasteTypeChosen())
        return false;
    // A route of type 3 shows when the active Id is 3, or when it is 0 or less; with 5 active it
    // is hidden. The case of nothing chosen has already been turned away above, so a 0 here means
    // all types.
    return ObjectsManadger->ActiveTKO.Id <= 0 || ObjectsManadger->ActiveTKO.Id == fType;
}

void TTKORoad::LoadParamsFromBase(TClientDataSet &cdsGraph)
{
    TNetEdge::LoadParamsFromBase(cdsGraph);
    fType = FieldInt(cdsGraph.FindField(u"UchType"));
    // A missing or null NetColor leaves the border colour as it was.
    if (const TField *c = cdsGraph.FindField(u"NetColor"); c && !c->IsNull())
        SetColBorder(c->AsInteger());
}

// This drops a colour taken from the active waste type or from NetColor; only the next load brings
// the latter back.
void TTKORoad::ResetView()
{
    TNetEdge::ResetView();
    SetColBorder(MainColor());
}

void TTKORoad::WriteCard(TClientDataSet &Card)
{
    if (TField *f = Card.FindField(u"UchType"))
        f->SetAsInteger(fType);
}

void InstallTKOClasses()
{
    const std::pair<TObjType, TElemClass> classes[] = {
        {obTKOKonteiner, &MakeElem<TTKO_Konteiner>}, {obTKOImport, &MakeElem<TTKO_Import>}, {obTKOKeeper, &MakeElem<TTKO_Keeper>},
        {obTKONeutralizer, &MakeElem<TTKO_Neutralizer>}, {obTKOUtiler, &MakeElem<TTKO_Utiler>}, {obTKORoad, &MakeElem<TTKORoad>},
    };
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
