/*
 * Exercises the background objects kept in the global BgndObjs lists: how they are painted, hit by
 * a point, searched by caption and found from the schematic window. The first group of tests
 * paints into an image of its own or drives the find window alone; the second works in a whole
 * schematic window. Both share the global lists, so each fixture empties them after a test. The
 * lists have to be filled before the search list is built or the find window is shown.
 */
#include "SchemWindowTestKit.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/SchemViewParams.h"
#include "schematic/BgndObjects.h"
#include "schematic/FindPodl.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The corner goes in as the origin and the outline is relative to it; Side is cut to a whole
// number. Color has red in its lowest byte, so 0x0000FF is painted as (255, 0, 0). The caller owns
// the object until it moves it into a list.
std::unique_ptr<TBgndObj> Square(double X, double Y, double Side, int Color, const QString &Cap = {})
{
    auto o = std::make_unique<TBgndObj>();
    o->SetXo(X);
    o->SetYo(Y);
    o->LoadArray({{0, 0}, {int(Side), 0}, {int(Side), int(Side)}, {0, int(Side)}});
    o->SetColBgnd(Color);
    o->SetCap(Cap);
    return o;
}

// The image is declared before the painter, so the painter is destroyed first, while its image
// still exists. vp.Cnv points at the struct's own painter, so the view can be painted through only
// while the Canvas lives.
struct Canvas
{
    QImage img{200, 200, QImage::Format_RGB32};
    QPainter p;
    TSchemViewParams vp;
    Canvas(double Scale, TRect Clip = {0, 0, 200, 200})
    {
        img.fill(Qt::white);
        p.begin(&img);
        vp.Cnv = &p;
        vp.dScale = Scale;
        vp.ClipR = Clip;
    }
    // Ends the painter before reading, which makes the first call the end of painting on this
    // canvas; later calls only read.
    QColor At(int x, int y)
    {
        if (p.isActive())
            p.end();
        return img.pixelColor(x, y);
    }
};

struct BgndLists : ::testing::Test
{
    void SetUp() override
    {
        ClearBgndObjects();
        ClearBgndOperObjects();
    }
    void TearDown() override
    {
        ClearBgndObjects();
        ClearBgndOperObjects();
        ParamSet = TParamSet{};
    }
};

TEST_F(BgndLists, PaintingFillsInsideTheViewOnly)
{
    BgndObjs[0].push_back(Square(10, 10, 50, 0x0000FF));
    {
        Canvas c(1);
        PaintBgndObjects(c.vp, BgndObjs);
        EXPECT_EQ(c.At(30, 30), QColor(255, 0, 0));
        EXPECT_EQ(c.At(100, 100), QColor(Qt::white));
    }
    {
        // A clip that does not meet the object: nothing drawn.
        Canvas c(1, {120, 120, 200, 200});
        PaintBgndObjects(c.vp, BgndObjs);
        EXPECT_EQ(c.At(30, 30), QColor(Qt::white));
    }
    {
        // Scaled and moved.
        Canvas c(2);
        // At scale 2 the square spans 20 to 120, so column 10 is outside it until DeltaX moves the
        // picture left. Column 125 is white either way.
        c.vp.DeltaX = 20;
        PaintBgndObjects(c.vp, BgndObjs);
        EXPECT_EQ(c.At(10, 30), QColor(255, 0, 0));
        EXPECT_EQ(c.At(125, 30), QColor(Qt::white));
    }
}

TEST_F(BgndLists, NamesAndTextsAtEveryScale)
{
    ParamSet.DefParams.CapBgnd = true;
    // White on white, so that its fill adds nothing to the dark pixels counted.
    BgndObjs[5].push_back(Square(10, 10, 100, 0xFFFFFF, QStringLiteral("Квартал")));
    auto text = std::make_unique<TBgndObj>();
    text->SetTip(TBgndObj::TextKind);
    text->SetIsPolygon(false);
    text->SetCap(QStringLiteral("ул. Ленина"));
    text->LoadArray({{0, 150}, {180, 150}});
    BgndObjs[6].push_back(std::move(text));
    auto dark = [](Canvas &c, QRect r) {
        if (c.p.isActive())
            c.p.end();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += c.img.pixelColor(x, y).lightness() < 128;
        return n;
    };
    Canvas big(1);
    PaintBgndObjects(big.vp, BgndObjs);
    EXPECT_GT(dark(big, QRect(10, 10, 100, 20)), 0);   // the name at the origin
    EXPECT_GT(dark(big, QRect(40, 135, 100, 30)), 0);  // the text along its line
    // Texts under a pixel are left out, without a fault.
    Canvas tiny(0.01);
    PaintBgndObjects(tiny.vp, BgndObjs);
    EXPECT_EQ(dark(tiny, QRect(0, 0, 200, 200)), 0);
}

TEST_F(BgndLists, HitTestOfPolygonsAndLines)
{
    auto line = std::make_unique<TBgndObj>();
    line->SetIsPolygon(false);
    line->SetTol(6);
    line->SetYo(50);
    line->LoadArray({{0, 0}, {100, 0}});
    TSchemViewParams vp;
    EXPECT_TRUE(line->HitTest(vp, {50, 52}));
    EXPECT_FALSE(line->HitTest(vp, {50, 60}));
    const auto sq = Square(0, 0, 40, 0);
    EXPECT_TRUE(sq->HitTest(vp, {20, 20}));
    EXPECT_FALSE(sq->HitTest(vp, {60, 20}));
    EXPECT_EQ(line->Bounds().Top, 49); // an open shape's zero height widened by 1
    line->SetPixCount(-1);
    EXPECT_EQ(line->PixCount(), 0);
}

TEST_F(BgndLists, SearchListRulesAndPrefixLookup)
{
    const char *names[] = {"abc", "Не задано, улица", "zeta4", "Abba", "abz1", "Ab cd", "ABCD", "mid1", "abd0"};
    for (const char *n : names)
        BgndObjs[5].push_back(Square(0, 0, 1, 0, QString::fromUtf8(n)));
    TCapsArr caps;
    caps.Build();
    QStringList got;
    for (const TCapRec &r : caps.Caps)
        got << r.Caption;
    // Nine names leave seven: "abc" and "Не задано, улица" are left out. The order ignores case.
    // Index is the place in BgndObjs[5], not in the sorted list: "abd0" was added ninth, so it has
    // 8.
    EXPECT_EQ(got, (QStringList{QStringLiteral("Ab cd"), QStringLiteral("Abba"), QStringLiteral("ABCD"), QStringLiteral("abd0"),
                                QStringLiteral("abz1"), QStringLiteral("mid1"), QStringLiteral("zeta4")}));
    EXPECT_EQ(caps.Caps[3].Index, 8);
    // Every name is found by each of its prefixes (the halving search missed some).
    for (int i = 0; i < caps.Caps.size(); ++i)
        for (int len = 1; len <= caps.Caps[i].Caption.size(); ++len) {
            // The prefix goes in lower case. The entry found need not be number i, only one that
            // fits and does not come later: "ab" taken from "ABCD" at 2 finds "Ab cd" at 0.
            const int at = caps.FindPrefix(caps.Caps[i].Caption.left(len).toLower());
            ASSERT_GE(at, 0) << caps.Caps[i].Caption.toStdString() << " " << len;
            EXPECT_TRUE(caps.Caps[at].Caption.toUpper().startsWith(caps.Caps[i].Caption.left(len).toUpper()));
            EXPECT_LE(at, i);
        }
    EXPECT_EQ(caps.FindPrefix(QStringLiteral("ab")), 0);
    EXPECT_EQ(caps.FindPrefix(QStringLiteral("abd")), 3);
    EXPECT_EQ(caps.FindPrefix(QStringLiteral("q")), -1);
    EXPECT_EQ(caps.FindPrefix(QStringLiteral("zz")), -1);
}

TEST_F(BgndLists, TheWindowCompletesTypedPrefixes)
{
    for (const char *n : {"Abakan", "abba", "Brest", "Abc street"})
        BgndObjs[5].push_back(Square(0, 0, 1, 0, QString::fromUtf8(n)));
    TPodlFindForm f;
    f.show();
    EXPECT_EQ(f.CapEdit->text(), QStringLiteral("Abakan"));
    EXPECT_EQ(f.height(), 60);
    f.CapEdit->clear();
    // The completed part is selected, so the next key replaces it: "ab" becomes "Abakan" with
    // "akan" selected, then "b" makes "abb" and finds "abba". "abbx" fits no caption and stays as
    // typed.
    QTest::keyClicks(f.CapEdit, QStringLiteral("ab"));
    EXPECT_EQ(f.CapEdit->text(), QStringLiteral("Abakan"));
    EXPECT_EQ(f.CapEdit->selectedText(), QStringLiteral("akan"));
    QTest::keyClicks(f.CapEdit, QStringLiteral("b"));
    EXPECT_EQ(f.CapEdit->text(), QStringLiteral("abba"));
    EXPECT_EQ(f.CapsArr.fItemIndex, 1);
    QTest::keyClicks(f.CapEdit, QStringLiteral("x"));
    EXPECT_EQ(f.CapEdit->text(), QStringLiteral("abbx"));
    EXPECT_FALSE(f.CapEdit->hasSelectedText());
    f.SetListShown(true);
    EXPECT_EQ(f.height(), 135);
    EXPECT_EQ(f.CapsListBox->count(), 4);
    f.SetListShown(false);
    EXPECT_EQ(f.height(), 60);
}

TEST_F(BgndLists, EmptyListsDoNothing)
{
    TPodlFindForm f;
    f.show();
    EXPECT_TRUE(f.CapEdit->text().isEmpty());
    EXPECT_TRUE(f.CapsArr.Caps.isEmpty());
    f.FindClick(); // no window, no list: nothing
    Canvas c(1);
    PaintBgndObjects(c.vp, BgndObjs);
    EXPECT_EQ(c.At(5, 5), QColor(Qt::white));
}

class BgndInWindow : public SchemWindowFixture
{
protected:
    void TearDown() override
    {
        ClearBgndObjects();
        // The hook set by a test captures a local of that test by reference, which is gone once
        // the test body is over.
        SchemObjectLinks.FlashRect = nullptr;
        SchemWindowFixture::TearDown();
    }
};

TEST_F(BgndInWindow, FindCentresAndZoomsOnlyWhenCoarse)
{
    BgndObjs[5].push_back(Square(5000, 3000, 10, 0xFF, QStringLiteral("Квартал 7")));
    int flashed = 0;
    SchemObjectLinks.FlashRect = [&](TSchemFormBase *, const TRect &) { ++flashed; };
    // Only 100000 is changed, to 18056, which is a quarter of 72224. 72224 itself and the finer
    // 2000 are kept, and the view is centred all the same.
    for (const auto &[scale, expected] : {std::pair{100000, 18056}, std::pair{72224, 72224}, std::pair{2000, 2000}}) {
        Form->SetScale(scale);
        Settle();
        TPodlFindForm f(Main.get());
        f.show();
        f.FindClick();
        Settle();
        EXPECT_EQ(Form->ViewParams()->iScale, expected) << scale;
        const TSchemViewParams &vp = *Form->ViewParams();
        const TRealPoint at = vp.LocalToScreen(5000, 3000);
        EXPECT_NEAR(at.X, Form->SBox->width() / 2.0, 1) << scale;
        EXPECT_NEAR(at.Y, Form->SBox->height() / 2.0, 1) << scale;
    }
    EXPECT_EQ(flashed, 3);
}

TEST_F(BgndInWindow, ShownThroughTheMainWindowAction)
{
    ParamSet.Bgnd.Vector = true;
    // The square reaches from -1000000 to 1000000 both ways, wide enough for the middle of the
    // window to fall inside it.
    BgndObjs[0].push_back(Square(-1e6, -1e6, 2e6, 0x00FF00));
    Form->Repaint();
    Settle();
    const QImage img = Form->SBox->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(0, 255, 0));
    ASSERT_TRUE(Main->Action(QStringLiteral("acSearchOwnBgnd")));
}

} // namespace
