// Drawing a label on a view (pixel probes) and writing the active sets into a drawing file.
#include "../model/ObjectModelTestKit.h"
#include "ExchangeTestKit.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "labels/VLLabelObject.h"
#include "schemcore/VLColors.h"
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Paints one hand-built label set through the manager and probes the pixels. SetUp puts an element
// at (100, 100) in network 1 and contour 3, gives the set two fields and one entry with empty
// lines, and measures the frame into W and H. The tests then change parameters, entry or element
// and call Paint again.
struct LabelPaint : ObjectModelFixture
{
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // Pins the resolution so that pixel results do not depend on the machine's screen; the
        // scale test uses the same 96 in its formula.
        SetScreenPixelsPerInch(96);
        // The active network and contour match the ids given to the set and the element below.
        // With another network nothing is painted, and with another contour the label takes the
        // outside colours.
        Man().ActiveNetwork.Id = 1;
        Man().ActiveKontur.Id = 3;
        el = Make(obPotr, 5, 100, 100);
        el->SetIdNetwork(1);
        el->SetIdKontur(3);
        auto s = std::make_unique<TLabelSet>(&man);
        // The manager takes over ownership with the move, so the plain pointer has to be taken
        // first.
        set = s.get();
        man.LabelsSets.push_back(std::move(s));
        set->Id = 1;
        set->ObjType = 1;
        set->IdNetwork = 1;
        set->LabelParams = std::make_unique<TLabelParams>();
        TLabelParams &p = *set->LabelParams;
        // Keeps the label at its base size on screen, so the probes can use W and H as plain
        // pixels.
        p.IsScale = false;
        p.LeftFrame = p.RightFrame = p.TopFrame = p.BottomFrame = true;
        p.IsFloor = false;
        // Colours hold blue in the high byte and red in the low one, so 0xFF0000 is blue and
        // 0x00FFFF is yellow.
        p.LinesColor = 0xFF0000; // blue
        for (int i = 0; i < 2; ++i)
            p.Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("A"), QString(), tpString));
        entry = set->AddElem(el);
        // Empty lines: the frame alone is drawn, measured as "0".
        entry->Values = {{0, -1, QString(), 0}, {1, -1, QString(), 0}};
        // Measures the lines just set and fills Rect, so it has to run after Values is assigned
        // and before W and H are read.
        entry->UpdateGraphic();
        set->SetIsActive(true);
        W = int(entry->Rect.Right - entry->Rect.Left);
        H = int(entry->Rect.Bottom - entry->Rect.Top);
    }

    // The label painted on a white 1000 x 1000 picture at that pixel size of a world unit.
    QImage Paint(double dScale = 1, TObjPaintMode mode = opmScreen)
    {
        QImage img(1000, 1000, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = dScale;
        vp.ClipR = {0, 0, 1000, 1000};
        vp.PaintMode = mode;
        man.PaintAll(vp);
        return img;
    }
    // White fails this check on its red and green parts, so a blank pixel never counts as a line.
    static bool Blue(const QImage &img, int x, int y)
    {
        const QRgb c = img.pixel(x, y);
        return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
    }
    // Counts every pixel that is not exactly white. Zero means that nothing at all was drawn.
    static int Ink(const QImage &img)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }

    TLabelsManadger man{nullptr};
    TLabelSet *set = nullptr;
    TTestObject *el = nullptr;
    TLabelElemParams *entry = nullptr;
    int W = 0, H = 0;
};

} // namespace

// The pivot names the point of the frame that stands on the anchor (100, 100). With lpRightBottom
// the frame therefore starts at (100 - W, 100 - H).
TEST_F(LabelPaint, PivotPlacesTheFrameAroundTheAnchor)
{
    struct R { TLabelPivot pivot; int left, top; };
    const R rows[] = {{lpLeftTop, 100, 100}, {lpMiddle, 100 - W / 2, 100 - H / 2}, {lpRightBottom, 100 - W, 100 - H},
                      {lpMiddleTop, 100 - W / 2, 100}, {lpLeftBottom, 100, 100 - H}};
    for (const R &r : rows) {
        SCOPED_TRACE(int(r.pivot));
        set->LabelParams->Pivot = r.pivot;
        const QImage img = Paint();
        // The probes sit two pixels along each side, away from the corners where two sides meet.
        EXPECT_TRUE(Blue(img, r.left, r.top + 2));
        EXPECT_TRUE(Blue(img, r.left + W, r.top + 2));
        EXPECT_TRUE(Blue(img, r.left + 2, r.top + H));
        // Two pixels outside must be blank, which catches a frame that is shifted or too wide.
        EXPECT_FALSE(Blue(img, r.left - 2, r.top + 2));
        EXPECT_FALSE(Blue(img, r.left + W + 2, r.top + 2));
    }
}

// The label's size and its anchor follow different factors: the anchor moves with dScale, the size
// with BaseScale / N, and without IsScale the size changes only in the print modes.
TEST_F(LabelPaint, ScaleWithAndWithoutIsScaleAndInPrint)
{
    set->LabelParams->Pivot = lpLeftTop;
    set->LabelParams->BaseScale = 1000;
    // dScale giving the view scale 1:N: N = 96 / (dScale x 0.0254).
    auto dScaleFor = [](double N) { return 96 / (N * 0.0254); };
    struct R { bool isScale; double n; TObjPaintMode mode; double k; };
    // With a base of 1000, a view of 1:2000 gives 1000 / 2000 = 0.5 and 1:500 gives 2. The
    // unscaled set stays at 1 on screen but follows the scale in both print modes.
    const R rows[] = {
        {true, 1000, opmScreen, 1},   {true, 2000, opmScreen, 0.5}, {false, 2000, opmScreen, 1},
        {false, 2000, opmPrint, 0.5}, {false, 500, opmPrintBW, 2},  {true, 500, opmScreen, 2},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(std::to_string(r.n) + (r.isScale ? " scaled" : "") + " mode " + std::to_string(int(r.mode)));
        set->LabelParams->IsScale = r.isScale;
        const double d = dScaleFor(r.n);
        const QImage img = Paint(d, r.mode);
        // The anchor is in world units: at 1:1000 dScale is about 3.78, so 100 units land on pixel
        // 378.
        const int x0 = RoundToInt(100 * d), y0 = RoundToInt(100 * d);
        const int w = RoundToInt(W * r.k);
        // The right side stands at the scaled width.
        const QRgb right = img.pixel(x0 + w, y0 + 2), past = img.pixel(x0 + w + 2, y0 + 2);
        // Only ink or no ink is checked, because one of the modes is black and white.
        EXPECT_NE(right, qRgb(255, 255, 255));
        EXPECT_EQ(past, qRgb(255, 255, 255));
    }
    // Once the frame gets narrower or lower than 5 pixels nothing is drawn.
    set->LabelParams->IsScale = true;
    // The factor that makes the shorter side 4 pixels, just under the limit. Since the factor is
    // 1000 / N, the view scale to ask for is 1000 / tiny. The second check uses 6 pixels, just
    // above it.
    const double tiny = 4.0 / std::min(W, H);
    EXPECT_EQ(Ink(Paint(dScaleFor(1000 / tiny))), 0);
    EXPECT_GT(Ink(Paint(dScaleFor(1000 / (6.0 / std::min(W, H))))), 0);
}

TEST_F(LabelPaint, ColoursByModeAndContour)
{
    set->LabelParams->Pivot = lpLeftTop;
    set->LabelParams->IsFill = true;
    set->LabelParams->FillColor = 0x00FFFF; // yellow
    auto at = [&](const QImage &img, int x, int y) { return QColor(img.pixel(x, y)); };
    QImage img = Paint();
    // (100, 105) lies on the left side of the frame and (103, 105) on the fill inside it.
    EXPECT_EQ(at(img, 100, 105), QColor(0, 0, 255));
    EXPECT_EQ(at(img, 103, 105), QColor(255, 255, 0));
    // Black and white: black lines, white fill.
    img = Paint(1, opmScreenBW);
    EXPECT_EQ(at(img, 100, 105), QColor(0, 0, 0));
    EXPECT_EQ(at(img, 103, 105), QColor(255, 255, 255));
    // Outside the active contour: the outside border colour and a white fill...
    el->SetIdKontur(4);
    img = Paint();
    EXPECT_EQ(at(img, 100, 105), ColorToQColor(GroupColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x969696)));
    EXPECT_EQ(at(img, 103, 105), QColor(255, 255, 255));
    // ...unless every contour is shown in its own colours.
    ParamSet.ViewAllKonturs = true;
    img = Paint();
    EXPECT_EQ(at(img, 100, 105), QColor(0, 0, 255));
}

TEST_F(LabelPaint, SeparatorsAndTheLastLine)
{
    TLabelParams &p = *set->LabelParams;
    p.Pivot = lpLeftTop;
    // With the other three sides off, blue at x = 102 can come only from a separator or the bottom
    // side.
    p.LeftFrame = p.RightFrame = p.TopFrame = false;
    const int h0 = entry->Values[0].height;
    struct R { bool floor, bottom, middle, last; };
    // IsFloor draws a line under the last line too, even with BottomFrame off. BottomFrame alone
    // gives just the last one.
    const R rows[] = {{false, false, false, false}, {true, false, true, true}, {true, true, true, true}, {false, true, false, true}};
    for (const R &r : rows) {
        SCOPED_TRACE(std::to_string(r.floor) + std::to_string(r.bottom));
        p.IsFloor = r.floor;
        p.BottomFrame = r.bottom;
        const QImage img = Paint();
        EXPECT_EQ(Blue(img, 102, 100 + h0), r.middle);
        EXPECT_EQ(Blue(img, 102, 100 + H), r.last);
    }
}

TEST_F(LabelPaint, LeaderLineOnlyWhenTheCentreIsOutsideAndNeverTurned)
{
    TLabelParams &p = *set->LabelParams;
    p.Pivot = lpLeftTop;
    p.IsPivotLine = true;
    // The anchor on the centre: on the frame's left-top corner, which counts as inside.
    int ink = Ink(Paint());
    // The label moved away down-right: a line from the centre to the frame's left-top corner.
    entry->Pos = {200, 200};
    QImage img = Paint();
    // (150, 150) is the middle of the straight line from the centre (100, 100) to the label's
    // corner at (200, 200).
    EXPECT_TRUE(Blue(img, 150, 150));
    EXPECT_GT(Ink(img), ink);
    // Up-left of the centre: to the right-bottom corner.
    entry->Pos = {20, 20};
    img = Paint();
    // The corner is at (20 + W, 20 + H), so this is the middle of the leader. Rounding may put the
    // line one column further right, hence the second probe.
    EXPECT_TRUE(Blue(img, RoundToInt((100 + 20 + W) / 2.0), RoundToInt((100 + 20 + H) / 2.0)) ||
                Blue(img, RoundToInt((100 + 20 + W) / 2.0) + 1, RoundToInt((100 + 20 + H) / 2.0)));
    // Turned: no leader.
    entry->Pos = {200, 200};
    entry->Angle = M_PI / 2;
    img = Paint();
    // The same position showed the leader before the turn, so the angle alone removes it.
    EXPECT_FALSE(Blue(img, 150, 150));
}

TEST_F(LabelPaint, TurnedCornersLandOnTheTurnedPoints)
{
    TLabelParams &p = *set->LabelParams;
    p.Pivot = lpLeftTop;
    entry->Angle = M_PI / 2;
    const QImage img = Paint();
    // A quarter turn counter-clockwise about (100, 100): (x, y) goes to (100 + (y - 100), 100 - (x - 100)).
    auto turned = [](int x, int y) { return QPoint(100 + (y - 100), 100 - (x - 100)); };
    // Traced through the formula: the top middle goes to (100, 100 - W / 2), the bottom middle to
    // (100 + H, 100 - W / 2) and the left middle to (100 + H / 2, 100).
    const QPoint topMid = turned(100 + W / 2, 100), bottomMid = turned(100 + W / 2, 100 + H), leftMid = turned(100, 100 + H / 2);
    EXPECT_TRUE(Blue(img, topMid.x(), topMid.y()));
    EXPECT_TRUE(Blue(img, bottomMid.x(), bottomMid.y()));
    EXPECT_TRUE(Blue(img, leftMid.x(), leftMid.y()));
    // Where the unturned frame would be, nothing.
    EXPECT_FALSE(Blue(img, 100 + W / 2, 100 + H));
}

// Each condition is switched off alone and put back before the next, so every blank picture has
// one cause.
TEST_F(LabelPaint, OnlyTheActiveNetworksActiveSetsAndVisibleElements)
{
    EXPECT_GT(Ink(Paint()), 0);
    set->SetIsActive(false);
    EXPECT_EQ(Ink(Paint()), 0);
    set->SetIsActive(true);
    Man().ActiveNetwork.Id = 2;
    EXPECT_EQ(Ink(Paint()), 0);
    Man().ActiveNetwork.Id = 1;
    el->SetInEdit(true);
    EXPECT_EQ(Ink(Paint()), 0);
    el->SetInEdit(false);
    // Print draws only the operation set.
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // One painter serves both passes: the first must leave the picture white, the second draws
        // once the element is in the operation set. The block ends the painter before the last
        // count.
        QPainter p(&img);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.ClipR = {0, 0, 400, 400};
        man.PrintAll(vp);
        EXPECT_EQ(Ink(img), 0);
        el->SetIsInOpers(true);
        man.PrintAll(vp);
    }
    EXPECT_GT(Ink(img), 0);
}

// An independent reader parses the written file, so the test covers the file format as well as the
// entities.
TEST_F(LabelPaint, DrawingFileAsEzdxfReadsIt)
{
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // Prints one entry per entity, joined by a bar: type and layer, then the text and height of a
    // TEXT or the colour of a LINE.
    const char *script = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace():
    t = e.dxftype() + ':' + e.dxf.layer
    if t.startswith('TEXT'):
        t += ':%s:%g' % (e.dxf.text, e.dxf.height)
    if t.startswith('LINE'):
        t += ':%d' % e.dxf.color
    out.append(t)
print('|'.join(out))
)";
    TLabelParams &p = *set->LabelParams;
    p.LeftFrame = p.RightFrame = p.TopFrame = false;
    p.BottomFrame = true;
    p.IsFloor = true;
    p.IsFill = true;
    p.LinesColor = 0;
    p.IsScale = false;
    set->Caption = QStringLiteral("Нагрузка");
    entry->Values[0].text = QStringLiteral("П-1");
    entry->Values[1].text = QStringLiteral("5");
    // Lines of colour 0 are expected under the index of this dark grey, not of pure black.
    const int grey = TsgDXFExport::ColorToACI(0x1E1E1E);
    // Each run uses a new exporter, so entities do not pile up between calls. No entities gives an
    // empty string.
    auto run = [&](int area, bool fill) {
        TsgDXFExport dxf;
        TDXFExportParams params;
        params.AreaType = area;
        man.ExportDXF(dxf, params, 0, fill);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("l.dxf"));
        EXPECT_TRUE(dxf.SaveToFile(file));
        const auto out = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        EXPECT_TRUE(out && out->ExitCode == 0) << (out ? out->Err.toStdString() : std::string());
        return out ? out->Out.trimmed() : QString();
    };
    const QString layer = QStringLiteral("[Метки] Нагрузка");
    // The order counts: the fill first, then the separator and the bottom line, then the texts
    // over them.
    const QString all = QStringLiteral("HATCH:%1|LINE:%1:%2|LINE:%1:%2|TEXT:%1:П-1:7|TEXT:%1:5:7").arg(layer).arg(grey);
    EXPECT_EQ(run(0, true), all);
    // Without the fill, the same list less its first entry, the HATCH.
    EXPECT_EQ(run(0, false), all.mid(all.indexOf(QLatin1Char('|')) + 1));
    // The active contour's elements; then the selected ones only.
    EXPECT_EQ(run(1, true), all);
    el->SetIdKontur(4);
    EXPECT_EQ(run(1, true), QString());
    EXPECT_EQ(run(2, true), QString());
    el->SetIsSelected(true);
    // The element is still in contour 4 while contour 3 is active, so area 2 goes by selection
    // alone.
    EXPECT_EQ(run(2, true), all);
}
