// The text, picture, geometry and line blocks of the print template: layout, sizes, pictures,
// outlines, end grips and lengths, and their stored members.
#include "PrintTemplateTestKit.h"
#include "UserTalk.h"
#include "print/PictureText.h"
#include "print/template/VLPrintTemplateGeometryBlock.h"
#include "print/template/VLPrintTemplateLineBlock.h"
#include "print/template/VLPrintTemplatePictureBlock.h"
#include "print/template/VLPrintTemplateTextBlock.h"
#include "schematic/widgets/PropertiesFrameEditor.h"
#include <QFontInfo>
#include <QFontMetrics>
#include <cmath>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// A page on the recording designer at 96 pixels per inch.
struct TPinnedPage : TPage
{
    // As a member of the derived struct, the pin starts after TPage is built and ends before the
    // page is destroyed. That suits the default page, whose size needs no millimetres. A test that
    // passes MMToPix results to the page's constructor has to declare its own pin before the page
    // instead.
    TPinnedPpi pin{96};
};

// The cast is unchecked, so T must be the class that Kind makes. The last argument, true, makes
// the block as a loaded one: a picture block then opens no file dialog. The new block becomes the
// active one, which is why tests that look at pixels clear the active block first, or its grips
// would count as ink. The page keeps the block; callers do not delete it.
template <class T>
T *AddKind(TPrintShablon &S, TTypeBlock Kind, const TCorners &C)
{
    return static_cast<T *>(S.createBlock(Kind, {C.x1, C.y1}, {C.x2, C.y2}, true));
}

// The block drawn alone on a white picture of the page at zoom 1.
QImage DrawnImage(TPrintBlock *B, int W = 400, int H = 300)
{
    // The format has no transparency, so a pixel reads back as a plain opaque colour and can be
    // compared directly with qRgb values.
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams v;
    v.dScale = 1;
    v.iScale = 100;
    v.Cnv = &p;
    B->Draw(v);
    // Painting has to be finished before the image is handed out, because a QImage must not be
    // moved or destroyed while a painter is still active on it.
    p.end();
    return img;
}

// The rows (or columns) of R holding a pixel that is not white.
std::pair<int, int> InkSpan(const QImage &Img, const QRect &R, bool Rows)
{
    // A value of -1 means no ink yet. Both ends stay -1 when R holds white pixels only, so a
    // caller must check the first value before it uses the difference, which would otherwise be 0,
    // the same as for ink in a single row.
    int lo = -1, hi = -1;
    // QRect's bottom and right are the last row and column inside it: a rectangle from 40 with
    // height 40 is scanned over rows 40 to 79. R must lie within the image, since reading a pixel
    // outside it is not valid.
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (Img.pixel(x, y) != qRgb(255, 255, 255)) {
                const int k = Rows ? y : x;
                // The first inked pixel replaces the -1, which std::min would otherwise keep for
                // good. The upper end needs no such case, as any coordinate is greater than -1.
                lo = lo < 0 ? k : std::min(lo, k);
                hi = std::max(hi, k);
            }
    return {lo, hi};
}

// Looks an inspector property up by its exact, case-sensitive name; the first match wins and a
// missing name gives null. The pointer still belongs to Props, so the caller's list has to outlive
// it.
TElemProperty *Entry(TElemProperties &Props, const QString &Name)
{
    for (auto &p : Props)
        if (p->Name == Name)
            return p.get();
    return nullptr;
}

// --- Text block --------------------------------------------------------------------------------

TEST(PrintTextBlock, LayoutFlagsFollowAlignmentsWrapAndAutomaticHeight)
{
    // Centred and bottom text carry the single-line flag as part of the vertical alignment, so VC
    // and B already state that such text is kept on one line.
    constexpr int T = int(Qt::AlignTop), VC = int(Qt::AlignVCenter) | int(Qt::TextSingleLine),
                  B = int(Qt::AlignBottom) | int(Qt::TextSingleLine), L = int(Qt::AlignLeft), HC = int(Qt::AlignHCenter),
                  R = int(Qt::AlignRight), W = int(Qt::TextWordWrap);
    struct Row
    {
        // 0, 1 and 2 stand for top, centre, bottom and for left, centre, right. Numbers outside
        // that range lay the text out at the top left: 5 with 9 gives the same flags as 0 with 0,
        // and so does -1 with -1.
        int v, h;
        // Wrapping reaches the flags only with a fixed height and top alignment. Wrap with
        // automatic height gives plain top left, wrap with a fixed height adds the word-wrap flag,
        // and wrap with vertical centring is dropped again.
        bool wrap, autoHeight;
        int flags;
    } rows[] = {
        {0, 0, false, true, T | L},    {0, 1, false, true, T | HC},    {0, 2, false, true, T | R},
        {1, 0, false, true, VC | L},   {2, 2, false, true, B | R},     {0, 0, true, true, T | L},
        {0, 0, true, false, T | L | W}, {1, 1, true, false, VC | HC},  {2, 0, true, false, B | L},
        {5, 9, true, false, T | L | W}, {-1, -1, false, false, T | L},
    };
    TPinnedPage page;
    auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {50, 50, 200, 80});
    // One block serves for the whole table, so all four settings are written for each row;
    // otherwise a wrap or height flag from the row before would leak into the next result.
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.v << " " << r.h << " wrap " << r.wrap << " auto " << r.autoHeight);
        t->SetVertically(r.v);
        t->SetHorizontally(r.h);
        t->SetWordWrap(r.wrap);
        t->SetAutoHeight(r.autoHeight);
        EXPECT_EQ(t->TextFlags(), r.flags);
    }
}

TEST(PrintTextBlock, CentredOrBottomTextStaysOnOneLineWhileTopTextBreaksAndWraps)
{
    TPinnedPage page;
    auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {20, 20, 140, 260});
    page.S.SetactiveBlock(nullptr);
    // Automatic height would drop the wrap flag, so it is switched off before wrapping is tried.
    t->SetAutoHeight(false);
    t->SetFontHeight(20);
    // Written after the font height so that the box is 240 units high whatever the setters above
    // did to its bottom edge. The scanned area below has the same bounds.
    t->point2.Y = 260;
    t->SetText(QStringLiteral("первая строка\nвторая строка и ещё слова"));
    t->SetWordWrap(true);
    const QRect area(20, 20, 120, 240);
    struct Row
    {
        int v;
        bool manyLines;
    } rows[] = {{0, true}, {1, false}, {2, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.v);
        t->SetVertically(r.v);
        const auto span = InkSpan(DrawnImage(t), area, true);
        // Without this check a block that draws nothing would give -1 and -1, a difference of 0,
        // and pass for a single line in the last two rows.
        ASSERT_GE(span.first, 0);
        // Letters of height 20 on one line cover fewer than 30 pixel rows, while the line break
        // alone already puts ink on a second line and takes the span past 30. Thus 30 separates
        // one line from several without depending on the exact font.
        EXPECT_EQ(span.second - span.first > 30, r.manyLines) << span.first << ".." << span.second;
    }
}

TEST(PrintTextBlock, ANewBlockShowsBlackTextAtTheTopLeftAsTallAsItsRectangle)
{
    TPinnedPage page;
    auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {40, 40, 340, 80});
    page.S.SetactiveBlock(nullptr);
    EXPECT_EQ(t->Text(), QStringLiteral("текст"));
    EXPECT_EQ(t->FontName(), QStringLiteral("Arial"));
    EXPECT_TRUE(t->AutoHeight() && t->Transparent() && !t->IsFill());
    // The stored font height is still 20 although the rectangle is 40 high. The drawn letters
    // follow the rectangle, which is why the font is asked for with a height of 40 further down.
    EXPECT_EQ(t->FontHeight(), 20);
    const QImage img = DrawnImage(t);
    const QRect box(40, 40, 300, 40);
    const auto rows = InkSpan(img, box, true);
    const auto cols = InkSpan(img, box, false);
    ASSERT_GE(rows.first, 0);
    EXPECT_LT(cols.first, 50) << "starts at the left edge";
    EXPECT_LT(cols.second, 260) << "one short word";
    // Letters follow the 40-unit rectangle: a line of the font resolved is as tall as it, and the
    // word's ink is as tall as that font draws it.
    const QFont font = t->DrawFont(1, 40);
    EXPECT_NEAR(QFontMetrics(font).height(), 40, 1);
    const int ink = int(std::lround(QFontMetricsF(font).tightBoundingRect(t->Text()).height()));
    // InkSpan gives the first and last inked row, both included, so the number of rows is the
    // difference plus one: rows 50 to 69 are 20 rows. Two pixels of play cover the rounding of
    // glyph edges.
    EXPECT_NEAR(rows.second - rows.first + 1, ink, 2) << QFontInfo(font).family().toStdString();
    // The point lies inside the block, near its bottom right corner, but well to the right of the
    // word, which ends before column 260. A filled background would show here.
    EXPECT_EQ(img.pixel(320, 75), qRgb(255, 255, 255)) << "no background";
    // Edge pixels of letters may be blended with the white behind them, so one fully black pixel
    // within the ink is enough to prove the colour. Both loops stop at the first one.
    bool black = false;
    for (int y = rows.first; y <= rows.second && !black; ++y)
        for (int x = cols.first; x <= cols.second && !black; ++x)
            black = img.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_TRUE(black) << "black letters";
}

TEST(PrintTextBlock, ToolBarSizeSetsTheBlocksHeightButTheInspectorSizeOnlyTheLetters)
{
    TPinnedPage page;
    auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {40, 40, 240, 90});
    // The page passes the size on to the active block, which is the one just created. The top edge
    // stays and the bottom moves from 90 to 40 + 36 = 76.
    page.S.UpdateFontHeight(36);
    EXPECT_EQ(t->FontHeight(), 36);
    EXPECT_TRUE(SameCorners(CornersOf(*t), {40, 40, 240, 76}));

    TElemProperties props = t->GetProperties();
    TElemProperty *size = Entry(props, QStringLiteral("Размер"));
    ASSERT_NE(size, nullptr);
    // With automatic height still on, this setter resizes the box as well, to 40 + 20 = 60. The
    // inspector edits below must then leave that 60 alone, which is what tells the two ways of
    // setting the size apart.
    t->SetFontHeight(20);
    size->Update();
    EXPECT_EQ(size->ToString(-1), QStringLiteral("5")) << "20 units are 5.29 mm";
    // An inspector edit takes two steps: the value is put into the property's field, and
    // SetElemValue then hands it to the block. At 96 pixels per inch 5 mm are 18.90 units, stored
    // as 19, and the 12 mm used later are 45.35, stored as 45.
    static_cast<TIntegerProperty *>(size)->SetValueField(5);
    size->SetElemValue();
    EXPECT_EQ(t->FontHeight(), 19);
    EXPECT_TRUE(SameCorners(CornersOf(*t), {40, 40, 240, 60})) << "the box stays";
    static_cast<TIntegerProperty *>(size)->SetValueField(12);
    size->SetElemValue();
    EXPECT_EQ(t->FontHeight(), 45);
    EXPECT_TRUE(SameCorners(CornersOf(*t), {40, 40, 240, 60}));
}

TEST(PrintTextBlock, ToolBarLeavesOtherKindsAloneAndReachesTheGroupsTextBlocks)
{
    TPinnedPage page;
    auto *g = AddKind<TPrintGeometryBlock>(page.S, tpGeometryBlock, {30, 30, 90, 90});
    const int before = page.D.Repaints;
    page.S.UpdateFontBold(true);
    page.S.UpdateFontHeight(36);
    // The geometry block is the active one here, so the font calls do reach a selected block. One
    // without text must neither change nor cause a repaint.
    EXPECT_EQ(page.D.Repaints, before) << "nothing repainted";
    EXPECT_TRUE(SameCorners(CornersOf(*g), {30, 30, 90, 90}));
    auto *a = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {100, 30, 200, 60});
    auto *b = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {100, 100, 200, 130});
    page.S.SetactiveBlock(nullptr);
    // The geometry block is put into the group on purpose: the font calls have to pass over it and
    // still reach both text blocks behind it.
    page.Select({g, a, b});
    page.S.UpdateFontItalic(true);
    page.S.UpdateFontHAlign(2);
    EXPECT_TRUE(a->Italic() && b->Italic());
    // The value 2 from each text block; if one of them had been skipped while still aligned left,
    // the sum would be 2.
    EXPECT_EQ(a->Horizontally() + b->Horizontally(), 4);
}

TEST(PrintTextBlock, EqualValuesRepaintNothing)
{
    TPinnedPage page;
    auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {40, 40, 240, 90});
    const int before = page.D.Repaints;
    // These four values are the ones a new block starts with. A setter that gets the value it
    // already holds has to return before it asks for a repaint.
    t->SetText(QStringLiteral("текст"));
    t->SetFontName(QStringLiteral("Arial"));
    t->SetFontHeight(20);
    t->SetTransparent(true);
    EXPECT_EQ(page.D.Repaints, before);
    t->SetText(QStringLiteral("Текст"));
    EXPECT_EQ(page.D.Repaints, before + 1) << "texts compare with their case";
}

TEST(PrintTextBlock, StoredBlocksKeepTheirCornersWhateverTheirFontHeight)
{
    TPinnedPage page;
    for (int h : {20, 33}) {
        SCOPED_TRACE(h);
        auto *t = AddKind<TPrintTextBlock>(page.S, tpTextBlock, {38, 57, 340, 170});
        t->SetAutoHeight(false);
        t->SetFontHeight(h);
        // Put back after the font height so that the box is 113 units high in both rounds and
        // differs from the font height, which is the case the stored record has to keep.
        t->point2.Y = 170;
        const QJsonObject o = t->AsJSON();
        // This block knows the page's template but is not added to it, so it lives on the stack
        // and the page's list of blocks is unchanged.
        TPrintTextBlock back(&page.S);
        back.FromJSON(o);
        EXPECT_EQ(back.AsJSON(), o);
        // The corners go through rounded millimetres, so the height agrees to a fraction of a unit
        // and not exactly, while the record written a second time is identical.
        EXPECT_NEAR(back.point2.Y - back.point1.Y, t->point2.Y - t->point1.Y, 0.05);
        EXPECT_EQ(back.FontHeight(), t->FontHeight());
        EXPECT_FALSE(back.AutoHeight());
    }
    // The record of the first block, stored with font height 20, gets 33 instead while its corners
    // are left as they were. Reading it must take the bottom edge from "Bottom" and not work it
    // out from the font height.
    QJsonObject stored = page.S.GetBlock(0)->AsJSON();
    stored.insert(QLatin1String("Height"), 33);
    TPrintTextBlock back(&page.S);
    back.FromJSON(stored);
    EXPECT_NEAR(back.point2.Y, MMToPix(stored.value(QLatin1String("Bottom")).toDouble()), 1e-9);
    EXPECT_EQ(back.FontHeight(), 33);
}

// --- Picture block -----------------------------------------------------------------------------

class PrintPictureBlock : public ::testing::Test
{
protected:
    PrintPictureBlock()
    {
        // The application's file dialog is a replaceable function. This one counts its calls and
        // returns the path in chosen; an empty path stands for a dialog closed without a choice.
        // It captures this, so it must not stay installed after the fixture is gone, and the
        // destructor puts the saved function back.
        PropsEditorDialogs.ChoosePicture = [this](QWidget *) {
            ++dialogs;
            return chosen;
        };
    }
    ~PrintPictureBlock() override { PropsEditorDialogs.ChoosePicture = saved; }
    // A picture file of W x H pixels: red on the left half, blue on the right.
    QString PictureFile(int W, int H, const char *Name = "p.png")
    {
        QImage img(W, H, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // W / 2 is a whole-number division, so for an odd width the blue part is one column wider.
        // Different halves let a test see that a picture was stretched over the whole block and
        // not cropped.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W / 2; ++x)
                img.setPixel(x, y, qRgb(255, 0, 0));
        // The format follows from the suffix; PNG keeps the exact colours the pixel checks
        // compare. Using a name twice overwrites the earlier file, so tests that need two pictures
        // pass a second name.
        const QString f = dir.filePath(QLatin1String(Name));
        img.save(f);
        return f;
    }
    // This member hides the free function of the same name, so tests in this fixture write
    // ::DrawnImage to render a block. The last argument, false, creates the block as a user would
    // by drawing it, and that opens the dialog. So chosen has to be set before the call.
    TPrintPictureBlock *DrawnImage(const TCorners &C)
    {
        return static_cast<TPrintPictureBlock *>(page.S.createBlock(tpPictureBlock, {C.x1, C.y1}, {C.x2, C.y2}, false));
    }

    // Member initialisers run before the constructor's body, so this holds the function that was
    // installed before the test's own one replaces it.
    std::function<QString(QWidget *)> saved = PropsEditorDialogs.ChoosePicture;
    QTemporaryDir dir;
    TPinnedPage page;
    TUserTalk talk;
    QString chosen;
    int dialogs = 0;
};

TEST_F(PrintPictureBlock, ANewBlockAsksAtOnceAndALoadedOneDoesNot)
{
    chosen = PictureFile(200, 100);
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(b->Bitmap().size(), QSize(200, 100));
    // The same block created with true counts as loaded from a file: the count of dialogs stays at
    // 1.
    page.S.createBlock(tpPictureBlock, {50, 50}, {150, 150}, true);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(PrintPictureBlock, ProportionsCentreAWidePictureInASquareBlock)
{
    chosen = PictureFile(200, 100);
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    page.S.SetactiveBlock(nullptr);
    // The picture is twice as wide as high, so in the 100 x 100 block it is halved to 100 x 50 and
    // centred with 25 units left free above and below. It covers rows 75 to 125: the probes at 74
    // and 126 must be white, those at 76 and 123 coloured.
    b->SetRatio(true);
    const QImage img = ::DrawnImage(b);
    struct Probe
    {
        int x, y;
        QRgb want;
    } probes[] = {
        {100, 60, qRgb(255, 255, 255)}, {100, 74, qRgb(255, 255, 255)}, {60, 76, qRgb(255, 0, 0)},
        {140, 76, qRgb(0, 0, 255)},     {60, 123, qRgb(255, 0, 0)},     {100, 126, qRgb(255, 255, 255)},
        {100, 140, qRgb(255, 255, 255)},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.want) << p.x << ", " << p.y;
    // Without proportions the picture fills the whole block, so points near the top and bottom
    // edges, white before, now show red and blue.
    b->SetRatio(false);
    const QImage full = ::DrawnImage(b);
    EXPECT_EQ(full.pixel(60, 55), qRgb(255, 0, 0));
    EXPECT_EQ(full.pixel(140, 145), qRgb(0, 0, 255));
}

TEST_F(PrintPictureBlock, AnEmptyPictureDrawsNothingAlsoWithProportions)
{
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    // The dialog did open, but chosen is empty, so the block stays without a picture. Fitting
    // proportions to it then meets a width and height of 0, and this case must draw nothing
    // instead of dividing by them.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(b->Bitmap().isNull());
    page.S.SetactiveBlock(nullptr);
    b->SetRatio(true);
    const QImage img = ::DrawnImage(b);
    EXPECT_EQ(InkSpan(img, QRect(0, 0, 400, 300), true).first, -1);
}

TEST_F(PrintPictureBlock, OriginalSizeGivesThePicturesSizeBothWaysAndFollowsResizing)
{
    chosen = PictureFile(200, 100);
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    b->SetOrigSize(true);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {50, 50, 250, 150}));
    // Moves the corner directly, without the flag being noticed. Clearing the flag afterwards
    // sizes the block just as setting it does: 50 + 200 = 250 across and 50 + 100 = 150 down.
    b->point2 = {300, 200};
    b->SetOrigSize(false);
    EXPECT_TRUE(SameCorners(CornersOf(*b), {50, 50, 250, 150}));

    // A resize by the bottom-right grip: the flag follows the size at each move.
    b->point1 = {100, 100};
    b->point2 = {300, 200};
    b->SetOrigSize(true);
    // Mode and grip are set by hand, as a click on the grip would leave them. The press then gives
    // the drag its starting point.
    page.D.fMode = psmEditBlock;
    b->hitVertex = pBottomRight;
    TMessage press = Mouse(WM_LBUTTONDOWN, 300, 200);
    b->EventsHandler(press);
    // The drag makes the size 220 x 110, which is no longer the picture's own, so the flag is
    // cleared. Clearing it also sets the original size, so the box ends at (300, 200) again for
    // this one move.
    TMessage away = Mouse(WM_MOUSEMOVE, 320, 210);
    b->EventsHandler(away);
    EXPECT_FALSE(b->OrigSize());
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 300, 200})) << "clearing sizes the block once";
    // The flag is already clear, so nothing sizes the block back and the corner follows the
    // pointer to (330, 220).
    TMessage more = Mouse(WM_MOUSEMOVE, 330, 220);
    b->EventsHandler(more);
    EXPECT_FALSE(b->OrigSize());
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 330, 220}));
    // At (300, 200) the block measures 200 x 100 again, the same as the picture, and the flag
    // comes back on.
    TMessage back = Mouse(WM_MOUSEMOVE, 300, 200);
    b->EventsHandler(back);
    EXPECT_TRUE(b->OrigSize());
    EXPECT_TRUE(SameCorners(CornersOf(*b), {100, 100, 300, 200}));
}

TEST_F(PrintPictureBlock, DoubleClickReplacesThePictureOnlyWhenAFileLoaded)
{
    chosen = PictureFile(200, 100);
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    const QImage first = b->Bitmap();
    struct Step
    {
        QString file;
        QSize size;
        // The number of message boxes since the test began, not per step. It stays at 1 in the
        // last step because a picture that loads reports nothing.
        int boxes;
    };
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    // An empty path leaves the picture alone without a message, a file that is no picture leaves
    // it alone and reports the failure, and a good file replaces it.
    const Step steps[] = {
        {QString(), {200, 100}, 0},
        {junk.fileName(), {200, 100}, 1},
        {PictureFile(30, 40, "q.png"), {30, 40}, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.file.toStdString());
        chosen = s.file;
        // The click goes through the page, so it has to fall inside the block and the block has to
        // be reached from there; (100, 100) is its centre.
        TMessage dbl = Mouse(WM_LBUTTONDBLCLK, 100, 100);
        page.S.EventsHandler(dbl);
        EXPECT_EQ(b->Bitmap().size(), s.size);
        EXPECT_EQ(talk.Boxes.size(), s.boxes);
    }
    EXPECT_EQ(talk.Boxes.value(0), QStringLiteral("Не удалось загрузить изображение"));
    // One dialog when the block was created and one for each of the three double clicks.
    EXPECT_EQ(dialogs, 4);
}

TEST_F(PrintPictureBlock, StoredPictureComesBackByteForByteAndTheStoredCornersWin)
{
    chosen = PictureFile(200, 100);
    TPrintPictureBlock *b = DrawnImage({50, 50, 150, 150});
    b->SetRatio(true);
    b->SetOrigSize(true);
    b->point2 = {120, 90}; // resized without the mouse: the flag stays stored true
    const QJsonObject o = b->AsJSON();
    TPrintPictureBlock back(&page.S);
    // The record says original size, yet its corners span only 70 x 40. The corners must win:
    // reading the flag may not size the block to 200 x 100 again.
    back.FromJSON(o);
    EXPECT_EQ(back.ImageToStr(), b->ImageToStr());
    EXPECT_EQ(back.Bitmap().size(), QSize(200, 100));
    EXPECT_TRUE(back.OrigSize() && back.Ratio());
    EXPECT_TRUE(SameCorners(CornersOf(back), CornersOf(*b), 0.01));
    EXPECT_EQ(back.AsJSON(), o);

    QJsonObject bare = o;
    // Without these two entries the block reads as one with no picture and with proportions off.
    bare.remove(QLatin1String("Image"));
    bare.remove(QLatin1String("IsRatio"));
    TPrintPictureBlock empty(&page.S);
    empty.FromJSON(bare);
    EXPECT_TRUE(empty.Bitmap().isNull());
    EXPECT_FALSE(empty.Ratio());
    EXPECT_TRUE(SameCorners(CornersOf(empty), CornersOf(*b), 0.01)) << "no picture leaves the stored corners";
}

// --- Geometry block ----------------------------------------------------------------------------

TEST(PrintGeometryBlock, DrawsItsFigureWithTheOutlineAndFillGiven)
{
    TPinnedPage page;
    auto *g = AddKind<TPrintGeometryBlock>(page.S, tpGeometryBlock, {40, 40, 140, 100});
    page.S.SetactiveBlock(nullptr);
    // Green has the same number whether red or blue is the low byte, so this test does not depend
    // on the byte order of colours.
    g->SetColor(0x00FF00);
    struct Row
    {
        int figure, radius;
        bool transparent;
        double width;
        // 0 to 4 select solid, dash, dot, dash-dot and dash-dot-dot; an unknown 9 falls back to
        // solid. With a width of 1 the pattern is ignored, as the third row shows: dash 1 still
        // gives a solid pen.
        int dash;
        TDrawnShape::TKind kind; // Line: no figure
        Qt::PenStyle style;
        // The pen takes whole pixels: 0.5 mm are 1.89 units and become 2.
        int penWidth;
    } rows[] = {
        {0, 0, true, MMToPix(0.5), 0, TDrawnShape::Rect, Qt::SolidLine, 2},
        {0, 0, false, MMToPix(0.5), 1, TDrawnShape::Rect, Qt::DashLine, 2},
        {0, 0, true, 1, 1, TDrawnShape::Rect, Qt::SolidLine, 1},
        {1, 19, true, 3, 2, TDrawnShape::Ellipse, Qt::DotLine, 3},
        {1, 0, false, 4, 3, TDrawnShape::Ellipse, Qt::DashDotLine, 4},
        {0, 0, true, 4, 4, TDrawnShape::Rect, Qt::DashDotDotLine, 4},
        {0, 0, true, 4, 9, TDrawnShape::Rect, Qt::SolidLine, 4},
        {2, 0, false, 4, 0, TDrawnShape::Line, Qt::SolidLine, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "figure " << r.figure << " radius " << r.radius << " width " << r.width
                                          << " dash " << r.dash);
        g->SetTypeFigure(r.figure);
        g->SetRadiusRect(r.radius);
        g->SetTransparent(r.transparent);
        g->SetLineWidth(r.width);
        g->SetTypeLine(r.dash);
        // This device records the shapes it is asked to draw, with pen and brush, so the test can
        // compare them exactly instead of guessing from pixels.
        TShapeDevice dev;
        QPainter p(&dev);
        TSchemViewParams v;
        v.dScale = 1;
        v.Cnv = &p;
        g->Draw(v);
        p.end();
        const auto &shapes = dev.Engine.Shapes;
        // Figure 2 is no known figure, so nothing at all may be drawn for it, and there is no
        // shape to compare.
        if (r.kind == TDrawnShape::Line) {
            EXPECT_TRUE(shapes.empty());
            continue;
        }
        ASSERT_EQ(shapes.size(), 1u);
        const TDrawnShape &s = shapes[0];
        EXPECT_EQ(s.Kind, r.kind);
        EXPECT_EQ(s.Pen.style(), r.style);
        EXPECT_EQ(s.Pen.width(), r.penWidth);
        if (r.width != 1) {
            EXPECT_EQ(s.Pen.capStyle(), Qt::FlatCap);
            EXPECT_EQ(s.Pen.joinStyle(), Qt::MiterJoin);
        }
        EXPECT_EQ(s.Brush.style() == Qt::NoBrush, r.transparent);
        if (!r.transparent)
            EXPECT_EQ(s.Brush.color(), QColor(0, 255, 0));
    }
}

TEST(PrintGeometryBlock, RoundedCornersFollowTheRadiusOnlyOnRectangles)
{
    TPinnedPage page;
    auto *g = AddKind<TPrintGeometryBlock>(page.S, tpGeometryBlock, {40, 40, 140, 100});
    page.S.SetactiveBlock(nullptr);
    g->SetRadiusRectMM(5);
    // 5 mm are 18.90 units and are stored as 19; 19 units are 5.03 mm, so reading the radius back
    // gives 5 again.
    EXPECT_EQ(g->RadiusRect(), 19);
    EXPECT_EQ(g->RadiusRectMM(), 5);
    // A thin outline keeps the arc clear of the corner pixel. That pixel is white with the radius
    // set and painted once the radius is 0.
    g->SetLineWidth(1);
    const QImage img = DrawnImage(g);
    EXPECT_EQ(img.pixel(40, 40), qRgb(255, 255, 255)) << "the corner is rounded off";
    EXPECT_NE(img.pixel(90, 40), qRgb(255, 255, 255));
    g->SetRadiusRect(0);
    EXPECT_NE(DrawnImage(g).pixel(40, 40), qRgb(255, 255, 255));
}

TEST(PrintGeometryBlock, InspectorShowsThicknessAndRadiusInMillimetres)
{
    TPinnedPage page;
    auto *g = AddKind<TPrintGeometryBlock>(page.S, tpGeometryBlock, {40, 40, 140, 100});
    EXPECT_NEAR(g->LineWidth(), 96 * 0.5 / 25.4, 1e-12);
    TElemProperties props = g->GetProperties();
    TElemProperty *width = Entry(props, QStringLiteral("Толщина фигуры"));
    TElemProperty *radius = Entry(props, QStringLiteral("Радиус скругления"));
    ASSERT_TRUE(width && radius);
    width->Update();
    EXPECT_DOUBLE_EQ(static_cast<TFloatProperty *>(width)->Value(), 0.5) << "1.89 units";
    static_cast<TFloatProperty *>(width)->SetValueField(1.2);
    width->SetElemValue();
    // The thickness is kept as a fraction, 4.54 units for 1.2 mm, whereas the radius is rounded: 3
    // mm are 11.34 units, stored as 11, which still shows as 3 since 11 units are 2.91 mm.
    EXPECT_NEAR(g->LineWidth(), 96 * 1.2 / 25.4, 1e-12);
    static_cast<TIntegerProperty *>(radius)->SetValueField(3);
    radius->SetElemValue();
    EXPECT_EQ(g->RadiusRect(), 11);
    radius->Update();
    EXPECT_EQ(static_cast<TIntegerProperty *>(radius)->Value(), 3);
}

TEST(PrintGeometryBlock, StoredFigureRoundTripsAndAnUnknownFigureDrawsOnlyTheMarks)
{
    TPinnedPage page;
    auto *g = AddKind<TPrintGeometryBlock>(page.S, tpGeometryBlock, {40, 40, 140, 100});
    g->SetTypeFigure(1);
    g->SetLineWidth(3.25);
    g->SetTransparent(false);
    g->SetColor(0x123456);
    g->SetTypeLine(3);
    const QJsonObject o = g->AsJSON();
    TPrintGeometryBlock back(&page.S);
    back.FromJSON(o);
    EXPECT_EQ(back.AsJSON(), o);

    QJsonObject odd = o;
    // A figure number the block does not know, in a record that asks for a visible fill. The
    // centre must stay white, because the fill belongs to the figure.
    odd.insert(QLatin1String("TypeGeometryFigure"), 2);
    TPrintGeometryBlock two(&page.S);
    two.FromJSON(odd);
    // The block is on the stack and not active, so it has no selection marks; the frame with all
    // its edges is what should be left to see.
    two.SetFrame([] {
        TBlockFrame f;
        f.Init();
        f.SetEdges(vlftAll);
        return f;
    }());
    const QImage img = DrawnImage(&two);
    EXPECT_EQ(img.pixel(90, 70), qRgb(255, 255, 255)) << "no fill";
    EXPECT_NE(img.pixel(90, 40), qRgb(255, 255, 255)) << "the frame";
}

// --- Line block --------------------------------------------------------------------------------

TEST(PrintLineBlock, HitTestReachesHalfTheThicknessPlusFiveUnits)
{
    TPinnedPage page;
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {100, 100, 200, 100});
    struct Row
    {
        // A hit reaches half the thickness plus 5 units, limit included: thickness 4 gives 2 + 5 =
        // 7, so 7 hits and 8 misses. The same reach holds above, below and past the right end.
        double bold;
        int off;
        bool hit;
    } rows[] = {{0, 5, true}, {0, 6, false}, {4, 7, true}, {4, 8, false}, {10, 10, true}, {10, 11, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.bold << " / " << r.off);
        l->SetBold(r.bold);
        EXPECT_EQ(l->HitTest(150, 100 + r.off), r.hit);
        EXPECT_EQ(l->HitTest(150, 100 - r.off), r.hit);
        EXPECT_EQ(l->HitTest(200 + r.off, 100), r.hit);
    }
}

TEST(PrintLineBlock, GripsAreTheEndsAndTheSecondWinsOnAShortLine)
{
    TPinnedPage page;
    // At 100 % a grip reaches 3 units to each side of its end: the first covers x from 97 to 103,
    // the second from 101 to 107. At 102 both match and the second one is taken. At 96 and 108
    // neither matches.
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {100, 100, 104, 100});
    struct Row
    {
        int x, y;
        TVertex v;
    } rows[] = {{102, 101, pBottomRight}, {98, 100, pTopLeft}, {97, 103, pTopLeft}, {108, 100, pNone},
                {96, 100, pNone},         {107, 103, pBottomRight}};
    for (const Row &r : rows) {
        EXPECT_EQ(l->GetClickRect(r.x, r.y), r.v) << r.x << ", " << r.y;
        // GetClickRect also stores its answer, including pNone, in hitVertex, which Edit reads
        // later; a click beside the line thus clears an older grip.
        EXPECT_EQ(l->hitVertex, r.v);
    }
    page.D.SetZoom(200);
    // Two units off the end are 4 screen pixels at 200 %, more than the 3 allowed. Line grips
    // shrink in document units as the zoom grows, unlike those of the selection group.
    EXPECT_EQ(l->GetClickRect(98, 100), pNone) << "3 screen pixels at 200 %";
}

TEST(PrintLineBlock, DraggingAnEndStopsAtTheMarginUnlessBlocksMayCrossIt)
{
    TPinnedPage page;
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {100, 100, 200, 100});
    struct Row
    {
        TVertex grip;
        // On this 400 x 300 page an end has to lie strictly inside the margins of 20: 21 is
        // accepted and 20 is refused. A refused drag leaves the end where it was on both axes; it
        // does not slide along the margin.
        TPoint to;
        bool cross;
        TCorners want;
    } rows[] = {
        {pBottomRight, {250, 150}, false, {100, 100, 250, 150}},
        {pBottomRight, {390, 150}, false, {100, 100, 200, 100}},
        {pTopLeft, {10, 100}, false, {100, 100, 200, 100}},
        {pTopLeft, {20, 100}, false, {100, 100, 200, 100}},
        {pTopLeft, {10, 100}, true, {10, 100, 200, 100}},
        {pTopLeft, {21, 21}, false, {21, 21, 200, 100}},
        {pNone, {150, 150}, false, {100, 100, 200, 100}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.want));
        // Rows that move the line would otherwise change the start of the following ones, so both
        // ends are set back each time, as is CrossBorder.
        l->point1 = {100, 100};
        l->point2 = {200, 100};
        page.S.CrossBorder = r.cross;
        l->hitVertex = r.grip;
        l->Edit(r.to);
        EXPECT_TRUE(SameCorners(CornersOf(*l), r.want));
    }
}

TEST(PrintLineBlock, LengthKeepsTheUpperOrSecondEndAndStaysInThePrintableArea)
{
    // Has to come before the page, whose size and margins are converted from millimetres in the
    // constructor call: an A4 sheet with margins of 5 mm.
    TPinnedPpi pin(96);
    TPage page(MMToPix(210), MMToPix(297), MMToPix(5), MMToPix(5), MMToPix(5), MMToPix(5));
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {MMToPix(20), MMToPix(20), MMToPix(120), MMToPix(20)});
    struct Row
    {
        TCorners from; // millimetres
        // In whole millimetres. A length of 150 with the right end held at 120 would put the left
        // end at -30, outside the area, so the line stays as it is; a length of 0 is ignored too.
        int length;
        bool cross;
        TCorners want;
    } rows[] = {
        {{20, 20, 120, 20}, 50, false, {70, 20, 120, 20}},   // horizontal: the right end stays
        {{20, 20, 20, 120}, 50, false, {20, 20, 20, 70}},    // downward: the upper end stays
        {{20, 120, 20, 20}, 50, false, {20, 70, 20, 20}},    // upward: the upper (second) end stays
        {{20, 20, 120, 20}, 150, false, {20, 20, 120, 20}},  // the left end would leave the area
        {{20, 20, 120, 20}, 150, true, {20, 20, 120, 20}},   // whatever CrossBorder says
        {{20, 20, 120, 20}, 0, false, {20, 20, 120, 20}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.from) + " to " + std::to_string(r.length));
        l->point1 = {MMToPix(r.from.x1), MMToPix(r.from.y1)};
        l->point2 = {MMToPix(r.from.x2), MMToPix(r.from.y2)};
        page.S.CrossBorder = r.cross;
        TElemProperties props = l->GetProperties();
        auto *len = static_cast<TIntegerProperty *>(Entry(props, QStringLiteral("Длина")));
        ASSERT_NE(len, nullptr);
        len->SetValueField(r.length);
        len->SetElemValue();
        EXPECT_TRUE(SameCorners(CornersOf(*l), {MMToPix(r.want.x1), MMToPix(r.want.y1), MMToPix(r.want.x2), MMToPix(r.want.y2)},
                                1e-9));
    }
}

TEST(PrintLineBlock, ZeroMovesTheSmallerEndsToTheAreasCorner)
{
    TPage page(400, 300, 19, 19, 19, 19);
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {300, 200, 100, 200});
    // The smaller x, 100, and the smaller y, 200, go to the margin at 19, so both ends shift by
    // -81 and -181. The first end becomes 300 - 81 = 219: the line keeps its direction, running
    // from right to left.
    l->Zero();
    EXPECT_TRUE(SameCorners(CornersOf(*l), {219, 19, 19, 19}));
    EXPECT_EQ(l->TopLeftPoint(), (TPoint{19, 19}));
}

TEST(PrintLineBlock, ThicknessIsStoredInMillimetresAndAMissingOneReadsAsZero)
{
    TPinnedPage page;
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {100, 100, 200, 100});
    l->SetBoldMM(0.75);
    l->SetColor(0x0000FF);
    const QJsonObject o = l->AsJSON();
    EXPECT_DOUBLE_EQ(o.value(QLatin1String("Bold")).toDouble(), 0.75);
    TPrintLineBlock back(&page.S);
    back.FromJSON(o);
    EXPECT_DOUBLE_EQ(back.BoldMM(), 0.75);
    EXPECT_EQ(back.Color(), 0x0000FF);
    EXPECT_EQ(back.AsJSON(), o);
    QJsonObject old = o;
    old.remove(QLatin1String("Bold"));
    TPrintLineBlock plain(&page.S);
    // A thickness other than 0 is set first, so the 0 expected below proves that reading a record
    // without "Bold" resets the value and does not just leave it.
    plain.SetBold(3);
    plain.FromJSON(old);
    EXPECT_EQ(plain.Bold(), 0);
}

TEST(PrintLineBlock, DrawsGripsOnlyWhenSelectedAndNoFrame)
{
    TPinnedPage page;
    auto *l = AddKind<TPrintLineBlock>(page.S, tpLine, {100, 100, 200, 100});
    // The line has just been created and is therefore active. Its end at (100, 100) has a blue
    // grip over pixels 97 to 102, the other end one over 197 to 202.
    const QImage active = DrawnImage(l);
    EXPECT_EQ(active.pixel(97, 97), qRgb(0, 0, 255));
    EXPECT_EQ(active.pixel(202, 102), qRgb(0, 0, 255));
    EXPECT_EQ(active.pixel(203, 103), qRgb(255, 255, 255)) << "6 x 6, right and bottom edges excluded";
    EXPECT_EQ(active.pixel(150, 100), qRgb(0, 0, 0));
    EXPECT_EQ(active.pixel(150, 101), qRgb(255, 255, 255)) << "one pixel wide";
    page.S.SetactiveBlock(nullptr);
    const QImage idle = DrawnImage(l);
    EXPECT_EQ(idle.pixel(97, 97), qRgb(255, 255, 255));
    // Ink in row 100 alone means that neither grips nor a frame are left around the line.
    EXPECT_EQ(InkSpan(idle, QRect(0, 0, 400, 300), true), std::make_pair(100, 100));
}

} // namespace
