// The generated chamber scheme of the stand-in: its mix of rows, every reference inside the scheme,
// the same rows for the same seed, and all of it read back through the chamber's loader with the
// valves on their pipes, the captions on their owners and the pipes crossing.
#include "GostServerFixture.h"
#include "SchemDemoData.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "styles/VLSymbols.h"
#include <QImage>
#include <QPainter>

namespace {

// Writes generated chamber schemes into the test server's database and checks them at three
// levels: the rows by SQL counts, the objects the chamber's manager loads from them, and the
// manager's hit test and painting. For the last two the tests hold plain loops over every object,
// whose answers the manager must match exactly. Opened() chains the steps in the order they need:
// generate the rows, find the owning chamber, load the symbols, then make and open the manager.
class GeneratedChamberScheme : public GostSchemeServer
{
protected:
    // The generator works inside the server's Run, which hands over the engine with the database.
    // The id comes back through a captured reference, so the lambda must have ended when Run
    // returns. The tests take a result above 0 as a scheme that was made. The server is a
    // parameter because one test compares two of them.
    int Generate(TestServer &s, int Count)
    {
        int schem = 0;
        s.Run([&](ServerEngine &e) { schem = GenerateChamberScheme(e.Db(), 1, Count); });
        return schem;
    }
    // A generated scheme of Count elements opened by the chamber's manager.
    std::unique_ptr<TGostObjectsManadger> Opened(int Count)
    {
        // Made once, and only in tests that open a manager, as those that count rows have no need
        // of it. As a member of the fixture it outlives the managers the tests hold.
        if (!fClasses)
            fClasses = std::make_unique<TGostClassesInstalled>();
        const int schem = Generate(srv, Count);
        const int chamber = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {schem}).toInt();
        SymbolsManadger.Load();
        auto m = NewGostObjectsManadger(stKamera, schem, 1, 0, nullptr, chamber);
        m->Open();
        return m;
    }
    std::unique_ptr<TGostClassesInstalled> fClasses;
    // The condition is pasted behind the fixed part of the query, so it has to name the content
    // table by its alias e. The condition "1" counts the whole scheme.
    int Count(const QString &where, int schem)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent e WHERE e.IdObject = 1 AND e.IdSchem = ? AND ") + where, {schem})
            .toInt();
    }
};

} // namespace

TEST_F(GeneratedChamberScheme, HoldsTheMixWithEveryReferenceInsideTheScheme)
{
    const int schem = Generate(srv, 1000);
    ASSERT_GT(schem, 0);
    const int chamber = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {schem}).toInt();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Id = ?"), {chamber}).toInt(), 3) << "owned by a chamber";
    // The first five kinds add up to the whole: 250 + 250 + 200 + 200 + 100 = 1000. The conditions
    // with EXISTS repeat the full count of their kind, so a single pipe without its row, or a
    // valve on a pipe of another scheme, makes them fall short. Half of the pipes have Pod 0, and
    // a tenth of the valves is at Step 0 and another tenth at 0.5.
    const struct
    {
        const char *where;
        int count;
    } mix[] = {{"1", 1000},
               {"e.Tip = 505", 250},
               {"e.Tip = 503", 250},
               {"e.Tip IN (504, 1001, 506)", 200},
               {"e.Tip = 1000", 200},
               {"e.Tip = 1002", 100},
               // pipes with their ends' row, valves on a pipe of the scheme, captions on an element of it
               {"e.Tip = 505 AND EXISTS (SELECT 1 FROM ElemsSchemsLines l WHERE l.IdObject = 1 AND l.Id = e.Id)", 250},
               {"e.Tip = 503 AND EXISTS (SELECT 1 FROM ElemsSchemsOnLine o JOIN ElemsSchemsContent p ON p.IdObject = 1 AND p.Id = o.IdPipe "
                "AND p.IdSchem = e.IdSchem AND p.Tip = 505 WHERE o.IdObject = 1 AND o.Id = e.Id)",
                250},
               {"e.Tip = 1000 AND EXISTS (SELECT 1 FROM ElemsSchemsContent w WHERE w.IdObject = 1 AND w.Id = e.Vid AND w.IdSchem = e.IdSchem)", 200},
               {"e.IdLayer IN (SELECT Id FROM ElemsSchemsLayers WHERE IdObject = 1 AND IdSchem = e.IdSchem)", 1000},
               // supply and return pipes, closed and half-open valves
               {"e.Tip = 505 AND (SELECT Pod FROM ElemsSchemsState s WHERE s.IdObject = 1 AND s.Id = e.Id) = 0", 125},
               {"e.Tip = 503 AND (SELECT Step FROM ElemsSchemsState s WHERE s.IdObject = 1 AND s.Id = e.Id) = 0", 25},
               {"e.Tip = 503 AND (SELECT Step FROM ElemsSchemsState s WHERE s.IdObject = 1 AND s.Id = e.Id) = 0.5", 25}};
    for (const auto &m : mix) {
        SCOPED_TRACE(m.where);
        EXPECT_EQ(Count(QString::fromUtf8(m.where), schem), m.count);
    }
    // a second scheme goes to another chamber that has none, or is not made
    const bool freeLeft = Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s WHERE s.IdObject = 1 AND s.Tip = 3 AND NOT EXISTS "
                                                "(SELECT 1 FROM ElemSchems e WHERE e.IdObject = 1 AND e.IdElem = s.Id)"))
                              .toInt()
                          > 0;
    // Whether a chamber is free had to be asked before this call, since making the scheme uses one
    // up.
    const int second = Generate(srv, 10);
    EXPECT_EQ(second > 0, freeLeft);
    if (second > 0)
        EXPECT_NE(Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {second}).toInt(), chamber);
}

TEST_F(GeneratedChamberScheme, IsTheSameForTheSameSeed)
{
    const int schem = Generate(srv, 300);
    // A second server with the same demo network, so that the ids given out there can match those
    // of the first, the scheme's own id included.
    TestServer other{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    ASSERT_EQ(Generate(other, 300), schem);
    // All rows become one string, so a single comparison covers them. The inner query fixes the
    // order by Id, and hex makes the binary coordinates comparable as text.
    const QString rows = QStringLiteral("SELECT group_concat(Id || ':' || Tip || ':' || Caption || ':' || hex(XY) || ':' || Vid, ';') FROM "
                                        "(SELECT * FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ? ORDER BY Id)");
    const QString here = Scalar(rows, {schem}).toString();
    // Two empty results would be equal as well, so the string has to hold something first.
    EXPECT_FALSE(here.isEmpty());
    EXPECT_EQ(other.Scalar(rows, {schem}).toString(), here);
}

TEST_F(GeneratedChamberScheme, LoadsWholeThroughTheChambersLoader)
{
    auto m = Opened(1000);
    int loaded = 0;
    for (const auto &a : m->Arrays())
        loaded += a->Length();
    EXPECT_EQ(loaded, 1000);
    // The cast is unchecked and relies on the chamber's manager being built on the loader. The
    // count of bad rows stands beside the sum of the arrays, so that both a lost row and a damaged
    // one are noticed.
    EXPECT_EQ(static_cast<TGostSchemLoader &>(*m).BadRows(), 0);
    int onPipes = 0, owned = 0, crossings = 0;
    for (const auto &a : m->Arrays())
        for (int i = 0; i < a->Length(); ++i) {
            // The casts sort each object into one kind, and the comparisons add 1 or 0. A valve
            // counts only if the loader found its pipe, a caption only if it found its owner.
            TGostSchemeObject *o = a->GetElement(i);
            if (auto *v = dynamic_cast<TGostOnLineElement *>(o))
                onPipes += v->Line() != nullptr;
            else if (auto *t = dynamic_cast<TGostSchemeText *>(o))
                owned += t->Owner() != nullptr;
            else if (auto *l = dynamic_cast<TGostSchemeLine *>(o))
                crossings += int(l->Intersects().points.size());
        }
    // The same numbers as the valves and captions in the generated mix, so not one of them may be
    // left unattached.
    EXPECT_EQ(onPipes, 250);
    EXPECT_EQ(owned, 200);
    // How many crossings there are depends on the layout, so only their presence is asked for.
    EXPECT_GT(crossings, 0);
}

TEST_F(GeneratedChamberScheme, TheObjectUnderAPointIsTheFirstHitOfAScanFromTheTop)
{
    auto m = Opened(1000);
    // every array from the top of the painting order down, every object in array order
    auto scan = [&m](const TRealPoint &p, double sc) -> TGostSchemeObject * {
        const TGostObjArray &rows = SchemTypeObjs(stKamera);
        // What is painted last lies on top, so the rows are walked backwards. Rows of gobNil have
        // no array and are passed over, and an object without a layer counts as visible.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            if (BaseElements::TSchemObjectsArr *a = *it == gobNil ? nullptr : m->ElemsArr(*it))
                for (int i = 0; i < a->Length(); ++i)
                    if (TGostSchemeObject *o = a->GetElement(i); (!o->Layer() || o->Layer()->Visible()) && o->HitTest(p.X, p.Y, sc))
                        return o;
        return nullptr;
    };
    const TRealRect cover = m->GetCoverRect();
    int hits = 0;
    for (double sc : {0.2, 0.6, 2.0}) {
        // The scan gets the scale as an argument, while GetHitObj is given none, so it is set in
        // the manager's view. The two must be the same for the answers to be comparable.
        m->ViewParams().dScale = sc;
        for (int i = 0; i < 3000; ++i) {
            // points spread over the cover rectangle
            const TRealPoint p{cover.Left + (cover.Right - cover.Left) * ((i * 37) % 3000) / 3000.0,
                               cover.Top + (cover.Bottom - cover.Top) * ((i * 91) % 3000) / 3000.0};
            TGostSchemeObject *want = scan(p, sc);
            ASSERT_EQ(m->GetHitObj(p, {}, false), want) << sc << " at " << p.X << ", " << p.Y;
            hits += want != nullptr;
        }
    }
    // Out of 9000 points, enough must hit something, or the agreement would be mostly between
    // nulls.
    EXPECT_GT(hits, 300);
}

// The same with the link's geometry filter, a hidden layer, and after elements moved and one was
// deleted (the index is made again).
TEST_F(GeneratedChamberScheme, TheObjectUnderAPointFollowsTheFilterLayersAndChanges)
{
    auto m = Opened(1000);
    auto scan = [&m](const TRealPoint &p, std::initializer_list<TGeometryType> g) -> TGostSchemeObject * {
        const TGostObjArray &rows = SchemTypeObjs(stKamera);
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            // An empty list means no filter, the same as for GetHitObj. Otherwise whole arrays are
            // left out by the geometry of their type, so an object below a filtered one can be
            // found.
            if (g.size() && std::find(g.begin(), g.end(), GostObjTypes(*it).GeomType) == g.end())
                continue;
            if (BaseElements::TSchemObjectsArr *a = *it == gobNil ? nullptr : m->ElemsArr(*it))
                for (int i = 0; i < a->Length(); ++i)
                    if (TGostSchemeObject *o = a->GetElement(i); (!o->Layer() || o->Layer()->Visible()) && o->HitTest(p.X, p.Y, 0.6))
                        return o;
        }
        return nullptr;
    };
    // The scan has 0.6 written into its hit test, and the manager must work at the same scale.
    m->ViewParams().dScale = 0.6;
    const TRealRect cover = m->GetCoverRect();
    // Each point is asked twice, without a filter and with the one of a link. The assertions leave
    // only this lambda when they fail, so the later steps of the test still run.
    auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        int hits = 0;
        for (int i = 0; i < 2000; ++i) {
            const TRealPoint p{cover.Left + (cover.Right - cover.Left) * ((i * 53) % 2000) / 2000.0,
                               cover.Top + (cover.Bottom - cover.Top) * ((i * 29) % 2000) / 2000.0};
            ASSERT_EQ(m->GetHitObj(p, {}, false), scan(p, {})) << p.X << ", " << p.Y;
            TGostSchemeObject *link = scan(p, {gPoint, gOther});
            ASSERT_EQ(m->GetHitObj(p, {gPoint, gOther}, false), link) << p.X << ", " << p.Y;
            hits += link != nullptr;
        }
        EXPECT_GT(hits, 50);
    };
    check("as loaded");
    // the fullest array of free-standing elements
    BaseElements::TSchemObjectsArr *elems = nullptr;
    // The first object speaks for its whole array, and the length is checked before it is taken.
    for (const auto &a : m->Arrays())
        if (a->Length() > 0 && dynamic_cast<TGostElement *>(a->GetElement(0)) && !dynamic_cast<TGostOnLineElement *>(a->GetElement(0))
            && (!elems || a->Length() > elems->Length()))
            elems = a.get();
    ASSERT_TRUE(elems);
    ASSERT_GT(elems->Length(), 50);
    // Taken from an element of the chosen array, so that hiding the layer is sure to remove
    // something that could be hit.
    TGostLayer *hidden = elems->GetElement(0)->Layer();
    ASSERT_TRUE(hidden);
    hidden->SetVisible(false);
    check("a layer hidden");
    // Shown again before the moves, so that the last step tests only the moves and the deletion.
    hidden->SetVisible(true);
    // Elements 0, 7, 14 and so on move. The check before has already used the index at the old
    // positions, so one that was not made again would give wrong answers now.
    for (int i = 0; i < elems->Length(); i += 7)
        elems->GetElement(i)->Offset(40, -25, false, true);
    // Comes after the loop, as a deletion shifts the numbering. Element 3 is not among the moved
    // ones.
    elems->Del(3);
    check("after moves and a deletion");
}

// The scheme painted by the manager is, pixel for pixel, each object painted alone in painting
// order: at the whole scheme, a working zoom and close up, with some objects selected, a hidden
// layer, in black and white and in print; a second frame and one after a caption style changed.
TEST_F(GeneratedChamberScheme, TheFrameEqualsEveryObjectPaintedAlone)
{
    auto m = Opened(2000);
    const TRealRect cover = m->GetCoverRect();
    constexpr int kW = 960, kH = 540;
    // Paints one frame into a fresh image, either by the manager or object by object. The view is
    // the manager's own, held by reference, so every field the painting depends on is set anew for
    // each frame.
    auto picture = [&](double sc, TObjPaintMode mode, bool alone) {
        QImage img(kW, kH, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams &v = m->ViewParams();
        v.Cnv = &p;
        v.dScale = v.fontScale = sc;
        v.iScale = RoundToInt(sc * 100);
        // Puts the middle of the cover rectangle in the middle of the image. With a cover from 0
        // to 4000 at a scale of 0.6 the middle is at 1200 pixels, and the offset is 1200 - 480 =
        // 720.
        v.DeltaX = RoundToInt((cover.Left + cover.Right) / 2 * sc) - kW / 2;
        v.DeltaY = RoundToInt((cover.Top + cover.Bottom) / 2 * sc) - kH / 2;
        v.ClipR = {0, 0, kW, kH};
        v.PaintMode = mode;
        if (!alone) {
            m->PaintAll(v);
        } else {
            // Forwards here, against the backward walk of the hit tests: later rows have to cover
            // earlier ones.
            const TGostObjArray &rows = SchemTypeObjs(stKamera);
            for (TGostObjType row : rows)
                if (BaseElements::TSchemObjectsArr *a = row == gobNil ? nullptr : m->ElemsArr(row))
                    for (int i = 0; i < a->Length(); ++i)
                        if (TGostSchemeObject *o = a->GetElement(i); o->IsVisible())
                            o->Paint(v);
        }
        // The painter is local, so its address must not stay in the manager's view after the
        // return.
        v.Cnv = nullptr;
        return img;
    };
    // The smaller ratio, so that both sides fit: a cover of 4800 by 1800 gives 0.2 and 0.3, and
    // 0.2 is taken.
    const double whole = std::min(kW / (cover.Right - cover.Left), kH / (cover.Bottom - cover.Top));
    // Nine combinations of scale and mode, three frames each. The repeated frame shows that
    // whatever the manager keeps from one frame to the next does not alter the picture.
    auto compare = [&](const char *step) {
        SCOPED_TRACE(step);
        for (const double sc : {whole, 0.6, 2.0})
            for (const TObjPaintMode mode : {opmScreen, opmScreenBW, opmPrint}) {
                SCOPED_TRACE(testing::Message() << sc << " mode " << int(mode));
                const QImage first = picture(sc, mode, false);
                ASSERT_EQ(first, picture(sc, mode, true));
                ASSERT_EQ(picture(sc, mode, false), first) << "the second frame";
            }
    };
    compare("as loaded");
    // Every thirteenth object of each array, so that each kind present is among the selected.
    for (const auto &a : m->Arrays())
        for (int i = 0; i < a->Length(); i += 13)
            m->SelectionGroup()->AddRef(a->GetElement(i));
    ASSERT_GT(m->SelectionGroup()->Length(), 50);
    TGostLayer *hidden = m->ElemsArr(kobLine)->GetElement(1)->Layer();
    ASSERT_TRUE(hidden);
    // The selection stays while the layer is hidden, so selected objects on a hidden layer are
    // covered too.
    hidden->SetVisible(false);
    compare("selected, a layer hidden");
    hidden->SetVisible(true);
    m->SelectionGroup()->Clear();
    // A few texts change their style (a shared style changes for every text of it); put back in
    // the reverse order, as the catalogue's styles outlive the test.
    BaseElements::TSchemObjectsArr &texts = *m->ElemsArr(gobText);
    struct TWas
    {
        TGostSchemeText *Text;
        int Height;
        bool Bold, Italic;
    };
    std::vector<TWas> was;
    // At most four texts, at the indices 0, 97, 194 and 291. Each one's values are noted just
    // before its own change, and so may already include the change of an earlier text with the
    // same style.
    for (int i = 0; i < texts.Length() && was.size() < 4; i += 97) {
        auto *t = static_cast<TGostSchemeText *>(texts.GetElement(i));
        was.push_back({t, t->Height(), t->Bold(), t->Italic()});
        t->SetHeight(t->Height() + 3);
        t->SetBold(!t->Bold());
        t->SetItalic(!t->Italic());
    }
    compare("after text styles changed");
    // Suppose two texts share a style of height 10. The heights noted are 10 and 13, and the style
    // ends at 16. Backwards it is set to 13 and then to 10; forwards it would end at 13.
    for (auto it = was.rbegin(); it != was.rend(); ++it) {
        it->Text->SetItalic(it->Italic);
        it->Text->SetBold(it->Bold);
        it->Text->SetHeight(it->Height);
    }
}
