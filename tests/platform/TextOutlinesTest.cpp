// Large texts covered from their glyph outlines against the painter's drawText, which fills the
// same outlines: the same pixels up to antialiasing at the edges; the same bytes for any part of
// a text, on any thread, with the outlines kept or taken anew.
#include "platform/TextOutlines.h"
#include "CoverageEdges.h"
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kSheetW = 640, kSheetH = 480;

// The box of a text's ink about its anchor, with room for antialiasing.
QRect TextInkBox(const QFont &Font, const QString &Text, double Angle)
{
    const QFontMetricsF fm(Font);
    const double pad = 2 + Font.pixelSize() / 4.0;
    QTransform turn;
    turn.rotate(-Angle);
    return turn.mapRect(fm.boundingRect(Text).translated(0, fm.ascent()).adjusted(-pad, -pad, pad, pad)).toAlignedRect();
}

// The coverage at column X, row Y of the area: none outside the row's written columns.
int CoverageAt(const TTextCoverage &C, int X, int Y)
{
    for (quint32 i = C.RowSpans[size_t(Y)]; i < C.RowSpans[size_t(Y) + 1]; ++i)
        if (X >= C.Spans[i].X && X < C.Spans[i].X + C.Spans[i].Length)
            return C.Spans[i].Value;
    return 0;
}

QImage BlankSheet()
{
    QImage img(kSheetW, kSheetH, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The coverage of the text anchored at At blended in Ink over the whole image.
QImage CoveredSheet(const QFont &Font, const QString &Text, double Angle, QPoint At, QRgb Ink)
{
    QImage img = BlankSheet();
    TTextCoverage c;
    EXPECT_TRUE(CoverTextOutlines(Font, Text, Angle, img.rect().translated(-At), c));
    for (int y = 0; y < kSheetH; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kSheetW; ++x) {
            const int a = CoverageAt(c, x, y);
            const auto mix = [a](int Ink, int Back) { return (Ink * a + Back * (255 - a) + 127) / 255; };
            row[x] = qRgb(mix(qRed(Ink), qRed(row[x])), mix(qGreen(Ink), qGreen(row[x])), mix(qBlue(Ink), qBlue(row[x])));
        }
    }
    return img;
}

QFont FaceOf(const char *Family, int Pixels, bool Bold = false, bool Italic = false)
{
    QFont f(QString::fromLatin1(Family));
    f.setPixelSize(Pixels);
    f.setBold(Bold);
    f.setItalic(Italic);
    return f;
}

} // namespace

// Texts of the schematic's sizes, turned every way, in plain, bold, italic and serif faces, with
// Cyrillic and Latin letters, digits, signs and spaces: every pixel more than one level off the
// painter's lies within a pixel of the figure's edge, and the interior and background are equal.
TEST(TextOutlines, CoverThePixelsDrawTextFills)
{
    struct Case
    {
        const char *Name;
        QFont Font;
        double Angle;
        QPoint At;
        const char *Text;
    };
    const Case cases[] = {
        {"level", FaceOf("DejaVu Sans", 64), 0, {10, 20}, "Котельная №5"},
        {"turned", FaceOf("DejaVu Sans", 100), 33.5, {40, 330}, "ТК-4217, ул."},
        {"large, turned back", FaceOf("DejaVu Sans", 244), -15, {-300, -60}, "Насосная"},
        {"upright", FaceOf("DejaVu Sans", 90), 90, {100, 470}, "ЦТП 14 (А)"},
        {"downward", FaceOf("DejaVu Sans", 90), -90, {500, 0}, "ЦТП 14 (А)"},
        {"upside down", FaceOf("DejaVu Sans", 72), 180, {620, 300}, "Ввод Qg=1,25"},
        {"bold", FaceOf("DejaVu Sans", 80, true), 7.25, {0, 100}, "Сеть W-3"},
        {"italic", FaceOf("DejaVu Sans", 80, false, true), -3, {0, 120}, "Камера УТ-9"},
        {"serif", FaceOf("DejaVu Serif", 120), 12, {-20, 60}, "Узел 38"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = QString::fromUtf8(c.Text);
        const QRgb ink = qRgb(0x20, 0x30, 0x90);
        QImage ref = BlankSheet();
        {
            QPainter p(&ref);
            p.setPen(QColor(ink));
            p.setFont(c.Font);
            p.translate(c.At);
            p.rotate(-c.Angle);
            p.drawText(QPointF(0, QFontMetricsF(c.Font).ascent()), text);
        }
        const QImage own = CoveredSheet(c.Font, text, c.Angle, c.At, ink);
        const TImageDiff d = CompareCoverage(ref, own, ink);
        EXPECT_GT(d.Drawn, 2000);
        EXPECT_EQ(d.Far, 0) << d.Differ << " pixels differ";
        EXPECT_LT(StronglyDiffering(ref, own), d.Drawn / 20);
    }
}

// Any part of a text's box gets the bytes the whole box has there, the outlines kept or taken
// anew, on this thread or another.
TEST(TextOutlines, TheSameBytesForEveryPartOnEveryThread)
{
    const QFont font = FaceOf("DejaVu Sans", 150);
    const QString text = QStringLiteral("Надпись 4217");
    const double angle = -21.5;
    const QRect box = TextInkBox(font, text, angle);
    TTextCoverage whole;
    ASSERT_TRUE(CoverTextOutlines(font, text, angle, box, whole));
    EXPECT_GT(KeptGlyphOutlines(), 0);
    const auto byteAt = [&](int X, int Y) { return CoverageAt(whole, X - box.left(), Y - box.top()); };
    const QRect parts[] = {
        {box.left(), box.top(), box.width() / 2, box.height() / 2},
        {box.left() + 37, box.top() + 11, box.width() / 3, box.height() - 11},
        {box.center().x(), box.center().y(), box.width() - box.width() / 2, box.height() - box.height() / 2},
        {box.left() + 101, box.top() + 53, 1, 90},
    };
    for (const QRect &part : parts) {
        TTextCoverage c;
        ASSERT_TRUE(CoverTextOutlines(font, text, angle, part, c));
        int off = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                off += CoverageAt(c, x - part.left(), y - part.top()) != byteAt(x, y);
        EXPECT_EQ(off, 0) << part.x() << "," << part.y();
    }
    DropGlyphOutlines();
    EXPECT_EQ(KeptGlyphOutlines(), 0);
    TTextCoverage anew, elsewhere;
    ASSERT_TRUE(CoverTextOutlines(font, text, angle, box, anew));
    std::thread([&] { EXPECT_TRUE(CoverTextOutlines(font, text, angle, box, elsewhere)); }).join();
    int covered = 0, offAnew = 0, offElsewhere = 0;
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            covered += CoverageAt(whole, x, y) == 255;
            offAnew += CoverageAt(anew, x, y) != CoverageAt(whole, x, y);
            offElsewhere += CoverageAt(elsewhere, x, y) != CoverageAt(whole, x, y);
        }
    EXPECT_EQ(offAnew, 0);
    EXPECT_EQ(offElsewhere, 0);
    EXPECT_GT(covered, 3000);
}

// Texts the loop does not cover are refused (the caller leaves them to the painter); spaces alone
// cover nothing.
TEST(TextOutlines, LineBreaksAndEmptyTextsAreRefusedSpacesCoverNothing)
{
    const QFont font = FaceOf("DejaVu Sans", 80);
    TTextCoverage c;
    EXPECT_FALSE(CoverTextOutlines(font, QStringLiteral("две\nстроки"), 0, QRect(0, 0, 400, 200), c));
    EXPECT_FALSE(CoverTextOutlines(font, QStringLiteral("таб\tуляция"), 0, QRect(0, 0, 400, 200), c));
    EXPECT_FALSE(CoverTextOutlines(font, QString(), 0, QRect(0, 0, 400, 200), c));
    EXPECT_FALSE(CoverTextOutlines(font, QStringLiteral("ТК"), 0, QRect(), c));
    ASSERT_TRUE(CoverTextOutlines(font, QStringLiteral("   "), 0, QRect(0, 0, 400, 200), c));
    int covered = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            covered += CoverageAt(c, x, y) != 0;
    EXPECT_EQ(covered, 0);
}
