// Print templates and stored blocks against the stand-in server: the PrintShablons calls of
// saving and loading, the stored text, refusals and damaged records, and the template dialogs.
#include "PrintTemplateTestKit.h"
#include "TestDM.h"
#include "ExternalTool.h"
#include "MethodCallLog.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/template/VLPrintTemplateOpenPSBlock.h"
#include "print/template/VLPrintTemplateOpenShablon.h"
#include "print/template/VLPrintTemplateSavePSBlock.h"
#include "print/template/VLPrintTemplateGeometryBlock.h"
#include "print/template/VLPrintTemplateLineBlock.h"
#include "print/template/VLPrintTemplatePictureBlock.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "print/template/VLPrintTemplateTextBlock.h"
#include "shell/dialogs/RequestForm.h"
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

namespace {

// A designer that names a new template in its page parameters dialog.
class TSavingDesigner : public TRecordingDesigner
{
public:
    // Save calls this for a template that has no ID yet. Setting the caption here stands for the
    // user filling in the dialog, and the counter shows whether a later save asks again.
    void tbParamsClick() override
    {
        ++ParamsDialogs;
        if (Shablon)
            Shablon->SetCaption(NameGiven);
    }
    // Null until the fixture's constructor sets it, because the designer has to exist before the
    // document that is built on it.
    TPrintShablon *Shablon = nullptr;
    QString NameGiven = QStringLiteral("Лист сети");
    int ParamsDialogs = 0;
};

// Each test gets its own server, designer and document. Messages and questions go into lists
// instead of windows, and calls holds the logged PrintShablons calls with their arguments, so a
// test can check both what the user is told and what the server is asked.
class PrintShablonServer : public ::testing::Test
{
protected:
    PrintShablonServer() : pin(96), S(&D) { D.Shablon = &S; }
    void SetUp() override
    {
        MessageHook = [this](const QString &m) { messages << m; };
        // The answer is read when the question comes, so a test may switch it between two clicks.
        RequestHook = [this](const QString &q, bool, bool) {
            questions << q;
            return answer;
        };
        // The connection comes before the log, and both before a test body runs, so calls begins
        // empty of anything but the test's own requests.
        ConnectTestDM(srv);
        LogMethodCalls(srv, {"PrintShablons"}, calls);
    }
    void TearDown() override
    {
        // Both hooks capture this, so they must be cleared before the fixture goes; a message
        // shown later would otherwise call into a destroyed object.
        MessageHook = nullptr;
        RequestHook = nullptr;
        // TearDown runs before the members are destroyed, so the data module goes while the server
        // it is connected to still exists. The global is then set to null, so that no deleted
        // module stays reachable through it.
        delete DM;
        DM = nullptr;
    }
    // Reads the stored text straight from the table, past the loading code under test. The table
    // name is put into the text because SQL cannot bind it, while the id is bound. Missing or
    // damaged JSON gives an empty object, so a later value check fails instead of crashing.
    QJsonObject StoredParams(const char *Table, int Id)
    {
        return QJsonDocument::fromJson(
                   srv.Scalar(QStringLiteral("SELECT Params FROM %1 WHERE Id = ?").arg(QLatin1String(Table)), {Id}).toString().toUtf8())
            .object();
    }

    TPinnedPpi pin;
    // The seeded data brings a demo template and one stored block, so tests that count rows delete
    // these first or reckon with them.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TSavingDesigner D;
    TPrintShablon S;
    QStringList messages;
    QStringList questions;
    QStringList calls;
    bool answer = true;
};

} // namespace

TEST_F(PrintShablonServer, SavingANewTemplateAsksForThePageFirstThenRewritesItsRecord)
{
    S.SetOrientation(1);
    // Differs from the default of 5 mm on purpose: the loaded document must still show 5, which
    // proves that the step is not stored.
    S.SetGridStepMM(10);
    S.color = 0x00FF00;
    S.Save();
    ASSERT_GT(S.ID, 0);
    EXPECT_EQ(D.ParamsDialogs, 1);
    EXPECT_EQ(S.Caption(), QStringLiteral("Лист сети"));
    S.SetCaption(QStringLiteral("Лист сети 2"));
    S.Save();
    EXPECT_EQ(D.ParamsDialogs, 1) << "a stored template is not asked for again";
    // The new template goes out under id 0. The second save carries the id the server gave, so it
    // rewrites that record and adds no other.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("PrintShablons(0,2)"), QStringLiteral("PrintShablons(%1,3)").arg(S.ID)}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(D.PropsFills, 0) << "the inspector shows the document's list again";
    // What an independent reader finds in the database.
    const auto out = RunExternalTool(QStringLiteral("sqlite3"),
                                     {srv.DatabasePath(), QStringLiteral("SELECT Id || '|' || Caption || '|' || IdUser FROM PrintShablons "
                                                                         "WHERE Id = %1").arg(S.ID)},
                                     QString());
    // The outside reader is optional: where the sqlite3 tool gives no result, this check is
    // skipped and the rest still runs.
    if (out)
        EXPECT_EQ(out->trimmed(), QStringLiteral("%1|Лист сети 2|1").arg(S.ID));
    const QJsonObject o = StoredParams("PrintShablons", S.ID);
    // Orientation 1 exchanged the sides of the 210 by 297 sheet, and the exchanged sides are what
    // is stored.
    EXPECT_EQ(o.value(QLatin1String("width")).toDouble(), 297);
    EXPECT_EQ(o.value(QLatin1String("height")).toDouble(), 210);
    EXPECT_EQ(o.value(QLatin1String("orientation")).toInt(), 1);
    EXPECT_EQ(o.value(QLatin1String("color")).toInt(), 0x00FF00);
    EXPECT_EQ(o.value(QLatin1String("leftIndentMargin")).toDouble(), 5);
    EXPECT_TRUE(o.value(QLatin1String("Frame")).isObject());
    // The name has its own column, so it is not repeated in the text, and a template without
    // blocks has no blocks member at all.
    for (const char *absent : {"blocks", "name", "Caption", "format", "grid", "GridStep", "Id"})
        EXPECT_FALSE(o.contains(QLatin1String(absent))) << absent;
    // The text is stored in the compact form, on one line.
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT Params FROM PrintShablons WHERE Id = ?"), {S.ID}).toString().contains(QLatin1Char('\n')));

    // Loading into a portrait document with a 5 mm grid.
    calls.clear();
    TRecordingDesigner d2;
    TPrintShablon back(&d2);
    back.Load(S.ID);
    EXPECT_EQ(calls, QStringList{QStringLiteral("PrintShablons(%1,3)").arg(S.ID)});
    EXPECT_EQ(back.ID, S.ID);
    EXPECT_EQ(back.Caption(), QStringLiteral("Лист сети 2"));
    // The sides arrive already exchanged, so loading must set the orientation without turning the
    // sheet a second time; the next check would then show 210 by 297.
    EXPECT_EQ(back.Orientation(), 1);
    EXPECT_EQ(std::pair(back.SizeFieldXMM(), back.SizeFieldYMM()), std::pair(297, 210));
    EXPECT_EQ(back.GridStepMM(), 5) << "the grid step is not stored";
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(back.color, 0x00FF00);
    // Equal in spite of the different grid steps, because the step is not part of the JSON.
    EXPECT_EQ(back.AsJSON(), S.AsJSON());
}

TEST_F(PrintShablonServer, BlocksTravelInTheTemplateInListOrder)
{
    // The corners are given in millimetres and converted, since blocks hold screen units at the
    // pinned resolution.
    TPrintBlock *b1 = S.createBlock(tpSchemBlock, {MMToPix(20), MMToPix(30)}, {MMToPix(120), MMToPix(90)}, false);
    auto *b2 = static_cast<TPrintSchemBlock *>(S.createBlock(tpSchemBlock, {MMToPix(50), MMToPix(40)}, {MMToPix(80), MMToPix(60)}, false));
    b1->SetCaption(QStringLiteral("Обзор"));
    // The two blocks are of one kind, so different captions, scales and offsets are what shows
    // that each came back at its own index.
    b2->scale = 500;
    b2->deltaX = -77;
    S.Save();
    TRecordingDesigner d2;
    TPrintShablon back(&d2);
    back.Load(S.ID);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.GetBlock(0)->Caption(), QStringLiteral("Обзор"));
    auto *r2 = dynamic_cast<TPrintSchemBlock *>(back.GetBlock(1));
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(std::pair(r2->scale, r2->deltaX), std::pair(500, -77));
    // Loading also fills the designer's structure tree, with one entry for each block.
    EXPECT_EQ(d2.Structure.size(), 2u);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PrintShablonServer, ARefusedApplyAndDamagedRecordsAreToldInRussian)
{
    S.Save();
    ASSERT_GT(S.ID, 0);
    // The trigger refuses updates but not inserts. It is made after the first save, so the record
    // exists and the second save, an update, is the one that fails.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseTemplates BEFORE UPDATE ON PrintShablons BEGIN SELECT RAISE(ABORT, 'no'); END"));
    S.SetCaption(QStringLiteral("Другое"));
    S.Save();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка сохранения")});
    EXPECT_GT(S.ID, 0) << "the id the server gave stays";
    srv.Exec(QStringLiteral("DROP TRIGGER RefuseTemplates"));
    // A damaged text: what was read stays.
    messages.clear();
    // The JSON breaks off after its first member, while the caption in its own column is whole.
    // The load therefore reports an error but still sets the id and the name.
    srv.Exec(QStringLiteral("INSERT INTO PrintShablons (Id, Caption, Params, IdUser) VALUES (900, 'Сломанный', '{\"width\":100,', 1)"));
    TRecordingDesigner d2;
    TPrintShablon t(&d2);
    t.Load(900);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!")});
    EXPECT_EQ(t.ID, 900);
    EXPECT_EQ(t.Caption(), QStringLiteral("Сломанный"));
    messages.clear();
    t.Load(123456);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!")}) << "no such template";
}

TEST_F(PrintShablonServer, StoredBlocksKeepTheirNameAndLandAtTheCorner)
{
    // The margins differ from each other and from the default, so a block landing at the wrong
    // corner or with exchanged axes would show.
    S.SetLeftMarginMM(12);
    S.SetTopMarginMM(8);
    auto *b = static_cast<TPrintSchemBlock *>(S.createBlock(tpSchemBlock, {200, 200}, {300, 260}, false));
    b->scale = 3000;
    // SaveBlock works on the active block, which is the one just created. The first save gives it
    // an ID, and the second call carries that ID.
    S.SaveBlock(QStringLiteral("Квартал"));
    ASSERT_GT(b->ID, 0);
    S.SaveBlock(QStringLiteral("Другое имя"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("PrintShablons(10,12)"), QStringLiteral("PrintShablons(%1,13)").arg(b->ID)}));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption || '|' || Tip FROM PrintBlocks WHERE Id = ?"), {b->ID}).toString(),
              QStringLiteral("Квартал|1"))
        << "a stored block saved under a new name keeps its stored name";
    EXPECT_EQ(StoredParams("PrintBlocks", b->ID).value(QLatin1String("Scale")).toInt(), 3000);
    // Loading into a fresh empty block of the stored kind.
    calls.clear();
    // A new block becomes active, and LoadBlock reads the record into the active block; without
    // this line it would overwrite b.
    TPrintBlock *fresh = S.createBlock(tpSchemBlock, {0, 0}, {1, 1}, true);
    S.LoadBlock(b->ID);
    EXPECT_EQ(calls, QStringList{QStringLiteral("PrintShablons(%1,13)").arg(b->ID)});
    EXPECT_EQ(fresh->ID, b->ID);
    EXPECT_EQ(fresh->Caption(), QStringLiteral("Квартал"));
    EXPECT_EQ(static_cast<TPrintSchemBlock *>(fresh)->scale, 3000);
    // The corner is the page margin in whole units: 12 mm is 45.35 pixels and becomes 45, and 8 mm
    // is 30.24 and becomes 30. The position of the saved block, (200, 200), is not used.
    EXPECT_NEAR(fresh->point1.X, RoundToInt(MMToPix(12)), 1e-9);
    EXPECT_NEAR(fresh->point1.Y, RoundToInt(MMToPix(8)), 1e-9);
    // Corners are stored in hundredths of a millimetre. Each may be off by 0.005 mm, about 0.019
    // pixels, so the width of two corners stays within 0.05.
    EXPECT_NEAR(fresh->Width(), 100, 0.05);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    messages.clear();
    S.LoadBlock(654321);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка загрузки!")});
}

TEST_F(PrintShablonServer, TheDemoTemplateOpensWithItsSchematicBlockAndFrame)
{
    // The id is looked up by name, since the seeding decides it. A missing template would read as
    // 0 and stop the test at the next line.
    const int id = srv.Scalar(QStringLiteral("SELECT Id FROM PrintShablons WHERE Caption = 'Схема сети (демо)'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PrintBlocks")).toInt(), 1);
    S.Load(id);
    EXPECT_EQ(S.Orientation(), 1);
    EXPECT_EQ(std::pair(S.SizeFieldXMM(), S.SizeFieldYMM()), std::pair(297, 210));
    ASSERT_GE(S.count(), 1);
    // The schematic block is first in the list and so at the back, with the title drawn over it.
    auto *schem = dynamic_cast<TPrintSchemBlock *>(S.GetBlock(0));
    ASSERT_NE(schem, nullptr);
    EXPECT_EQ(schem->scale, 8000);
    EXPECT_TRUE(S.IsFrameLeft() && S.IsFrameBottom());
    EXPECT_EQ(S.FrameLineType(), 0);
    ASSERT_EQ(S.count(), 2);
    auto *title = dynamic_cast<TPrintTextBlock *>(S.GetBlock(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), QStringLiteral("Схема тепловой сети"));
    EXPECT_TRUE(title->Bold());
    EXPECT_EQ(std::pair(title->TopMM(), RoundToInt(PixToMM(title->point2.Y))), std::pair(2, 22)) << "the stored corners";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(PrintShablonServer, OneBlockOfEveryKindComesBackUnchanged)
{
    auto *text = static_cast<TPrintTextBlock *>(S.createBlock(tpTextBlock, {60, 40}, {400, 90}, true));
    text->SetText(QStringLiteral("Ведомость «колодцев»"));
    // Automatic height is switched off so that the block keeps the corners it was given and the
    // font height set next is the test's own.
    text->SetAutoHeight(false);
    text->SetFontHeightMM(9);
    text->SetVertically(1);
    text->SetTransparent(false);
    auto *pic = static_cast<TPrintPictureBlock *>(S.createBlock(tpPictureBlock, {60, 100}, {160, 200}, true));
    // Each pixel has its own colour and the sides differ, so a picture that comes back mirrored,
    // turned or with exchanged colour channels is not equal.
    QImage img(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            img.setPixel(x, y, qRgb(x * 36, y * 50, 0x98));
    pic->SetBitmap(img);
    pic->SetRatio(true);
    auto *geo = static_cast<TPrintGeometryBlock *>(S.createBlock(tpGeometryBlock, {200, 100}, {300, 180}, true));
    geo->SetTypeFigure(1);
    geo->SetTypeLine(2);
    geo->SetLineWidthMM(1.25);
    auto *line = static_cast<TPrintLineBlock *>(S.createBlock(tpLine, {60, 220}, {400, 220}, true));
    line->SetBoldMM(0.8);
    line->SetColor(0x0000FF);
    auto *schem = static_cast<TPrintSchemBlock *>(S.createBlock(tpSchemBlock, {420, 40}, {700, 300}, true));
    schem->scale = 2000;
    S.SetactiveBlock(nullptr);
    // The geometry block is wrapped in a group block to cover that kind as well. It moves to the
    // group, so the document's list is shorter than the number of blocks created; the checks below
    // therefore use S.count().
    S.SetGroup(std::make_unique<TPrintGroup>(&S));
    S.Group()->Add(geo);
    S.PutInGroup();
    S.Save();
    ASSERT_GT(S.ID, 0);
    const QJsonArray stored = StoredParams("PrintShablons", S.ID).value(QLatin1String("blocks")).toArray();
    ASSERT_EQ(stored.size(), S.count());

    TRecordingDesigner d2;
    TPrintShablon back(&d2);
    back.Load(S.ID);
    ASSERT_EQ(back.count(), S.count());
    for (int i = 0; i < S.count(); ++i) {
        const QJsonObject want = S.GetBlock(i)->AsJSON(), got = back.GetBlock(i)->AsJSON();
        SCOPED_TRACE(want.value(QLatin1String("Type")).toString().toStdString());
        EXPECT_EQ(back.GetBlock(i)->typeBlock, S.GetBlock(i)->typeBlock);
        // The member names are compared first, because the loop below would not notice a member
        // that only the loaded block has.
        EXPECT_EQ(got.keys(), want.keys());
        for (const QString &k : want.keys())
            EXPECT_EQ(got.value(k), want.value(k)) << k.toStdString();
        // The record is compared with the document too, so a loss on saving can be told from a
        // loss on loading.
        EXPECT_EQ(stored.at(i).toObject(), want) << "as stored";
    }
    // The picture is still at index 1, since grouping took a block from behind it. Both images are
    // brought to one pixel format, so that the comparison is about the colours.
    EXPECT_EQ(static_cast<TPrintPictureBlock *>(back.GetBlock(1))->Bitmap().convertToFormat(QImage::Format_RGB32), img);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// --- Dialogs ---------------------------------------------------------------------------------

TEST_F(PrintShablonServer, TheOpenDialogChoosesTheFirstAndDeletesAfterAQuestion)
{
    srv.Exec(QStringLiteral("DELETE FROM PrintShablons"));
    // The ids run against the alphabet, so the first item shows that the list is ordered by name
    // and not by id.
    srv.Exec(QStringLiteral("INSERT INTO PrintShablons (Id, Caption, IdUser) VALUES (31, 'Б-лист', 1), (32, 'А-лист', 1)"));
    TPrintOpenShablon dlg(nullptr);
    dlg.FormShow();
    ASSERT_EQ(dlg.CaptionCB->count(), 2);
    EXPECT_EQ(dlg.CaptionCB->currentText(), QStringLiteral("А-лист")) << "the first item is chosen";
    // A refused question must leave both the list and the table as they were, though the question
    // itself is counted.
    answer = false;
    dlg.DeleteBtnClick();
    EXPECT_EQ(dlg.CaptionCB->count(), 2);
    answer = true;
    dlg.DeleteBtnClick();
    // Deleting again with no further click in the list works because the dialog chooses a
    // remaining item after a deletion.
    dlg.DeleteBtnClick();
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(questions.front(), QStringLiteral("Удаление текущей записи. Продолжить?"));
    EXPECT_EQ(dlg.CaptionCB->count(), 0);
    EXPECT_EQ(dlg.CaptionCB->currentIndex(), -1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PrintShablons")).toInt(), 0);
    dlg.OpenBtnClick();
    EXPECT_EQ(dlg.Id, 0) << "nothing chosen, nothing opened";
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    srv.Exec(QStringLiteral("INSERT INTO PrintShablons (Id, Caption, IdUser) VALUES (33, 'В-лист', 1)"));
    // FormShow reads the table again, which is how the record added behind the dialog's back gets
    // into the list and is chosen.
    dlg.FormShow();
    dlg.OpenBtnClick();
    EXPECT_EQ(dlg.Id, 33);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(PrintShablonServer, TheOpenBlockGridShowsKindsSortsAndDeletes)
{
    srv.Exec(QStringLiteral("DELETE FROM PrintBlocks"));
    // The kind 9 is unknown to the program. Its row must still be listed, with an empty kind, so
    // that the user can see and delete it.
    srv.Exec(QStringLiteral("INSERT INTO PrintBlocks (Id, Caption, Tip, IdUser) VALUES (41, 'Фигура', 4, 1), (42, 'Схема', 1, 1), "
                            "(43, 'Неведомый', 9, 1)"));
    TPrintOpenBlockForm dlg(nullptr);
    dlg.FillGrid();
    TTreeGrid *g = dlg.blockVST;
    ASSERT_EQ(g->TopCount(), 3);
    QStringList kinds;
    for (int i = 0; i < g->TopCount(); ++i)
        kinds << g->Text(g->TopNode(i), 0) + QLatin1Char(':') + g->Text(g->TopNode(i), 1);
    // The rows come sorted by name, not in the order of their ids.
    EXPECT_EQ(kinds, (QStringList{"Неведомый:", "Схема:Схема", "Фигура:Геометрия"}));
    // A header click sorts descending first, again ascending.
    g->SortTree(0, g->FirstSortOrder);
    EXPECT_EQ(g->Text(g->TopNode(0), 0), QStringLiteral("Фигура"));
    g->SortTree(0, Qt::AscendingOrder);
    EXPECT_EQ(g->Text(g->TopNode(0), 0), QStringLiteral("Неведомый"));
    dlg.btnOpenClick();
    EXPECT_EQ(dlg.Id, 0) << "no focused row";
    // Both buttons work on the focused row, so the row is set by its id and does not depend on the
    // sorting done above.
    g->SetFocusedNode(g->FindById(42));
    dlg.DelBtnClick();
    EXPECT_EQ(g->TopCount(), 2);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PrintBlocks WHERE Id = 42")).toInt(), 0);
    g->SetFocusedNode(g->FindById(41));
    dlg.btnOpenClick();
    // The dialog hands back the kind together with the id, so its caller can make a block of the
    // right kind before loading the record.
    EXPECT_EQ(std::pair(dlg.Id, dlg.typeBlock), std::pair(41, 4));
}

TEST_F(PrintShablonServer, TheSaveBlockDialogOffersTheBlocksCaption)
{
    TPrintBlock *b = S.createBlock(tpSchemBlock, {10, 10}, {50, 50}, false);
    TPrintSaveBlockForm dlg(&S, nullptr);
    // This is the form's own text, shown until FormShow replaces it with the caption of the
    // document's active block.
    EXPECT_EQ(dlg.edName->text(), QStringLiteral("Новый блок"));
    dlg.FormShow();
    EXPECT_EQ(dlg.edName->text(), QStringLiteral("Схема")) << "a blank caption reads as the kind's";
    b->SetCaption(QStringLiteral("Узел"));
    dlg.FormShow();
    // The edited text goes into the dialog's Caption on saving, so the caller gets what the user
    // typed and not the block's old name.
    dlg.edName->setText(QStringLiteral("Узел 2"));
    dlg.btnSaveClick();
    EXPECT_EQ(dlg.Caption, QStringLiteral("Узел 2"));
}
