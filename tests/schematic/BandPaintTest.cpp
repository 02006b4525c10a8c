// The schematic's objects painted in horizontal bands on several threads leave the bytes one
// painter leaves: the stand-in server's generated network (texts large and small, point symbols,
// pipes, polygons) over the whole network, a working view and a close view, in two to seven bands,
// both at first sight of the large texts and from their kept runs.
#include "../model/SchemServerKit.h"
#include "model/elements/ElemClasses.h"
#include "model/elements/MapObjects.h"
#include "model/elements/PointElems.h"
#include "platform/BandPaint.h"
#include "platform/RasterLines.h"
#include "platform/core/RenderGate.h"
#include "schemcore/VLColors.h"
#include "schematic/Schem.h"
#include "SchemDemoData.h"
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

class BandPaint : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        for (int t = 1; t < ObjTypesCount; ++t)
            fClasses[size_t(t)] = ObjTypes()[TObjType(t)].ElemClass;
        InstallPointElems();
        InstallMapObjectClasses();
        FillColorsTable();
        ParamSet = TParamSet{};
        ParamSet.Bgnd.Schema = true;
        fForm = std::make_unique<TSchemForm>();
        fForm->resize(kBandW, kBandH + 40);
    }
    void TearDown() override
    {
        TSchemForm::PaintBands = fBands;
        fForm.reset();
        Man().ClearSchem();
        for (int t = 1; t < ObjTypesCount; ++t)
            ObjTypes()[TObjType(t)].SetElemClass(fClasses[size_t(t)]);
        SchemServerFixture::TearDown();
    }
    // The loaded network fitted to the picture, then Zoom times closer about its centre.
    TSchemViewParams View(double Zoom) { return FittedView(LoadedExtent(), kBandW, kBandH, Zoom); }
    // The view drawn as the window draws it, in that many bands.
    QImage Draw(const TSchemViewParams &V, int Bands)
    {
        TSchemForm::PaintBands = Bands;
        QImage img(kBandW, kBandH, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        fForm->DrawContent(V, p, V.ClipR, 0);
        return img;
    }
    static constexpr int kBandW = 1280, kBandH = 720;
    std::unique_ptr<TSchemForm> fForm;
    std::array<TElemClass, ObjTypesCount> fClasses{};
    const int fBands = TSchemForm::PaintBands;
};

std::string DiffAt(const QImage &A, const QImage &B)
{
    std::string out;
    int n = 0;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y)) {
                if (n < 20)
                    out += " (" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(A.pixel(x, y)) + "/" + std::to_string(B.pixel(x, y)) + ")";
                ++n;
            }
    return out + " n=" + std::to_string(n);
}

// How many pixels of the picture have each colour.
QHash<QRgb, qsizetype> PixelsByColour(const QImage &Img)
{
    QHash<QRgb, qsizetype> n;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            ++n[Img.pixel(x, y)];
    return n;
}

// Edges between bands of that many where something other than the picture's commonest colour
// lies across.
int CrossedEdges(const QImage &Img, int Bands)
{
    int crossed = 0;
    const QHash<QRgb, qsizetype> n = PixelsByColour(Img);
    const QRgb bg = std::max_element(n.begin(), n.end()).key();
    for (int k = 1; k < Bands; ++k) {
        const int y = Img.height() * k / Bands;
        for (int x = 0; x < Img.width(); ++x)
            if (Img.pixel(x, y - 1) != bg && Img.pixel(x, y) != bg) {
                ++crossed;
                break;
            }
    }
    return crossed;
}

TEST_F(BandPaint, TheBandsLeaveTheBytesOfOnePainterAtEveryScaleAndBandCount)
{
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 20000); });
    Man().LoadSchem(0);
    ASSERT_GT(Man().Objects(obTxt)->Count(), 100);
    for (const double zoom : {1.0, 4.5, 12.0}) {
        SCOPED_TRACE(zoom);
        const TSchemViewParams v = View(zoom);
        DropLargeTextRuns();
        const QImage single = Draw(v, 1);
        ASSERT_GT(PixelsByColour(single).size(), 8) << "nothing drawn";
        for (const int bands : {2, 3, 4, 7}) {
            SCOPED_TRACE(bands);
            // the large texts at first sight on each band's thread, then from the runs kept
            DropLargeTextRuns();
            const QImage first = Draw(v, bands);
            const QImage kept = Draw(v, bands);
            EXPECT_TRUE(first == single) << "the first frame in bands differs" << DiffAt(first, single);
            EXPECT_TRUE(kept == single) << "the next frame in bands differs" << DiffAt(kept, single);
            EXPECT_EQ(CrossedEdges(single, bands), bands - 1) << "no figure lies across a band's edge";
        }
    }
}

// Every element class of the program (pipes with their valves, consumers with their links,
// buildings, sources, lines, roads, measuring segments, free texts, points) over the demo object
// and a generated network, with valves and icons shown, painted in bands frame after frame
// beside each other: the bytes of one painter in every frame.
TEST_F(BandPaint, TheProgramsElementClassesInBandsLeaveTheBytesOfOnePainter)
{
    InstallElemClasses();
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 6000); });
    Man().LoadSchem(0);
    for (const TObjType t : {obTruba, obPotr, obBuild, obTxt, obTKam})
        ASSERT_GT(Loaded(t), 0) << ObjTypes()[t].Cap.toStdString();
    ParamSet.ViewObj.VisZad = true;
    ParamSet.ViewObj.VisElem_Icons = true;
    for (const double zoom : {1.0, 5.0, 25.0, 90.0}) {
        SCOPED_TRACE(zoom);
        const TSchemViewParams v = View(zoom);
        DropLargeTextRuns();
        const QImage single = Draw(v, 1);
        ASSERT_GT(PixelsByColour(single).size(), 3) << "nothing drawn";
        for (int frame = 0; frame < 3; ++frame)
            for (const int bands : {2, 3, 4}) {
                SCOPED_TRACE(bands);
                if (frame == 0)
                    DropLargeTextRuns();
                const QImage img = Draw(v, bands);
                ASSERT_TRUE(img == single) << "frame " << frame << DiffAt(img, single);
            }
    }
}

TEST_F(BandPaint, OnlyAnUntransformedPainterOfA32BitImageIsPaintedInBands)
{
    int painted = 0;
    const auto count = [&painted](QPainter &) { ++painted; };
    QImage rgb(64, 600, QImage::Format_RGB32), rgb16(64, 600, QImage::Format_RGB16);
    {
        QPainter p(&rgb);
        EXPECT_TRUE(PaintInBands(p, rgb.rect(), 3, count));
        EXPECT_EQ(painted, 3);
        EXPECT_FALSE(PaintInBands(p, rgb.rect(), 1, count)) << "one band";
        EXPECT_FALSE(PaintInBands(p, QRect(0, 0, 64, 2), 3, count)) << "fewer rows than bands";
        p.translate(1, 0);
        EXPECT_FALSE(PaintInBands(p, rgb.rect(), 3, count)) << "a transformed painter";
    }
    {
        QPainter p(&rgb16);
        EXPECT_FALSE(PaintInBands(p, rgb16.rect(), 3, count)) << "16-bit pixels";
    }
    EXPECT_EQ(painted, 3);
    EXPECT_EQ(PaintBandsFor(100), 1);
    EXPECT_GE(PaintBandsFor(1080), 1);
    EXPECT_LE(PaintBandsFor(1080), BandThreads());
}

} // namespace
