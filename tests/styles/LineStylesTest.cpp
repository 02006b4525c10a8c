// Line styles: the style document, widths across the line, and drawing checked by pixel probes at
// positions computed from the digital line walk.
#include "UserTalk.h"
#include "styles/LineStylesClasses.h"
#include "platform/ClientDataSet.h"
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

const QRgb kLineWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

std::unique_ptr<TLineStyle> Style(const char *json)
{
    auto s = std::make_unique<TLineStyle>();
    EXPECT_TRUE(s->LoadFromJSON(QString::fromUtf8(json))) << json;
    return s;
}

struct Canvas
{
    Canvas() : img(200, 200, QImage::Format_RGB32), p((img.fill(Qt::white), &img)) {}
    QImage img;
    QPainter p;
    QRgb at(int x, int y)
    {
        p.end();
        const QRgb c = img.pixel(x, y);
        p.begin(&img);
        return c;
    }
    bool blank()
    {
        p.end();
        bool all = true;
        for (int y = 0; y < img.height() && all; ++y)
            for (int x = 0; x < img.width() && all; ++x)
                all = img.pixel(x, y) == kLineWhite;
        p.begin(&img);
        return all;
    }
};

// Where the elements of a layer are drawn on a segment of n walk points and length len: the walk
// index and the length left there (pixels), for element advances r and the slope factor of the
// segment (|cos g| or |sin g|).
struct Drawn
{
    int at;
    int left;
};
std::vector<Drawn> DrawnAt(int n, double len, const std::vector<int> &advances, double slope)
{
    std::vector<Drawn> at;
    int skip = 0;
    int left = int(std::lround(len));
    size_t e = 0;
    for (int i = 0; i < n; ++i) {
        if (skip > 0) {
            --skip;
            continue;
        }
        at.push_back({i, left});
        const int r = advances[e];
        left -= r;
        skip = std::max(1, r > 1 ? int(std::lround(slope * r - 1)) : r);
        e = (e + 1) % advances.size();
    }
    return at;
}

} // namespace

TEST(LineStyles, DocumentAndWidths)
{
    const struct
    {
        const char *json;
        int layers;
        int elements; // of the first layer
        double width;
    } rows[] = {
        {R"({"l":[{"line":false,"w":1,"X":0,"Y":0,"c":-1,"e":[{"type":"Dash","l":10,"w":2,"x":0,"y":3,"c":-1}]}]})", 1, 1, 8},
        {R"({"l":[{"e":[{"type":"Text"}]}]})", 1, 1, 0 + 1}, // a text of size 0: |0 + 0| x 2, so the least width 1
        {R"({"l":[{"e":[{"type":"Text","s":10}]}]})", 1, 1, 20},
        {R"({"l":[{"e":[{"type":"Text","s":10,"y":-15}]}]})", 1, 1, 30},
        {R"({"l":[{"e":[{"type":"Text","s":10,"y":5}]}]})", 1, 1, 30},
        {R"({"l":[{"e":[{"type":"Line","l":10,"a":90}]}]})", 1, 1, 20},
        {R"({"l":[{"e":[{"type":"Line","l":10,"a":90,"y":3}]}]})", 1, 1, 14},
        {R"({"l":[{"e":[{"type":"Line","l":10,"a":90,"y":-3}]}]})", 1, 1, 26},
        {R"({"l":[{"e":[{"type":"Line","l":4,"a":90,"y":6}]}]})", 1, 1, 12},
        {R"({"l":[{"e":[{"type":"Dot","y":-4}]}]})", 1, 1, 9},
        {R"({"l":[{"e":[{"type":"Dash","w":0}]}]})", 1, 1, 1}, // the drawn pen is at least 1
        {R"({"l":[{"line":true,"w":3,"Y":2},{"e":[{"type":"Space","l":40}]}]})", 2, 0, 7},
        {R"({"l":[{"e":[{"type":"Wave"},{"type":"Dot"},{"x":1},{"type":"Space"}]}]})", 1, 2, 1}, // unknown kinds skipped
        {R"({"l":[]})", 0, 0, 1},
        {R"({"Cap":"x"})", 0, 0, 1},
        {"{}", 0, 0, 1},
        {"", 0, 0, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.json);
        auto s = Style(r.json);
        ASSERT_EQ(s->LayersCount(), r.layers);
        if (r.layers > 0) {
            EXPECT_EQ(s->Layers[0]->ElementsCount(), r.elements);
        }
        EXPECT_DOUBLE_EQ(s->Width, r.width);
    }

    // a missing "c" is black, not the base colour
    auto s = Style(R"({"l":[{"e":[{"type":"Dash"},{"type":"Dot","c":-1}]}]})");
    EXPECT_EQ(static_cast<TDashStyleElement &>(*s->Layers[0]->Elements[0]).Color, 0);
    EXPECT_EQ(static_cast<TDotStyleElement &>(*s->Layers[0]->Elements[1]).Color, -1);
    EXPECT_EQ(s->Layers[0]->Color, 0);

    // unreadable text: no layers
    TLineStyle bad;
    bad.AddLayer();
    EXPECT_FALSE(bad.LoadFromJSON(QStringLiteral("{\"l\":[")));
    EXPECT_EQ(bad.LayersCount(), 0);
    EXPECT_FALSE(bad.LoadFromJSON(QStringLiteral("[1]")));
}

TEST(LineStyles, DefaultsAndRoundTrip)
{
    TLineStyle s;
    EXPECT_EQ(s.AsJSONString(), QStringLiteral("{}"));
    TLineStyleLayer *l = s.AddLayer();
    EXPECT_FALSE(l->isLine);
    EXPECT_EQ(l->width, 1);
    EXPECT_EQ(l->Color, -1);
    for (int k = 0; k < LineStylesTypesCount; ++k)
        ASSERT_NE(l->AddElement(k), nullptr);
    EXPECT_EQ(l->AddElement(LineStylesTypesCount), nullptr);
    const char *names[] = {"штрих", "точка", "пробел", "линия", "текст"};
    for (int k = 0; k < LineStylesTypesCount; ++k)
        EXPECT_EQ(l->Elements[size_t(k)]->GetName(), QString::fromUtf8(names[k]));
    auto &dash = static_cast<TDashStyleElement &>(*l->Elements[0]);
    EXPECT_EQ(dash.length, 10);
    EXPECT_EQ(dash.width(), 1);
    EXPECT_EQ(dash.Color, -1);
    auto &stroke = static_cast<TLineStyleElement &>(*l->Elements[3]);
    EXPECT_EQ(stroke.Angle(), 90.0);
    EXPECT_EQ(stroke.Length(), 10);
    EXPECT_EQ(stroke.Pix[1], (TPoint{0, -10})); // to the left of the direction of travel
    stroke.SetAngle(45);
    EXPECT_EQ(stroke.Pix[1], (TPoint{7, -7}));
    stroke.SetLength(20);
    EXPECT_EQ(stroke.Pix[1], (TPoint{14, -14}));
    auto &text = static_cast<TTextStyleElement &>(*l->Elements[4]);
    EXPECT_EQ(text.text(), QStringLiteral("Т"));
    EXPECT_EQ(text.size(), 10);
    text.setText(QStringLiteral("ТС-\"1\""));
    stroke.SetAngle(30.5);
    s.AddLayer()->isLine = true;
    s.Layers[1]->X = -3;
    s.Layers[1]->Color = 0x00FF00;

    const QString doc = s.AsJSONString();
    TLineStyle r;
    ASSERT_TRUE(r.LoadFromJSON(doc));
    EXPECT_EQ(r.AsJSONString(), doc);
    EXPECT_EQ(static_cast<TLineStyleElement &>(*r.Layers[0]->Elements[3]).Angle(), 30.5);
    EXPECT_EQ(static_cast<TLineStyleElement &>(*r.Layers[0]->Elements[3]).Pix[1], stroke.Pix[1]);
    EXPECT_FALSE(doc.contains(QStringLiteral("Cap")));

    l->DeleteElement(9);
    l->DeleteElement(0);
    EXPECT_EQ(l->ElementsCount(), 4);
    EXPECT_EQ(l->Elements[0]->aType, lsDot);
    s.DeleteLayer(5);
    s.DeleteLayer(0);
    EXPECT_EQ(s.LayersCount(), 1);
    EXPECT_TRUE(s.Layers[0]->isLine);
}

TEST(LineStyles, LoadFromBaseReportsUnreadableLayers)
{
    TUserTalk msgs;
    using vlproto::FieldType;
    TClientDataSet ds;
    ds.CreateDataSet({{"Id", FieldType::Integer}, {"Caption", FieldType::String}, {"Layers", FieldType::String}},
                     {{5, QStringLiteral("Штрих"), QStringLiteral(R"({"l":[{"e":[{"type":"Dash"}]}]})")},
                      {6, QStringLiteral("Сломан"), QStringLiteral("{\"l\":")}});
    TLineStyle s;
    s.LoadFromBase(ds);
    EXPECT_EQ(s.Id, 5);
    EXPECT_EQ(s.Caption, QStringLiteral("Штрих"));
    EXPECT_EQ(s.LayersCount(), 1);
    EXPECT_TRUE(msgs.Lines.isEmpty());
    ds.Next();
    s.LoadFromBase(ds);
    EXPECT_EQ(s.Id, 6);
    EXPECT_EQ(s.LayersCount(), 0);
    ASSERT_EQ(msgs.Lines.size(), 1);
    EXPECT_TRUE(msgs.Lines[0].contains(QStringLiteral("6")));
}

TEST(LineStyles, DashesAlongStraightSegments)
{
    // dash 10 (red), space 10: the dash advances 9, the space 9
    auto s = Style(R"({"l":[{"e":[{"type":"Dash","l":10,"w":1,"c":255},{"type":"Space","l":10}]}]})");
    const QRgb red = qRgb(255, 0, 0);
    const struct
    {
        const char *name;
        TPoint p1, p2;
        int dx, dy; // unit step of the walk
    } rows[] = {
        {"horizontal", {10, 50}, {150, 50}, 1, 0},
        {"vertical", {50, 10}, {50, 150}, 0, 1},
        {"diagonal", {10, 10}, {150, 150}, 1, 1},
        {"right to left", {150, 50}, {10, 50}, -1, 0},
        {"upwards", {60, 150}, {60, 10}, 0, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Canvas c;
        s->DrawLine(&c.p, 1, r.p1, r.p2, 0, false, -1);
        const int n = std::max(std::abs(r.p2.X - r.p1.X), std::abs(r.p2.Y - r.p1.Y));
        const double slope = r.dx != 0 && r.dy != 0 ? std::sqrt(0.5) : 1.0;
        const double diag = r.dx != 0 && r.dy != 0 ? std::sqrt(0.5) : 1.0;
        const std::vector<Drawn> at = DrawnAt(n, n / diag, {9, 9}, slope);
        ASSERT_GE(at.size(), 4u);
        // a dash covers 10 pixels along the line from its point (less where the length runs out):
        // probe a third and two thirds in
        for (size_t k = 0; k < at.size(); k += 2) {
            const int i = at[k].at;
            const double len = std::min(10, at[k].left) * diag;
            for (double f : {0.3, 0.7}) {
                const int step = int(std::floor(f * len));
                if (at[k].left <= 0 || i + step >= n)
                    continue;
                EXPECT_EQ(c.at(r.p1.X + r.dx * (i + step), r.p1.Y + r.dy * (i + step)), red) << "dash at " << i;
            }
        }
        // between a dash's end and the next dash: nothing
        for (size_t k = 0; k + 2 < at.size(); k += 2) {
            const int gap = (at[k].at + int(std::ceil(10 * diag)) + at[k + 2].at) / 2;
            EXPECT_EQ(c.at(r.p1.X + r.dx * gap, r.p1.Y + r.dy * gap), kLineWhite) << "gap at " << gap;
        }
    }
}

TEST(LineStyles, PatternRestartsAtEveryVertexAndDashesAreCut)
{
    auto s = Style(R"({"l":[{"e":[{"type":"Dash","l":10,"c":0},{"type":"Space","l":10}]}]})");
    {
        // 25 pixels: dash 10..19 (from the walk point 0), the space, then the segment ends at 35;
        // the second segment starts its pattern anew with a dash at 35
        Canvas c;
        s->DrawPolyLine(&c.p, 1, {{10, 50}, {35, 50}, {60, 50}}, 0, false, -1);
        EXPECT_EQ(c.at(12, 50), kBlack);
        EXPECT_EQ(c.at(24, 50), kLineWhite);
        EXPECT_EQ(c.at(28, 50), kBlack); // the second dash of the first segment, walk point 18
        EXPECT_EQ(c.at(36, 50), kBlack); // restarted: a dash from 35
        EXPECT_EQ(c.at(44, 50), kBlack);
        EXPECT_EQ(c.at(48, 50), kLineWhite);
    }
    {
        // a dash longer than the segment ends with it
        auto longDash = Style(R"({"l":[{"e":[{"type":"Dash","l":30,"c":0}]}]})");
        Canvas c;
        longDash->DrawLine(&c.p, 1, {10, 50}, {25, 50}, 0, false, -1);
        EXPECT_EQ(c.at(20, 50), kBlack);
        EXPECT_EQ(c.at(24, 50), kBlack);
        EXPECT_EQ(c.at(26, 50), kLineWhite);
        EXPECT_EQ(c.at(30, 50), kLineWhite);
    }
    for (const char *json : {R"({"l":[{"e":[{"type":"Dash","l":5,"x":15,"c":0}]}]})", R"({"l":[{"e":[{"type":"Dot","x":15,"c":0}]}]})",
                             R"({"l":[{"e":[{"type":"Line","x":15,"c":0}]}]})", R"({"l":[{"e":[{"type":"Text","x":15,"c":0}]}]})"}) {
        // an element whose offset is not less than the remaining length is not drawn
        SCOPED_TRACE(json);
        Canvas c;
        Style(json)->DrawLine(&c.p, 1, {10, 50}, {25, 50}, 0, false, -1);
        EXPECT_TRUE(c.blank());
    }
}

TEST(LineStyles, NothingToDraw)
{
    auto s = Style(R"({"l":[{"e":[{"type":"Dash","c":0}]},{"line":true,"c":0},{"w":3}]})");
    const struct
    {
        const char *name;
        const TLineStyle *style;
        TPointsArr pts;
        int layer;
    } rows[] = {
        {"one point", s.get(), {{10, 10}}, -1},
        {"zero-length segment, elements", s.get(), {{10, 10}, {10, 10}}, 0},
        {"neither solid nor elements", s.get(), {{10, 10}, {90, 10}}, 2},
        {"layer out of range", s.get(), {{10, 10}, {90, 10}}, 7},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        Canvas c;
        r.style->DrawPolyLine(&c.p, 1, r.pts, 0, false, r.layer);
        EXPECT_TRUE(c.blank());
    }
    TLineStyle empty;
    Canvas c;
    empty.DrawPolyLine(&c.p, 1, {{10, 10}, {90, 90}}, 0, false, -1);
    EXPECT_TRUE(c.blank());
}

TEST(LineStyles, OffsetsAcrossTheLineAndTheirSide)
{
    // a dash 3 below the line (right of travel), a dot 3 below (unturned), a stroke to the left
    auto dash = Style(R"({"l":[{"e":[{"type":"Dash","l":80,"y":3,"c":0}]}]})");
    auto dot = Style(R"({"l":[{"e":[{"type":"Dot","y":3,"c":0},{"type":"Space","l":40}]}]})");
    auto stroke = Style(R"({"l":[{"e":[{"type":"Line","l":10,"a":90,"c":0},{"type":"Space","l":40}]}]})");
    for (bool leftward : {false, true}) {
        SCOPED_TRACE(leftward);
        const TPoint a{20, 50}, b{100, 50};
        const TPoint p1 = leftward ? b : a, p2 = leftward ? a : b;
        {
            Canvas c;
            dash->DrawLine(&c.p, 1, p1, p2, 0, false, -1);
            EXPECT_EQ(c.at(60, leftward ? 47 : 53), kBlack);
            EXPECT_EQ(c.at(60, leftward ? 53 : 47), kLineWhite);
        }
        {
            Canvas c;
            dot->DrawLine(&c.p, 1, p1, p2, 0, false, -1);
            EXPECT_EQ(c.at(p1.X, 53), kBlack); // dots keep their side
        }
        {
            Canvas c;
            stroke->DrawLine(&c.p, 1, p1, p2, 0, false, -1);
            // to the left of travel: up when going right, down when going left
            EXPECT_EQ(c.at(p1.X, leftward ? 55 : 45), kBlack);
            EXPECT_EQ(c.at(p1.X, leftward ? 45 : 55), kLineWhite);
        }
    }
}

TEST(LineStyles, ColoursAndSingleLayers)
{
    auto s = Style(R"({"l":[{"line":true,"w":1,"Y":5,"c":255},{"e":[{"type":"Dash","l":200,"c":-1}]}]})");
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    {
        Canvas c;
        s->DrawLine(&c.p, 1, {20, 50}, {120, 50}, 0xFF0000, false, -1);
        EXPECT_EQ(c.at(60, 55), red);  // the solid layer's own colour, moved by its Y
        EXPECT_EQ(c.at(60, 50), blue); // "c" -1: the base colour
    }
    {
        Canvas c;
        s->DrawLine(&c.p, 1, {20, 50}, {120, 50}, 0x00FF00, true, -1);
        EXPECT_EQ(c.at(60, 55), qRgb(0, 255, 0)); // forced
        EXPECT_EQ(c.at(60, 50), qRgb(0, 255, 0));
    }
    {
        // drawn alone, the layer ignores its offsets
        Canvas c;
        s->DrawLine(&c.p, 1, {20, 50}, {120, 50}, 0, false, 0);
        EXPECT_EQ(c.at(60, 50), red);
        EXPECT_EQ(c.at(60, 55), kLineWhite);
    }
    {
        // a solid layer's X moves its start (X >= 0) or its end (X < 0)
        auto start = Style(R"({"l":[{"line":true,"X":10,"c":0}]})");
        auto end = Style(R"({"l":[{"line":true,"X":-10,"c":0}]})");
        Canvas c1, c2;
        start->DrawLine(&c1.p, 1, {20, 50}, {120, 50}, 0, false, -1);
        end->DrawLine(&c2.p, 1, {20, 50}, {120, 50}, 0, false, -1);
        EXPECT_EQ(c1.at(25, 50), kLineWhite);
        EXPECT_EQ(c1.at(31, 50), kBlack);
        EXPECT_EQ(c1.at(118, 50), kBlack);
        EXPECT_EQ(c2.at(21, 50), kBlack);
        EXPECT_EQ(c2.at(108, 50), kBlack);
        EXPECT_EQ(c2.at(112, 50), kLineWhite);
    }
    {
        // scaled: a 2-unit solid line at 3 pixels per unit is 6 pixels wide
        auto wide = Style(R"({"l":[{"line":true,"w":2,"c":0}]})");
        Canvas c;
        wide->DrawLine(&c.p, 3, {20, 50}, {120, 50}, 0, false, -1);
        int rows = 0;
        for (int y = 40; y < 60; ++y)
            rows += c.at(60, y) == kBlack;
        EXPECT_EQ(rows, 6);
    }
}

TEST(LineStyles, TextFollowsTheSegment)
{
    auto s = Style(R"({"l":[{"e":[{"type":"Text","s":12,"t":"ТТТ","c":0},{"type":"Space","l":300}]}]})");
    // painted box of the text on a horizontal and on a vertical segment
    auto box = [&](TPoint a, TPoint b) {
        Canvas c;
        s->DrawLine(&c.p, 1, a, b, 0, false, -1);
        c.p.end();
        QRect r;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (c.img.pixel(x, y) != kLineWhite)
                    r |= QRect(x, y, 1, 1);
        c.p.begin(&c.img);
        return r;
    };
    const QRect h = box({20, 100}, {180, 100});
    ASSERT_FALSE(h.isEmpty());
    EXPECT_GT(h.width(), h.height()); // along the line
    EXPECT_GE(h.top(), 100);          // below its start point: the top-left reference
    const QRect v = box({100, 180}, {100, 20});
    ASSERT_FALSE(v.isEmpty());
    EXPECT_GT(v.height(), v.width()); // turned with the upward segment
    EXPECT_LE(v.bottom(), 180);
}
