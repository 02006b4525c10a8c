// The loaded network painted by its element classes: what the own line loop draws into the
// view's image agrees with what QPainter alone draws; the next frame of a view draws the same.
#include "SchemServerKit.h"
#include "ImageCompare.h"
#include "SchemDemoData.h"
#include "platform/RasterLines.h"
#include <QImage>
#include <QPainter>
#include <optional>

namespace {

constexpr int kW = 800, kH = 600;

class SchemPaint : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 4000); });
        Man().LoadSchem(0);
        Extent = LoadedExtent();
    }
    // The whole network fitted to the image, or Zoom times closer about its centre.
    TSchemViewParams View(double Zoom) const { return FittedView(Extent, kW, kH, Zoom); }
    QImage Paint(TSchemViewParams v, bool OwnLoop)
    {
        QImage img(kW, kH, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const QRect clip(0, 0, kW, kH);
        p.setClipRect(clip);
        std::optional<TRasterLinesScope> lines;
        if (OwnLoop)
            lines.emplace(p, clip);
        v.Cnv = &p;
        Man().PaintAll(v);
        return img;
    }
    TRealRect Extent{0, 0, 0, 0};
};

} // namespace

TEST_F(SchemPaint, TheOwnLineLoopLightsThePixelsOfQPainter)
{
    ASSERT_GT(Extent.Right - Extent.Left, 0);
    for (double zoom : {1.0, 4.0, 16.0}) {
        SCOPED_TRACE(zoom);
        const TSchemViewParams v = View(zoom);
        const QImage ref = Paint(v, false), own = Paint(v, true);
        const TImageDiff d = CompareImages(ref, own);
        ASSERT_GT(d.Drawn, 2000);
        // Where figures of other colours cover a line's neighbours, a stray pixel of a joint
        // shows as far now and then: one in 20,000 pixels drawn at most.
        EXPECT_LE(d.Far, d.Drawn / 20000) << d.Far << " pixels more than one pixel away from QPainter's drawing";
        EXPECT_LE(d.Differ, d.Drawn / 1000) << d.Differ << " of " << d.Drawn << " pixels differ";
        EXPECT_EQ(Paint(v, true), own) << "the next frame of the same view";
    }
}
