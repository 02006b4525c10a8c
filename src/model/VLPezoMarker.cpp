/*
 * Draws pins whose tip stands on an element's centre of mass, from a picture in the resources or,
 * when that does not load, as a simple drawn shape. Deleting a pin invalidates its rectangle in
 * the open windows, so the rectangle has to agree with what is painted. The rest of the model
 * reaches the manager through the hooks in SchemObjectLinks.
 */
#include "model/VLPezoMarker.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjects.h"
#include "schemcore/SchemViewParams.h"
#include "shell/SchemFormBase.h"
#include <QPainter>

TPoint TVLPezoMarker::Point(const TSchemViewParams &vp) const
{
    const TRealPoint c = fElem->CenterMass(-1);
    return {RoundToInt(c.X * vp.dScale - vp.DeltaX), RoundToInt(c.Y * vp.dScale - vp.DeltaY)};
}

TRect TVLPezoMarker::ScreenRect(const TSchemViewParams &vp) const
{
    const QImage &pic = TPezoMarkerManadger::Picture();
    const TPoint p = Point(vp);
    // The bounds of the drawn pin, with right and bottom exclusive: a tip at (100, 200) gives 92,
    // 174, 109, 201.
    if (pic.isNull())
        return {p.X - 8, p.Y - 26, p.X + 9, p.Y + 1};
    const TRealPoint c = fElem->CenterMass(-1);
    const int left = RoundToInt(c.X * vp.dScale - vp.DeltaX - pic.width() / 2);
    const int top = RoundToInt(c.Y * vp.dScale - vp.DeltaY - pic.height());
    return {left, top, left + pic.width(), top + pic.height()};
}

void TVLPezoMarker::Paint(const TSchemViewParams &vp) const
{
    if (!vp.Cnv || !fElem->IsVisible(nullptr))
        return;
    const TPoint p = Point(vp);
    const TRect &clip = vp.ClipR;
    // Only the tip is tested: a pin with its tip outside the clip rectangle is left out, even if
    // its body would reach in.
    if (p.X < clip.Left || p.X >= clip.Right || p.Y < clip.Top || p.Y >= clip.Bottom)
        return;
    QPainter &c = *vp.Cnv;
    c.save();
    // Drawn whole near the edge of the view.
    c.setClipping(false);
    const QImage &pic = TPezoMarkerManadger::Picture();
    if (!pic.isNull()) {
        c.drawImage(p.X - pic.width() / 2, p.Y - pic.height(), pic);
    } else {
        c.setCompositionMode(QPainter::CompositionMode_SourceOver);
        c.setPen(QPen(Qt::black, 1));
        c.setBrush(QColor(255, 0, 0));
        const QPoint pin[5] = {{p.X, p.Y}, {p.X - 8, p.Y - 16}, {p.X - 8, p.Y - 26}, {p.X + 8, p.Y - 26}, {p.X + 8, p.Y - 16}};
        c.drawPolygon(pin, 5);
        c.setBrush(Qt::white);
        c.drawEllipse(QRect(p.X - 5, p.Y - 23, 10, 10));
    }
    c.restore();
}

QImage &TPezoMarkerManadger::Picture()
{
    static QImage picture(QStringLiteral(":/Marker_png"), "PNG");
    return picture;
}

void TPezoMarkerManadger::Add(TSchemObject *_Elem)
{
    // Duplicates are not checked: an element added twice has two pins, and Delete removes both.
    if (_Elem)
        markers.push_back(std::make_unique<TVLPezoMarker>(_Elem->Id(), _Elem));
}

void TPezoMarkerManadger::Delete(int _Id)
{
    for (auto it = markers.begin(); it != markers.end();) {
        if ((*it)->Id() != _Id) {
            ++it;
            continue;
        }
        // Done before the erase, as the rectangle comes from the marker and its element; the
        // element must therefore still exist when Delete is called.
        for (TSchemFormBase *w : OpenSchemForms())
            if (const TSchemViewParams *vp = w->ViewParams())
                w->InvalidateScreenRect((*it)->ScreenRect(*vp));
        it = markers.erase(it);
    }
}

void TPezoMarkerManadger::PaintAll(const TSchemViewParams &_ViewParams) const
{
    for (const auto &m : markers) {
        const TSchemViewParams vp = _ViewParams;
        m->Paint(vp);
    }
}

void InstallPezoMarkers(TPezoMarkerManadger *Manager)
{
    // The hooks keep the bare pointer to the manager, so they have to be reset with a null call
    // before the manager is destroyed.
    if (!Manager) {
        SchemObjectLinks.AddPezoMarker = nullptr;
        SchemObjectLinks.DeletePezoMarker = nullptr;
        SchemObjectLinks.PaintPezoMarkers = nullptr;
        SchemObjectLinks.ClearPezoMarkers = nullptr;
        return;
    }
    SchemObjectLinks.AddPezoMarker = [Manager](TSchemObject *Obj) { Manager->Add(Obj); };
    SchemObjectLinks.DeletePezoMarker = [Manager](int Id) { Manager->Delete(Id); };
    SchemObjectLinks.PaintPezoMarkers = [Manager](const TSchemViewParams &vp) { Manager->PaintAll(vp); };
    SchemObjectLinks.ClearPezoMarkers = [Manager] { Manager->Clear(); };
}
