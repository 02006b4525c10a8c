/*
 * Runs one interactive image correction and ties its life to the raster-editing mode. GetRastr
 * picks the image under a point and keeps a copy of it, the clicks collect points, TransformRastr
 * applies them as pairs, and then SaveTransform stores the result or CancelTransform copies the
 * saved state back. SetRastrEditModeFor switches the mode and replaces the single global edit
 * object that the window hooks use.
 */
#include "geo/raster/forms/RastrEditMode.h"
#include "geo/raster/RastrBGND.h"
#include "platform/ColorPick.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"

#include <QLoggingCategory>
#include <QPainter>

Q_DECLARE_LOGGING_CATEGORY(lcRastr)

TEditRastrObject *RastrEditObject = nullptr;

TEditRastrObject::TEditRastrObject(TRastrBGND *RastrBGND)
    : fRastrBGND(RastrBGND), oldRastrParams(std::make_unique<TRastrFile>(RastrBGND))
{
}

// Defined here because the header only forward-declares TRastrFile, and unique_ptr needs the
// complete type to delete it.
TEditRastrObject::~TEditRastrObject() = default;

bool TEditRastrObject::GetRastr(const TRealPoint &P)
{
    Rastr = fRastrBGND ? fRastrBGND->GetRastrByPoint(P) : nullptr;
    if (Rastr)
        oldRastrParams->Assign(*Rastr);
    return Rastr != nullptr;
}

void TEditRastrObject::AddPoint(const TRealPoint &P) { pivotPoints.push_back(P); }

void TEditRastrObject::DeleteLastPoint()
{
    if (!pivotPoints.empty())
        pivotPoints.pop_back();
}

bool TEditRastrObject::Picked()
{
    // the layer read its row again: an image no longer in the list is no longer picked
    if (Rastr && (!fRastrBGND || fRastrBGND->IndexOf(Rastr) < 0))
        Rastr = nullptr;
    return Rastr != nullptr;
}

void TEditRastrObject::TransformRastr()
{
    if (!Picked() || pivotPoints.size() < 2)
        return;
    TRealPointsArr l, r;
    // Points are taken two at a time and an unpaired last one is left out: with five points the
    // pairs are 0-1 and 2-3, and point 4 waits for its target.
    for (size_t i = 0; i + 1 < pivotPoints.size(); i += 2) {
        l.push_back(pivotPoints[i]);
        r.push_back(pivotPoints[i + 1]);
    }
    Rastr->AddTransform(l, r);
}

bool TEditRastrObject::SaveTransform()
{
    try {
        if (!fRastrBGND || !fRastrBGND->SaveToBase())
            return false;
    } catch (const std::exception &e) {
        qCWarning(lcRastr) << "storing the corrected background" << e.what();
        return false;
    }
    // Reached only after a successful store, so a failed one keeps the points for another try.
    pivotPoints.clear();
    // "Отмена" now returns to what is stored
    if (Picked())
        oldRastrParams->Assign(*Rastr);
    return true;
}

void TEditRastrObject::CancelTransform()
{
    if (Picked())
        Rastr->Assign(*oldRastrParams);
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TEditRastrObject::Draw(const TSchemViewParams &ViewParams)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &c = *ViewParams.Cnv;
    c.save();
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor col = ColorToQColor(GroupColor(cgEvery, QStringLiteral("RastrPoints"), 0));
    QPointF prev;
    for (size_t i = 0; i < pivotPoints.size(); ++i) {
        const QPointF s(RoundToInt(pivotPoints[i].X * ViewParams.dScale - ViewParams.DeltaX),
                        RoundToInt(pivotPoints[i].Y * ViewParams.dScale - ViewParams.DeltaY));
        c.setPen(QPen(col, 2, Qt::SolidLine));
        // A filled circle marks a point on the image, a hollow one its target; the dotted line
        // joins the two.
        c.setBrush(i % 2 == 0 ? QBrush(col) : QBrush(Qt::NoBrush));
        c.drawEllipse(s, 4, 4);
        if (i % 2 == 1) {
            c.setPen(QPen(col, 1, Qt::DotLine));
            c.drawLine(s, prev);
        }
        prev = s;
    }
    c.restore();
}

void SetRastrEditModeFor(TRastrBGND *RastrBGND, bool Active)
{
    TSchemModeSet m = SchemState.fMode;
    if (Active)
        m.Include(mdRastr);
    else
        m.Exclude(mdRastr);
    SchemState.SetMode(m);
    // The old object goes even when the mode stays on, so a change of layer starts with no picked
    // image and no points.
    delete RastrEditObject;
    RastrEditObject = nullptr;
    if (Active && RastrBGND)
        RastrEditObject = new TEditRastrObject(RastrBGND);
}
