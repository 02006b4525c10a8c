// A damage registered on a heating pipe of the demo network from the pipe's menu ("Авария"): the
// pipe next to the boiler house has a path without valves; the pipe between ТК-2 and ТК-4 gets
// its cut-off area selected, as the server's search finds it.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/EdgeObject.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "analysis/damage/CommunTaskForm.h"
#include "analysis/damage/CommunTaskHVSForm.h"
#include "analysis/damage/DamageCallForm.h"
#include "platform/TreeGrid.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Scenario = TScenario;

// The middle of the first segment of the heating pipe with that id; none when it is not loaded.
TSchemObject *PipeById(int Id)
{
    // The test of the array stands in the loop condition, so a network without heating pipes gives
    // nullptr just as an unknown id does.
    TSchemObjectsArr *a = ObjectsManadger->Objects(obTruba);
    for (int i = 0; a && i < a->Count(); ++i)
        if (a->Elements(i)->Id() == Id)
            return a->Elements(i);
    return nullptr;
}

// The vertexes are relative to the object's origin: with the origin at (100, 50) and ends at (0,
// 0) and (10, 4) the click goes to (105, 52) in map units. The first segment is used because the
// centre of a bent pipe may lie off its line. The object must be a TPolyPixObject with at least
// two vertexes.
QPoint SegmentMiddle(const TScenario &s, TSchemObject *o)
{
    auto *p = dynamic_cast<TPolyPixObject *>(o);
    const TRealPoint a = p->Figure().vertexes[0], b = p->Figure().vertexes[1];
    return s.ScreenOf(p->Xo() + (a.X + b.X) / 2, p->Yo() + (a.Y + b.Y) / 2);
}

} // namespace

// The refused pipe comes first on purpose: the same scenario can then show that the refusal left
// no selection behind before the second pipe is tried.
TEST_F(Scenario, ADamageOnAHeatingPipeSelectsItsCutOffAreaOrSaysWhyNot)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    // The order of the ends matters, since the first is matched with Nusel and the second with
    // Kusel. An unknown code gives the id 0 and so no pipe.
    const auto pipeBetween = [&](const char *a, const char *b) {
        return Server()
            .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {idOf(a), idOf(b)})
            .toInt();
    };
    // The outcomes below hold for this source: the missing valve is on its side of the first pipe,
    // and the second pipe's supply comes from it.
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
    // The answer may arrive after the menu has closed, so it is waited for instead of checked at
    // once.
    ASSERT_TRUE(Until([&] { return !messages.isEmpty(); }));
    // Comparing the whole list demands exactly one message, so an additional one fails too.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Присутствуют пути без арматуры!")});
    EXPECT_FALSE(ObjectsManadger->IsSelObjects());
    // Cleared so that the check for an empty list further down speaks only of the second pipe.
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
    // The selection is the sign that the search succeeded. If it never comes, the messages printed
    // here tell what the program said instead.
    ASSERT_TRUE(Until([&] { return ObjectsManadger->IsSelObjects(); })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pipe->IsSelected());
    for (const char *house : {"Жилой дом ул. Северная, 1", "Школа ул. Северная, 3"}) {
        TSchemObject *o = ByCode(obPotr, QString::fromUtf8(house));
        ASSERT_NE(o, nullptr) << house;
        EXPECT_TRUE(o->IsSelected()) << house;
    }
    // The supply side of the closing valves stays out.
    TSchemObject *tk2 = ByCaption(obTKam, QStringLiteral("ТК-2"));
    ASSERT_NE(tk2, nullptr);
    EXPECT_FALSE(tk2->IsSelected());
    // The pipe refused earlier lies on the supply side, so it must be outside the area as well.
    EXPECT_FALSE(first->IsSelected());
}

namespace {

// The shown cut-off task window of that class; none while there is none.
template <class T>
T *ShownTaskWindow()
{
    // Task windows are top-level, so they are searched for in the application and not under the
    // main form. Hidden ones are passed over, since a closed window may stay in this list until it
    // is deleted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = dynamic_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

} // namespace

// Takes a damage through its whole course: the found area, a valve added by hand, a recount, the
// notification and the storing. The stored record and the notification file are then read from
// outside the program.
TEST_F(Scenario, ADamageIsRegisteredWithAMovedValveNotifiedAndStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The notification file is written here through IncomingPath, and the folder is removed with
    // this object, so the file has to be read before the scenario ends.
    QTemporaryDir folder;
    ParamSet.Disp.NeedCall = true;
    ParamSet.Disp.IncomingPath = folder.path();
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {idOf("ТК-2"), idOf("ТК-4")})
                           .toInt();
    TSchemObject *pipe = PipeById(pipeId);
    ASSERT_NE(pipe, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Авария"));
        Click(SegmentMiddle(*this, pipe), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    TCommunTaskForm *w = nullptr;
    // The predicate also assigns the window, so w is set as soon as the wait succeeds.
    ASSERT_TRUE(Until([&] { return (w = ShownTaskWindow<TCommunTaskForm>()) != nullptr; })) << messages.join(QLatin1Char('|')).toStdString();
    const int used = w->UseZadsLBox->count();
    ASSERT_GT(used, 0);
    QTest::mouseClick(w->UseSetsArmCB, Qt::LeftButton, {}, QPoint(5, w->UseSetsArmCB->height() / 2));
    EXPECT_FALSE(w->UseSetsArmCB->isChecked());
    // A candidate valve of the tree into the used list.
    TTreeNode *valve = nullptr;
    // Valves are children of the tree's top rows; the first top row that has any supplies the
    // candidate, and the loop stops there.
    for (int i = 0; i < w->ZadsVST->TopCount() && !valve; ++i)
        if (w->ZadsVST->TopNode(i)->ChildCount() > 0)
            valve = w->ZadsVST->TopNode(i)->Child(0);
    ASSERT_NE(valve, nullptr);
    // The id is copied before the move, because the node may no longer exist once the valve has
    // left the tree.
    const int moved = valve->Id;
    QTest::mouseClick(w->ZadsVST->viewport(), Qt::LeftButton, {}, w->ZadsVST->visualRect(w->ZadsVST->IndexOf(valve)).center());
    // The move button works on the focused row, so the click is confirmed first; otherwise another
    // valve could be moved unnoticed.
    ASSERT_EQ(w->ZadsVST->FocusedNode(), valve);
    QTest::mouseClick(w->ToUseZadBtn, Qt::LeftButton);
    ASSERT_EQ(w->UseZadsLBox->count(), used + 1);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The recount must keep the hand-picked valve, so the list stays one longer than the search
    // left it.
    EXPECT_EQ(w->UseZadsLBox->count(), used + 1);
    {
        ModalDriver d([](QWidget *m) {
            auto *f = dynamic_cast<TDamageCallForm *>(m);
            ASSERT_NE(f, nullptr);
            TypeText(f->MsgMemo, QStringLiteral("Отключение отопления: "));
            // Pressed after the text has been typed, so the addresses follow it. The file is later
            // expected to hold a message that starts with the typed words and then "ул.".
            QTest::mouseClick(f->AddressBtn, Qt::LeftButton);
            f->ScenariyEdit->clear();
            TypeText(f->ScenariyEdit, QStringLiteral("Авария ТС"));
            // 1800 seconds put the start of the calls half an hour ahead.
            f->StartCallDTP->setDateTime(QDateTime::currentDateTime().addSecs(1800));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(w->DoCallBtn, Qt::LeftButton);
        EXPECT_EQ(d.seen.isEmpty(), false);
    }
    // Read before "Готово", since the window is gone afterwards. The notification has already
    // given the damage its id, which is also part of the file's name.
    const int id = w->Id;
    ASSERT_GT(id, 0) << messages.join(QLatin1Char('|')).toStdString();
    // The pointer turns null when the window is deleted, which is how the scenario learns that the
    // record was accepted.
    QPointer<TCommunTaskForm> alive(w);
    QTest::mouseClick(w->OkBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return alive.isNull(); })) << messages.join(QLatin1Char('|')).toStdString();
    // The script prints three lines: the number of matching records; whether the moved valve is
    // among the stored ones, with the counts of valves and buildings and the call status; and
    // fields of the notification file. If the search had used 3 valves, the second line must read
    // "True 4 2 1".
    const auto r = RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sqlite3, json, sys, csv
c = sqlite3.connect(sys.argv[1])
rows = c.execute('SELECT Id, Zads, Potrs, SlivZads, CallStatus FROM UchDam WHERE IdObject = 1 AND IdPipe = ? AND FromPassport = 0 AND Id = ?',
                 (int(sys.argv[2]), int(sys.argv[3]))).fetchall()
print(len(rows))
z = json.loads(rows[0][1]); ids = [v['Id'] for v in z.get('ZadsP', []) + z.get('ZadsO', [])]
print(int(sys.argv[4]) in ids, len(ids), len(json.loads(rows[0][2])['Potr']), rows[0][4])
f = list(csv.reader(open(sys.argv[5], encoding='utf-8', newline=''), delimiter=';'))
print(f[0][0], len(f) > 1, f[1][6], f[1][7].startswith('Отключение отопления: ул.'))
)"),
                                                            Server().DatabasePath(), QString::number(pipeId), QString::number(id),
                                                            QString::number(moved), folder.filePath(QStringLiteral("notify_%1.csv").arg(id))});
    if (!r)
        GTEST_SKIP() << "python3 is absent";
    ASSERT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    const QStringList out = r->Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], QStringLiteral("1"));
    EXPECT_EQ(out[1], QStringLiteral("True %1 2 1").arg(used + 1));
    EXPECT_EQ(out[2], QStringLiteral("Record number True Авария ТС True"));
    // The whole group is reset, because its path names a folder that disappears at the end of this
    // scenario.
    ParamSet.Disp = TDispParams();
}

// The viewer may open the task window and fill it in; the refusal comes only when the damage is to
// be stored.
TEST_F(Scenario, TheViewersDamageIsRefusedByTheServerAndTheWindowKeepsItsEntries)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {idOf("ТК-2"), idOf("ТК-4")})
                           .toInt();
    TSchemObject *pipe = PipeById(pipeId);
    ASSERT_NE(pipe, nullptr);
    const QVariant before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"), {pipeId});
    {
        TMenuDriver menu(QStringLiteral("Авария"));
        Click(SegmentMiddle(*this, pipe), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    TCommunTaskForm *w = nullptr;
    ASSERT_TRUE(Until([&] { return (w = ShownTaskWindow<TCommunTaskForm>()) != nullptr; })) << messages.join(QLatin1Char('|')).toStdString();
    TypeText(w->ReasonMemo, QStringLiteral("Коррозия трубы"));
    // Emptied just before the button, so the wait below can end only on a message that follows it.
    messages.clear();
    QPointer<TCommunTaskForm> alive(w);
    QTest::mouseClick(w->OkBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Отказано в доступе"))) << messages.first().toStdString();
    // Gives a close that is merely delayed the time to happen, so the checks that follow really
    // show that the window stays.
    Idle(50);
    ASSERT_FALSE(alive.isNull()) << "the refused window stays open";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ReasonMemo->toPlainText(), QStringLiteral("Коррозия трубы"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam WHERE IdObject = 1 AND IdPipe = ?"), {pipeId}), before);
    // The refusal left the window open, so the scenario closes it itself.
    w->close();
}

TEST_F(Scenario, AWaterDamageFindsItsReservoirAndIsStored)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Chosen before the pipe is looked up, because its objects are searched for among those of the
    // active network.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    const auto idOf = [&](const char *cod) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    };
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {idOf("ВК-2"), idOf("ВК-3")})
                           .toInt();
    TSchemObject *pipe = nullptr;
    // Water pipes are held under their own kind, so PipeById, which searches the heating pipes
    // only, cannot be used.
    if (TSchemObjectsArr *a = ObjectsManadger->Objects(obHVSTruba))
        pipe = a->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    // The pipe is brought into view before its click point is worked out; the other order would
    // give a point from the old view.
    Bring(pipe);
    {
        TMenuDriver menu(QStringLiteral("Авария"));
        Click(SegmentMiddle(*this, pipe), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    TCommunTaskHVSForm *w = nullptr;
    ASSERT_TRUE(Until([&] { return (w = ShownTaskWindow<TCommunTaskHVSForm>()) != nullptr; })) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->IstokCapEdit->text(), QStringLiteral("РЧВ-1"));
    // The house beyond ВК-3 loses its water.
    TSchemObject *house = ObjectsManadger->Objects(obPotr) ? ObjectsManadger->Objects(obPotr)->Find(9502) : nullptr;
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->IsSelected());
    QPointer<TCommunTaskHVSForm> alive(w);
    QTest::mouseClick(w->OkBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return alive.isNull(); })) << messages.join(QLatin1Char('|')).toStdString();
    // Four values are joined into one text and checked at once. In SQL a NULL makes the whole
    // joined text NULL, so a missing value fails just as a wrong one does. The last part is the
    // Rashod of the first consumer in the stored list, here 2.5.
    EXPECT_EQ(Server()
                  .Scalar(QStringLiteral("SELECT Vid || ' ' || PipeType || ' ' || SlivO || ' ' || json_extract(Potrs, '$.Potr[0].Rashod') FROM UchDam "
                                         "WHERE IdObject = 1 AND IdPipe = ?"),
                          {pipeId})
                  .toString(),
              QStringLiteral("2 0 0.0 2.5"));
}
