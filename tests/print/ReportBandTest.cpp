// Report bands: JSON with objects and child chains, hit test, order moves, copying, drawing.
#include "PrintTestKit.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportGeometryObject.h"
#include "print/report/VLReportLineObject.h"
#include "print/report/VLReportTextObject.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Checks how report bands store, find, reorder, scale, copy, list and draw the objects they hold.
// Each test gets its own fixture, in which a report builds the bands and a recording owner counts
// the repaints they ask for. Bands are filled through CreateObject and CreateChild, or directly
// through their object list, and then examined through JSON, hit tests, properties or pixels.
// CreateObject also makes the new object active, so tests that probe hits or pixels clear the
// active object first.
class ReportBands : public ::testing::Test
{
protected:
    ReportBands() : pin(96), rs(&owner) {}
    // The cast relies on CreateBand returning a TReportDetailBand for rbtDetail. The tests use the
    // pointer without freeing it.
    TReportDetailBand *Detail()
    {
        return static_cast<TReportDetailBand *>(rs.CreateBand(rbtDetail));
    }
    // Declared first, because members are built in declaration order and destroyed in reverse: the
    // 96 ppi is pinned before the report exists and until after it is gone. The owner must
    // likewise stay ahead of the report that takes its address.
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
};

// Goes through JSON text and back, so a test compares what would survive in a saved document and
// not just the object in memory.
QJsonObject Reparsed(const QJsonObject &o)
{
    return QJsonDocument::fromJson(QJsonDocument(o).toJson()).object();
}

TEST_F(ReportBands, DetailBandWithObjectsAndChildChainRoundTrips)
{
    TReportDetailBand *d = Detail();
    // The spaces around the name are deliberate: the JSON and the loaded band are both expected to
    // hold it trimmed.
    d->setDataSource(QStringLiteral("  Колодцы "));
    d->setNewPage(true);
    d->SetHeightMM(40);
    auto *t = static_cast<TReportTextObject *>(d->CreateObject(rbotText, {10, 10}, {110, 30}));
    t->SetText(QStringLiteral("[#Колодцы.Номер]"));
    d->CreateObject(rbotGeom, {5, 5}, {50, 50});
    auto *child = static_cast<TReportDetailBand *>(d->CreateChild());
    // Runs from x 100 back to x 20. The loaded line must still have Left greater than Right, which
    // shows that loading does not sort the end points.
    child->CreateObject(rbotLine, {100, 10}, {20, 10});
    // A child of a child makes the chain two levels deep, so both writing and reading have to
    // recurse.
    static_cast<TReportDetailBand *>(child->CreateChild())->SetHeightMM(12);

    const QJsonObject j = Reparsed(d->AsJSON());
    EXPECT_EQ(j.value(QLatin1String("type")).toInt(), int(rbtDetail));
    EXPECT_EQ(j.value(QLatin1String("ds")).toString(), QStringLiteral("Колодцы"));
    EXPECT_TRUE(j.value(QLatin1String("newPage")).toBool());
    EXPECT_EQ(j.value(QLatin1String("objects")).toArray().size(), 2);
    const QJsonObject cj = j.value(QLatin1String("child")).toObject();
    EXPECT_EQ(cj.value(QLatin1String("type")).toInt(), int(rbtChild));
    EXPECT_TRUE(cj.value(QLatin1String("child")).isObject());

    // Built directly and not by CreateBand, so the objects and child bands checked below can only
    // come from FromJSON.
    TReportDetailBand back(&rs);
    back.FromJSON(j);
    EXPECT_EQ(back.dataSource(), QStringLiteral("Колодцы"));
    EXPECT_TRUE(back.newPage());
    EXPECT_DOUBLE_EQ(back.GetHeightMM(), 40);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetObject(0)->ObjType(), rbotText);
    EXPECT_EQ(static_cast<TReportTextObject *>(back.GetObject(0))->Text(), QStringLiteral("[#Колодцы.Номер]"));
    EXPECT_EQ(back.GetObject(1)->ObjType(), rbotGeom);
    ASSERT_NE(back.Child(), nullptr);
    EXPECT_EQ(back.Child()->bandType(), rbtChild);
    ASSERT_EQ(back.Child()->Count(), 1);
    EXPECT_GT(back.Child()->GetObject(0)->Rect.Left, back.Child()->GetObject(0)->Rect.Right);
    ASSERT_NE(back.Child()->Child(), nullptr);
    EXPECT_DOUBLE_EQ(back.Child()->Child()->GetHeightMM(), 12);
    EXPECT_EQ(back.Child()->Child()->bandType(), rbtChild);
    // Saving the loaded band must give the same document. Both sides have passed through text, so
    // they are compared in the same form.
    EXPECT_EQ(Reparsed(back.AsJSON()), j);
}

TEST_F(ReportBands, EmptyBandWritesNoObjectsAndLoadingTrustsNothing)
{
    TReportBand *title = rs.CreateBand(rbtReportTitle);
    const QJsonObject j = title->AsJSON();
    EXPECT_FALSE(j.contains(QLatin1String("objects")));
    EXPECT_FALSE(j.contains(QLatin1String("newPage")));

    QJsonObject text;
    text.insert(QLatin1String("type"), 0);
    text.insert(QLatin1String("Text"), QStringLiteral("есть"));
    // JSON text has no NaN, so this source is handed to FromJSON in memory and not through
    // Reparsed. The coordinate is expected to load as 0.
    text.insert(QLatin1String("Left"), std::numeric_limits<double>::quiet_NaN());
    QJsonObject odd = text;
    odd.insert(QLatin1String("type"), 9);
    QJsonObject stringType = text;
    stringType.insert(QLatin1String("type"), QStringLiteral("0"));
    QJsonObject fractional = text;
    fractional.insert(QLatin1String("type"), 1.5);
    QJsonObject src;
    // Six entries, of which only the last may load: the others have type 9, are a bare string or
    // number, or give the type as the string "0" or as 1.5. Bad entries are skipped without
    // stopping the load.
    src.insert(QLatin1String("objects"), QJsonArray{odd, QStringLiteral("текст"), 5, stringType, fractional, text});
    // Values of the wrong JSON type are not converted: the number 17 leaves the data source empty,
    // and the string "30" leaves the height at 0.
    src.insert(QLatin1String("ds"), 17);
    src.insert(QLatin1String("Height"), QStringLiteral("30"));
    TReportBand loaded(&rs, rbtPageTitle);
    loaded.FromJSON(src);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(static_cast<TReportTextObject *>(loaded.GetObject(0))->Text(), QStringLiteral("есть"));
    EXPECT_EQ(loaded.GetObject(0)->Rect.Left, 0);
    EXPECT_EQ(loaded.dataSource(), QString());
    EXPECT_EQ(loaded.GetHeight(), 0);
    const QJsonObject out = loaded.AsJSON();
    // A NaN that got into the band would show up here, because each number written at the band's
    // top level must be finite.
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it->isDouble()) {
            EXPECT_TRUE(std::isfinite(it->toDouble())) << it.key().toStdString();
        }
    }
}

TEST_F(ReportBands, HitTestOfStripObjectsAndOnlyBands)
{
    TReportDetailBand *d = Detail();
    auto *lower = d->CreateObject(rbotGeom, {10, 10}, {60, 40});
    auto *upper = d->CreateObject(rbotText, {30, 20}, {90, 50});
    // The active object answers hits slightly outside its rectangle, which would blur the exact
    // points probed below.
    rs.SetActiveObject(nullptr);
    const TRealRect b = d->Rect;
    EXPECT_EQ(d->GetHitObject({b.Left + 5, b.Top - 10}, false), d); // header strip
    // The strip above the band belongs to it 10 pixels up but no longer 21 pixels up.
    EXPECT_EQ(d->GetHitObject({b.Left + 5, b.Top - 21}, false), nullptr);
    // The point (40, 30) lies in both rectangles, 10..60 by 10..40 and 30..90 by 20..50. The
    // object created later wins.
    EXPECT_EQ(d->GetHitObject({b.Left + 40, b.Top + 30}, false), upper);
    EXPECT_EQ(d->GetHitObject({b.Left + 15, b.Top + 15}, false), lower);
    // With the second argument true, objects are passed over and the band under the same point is
    // returned.
    EXPECT_EQ(d->GetHitObject({b.Left + 40, b.Top + 30}, true), d);
    EXPECT_EQ(d->GetHitObject({b.Left + 200, b.Top + 60}, false), d);
    EXPECT_EQ(rs.GetHitObject({b.Left + 40, b.Top + 30}, false), upper);
    EXPECT_EQ(rs.GetHitObject({b.Left + 40, b.Top + 30}, true), d);

    TReportBand *child = d->CreateChild();
    // Has to run before the child's Rect is read, since the probe point is taken from that
    // rectangle.
    rs.UpdateBandsPositions();
    const TRealRect cr = child->Rect;
    // The parent is asked and its child answers, so the hit test follows the child chain.
    EXPECT_EQ(d->GetHitObject({cr.Left + 5, cr.Top + 5}, false), child);
}

TEST_F(ReportBands, OrderMovesAsATable)
{
    // One move on three objects: which one, the expected return value and the resulting order of
    // the original indices. Index -1 stands for an object outside the list. Up moves towards the
    // end of the list, so moving 0 up gives 1,0,2. At the limit up and down return false, while
    // first and last return true even if the order stays the same.
    struct Row
    {
        const char *move;
        int index;
        bool result;
        const char *order;
    } rows[] = {
        {"up", 0, true, "1,0,2"},    {"up", 2, false, "0,1,2"},    {"down", 2, true, "0,2,1"},
        {"down", 0, false, "0,1,2"}, {"first", 2, true, "2,0,1"},  {"first", 0, true, "0,1,2"},
        {"last", 0, true, "1,2,0"},  {"last", 2, true, "0,1,2"},   {"up", -1, false, "0,1,2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.move) + " " + std::to_string(r.index));
        TReportBand band(&rs, rbtDetail);
        std::vector<TReportObject *> objs;
        for (int i = 0; i < 3; ++i) {
            band.objects.push_back(TReportBandObject::Make(rbotText, &rs, &band));
            objs.push_back(band.objects.back().get());
        }
        // Names this band as its parent but is not in its list, so the move has to look in the
        // list and not at the parent pointer.
        TReportTextObject stranger(&rs, &band);
        TReportObject *o = r.index >= 0 ? objs[r.index] : &stranger;
        owner.Repaints = 0;
        const std::string m = r.move;
        const bool res = m == "up" ? band.UpObject(o) : m == "down" ? band.DownObject(o) : m == "first" ? band.DoFirstObject(o) : band.DoLastObject(o);
        EXPECT_EQ(res, r.result);
        // A repaint is tied to the return value and not to a changed order: sending the last
        // object to the end still repaints once.
        EXPECT_EQ(owner.Repaints, r.result ? 1 : 0);
        QStringList order;
        for (const auto &x : band.objects)
            order << QString::number(int(std::find(objs.begin(), objs.end(), x.get()) - objs.begin()));
        EXPECT_EQ(order.join(QLatin1Char(',')), QString::fromLatin1(r.order));
    }
}

TEST_F(ReportBands, ScaleKeepsAtLeastFivePixels)
{
    TReportBand *b = Detail();
    const TRealRect before = b->Rect;
    // The factor 0.01 would take the height below the floor, so it stops at 5. The horizontal
    // factor 3 has no effect, and left, top and width stay as they were.
    b->ScaleBy({0, 0}, 3, 0.01);
    EXPECT_DOUBLE_EQ(b->GetHeight(), 5);
    EXPECT_EQ(b->Rect.Left, before.Left);
    EXPECT_EQ(b->Rect.Top, before.Top);
    EXPECT_EQ(b->GetWidth(), before.Right - before.Left);
    b->ScaleBy({0, 0}, 1, 2);
    // Scaling continues from the clamped height: 5 times 2 is 10.
    EXPECT_DOUBLE_EQ(b->GetHeight(), 10);
}

TEST_F(ReportBands, AssignCopiesObjectsButNotSourceCaptionOrChild)
{
    TReportDetailBand *src = Detail();
    src->setDataSource(QStringLiteral("Трубы"));
    src->SetCaption(QStringLiteral("Трубы по участкам"));
    src->setNewPage(true);
    src->SetFillColor(0x00FF00);
    auto *t = static_cast<TReportTextObject *>(src->CreateObject(rbotText, {1, 2}, {30, 12}));
    t->SetText(QStringLiteral("Длина"));
    t->SetIsBold(true);
    src->CreateObject(rbotGeom, {0, 0}, {10, 10});
    // Gives the source a child, so that the null child of the copy below proves something.
    src->CreateChild();

    TReportDetailBand copy(&rs);
    copy.Assign(src);
    EXPECT_TRUE(copy.newPage());
    EXPECT_TRUE(copy.IsFill());
    EXPECT_EQ(copy.FillColor(), 0x00FF00);
    EXPECT_EQ(copy.dataSource(), QString());
    // The copy keeps the default caption of a detail band and does not take the one set on the
    // source.
    EXPECT_EQ(copy.GetCaption(), QStringLiteral("Данные"));
    EXPECT_EQ(copy.Child(), nullptr);
    ASSERT_EQ(copy.Count(), 2);
    auto *ct = dynamic_cast<TReportTextObject *>(copy.GetObject(0));
    ASSERT_NE(ct, nullptr);
    // Objects are duplicated, not shared, and each duplicate must point to its new band, as the
    // next check shows for the first.
    EXPECT_NE(ct, t);
    EXPECT_EQ(ct->band, &copy);
    EXPECT_EQ(ct->Text(), QStringLiteral("Длина"));
    EXPECT_TRUE(ct->IsBold());
    EXPECT_EQ(ct->Rect, t->Rect);
    EXPECT_EQ(copy.GetObject(1)->ObjType(), rbotGeom);
}

TEST_F(ReportBands, StructureAndInspectorOfADetailBand)
{
    TReportDetailBand *d = Detail();
    d->CreateObject(rbotGeom, {0, 0}, {10, 10})->SetCaption(QStringLiteral("Рамка"));
    auto *fig = d->CreateObject(rbotGeom, {0, 0}, {10, 10});
    QJsonObject blank = fig->AsJSON();
    // SetCaption ignores blank text, so the empty caption is brought in through JSON. The
    // structure must then list the figure as "Фигура".
    blank.insert(QLatin1String("cap"), QString());
    fig->FromJSON(blank);
    TReportBand *child = d->CreateChild();
    child->CreateObject(rbotText, {0, 0}, {10, 10});
    const TStructElems e = d->GetStructureElems();
    // Two objects and the child band. The child's own text object is nested under its entry and
    // not listed at this level.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->Caption, QStringLiteral("Рамка"));
    EXPECT_EQ(e[0]->Tip, int(rbotGeom));
    EXPECT_EQ(e[1]->Caption, QStringLiteral("Фигура"));
    EXPECT_EQ(e[2]->Caption, QStringLiteral("Дочерний"));
    EXPECT_EQ(e[2]->Tip, 5);
    EXPECT_EQ(e[2]->Obj, child);
    ASSERT_EQ(e[2]->Elems.size(), 1u);

    const TElemProperties p = d->GetProperties();
    QStringList names;
    for (const auto &x : p)
        names << x->Name;
    // Fixes the order as well as the names, so a property that is added or moved has to be changed
    // here too.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Тип полосы"), QStringLiteral("Наименование"), QStringLiteral("Высота, мм"),
                                  QStringLiteral("Источник данных"), QStringLiteral("Заливка"), QStringLiteral("Цвет заливки"),
                                  QStringLiteral("Рамка"), QStringLiteral("С новой страницы")}));
    TReportBand *footer = rs.CreateBand(rbtPageFooter);
    EXPECT_EQ(footer->GetProperties().size(), 7u);
}

TEST_F(ReportBands, PrintDrawsNoStripAndObjectsAreCutAtTheEdge)
{
    TReportDetailBand *d = Detail();
    d->SetHeight(40);
    // The figure spans 20 to 80 in a band only 40 high, so its lower half hangs over the edge and
    // has to be cut off.
    auto *g = static_cast<TReportGeometryObject *>(d->CreateObject(rbotGeom, {20, 20}, {80, 80}));
    g->SetFillColor(0x0000FF);
    rs.SetActiveObject(nullptr);
    for (bool print : {false, true}) {
        SCOPED_TRACE(print);
        TCanvas c(900, 600);
        d->Draw(c.View, print);
        const TRect r = d->ScreenRect(c.View);
        // The first row is 30 below the top, inside both figure and band. The second is about 50
        // below it: within the figure's own rectangle but past the band, so it must stay white.
        const int inside = r.Top + 30, below = r.Bottom + 10;
        // Report colours keep red in the low byte while pixels read as RRGGBB, so the fill
        // 0x0000FF is seen as 0xFF0000.
        EXPECT_EQ(c.Pixel(r.Left + 50, inside), 0xFF0000u);
        EXPECT_EQ(c.Pixel(r.Left + 50, below), 0xFFFFFFu);
        // Three pixels above the band and to the right of the figure, where only the header strip
        // can leave colour. The strip and the outline appear on screen but not in print.
        const QRgb strip = c.Pixel(r.Left + 200, r.Top - 3);
        const TPoint p1 = c.View.LocalToScreen(d->Rect.Left, d->Rect.Top).AsPoint();
        const QRgb outline = c.Pixel(p1.X, p1.Y + 10);
        EXPECT_EQ(strip, print ? 0xFFFFFFu : 0xEEEEEEu);
        EXPECT_EQ(outline, print ? 0xFFFFFFu : 0x000000u);
    }
}

TEST_F(ReportBands, CreateObjectAndDeleteObject)
{
    TReportDetailBand *d = Detail();
    auto *line = d->CreateObject(rbotLine, {90, 10}, {10, 10});
    EXPECT_EQ(rs.ActiveObject(), line);
    EXPECT_EQ(line->Rect.Left, 90);
    auto *text = d->CreateObject(rbotText, {90, 30}, {10, 10});
    // A text object has its corners sorted, so 90 to 10 becomes 10 to 90, whereas the line above
    // keeps 90 as its start.
    EXPECT_EQ(text->Rect.Left, 10);
    EXPECT_EQ(text->Rect.Top, 10);
    EXPECT_EQ(d->GetObject(1), text);
    // Has the right parent but is not in the list, so deleting it must change nothing.
    TReportTextObject stranger(&rs, d);
    d->DeleteObject(&stranger);
    EXPECT_EQ(d->Count(), 2);
    d->DeleteObject(text);
    EXPECT_EQ(d->Count(), 1);
    // The text was active as the last one created. Deleting it must clear the active object, or
    // the report would keep a dangling pointer.
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    // A type value with no object class yields null and not a half-made object.
    EXPECT_EQ(d->CreateObject(TReportBandObjectType(7), {0, 0}, {1, 1}), nullptr);
}

} // namespace
