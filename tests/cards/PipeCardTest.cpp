// The pipe card's pieces apart from a window: the material filter and diameter captions, the node
// captions, the heat-loss request and its result texts, the local-resistance calculator's list
// text and total against the stand-in server.
#include "CardKit.h"
#include "ExternalTool.h"
#include "UserTalk.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/pipe/PipeDat.h"
#include "cards/pipe/SKMSCalc.h"
#include "cards/pipe/UchDam.h"
#include "ModalDriver.h"
#include "refbooks/RefBooksInstall.h"
#include <QToolButton>
#include "print/PageOutput.h"
#include "print/TableReport.h"
#include "print/report/VLReportShablon.h"
#include <QTemporaryDir>
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(PipeCardLists, MaterialsOfferedByTheirNetworkBases)
{
    // The list of bases is closed by '#' on both sides. "#10#" must not pass for base 1, so a
    // plain search for the digit would not do. A list that names no base, "##" or empty, is
    // offered everywhere, and a part that is not a number does not spoil the rest.
    const struct
    {
        const char *fav;
        // With the filter off the list is not consulted, so "#0#" is offered on base 1 as well.
        bool filter;
        bool offered;   // on base 1
    } cases[] = {{"#0#", true, false}, {"#0#1#", true, true}, {"##", true, true}, {"", true, true}, {"#0#", false, true},
                 {"#10#", true, false}, {"#x#1#", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fav);
        EXPECT_EQ(TMaterDiamLists::MaterialOffered(QString::fromLatin1(c.fav), 1, c.filter), c.offered);
    }
}

TEST(PipeCardLists, DiameterCaptionsByTheSecondFigureSetting)
{
    // A default-constructed QLocale is a copy of the current default. It is put back at the end,
    // because the default is shared by the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    TDiamRow r;
    // The first figure follows the kind: 100 for kinds 0 and 1, 108 for kind 2. The 7 appears in
    // none of the expected captions.
    r.D = {7, 100, 100, 108};
    r.Stenka = 4;
    r.DiamIsol = 200;
    const struct
    {
        int kind, dopParam, dopDiam;
        // With dopParam 0 the wall follows, "100 x 4" and label "c". With 1 a second diameter
        // follows, picked by dopDiam: 2 gives 108 and 3 the insulation's 200, both labelled "н".
        // With 5 there is no second figure.
        const char *text, *label;
    } cases[] = {{0, 0, 0, "100 x 4", "c"}, {2, 0, 0, "108 x 4", "c"},  {0, 1, 0, "100 / 100", "в"}, {0, 1, 1, "100 / 100", "у"},
                 {1, 1, 2, "100 / 108", "н"}, {0, 1, 3, "100 / 200", "н"}, {2, 5, 0, "108", "прежний"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The label is passed in and out. Its starting text lets the last case show that a caption
        // without a second figure leaves it untouched.
        QString label = QStringLiteral("прежний");
        EXPECT_EQ(TMaterDiamLists::DiamCaption(r, c.kind, c.dopParam, c.dopDiam, label), QString::fromUtf8(c.text));
        EXPECT_EQ(label, QString::fromUtf8(c.label));
    }
    QLocale::setDefault(saved);
}

TEST(PipeCardNodes, NodeCaptionsByTheNodesKind)
{
    // A node with SchemID 0 has no caption even when a code is present. For kinds 14, 73 and 10
    // the sign of the node number tells the side, 17 giving "[вх]" and -17 "[вых]". Kinds 3 and 71
    // get no ending, not even for -9.
    const struct
    {
        int schemId, tip, node;
        const char *cod;
        const char *caption;
    } cases[] = {{0, 3, 5, "ТК-1", ""},          {12, 3, 12, "ТК-1", "ТК-1"},      {17, 14, 17, "УУ-1", "УУ-1[вх]"},
                 {17, 14, -17, "УУ-1", "УУ-1[вых]"}, {30, 73, -30, "ПНС", "ПНС[вых]"}, {40, 10, 40, "З-1", "З-1[вх]"},
                 {9, 71, -9, "Котельная", "Котельная"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        const QVariantMap row{{QStringLiteral("SchemID_NU"), c.schemId}, {QStringLiteral("Tip_NU"), c.tip},
                              {QStringLiteral("Cod_NU"), QString::fromUtf8(c.cod)}};
        // A missing column is answered with nullopt, which differs from a column that is present
        // but empty. The row here has no address columns, as a query without them would.
        auto field = [&](const QString &n) -> std::optional<QVariant> {
            if (!row.contains(n))
                return std::nullopt;
            return row.value(n);
        };
        EXPECT_EQ(TEdgeCardNodes::NodeCaption(field, QStringLiteral("_NU"), c.node), QString::fromUtf8(c.caption));
    }
    // A consumer by its address.
    const QVariantMap potr{{QStringLiteral("SchemID_KU"), 3},          {QStringLiteral("Tip_KU"), 1},
                           {QStringLiteral("Cod_KU"), QString()},      {QStringLiteral("ShortCap_KU"), QStringLiteral(" Северная ")},
                           {QStringLiteral("Number_KU"), QStringLiteral("1")}};
    auto field = [&](const QString &n) -> std::optional<QVariant> { return potr.contains(n) ? std::optional(potr.value(n)) : std::nullopt; };
    // The code is empty, so the caption has to come from the address. Only the street is looked
    // for, which leaves the exact layout of the address open.
    EXPECT_TRUE(TEdgeCardNodes::NodeCaption(field, QStringLiteral("_KU"), 3).contains(QStringLiteral("Северная")));
}

TEST(PipeCardLosses, ResultCodesGiveTheirTexts)
{
    EXPECT_EQ(TPipeDatForm::LossCodeText(1), QStringLiteral("Не удалось вычислить расчетные тепловые потери!"));
    EXPECT_EQ(TPipeDatForm::LossCodeText(10), QStringLiteral("Не удалось вычислить нормативные тепловые потери!"));
    EXPECT_EQ(TPipeDatForm::LossCodeText(11), QStringLiteral("Не удалось вычислить тепловые потери!"));
    EXPECT_EQ(TPipeDatForm::LossCodeText(50), QStringLiteral("Для данного диаметра трубопровода нет данных в таблице нормативных тепловых потерь!"));
    // Codes without a text, here 0 and 2, give an empty string, so a caller can tell from the text
    // whether there is anything to say.
    EXPECT_TRUE(TPipeDatForm::LossCodeText(0).isEmpty());
    EXPECT_TRUE(TPipeDatForm::LossCodeText(2).isEmpty());
}

TEST(PipeCardLosses, TheRequestKeepsItsKeyOrderAndPointNumbersInEveryLocale)
{
    // Checked before any global is changed, so a skipped run has nothing to put back.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const QLocale saved;
    // Both numbers have a fraction, so a decimal comma from the Russian locale would show up at
    // once as broken JSON.
    ParamSet.TeploPoteri.TempVozdPomezh = 18.5;
    ParamSet.TeploPoteri.DolMasRash = 0.25;
    for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        SCOPED_TRACE(l.name().toStdString());
        QLocale::setDefault(l);
        const QString json = TPipeDatForm::LossRequestJson(42);
        // A real JSON reader checks the request instead of a text comparison. Python dictionaries
        // keep the order of insertion, so the joined keys come out in the order in which they
        // stand in the text.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"), QStringLiteral("import json, sys\nd = json.loads(sys.stdin.read())\n"
                                                                                  "print(','.join(d.keys()))\nprint(d['TempPomesch'], d['B'], d['Pipes'])")},
                                            json);
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python") << json.toStdString();
        const QStringList lines = py->Out.trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QStringLiteral("CurrTemp,IsSetTemp,UsredTempVozduh,UsredTempGrunt,TempPomesch,TempPodval,DefYear,"
                                                 "WithRashod,TempHV,B,KUtech,TemperP,TemperO,KolChasov,NeedSys,NeedVirtual,Pipes"));
        // The settings arrive under other names: TempVozdPomezh as TempPomesch and DolMasRash as
        // B. The 42 is the argument of the call and lands in Pipes.
        EXPECT_EQ(lines.value(1), QStringLiteral("18.5 0.25 42"));
    }
    QLocale::setDefault(saved);
    // ParamSet is global, so it is set back to its defaults for the tests that follow.
    ParamSet = TParamSet();
}

class SKMSCalc : public CardFixture
{
};

TEST_F(SKMSCalc, ListTextAndTotalWhicheverSeparatorTheCoefficientsWereTypedWith)
{
    // The table is emptied first, so the totals depend only on the rows inserted here.
    srv.Exec(QStringLiteral("DELETE FROM SKMS"));
    // The coefficients are stored as text, one with a point and one with a comma, and both have to
    // be read under either locale.
    srv.Exec(QStringLiteral("INSERT INTO SKMS (Id, Cap, KMS) VALUES (5, 'Отвод', '0.5'), (7, 'Задвижка', '0'), (9, 'Тройник', '1,2')"));
    for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        SCOPED_TRACE(l.name().toStdString());
        QLocale::setDefault(l);
        // For "5=2, 9=1" the total is 0.5 * 2 + 1.2 * 1 = 2.2. The result follows the order of the
        // rows, not of the input, so "9=1,5=2" gives the same text. The unknown id 4 and counts of
        // 0 drop out, while "7=4" stays in the list although its coefficient 0 adds nothing.
        const struct
        {
            const char *in, *out;
            double total;
        } cases[] = {{"5=2, 9=1", "5=2, 9=1", 2.2}, {"9=1,5=2", "5=2, 9=1", 2.2}, {"", "", 0}, {"4=3", "", 0}, {"5=0, 9=0", "", 0},
                     {"7=4", "7=4", 0}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.in);
            TSKMSCalcForm calc(nullptr);
            calc.FromString(QString::fromLatin1(c.in));
            EXPECT_EQ(calc.ToString(), QString::fromLatin1(c.out));
            // Fifteen significant digits hide the tail of binary fractions, and the separator
            // follows the locale of the turn: "2,2" in Russian and "2.2" in C.
            EXPECT_EQ(calc.ItogEdit->text(), l.toString(c.total, 'g', 15));
        }
    }
    // The loop ends on the C locale, so Russian is set as the default after it.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

TEST_F(SKMSCalc, AStoredCoefficientThatCannotBeReadIsShownAndNothingIsWritten)
{
    srv.Exec(QStringLiteral("DELETE FROM SKMS"));
    // '1-2' is made of characters that a coefficient edit accepts and still is not a number.
    srv.Exec(QStringLiteral("INSERT INTO SKMS (Id, Cap, KMS) VALUES (5, 'Отвод', '0.5'), (6, 'Испорченная', '1-2')"));
    TUserTalk talk;
    TSKMSCalcForm calc(nullptr);
    calc.FromString(QStringLiteral("5=2, 6=1"));
    // Only the readable row counts, 0.5 * 2 = 1. The broken one neither stops the sum nor adds to
    // it.
    EXPECT_EQ(calc.ItogEdit->text(), QLocale().toString(1.0));
    calc.OkBtnClick();
    // OK must not finish the dialog with result 6 while a coefficient is unreadable. The message
    // names the row by its caption, so the user can find it.
    EXPECT_NE(calc.result(), 6);
    ASSERT_FALSE(talk.Boxes.isEmpty());
    EXPECT_TRUE(talk.Boxes.last().contains(QStringLiteral("\"Испорченная\""))) << talk.Boxes.last().toStdString();
}

TEST_F(SKMSCalc, InPlaceEditsStoreChangesRefuseNonNumbersAndEscCallsNothing)
{
    srv.Exec(QStringLiteral("DELETE FROM SKMS"));
    srv.Exec(QStringLiteral("INSERT INTO SKMS (Id, Cap, KMS) VALUES (5, 'Отвод', '0.5')"));
    // Each check below expects just the calls made since the previous Log(). The number after the
    // table name shows the action: 0 when the list is loaded, 1 for an added row, 2 for a changed
    // one and 3 for a deleted one.
    LogCalls({{"SKMS", 3}});
    TUserTalk talk;
    TSKMSCalcForm calc(nullptr);
    calc.show();
    // The rows are loaded when the form is shown, with a single call, so Rows may be used only
    // after show().
    EXPECT_EQ(Log(), QStringList{"SKMS 0"});
    ASSERT_EQ(calc.Rows.size(), 1);
    QLineEdit *koef = calc.Rows[0].KoefEdit;
    // Without full access a double click opens nothing.
    calc.CanEdit = false;
    // The edits are read-only at rest and a double click opens them. With CanEdit off the same
    // double click leaves the edit read-only.
    QTest::mouseDClick(koef, Qt::LeftButton);
    EXPECT_TRUE(koef->isReadOnly());
    calc.CanEdit = true;
    // Esc restores and stores nothing.
    QTest::mouseDClick(koef, Qt::LeftButton);
    ASSERT_FALSE(koef->isReadOnly());
    koef->selectAll();
    QTest::keyClicks(koef, QStringLiteral("9"));
    QTest::keyClick(koef, Qt::Key_Escape);
    EXPECT_EQ(koef->text(), QStringLiteral("0.5"));
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = 5")).toString(), QStringLiteral("0.5"));
    // A letter never enters; a number is stored as typed.
    QTest::mouseDClick(koef, Qt::LeftButton);
    koef->selectAll();
    QTest::keyClicks(koef, QStringLiteral("0x7"));
    // The x is dropped while typing and the digits around it stay. The text "07" is then stored as
    // it stands, not rewritten as 7.
    EXPECT_EQ(koef->text(), QStringLiteral("07"));
    QTest::keyClick(koef, Qt::Key_Return);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = 5")).toString(), QStringLiteral("07"));
    EXPECT_EQ(Log(), QStringList{"SKMS 2"});
    // A caption changed in place: one change; the same text again: none.
    QLineEdit *cap = calc.Rows[0].CaptionEdit;
    QTest::mouseDClick(cap, Qt::LeftButton);
    cap->selectAll();
    // With everything selected, insert() replaces the old caption in one step.
    cap->insert(QStringLiteral("Отвод 90"));
    QTest::keyClick(cap, Qt::Key_Return);
    QTest::mouseDClick(cap, Qt::LeftButton);
    QTest::keyClick(cap, Qt::Key_Return);
    // Two edits were ended with Return, but only the first changed the text, so one call is
    // logged.
    EXPECT_EQ(Log(), QStringList{"SKMS 2"});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Cap FROM SKMS WHERE Id = 5")).toString(), QStringLiteral("Отвод 90"));
    // "1-2" passes the key filter and is refused with the old text kept.
    QTest::mouseDClick(koef, Qt::LeftButton);
    koef->selectAll();
    QTest::keyClicks(koef, QStringLiteral("1-2"));
    QTest::keyClick(koef, Qt::Key_Return);
    // value() gives an empty string for an index outside the list, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(talk.Boxes.value(talk.Boxes.size() - 1), QStringLiteral("Некорректное значение коэффициента!"));
    EXPECT_EQ(koef->text(), QStringLiteral("07"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = 5")).toString(), QStringLiteral("07"));
    EXPECT_EQ(Log(), QStringList());
    // Added and deleted after the user's yes; a "Нет" calls nothing.
    talk.Answers = {false, false};
    calc.AddRecBtnClick();
    calc.DeleteBtnClick(5);
    EXPECT_EQ(Log(), QStringList());
    talk.Answers = {true, true};
    calc.AddRecBtnClick();
    ASSERT_EQ(calc.Rows.size(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SKMS")).toInt(), 2);
    // The new row is the second one, and its id is taken from Rows because the database assigned
    // it.
    calc.DeleteBtnClick(calc.Rows[1].Id);
    EXPECT_EQ(calc.Rows.size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SKMS")).toInt(), 1);
    EXPECT_EQ(Log(), (QStringList{"SKMS 1", "SKMS 3"}));
}

} // namespace

namespace {

// The pipe card of the demo's first heating pipe opened by its ids, UchProkladka counted.
class PipeCardSave : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        pipe = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
        srv.Run([this](ServerEngine &e) {
            // The original method is kept before it is replaced, and the wrapper calls it after
            // counting. The card thus gets real results, and the tests see only the number of
            // calls.
            ServerMethod body = e.Methods().Find(QStringLiteral("UchProkladka"))->method;
            e.Methods().Replace(QStringLiteral("UchProkladka"), [this, body](MethodContext &c) {
                prokladka.fetchAndAddRelaxed(1);
                return body(c);
            });
        });
    }
    void TearDown() override
    {
        // The card goes before the base fixture is torn down, so it never outlives the server it
        // talks to. Deleting a null pointer does nothing, so a test without a card is fine.
        delete card.data();
        CardFixture::TearDown();
    }
    // The previous card is deleted first, so a pointer from an earlier call, to the card or to one
    // of its controls, is dead after the next one. Tests that open the card again take all their
    // pointers anew.
    TPipeDatForm *Open()
    {
        delete card.data();
        card = new TPipeDatForm(nullptr);
        const int kontur = Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toInt();
        card->Init(pipe, 1, 1, kontur, obTruba);
        return card;
    }
    // The text goes in key by key over a selection, as from a user, so validators and the signals
    // of typing take part, which setText would partly bypass.
    static void Retype(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
    }
    // A table or column name cannot be bound as a parameter, so both are put into the SQL text and
    // must be plain names. The pipe id is bound.
    QVariant Column(const char *Table, const char *Field)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Field), QLatin1String(Table)), {pipe});
    }
    int pipe = 0;
    QAtomicInt prokladka = 0;
    // QPointer becomes null by itself when the card is deleted elsewhere, so the deletes in Open
    // and TearDown cannot hit it twice.
    QPointer<TPipeDatForm> card;
};

TEST_F(PipeCardSave, LossesAreRecomputedWhenADiameterOrALengthMovesByMoreThanATenth)
{
    TUserTalk talk;
    // The threshold is a tenth: 0.2 more on the length recomputes once, 0.05 does not. Roughness
    // is saved without recomputing. The new length is worked out from the shown one, since each
    // case starts from what the previous one stored.
    const struct
    {
        const char *name;
        std::function<void(TPipeDatForm *)> change;
        int calls;
    } cases[] = {
        {"length by 0.2 m", [](TPipeDatForm *c) { Retype(c->DlinaPDBEdit, QLocale().toString(QLocale().toDouble(c->DlinaPDBEdit->text()) + 0.2)); }, 1},
        {"length by 0.05 m", [](TPipeDatForm *c) { Retype(c->DlinaODBEdit, QLocale().toString(QLocale().toDouble(c->DlinaODBEdit->text()) + 0.05)); }, 0},
        {"roughness alone", [](TPipeDatForm *c) { Retype(c->SherPEdit, QStringLiteral("2")); }, 0},
        {"a diameter", [](TPipeDatForm *c) { c->DiamPCBox->setCurrentIndex(c->DiamPCBox->findText(QStringLiteral("150"), Qt::MatchStartsWith)); }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPipeDatForm *f = Open();
        // Reset after Open, so that only calls made by the change and the save are counted.
        prokladka = 0;
        c.change(f);
        ASSERT_TRUE(f->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prokladka.loadRelaxed(), c.calls);
    }
    EXPECT_EQ(Column("UchInfo", "DiamP").toInt(), 150);
}

TEST_F(PipeCardSave, OneControlOneColumnAndAnUntouchedSaveStoresNothing)
{
    TUserTalk talk;
    TPipeDatForm *f = Open();
    // Two exchanges of the nodes and nothing else: nothing new is stored.
    const QByteArray before = DbChecksum(srv);
    // Two exchanges bring the nodes back to where they were. The card therefore has to compare the
    // result with the stored state, not remember that a button was pressed.
    f->Nodes->ChangeUselNamesBtnClick();
    f->Nodes->ChangeUselNamesBtnClick();
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(prokladka.loadRelaxed(), 0);
    // Each control to its column; an emptied date mask stores null; the regulator untouched
    // stays unwritten.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET DataRem = '2020-05-01T00:00:00.000' WHERE IdObject = 1 AND Id = ?"), {pipe});
    f = Open();
    EXPECT_EQ(f->DBEdit17->text(), QStringLiteral("01.05.2020"));
    f->DBEdit17->clear();
    f->DrenCBox->setCurrentIndex(2);
    f->TransitCB->setChecked(true);
    // Both factors are typed with a comma and read back as the numbers 12.5 and 1.1, each from a
    // different table.
    Retype(f->DBEdit23, QStringLiteral("12,5"));
    Retype(f->DBEdit12, QStringLiteral("1,1"));
    ASSERT_TRUE(f->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Column("Uchastki", "DataRem").isNull());
    EXPECT_EQ(Column("Uchastki", "Drenazh").toInt(), 2);
    EXPECT_EQ(Column("Uchastki", "IsTransit").toInt(), 1);
    EXPECT_DOUBLE_EQ(Column("UchInfo", "DolP").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Column("UchPoteri", "KoefNormPoteriP").toDouble(), 1.1);
    EXPECT_TRUE(Column("Uchastki", "TipReg").isNull());
    // One exchange: the nodes stored the other way round.
    const int n = Column("Uchastki", "Nusel").toInt(), k = Column("Uchastki", "Kusel").toInt();
    f = Open();
    f->Nodes->ChangeUselNamesBtnClick();
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(Column("Uchastki", "Nusel").toInt(), k);
    EXPECT_EQ(Column("Uchastki", "Kusel").toInt(), n);
}

TEST_F(PipeCardSave, ARefusedApplyEndsTheSaveAsFailedWithTheInputKept)
{
    TUserTalk talk;
    // A successful save puts the chosen supply material here as the default for new lines.
    // Starting from 0 shows whether a refused save got that far.
    ParamSet.Tables.TipTrubu = 0;
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseSections BEFORE UPDATE ON Uchastki BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TPipeDatForm *f = Open();
    // Five more is far above the tenth that triggers a recomputation, so the count of 0 below is
    // due to the refusal alone.
    const QString length = QLocale().toString(QLocale().toDouble(f->DlinaPDBEdit->text()) + 5);
    Retype(f->DlinaPDBEdit, length);
    EXPECT_FALSE(f->SaveData());
    EXPECT_TRUE(talk.Boxes.contains(QStringLiteral("Проблемы с записью данных в таблицу \"Трубопроводы\""))) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prokladka.loadRelaxed(), 0);
    EXPECT_EQ(ParamSet.Tables.TipTrubu, 0);
    // The typed length is still in the edit, so the user can try again without entering it anew.
    EXPECT_EQ(f->DlinaPDBEdit->text(), length);
    ParamSet = TParamSet();
}

TEST_F(PipeCardSave, InsulationZeroShowsTheDefaultAndAnUnknownIdNoneBothKeptByAnUntouchedSave)
{
    TUserTalk talk;
    // A stored 0 means that nothing was chosen, so the card shows the default type from the
    // settings. The 77 has no entry in the list and leaves it without a selection.
    ParamSet.TeploPoteri.DefIsol = 2;
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET P_TipIzol = 0, O_TipIzol = 77 WHERE IdObject = 1 AND Id = ?"), {pipe});
    TPipeDatForm *f = Open();
    EXPECT_EQ(f->P_IsolTypeCBox->currentText(), QStringLiteral("Пенополиуретан"));
    EXPECT_EQ(f->O_IsolTypeCBox->currentIndex(), -1);
    // Another field is changed so that the save has something to do. The columns still hold 0 and
    // 77, so neither the shown default nor the empty choice is written over them.
    Retype(f->DBEdit1, QStringLiteral("70"));
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(Column("UchPoteri", "P_TipIzol").toInt(), 0);
    EXPECT_EQ(Column("UchPoteri", "O_TipIzol").toInt(), 77);
    // A laying type's defaults, and only its fields saved.
    ParamSet.TeploPoteri.KanalGlubina = 1.7;
    ParamSet.TeploPoteri.Centr = 0.45;
    f->ProkladkaCB->setCurrentIndex(3);
    f->ProkladkaCBChange();
    EXPECT_EQ(f->GlubinaEdit->text(), QLocale().toString(1.7));
    EXPECT_EQ(f->RastEdit->text(), QLocale().toString(0.45));
    ASSERT_TRUE(f->SaveData());
    EXPECT_EQ(Column("UchInfo", "ProklType").toInt(), 3);
    EXPECT_DOUBLE_EQ(Column("Uchastki", "Glubina").toDouble(), 1.7);
    EXPECT_DOUBLE_EQ(Column("Uchastki", "Rasstoyanie").toDouble(), 0.45);
    EXPECT_DOUBLE_EQ(Column("Uchastki", "Visota").toDouble(), 0.6);
    ParamSet = TParamSet();
}

TEST_F(PipeCardSave, TheOwnerResponsibleAndInsulationBooksRefillTheirListsKeepingTheChoice)
{
    TUserTalk talk;
    RegisterRefBooks();
    // Finds the button that shares a parent widget with the list, which works only where the row
    // has a container of its own. The insulation list is served by the named EditIsolPBtn instead.
    auto rowButton = [](QComboBox *List) { return List->parentWidget()->findChild<QToolButton *>(); };
    const struct
    {
        const char *what;
        // A pointer to member, because the card is opened more than once in a case and the list
        // must be looked up in the current one.
        QComboBox *TPipeDatForm::*list;
        const char *insert, *added;
        const char *table, *column;
    } cases[] = {
        {"owner", &TPipeDatForm::PrinCBox, "INSERT INTO Prin (ShortCap, Cap) VALUES ('', 'ААА Новая')", "ААА Новая", "UchInfo", "IdPrin"},
        {"responsible", &TPipeDatForm::OtvetCBox, "INSERT INTO Otvet (FIO) VALUES ('ААА Новый')", "ААА Новый", "UchInfo", "IdOtvet"},
        {"insulation", &TPipeDatForm::P_IsolTypeCBox, "INSERT INTO Isolations (Cap, Koef) VALUES ('ААА Новая', 0.05)", "ААА Новая",
         "UchPoteri", "P_TipIzol"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TPipeDatForm *f = Open();
        QComboBox *list = f->*c.list;
        QToolButton *button = list == f->P_IsolTypeCBox ? f->EditIsolPBtn : rowButton(list);
        ASSERT_NE(button, nullptr);
        // A row chosen, the book opened and a row added there: the list has it, the choice stays.
        list->setCurrentIndex(list->count() - 1);
        const int chosen = list->currentData().toInt();
        QString title;
        {
            // The driver is set up before the click, because the click runs the modal dialog and
            // returns only after it has closed. The row is added straight to the table and the
            // book is closed with reject, so the list has to be refilled even without an OK.
            ModalDriver driver([&](QWidget *w) {
                title = w->windowTitle();
                srv.Exec(QString::fromUtf8(c.insert));
                static_cast<QDialog *>(w)->reject();
            });
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_FALSE(driver.timedOut);
        }
        EXPECT_FALSE(title.isEmpty());
        // At least 1, so the row must be present and must not take the first place in the list.
        EXPECT_GE(list->findText(QString::fromUtf8(c.added)), 1);
        // A new row can shift the positions, so the choice is compared by id and not by index.
        EXPECT_EQ(list->currentData().toInt(), chosen);
        ASSERT_TRUE(f->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Column(c.table, c.column).toInt(), chosen);
        // A stored id the list lacks: no choice before and after the book, nothing written.
        srv.Exec(QStringLiteral("UPDATE %1 SET %2 = 999 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.table), QLatin1String(c.column)), {pipe});
        f = Open();
        // The old list and button went with the deleted card, so both are fetched from the new
        // one.
        list = f->*c.list;
        button = list == f->P_IsolTypeCBox ? f->EditIsolPBtn : rowButton(list);
        EXPECT_EQ(list->currentIndex(), -1);
        {
            ModalDriver driver([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(list->currentIndex(), -1);
        ASSERT_TRUE(f->SaveData());
        EXPECT_EQ(Column(c.table, c.column).toInt(), 999);
        srv.Exec(QStringLiteral("DELETE FROM Prin WHERE Cap LIKE 'ААА%'"));
    }
}

} // namespace

namespace {

class UchDamList : public CardFixture
{
protected:
    int Pipe() { return Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt(); }
    void TearDown() override
    {
        // The hook is global and may refer to local variables of the test that set it, so it must
        // not stay behind when that test is over.
        MainHooks.EditDamage = nullptr;
        CardFixture::TearDown();
    }
};

TEST_F(UchDamList, RowsColoursSortingAndThePeriodsOpenBounds)
{
    TUchDamForm dam(nullptr);
    // The pipe, the object and the access flag are set before show(), which loads the rows and
    // sets up the buttons by them.
    dam.IdPipe = Pipe();
    dam.IdObject = 1;
    dam.CanEdit = true;
    dam.show();
    TTreeGrid *g = dam.UchDamVST;
    ASSERT_EQ(g->TopCount(), 3);
    // Without the damage dialogs adding and editing wait for them; deleting does not.
    EXPECT_FALSE(dam.AddBtn->isEnabled());
    EXPECT_FALSE(dam.EditBtn->isEnabled());
    EXPECT_TRUE(dam.AddBtn->toolTip().endsWith(QStringLiteral("(станет доступно с модулем анализа повреждений)")));
    EXPECT_TRUE(dam.DelBtn->isEnabled());
    // The unfinished record light red, a finished one white, the focused one green.
    auto background = [&](TTreeNode *n) {
        TTreeCellStyle st;
        g->OnGetCellStyle(n, 0, st);
        return st.Background;
    };
    TTreeNode *open = nullptr, *closed = nullptr;
    for (TTreeNode *n : g->Nodes())
        (g->Text(n, 1).isEmpty() ? open : closed) = n;
    ASSERT_TRUE(open && closed);
    g->SetFocusedNode(closed);
    EXPECT_EQ(background(open), QColor(255, 193, 193));
    EXPECT_EQ(background(closed), QColor(159, 255, 215));
    g->SetFocusedNode(open);
    EXPECT_EQ(background(closed), QColor(Qt::white));
    // Sorting by dates, codes and texts.
    const struct
    {
        int column;
        const char *first;   // the first row's text after an ascending sort
    } sorts[] = {{0, "02.08.2023 10:00"}, {7, "авария"}, {9, "ул. Северная, 1"}, {3, "1.00"}};
    for (const auto &s : sorts) {
        SCOPED_TRACE(s.column);
        g->SortTree(s.column, Qt::AscendingOrder);
        EXPECT_EQ(g->Text(g->TopNode(0), s.column), QString::fromUtf8(s.first));
        g->SortTree(s.column, Qt::DescendingOrder);
        EXPECT_NE(g->Text(g->TopNode(0), s.column), QString::fromUtf8(s.first));
    }
    // A ticked bound is sent, an unticked one is 0.
    dam.FirstDateCB->setChecked(true);
    dam.FDateTP->setDate(QDate(2024, 1, 1));
    dam.FirstDateCBClick(0);
    // The bound is sent as a count of days from 30 December 1899, the zero day of Delphi dates, so
    // 1 January 2024 is 45292. That leaves 0 free to mean an open bound.
    EXPECT_EQ(dam.PeriodDate[0], QDate(1899, 12, 30).daysTo(QDate(2024, 1, 1)));
    EXPECT_EQ(dam.PeriodDate[1], 0);
    // Ticking the bound only stores it. The rows are read again here, and one of the three falls
    // before the date.
    dam.LoadRecords();
    EXPECT_EQ(g->TopCount(), 2);
    dam.FirstDateCB->setChecked(false);
    dam.FirstDateCBClick(0);
    EXPECT_EQ(dam.PeriodDate[0], 0);
}

TEST_F(UchDamList, ACancelledAddDeletesItsRecordAndEditPicksItsDialog)
{
    QStringList asked;
    bool store = false;
    // Stands in for the dialogs: it notes which form was asked for and with what caption, then
    // answers that nothing was stored, as after Cancel.
    MainHooks.EditDamage = [&](QWidget *, bool Full, int Base, int Id, int, const QString &Caption) {
        asked << QStringLiteral("%1 %2 %3").arg(Full ? "полная" : "краткая").arg(Base).arg(Caption);
        Q_UNUSED(Id);
        return store;
    };
    TUchDamForm dam(nullptr);
    dam.IdPipe = Pipe();
    dam.IdObject = 1;
    dam.CanEdit = true;
    dam.show();
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam")).toInt();
    dam.AddBtnClick();
    // Adding creates the record before the dialog opens, so a cancelled dialog has to remove it
    // again for the count to stay the same.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam")).toInt(), before);
    EXPECT_EQ(asked.value(0), QStringLiteral("краткая 0 Новая запись"));
    for (TTreeNode *n : dam.UchDamVST->Nodes())
        if (dam.UchDamVST->Text(n, 9) == QStringLiteral("ул. Северная, 3")) {   // a record of the damage analysis, Vid 1
            dam.UchDamVST->SetFocusedNode(n);
            dam.EditBtnClick();
        }
    // The kind of the record decides the dialog: the one from the damage analysis gets the full
    // form, while the new record above got the short one.
    EXPECT_EQ(asked.value(1), QStringLiteral("полная 0 Редактирование записи"));
    // Deleted after the user's yes.
    TUserTalk talk;
    talk.Answers = {true};
    dam.UchDamVST->SetFocusedNode(dam.UchDamVST->TopNode(0));
    dam.DelBtnClick();
    EXPECT_EQ(talk.Questions.value(0), QStringLiteral("Удаление текущей записи по аварии. Продолжить?"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM UchDam")).toInt(), before - 1);
    EXPECT_EQ(dam.UchDamVST->TopCount(), 2);
}

TEST_F(UchDamList, RowsAreAsTallAsTheirWrappedTextsAndThePrintoutReadsBack)
{
    // One record's description runs over three lines.
    const QString three = QStringLiteral("Течь на стыке\nв камере ТК-2\nпод проезжей частью");
    // The record with the lowest id on this pipe gets the long text. The values are bound in the
    // order of the placeholders, first the text and then the pipe.
    srv.Exec(QStringLiteral("UPDATE UchDam SET Opisanie = ? WHERE IdObject = 1 AND Id = (SELECT MIN(Id) FROM UchDam WHERE IdPipe = ?)"),
             {three, Pipe()});
    TUchDamForm dam(nullptr);
    dam.IdPipe = Pipe();
    dam.IdObject = 1;
    // Used only for the title of the printout, where it follows the colon.
    dam.PipeCap = QStringLiteral("Т-17");
    dam.show();
    TTreeGrid *g = dam.UchDamVST;
    ASSERT_EQ(g->TopCount(), 3);
    const QFontMetrics fm(g->font());
    for (TTreeNode *n : g->Nodes()) {
        SCOPED_TRACE(g->Text(n, 10).toStdString());
        const int lines = g->Text(n, 10) == three ? 3 : 1;
        // The row's height is what its texts need plus 10, as the view lays it out.
        EXPECT_EQ(g->visualRect(g->IndexOf(n)).height(), dam.RowHeight(n));
        // A lower bound only, since another column of the same row may wrap onto more lines than
        // the description has.
        EXPECT_GE(dam.RowHeight(n), lines * fm.height() + 10);
    }
    // A narrower column wraps a long address onto more lines: the row grows.
    TTreeNode *first = nullptr;
    for (TTreeNode *n : g->Nodes())
        if (g->Text(n, 10) != three && g->Text(n, 9).contains(QLatin1Char(' ')))
            first = n;
    ASSERT_NE(first, nullptr);
    const int before = dam.RowHeight(first);
    // The column keeps room for "ул." and a small margin, so the rest of the address has to go to
    // further lines.
    g->setColumnWidth(9, fm.horizontalAdvance(QStringLiteral("ул.")) + 12);
    EXPECT_GT(dam.RowHeight(first), before);
    // RowHeight gives the new value at once, while the view lays its rows out again later, so the
    // check waits for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(g->visualRect(g->IndexOf(first)).height(), dam.RowHeight(first), 5000);

    // The printout: its title and columns, a row per record read back by pdftotext.
    TMainHooks::TTableReport printed;
    const auto savedHook = MainHooks.PrintTable;
    // The hook takes the table instead of a printer and is put back right after the click, before
    // any check can end the test.
    MainHooks.PrintTable = [&](const TMainHooks::TTableReport &T) { printed = T; };
    dam.PrintBtnClick();
    MainHooks.PrintTable = savedHook;
    EXPECT_EQ(printed.Title, QStringLiteral("Аварии на участке трубопровода: Т-17"));
    EXPECT_EQ(printed.Captions.size(), 13);
    EXPECT_EQ(printed.Captions.value(5), QStringLiteral("Адрес"));
    ASSERT_EQ(printed.Rows.size(), 3);
    // The rows keep the order of the grid, but the columns are a selection: printed 5 is grid
    // column 9 and printed 12 is grid column 14. The description in grid column 10 is left out.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(printed.Rows[r].value(0), g->Text(g->TopNode(r), 0));
        EXPECT_EQ(printed.Rows[r].value(5), g->Text(g->TopNode(r), 9));
        EXPECT_EQ(printed.Rows[r].value(12), g->Text(g->TopNode(r), 14));
    }
    TReportShablon rs;
    BuildTableReport(rs, printed);
    QTemporaryDir dir;
    // The checks of the table have already run at this point, so without pdftotext only the
    // reading of the PDF is skipped.
    auto text = PdfText(rs, dir.filePath(QStringLiteral("dam.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Runs of spaces and line breaks become single spaces, so a text that was wrapped within its
    // cell can still be found in one piece.
    const QString flat = text->simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("Аварии на участке трубопровода: Т-17"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("ул. Южная, 2"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("плановый ремонт"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("02.08.2023"))) << flat.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("под проезжей частью"))) << "the description is not printed";
}

TEST_F(UchDamList, AnEmptyListPrintsNothingAndSaysSo)
{
    TUserTalk talk;
    TUchDamForm dam(nullptr);
    dam.IdPipe = Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    dam.IdObject = 1;
    dam.show();
    // The test needs a pipe without damage records. This makes it stop here if the demo data
    // should ever give one to the last pipe.
    ASSERT_EQ(dam.UchDamVST->TopCount(), 0);
    dam.PrintBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
}

} // namespace

namespace {

TEST_F(PipeCardSave, TheAccessMatrixOverKeysAndLevels)
{
    TUserTalk talk;
    // Hidden and Shown are used for the page alone. The other three describe a control, and
    // ReadOnly can come up only for a line edit.
    enum : int { Off, ReadOnly, On, Hidden, Shown };
    // A control's state: disabled, enabled but read-only, editable; a page hidden or shown.
    auto state = [](QWidget *w) {
        // Disabled is tested first, so an edit that is both disabled and read-only counts as Off.
        if (!w->isEnabled())
            return int(Off);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->isReadOnly() ? int(ReadOnly) : int(On);
        return int(On);
    };
    const struct
    {
        const char *key;
        // A function and not a pointer, because every level opens a new card. An empty function
        // marks the row that checks the heat-loss page instead of a control.
        std::function<QWidget *(TPipeDatForm *)> control;
        int levels[3];   // at levels 0, 1, 2
    } table[] = {
        {"Dat_Uch_UselName", [](TPipeDatForm *f) { return f->Nodes->ChangeUselNamesBtn; }, {Off, Off, On}},
        {"Dat_Uch_UselName", [](TPipeDatForm *f) { return f->TransitCB; }, {Off, Off, On}},
        {"Dat_Uch_UselName", [](TPipeDatForm *f) { return f->Nodes->NuselEdit; }, {Off, ReadOnly, ReadOnly}},
        {"Dat_Uch_HydroParams", [](TPipeDatForm *f) { return f->DiamPCBox; }, {Off, Off, On}},
        {"Dat_Uch_HydroParams", [](TPipeDatForm *f) { return f->TipMaterOCB; }, {Off, Off, On}},
        {"Dat_Uch_HydroParams", [](TPipeDatForm *f) { return f->DlinaPDBEdit; }, {Off, ReadOnly, On}},
        {"Dat_Uch_HydroParams", [](TPipeDatForm *f) { return f->DBEdit24; }, {Off, ReadOnly, On}},
        {"Dat_Uch_DopInfo", [](TPipeDatForm *f) { return f->DBEdit16; }, {Off, ReadOnly, On}},
        {"Dat_Uch_DopInfo", [](TPipeDatForm *f) { return f->PrinCBox; }, {Off, Off, On}},
        {"Dat_Uch_DopInfo", [](TPipeDatForm *f) { return f->StreetBtn; }, {Off, Off, On}},
        {"Uch_Dat_Reg", [](TPipeDatForm *f) { return f->DBEdit13; }, {Off, ReadOnly, On}},
        {"Uch_Dat_Reg", [](TPipeDatForm *f) { return f->RasCBox; }, {Off, Off, On}},
        {"Dat_Uch_Zad", [](TPipeDatForm *f) { return f->IsPodCB; }, {Off, Off, On}},
        {"Dat_Uch_Avar", [](TPipeDatForm *f) { return f->DamBtn; }, {Off, On, On}},
        {"Dat_Uch_Prokl", nullptr, {Hidden, Hidden, Shown}},
    };
    for (const auto &row : table)
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(row.key)).arg(level).toStdString());
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {level, QString::fromLatin1(row.key)});
            // The rules are loaded again after the update and before Open, since the card works by
            // the loaded set and not by the table.
            LoadAccRules();
            TPipeDatForm *f = Open();
            if (!row.control)
                EXPECT_EQ(f->PageControl->isTabVisible(f->PageControl->indexOf(f->TeploPoteriTS)) ? int(Shown) : int(Hidden), row.levels[level]);
            else
                EXPECT_EQ(state(row.control(f)), row.levels[level]);
            // Back to full access, so that each row tests its own key with the others open. The
            // next turn loads the rules again, and after the last one the call below does.
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = ?"), {QString::fromLatin1(row.key)});
        }
    LoadAccRules();
}

} // namespace

namespace {

TEST_F(PipeCardSave, DefaultMaterialOnATickedLineKindSwitchKeepsRecordsAndRoughnessZeroKeepsTheEdit)
{
    TUserTalk talk;
    // A ticked supply line without a material shows the default one; an unticked line none.
    ParamSet.Tables.TipTrubu = 103;
    srv.Exec(QStringLiteral("UPDATE UchInfo SET IdMater = NULL, IdDiamTabO = NULL, IsPipeP = 1, IsPipeO = 0 WHERE IdObject = 1 AND Id = ?"), {pipe});
    TPipeDatForm *f = Open();
    EXPECT_EQ(f->TipMaterPCB->currentText(), QStringLiteral("Чугун"));
    EXPECT_EQ(f->TipMaterOCB->currentText(), QStringLiteral("Не задано"));
    // Steel chosen: its diameters; the kind popup keeps the chosen record.
    f->TipMaterPCB->setCurrentIndex(f->TipMaterPCB->findText(QStringLiteral("Сталь")));
    // The argument picks the line, 0 being the supply. The handler refills the diameters and puts
    // the material's roughness, 0.5 for steel, into the edit.
    f->MaterDiams->MaterialChanged(0);
    EXPECT_EQ(f->SherPEdit->text(), QLocale().toString(0.5));
    f->DiamPCBox->setCurrentIndex(3);
    // The record's id is remembered because the captions are rewritten with each kind, so neither
    // the text nor the shown figure can identify the choice.
    const int record = f->MaterDiams->Selected(0).Id;
    for (int kind : {2, 1, 0}) {
        SCOPED_TRACE(kind);
        f->MaterDiams->SetKind(kind);
        EXPECT_EQ(f->MaterDiams->Selected(0).Id, record);
        EXPECT_EQ(f->TipDiamsLab->text(), kind == 2 ? QStringLiteral("Н") : kind == 1 ? QStringLiteral("У") : QStringLiteral("В"));
    }
    // A material of roughness 0 leaves the edit as it was.
    srv.Exec(QStringLiteral("UPDATE Materials SET Sher = 0 WHERE Id = 103"));
    f->TipMaterPCB->setCurrentIndex(f->TipMaterPCB->findText(QStringLiteral("Чугун")));
    f->MaterDiams->MaterialChanged(0);
    EXPECT_EQ(f->SherPEdit->text(), QLocale().toString(0.5));
    // The save keeps the chosen supply material as the default of new lines.
    ParamSet.Tables.TipTrubu = 0;
    ASSERT_TRUE(f->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ParamSet.Tables.TipTrubu, 103);
    EXPECT_EQ(Column("UchInfo", "IdMater").toInt(), 103);
    // The return line was never ticked, so the save must not give it a diameter.
    EXPECT_TRUE(Column("UchInfo", "IdDiamTabO").isNull());
    ParamSet = TParamSet();
}

} // namespace
