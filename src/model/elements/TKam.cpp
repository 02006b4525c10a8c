/*
 * Implements two point elements that share one colour table: TTKam, drawn as a rectangle with
 * state icons and an inner scheme that can be opened or deleted, and TUsel, drawn as an ellipse
 * whose screen size can be capped. Scheme deletion goes through the server method ElemsSchems,
 * whose last argument picks the operation. The active network in ObjectsManadger steers both
 * classes: without one they show no results, and its kind decides which forms a TUsel opens and
 * whether the waste zone filters it.
 */
#include "model/elements/TKam.h"
#include "model/ElemExchange.h"
#include "model/SchemObjectLinks.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "exchange/VLMapInfo.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "shell/Globals.h"
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <cmath>

// TTKam and TUsel both take their colours from this table, so a change here shows in both.
const TGroupKeys TKUzKeys{cgTKUz, "TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit", "TKBorderBW", "TKBgndBw"};

namespace {

// Operations of the server method ElemsSchems.
enum : int { esCaption = 2, esDelete = 3, esSchemOf = 4, esToDelete = 5, esClearMarks = 20 };

// The three ids are passed by reference and may come back changed, so callers hand in local copies
// and not the fields of an element.
int ElemsSchems(int &Id, int &IdObject, int &IdNetwork, int Param4, int Param5, int Operation)
{
    return DM->AppServer(QStringLiteral("ElemsSchems"),
                         {VarRef(Id), VarRef(IdObject), VarRef(IdNetwork), Param4, Param5, Operation})
        .toInt();
}

// Differs from ElemsSchems in that the third argument goes by value, for operations where no
// network id is passed back.
int ElemsSchems2(int &Id, int &IdObject, int Param3, int Param4, int Param5, int Operation)
{
    return DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(Id), VarRef(IdObject), Param3, Param4, Param5, Operation})
        .toInt();
}

} // namespace

// The actions hold a bare pointer to Kam, so the element must outlive the menu. Each action runs
// inside RunShowingErrors, since an exception should not escape into the Qt event loop that
// triggers it. Without the right to delete, the entry is left out rather than disabled.
std::unique_ptr<QMenu> MakeTKMenu(TTKam &Kam, bool CanDelete)
{
    auto menu = std::make_unique<QMenu>();
    TTKam *k = &Kam;
    menu->addAction(QStringLiteral("Результаты расчета"), [k] { RunShowingErrors([k] { k->GetResult(); }); });
    menu->addAction(QStringLiteral("Открыть схему"), [k] { RunShowingErrors([k] { k->OpenSchem(); }); });
    if (CanDelete)
        menu->addAction(QStringLiteral("Удалить схему"), [k] { RunShowingErrors([k] { k->DeleteSchem(); }); });
    return menu;
}

bool TKUzCaptionsShown()
{
    // Captions count as hidden when the hook is unset or does not know the action.
    const QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acViewTkUzCap")) : nullptr;
    return a && a->isChecked();
}

// ---------------------------------------------------------------------------------------------
// TTKam
// ---------------------------------------------------------------------------------------------

TTKam::TTKam(TSchemObjectsArr *Owner) : TPointElem(Owner, obTKam, TKUzKeys)
{
    fIdNetwork = 0;
}

void TTKam::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const TSchemModeSet &mode = SchemState.fMode;
    // A missing manager does not block the menu at this point; only a current object in an
    // existing one does. The test of the network below then decides.
    if (!mode.Contains(mdInfo) || mode.Contains(mdSelect) || mode.Contains(mdMarker)
        || (ObjectsManadger && ObjectsManadger->CurrObj())) {
        TPointElem::DoRButtonDown(Sender, Message);
        return;
    }
    // The message is cleared before the network is checked, so with no active network the press is
    // swallowed and no menu appears.
    Message.Result = 1;
    Message.Msg = 0;
    if (ActiveNetworkId() < 1)
        return;
    // Only access level 2 for the element's own contour offers deletion; any other value hides the
    // entry.
    const bool canDelete = GetAccType(QStringLiteral("Dat_TK_Schem_Delete"), fIdKontur) == 2;
    const QPoint at = QCursor::pos();
    if (ElemWindowLinks.PopupTKMenu)
        ElemWindowLinks.PopupTKMenu(Sender, this, canDelete, TPoint{at.x(), at.y()});
    else
        MakeTKMenu(*this, canDelete)->exec(at);
}

void TTKam::LoadParamsFromBase(TClientDataSet &DataSet)
{
    fIdNetwork = 0;
    // A missing column, a null and a count of 0 or less all mean that the icon is not shown.
    auto positive = [&DataSet](const char16_t *Name) {
        const TField *f = DataSet.FindField(Name);
        return f && !f->IsNull() && f->AsInteger() > 0;
    };
    SetPics(positive(u"REG_Count"), positive(u"PNS_Count"), positive(u"InCalc"));
}

// The element itself keeps fIdNetwork at 0 after construction and loading, so a new row takes the
// active network from here, with a negative id turned into 0.
int TTKam::NewRowNetwork() const
{
    return std::max(0, ActiveNetworkId());
}

void TTKam::SetPics(bool _HasReg, bool _HasPNS, bool _InCalc)
{
    // The list is rebuilt from empty, so loading again does not double the icons. Their order is
    // fixed by the tests below and not by the order of the parameters: with all three flags set it
    // is PNS, REG, ZAD.
    fPics.clear();
    if (_HasPNS)
        fPics.push_back(ElemIcon(QStringLiteral("ICON_PNS_png")));
    if (_HasReg)
        fPics.push_back(ElemIcon(QStringLiteral("ICON_REG_png")));
    if (_InCalc)
        fPics.push_back(ElemIcon(QStringLiteral("ICON_ZAD_png")));
}

// Each call adds one more circle, and a radius of 0 or less is ignored.
void TTKam::AddRadius(double Value, int _Color)
{
    if (Value > 0)
        fRadiuses.push_back({Value, _Color});
}

void TTKam::PaintRadius(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv || !IsVisible(&ViewParams))
        return;
    // The circles are centred on the middle of the element's screen rectangle, so they follow the
    // same offset and scale as the figure.
    PaintRadiusCircles(ViewParams, GetScreenRect(ViewParams.DeltaX, ViewParams.DeltaY, ViewParams.dScale).Center(), fRadiuses);
}

TElemSchemForm *TTKam::OpenSchem()
{
    return OpenElemSchem(*this, TElemSchemKind::stKamera, QStringLiteral("Dat_TK_Schem"));
}

void TTKam::DeleteSchem()
{
    int id = fId, object = CurrObjectId, network = fIdNetwork;
    // This call looks up the scheme and yields its id. With 0 or less there is nothing to delete,
    // and the method ends without asking the user, because the question is the second half of the
    // condition.
    int schem = ElemsSchems(id, object, network, 0, 0, esToDelete);
    if (schem <= 0 || !ShowRequest(QStringLiteral("Удаление внутренней схемы элемента! Продолжить?")))
        return;
    ShowWait();
    try {
        ElemsSchems2(schem, object, 0, 0, 0, esDelete);
        // The id is read from fId again because the local copy above was passed by reference and
        // may have changed. The marks are cleared only after the deletion has gone through without
        // an exception.
        int elem = fId;
        DM->AppServer(QStringLiteral("ElemsSchems"), {elem, VarRef(object), network, elem, 0, esClearMarks});
    } catch (...) {
        // The wait window is closed before the error goes on to the caller, otherwise it would
        // stay on screen. The icons are left alone in that case.
        HideWait();
        throw;
    }
    HideWait();
    // Reached only after both server calls succeed; the icons are emptied inside the update pair
    // so that the change is handled as one update of the element.
    BeginUpdate(false);
    fPics.clear();
    EndUpdate(false);
}

void TTKam::GetResult()
{
    if (ActiveNetworkId() > 0)
        ShowElemResult(*this, QStringLiteral("TTkUzHintForm"));
}

void TTKam::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    // The colours are passed on as they come from ExportColors, with no replacement for black.
    AddDXFOutline(vDXF, ExportParams, {{LX(), TY()}, {RX(), TY()}, {RX(), BY()}, {LX(), BY()}}, c.Border, c.Fill, isFill, false);
    if (TKUzCaptionsShown())
        AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

TMI_Object *TTKam::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddRectangle({LX(), TY()}, {RX(), BY()}, 1, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
}

void TTKam::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect)
{
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams);
    DrawRectFigure(*ViewParams.Cnv, ScreenRect);
}

// ---------------------------------------------------------------------------------------------
// TUsel
// ---------------------------------------------------------------------------------------------

namespace {

// A waste zone is chosen (one zone, or every zone with an id of 0 or less).
bool WasteZoneChosen()
{
    // An Id of 0 needs a caption to count as a choice; any other Id, negative ones included,
    // counts by itself.
    return ObjectsManadger && (ObjectsManadger->ActiveTKO.Id != 0 || !ObjectsManadger->ActiveTKO.Caption.isEmpty());
}

} // namespace

TUsel::TUsel(TSchemObjectsArr *Owner) : TPointElem(Owner, obUsel, TKUzKeys)
{
    // Only in a waste network does a new node take the active zone. If all zones are active, the
    // Id stored is 0 or negative.
    if (ObjectsManadger && ObjectsManadger->ActiveNetwork.Base == nbWaste)
        fSubType = WasteZoneChosen() ? ObjectsManadger->ActiveTKO.Id : 0;
}

// A node with a symbol keeps the base rectangle; the cap applies only to the default figure. With
// DefWidth 10, scale 3 and a cap of 12, the size is 12 instead of 30. For X = 100 and DeltaX = 50
// the left edge is then 300 - 50 - 6 = 244 and the right one 256, so the node stays centred on its
// point.
TRealRect TUsel::GetScreenRect(int DeltaX, int DeltaY, double Sc) const
{
    if (Symbol())
        return TPointElem::GetScreenRect(DeltaX, DeltaY, Sc);
    double size = DefWidth() * Sc;
    // A cap of 0 (no setting) leaves the node unbounded rather than invisible.
    if (ParamSet.ViewObj.UselMaxSize > 0)
        size = std::min(size, ParamSet.ViewObj.UselMaxSize);
    const double left = fXYPoint.X * Sc - DeltaX - size / 2;
    const double top = fXYPoint.Y * Sc - DeltaY - size / 2;
    return {left, left + size, top, top + size};
}

bool TUsel::HitTest(double X, double Y, double _Sc) const
{
    // The offsets are 0, so X and Y are expected already scaled but not shifted by the view. Using
    // the capped rectangle makes the clickable area match the drawn size, and its edges count as
    // hits.
    const TRealRect r = GetScreenRect(0, 0, _Sc);
    return X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom;
}

bool TUsel::IsVisible(const TSchemViewParams *_ViewParams) const
{
    if (!TPointElem::IsVisible(_ViewParams))
        return false;
    // Zones matter only in a waste network; elsewhere the base class result stands.
    if (!ObjectsManadger || ObjectsManadger->ActiveNetwork.Base != nbWaste)
        return true;
    if (!WasteZoneChosen())
        return false;
    // A node of zone 4 shows when the active Id is 4, or when it is 0 or less, which stands for
    // every zone once the test above has passed.
    return ObjectsManadger->ActiveTKO.Id == fSubType || ObjectsManadger->ActiveTKO.Id <= 0;
}

void TUsel::GetInfo()
{
    const bool drainage = ActiveNetworkBase() == nbDrainage;
    OpenElemCard(*this, drainage ? QStringLiteral("TUselDrainDatForm") : QStringLiteral("TUselDatForm"));
}

void TUsel::GetResult()
{
    // A result needs an active source as well as an active network; if either is missing, nothing
    // opens.
    if (ActiveNetworkId() <= 0 || !ObjectsManadger || ObjectsManadger->ActiveIstok.Id <= 0)
        return;
    ShowElemResult(*this, ObjectsManadger->ActiveNetwork.Base == nbDrainage ? QStringLiteral("TTkUzDrainHintForm")
                                                                  : QStringLiteral("TTkUzHintForm"));
}

void TUsel::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    // The circle takes its radius from the element's width, so the screen size cap has no effect
    // on the export.
    AddDXFRound(vDXF, ExportParams, fXYPoint, Width() / 2.0, c.Border, c.Fill, isFill);
    if (TKUzCaptionsShown())
        AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

TMI_Object *TUsel::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddEllipse({LX(), TY()}, {RX(), BY()}, 1, ColorToMIColor(ViewColBorder()), ColorToMIColor(ViewColBgnd()));
}

void TUsel::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect)
{
    if (!ViewParams.Cnv)
        return;
    TRect r = ScreenRect;
    if (ViewParams.PaintMode == opmPrint || ViewParams.PaintMode == opmPrintBW) {
        // For printing, the rectangle passed in is replaced by the base class one, which knows no
        // size cap, so nodes print at their full scaled size. A figure is dropped only when both
        // sides are under 3: 2 by 2 is skipped, 2 by 3 is still drawn.
        r = TPointElem::GetScreenRect(ViewParams.DeltaX, ViewParams.DeltaY, ViewParams.dScale).AsRect();
        if (r.Right - r.Left < 3 && r.Bottom - r.Top < 3)
            return;
    }
    SetStatePen(ViewParams);
    DrawEllipseFigure(*ViewParams.Cnv, r);
}
