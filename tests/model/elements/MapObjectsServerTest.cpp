// Free texts and roads against the stand-in server: a text saved, read back and put back by
// Cancel with all its font flags, its place and rounded rectangle; a refused save reported; a
// delete declined and accepted; a road's save and the street caption it loads.
#include "../SchemServerKit.h"
#include "MethodRegistry.h"
#include "model/TextObject.h"
#include "model/elements/MapObjects.h"
#include "platform/ClientDataSet.h"
#include "schemcore/VLColors.h"
#include "shell/server/ClientDataModul.h"

namespace {

// The three element classes live in the ObjTypes() table rather than in the fixture, so SetUp
// installs them after the base fixture is ready, and TearDown takes them out again before the base
// fixture goes.
class MapObjectsServer : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        FillColorsTable();
        InstallMapObjectClasses();
    }
    void TearDown() override
    {
        for (TObjType t : {obTxt, obDistance, obRoad})
            ObjTypes()[t].SetElemClass(nullptr);
        SchemServerFixture::TearDown();
    }
    // Add(-1) makes an object with a temporary negative id, which a successful save replaces with
    // a positive one. The caption is left at its default, so the text is valid and can be saved as
    // it is.
    TTextObject *NewText()
    {
        auto *t = static_cast<TTextObject *>(Man().Objects(obTxt)->Add(-1));
        t->SetIdLayer(1);
        t->SetPosition({412345.25, -6178123.5});
        t->SetIsReady(true);
        return t;
    }
    // Reads one column of a saved text. An SQL placeholder can stand for a value but not for a
    // column name, so the name is spliced in with arg() and only the id is bound. Pass literal
    // column names.
    QVariant Column(int id, const char *column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ? AND Tip = 1000").arg(QLatin1String(column)), {id});
    }
};

} // namespace

TEST_F(MapObjectsServer, ATextIsSavedReadBackAndPutBackByCancel)
{
    TTextObject *t = NewText();
    t->SetCaption(QStringLiteral("Насосная"));
    t->SetAngle(30);
    t->SetFontName(QStringLiteral("DejaVu Sans"));
    t->SetFontHeight(45);
    // The three bytes differ, so a mix-up of red and blue on the way to the table would show:
    // 0x123456 would come back as 0x563412.
    t->SetFontColor(0x123456);
    t->SetFontIsBold(true);
    t->SetFontIsItalic(true);
    t->SetFontIsUnderline(true);
    t->SetFontIsStrikeOut(true);
    ASSERT_TRUE(t->SaveToBase(true)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // The id must be read after the save, because the stored row is looked up by the id that the
    // save assigns.
    const int id = t->Id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Column(id, "Cod").toString(), QStringLiteral("Насосная"));
    EXPECT_DOUBLE_EQ(Column(id, "X").toDouble(), 412345.25);
    EXPECT_DOUBLE_EQ(Column(id, "Y").toDouble(), -6178123.5);
    EXPECT_DOUBLE_EQ(Column(id, "Angle").toDouble(), 30);
    EXPECT_EQ(Column(id, "FontName").toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(Column(id, "FontHeight").toDouble(), 45);
    EXPECT_EQ(Column(id, "FontColor").toInt(), 0x123456);
    for (const char *flag : {"FontBold", "FontItalic", "FontUnderline", "FontStrikeOut"})
        EXPECT_EQ(Column(id, flag).toInt(), 1) << flag;
    // The frame is stored rounded to whole numbers. YMax is compared with Bottom, as Y grows
    // downwards here.
    EXPECT_EQ(Column(id, "XMin").toInt(), RoundToInt(t->FrameRect().Left));
    EXPECT_EQ(Column(id, "YMax").toInt(), RoundToInt(t->FrameRect().Bottom));
    EXPECT_EQ(Column(id, "IdLayer").toInt(), 1);

    // Changed in memory, then put back as stored.
    t->SetCaption(QStringLiteral("Другая"));
    // Two of the four font flags are cleared, so Cancel has to bring back both of them and not
    // just the caption and the place.
    t->SetFontIsStrikeOut(false);
    t->SetFontIsBold(false);
    t->SetPosition({0, 0});
    t->Cancel();
    EXPECT_EQ(t->Caption(), QStringLiteral("Насосная"));
    EXPECT_TRUE(t->FontIsBold());
    EXPECT_TRUE(t->FontIsStrikeOut()) << "strike-out is stored with the other flags";
    EXPECT_DOUBLE_EQ(t->Xo(), 412345.25);
    // The caret ends up behind the last letter of the restored text: "Насосная" has 8 letters,
    // while the discarded "Другая" had 6.
    EXPECT_EQ(t->CursorPos(), 8);

    // A new object reading the row gets the same text.
    auto *again = static_cast<TTextObject *>(Man().Objects(obTxt)->Add(-1));
    // This data set belongs to the shared data module, so it is closed before EditTxt is called,
    // opened to be read by LoadFromBase, and closed again for the next user.
    TClientDataSet &ds = DM->cdsPotrInfo;
    ds.Close();
    int rowId = id, network = 0;
    DM->AppServer(QStringLiteral("EditTxt"), {VarRef(rowId), VarRef(network), 1});
    ds.Open();
    again->LoadFromBase(ds);
    ds.Close();
    EXPECT_EQ(again->Caption(), QStringLiteral("Насосная"));
    EXPECT_EQ(again->FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(again->FontHeight(), 45);
    EXPECT_DOUBLE_EQ(again->Angle(), 30);
    // The outline keeps its four corners when the text is turned by 30 degrees.
    EXPECT_EQ(again->Figures().vertexes.size(), 4u);
}

TEST_F(MapObjectsServer, ARefusedSaveIsReportedAndFails)
{
    // Saving goes through EditTxt, the same method the test above calls to read a row, so
    // replacing this one method is enough to make the save fail.
    srv.Run([](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("EditTxt"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Сервер занят")); });
    });
    TTextObject *t = NewText();
    EXPECT_FALSE(t->SaveToBase(true));
    // This has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes.front().contains(QStringLiteral("Сервер занят"))) << talk.Boxes.front().toStdString();
    // The id is still the temporary negative one, so the object still counts as unsaved.
    EXPECT_LT(t->Id(), 0);
}

TEST_F(MapObjectsServer, DeletingATextAsksFirst)
{
    TTextObject *t = NewText();
    ASSERT_TRUE(t->SaveToBase(true));
    const int id = t->Id();
    // The answers are used up in order: the first DeleteObj is declined and must leave the row in
    // place, the second is accepted and removes it.
    talk.Answers = {false, true};
    EXPECT_FALSE(t->DeleteObj(true));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    EXPECT_TRUE(t->DeleteObj(true));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(talk.Questions, QStringList(2, QStringLiteral("Удаление объекта \"Надпись\"! Продолжить?")));
    // The object outlives its row: DeleteObj marks it as deleted, and the pointer can still be
    // used here.
    EXPECT_TRUE(t->IsDeleted());
}

// The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for. It
// depends on the demo schematic having exactly two roads and two texts, and at least one segment.
TEST_F(MapObjectsServer, DISABLED_DemoRoadsCarryTheirStreetsAndSaveWithoutThem)
{
    Man().LoadSchem(0);
    TSchemObjectsArr *roads = Man().Objects(obRoad);
    ASSERT_NE(roads, nullptr);
    ASSERT_EQ(roads->Count(), 2);
    QStringList streets;
    for (int i = 0; i < roads->Count(); ++i)
        streets << static_cast<TRoad *>(roads->Elements(i))->StreetCap();
    // Sorted so that the comparison does not depend on the order in which the roads are loaded.
    streets.sort();
    EXPECT_EQ(streets, (QStringList{QStringLiteral("Северная"), QStringLiteral("Южная")}));
    auto *road = static_cast<TRoad *>(roads->Elements(0));
    EXPECT_DOUBLE_EQ(road->Tol(), 12);
    // A road reuses general columns of Schem: the width goes to Angle, the border colour to Color
    // and the street id to Vid, as the queries below show.
    road->SetTol(15);
    road->SetColBorder(0x00FF00);
    road->SetIdStreet(4);
    road->SetStreetCap(QStringLiteral("не пишется"));
    ASSERT_TRUE(road->SaveToBase(true)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const int id = road->Id();
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT Angle FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 15);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Color FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0x00FF00);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // The caption set above is not written by the save. It is loaded with the road for display,
    // while the street itself is stored by its id.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT StreetCap FROM RoadInfo WHERE IdObject = 1 AND Id = ?"), {id}).isNull());
    // The demo texts read their turned rows; the demo segment its length.
    TSchemObjectsArr *texts = Man().Objects(obTxt);
    ASSERT_EQ(texts->Count(), 2);
    for (int i = 0; i < texts->Count(); ++i)
        EXPECT_NE(texts->Elements(i)->Angle(), 0);
    auto *segment = static_cast<TDistance *>(Man().Objects(obDistance)->Elements(0));
    EXPECT_FALSE(segment->DistCaption().isEmpty());
}
