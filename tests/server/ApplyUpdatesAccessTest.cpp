// ApplyUpdates takes only the rows, columns and kinds of change that the positioned provider
// declares, with the right its access key needs; anything else is an error row that changes nothing.
#include "ServerTestKit.h"
#include <gtest/gtest.h>

using vlproto::ApplyUpdatesMsg;
using vlproto::DeltaKind;
using vlproto::FieldType;

namespace {

// The tests call a server method to position a provider in a session, then send a delta over the
// same session's connection and check the error rows and the stored values. SetUp adds rows owned
// by each user, a contour closed to editing and a second object before the two logins, and the
// cases refer to those ids. Most deltas are built by hand with Delta, because a client dataset
// would not produce the forbidden ones. The positioning call has to come first, as it decides
// which rows the provider covers.
struct ApplyFixture : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            // Row 10 belongs to user 1 and row 20 to user 2, the viewer, which gives the viewer
            // one row of its own and one foreign row. FontSize is left to its default, and the
            // deltas below count on that being 10.
            e.Db().Exec("INSERT INTO KonturViews (Id, IdUser, KontLevel, FontName) VALUES (10, 1, 0, 'Arial'), (20, 2, 0, 'Arial')");
            // Element 900 of object 1 in contour 1; contour 3 the administrators only view;
            // contour 4 of another object.
            e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur) VALUES (1, 900, 3, 1)");
            // This flag and the ViewOnly row after it work as a pair: role 1 can still edit, but
            // contour 3 is closed to it, while the later move into contour 2 passes.
            e.Db().Exec("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'");
            e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (3, 1, 1)");
            e.Db().Exec("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) VALUES (2, 0, 'Закрытая сеть', 1)");
            // Role 1 gets access to object 2 so that the refusal of contour 4 is about the contour
            // belonging to another object and not about a missing right.
            e.Db().Exec("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (2, 1)");
            e.Db().Exec("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption) VALUES (4, 2, 0, 'Закрытый контур')");
        });
        admin = Admin(srv);
        viewer = Viewer(srv);
    }
    QVariant Scalar(const char *sql)
    {
        QVariant v;
        // The lambda fills v by reference, so this relies on Run having finished the work when it
        // returns.
        srv.Run([&](ServerEngine &e) { v = e.Db().Scalar(QString::fromUtf8(sql)); });
        return v;
    }

    // Declared before the sessions so that it is destroyed after them.
    TestServer srv;
    std::unique_ptr<TestSession> admin, viewer;
};

// A delta of one row over the given fields.
ApplyUpdatesMsg Delta(const char *provider, QVector<vlproto::FieldDef> fields, DeltaKind kind, vlproto::Row oldValues,
                      vlproto::Row newValues, QVector<bool> changed)
{
    // Old values, new values and changed flags are matched to the fields by position, so a case
    // that adds a column has to extend each list it passes. A deletion leaves the last two empty.
    ApplyUpdatesMsg m;
    m.provider = QString::fromLatin1(provider);
    m.fields = std::move(fields);
    m.rows.append({kind, std::move(oldValues), std::move(newValues), std::move(changed)});
    return m;
}

// Has to stay above kElementFields, whose initialiser copies it: globals of one file are
// initialised in order of definition.
const vlproto::FieldDef kId{QStringLiteral("Id"), FieldType::Integer};

// An element row's keys and contour.
const QVector<vlproto::FieldDef> kElementFields{{QStringLiteral("IdObject"), FieldType::Integer}, kId,
                                                {QStringLiteral("IdKontur"), FieldType::Integer}};

} // namespace

TEST_F(ApplyFixture, RefusedRowsAreErrorRowsAndChangeNothing)
{
    auto *self = this;
    // User 1 gets the administrator's session and any other number the viewer's; the table uses
    // only 1 and 2.
    auto sessionOf = [self](int user) { return user == 1 ? self->admin.get() : self->viewer.get(); };
    const FieldType S = FieldType::String;
    const vlproto::FieldDef params{QStringLiteral("Params"), S};
    // text is compared as the beginning of the error message. changeMeanwhile lets another write
    // reach the row between positioning and apply.
    struct Row { const char *what; int user; QString method; QVariantList args; ApplyUpdatesMsg delta; QString text; bool changeMeanwhile; };
    // Every delta carries one row and is expected to give one error. In the password hash case the
    // change of Params would be allowed by itself, but it shares the row with PwdHash, so neither
    // column may be written. In the first case the provider is positioned on user 2 while the
    // delta names key 1: the key is judged against the positioned query, not just against the
    // table.
    const Row rows[] = {
        {"a key outside the positioned query (another user's row)", 2, "EditUser", {2, 0, "", 0},
         Delta("dspPotrSystem", {kId, params}, DeltaKind::Modify, {1, ""}, {1, "{\"x\":1}"}, {false, true}),
         "Запись не входит в доступный набор данных", false},
        {"an undeclared column: the role", 2, "EditUser", {2, 0, "", 0},
         Delta("dspPotrSystem", {kId, {QStringLiteral("IdRole"), FieldType::Integer}}, DeltaKind::Modify, {2, 2}, {2, 1}, {false, true}),
         "Поле \"IdRole\" не может быть изменено", false},
        {"an undeclared column: the password hash", 1, "EditUser", {1, 0, "", 0},
         Delta("dspPotrSystem", {kId, params, {QStringLiteral("PwdHash"), FieldType::Blob}}, DeltaKind::Modify, {1, "", QVariant()},
               {1, "{}", QByteArray(32, 'x')}, {false, true, true}),
         "Поле \"PwdHash\" не может быть изменено", false},
        {"an insert where the provider takes none", 1, "EditUser", {1, 0, "", 0},
         Delta("dspPotrSystem", {kId, {QStringLiteral("Login"), S}, params}, DeltaKind::Insert, {QVariant(), QVariant(), QVariant()},
               {QVariant(), "evil", "{}"}, {false, true, true}),
         "Добавление записей в набор данных", false},
        {"a delete where the provider takes none", 1, "EditUser", {1, 0, "", 0},
         Delta("dspPotrSystem", {kId}, DeltaKind::Delete, {1}, {}, {}), "Удаление записей из набора данных", false},
        {"a read-only provider", 2, "DB_Objects", {1, 0, 0, 0, "", "", true, 3},
         Delta("dspDop", {kId, {QStringLiteral("Caption"), S}}, DeltaKind::Modify, {1, "Тепловые сети г. Велмор"}, {1, "Чужое имя"}, {false, true}),
         "Набор данных \"dspDop\" доступен только для чтения", false},
        {"a provider whose key the role reads only", 2, "Konturs", {1, 1, 0, "", 2, 2, 0},
         Delta("dspSpisok", {kId, {QStringLiteral("Caption"), S}}, DeltaKind::Modify, {1, "Котельная №1"}, {1, "Переименован"}, {false, true}),
         AccessDeniedPrefix + "нет права \"Dat_Kont_Edit\"", false},
        {"another user's font row through the own provider", 2, "KonturViews", {0, 2, 0, 0, 0, "", 0},
         Delta("dspDop", {kId, {QStringLiteral("FontName"), S}}, DeltaKind::Delete, {10, "Arial"}, {}, {}),
         "Запись не входит в доступный набор данных", false},
        {"a font row inserted for another user", 2, "KonturViews", {0, 2, 0, 0, 0, "", 0},
         Delta("dspDop", {kId, {QStringLiteral("IdUser"), FieldType::Integer}, {QStringLiteral("FontName"), S}}, DeltaKind::Insert,
               {QVariant(), QVariant(), QVariant()}, {QVariant(), 1, "Arial"}, {false, true, true}),
         "Новая запись не входит в доступный набор данных", false},
        {"an element moved into a contour the role only views", 1, "DoQuery", {900, 1, 0, 0, 3, 1},
         Delta("dspSchema", kElementFields, DeltaKind::Modify, {1, 900, 1}, {1, 900, 3}, {false, false, true}),
         AccessDeniedPrefix + "контур 3 закрыт на редактирование", false},
        {"an element moved into another object's contour", 1, "DoQuery", {900, 1, 0, 0, 3, 4},
         Delta("dspSchema", kElementFields, DeltaKind::Modify, {1, 900, 1}, {1, 900, 4}, {false, false, true}),
         "Контур 4 не принадлежит объекту 1", false},
        {"a new element stored in a contour the role only views", 1, "DoQuery", {0, 1, 0, 1, 3, 4},
         Delta("dspSchema", kElementFields, DeltaKind::Insert, {QVariant(), QVariant(), QVariant()}, {QVariant(), QVariant(), 3},
               {false, false, true}),
         AccessDeniedPrefix + "контур 3 закрыт на редактирование", false},
        {"a row changed meanwhile by another user", 1, "SysCoord", {1, 0, 13},
         Delta("dspDop", {kId, {QStringLiteral("Caption"), S}}, DeltaKind::Modify, {1, "Местные системы координат"}, {1, "Мои"},
               {false, true}),
         "Запись изменена или удалена другим пользователем", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TestSession *s = sessionOf(r.user);
        // Repositions the provider for each case; otherwise the delta would be judged against the
        // query of an earlier one.
        ASSERT_FALSE(s->Call(r.method, r.args).fault);
        // Comes after the positioning and before the apply, so the old caption in the delta no
        // longer matches the stored one.
        if (r.changeMeanwhile)
            srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE SysCoordCats SET Caption = 'Изменено другим' WHERE Id = 1"); });
        // Taken after the outside change above, so only what the apply itself does can alter it.
        const QByteArray before = DbChecksum(srv);
        const vlproto::ApplyResultMsg res = s->dm.SConnection1.ApplyUpdates(r.delta);
        EXPECT_EQ(res.errorCount, 1);
        // Fatal, because the next line indexes the first error.
        ASSERT_EQ(res.errors.size(), 1);
        EXPECT_TRUE(res.errors[0].text.startsWith(r.text)) << res.errors[0].text.toStdString();
        EXPECT_EQ(DbChecksum(srv), before);
    }
}

// A column the provider does not let change may be written back with the value it holds (a
// client saving a whole row); another value is refused.
TEST_F(ApplyFixture, AFixedColumnWrittenBackUnchangedIsNoChange)
{
    ASSERT_FALSE(viewer->Call("KonturViews", {0, 2, 0, 0, 0, "", 0}).fault);
    const QVector<vlproto::FieldDef> fields{kId, {QStringLiteral("IdUser"), FieldType::Integer}, {QStringLiteral("FontSize"), FieldType::Integer}};
    // IdUser is flagged as changed, but its old and new values are both 2, so the only real change
    // is FontSize from 10 to 12.
    vlproto::ApplyResultMsg r =
        viewer->dm.SConnection1.ApplyUpdates(Delta("dspDop", fields, DeltaKind::Modify, {20, 2, 10}, {20, 2, 12}, {false, true, true}));
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(Scalar("SELECT FontSize FROM KonturViews WHERE Id = 20").toInt(), 12);
    // The old FontSize has to be 12 now, the value just stored; with 10 the row would count as
    // changed by someone else. Setting IdUser to 1 is refused, and the new size 13 is dropped with
    // it.
    r = viewer->dm.SConnection1.ApplyUpdates(Delta("dspDop", fields, DeltaKind::Modify, {20, 2, 12}, {20, 1, 13}, {false, true, true}));
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_EQ(r.errors[0].text, QStringLiteral("Поле \"IdUser\" не может быть изменено"));
    // Reads both columns in one value: "12/2" means that neither the size nor the owner moved.
    EXPECT_EQ(Scalar("SELECT FontSize || '/' || IdUser FROM KonturViews WHERE Id = 20").toString(), QStringLiteral("12/2"));
}

// The changes a provider declares go through, and a refused row does not take the good rows
// of the same delta with it.
TEST_F(ApplyFixture, DeclaredChangesApplyBesideRefusedRows)
{
    ASSERT_FALSE(viewer->Call("KonturViews", {0, 2, 0, 0, 0, "", 0}).fault);
    ApplyUpdatesMsg m = Delta("dspDop", {kId, {QStringLiteral("IdUser"), FieldType::Integer}, {QStringLiteral("FontSize"), FieldType::Integer}},
                              DeltaKind::Modify, {20, 2, 10}, {20, 2, 14}, {false, false, true});
    m.rows.append({DeltaKind::Modify, {10, 1, 10}, {10, 1, 30}, {false, false, true}});           // another user's row
    // An insert has null old values and leaves its Id null for the server to assign. IdUser 2
    // keeps the new row inside the viewer's own set.
    m.rows.append({DeltaKind::Insert, {QVariant(), QVariant(), QVariant()}, {QVariant(), 2, 9}, {false, true, true}});
    const vlproto::ApplyResultMsg r = viewer->dm.SConnection1.ApplyUpdates(m);
    EXPECT_EQ(r.errorCount, 1);
    ASSERT_EQ(r.errors.size(), 1);
    // Rows are numbered from 0, so 1 is the second row of the delta, the foreign one.
    EXPECT_EQ(r.errors[0].row, 1);
    EXPECT_EQ(Scalar("SELECT FontSize FROM KonturViews WHERE Id = 20").toInt(), 14);
    EXPECT_EQ(Scalar("SELECT FontSize FROM KonturViews WHERE Id = 10").toInt(), 10);
    // There is one entry for each row of the delta, the refused one included, so the inserted row
    // keeps its index 2. Its id lies above 20, the highest given in SetUp.
    ASSERT_EQ(r.insertedIds.size(), 3);
    EXPECT_GT(r.insertedIds[2], 20);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM KonturViews WHERE IdUser = 2").toInt(), 2);

    // The settings texts of the own row, through the data module's dataset as the client does.
    int id = 2;
    viewer->dm.AppServer(QStringLiteral("EditUser"), {VarRef(id), 0, QString(), 0});
    TClientDataSet &ds = viewer->dm.cdsPotrSystem;
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Params")).SetAsString(QStringLiteral("{\"WorkSpace_LastIstok\":7}"));
    ds.Post();
    // Here the dataset builds the delta from the edit, which covers the path that the hand-built
    // deltas skip.
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(Scalar("SELECT Params FROM Users WHERE Id = 2").toString(), QStringLiteral("{\"WorkSpace_LastIstok\":7}"));

    // An element moves into another contour of its object that the role may edit.
    ASSERT_FALSE(admin->Call("DoQuery", {900, 1, 0, 0, 3, 1}).fault);
    // The same delta as the refused moves except for its target: contour 2 in place of 3 or 4. The
    // keys 1 and 900 are sent unflagged, as they only identify the row.
    const vlproto::ApplyResultMsg moved = admin->dm.SConnection1.ApplyUpdates(
        Delta("dspSchema", kElementFields, DeltaKind::Modify, {1, 900, 1}, {1, 900, 2}, {false, false, true}));
    EXPECT_EQ(moved.errorCount, 0);
    EXPECT_EQ(Scalar("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = 900").toInt(), 2);
}

TEST_F(ApplyFixture, NothingBeforeLogin)
{
    TestSession before(srv, TestServer::User, TestServer::Password, false);
    const QByteArray sum = DbChecksum(srv);
    // Without a login, reading throws, while the apply below reports its refusal as an error row;
    // both forms have to hold.
    EXPECT_THROW(before.dm.SConnection1.GetRecords(QStringLiteral("dspPotrSystem"), -1, true), EServerError);
    const vlproto::ApplyResultMsg r = before.dm.SConnection1.ApplyUpdates(
        Delta("dspPotrSystem", {kId, {QStringLiteral("Params"), FieldType::String}}, DeltaKind::Modify, {1, ""}, {1, "{}"}, {false, true}));
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_EQ(DbChecksum(srv), sum);
}
