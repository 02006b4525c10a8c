// Access levels by key, level, base object and view-only contour.
#include "TestDM.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <gtest/gtest.h>

namespace {
struct AccFixture : ::testing::Test
{
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("DELETE FROM AccRules WHERE IdRole = 1");
            e.Db().Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES "
                        "(1, 'Spravochnik_Prin', 0, 2), (1, 'SPRAVOCHNIK_OTVET', 0, 1), (1, 'Dat_Potr_Caption', 1, 2),"
                        "(1, 'Dat_Obj_Edit', 0, 2), (1, 'fn_Edit', 1, 2), (1, 'Spravochnik_Nazn', 0, 0)");
            e.Db().Exec("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (2, 1, 1), (3, 1, 0)");
        });
        ConnectTestDM(srv);
        CurrObjectId = 1;
        CurrRoleId = 1;
    }
    void TearDown() override
    {
        delete DM;
        DM = nullptr;
        AccRules.clear();
        VeiwKonturs.items.clear();
    }
    TestServer srv;
};
} // namespace

TEST_F(AccFixture, LevelsByKeyBaseObjectAndContour)
{
    VeiwKonturs.Load(0);
    EXPECT_EQ(VeiwKonturs.items, (QVector<qint32>{2}));
    struct Case { bool baseEdit, isBase; const char *key; int kontur; int expected; };
    const Case cases[] = {
        // a variant (or base editing allowed): levels as stored, lowered inside view-only contours
        {false, false, "Spravochnik_Prin", 0, 2},
        {false, false, "spravochnik_otvet", 0, 1},
        {false, false, "Spravochnik_Nazn", 0, 0},
        {false, false, "Unknown_Key", 0, 0},
        {false, false, "read", 0, 1},
        {false, false, "Dat_Potr_Caption", 2, 1},  // view-only contour, rule checks contours
        {false, false, "Dat_Potr_Caption", 3, 2},  // editable contour
        {false, false, "Dat_Potr_Caption", 0, 2},  // no contour given
        {false, false, "Spravochnik_Prin", 2, 2},  // rule does not check contours
        {true, true, "Spravochnik_Prin", 0, 2},
        {true, true, "fn_Edit", 2, 1},
        // a base object without base editing: read-only except the three object keys
        {false, true, "Spravochnik_Prin", 0, 1},
        {false, true, "spravochnik_otvet", 0, 1},
        {false, true, "Spravochnik_Nazn", 0, 0},
        {false, true, "Dat_Obj_Edit", 0, 2},
        {false, true, "fn_Edit", 3, 1},
    };
    for (const Case &c : cases) {
        BaseEditAllowed = c.baseEdit;
        IsBaseObject = c.isBase;
        LoadAccRules();
        EXPECT_EQ(GetAccType(QString::fromLatin1(c.key), c.kontur), c.expected)
            << c.key << " contour " << c.kontur << " baseEdit " << c.baseEdit << " base " << c.isBase;
    }
    BaseEditAllowed = false;
    IsBaseObject = true;
}

TEST_F(AccFixture, AnUnreadableViewOnlyListIsAnError)
{
    // Skipping the bad part would give full access inside a contour meant to be view-only.
    QString list = QStringLiteral("4,2x,3");
    srv.Run([&](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("Konturs"), [list](MethodContext &c) -> QVariant {
            c.Set(3, list);
            return QVariant();
        });
    });
    EXPECT_THROW(VeiwKonturs.Load(0), ETextError);
}
