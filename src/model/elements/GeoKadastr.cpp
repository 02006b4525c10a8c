#include "model/elements/GeoKadastr.h"
#include "model/PreparedOutline.h"
#include "model/SchemObjectsArr.h"
#include "geo/ExactBoxIndex.h"
#include "model/ElemExchange.h"
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "exchange/VLMapInfo.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QFont>
#include <QLoggingCategory>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

Q_LOGGING_CATEGORY(lcElems, "velmor.model.elements")

namespace {

const TGroupKeys GeoKeys{cgGeoLab, "GeoBorder", "GeoBgnd", "GeoBorderEdit", "GeoBgndEdit", "GeoBorderBW", "GeoBgndBw"};
const QString kNoCaption = QStringLiteral("Не задан");

} // namespace

// ---------------------------------------------------------------------------------------------
// TGeoLabel
// ---------------------------------------------------------------------------------------------

TGeoLabel::TGeoLabel(TSchemObjectsArr *Owner) : TPointElem(Owner, obGeoLab, GeoKeys)
{
    fIdNetwork = 0;
}

void TGeoLabel::LoadParamsFromBase(TClientDataSet &DataSet)
{
    const TField *f = DataSet.FindField(u"Geo");
    fGeo = f && !f->IsNull() ? f->AsFloat() : 0;
}

void TGeoLabel::AfterSaveToBase()
{
    if (!ViewSystemCoord || ViewSystemCoord->IsLocal())
        return;
    RLatLon ll;
    if (!ViewSystemCoord->TryToLatLon(fXYPoint.X, fXYPoint.Y, ll) || !std::isfinite(ll.lat) || !std::isfinite(ll.lon)) {
        ShowMessage(QStringLiteral("Проблемы при сохранении Долготы/Широты элемента \"%1\"").arg(TypeParams().Cap));
        return;
    }
    const QString failed = QStringLiteral("Проблемы при сохранении Долготы/Широты элемента \"%1\"").arg(TypeParams().Cap);
    TClientDataSet &info = DM->cdsPotrInfo;
    try {
        DM->cdsSchema.Close();
        info.Close();
        TCloseOnExit closing{info};
        int id = fId, object = CurrObjectId;
        DM->AppServer(QStringLiteral("Passport"), {id, object, 0, GetTypeInd()});
        info.Open();
        if (info.IsEmpty()) {
            ShowMessage(failed);
            return;
        }
        info.Edit();
        info.FieldByName(u"Lon").SetAsString(QString::asprintf("%.8f", ll.lon));
        info.FieldByName(u"Lat").SetAsString(QString::asprintf("%.8f", ll.lat));
        info.Post();
        ApplyUpdatesOrShow(info, failed);
    } catch (const std::exception &e) {
        qCWarning(lcElems) << "longitude and latitude of" << fId << ":" << e.what();
        ShowMessage(failed);
    }
}

void TGeoLabel::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill)
{
    const TColorPair c = ExportColors(ExportParams, Clr);
    AddDXFRound(vDXF, ExportParams, fXYPoint, Width() / 2.0, c.Border, c.Fill, isFill);
    AddDXFCaption(vDXF, ExportParams, *this, LX(), TY());
}

TMI_Object *TGeoLabel::ExportMapInfo(TMapInfoFile &_miFile)
{
    return _miFile.AddPoint(fXYPoint, 34, ColorToMIColor(ViewColBgnd()), Width());
}

void TGeoLabel::PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &R)
{
    if (!ViewParams.Cnv)
        return;
    SetStatePen(ViewParams, false);
    DrawEllipseFigure(*ViewParams.Cnv, R);
}

// ---------------------------------------------------------------------------------------------
// TKadastrObj
// ---------------------------------------------------------------------------------------------

TKadastrObj::TKadastrObj(TSchemObjectsArr *Owner) : TPolyPixObject(Owner)
{
    fStyle = std::make_unique<TSOPolygonStyle>(cgKadastr, 4);
    SetScaleLine(true);
    fObjType = obKadastr;
    fIdNetwork = 0;
    CapObj = NewElemCaption(this, obKadastr);
}

TKadastrObj::~TKadastrObj() = default;

void TKadastrObj::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    if (Value && ObjectsManadger)
        ObjectsManadger->SetCurrObjMode(omVertex);
    TPolyPixObject::SetInEdit(Value);
}

void TKadastrObj::LoadParamsFromBase(TClientDataSet &DataSet)
{
    if (const TField *f = DataSet.FindField(u"Angle"); f && !f->IsNull())
        SetTol(f->AsFloat());
    if (const TField *f = DataSet.FindField(u"Color"); f && !f->IsNull())
        SetColBorder(f->AsInteger());
}

void TKadastrObj::LoadFromBase(TClientDataSet &cdsGraph)
{
    TPolyPixObject::LoadFromBase(cdsGraph);
    if (CapObj)
        SetCaption(CapObj->GetCaption());
}

std::vector<TPolyPixObject *> TKadastrObj::HeldOutlines(const TSchemObjectsArr &Outlines) const
{
    std::vector<TPolyPixObject *> out;
    HeldOutlines(Outlines, out);
    return out;
}

void TKadastrObj::HeldOutlines(const TSchemObjectsArr &Outlines, std::vector<TPolyPixObject *> &Held) const
{
    // The plot's cells decide most elements by their rectangles from the exact index; only
    // those near a side are tested vertex by vertex, on the copies of their position and
    // vertices the index keeps beside its neighbours'. Cells of about two metres on a plot of a
    // few hectares leave few vertices to the exact test.
    constexpr int kCells = 128;
    if (!fPrepared || !fPrepared->Matches(*this, kCells))
        fPrepared = std::make_unique<TPreparedOutline>(*this, kCells);
    const TPreparedOutline &plot = *fPrepared;
    const TExactBoxIndex &index = Outlines.ExactIndex(true);
    // The elements held as a set of their ranks in the index (by key, then by address): a bit
    // each, and a bit for each word of them that is not empty, read out in order and cleared;
    // each element written at its rank as it is held or tested, so that the read-out finds them
    // among the places just written.
    thread_local std::vector<std::uint64_t> bits, words;
    thread_local std::vector<void *> objects;
    const std::size_t count = std::size_t(index.Count());
    if (bits.size() < (count + 63) / 64) {
        bits.assign((count + 63) / 64, 0);
        words.assign((bits.size() + 63) / 64, 0);
    }
    if (objects.size() < count)
        objects.resize(count);
    std::size_t taken = 0;
    std::uint64_t *const bitsAt = bits.data(), *const wordsAt = words.data();
    void **const objectsAt = objects.data();
    // Obj of rank R held when Held is (without a branch on it).
    const auto hold = [&taken, bitsAt, wordsAt, objectsAt](std::uint32_t R, void *Obj, bool Held = true) {
        taken += Held;
        bitsAt[R / 64] |= std::uint64_t(Held) << (R % 64);
        wordsAt[R / 4096] |= std::uint64_t(Held) << (R / 64 % 64);
        objectsAt[R] = Obj;
    };
    const void *self = static_cast<const TSchemObject *>(this);
    // The cells answer for a node of the index at once when its box (widened by the rounding
    // of its elements' boxes) lies inside or outside: as they answer for each element's box.
    // Nodes are judged a group at a time on cells twice as wide, where the nodes about a plot
    // mostly span no more than the 32 cells a box is judged by.
    constexpr unsigned kFilled = TSchemObjectsArr::kExactPolyPix | TSchemObjectsArr::kExactFiguresFilled;
    const TMBR area = MakeMBR(fRect);
    const std::int64_t areaW = std::int64_t(area.Right.X) - area.Left.X, areaH = std::int64_t(area.Right.Y) - area.Left.Y;
    const auto judgeNodes = [&plot, areaW, areaH](const TExactBoxIndex::TGroup &G, const unsigned *Flags, unsigned Which) {
        TExactBoxIndex::TGroupVerdict v;
        // Nodes each more than a quarter as wide or tall as the plot's box: the cells seldom
        // decide them, and judging them costs more than walking them; left unjudged.
        bool wide = true;
        for (unsigned h = Which; h; h &= h - 1) {
            const unsigned j = unsigned(std::countr_zero(h));
            wide &= 4 * (std::int64_t(G.MaxX[j]) - G.MinX[j]) > areaW || 4 * (std::int64_t(G.MaxY[j]) - G.MinY[j]) > areaH;
        }
        if (wide)
            return v;
        unsigned in = 0, filled = 0;
        plot.ClassifyGroupCoarse(G.MinX, G.MinY, G.MaxX, G.MaxY, in, v.None, v.Judged);
        for (unsigned j = 0; j < TExactBoxIndex::kGroup; ++j)
            filled |= unsigned((Flags[j] & kFilled) == kFilled) << j;
        v.All = in & filled;
        return v;
    };
    // A leaf's elements at once by the whole boxes the index keeps beside each other; only
    // those near a side are read.
    // The plot's box: its middle (twice) and the steps across it.
    const float midX2 = float(std::int64_t(area.Left.X) + area.Right.X), midY2 = float(std::int64_t(area.Left.Y) + area.Right.Y);
    const float perW = 1 / float(std::max<std::int64_t>(areaW, 1)), perH = 1 / float(std::max<std::int64_t>(areaH, 1));
    const auto judgeGroup = [&plot, midX2, midY2, perW, perH](const TExactBoxIndex::TGroup &G, unsigned Flags) {
        TExactBoxIndex::TGroupVerdict v;
        if (!(Flags & TSchemObjectsArr::kExactPolyPix))
            return v;
        unsigned in = 0;
        plot.ClassifyGroup(G.MinX, G.MinY, G.MaxX, G.MaxY, in, v.None, v.Judged);
        v.All = (Flags & kFilled) == kFilled ? in : 0;
        // Those near a side held whole when the probe facing the plot's middle lies in inside
        // cells: a probe is a vertex of the element's active figure, its world position within
        // the square judged, and an inside cell holds every point by the exact test, so
        // HoldsVertexOf holds. Only the probes of those the boxes left near a side are read.
        const unsigned near = G.Met & v.Judged & ~v.None & ~v.All;
        if (G.Probes && near) {
            alignas(64) std::int32_t x[TExactBoxIndex::kGroup], y[TExactBoxIndex::kGroup];
            unsigned probed = 0;
            plot.ClassifyGroupPoints(x, y, G.Facing(midX2, midY2, perW, perH, x, y) & near, probed);
            v.All |= probed;
        }
        return v;
    };
    // A leaf's whole elements held together, those given alone (some seven of a leaf's sixteen,
    // none in most leaves near a side): the places of the others are not touched.
    const auto holdWhole = [&taken, bitsAt, wordsAt, objectsAt](const std::uint32_t *Ranks, void *const *Objects, unsigned Which) {
        std::size_t n = 0;
        for (unsigned h = Which; h; h &= h - 1, ++n) {
            const unsigned j = unsigned(std::countr_zero(h));
            const std::uint32_t r = Ranks[j];
            bitsAt[r / 64] |= std::uint64_t(1) << (r % 64);
            wordsAt[r / 4096] |= std::uint64_t(1) << (r / 64 % 64);
            objectsAt[r] = Objects[j];
        }
        taken += n;
    };
    using TVerdict = TExactBoxIndex::TVerdict;
    index.ForEachJudged(area, judgeNodes, judgeGroup, holdWhole, [&plot, &index, &hold, self](const TExactBoxEntry &e, const TMBR &, TVerdict Verdict) __attribute__((always_inline)) {
        // Near a side: a polygon element, itself left out below.
        if (Verdict != TVerdict::Near && (!(e.Flags & TSchemObjectsArr::kExactPolyPix) || e.Obj == self))
            return;
        // An element judged by its whole box lies near a side: the cells of its exact box would
        // seldom tell more.
        switch (Verdict == TVerdict::Near ? TFigureCells::TAnswer::Unknown : plot.Classify(e.Box)) {
        case TFigureCells::TAnswer::Outside:
            return;
        case TFigureCells::TAnswer::Inside:
            if (e.Flags & TSchemObjectsArr::kExactFiguresFilled) {
                hold(index.RankOf(e), e.Obj);
                return;
            }
            break;
        case TFigureCells::TAnswer::Unknown:
            break;
        }
        // The position, then the active figure's vertices (also packed in floats).
        const TExactBoxIndex::TRun &run = index.RunOf(e);
        const std::span<const float> quads = run.Quads();
        hold(run.Rank, run.Obj, plot.HoldsVertexOf({run.X, run.Y}, run.PointList().subspan(1), run.Packed() ? &quads : nullptr));
    });
    // Each element once (an element twice in the index has neighbouring ranks).
    Held.clear();
    Held.reserve(taken);
    for (std::size_t w = 0; w < words.size(); ++w)
        for (std::uint64_t some = std::exchange(wordsAt[w], 0); some; some &= some - 1) {
            const std::size_t b = w * 64 + std::size_t(std::countr_zero(some));
            for (std::uint64_t set = std::exchange(bitsAt[b], 0); set; set &= set - 1) {
                void *obj = objectsAt[b * 64 + std::size_t(std::countr_zero(set))];
                auto *outline = static_cast<TPolyPixObject *>(static_cast<TSchemObject *>(obj));
                if (obj != self && (Held.empty() || Held.back() != outline))
                    Held.push_back(outline);
            }
        }
}

void TKadastrObj::SetCaption(const QString &Value)
{
    if (!CapObj)
        return;
    const QString now = CapObj->GetCaption();
    if (Value == now && !now.trimmed().isEmpty())
        return;
    CapObj->SetCaption(Value.trimmed().isEmpty() ? kNoCaption : Value);
}

TElemProperties TKadastrObj::GetProperties()
{
    TElemProperties props = TPolyPixObject::GetProperties();
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Толщина, пикс"), true);
    width->UpdateValue = [this] { return Tol(); };
    width->SetValue = [this](const double &v) { SetTol(v); };
    props.push_back(std::move(width));
    auto colour = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    colour->UpdateValue = [this] { return ColBorder(); };
    colour->SetValue = [this](const int &v) {
        BeginUpdate(false);
        SetColBorder(v);
        EndUpdate(false);
    };
    props.push_back(std::move(colour));
    return props;
}

bool TKadastrObj::SaveToBase(bool DoVertex)
{
    return SaveElementRow(DoVertex, [this](TClientDataSet &ds) {
        if (!SaveXY(ds))
            throw EAbort(QStringLiteral("Ошибка при записи вершин объекта \"%1\"!").arg(TypeParams().Cap));
        auto set = [&ds](const char16_t *Name, const QVariant &V) {
            if (TField *f = ds.FindField(Name))
                f->SetValue(V);
        };
        set(u"Color", ColBorder());
        set(u"ColorBorder", ColBorder());
        set(u"Angle", Tol());
        set(u"LineStyle", LineStyle() ? LineStyle()->Id : 0);
    });
}

void TKadastrObj::ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool)
{
    TPolyPixObject::ExportDXF(vDXF, ExportParams, Clr, false);
}

TMI_Object *TKadastrObj::ExportMapInfo(TMapInfoFile &_miFile)
{
    TRealPointsArr ring = GetPoints();
    const int width = std::clamp(RoundToInt(ViewTol()), 1, 255);
    return _miFile.AddPolygon({ring}, quint8(width), ColorToMIColor(ViewColBorder()), -1);
}

void TKadastrObj::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible(&_ViewParams))
        return;
    const TSchemViewParams &vp = _ViewParams;
    if (vp.Cnv && FigurePixCount(0) >= 2) {
        QPainter &c = *vp.Cnv;
        QPolygon poly;
        for (const TRealPoint &v : Figure().vertexes)
            poly << QPoint(RoundToInt((fXYPoint.X + v.X) * vp.dScale - vp.DeltaX), RoundToInt((fXYPoint.Y + v.Y) * vp.dScale - vp.DeltaY));
        int width = RoundToInt(ViewTol() * vp.dScale);
        if (width <= 0)
            width = 1;
        int colour;
        bool xorMode = false;
        if (fXorPaint) {
            colour = 0x00FFFF;
            xorMode = true;
        } else if (fInEdit)
            colour = KeyColor(cgKadastr, "KadastrBorderEdit");
        else if (vp.PaintMode == opmScreenBW || vp.PaintMode == opmPrintBW)
            colour = KeyColor(cgKadastr, "KadastrBorderBW");
        else if (IsShowSelection(vp.PaintMode))
            colour = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
        else
            colour = ViewColBorder();
        c.save();
        QPen pen(ColorToQColor(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        pen.setMiterLimit(1);
        c.setPen(pen);
        c.setBrush(Qt::NoBrush);
        c.setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
        c.drawPolygon(poly);
        c.restore();
    }
    TPolyPixObject::Paint(_ViewParams);
}

void TKadastrObj::ResetView()
{
    TPolyPixObject::ResetView();
    SetColBorder(KeyColor(cgKadastr, "KadastrBorder"));
    SetColBgnd(KeyColor(cgKadastr, "KadastrBorder"));
}

QSize TKadastrObj::CaptionSize() const
{
    const QString text = Caption();
    const TSOTextStyle *font = ObjTypes()[obKadastr].fontStyle.get();
    const QString name = font ? font->Name : QStringLiteral("Arial");
    int height = font ? font->Height : 10;
    if (font && font->MaxHeight > 0 && height > font->MaxHeight)
        height = font->MaxHeight;
    const QString key = QStringLiteral("%1\n%2\n%3").arg(text, name).arg(height);
    if (key != fCapMeasured) {
        QFont f(name);
        f.setPixelSize(std::max(1, height));
        const QFontMetrics m(f);
        fCapSize = QSize(m.horizontalAdvance(text), m.height());
        fCapMeasured = key;
    }
    return fCapSize;
}

bool TKadastrObj::HitTest(double X, double Y, double _Sc) const
{
    if (TPolyPixObject::HitTest(X, Y, _Sc))
        return true;
    if (!CapObj)
        return false;
    const QSize s = CaptionSize();
    const double l = (fXYPoint.X + CapObj->xCap()) * _Sc, t = (fXYPoint.Y + CapObj->yCap()) * _Sc;
    const double r = (fXYPoint.X + CapObj->xCap() + s.width()) * _Sc, b = (fXYPoint.Y + CapObj->yCap() + s.height()) * _Sc;
    return l <= X && X <= r && t <= Y && Y <= b;
}
