#include "platform/BandPaint.h"
#include "platform/RasterLines.h"
#include "platform/core/RenderGate.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kMinBandRows = 128;

} // namespace

int PaintBandsFor(int Rows)
{
    return std::clamp(std::min(Rows / kMinBandRows, FreeCores()), 1, BandThreads());
}

void FillRowsInBands(quint32 *Pixels, int Width, int Rows, quint32 Value, int Parts)
{
    Parts = std::clamp(Parts, 1, std::max(Rows, 1));
    RunInBands(Parts, [&](int Part) {
        const qsizetype from = qsizetype(Rows) * Part / Parts, to = qsizetype(Rows) * (Part + 1) / Parts;
        std::fill(Pixels + from * Width, Pixels + to * Width, Value);
    });
}

bool PaintInBands(QPainter &P, const QRect &Clip, int Bands, const std::function<void(QPainter &Band)> &Paint)
{
    QPaintDevice *d = P.device();
    if (Bands <= 1 || Clip.height() < Bands || !d || d->devType() != QInternal::Image || !P.isActive())
        return false;
    auto *img = static_cast<QImage *>(d);
    if ((img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied)
        || img->devicePixelRatio() != 1.0 || !P.worldTransform().isIdentity() || P.viewTransformEnabled())
        return false;
    // the whole width: what the painter draws past a clip's right side lands where one painter's does
    const QRect area = Clip & img->rect();
    if (area.height() < Bands || area.left() != 0 || area.right() != img->width() - 1)
        return false;
    // The painter already writes into the image's own pixels (begin() detached them): the last
    // band's image is a view of them, not a copy.
    uchar *bits = const_cast<uchar *>(img->constBits());
    const bool noting = NotingFirstSightTexts();
    RunInBands(Bands, [&](int Band) {
        const int top = area.top() + area.height() * Band / Bands, bottom = area.top() + area.height() * (Band + 1) / Bands;
        const QRect rows(area.left(), top, area.width(), bottom - top);
        // The painter draws some figures (unsmoothed ellipses) one row past a rectangular clip's
        // bottom, and cuts strokes at its device's sides: a band above the last paints an image of
        // the picture's size of its own (its rows copied in and back), so that what it draws past
        // its clip lands there; the last band paints the picture itself, as one painter would.
        const bool own = Band < Bands - 1;
        thread_local QImage scratch;
        if (own && (scratch.size() != img->size() || scratch.format() != img->format()))
            scratch = QImage(img->size(), img->format());
        QImage view = own ? QImage(scratch.bits(), img->width(), img->height(), scratch.bytesPerLine(), img->format())
                          : QImage(bits, img->width(), img->height(), img->bytesPerLine(), img->format());
        const auto copyRows = [&](const uchar *From, qsizetype FromBpl, uchar *To, qsizetype ToBpl) {
            for (int y = rows.top(); y <= rows.bottom(); ++y)
                std::memcpy(To + y * ToBpl + rows.left() * 4, From + y * FromBpl + rows.left() * 4, size_t(rows.width()) * 4);
        };
        if (own)
            copyRows(bits, img->bytesPerLine(), view.bits(), view.bytesPerLine());
        view.setDotsPerMeterX(img->dotsPerMeterX());
        view.setDotsPerMeterY(img->dotsPerMeterY());
        {
            QPainter b(&view);
            b.setRenderHints(P.renderHints());
            b.setCompositionMode(P.compositionMode());
            b.setOpacity(P.opacity());
            b.setFont(P.font());
            b.setPen(P.pen());
            b.setBrush(P.brush());
            b.setBrushOrigin(P.brushOrigin());
            b.setBackground(P.background());
            b.setBackgroundMode(P.backgroundMode());
            b.setLayoutDirection(P.layoutDirection());
            b.setClipRect(rows);
            const TRasterLinesScope lines(b, rows);
            // the caller's thread notes for itself; the others for their next frame
            const bool caller = !InBandThread();
            if (!caller)
                NoteFirstSightTexts(noting);
            struct TOff
            {
                bool on;
                ~TOff()
                {
                    if (on)
                        NoteFirstSightTexts(false);
                }
            } off{!caller && noting};
            Paint(b);
        }
        if (own)
            copyRows(view.constBits(), view.bytesPerLine(), bits, img->bytesPerLine());
    });
    return true;
}
