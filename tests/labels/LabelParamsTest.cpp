// The label set model: its JSON document, defaults, field and range operations, sample picture.
#include "labels/VLLabelObject.h"
#include "platform/core/TextError.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Goes through the text form, so the checks see what would be stored. Text that does not parse
// gives an empty object and the key checks fail.
QJsonObject Doc(const TLabelParams &p)
{
    QString t;
    p.ToJSON(t);
    return QJsonDocument::fromJson(t.toUtf8()).object();
}

// A set whose every member differs from its default.
void FillAll(TLabelParams &p)
{
    // Fields are appended, not replaced, so the two-field count expected later holds for a set
    // that starts empty.
    p.Pivot = lpRightBottom;
    p.IsScale = false;
    p.BaseScale = 500;
    p.MinLength = 12.5;
    p.ByPath = true;
    p.IsPivotLine = true;
    p.IsFloor = false;
    p.LeftFrame = false;
    p.RightFrame = true;
    p.TopFrame = true;
    p.BottomFrame = false;
    p.LinesColor = 0x112233;
    p.IsFill = true;
    p.FillColor = 0x445566;
    p.TextAlign = taRight;
    // Cyrillic code and caption, and the sign in Pref below, show that text outside Latin survives
    // the round trip.
    auto f = std::make_unique<TLabelField>(QStringLiteral("Dп"), QStringLiteral("Диаметр"), tpFloat);
    f->Formula = QStringLiteral("[A]+1");
    f->IsToPrevious = true;
    f->Pref = QStringLiteral("Ø");
    f->Post = QStringLiteral(" мм");
    f->Koef = 0.001;
    f->Format = QStringLiteral("2");
    f->Font = {QStringLiteral("Courier"), 9, 0xFF};
    // Two adjoining ranges with different fonts, so a swapped order or a font taken from the field
    // would show.
    f->Ranges.push_back({1, 2, {QStringLiteral("Times"), 11, 0xFF00}});
    f->Ranges.push_back({2, 3, {QStringLiteral("Mono"), 12, 0xFF0000}});
    p.Fields.push_back(std::move(f));
    p.Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("Код"), QStringLiteral("Наименование"), tpString));
}

} // namespace

// These are the values of a set made in code. A set read from a document does not fall back on
// them, as the test on missing keys shows.
TEST(LabelParams, DefaultsOfANewSetAndField)
{
    TLabelParams p;
    EXPECT_EQ(p.Pivot, lpMiddle);
    EXPECT_TRUE(p.IsScale);
    EXPECT_EQ(p.BaseScale, 2300);
    EXPECT_TRUE(p.IsFloor && p.LeftFrame && p.BottomFrame);
    EXPECT_FALSE(p.RightFrame || p.TopFrame || p.IsFill || p.ByPath || p.IsPivotLine);
    EXPECT_EQ(p.FillColor, 0xFFFFFF);
    EXPECT_EQ(p.preview.size(), QSize(100, 100));
    TLabelField f(QStringLiteral("A"), QStringLiteral("B"), tpInt);
    EXPECT_EQ(f.Koef, 1.0);
    EXPECT_EQ(f.Font.Name, "Arial");
    EXPECT_EQ(f.Font.Size, 14);
}

// Checks the key names first, then that reading and writing again gives an equal document, and
// last the members themselves. A member lost in both directions would pass the comparison but fail
// one of the other checks.
TEST(LabelParams, JSONRoundTripOverEveryKey)
{
    TLabelParams a;
    FillAll(a);
    const QJsonObject o = Doc(a);
    // These names are the document format. Renaming one would make documents already written read
    // as zero for that member.
    for (const char *k : {"Pivot", "IsScale", "BaseScale", "MinLength", "ByPath", "IsPivotLine", "IsFloor", "LeftFrame", "RightFrame",
                          "TopFrame", "BottomFrame", "LinesColor", "IsFill", "FillColor", "TextAlign", "Fields"})
        EXPECT_TRUE(o.contains(QLatin1String(k))) << k;
    const QJsonObject f0 = o.value("Fields").toArray().at(0).toObject();
    for (const char *k : {"Type", "Cod", "Caption", "ToPriv", "Pref", "Post", "Koef", "Format", "Formula", "Color", "Font", "FontSize", "Ranges"})
        EXPECT_TRUE(f0.contains(QLatin1String(k))) << k;
    // Flat font keys, ranges in order with their own font keys.
    EXPECT_EQ(f0.value("Font").toString(), "Courier");
    EXPECT_EQ(f0.value("FontSize").toInt(), 9);
    EXPECT_EQ(f0.value("Ranges").toArray().at(1).toObject().value("Font").toString(), "Mono");
    // The second field has no ranges: no key.
    EXPECT_FALSE(o.value("Fields").toArray().at(1).toObject().contains("Ranges"));

    QString text;
    a.ToJSON(text);
    TLabelParams b;
    b.FromJSON(text);
    QString again;
    b.ToJSON(again);
    // Parsed documents are compared, so spacing in the text does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(again.toUtf8()), QJsonDocument::fromJson(text.toUtf8()));
    // Stops the test here if fields were lost, because the next line dereferences the first one.
    ASSERT_EQ(b.FieldsCount(), 2);
    const TLabelField &f = *b.GetField(0);
    EXPECT_EQ(f.Cod, "Dп");
    EXPECT_EQ(f.fType, tpFloat);
    EXPECT_EQ(f.Caption, "Диаметр");
    EXPECT_TRUE(f.IsToPrevious);
    EXPECT_DOUBLE_EQ(f.Koef, 0.001);
    ASSERT_EQ(f.Ranges.size(), 2u);
    EXPECT_EQ(f.Ranges[0].Font.Name, "Times");
    EXPECT_EQ(f.Ranges[1].Font.Color, 0xFF0000);
    EXPECT_EQ(b.Pivot, lpRightBottom);
    EXPECT_EQ(b.TextAlign, taRight);
}

// FromJSON overwrites every member checked here, so an absent key resets it: BaseScale goes from
// 2300 to 0 and Koef from 1 to 0. A document has to carry each value that should not be zero.
TEST(LabelParams, MissingKeysReadAsZeroNotAsDefaults)
{
    TLabelParams p;
    p.FromJSON(QStringLiteral(R"({"Fields":[{"Type":1,"Cod":"X"}]})"));
    EXPECT_EQ(p.BaseScale, 0);
    EXPECT_FALSE(p.IsScale);
    EXPECT_FALSE(p.IsFloor);
    EXPECT_FALSE(p.LeftFrame);
    EXPECT_EQ(p.FillColor, 0);
    // The zero value of the pivot is the left-top corner, not the lpMiddle of a new set.
    EXPECT_EQ(p.Pivot, lpLeftTop);
    ASSERT_EQ(p.FieldsCount(), 1);
    EXPECT_EQ(p.GetField(0)->Koef, 0.0);
    EXPECT_EQ(p.GetField(0)->Font.Size, 0);
    EXPECT_TRUE(p.GetField(0)->Font.Name.isEmpty());
    // An empty set writes no "Fields" key and reads back empty.
    TLabelParams e;
    EXPECT_FALSE(Doc(e).contains("Fields"));
    QString t;
    e.ToJSON(t);
    TLabelParams back;
    // Starts with two fields, so the zero count below proves that reading replaces the list even
    // when the "Fields" key is absent.
    FillAll(back);
    back.FromJSON(t);
    EXPECT_EQ(back.FieldsCount(), 0);
}

TEST(LabelParams, UnreadableTextRaisesInRussian)
{
    TLabelParams p;
    // Empty text, a document cut short, valid JSON whose root is an array, and plain words. All
    // must fail alike.
    for (const char *bad : {"", "{", "[1,2]", "not json"}) {
        SCOPED_TRACE(bad);
        try {
            p.FromJSON(QString::fromUtf8(bad));
            FAIL() << "accepted";
        } catch (const ETextError &e) {
            // Only the start of the message is fixed; what follows it may differ from case to
            // case.
            EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Параметры метки повреждены")));
        }
    }
}

// Indexes outside the list are harmless in each operation: moves return false, deletes do nothing
// and GetField gives null.
TEST(LabelParams, FieldAndRangeOperationsAtTheEnds)
{
    TLabelParams p;
    for (const char *c : {"A", "B", "C"})
        p.Fields.push_back(std::make_unique<TLabelField>(QString::fromLatin1(c), QString(), tpInt));
    // Joins the field codes, so the order of the list reads as one word.
    auto cods = [&p] {
        QString s;
        for (const auto &f : p.Fields)
            s += f->Cod;
        return s;
    };
    // The first field cannot go up and the last cannot go down; 3 and -1 are outside the list. The
    // order must stay as it was.
    EXPECT_FALSE(p.UpField(0));
    EXPECT_FALSE(p.UpField(3));
    EXPECT_FALSE(p.DownField(2));
    EXPECT_FALSE(p.DownField(-1));
    EXPECT_EQ(cods(), "ABC");
    // Each move swaps two neighbours: raising index 2 turns ABC into ACB, then lowering index 0
    // turns that into CAB.
    EXPECT_TRUE(p.UpField(2));
    EXPECT_EQ(cods(), "ACB");
    EXPECT_TRUE(p.DownField(0));
    EXPECT_EQ(cods(), "CAB");
    p.DeleteField(5);
    p.DeleteField(-1);
    EXPECT_EQ(cods(), "CAB");
    p.DeleteField(2);
    EXPECT_EQ(cods(), "CA");
    EXPECT_EQ(p.GetField(2), nullptr);
    EXPECT_EQ(p.GetField(-1), nullptr);
    // A formula field is added at the end, here at index 2 behind C and A.
    p.AddFormulaField();
    EXPECT_EQ(p.GetField(2)->Caption, "Формула");
    EXPECT_EQ(p.GetField(2)->fType, tpFormula);

    TLabelField &f = *p.GetField(0);
    // AddRange returns the index of the new range.
    EXPECT_EQ(f.AddRange(), 0);
    EXPECT_EQ(f.AddRange(), 1);
    f.Ranges[0].max = 10;
    f.Ranges[1].min = 10;
    f.Ranges[1].max = 20;
    EXPECT_EQ(f.Ranges[1].Font.Name, "Arial");
    // Index 2 is just past the end of two ranges and is ignored.
    f.DeleteRange(2);
    EXPECT_EQ(f.Ranges.size(), 2u);
    // Removing the first range moves [10, 20) to index 0, where the checks below look for it.
    f.DeleteRange(0);
    ASSERT_EQ(f.Ranges.size(), 1u);
    // Half-open: [10, 20) takes 10 and 19.99, not 20.
    EXPECT_TRUE(f.Ranges[0].Matches(10));
    EXPECT_TRUE(f.Ranges[0].Matches(19.99));
    EXPECT_FALSE(f.Ranges[0].Matches(20));
}

namespace {

// Leaves some room below 255, so faintly tinted pixels at smoothed edges still count as white.
bool IsWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// Non-white pixels of a row between two columns.
int InkInRow(const QImage &img, int y, int x0, int x1)
{
    // Both end columns are counted, so a full row of 100 pixels is 0 to 99.
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += !IsWhite(img.pixel(x, y));
    return n;
}

} // namespace

TEST(LabelPreview, SampleTextsByTypeAndFormat)
{
    // The sample line measured gives the frame width: the same text measured by hand.
    struct R { TMETA_Type type; const char *format; const char *sample; };
    // For a float, Format is the number of decimals: "3" gives "0.000", while empty or unreadable
    // text gives a plain "0". Zero and negative numbers leave the point with no digits after it.
    const R rows[] = {
        {tpInt, "", "0"},          {tpFloat, "", "0"},      {tpFloat, "3", "0.000"}, {tpFloat, "x", "0"},
        {tpFloat, "0", "0."},      {tpFloat, "-2", "0."},   {tpBool, "", "Да"},      {tpFormula, "", "Формула"},
        {tpString, "", "aaa"},     {tpDirectory, "", "aaa"}, {tpArrStr, "", "aaa"},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.sample);
        TLabelParams p;
        p.LeftFrame = true;
        p.RightFrame = true;
        p.IsFloor = false;
        p.BottomFrame = false;
        auto f = std::make_unique<TLabelField>(QStringLiteral("X"), QString(), r.type);
        f->Format = QString::fromLatin1(r.format);
        // The prefix and suffix widen the line, so a sample drawn without them would miss the
        // expected sides.
        f->Pref = QStringLiteral("<");
        f->Post = QStringLiteral(">");
        // The font is copied before the field is moved into the set, because f is empty after
        // that.
        TLabelFont font = f->Font;
        p.Fields.push_back(std::move(f));
        const QImage &img = p.MakePreview();
        int w = 0, h = 0;
        MeasureLabelText(font, font.Size, QStringLiteral("<") + QString::fromUtf8(r.sample) + QStringLiteral(">"), w, h);
        // The frame is centred on column 50 of the 100-pixel picture. A width of 31 gives left 50
        // - 15 = 35 and right 66.
        const int left = 50 - w / 2, right = left + w;
        // The two frame sides stand at the measured width.
        EXPECT_FALSE(IsWhite(img.pixel(left, 50)));
        EXPECT_FALSE(IsWhite(img.pixel(right, 50)));
        // Two pixels beyond each side must be white, which fixes the width from both directions
        // and so tells one sample text from another.
        EXPECT_TRUE(IsWhite(img.pixel(left - 2, 50)));
        EXPECT_TRUE(IsWhite(img.pixel(right + 2, 50)));
    }
}

TEST(LabelPreview, FrameAndSeparatorsByPixelProbes)
{
    TLabelParams p;
    p.LeftFrame = p.RightFrame = p.TopFrame = p.BottomFrame = true;
    p.IsFloor = true;
    p.IsFill = true;
    p.FillColor = 0x00FFFF; // yellow
    p.LinesColor = 0xFF0000; // blue
    for (int i = 0; i < 2; ++i)
        p.Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("X"), QString(), tpInt));
    const QImage &img = p.MakePreview();
    int w = 0, h = 0;
    MeasureLabelText(p.Fields[0]->Font, 14, QStringLiteral("0"), w, h);
    // Two lines of height h centred on row 50 run from 50 - h to 50 + h.
    const int left = 50 - w / 2, top = 50 - (2 * h) / 2, right = left + w, bottom = top + 2 * h;
    auto isBlue = [&](int x, int y) { const QRgb c = img.pixel(x, y); return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
    EXPECT_TRUE(isBlue(left, top + 1));
    EXPECT_TRUE(isBlue(right, top + 1));
    EXPECT_TRUE(isBlue(left + 1, top));
    EXPECT_TRUE(isBlue(left + 1, bottom));
    // The separator under the first line; the last line's is the bottom side.
    EXPECT_TRUE(isBlue(left + 1, top + h));
    // The row just above the bottom side is not blue, so the last separator falls on that side and
    // does not make a second line.
    EXPECT_FALSE(isBlue(left + 1, bottom - 1));
    // Filled inside with the fill colour; white outside.
    const QRgb inside = img.pixel(left + 1, top + 1);
    EXPECT_GT(qRed(inside), 200);
    EXPECT_GT(qGreen(inside), 200);
    EXPECT_LT(qBlue(inside), 60);
    EXPECT_TRUE(IsWhite(img.pixel(left - 2, top - 2)));

    // Without fields: an empty white picture but for a zero-size frame at the centre.
    TLabelParams e;
    const QImage &blank = e.MakePreview();
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        ink += InkInRow(blank, y, 0, 99);
    // One pixel is allowed, as the frame of a set without fields shrinks to a point.
    EXPECT_LE(ink, 1);
}

// A field with IsToPrevious continues the line before it. The whole line is then measured and
// drawn in the first field's font, so size 8 of the second field has no effect.
TEST(LabelPreview, JoinedFieldsShareOneLineInTheFirstFieldsFont)
{
    TLabelParams p;
    p.IsFloor = false;
    p.BottomFrame = false;
    p.LeftFrame = true;
    auto a = std::make_unique<TLabelField>(QStringLiteral("A"), QString(), tpInt);
    a->Font.Size = 20;
    auto b = std::make_unique<TLabelField>(QStringLiteral("B"), QString(), tpBool);
    b->IsToPrevious = true;
    b->Font.Size = 8;
    p.Fields.push_back(std::move(a));
    p.Fields.push_back(std::move(b));
    const QImage &img = p.MakePreview();
    int w = 0, h = 0;
    // Both samples are measured as one text at size 20. Two lines, or the second part at size 8,
    // would give another width or height.
    MeasureLabelText(p.Fields[0]->Font, 20, QStringLiteral("0Да"), w, h);
    const int left = 50 - w / 2, top = 50 - h / 2;
    // One band of the first font's height: the left side spans it, and nothing below.
    EXPECT_FALSE(IsWhite(img.pixel(left, top + 1)));
    EXPECT_FALSE(IsWhite(img.pixel(left, top + h - 1)));
    // Just below the band the column of the left side is blank, so the joined field did not open a
    // second line.
    EXPECT_TRUE(IsWhite(img.pixel(left, top + h + 2)));
}
