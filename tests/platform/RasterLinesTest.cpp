// The own line loop against QPainter: the same figures drawn both ways into white images light
// the same pixels (a stray pixel at a joint of very short segments allowed, never more than one
// pixel away from QPainter's line); states the loop does not serve are drawn by the painter.
// Large texts blended from their kept runs match drawText.
#include "platform/RasterLines.h"
#include "CoverageEdges.h"
#include "ImageCompare.h"
#include <QSet>
#include <algorithm>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;

struct TFigure
{
    std::vector<QPoint> Points;
    std::vector<QPointF> PointsF; // the same points moved by fractions of a pixel
    bool Polygon = false;
};

using TDraw = void (*)(QPainter &, const TFigure &);

void DrawByPainter(QPainter &P, const TFigure &F)
{
    if (!F.PointsF.empty()) {
        if (F.Polygon)
            P.drawPolygon(F.PointsF.data(), int(F.PointsF.size()));
        else
            P.drawPolyline(F.PointsF.data(), int(F.PointsF.size()));
        return;
    }
    if (F.Polygon)
        P.drawPolygon(F.Points.data(), int(F.Points.size()));
    else
        P.drawPolyline(F.Points.data(), int(F.Points.size()));
}

void DrawByLoop(QPainter &P, const TFigure &F)
{
    if (!F.PointsF.empty()) {
        if (F.Polygon)
            PaintPolygon(P, F.PointsF.data(), int(F.PointsF.size()));
        else
            PaintPolyline(P, F.PointsF.data(), int(F.PointsF.size()));
        return;
    }
    if (F.Polygon)
        PaintPolygon(P, F.Points.data(), int(F.Points.size()));
    else
        PaintPolyline(P, F.Points.data(), int(F.Points.size()));
}

// Figures of every kind the schematic draws: long and very short segments, figures crossing the
// image's edges and lying far outside, closed polylines, repeated points.
std::vector<TFigure> Figures(unsigned Seed, int Count)
{
    std::mt19937 rng(Seed);
    std::vector<TFigure> out;
    for (int c = 0; c < Count; ++c) {
        TFigure f;
        const int n = 2 + int(rng() % 9);
        const int spread = c % 4 == 0 ? 3 : c % 4 == 1 ? 40 : c % 4 == 2 ? 300 : 5000;
        int x = int(rng() % (kW + 200)) - 100, y = int(rng() % (kH + 200)) - 100;
        for (int i = 0; i < n; ++i) {
            f.Points.push_back({x, y});
            x += int(rng() % unsigned(2 * spread + 1)) - spread;
            y += int(rng() % unsigned(2 * spread + 1)) - spread;
        }
        if (c % 7 == 0)
            f.Points.push_back(f.Points.front());
        if (c % 13 == 0)
            f.Points.push_back(f.Points.back());
        f.Polygon = c % 3 == 0;
        out.push_back(std::move(f));
    }
    return out;
}

struct TState
{
    const char *Name;
    QPen Pen;
    QBrush Brush;
    QRect Clip; // null: none
    QPoint Shift;
    bool Served;     // drawn by the own loop
    bool Fractional; // points between pixel corners
    bool Antialiased = false;
};

// A white image drawn by How in the state S, inside a scope of the painter.
template <class THow>
QImage DrawIn(const TState &S, THow How)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    if (!S.Clip.isNull())
        p.setClipRect(S.Clip);
    TRasterLinesScope scope(p, S.Clip);
    p.setRenderHint(QPainter::Antialiasing, S.Antialiased);
    p.translate(S.Shift);
    p.setPen(S.Pen);
    p.setBrush(S.Brush);
    How(p);
    return img;
}

QImage Draw(const TState &S, TFigure F, TDraw How)
{
    if (S.Fractional)
        for (size_t i = 0; i < F.Points.size(); ++i)
            F.PointsF.push_back(QPointF(F.Points[i].x() + double((i * 37) % 64) / 64, F.Points[i].y() - double((i * 11) % 64) / 64));
    return DrawIn(S, [&](QPainter &p) { How(p, F); });
}

} // namespace

TEST(RasterLines, ServedPensLightThePixelsOfQPainter)
{
    const QColor blue(0x20, 0x40, 0xE0);
    const TState states[] = {
        {"round caps, width 1", QPen(blue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), Qt::NoBrush, {}, {}, true, false},
        {"square caps, width 0", QPen(blue, 0, Qt::SolidLine, Qt::SquareCap), Qt::NoBrush, {}, {}, true, false},
        {"flat caps", QPen(blue, 1, Qt::SolidLine, Qt::FlatCap), Qt::NoBrush, {}, {}, true, false},
        {"points between pixels", QPen(blue, 1), Qt::NoBrush, {}, {}, true, true},
        {"filled, points between pixels", QPen(blue, 0), QBrush(Qt::yellow), {}, {}, true, true},
        {"clipped", QPen(blue, 1), Qt::NoBrush, QRect(40, 30, 200, 150), {}, true, false},
        {"translated", QPen(blue, 1), Qt::NoBrush, {}, QPoint(17, -9), true, false},
        {"filled polygons", QPen(blue, 1), QBrush(QColor(0x16, 0xB3, 0xAD)), {}, {}, true, false},
        {"wide pen", QPen(blue, 3), Qt::NoBrush, {}, {}, false, false},
        {"dashed pen", QPen(blue, 1, Qt::DashLine), Qt::NoBrush, {}, {}, false, false},
        {"translucent pen", QPen(QColor(0, 0, 255, 128), 1), Qt::NoBrush, {}, {}, false, false},
    };
    const std::vector<TFigure> figures = Figures(7, 250);
    for (const TState &s : states) {
        SCOPED_TRACE(s.Name);
        TImageDiff total;
        for (const TFigure &f : figures)
            total.Add(CompareImages(Draw(s, f, &DrawByPainter), Draw(s, f, &DrawByLoop)));
        ASSERT_GT(total.Drawn, 5000);
        EXPECT_EQ(total.Far, 0) << "a pixel more than one pixel away from QPainter's line";
        if (s.Served)
            EXPECT_LE(total.Differ, total.Drawn / 1000) << total.Differ << " of " << total.Drawn << " pixels differ";
        else
            EXPECT_EQ(total.Differ, 0) << "drawn by the painter";
    }
}

TEST(RasterLines, ServesOnlyTheScopesPainterAndImagesOf32BitPixels)
{
    QImage img(kW, kH, QImage::Format_RGB32), other(kW, kH, QImage::Format_RGB32), gray(kW, kH, QImage::Format_Grayscale8);
    QPainter p(&img), q(&other), g(&gray);
    EXPECT_EQ(TRasterLinesScope::Of(p), nullptr);
    {
        TRasterLinesScope outer(p, {});
        EXPECT_EQ(TRasterLinesScope::Of(p), &outer);
        EXPECT_NE(outer.Bits, nullptr);
        EXPECT_EQ(TRasterLinesScope::Of(q), nullptr);
        {
            TRasterLinesScope inner(g, {});
            EXPECT_EQ(inner.Bits, nullptr) << "8-bit pixels are left to the painter";
            EXPECT_EQ(TRasterLinesScope::Of(g), &inner);
            EXPECT_EQ(TRasterLinesScope::Of(p), nullptr) << "the innermost scope serves";
        }
        EXPECT_EQ(TRasterLinesScope::Of(p), &outer);
    }
    EXPECT_EQ(TRasterLinesScope::Of(p), nullptr);
}

// The scope's clip is the loop's: a scope told of a one-pixel clip shows which figures the loop
// drew (nothing visible) and which the painter drew.
TEST(RasterLines, ServedStatesAreDrawnByTheLoop)
{
    struct Case
    {
        const char *Name;
        QPen Pen;
        bool Antialiased;
        bool Served;
    };
    const Case cases[] = {
        {"solid, width 1", QPen(Qt::black, 1), false, true},
        {"solid, width 0", QPen(Qt::black, 0), false, true},
        {"antialiased", QPen(Qt::black, 1), true, false},
        {"width 2", QPen(Qt::black, 2), false, false},
        {"dotted", QPen(Qt::black, 1, Qt::DotLine), false, false},
    };
    const QPoint line[] = {{10, 10}, {200, 120}, {30, 200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QImage img(kW, kH, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TRasterLinesScope scope(p, QRect(0, 0, 1, 1));
            p.setRenderHint(QPainter::Antialiasing, c.Antialiased);
            p.setPen(c.Pen);
            PaintPolyline(p, line, 3);
            PaintPolygon(p, line, 3);
        }
        bool drawn = false;
        for (int y = 1; y < kH && !drawn; ++y)
            for (int x = 1; x < kW && !drawn; ++x)
                drawn = img.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_EQ(drawn, !c.Served);
    }
}

// A pixel set by the loop is the pixel drawPoint sets with a one-pixel pen, in every state the
// scope serves; other states are left to the painter (nothing written, false).
TEST(RasterLines, PixelsAsDrawPointSetsThem)
{
    const QColor blue(0x20, 0x40, 0xE0);
    const TState states[] = {
        {"plain", QPen(blue, 1), Qt::NoBrush, {}, {}, true, false},
        {"translated", QPen(blue, 1), Qt::NoBrush, {}, QPoint(17, -9), true, false},
        {"clipped", QPen(blue, 1), Qt::NoBrush, QRect(40, 30, 200, 150), {}, true, false},
        {"antialiased", QPen(blue, 1), Qt::NoBrush, {}, {}, false, false, true},
        {"translucent", QPen(QColor(0x20, 0x40, 0xE0, 100), 1), Qt::NoBrush, {}, {}, false, false},
    };
    const QPoint at[] = {{0, 0}, {5, 7}, {kW - 1, kH - 1}, {39, 100}, {40, 30}, {239, 179}, {240, 180}, {-1, 5}, {kW, 3}, {100, kH + 8}};
    QImage white(kW, kH, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (const TState &s : states) {
        SCOPED_TRACE(s.Name);
        const QImage ref = DrawIn(s, [&](QPainter &p) {
            for (const QPoint &pt : at)
                p.drawPoint(pt);
        });
        const QImage own = DrawIn(s, [&](QPainter &p) {
            for (const QPoint &pt : at)
                EXPECT_EQ(PaintPixel(p, pt.x(), pt.y(), p.pen().color().rgba()), s.Served);
        });
        EXPECT_EQ(own, s.Served ? ref : white);
    }
}

namespace {

// The painter's drawText of a text turned about its anchor.
void DrawTextByPainter(QPainter &P, QPoint At, double Angle, const QFont &Font, const QString &Text)
{
    P.setFont(Font);
    P.translate(At);
    P.rotate(-Angle);
    P.drawText(QPointF(0, QFontMetricsF(Font).ascent()), Text);
}

} // namespace

// Large texts (glyph outlines the painter fills), covered from their outlines at first sight and
// blended from their kept runs after, light the pixels of the painter's drawText up to
// antialiasing at the edges and the same bytes both times; underlined ones, taken from the
// painter's drawing, match it channel by channel within one level: turned, decorated, clipped,
// moved, over the image's edges, drawn again from the kept runs and moved beyond them; smaller
// texts and states the scope does not serve are left to the painter, a text wholly outside the
// image draws nothing.
TEST(RasterLines, LargeTextsAsThePainterFillsThem)
{
    struct Case
    {
        const char *Name;
        int Pixels;
        double Angle;
        QPoint At;
        QRect Clip;
        QPoint Shift;
        QColor Colour;
        bool Decorated;
        bool Served;
        bool Antialiased = false;
    };
    const Case cases[] = {
        {"level", 64, 0, {20, 40}, {}, {}, QColor(0x20, 0x40, 0xE0), false, true},
        {"turned", 90, 33.5, {60, 150}, {}, {}, QColor(Qt::black), false, true},
        {"turned as the texts of a network", 244, -15, {-200, -60}, {}, {}, QColor(Qt::black), false, true},
        {"the same text moved beyond its kept part", 244, -15, {-1200, -420}, {}, {}, QColor(Qt::black), false, true},
        {"upright, over the edges", 120, -90, {100, -20}, {}, {}, QColor(0xC0, 0x10, 0x10), false, true},
        {"clipped", 80, 12, {10, 60}, QRect(50, 40, 150, 90), {}, QColor(0x10, 0x80, 0x10), false, true},
        {"moved painter", 80, 5, {10, 60}, {}, {7, -5}, QColor(0x10, 0x80, 0x10), false, true},
        {"italic, underlined", 72, 20, {0, 50}, {}, {}, QColor(0x60, 0x20, 0x20), true, true},
        {"kept runs drawn again elsewhere", 64, 0, {35, 90}, {}, {}, QColor(0x20, 0x40, 0xE0), false, true},
        {"wholly outside", 64, 0, {2000, 40}, {}, {}, QColor(Qt::black), false, true},
        {"struck out", 80, 0, {20, 40}, {}, {}, QColor(Qt::black), false, false},
        {"glyph cache size", 40, 0, {20, 40}, {}, {}, QColor(Qt::black), false, false},
        {"translucent", 80, 0, {20, 40}, {}, {}, QColor(0, 0, 0, 120), false, false},
        {"antialiased painter", 80, 0, {20, 40}, {}, {}, QColor(Qt::black), false, false, true},
    };
    QFont font(QStringLiteral("DejaVu Sans"));
    const QString text = QStringLiteral("Надпись 4217");
    DropLargeTextRuns();
    QSet<QString> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        font.setPixelSize(c.Pixels);
        font.setItalic(c.Decorated);
        font.setUnderline(c.Decorated);
        font.setStrikeOut(std::string_view(c.Name) == "struck out");
        const TState state{c.Name, QPen(c.Colour, 1), Qt::NoBrush, c.Clip, c.Shift, c.Served, false, c.Antialiased};
        const QImage ref = DrawIn(state, [&](QPainter &p) { DrawTextByPainter(p, c.At, c.Angle, font, text); });
        // The first drawing of a text in a font and angle is covered from its glyphs' outlines
        // (an underlined one is left to the painter: nothing drawn here); the runs serve the next.
        const bool outside = c.At.x() >= kW;
        const bool outlines = c.Served && !c.Decorated;
        const QString key = font.key() + u'|' + QString::number(c.Angle);
        const QImage own = DrawIn(state, [&](QPainter &p) {
            p.setFont(font);
            const bool first = PaintLargeText(p, c.At.x(), c.At.y(), c.Angle, font, text);
            EXPECT_EQ(first, c.Served && (outside || outlines || seen.contains(key)));
            if (!first)
                EXPECT_EQ(PaintLargeText(p, c.At.x(), c.At.y(), c.Angle, font, text), c.Served);
        });
        if (c.Served && !outside)
            seen.insert(key);
        if (!c.Served || c.At.x() >= kW) {
            EXPECT_EQ(CountColour(own, qRgb(255, 255, 255)), kW * kH) << "nothing drawn";
            continue;
        }
        if (outlines) {
            // drawn again, now from the kept runs: the same bytes as the first drawing
            const QImage again = DrawIn(state, [&](QPainter &p) {
                p.setFont(font);
                EXPECT_TRUE(PaintLargeText(p, c.At.x(), c.At.y(), c.Angle, font, text));
            });
            EXPECT_TRUE(again == own);
            const TImageDiff d = CompareCoverage(ref, own, c.Colour.rgb());
            EXPECT_GT(d.Drawn, 300);
            EXPECT_EQ(d.Far, 0) << d.Differ << " pixels differ";
            EXPECT_LT(StronglyDiffering(ref, own), d.Drawn / 20);
            continue;
        }
        int drawn = 0, off = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const QRgb r = ref.pixel(x, y), o = own.pixel(x, y);
                drawn += r != qRgb(255, 255, 255);
                off += std::abs(qRed(r) - qRed(o)) > 1 || std::abs(qGreen(r) - qGreen(o)) > 1 || std::abs(qBlue(r) - qBlue(o)) > 1;
            }
        EXPECT_GT(drawn, 300);
        EXPECT_EQ(off, 0);
    }
}

// A text drawn at many places keeps one set of runs; texts outside the image keep none.
TEST(RasterLines, LargeTextRunsKeptOncePerText)
{
    DropLargeTextRuns();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    const TState state{"kept", QPen(Qt::black, 1), Qt::NoBrush, {}, {}, true, false};
    qsizetype once = 0;
    DrawIn(state, [&](QPainter &p) {
        // Drawn once: covered from the outlines, nothing kept yet.
        EXPECT_TRUE(PaintLargeText(p, -100, -50, 10, font, QStringLiteral("ТК-12")));
        EXPECT_EQ(LargeTextRunsBytes(), 0);
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(PaintLargeText(p, i * 7 - 100, i * 5 - 50, 10, font, QStringLiteral("ТК-12")));
            if (i == 0)
                once = LargeTextRunsBytes();
            EXPECT_EQ(LargeTextRunsBytes(), once);
        }
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(PaintLargeText(p, 5000 + i, -9000, 10, font, QStringLiteral("Надпись ") + QString::number(i)));
    });
    EXPECT_GT(once, 0);
    EXPECT_EQ(LargeTextRunsBytes(), once);
    DropLargeTextRuns();
    EXPECT_EQ(LargeTextRunsBytes(), 0);
}

// Rectangles drawn by the own loops light the pixels drawRect lights, one over another as they
// come (whole and fractional corners, turned inside out, crossing the image's and the clip's
// sides, far outside); states the loops do not serve are drawn by the painter.
TEST(RasterLines, RectanglesAsDrawRectDrawsThem)
{
    const QColor blue(0x20, 0x40, 0xE0), teal(0x16, 0xB3, 0xAD);
    const TState states[] = {
        {"filled, width 1, square caps", QPen(blue, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin), QBrush(teal), {}, {}, true, true},
        {"filled, width 0", QPen(blue, 0), QBrush(teal), {}, {}, true, true},
        {"no brush, flat caps", QPen(blue, 1, Qt::SolidLine, Qt::FlatCap), Qt::NoBrush, {}, {}, true, true},
        {"no pen", QPen(Qt::NoPen), QBrush(teal), {}, {}, true, true},
        {"no pen, clipped", QPen(Qt::NoPen), QBrush(teal), QRect(40, 30, 200, 150), {}, true, true},
        {"no pen, translated", QPen(Qt::NoPen), QBrush(teal), {}, QPoint(17, -9), true, true},
        {"clipped", QPen(blue, 1), QBrush(teal), QRect(40, 30, 200, 150), {}, true, true},
        {"translated", QPen(blue, 1), QBrush(teal), {}, QPoint(17, -9), true, true},
        {"pattern brush", QPen(blue, 1), QBrush(teal, Qt::Dense4Pattern), {}, {}, false, true},
        {"translucent brush", QPen(blue, 1), QBrush(QColor(0x16, 0xB3, 0xAD, 120)), {}, {}, false, true},
        {"wide pen", QPen(blue, 3), QBrush(teal), {}, {}, false, true},
        {"antialiased", QPen(blue, 1), QBrush(teal), {}, {}, false, true, true},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> at(-60, kW + 60), size(-3, 40), part(0, 1);
    std::vector<QRectF> rects;
    for (int i = 0; i < 600; ++i) {
        QRectF r(at(rng), at(rng) * kH / kW, size(rng), size(rng));
        if (i % 3 == 0) // corners on whole pixels and halves
            r = QRectF(std::round(r.x() * 2) / 2, std::round(r.y() * 2) / 2, std::round(r.width()), std::round(r.height()));
        if (i % 50 == 0)
            r.moveLeft(r.x() + 1e6 * (part(rng) - 0.5));
        rects.push_back(r);
    }
    for (const TState &s : states) {
        SCOPED_TRACE(s.Name);
        const QImage ref = DrawIn(s, [&](QPainter &p) {
            for (const QRectF &r : rects)
                p.drawRect(r);
            for (const QRectF &r : rects)
                p.drawRect(r.toRect());
        });
        const QImage own = DrawIn(s, [&](QPainter &p) {
            for (const QRectF &r : rects)
                PaintRect(p, r);
            for (const QRectF &r : rects)
                PaintRect(p, r.toRect());
        });
        const TImageDiff d = CompareImages(ref, own);
        ASSERT_GT(d.Drawn, 20000);
        EXPECT_EQ(d.Differ, 0) << d.Differ << " of " << d.Drawn << " pixels differ";
    }
}

// A text told off the clip without its layout leaves the clip as it was, at its baseline's start
// or its line's top or bottom, turned, in any font the machine resolves; one near the clip, on
// another thread's painter, of other characters or in a font sized in points or stretched is never
// told off.
TEST(RasterLines, ATextToldOffTheClipLeavesItUntouched)
{
    const QRect clip(100, 80, 120, 60);
    const QString texts[] = {QStringLiteral("Надпись 4217"), QStringLiteral("WWW MMM ЖЖЖ ЩЩЩ"), QStringLiteral("fj|gy ÅÉ Йё №5 «—»"), QStringLiteral("i")};
    const auto white = [](const QImage &Img) {
        for (int y = 0; y < Img.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(Img.constScanLine(y));
            if (!std::all_of(row, row + Img.width(), [](QRgb c) { return c == 0xFFFFFFFFu; }))
                return false;
        }
        return true;
    };
    int cases = 0, told = 0, reached = 0;
    for (const int px : {7, 12, 80})
        for (const bool styled : {false, true})
            for (const QString &text : texts)
                for (const double angle : {0.0, 33.5, -90.0, 180.0})
                    for (int anchor = 0; anchor < 3; ++anchor)
                        for (int dy = -260; dy <= 320; dy += 40)
                            for (const int dx : {-300, -140, 10, 160, 300}) {
                                QFont font(QStringLiteral("DejaVu Sans"));
                                font.setPixelSize(px);
                                font.setItalic(styled);
                                font.setBold(styled);
                                font.setUnderline(styled);
                                const QPoint at = clip.center() + QPoint(dx, dy);
                                QImage img(kW, kH, QImage::Format_RGB32);
                                img.fill(Qt::white);
                                QPainter p(&img);
                                p.setClipRect(clip);
                                const TRasterLinesScope scope(p, clip);
                                const bool off = TextMissesClip(p, at.x(), at.y(), angle, font, text);
                                ++cases;
                                told += off;
                                // the texts told off, and every seventh other one
                                if (!off && cases % 7 != 0)
                                    continue;
                                const QFontMetricsF m(font);
                                p.setFont(font);
                                p.translate(at);
                                p.rotate(-angle);
                                p.drawText(QPointF(0, anchor == 0 ? 0 : anchor == 1 ? m.ascent() : -m.descent()), text);
                                p.end();
                                const bool untouched = white(img);
                                reached += !untouched;
                                if (off)
                                    ASSERT_TRUE(untouched) << px << "px " << text.toStdString() << " at " << angle << " anchor " << anchor
                                                           << " (" << dx << ", " << dy << ")";
                            }
    // many texts off the clip are told so, and the cases reach into the clip too
    EXPECT_GT(told, cases / 4);
    EXPECT_GT(reached, 100);

    QImage img(kW, kH, QImage::Format_RGB32);
    QPainter p(&img);
    p.setClipRect(clip);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QPoint far = clip.bottomRight() + QPoint(0, 200);
    EXPECT_FALSE(TextMissesClip(p, far.x(), far.y(), 0, font, texts[0])) << "no scope";
    TRasterLinesScope scope(p, clip);
    EXPECT_TRUE(TextMissesClip(p, far.x(), far.y(), 0, font, texts[0]));
    EXPECT_FALSE(TextMissesClip(p, clip.left(), clip.bottom() + 10, 0, font, texts[0])) << "just below the clip";
    const char16_t *const others[] = {u"a\tb", u"a\nb", u"数字", u"a\u0301\u0301", u"\U0001F600", u""};
    for (const char16_t *o : others)
        EXPECT_FALSE(TextMissesClip(p, far.x(), far.y(), 0, font, QString::fromUtf16(o))) << QString::fromUtf16(o).toStdString();
    const QFont points(QStringLiteral("DejaVu Sans"), 9);
    EXPECT_FALSE(TextMissesClip(p, far.x(), far.y(), 0, points, texts[0])) << "sized in points";
    QFont stretched = font;
    stretched.setStretch(QFont::UltraExpanded);
    EXPECT_FALSE(TextMissesClip(p, far.x(), far.y(), 0, stretched, texts[0])) << "stretched";
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 30);
    EXPECT_FALSE(TextMissesClip(p, far.x(), far.y(), 0, spaced, texts[0])) << "spaced";
    bool onOther = true;
    std::thread([&] { onOther = TextMissesClip(p, far.x(), far.y(), 0, font, texts[0]); }).join();
    EXPECT_FALSE(onOther) << "the scope serves its own thread";
}
