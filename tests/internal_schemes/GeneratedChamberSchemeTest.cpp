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

namespace {

class GeneratedChamberScheme : public GostSchemeServer
{
protected:
    int Generate(TestServer &s, int Count)
    {
        int schem = 0;
        s.Run([&](ServerEngine &e) { schem = GenerateChamberScheme(e.Db(), 1, Count); });
        return schem;
    }
    // A generated scheme of Count elements opened by the chamber's manager.
    std::unique_ptr<TGostObjectsManadger> Opened(int Count)
    {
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
    const int second = Generate(srv, 10);
    EXPECT_EQ(second > 0, freeLeft);
    if (second > 0)
        EXPECT_NE(Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {second}).toInt(), chamber);
}

TEST_F(GeneratedChamberScheme, IsTheSameForTheSameSeed)
{
    const int schem = Generate(srv, 300);
    TestServer other{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    ASSERT_EQ(Generate(other, 300), schem);
    const QString rows = QStringLiteral("SELECT group_concat(Id || ':' || Tip || ':' || Caption || ':' || hex(XY) || ':' || Vid, ';') FROM "
                                        "(SELECT * FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ? ORDER BY Id)");
    const QString here = Scalar(rows, {schem}).toString();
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
    EXPECT_EQ(static_cast<TGostSchemLoader &>(*m).BadRows(), 0);
    int onPipes = 0, owned = 0, crossings = 0;
    for (const auto &a : m->Arrays())
        for (int i = 0; i < a->Length(); ++i) {
            TGostSchemeObject *o = a->GetElement(i);
            if (auto *v = dynamic_cast<TGostOnLineElement *>(o))
                onPipes += v->Line() != nullptr;
            else if (auto *t = dynamic_cast<TGostSchemeText *>(o))
                owned += t->Owner() != nullptr;
            else if (auto *l = dynamic_cast<TGostSchemeLine *>(o))
                crossings += int(l->Intersects().points.size());
        }
    EXPECT_EQ(onPipes, 250);
    EXPECT_EQ(owned, 200);
    EXPECT_GT(crossings, 0);
}

TEST_F(GeneratedChamberScheme, TheObjectUnderAPointIsTheFirstHitOfAScanFromTheTop)
{
    auto m = Opened(1000);
    // every array from the top of the painting order down, every object in array order
    auto scan = [&m](const TRealPoint &p, double sc) -> TGostSchemeObject * {
        const TGostObjArray &rows = SchemTypeObjs(stKamera);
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
    EXPECT_GT(hits, 300);
}
