// Elements against the stand-in server: saving, deleting and discarding edits change exactly
// their own rows; a second client's changes arrive by synchronisation.
#include "SchemServerKit.h"
#include "MethodRegistry.h"
#include "geo/VLGeometry.h"
#include "model/Konturs.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include "platform/SocketConnection.h"

namespace {

class SchemPersist : public SchemServerFixture
{
protected:
    // The rows of object 1 as "Id Tip IdKontur Shape-hex" lines, ordered.
    QStringList Rows()
    {
        QStringList out;
        srv.Run([&out](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT Id, Tip, IdKontur, hex(Shape), zBuf FROM Schem WHERE IdObject = 1 ORDER BY Id"));
            while (q.Next())
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(q.Value(0).toInt())
                           .arg(q.Value(1).toInt())
                           .arg(q.Value(2).toInt())
                           .arg(q.Value(3).toString())
                           .arg(q.Value(4).toInt());
        });
        return out;
    }
    int IdOf(const QString &Cod) { return Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {Cod}).toInt(); }
    TSchemObject *Loaded(TObjType t, const QString &Cod) { return Man().Objects(t)->Find(IdOf(Cod)); }

};

TEST_F(SchemPersist, ANewElementGetsItsIdAndOneRowItsNextSaveChangesOnlyThatRow)
{
    Man().LoadSchem(0);
    const QStringList before = Rows();
    TSchemObjectsArr &a = *Man().Objects(obTKam);
    TSchemObject *o = a.Add(-1);
    o->SetIdKontur(2);
    o->SetIdLayer(1);
    o->SetIdNetwork(1);
    o->SetzBuf(7);
    o->SetPosition({1234.5, 678.25});
    ASSERT_TRUE(o->SaveToBase(false));
    ASSERT_GT(o->Id(), 0);
    QStringList after = Rows();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (const QString &r : before)
        EXPECT_TRUE(after.contains(r)) << r.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || ' ' || IdKontur || ' ' || IdNetwork || ' ' || WhoUpdated || ' ' || zBuf FROM Schem "
                                    "WHERE IdObject = 1 AND Id = ?"),
                     {o->Id()})
                  .toString(),
              QStringLiteral("3 2 1 1 7"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT XMin FROM Schem WHERE Id = ?"), {o->Id()}).toDouble(), RoundHalfEven(o->FrameRect().Left));
    // Stored where it was drawn.
    TRealPoint stored;
    ASSERT_TRUE(ReadPointFromBytes(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE Id = ?"), {o->Id()}).toByteArray(), stored));
    EXPECT_NEAR(stored.X, 1234.5, 1e-9);
    EXPECT_NEAR(stored.Y, 678.25, 1e-9);

    // The next save changes its own row only, under the same id.
    const int id = o->Id();
    o->SetPosition({10, 20});
    ASSERT_TRUE(o->SaveToBase(false));
    EXPECT_EQ(o->Id(), id);
    const QStringList again = Rows();
    ASSERT_EQ(again.size(), after.size());
    for (int i = 0; i < again.size(); ++i)
        if (!again[i].startsWith(QString::number(id) + QLatin1Char(' '))) {
            EXPECT_EQ(again[i], after[i]);
        }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SchemPersist, ARefusedSaveStoresNothingAndLeavesTheElementNew)
{
    Man().LoadSchem(0);
    const QStringList before = Rows();
    TSchemObject *o = Man().Objects(obTKam)->Add(-1);
    o->SetPosition({1, 1});
    // A contour of another object: the server refuses the row.
    o->SetIdKontur(999);
    EXPECT_THROW(o->SaveToBase(false), EServerError);
    EXPECT_EQ(o->Id(), -1);
    EXPECT_EQ(Rows(), before);
}

TEST_F(SchemPersist, DeletingAsksAndRemovesExactlyThatRow)
{
    Man().LoadSchem(0);
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-2"));
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id();
    const QStringList before = Rows();
    CountCalls(QStringLiteral("DoQuery"), 5);

    // "No" keeps it.
    talk.Answers = {false};
    EXPECT_FALSE(tk->DeleteObj(true));
    EXPECT_FALSE(tk->IsDeleted());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление \"%1\". Продолжить?").arg(ObjTypes()[obTKam].Cap)});

    // With the safe delete on, a chamber without pipes of other networks is asked about once.
    ParamSet.SafeDelete = true;
    talk.Clear();
    EXPECT_TRUE(tk->DeleteObj(true));
    EXPECT_TRUE(tk->IsDeleted());
    EXPECT_EQ(talk.Questions.size(), 1);
    EXPECT_EQ(Calls.value(11), 1);
    EXPECT_EQ(Calls.value(10), 1);
    QStringList expected = before;
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [id](const QString &r) { return r.startsWith(QString::number(id) + QLatin1Char(' ')); }),
                   expected.end());
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SchemDeleted WHERE IdObject = 1 AND Id = ? AND Tip = 3"), {id}).toInt(), 1);
}

TEST_F(SchemPersist, DeletingWithoutAQuestionCallsTheServerOnce)
{
    Man().LoadSchem(0);
    TSchemObject *node = Loaded(obUsel, QStringLiteral("У-1"));
    ASSERT_NE(node, nullptr);
    CountCalls(QStringLiteral("DoQuery"), 5);
    ParamSet.SafeDelete = true;
    EXPECT_TRUE(node->DeleteObj(false));
    EXPECT_FALSE(node->DeleteObj(false));
    EXPECT_EQ(Calls.value(10), 1);
    EXPECT_EQ(Calls.value(11), 0);
    EXPECT_TRUE(talk.Questions.isEmpty());
}

TEST_F(SchemPersist, CancelReloadsTheStoredRowANewElementJustStopsPainting)
{
    Man().LoadSchem(0);
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-3"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint was{tk->Xo(), tk->Yo()};
    const int zbuf = tk->zBuf();
    tk->SetInEdit(true);
    tk->SetPosition({was.X + 100, was.Y - 100});
    tk->SetzBuf(zbuf + 5);
    const QStringList before = Rows();
    tk->Cancel();
    EXPECT_FALSE(tk->InEdit());
    EXPECT_NEAR(tk->Xo(), was.X, 1e-6);
    EXPECT_NEAR(tk->Yo(), was.Y, 1e-6);
    EXPECT_EQ(tk->zBuf(), zbuf);
    EXPECT_EQ(Man().CurrObjMode(), omMove);
    EXPECT_EQ(Rows(), before);

    CountCalls(QStringLiteral("DoQuery"), 5);
    TSchemObject *fresh = Man().Objects(obTKam)->Add(-1);
    fresh->Cancel();
    EXPECT_FALSE(fresh->CanPaint());
    EXPECT_TRUE(Calls.isEmpty());
}

// A second client (the second demo user) changing the schematic the first one holds.
class SchemSynhro : public SchemPersist
{
protected:
    void SetUp() override
    {
        SchemPersist::SetUp();
        LogInTestDM(other, srv.Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
        Man().LoadSchem(0);
    }
    // Runs f as the second client: its own connection is the data module meanwhile.
    template <class F>
    void AsOther(F f)
    {
        TDM *mine = DM;
        DM = &other;
        try {
            f();
        } catch (...) {
            DM = mine;
            throw;
        }
        DM = mine;
    }
    // Reads the element's row into a free object of the same type, changes it and saves it.
    void MoveAsOther(TObjType t, int Id, const TRealPoint &To)
    {
        AsOther([&] {
            TSchemObjectsArr &a = *Man().Objects(t);
            TSchemObject *copy = a.Add(-1);
            copy->SetId(Id);
            copy->Cancel();
            copy->SetPosition(To);
            const bool saved = copy->SaveToBase(false);
            a.Del(copy);
            ASSERT_TRUE(saved);
        });
    }

    TDM other;
};

TEST_F(SchemSynhro, AnotherClientsInsertUpdateAndDeleteArrive)
{
    TSchemObjectsArr &chambers = *Man().Objects(obTKam);
    const int count = chambers.Count();
    TSchemObject *tk1 = Loaded(obTKam, QStringLiteral("ТК-1"));
    TSchemObject *tk2 = Loaded(obTKam, QStringLiteral("ТК-2"));
    ASSERT_TRUE(tk1 && tk2);
    const int tk2Id = tk2->Id();
    const double x1 = tk1->Xo();

    // Insert: a chamber the other client draws.
    int newId = -1;
    AsOther([&] {
        TSchemObject *o = chambers.Add(-1);
        o->SetIdKontur(2);
        o->SetIdLayer(1);
        o->SetIdNetwork(1);
        o->SetPosition({x1 + 500, tk1->Yo() + 500});
        ASSERT_TRUE(o->SaveToBase(false));
        newId = o->Id();
        chambers.Del(o);
    });
    ASSERT_GT(newId, 0);
    // Update: the first chamber moved.
    MoveAsOther(obTKam, tk1->Id(), {x1 + 40, tk1->Yo()});
    // Delete: the second chamber.
    AsOther([&] {
        int id = tk2Id;
        DoQuery(id, 1, 0, ObjTypes()[obTKam].TypeInd, dqDelete);
    });
    ASSERT_EQ(chambers.Count(), count);

    CountCalls(QStringLiteral("DoQuery"), 5);
    Man().DoSynhro();
    EXPECT_EQ(chambers.Count(), count);
    TSchemObject *added = chambers.Find(newId);
    ASSERT_NE(added, nullptr);
    EXPECT_NEAR(added->Xo(), x1 + 500, 1e-6);
    EXPECT_EQ(added->IdKontur(), 2);
    EXPECT_NEAR(tk1->Xo(), x1 + 40, 1e-6);
    EXPECT_EQ(chambers.Find(tk2Id), nullptr);
    // The new and the moved chamber were read again; the deleted one was removed without a call.
    EXPECT_EQ(Calls.value(1), 2);
    EXPECT_EQ(Calls.value(10), 0);
    // Found where they now lie.
    EXPECT_EQ(Man().GetHitObject(RoundToInt(added->Xo()), RoundToInt(added->Yo())), added);
    EXPECT_EQ(Man().GetHitObject(RoundToInt(tk1->Xo()), RoundToInt(tk1->Yo())), tk1);
    EXPECT_FALSE(Man().IsLoadSchem);
    EXPECT_FALSE(Man().SynhroPaused());

    // Nothing changed since: nothing is read again.
    Calls.clear();
    Man().DoSynhro();
    EXPECT_EQ(Calls.value(1), 0);
}

TEST_F(SchemSynhro, AChangeStampedInTheSameMillisecondAsTheMomentArrives)
{
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-4"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint to{tk->Xo() - 70, tk->Yo() + 30};
    MoveAsOther(obTKam, tk->Id(), to);
    // The moment of the next call is exactly the change's stamp.
    const QString stamp = Scalar(QStringLiteral("SELECT WhenUpdated FROM Schem WHERE Id = ?"), {tk->Id()}).toString();
    QDateTime moment = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(moment.isValid()) << stamp.toStdString();
    moment.setTimeSpec(Qt::UTC);
    Man().SetLastSynhroDate(moment);
    Man().DoSynhro();
    EXPECT_NEAR(tk->Xo(), to.X, 1e-6);
    EXPECT_NEAR(tk->Yo(), to.Y, 1e-6);
    EXPECT_GE(Man().LastSynhroDate(), moment);
}

TEST_F(SchemSynhro, AFailedCallKeepsTheMomentAndLosesNoChange)
{
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-1"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint to{tk->Xo() + 15, tk->Yo() + 15};
    MoveAsOther(obTKam, tk->Id(), to);
    const QDateTime moment = Man().LastSynhroDate();
    ServerMethod original;
    srv.Run([&original](ServerEngine &e) {
        original = e.Methods().Find(QStringLiteral("Synhro"))->method;
        e.Methods().Replace(QStringLiteral("Synhro"), [original](MethodContext &c) -> QVariant {
            if (c.Int(3) == 0)
                throw MethodError(QStringLiteral("Сбой синхронизации"));
            return original(c);
        });
    });
    EXPECT_THROW(Man().DoSynhro(), EServerError);
    EXPECT_EQ(Man().LastSynhroDate(), moment);
    EXPECT_FALSE(Man().IsLoadSchem);
    EXPECT_FALSE(Man().SynhroPaused());
    srv.Run([&original](ServerEngine &e) { e.Methods().Replace(QStringLiteral("Synhro"), original); });
    Man().DoSynhro();
    EXPECT_NEAR(tk->Xo(), to.X, 1e-6);
}

TEST_F(SchemSynhro, TheEditedElementIsReloadedOnceItsEditEnds)
{
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-3"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint mine{tk->Xo() + 5, tk->Yo()};
    const TRealPoint theirs{tk->Xo() - 60, tk->Yo()};
    Man().SetCurrObj(tk);
    tk->SetInEdit(true);
    tk->SetPosition(mine);
    MoveAsOther(obTKam, tk->Id(), theirs);
    Man().DoSynhro();
    EXPECT_NEAR(tk->Xo(), mine.X, 1e-6);
    ASSERT_EQ(talk.Lines.size(), 1);
    EXPECT_TRUE(talk.Lines[0].contains(QString::number(tk->Id())));
    Man().DoSynhro();
    EXPECT_EQ(talk.Lines.size(), 1);
    tk->SetInEdit(false);
    Man().DoSynhro();
    EXPECT_NEAR(tk->Xo(), theirs.X, 1e-6);
}

TEST_F(SchemSynhro, AnElementDeletedHereAndThereIsGoneOnce)
{
    // A row for an element this client does not hold, marked deleted, changes nothing.
    TSchemObjectsArr &chambers = *Man().Objects(obTKam);
    const int count = chambers.Count();
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, Shape) VALUES (1, 9000, 3, 1, 1, ?)"),
             {SavePointToBytes({1, 1})});
    srv.Exec(QStringLiteral("DELETE FROM Schem WHERE Id = 9000"));
    Man().DoSynhro();
    EXPECT_EQ(chambers.Count(), count);
    EXPECT_EQ(chambers.Find(9000), nullptr);
}

} // namespace

// With the schematic loaded by contour, an element the other client moves into a contour outside
// the loaded part leaves this client's schematic at its next synchronisation.
TEST_F(SchemSynhro, AnElementMovedOutOfTheLoadedPartLeavesIt)
{
    struct TDynamicBack
    {
        ~TDynamicBack()
        {
            DynamicLoad = false;
            LoadKonts.Reset();
            ObjectsManadger->ActiveKontur.Id = 0;
        }
    } back;
    DynamicLoad = true;
    Man().ClearSchem();
    Man().ActiveKontur.Id = 2;
    LoadKonts.IdHigh = 2;
    Man().LoadSchem(2);
    TSchemObjectsArr &chambers = *Man().Objects(obTKam);
    ASSERT_GT(chambers.Count(), 0);
    TSchemObject *tk = chambers[0];
    const int id = tk->Id();
    ASSERT_EQ(tk->IdKontur(), 2);
    // The chamber goes to contour 3 (outside contour 2); one left in contour 2 only moves.
    AsOther([&] {
        TSchemObject *copy = chambers.Add(-1);
        copy->SetId(id);
        copy->Cancel();
        copy->SetIdKontur(3);
        EXPECT_TRUE(copy->SaveToBase(false));
        chambers.Del(copy);
    });
    ASSERT_EQ(Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 3);
    Man().DoSynhro();
    EXPECT_EQ(chambers.Find(id), nullptr);
    // Nothing else of the part went.
    EXPECT_EQ(chambers.Count(), Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 3 AND IdKontur = 2")).toInt());
}

// A change is stamped by the server's clock: a client whose clock lies far behind (or that sends
// a stamp of its own) still has its change seen by the others.
TEST_F(SchemSynhro, TheServerStampsAChangeWhateverTheClientSends)
{
    TSchemObject *tk = Loaded(obTKam, QStringLiteral("ТК-2"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint to{tk->Xo() + 25, tk->Yo()};
    AsOther([&] {
        int id = tk->Id();
        TClientDataSet &ds = DM->cdsSchema;
        ds.Close();
        DoQuery(id, 1, tk->IdKontur(), ObjTypes()[obTKam].TypeInd, dqSave);
        ds.Open();
        ds.Edit();
        ds.FieldByName(QStringLiteral("WhenUpdated")).SetValue(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        ds.FieldByName(QStringLiteral("Shape")).SetValue(SavePointToBytes(to));
        ds.Post();
        EXPECT_EQ(ds.ApplyUpdates(-1), 0);
        ds.Close();
    });
    EXPECT_GT(Scalar(QStringLiteral("SELECT WhenUpdated FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk->Id()}).toString(),
              QStringLiteral("2002"));
    Man().DoSynhro();
    EXPECT_NEAR(tk->Xo(), to.X, 1e-6);
}
