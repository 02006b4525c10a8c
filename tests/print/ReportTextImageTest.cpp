// The text and picture objects: text flags, automatic height, blank texts; picture placement,
// own size, storage and loading.
#include "PrintTestKit.h"
#include "UserTalk.h"
#include "print/PictureText.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportTextObject.h"
#include <QFontMetrics>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Runs one table through ReportTextFlags. The codes 0, 1, 2 give top, centre, bottom for v and
// left, centre, right for h. The row {7, -1} holds codes outside that range and expects top and
// left. Automatic height cancels wrapping: {0, 0, true, true} expects T | L without W.
TEST(ReportText, FlagMapping)
{
    // The centre and bottom constants carry TextSingleLine and the top one does not. Wrapping is
    // added beside it and does not replace it, so {2, 1, true, false} expects both TextSingleLine
    // and TextWordWrap.
    constexpr int T = int(Qt::AlignTop), VC = int(Qt::AlignVCenter) | int(Qt::TextSingleLine),
                  B = int(Qt::AlignBottom) | int(Qt::TextSingleLine), L = int(Qt::AlignLeft), HC = int(Qt::AlignHCenter),
                  R = int(Qt::AlignRight), W = int(Qt::TextWordWrap);
    struct Row
    {
        int v, h;
        bool wrap, autoHeight;
        int flags;
    } rows[] = {
        {0, 0, false, false, T | L},  {1, 0, false, false, VC | L}, {2, 0, false, false, B | L},
        {0, 1, false, false, T | HC}, {0, 2, false, false, T | R},  {1, 2, false, false, VC | R},
        {0, 0, true, false, T | L | W}, {0, 0, true, true, T | L}, {0, 0, false, true, T | L},
        {7, -1, false, false, T | L}, {2, 1, true, false, B | HC | W},
    };
    for (const Row &r : rows) {
        // One EXPECT serves the whole table, so the trace is what tells which row failed.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(r.v).arg(r.h).arg(r.wrap).arg(r.autoHeight).toStdString());
        EXPECT_EQ(ReportTextFlags(r.v, r.h, r.wrap, r.autoHeight), r.flags);
    }
}

// Each test of this fixture runs once per pixel density. The parameter is the ppi, which the size
// checks use again through GetParam().
class ReportTextObjects : public ::testing::TestWithParam<double>
{
protected:
    ReportTextObjects() : pin(GetParam()), rs(&owner)
    {
        band = rs.CreateBand(rbtDetail);
        // The two points are opposite corners, so the text is 190 wide and 30 high.
        text = static_cast<TReportTextObject *>(band->CreateObject(rbotText, {10, 10}, {200, 40}));
        // Leaves no object active, so the tests begin with the text unselected.
        rs.SetActiveObject(nullptr);
    }
    // Members are built in this order and destroyed in reverse. The density is pinned before the
    // template computes any size, and owner exists before rs takes its address.
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band;
    // Plain pointers obtained from rs and the band. The fixture does not delete them.
    TReportTextObject *text;
};

// With automatic height the font follows the height passed to DrawFont. Without it the font
// follows the point size, the density and the scale.
TEST_P(ReportTextObjects, AutomaticHeightMakesTheLineHeightTheRectangles)
{
    text->SetIsAutoHeight(true);
    for (int h : {8, 13, 20, 37, 64, 150}) {
        const QFont f = text->DrawFont(1, h);
        // One pixel of leeway, because a font's line height need not hit every requested height
        // exactly.
        EXPECT_NEAR(QFontMetrics(f).height(), h, 1) << h;
    }
    text->SetIsAutoHeight(false);
    text->SetFontHeight(12);
    // Points become pixels by ppi / 72. 12 points give 16 pixels at 96 ppi and 20 at 120, so the
    // three scales expect 8, 16, 32 and 10, 20, 40.
    for (double z : {0.5, 1.0, 2.0})
        EXPECT_EQ(text->DrawFont(z, 0).pixelSize(), RoundToInt(12 * GetParam() / 72 * z));
}

TEST_P(ReportTextObjects, BlankTextDrawsOnlyFillFrameAndMarks)
{
    // Draws once with the given text and returns the texts and the number of lines that reached
    // the paint engine. Each call makes its own device, so the counts of one drawing do not add to
    // the next.
    auto draw = [&](const QString &t, bool print) {
        text->SetText(t);
        TRecordingDevice dev;
        QPainter p(&dev);
        TSchemViewParams v;
        v.Cnv = &p;
        v.dScale = 1;
        text->Draw(v, print);
        // The painter is ended before the records are read and before the device it paints on goes
        // away.
        p.end();
        return std::make_pair(dev.Engine.Texts, dev.Engine.Lines.size());
    };
    // One side of the frame is enough to tell the frame from the corner marks: the printed case
    // below can then expect exactly one line.
    text->SetIsFrameTop(true);
    const auto blank = draw(QStringLiteral("   \n "), false);
    EXPECT_TRUE(blank.first.isEmpty());
    // A lower bound, because on the screen corner marks may be drawn besides the frame's top line.
    EXPECT_GE(blank.second, 1u);
    const auto shown = draw(QStringLiteral("Колодец"), false);
    // Joined, because a text may reach the paint engine in several pieces.
    EXPECT_EQ(shown.first.join(QString()), QStringLiteral("Колодец"));
    const auto printed = draw(QString(), true);
    EXPECT_EQ(printed.second, 1u); // the frame's top, no corner marks
}

// Sets values that differ from one another and from plain text defaults, so that a property lost
// in storing or copying shows up.
TEST_P(ReportTextObjects, JsonAndCopy)
{
    text->SetText(QStringLiteral("Итого: <2*3>"));
    text->SetFontName(QStringLiteral("Times"));
    text->SetFontColor(0x0000FF);
    text->SetFontHeight(14);
    text->SetIsBold(true);
    text->SetIsUnderline(true);
    text->SetVertically(2);
    text->SetHorizontally(1);
    text->SetIsWordWrap(true);
    // Goes through the written bytes and back, so that FromJSON gets what a stored document would
    // hold and not the object in memory.
    const QJsonObject j = QJsonDocument::fromJson(QJsonDocument(text->AsJSON()).toJson()).object();
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), 0);
    TReportTextObject back(&rs, band);
    back.FromJSON(j);
    // Comparing the whole JSON covers each stored property at once, including those this test does
    // not name.
    EXPECT_EQ(back.AsJSON(), text->AsJSON());
    TReportTextObject copy(&rs, band);
    copy.Assign(text);
    EXPECT_EQ(copy.Text(), text->Text());
    EXPECT_EQ(copy.Vertically(), 2);
    EXPECT_TRUE(copy.IsWordWrap());
    // Counted from here, since the setters above may have asked for repaints. Setting a value the
    // object already has must not cause another.
    owner.Repaints = 0;
    text->SetIsBold(true);
    text->SetText(text->Text());
    EXPECT_EQ(owner.Repaints, 0);
}

TEST_P(ReportTextObjects, DoubleClickGoesThroughTheEditor)
{
    text->DoDblClick(); // no editor: nothing
    EXPECT_EQ(text->Text(), QStringLiteral("текст"));
    TReportTextObject *seen = nullptr;
    // The editor is a global hook. It gets the object and the text by reference, and its result
    // decides whether the changed text is taken.
    ReportTextEditor = [&](TReportTextObject *o, QString &t) {
        seen = o;
        t = QStringLiteral("[$дата]");
        return true;
    };
    text->DoDblClick();
    EXPECT_EQ(seen, text);
    EXPECT_EQ(text->Text(), QStringLiteral("[$дата]"));
    // This editor changes the text and then refuses. The object must keep its old text, so the
    // hook must not be working on the object's own string.
    ReportTextEditor = [](TReportTextObject *, QString &t) {
        t = QStringLiteral("отменено");
        return false;
    };
    text->DoDblClick();
    EXPECT_EQ(text->Text(), QStringLiteral("[$дата]"));
    // The hook outlives the test, and the next run of this test begins by expecting no editor.
    ReportTextEditor = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Ppi, ReportTextObjects, ::testing::Values(96.0, 120.0));

// ---------------------------------------------------------------------------------------------

class ReportPictures : public ::testing::Test
{
protected:
    ReportPictures() : pin(96), rs(&owner)
    {
        // Set before the picture object is created, so a request for a file during the set-up gets
        // an empty name, the same as a cancelled choice.
        ReportOpenPictureFile = [] { return QString(); };
        band = rs.CreateBand(rbtDetail);
        // Whole design pixels on the page, so that the screen rectangle is 100 x 100.
        const double x = std::ceil(band->Rect.Left) - band->Rect.Left, y = std::ceil(band->Rect.Top) - band->Rect.Top;
        // The corners count from the band. If the band starts at 37.8, x is 0.2 and the picture
        // starts at 38.
        pic = static_cast<TReportImageObject *>(band->CreateObject(rbotImage, {x, y}, {x + 100, y + 100}));
        rs.SetActiveObject(nullptr);
        // Twice as wide as high, so in the square rectangle keeping proportions must leave free
        // space above and below.
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        pic->SetBitmap(img);
    }
    // The hook is global and one test gives it a lambda that refers to its own local variable, so
    // it must not survive the test.
    ~ReportPictures() override { ReportOpenPictureFile = nullptr; }
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band;
    TReportImageObject *pic;
};

// The 200 x 100 picture is scaled by 0.5 to 100 x 50. The remaining 50 rows are split evenly, so
// rows 25 to 74 are red, and rows 24 and 75 are still white.
TEST_F(ReportPictures, ProportionsCentreThePicture)
{
    pic->SetIsRatio(true);
    TCanvas c(400, 400);
    // Shifts the view so that the object lands inside the 400 x 400 canvas with some room around
    // it.
    c.View.DeltaX = RoundToInt(band->Rect.Left) - 50;
    c.View.DeltaY = RoundToInt(band->Rect.Top) - 50;
    pic->Draw(c.View, true);
    const TRect r = pic->ScreenRect(c.View);
    ASSERT_EQ(r.Right - r.Left, 100);
    const QRgb red = 0xFF0000, white = 0xFFFFFF;
    EXPECT_EQ(c.Pixel(r.Left + 50, r.Top + 24), white);
    EXPECT_EQ(c.Pixel(r.Left + 50, r.Top + 25), red);
    EXPECT_EQ(c.Pixel(r.Left + 50, r.Top + 74), red);
    EXPECT_EQ(c.Pixel(r.Left + 50, r.Top + 75), white);
    // The picture takes the full width: the first and the last column of the rectangle are both
    // red.
    EXPECT_EQ(c.Pixel(r.Left, r.Top + 50), red);
    EXPECT_EQ(c.Pixel(r.Left + 99, r.Top + 50), red);

    pic->SetIsRatio(false);
    TCanvas full(400, 400);
    full.View = c.View;
    // The copied view still points at the first canvas's painter. Without this line the second
    // drawing would go to c, and full would show nothing.
    full.View.Cnv = &full.Painter;
    pic->Draw(full.View, true);
    // Row 10 lay in the white margin while proportions were kept. Now the picture is stretched
    // over the whole rectangle.
    EXPECT_EQ(full.Pixel(r.Left + 50, r.Top + 10), red);
}

// The picture's own size is 200 x 100 pixels. Each of the three ways of resizing must switch it
// off, so it is switched on again before each one.
TEST_F(ReportPictures, OwnSizeAndMillimetreSizeTurningItOff)
{
    pic->SetIsDefSize(true);
    EXPECT_EQ(pic->GetWidth(), 200);
    EXPECT_EQ(pic->GetHeight(), 100);
    // Checks the stored rectangle too, not just the values the getters return.
    EXPECT_EQ(pic->Rect.Right - pic->Rect.Left, 200);
    pic->SetWidthMM(30);
    EXPECT_FALSE(pic->IsDefSize());
    pic->SetIsDefSize(true);
    pic->SetHeightMM(10);
    EXPECT_FALSE(pic->IsDefSize());
    pic->SetIsDefSize(true);
    pic->ScaleBy(pic->GetRect().Center(), 2, 2);
    EXPECT_FALSE(pic->IsDefSize());
}

TEST_F(ReportPictures, StoredPictureAndNoPicture)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(0x98, 0x10, 0xC0));
    pic->SetBitmap(img);
    pic->SetIsRatio(true);
    const QJsonObject j = QJsonDocument::fromJson(QJsonDocument(pic->AsJSON()).toJson()).object();
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), 1);
    EXPECT_EQ(j.value(QLatin1String("BitMap")).toString(), ImageToStr(img));
    TReportImageObject back(&rs, band);
    back.FromJSON(j);
    ASSERT_EQ(back.Bitmap().size(), img.size());
    // The top byte is masked off, because the loaded image may have another format and treat alpha
    // differently.
    EXPECT_EQ(back.Bitmap().pixel(1, 1) & 0xFFFFFF, img.pixel(1, 1) & 0xFFFFFF);
    EXPECT_TRUE(back.IsRatio());

    pic->SetBitmap(QImage());
    const QJsonObject none = pic->AsJSON();
    EXPECT_EQ(none.value(QLatin1String("BitMap")).toString(), QString());
    // The object held a picture until now, so this shows that loading an empty entry removes it.
    back.FromJSON(none);
    EXPECT_TRUE(back.Bitmap().isNull());
    QJsonObject broken = none;
    // Text that does not yield an image ends as no picture and must not stop the loading.
    broken.insert(QLatin1String("BitMap"), QStringLiteral("!!!"));
    back.FromJSON(broken);
    EXPECT_TRUE(back.Bitmap().isNull());

    // Nothing to draw, no division by zero under proportions.
    TCanvas c(300, 300);
    back.SetIsRatio(true);
    back.Draw(c.View, true);
    QRect target;
    // The false result tells the caller that there is no rectangle to draw into.
    EXPECT_FALSE(back.PictureRect({0, 0, 100, 100}, target));
}

TEST_F(ReportPictures, ChosenFileReplacesAndABadFileKeepsTheOldPictureSayingSoOnce)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("люк.png"));
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(good));
    const QString bad = dir.filePath(QStringLiteral("плохой.png"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .png and the file exists, so it is the content that makes loading fail.
    f.write("not a picture");
    // Closed first, so that the text is on disk before the object tries to read it.
    f.close();

    TUserTalk talk;
    QString chosen = good;
    // Captures chosen by reference, so assigning to it below changes what the next double click
    // receives.
    ReportOpenPictureFile = [&] { return chosen; };
    pic->DoDblClick();
    EXPECT_EQ(pic->Bitmap().size(), QSize(5, 4));
    chosen = bad;
    pic->DoDblClick();
    EXPECT_EQ(pic->Bitmap().size(), QSize(5, 4));
    // The message gives the file name without its folder.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось загрузить изображение из файла «плохой.png».")});
    // An empty name is a cancelled choice: the picture stays and no second message appears.
    chosen.clear();
    pic->DoDblClick();
    EXPECT_EQ(pic->Bitmap().size(), QSize(5, 4));
    EXPECT_EQ(talk.Boxes.size(), 1);
}

} // namespace
