// Markers over schematic elements: adding and toggling by (element, symbol), removal by element
// and by symbol, the JSON of a marker set through the object arrays and the symbol library,
// black-and-white painting and the size factor.
#include "ObjectModelTestKit.h"
#include "UserTalk.h"
#include "schemcore/ModelMessages.h"
#include "shell/MainHooks.h"
#include "styles/SymbolFigures.h"
#include "styles/VLSymbols.h"
#include <QImage>
#include <QPainter>

namespace {

// Symbols 7 and 8 in the library: a red filled square from (-5, -5) to (5, 5).
class MarkersTest : public ObjectModelFixture
{
protected:
    // The symbol library is shared state outside the fixture, so it is emptied before the two
    // symbols go in and again in TearDown.
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        SymbolsManadger.Clear();
        s7 = AddSymbol(7);
        s8 = AddSymbol(8);
    }
    void TearDown() override
    {
        // The model goes first: its markers refer to library symbols, which Clear then frees.
        ObjectModelFixture::TearDown();
        SymbolsManadger.Clear();
    }
    // Returns a plain pointer to a symbol the library owns. It is taken before the move and stays
    // good until the library is cleared, since a growing list moves the owning pointers, not the
    // symbols.
    TSymbol *AddSymbol(int id)
    {
        auto s = std::make_unique<TSymbol>();
        s->SetId(id);
        s->SetCaption(QStringLiteral("Флажок %1").arg(id));
        auto fig = TSymbolFigure::Create(ftRect, s.get(), {-5, -5}, nullptr);
        auto *rect = static_cast<TSymbolFigureRect *>(fig.get());
        // Create receives one corner; vertex 1 is the opposite one, which makes the square 10
        // units wide.
        rect->UpdateVertex(1, {5, 5});
        // Red sits in the low byte here, unlike in qRgb, so 0x0000FF paints as qRgb(255, 0, 0).
        rect->SetPenColor(0x0000FF);
        rect->SetBrushColor(0x0000FF);
        rect->SetIsFill(true);
        rect->SetPenWidth(0);
        s->AddFigure(std::move(fig));
        s->UpdateRect();
        TSymbol *out = s.get();
        SymbolsManadger.Section(0).Items.push_back(std::move(s));
        return out;
    }
    TVLMarkersManadger &M() { return Man().MarkersManadger; }

    TSymbol *s7 = nullptr;
    TSymbol *s8 = nullptr;
    TUserTalk talk;
};

} // namespace

TEST_F(MarkersTest, OneMarkerPerElementAndSymbol)
{
    TTestObject *a = Make(obTKam, 1);
    TTestObject *b = Make(obZad, 2);
    EXPECT_EQ(M().Add(a, nullptr, 1), nullptr) << "no symbol given and none active";
    EXPECT_NE(M().Add(a, s7, 1), nullptr);
    EXPECT_EQ(M().Add(a, s7, 1), nullptr) << "the pair is marked";
    M().ActiveSymbol = s8;
    TVLMarker *m = M().Add(a, nullptr, 2.5);
    ASSERT_NE(m, nullptr) << "the active symbol";
    EXPECT_EQ(m->symbol, s8);
    EXPECT_DOUBLE_EQ(m->koef, 2.5);
    EXPECT_EQ(M().markers.size(), 2u);
    // Takes away the (a, s7) pair added above and leaves (a, s8); a null result means removed
    // here, not failed.
    EXPECT_EQ(M().AddOrDel(a, s7, 1), nullptr);
    EXPECT_EQ(M().markers.size(), 1u) << "toggled off";
    EXPECT_NE(M().AddOrDel(b, s7, 1), nullptr) << "toggled on";
    // The lookup goes by the element's id, 2 for b.
    EXPECT_EQ(M().GetByElem(2)->Elem, b);
    EXPECT_EQ(M().GetByElem(3), nullptr);
    M().DelByElem(1);
    EXPECT_EQ(M().markers.size(), 1u);
    M().Add(a, s7, 1);
    M().Add(a, s8, 1);
    // The set holds (b, s7), (a, s7) and (a, s8); both markers of symbol 7 go, whichever element
    // they mark.
    M().DelBySymbol(7);
    EXPECT_EQ(M().markers.size(), 1u);
    EXPECT_EQ(M().markers[0]->symbol, s8);
    M().Add(b, s7, 1);
    // -1 stands for every symbol: (a, s8) and (b, s7) both go.
    M().DelBySymbol(-1);
    EXPECT_TRUE(M().markers.empty());
    // The object base marks and unmarks itself; a freed element takes its markers along.
    b->Marker(s7, true, false);
    b->Marker(s8, true, false);
    b->Marker(s8, false, false);
    EXPECT_EQ(M().markers.size(), 1u);
    b->Unmarker(false);
    EXPECT_TRUE(M().markers.empty());
    a->Marker(s7, true, false);
    // This frees a, so it must not be used below.
    a->Owner()->Del(a);
    EXPECT_TRUE(M().markers.empty());
    M().SetActive(8);
    EXPECT_EQ(M().ActiveSymbol, s8);
    // An unknown id clears the active symbol instead of keeping the previous one.
    M().SetActive(99);
    EXPECT_EQ(M().ActiveSymbol, nullptr);
}

TEST_F(MarkersTest, JSONRoundTripThroughArraysAndLibrary)
{
    EXPECT_EQ(M().ToJSON(), QStringLiteral("{}"));
    M().FromJSON(QStringLiteral("{}"));
    EXPECT_TRUE(M().markers.empty());
    TTestObject *a = Make(obTKam, 10);
    TTestObject *b = Make(obZad, 20);
    M().Add(a, s7, 1);
    M().Add(b, s8, 1);
    M().Add(a, s8, 1);
    const QString text = M().ToJSON();
    // Entries keep the order of adding, and Tip tells the array to search on reading: 3 for
    // obTKam, 10 for obZad.
    EXPECT_EQ(text, QStringLiteral(R"({"Elems":[{"Id":10,"Symb":7,"Tip":3},{"Id":20,"Symb":8,"Tip":10},{"Id":10,"Symb":8,"Tip":3}]})"));
    M().Clear();
    int repaints = 0;
    // The hook is global and captures a local by reference, so it is reset before the test ends.
    // Three markers read in one call ask for a single repaint.
    MainServices.UpdateSchemWindows = [&] { ++repaints; };
    M().FromJSON(text);
    MainServices.UpdateSchemWindows = nullptr;
    EXPECT_EQ(M().ToJSON(), text);
    EXPECT_EQ(repaints, 1);
    // Unknown types, elements and symbols are skipped; the rest are added to what is there.
    M().Clear();
    M().Add(b, s7, 1);
    // Skipped in turn: an unknown type, a missing element 11, a missing symbol 99, an Id given as
    // a string and a bare number. Only the last entry adds a marker.
    M().FromJSON(QStringLiteral(R"({"Elems":[{"Id":10,"Symb":7,"Tip":999},{"Id":11,"Symb":7,"Tip":3},)"
                                R"({"Id":10,"Symb":99,"Tip":3},{"Id":"10","Symb":7,"Tip":3},7,{"Id":10,"Symb":7,"Tip":3}]})"));
    EXPECT_EQ(M().ToJSON(), QStringLiteral(R"({"Elems":[{"Id":20,"Symb":7,"Tip":10},{"Id":10,"Symb":7,"Tip":3}]})"));
    EXPECT_TRUE(talk.Lines.isEmpty()) << "skipped entries are not reported";
    // A damaged text changes nothing and says so.
    for (const char *bad : {"{\"Elems\":[", "[1,2]", "текст"}) {
        M().FromJSON(QString::fromUtf8(bad));
        EXPECT_EQ(M().markers.size(), 2u) << bad;
    }
    EXPECT_EQ(talk.Lines.size(), 3);
}

namespace {

// The colours drawn at the marker's centre and just outside its square, on a white image.
struct Drawn
{
    QRgb centre;
    // Only pure white counts as unpainted, so a white fill would read as nothing drawn.
    bool paintedAt(int x, int y) const { return image.pixel(x, y) != qRgb(255, 255, 255); }
    QImage image;
};

Drawn PaintMarker(const TVLMarker &m, TObjPaintMode mode, double sc)
{
    Drawn d;
    d.image = QImage(200, 200, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter p(&d.image);
    TSchemViewParams vp;
    vp.Cnv = &p;
    vp.ClipR = {0, 0, 200, 200};
    // At one pixel per unit and no shift, an element at (100, 100) lands on pixel (100, 100).
    vp.dScale = 1;
    vp.PaintMode = mode;
    m.Paint(vp, sc);
    // The painter has to finish before the image is read and returned.
    p.end();
    d.centre = d.image.pixel(100, 100);
    return d;
}

} // namespace

TEST_F(MarkersTest, BlackAndWhiteModesAndTheSizeFactor)
{
    TTestObject *a = Make(obTKam, 1, 100, 100);
    TVLMarker *m = M().Add(a, s7, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PaintMarker(*m, opmScreen, 1).centre, qRgb(255, 0, 0)) << "its own red";
    EXPECT_EQ(PaintMarker(*m, opmPrintBW, 1).centre, qRgb(255, 255, 255)) << "white inside in black and white";
    // The outline is sampled at the square's left edge, 100 - 5 = 95.
    const Drawn bw = PaintMarker(*m, opmScreenBW, 1);
    EXPECT_EQ(bw.image.pixel(95, 100), qRgb(0, 0, 0)) << "black outline";
    // koef above 0 multiplies the size, 0 or below does not.
    m->koef = 2;
    // Pixel 108 tells the sizes apart: the plain square ends at 105, the doubled one at 110.
    EXPECT_TRUE(PaintMarker(*m, opmScreen, 1).paintedAt(108, 100));
    // TRealRect lists left, right, top, bottom, unlike the TRect in the next test.
    EXPECT_EQ(m->GetRect(1, 0, 0), (TRealRect{90, 110, 90, 110}));
    m->koef = 0;
    EXPECT_FALSE(PaintMarker(*m, opmScreen, 1).paintedAt(108, 100));
    m->koef = -1;
    EXPECT_FALSE(PaintMarker(*m, opmScreen, 1).paintedAt(108, 100));
    EXPECT_TRUE(PaintMarker(*m, opmScreen, 2).paintedAt(108, 100)) << "the scale of the call";
    EXPECT_EQ(m->GetRect(1, 0, 0), (TRealRect{95, 105, 95, 105}));
    // Nothing for an element being edited.
    a->SetInEdit(true);
    EXPECT_EQ(PaintMarker(*m, opmScreen, 1).centre, qRgb(255, 255, 255));
}

TEST_F(MarkersTest, MarkerWidensTheElementsRepaintArea)
{
    TTestSchemForm &w = AddWindow();
    TTestObject *a = Make(obTKam, 1, 100, 100); // 95..105
    TVLMarker *m = M().Add(a, s7, 3);           // 30 x 30 around the centre
    ASSERT_NE(m, nullptr);
    // The marker reaches 15 units from the centre, the element only 5. With the element's own box
    // alone, the marker's outer 10 units on each side would not be repainted.
    EXPECT_EQ(a->FullScreenRect(w.View), (TRect{85, 85, 115, 115}));
}
