// A damage registered on a heating pipe of the demo network from the pipe's menu ("Авария"): the
// pipe next to the boiler house has a path without valves; the pipe between ТК-2 and ТК-4 gets
// its cut-off area selected, as the server's search finds it.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/EdgeObject.h"

namespace {

using Scenario = TScenario;

// The middle of the first segment of the heating pipe with that id; none when it is not loaded.
TSchemObject *PipeById(int Id)
{
    TSchemObjectsArr *a = ObjectsManadger->Objects(obTruba);
    for (int i = 0; a && i < a->Count(); ++i)
        if (a->Elements(i)->Id() == Id)
            return a->Elements(i);
    return nullptr;
}

QPoint SegmentMiddle(const TScenario &s, TSchemObject *o)
{
    auto *p = dynamic_cast<TPolyPixObject *>(o);
    const TRealPoint a = p->Figure().vertexes[0], b = p->Figure().vertexes[1];
    return s.ScreenOf(p->Xo() + (a.X + b.X) / 2, p->Yo() + (a.Y + b.Y) / 2);
}

} // namespace

TEST_F(Scenario, ADamageOnAHeatingPipeSelectsItsCutOffAreaOrSaysWhyNot)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    const auto pipeBetween = [&](const char *a, const char *b) {
        return Server()
            .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {idOf(a), idOf(b)})
            .toInt();
    };
    ASSERT_EQ(ObjectsManadger->ActiveIstok.Id, idOf("Котельная №1"));
    // Next to the boiler house: no valve on its boiler-house end.
    TSchemObject *first = PipeById(pipeBetween("Котельная №1", "ТК-1"));
    ASSERT_NE(first, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Авария"));
        Click(SegmentMiddle(*this, first), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    ASSERT_TRUE(Until([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Присутствуют пути без арматуры!")});
    EXPECT_FALSE(ObjectsManadger->IsSelObjects());
    messages.clear();

    // Between ТК-2 and ТК-4: its valves close it, the houses behind ТК-4 lose their supply.
    TSchemObject *pipe = PipeById(pipeBetween("ТК-2", "ТК-4"));
    ASSERT_NE(pipe, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Авария"));
        Click(SegmentMiddle(*this, pipe), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    ASSERT_TRUE(Until([&] { return ObjectsManadger->IsSelObjects(); })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pipe->IsSelected());
    for (const char *house : {"Жилой дом ул. Северная, 1", "Школа ул. Северная, 3"}) {
        TSchemObject *o = ByCaption(obPotr, QString::fromUtf8(house));
        ASSERT_NE(o, nullptr) << house;
        EXPECT_TRUE(o->IsSelected()) << house;
    }
    // The supply side of the closing valves stays out.
    TSchemObject *tk2 = ByCaption(obTKam, QStringLiteral("ТК-2"));
    ASSERT_NE(tk2, nullptr);
    EXPECT_FALSE(tk2->IsSelected());
    EXPECT_FALSE(first->IsSelected());
}
