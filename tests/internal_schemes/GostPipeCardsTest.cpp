// The pipe card and the pipe result card of internal schemes against the stand-in: every column
// loaded and stored, the material filter, the diameter texts and kinds, the end swap, the
// remembered material; the result card's texts as a table and the server's result (ElemsSchems
// 105) against python3's own computation from the stored rows.
#include "GostServerFixture.h"
#include "ExternalTool.h"
#include "WaitUntil.h"
#include "internal_schemes/cards/GostCardsInstall.h"
#include "internal_schemes/cards/TKS_Pipe_Passport.h"
#include "internal_schemes/cards/TKS_Pipe_Result.h"
#include "platform/core/TextError.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <vector>

namespace {

// Drives the cards as a user would and checks the outcome in up to three places: the widgets, the
// rows read back by SQL, and the element in memory. A form is built, filled by Init from an
// element or from ids, edited, saved with ApplyBtnClick and deleted by the test. Messages collect
// in talk.Boxes, so an empty list means that nothing was reported, and it has to be cleared after
// an expected failure. The cards also read the global ParamSet.Tables, which the fixture saves,
// sets to known values and puts back, so a test changes a setting before it opens the card.
class GostPipeCards : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        // The base goes first, because the lookups below already query its database. The settings
        // are copied before they are overwritten, so the copy holds the values from before the
        // test.
        GostSchemeServer::SetUp();
        fTables = ParamSet.Tables;
        TkSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
        TkId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {TkSchem}).toInt();
        ParamSet.Tables.IspDiam = 0;
        ParamSet.Tables.DiamDopParam = 0;
        ParamSet.Tables.MatsNetsFiltr = false;
        ParamSet.Tables.TipTrubu = 0;
    }
    // Saving a card can itself write to the settings, as with the remembered material in TipTrubu,
    // so the whole structure is restored. GoogleTest calls this after a failed ASSERT too, which
    // keeps one test's settings out of the next.
    void TearDown() override
    {
        ParamSet.Tables = fTables;
        GostSchemeServer::TearDown();
    }
    // Opens the card with no element behind it, only ids, so a save can be seen in the database
    // alone. The caller deletes the form.
    TTKS_PipeForm *PipeByIds(int Id)
    {
        auto *f = new TTKS_PipeForm(nullptr, nullptr, false);
        f->Init(Id, 1, 1, TkSchem, TkId, 505);
        return f;
    }
    // A column name cannot be bound as a query parameter, so it is put into the SQL text, while
    // the Id is bound. Pass only literal column names here.
    QVariant State(int Id, const char *Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id});
    }
    // MIN picks one fixed record if several share a material and nominal diameter. With no match
    // it yields NULL, which toInt turns into 0.
    int DiamId(int Mater, int DiamU)
    {
        return Scalar(QStringLiteral("SELECT MIN(Id) FROM Diametrs WHERE IdMater = ? AND DiamU = ?"), {Mater, DiamU}).toInt();
    }
    static QStringList Items(QComboBox *b)
    {
        QStringList r;
        for (int i = 0; i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    }

    int TkSchem = 0, TkId = 0;
    TGostClassesInstalled classes;

private:
    decltype(ParamSet.Tables) fTables;
};

} // namespace

TEST_F(GostPipeCards, ThePipeCardShowsEveryStoredColumnAndStoresEveryChangedOne)
{
    const QLocale l;
    TRecordingSchemeHost host(stKamera, TkSchem);
    auto *pipe = ReadBack<TIstok_Line>(host, kobLine, 1);
    ASSERT_TRUE(pipe->IsPod());
    auto *f = new TTKS_PipeForm(nullptr, nullptr, false);
    f->Init(pipe);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Трубопровод"));
    EXPECT_FALSE(f->NameEdit->isVisibleTo(f)) << "no name edit";
    EXPECT_EQ(f->NuselEdit->text(), QStringLiteral("Ввод"));
    EXPECT_EQ(f->KuselEdit->text(), QStringLiteral("Узел"));
    EXPECT_TRUE(f->PodRB->isChecked());
    EXPECT_EQ(f->TypeCB->currentIndex(), 0);
    EXPECT_EQ(f->TipMaterCB->currentText(), QStringLiteral("Сталь"));
    EXPECT_EQ(f->DiamCBox->currentData().toInt(), DiamId(101, 80));
    // The text is inner diameter and wall: 82 with 3.5 on both sides makes the outer 89 that the
    // diameter test below expects. The locale formats the wall, so the decimal sign follows the
    // machine.
    EXPECT_EQ(f->DiamCBox->currentText(), QStringLiteral("82 x ") + l.toString(3.5));
    EXPECT_EQ(f->TipDiamsLab->text(), QStringLiteral("В"));
    EXPECT_EQ(f->DiamDopParamLab->text(), QStringLiteral("c"));
    EXPECT_EQ(f->DBEdit4->text(), l.toString(12.5));
    EXPECT_EQ(f->DBEdit6->text(), l.toString(0.5));
    EXPECT_EQ(f->DBEdit8->text(), l.toString(2.5));
    EXPECT_EQ(f->DBEdit23->text(), QStringLiteral("20"));
    EXPECT_EQ(f->DopInfoMemo->toPlainText(), QStringLiteral("Ввод в камеру"));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();

    // A length that is no number: named, nothing sent, the input kept.
    f->DBEdit4->setText(QStringLiteral("abc"));
    // A valid change made beside the bad length. Pod still reads 1 after the save, which shows
    // that one unreadable field holds back the whole card and not just itself.
    f->ObrRB->setChecked(true);
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"abc\" поля \"Длина, м\" не является числом."), QStringLiteral("Ошибка сохранения")}));
    EXPECT_EQ(State(1, "Pod").toInt(), 1);
    EXPECT_EQ(f->DBEdit4->text(), QStringLiteral("abc"));
    talk.Clear();

    f->DBEdit4->setText(l.toString(15.25));
    f->TypeCB->setCurrentIndex(1);
    f->TipMaterCB->setCurrentIndex(f->TipMaterCB->findData(102));
    // setCurrentIndex called from code does not emit activated, the signal for a user's choice, so
    // the handler is called directly. The diameter list must be refilled before an index in it
    // means anything.
    f->TipMaterCBChange();
    EXPECT_EQ(Items(f->DiamCBox), (QStringList{QStringLiteral("0"), QStringLiteral("90 x 10")})) << "the new material's diameters";
    // Index 0 is the "0" entry for no diameter, so 1 is the first real one, "90 x 10", stored
    // below as IdDiam 6.
    f->DiamCBox->setCurrentIndex(1);
    f->DBEdit23->setText(QStringLiteral("10"));
    f->DopInfoMemo->setPlainText(QStringLiteral("Замена на ПЭ"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // The return button was checked before the refused save and is not touched again, so the 0
    // also proves that the failed attempt kept the user's other input.
    EXPECT_EQ(State(1, "Pod").toInt(), 0);
    EXPECT_EQ(State(1, "pTip").toInt(), 1);
    EXPECT_DOUBLE_EQ(State(1, "Dlina").toDouble(), 15.25);
    // Sher and Sopr were not edited, so they must keep the 0.5 and 2.5 shown on loading while
    // their neighbours in the same row change.
    EXPECT_DOUBLE_EQ(State(1, "Sher").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(State(1, "Sopr").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(State(1, "Dol").toDouble(), 10);
    EXPECT_EQ(State(1, "IdDiamTab").toInt(), 102);
    EXPECT_EQ(State(1, "IdDiam").toInt(), 6);
    EXPECT_EQ(State(1, "DopInfo").toString(), QStringLiteral("Замена на ПЭ"));
    // The name edit is hidden on this card, so saving must leave the caption as it was.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 1")).toString(), QStringLiteral("Подающий Т1"));
    // The element follows: a return jumper, drawn black.
    EXPECT_FALSE(pipe->IsPod());
    EXPECT_EQ(pipe->Tip(), 1);
    EXPECT_EQ(pipe->GetColor(), 0);
    EXPECT_EQ(ParamSet.Tables.TipTrubu, 102) << "the material remembered";
    // Only what changed goes: a refused state row after nothing changed is never reached.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // One real change now reaches the trigger, which proves that the silent save before it passed
    // because no update was sent, not because the trigger failed to work. The stored value stays
    // 0.5.
    f->DBEdit6->setText(QStringLiteral("1"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Ошибка записи данных"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_DOUBLE_EQ(State(1, "Sher").toDouble(), 0.5);
    delete f;
}

TEST_F(GostPipeCards, TheMaterialsFollowTheNetworkFilterAndAStoredOneStaysListed)
{
    const struct
    {
        bool filter;
        int stored;
        const char *chosen;
        std::vector<const char *> items;
    } cases[] = {
        {false, 101, "Сталь", {"Не задано", "Сталь", "Полиэтилен", "Чугун", "Керамика", "Полиэтилен ПЭ100", "Бетон"}},
        // no active network, base 0: "#0#1#" and "##" listed, "#2#" and "#3#" not
        {true, 101, "Сталь", {"Не задано", "Сталь", "Керамика"}},
        {true, 103, "Чугун", {"Не задано", "Сталь", "Керамика", "Чугун"}},
        {true, -1, "Не задано", {"Не задано", "Сталь", "Керамика"}},
    };
    srv.Exec(QStringLiteral("UPDATE Materials SET FavNets = '##' WHERE Id = 104"));
    for (const auto &c : cases) {
        ParamSet.Tables.MatsNetsFiltr = c.filter;
        // Written straight to the row before the card opens, since the card takes the stored
        // material while loading.
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IdDiamTab = ? WHERE IdObject = 1 AND Id = 1"), {c.stored});
        auto *f = PipeByIds(1);
        QStringList want;
        for (const char *s : c.items)
            want << QString::fromUtf8(s);
        EXPECT_EQ(Items(f->TipMaterCB), want) << c.filter << c.stored;
        EXPECT_EQ(f->TipMaterCB->currentText(), QString::fromUtf8(c.chosen));
        // An untouched card stores nothing: the material filtered out is not dropped.
        f->DopInfoMemo->setPlainText(QStringLiteral("x"));
        f->ApplyBtnClick();
        EXPECT_EQ(State(1, "IdDiamTab").toInt(), c.stored);
        delete f;
    }
}

TEST_F(GostPipeCards, TheDiameterTextsFollowTheKindAndTheExtension)
{
    const QLocale l;
    const struct
    {
        // kind picks the main diameter: 0 inner, 1 nominal, 2 outer. dop picks what follows it: 0
        // the wall, 1 a second diameter, 2 nothing. second names that other diameter, so 0, 1, 2
        // reads "82 / 89". The main mark is a capital letter and the second a small one.
        int kind, dop, second;
        const char *text;
        const char *kindMark, *dopMark;
    } cases[] = {
        {0, 0, 0, "82 x 3,5", "В", "c"},  {1, 0, 0, "80 x 3,5", "У", "c"},  {2, 0, 0, "89 x 3,5", "Н", "c"},
        {0, 1, 0, "82 / 82", "В", "в"},   {0, 1, 1, "82 / 80", "В", "у"},   {0, 1, 2, "82 / 89", "В", "н"},
        {2, 1, 3, "89 / 180", "Н", "н"},  {1, 2, 0, "80", "У", ""},
    };
    for (const auto &c : cases) {
        ParamSet.Tables.IspDiam = c.kind;
        ParamSet.Tables.DiamDopParam = c.dop;
        ParamSet.Tables.DopDiam = c.second;
        auto *f = PipeByIds(1);
        // The table writes the wall with a comma; it is replaced by the locale's own form so that
        // the comparison holds under any decimal sign.
        EXPECT_EQ(f->DiamCBox->currentText(), QString::fromUtf8(c.text).replace(QStringLiteral("3,5"), l.toString(3.5)))
            << c.kind << c.dop << c.second;
        EXPECT_EQ(f->TipDiamsLab->text(), QString::fromUtf8(c.kindMark));
        EXPECT_EQ(f->DiamDopParamLab->text(), QString::fromUtf8(c.dopMark));
        delete f;
    }
    // The label's menu: the outer diameters, the chosen record kept; not stored.
    ParamSet.Tables.IspDiam = 0;
    // With no second part the text is a single number, so switching the kind shows plainly as 159
    // or 150.
    ParamSet.Tables.DiamDopParam = 2;
    auto *f = PipeByIds(1);
    const QList<QAction *> kinds = f->DiamKindMenu->actions();
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_EQ(kinds[2]->text(), QStringLiteral("Наружный"));
    // A record other than the stored one is chosen, so that keeping the choice cannot be confused
    // with reloading the old value.
    f->DiamCBox->setCurrentIndex(f->DiamCBox->findData(DiamId(101, 150)));
    kinds[2]->trigger();
    EXPECT_EQ(f->TipDiamsLab->text(), QStringLiteral("Н"));
    EXPECT_EQ(f->DiamCBox->currentText(), QStringLiteral("159"));
    EXPECT_EQ(f->DiamCBox->currentData().toInt(), DiamId(101, 150));
    kinds[1]->trigger();
    EXPECT_EQ(f->DiamCBox->currentText(), QStringLiteral("150"));
    // The menu changes the view of this card only; the general setting keeps its 0.
    EXPECT_EQ(ParamSet.Tables.IspDiam, 0);
    f->ApplyBtnClick();
    // What is saved is the record's Id, not the number on display, so the kind shown at that
    // moment does not matter.
    EXPECT_EQ(State(1, "IdDiam").toInt(), DiamId(101, 150));
    delete f;
}

TEST_F(GostPipeCards, TheEndSwapTakesEffectAtTheNextSave)
{
    auto ends = [this] {
        return std::pair(Scalar(QStringLiteral("SELECT Nusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = 1")).toInt(),
                         Scalar(QStringLiteral("SELECT Kusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = 1")).toInt());
    };
    ASSERT_EQ(ends(), std::pair(4, 5));
    // The passes build on each other: one press turns (4, 5) into (5, 4), then two presses start
    // from (5, 4), cancel out and leave it. Each pass therefore compares with the ends it found,
    // not with fixed numbers.
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        const auto before = ends();
        TRecordingSchemeHost host(stKamera, TkSchem);
        auto *pipe = ReadBack<TIstok_Line>(host, kobLine, 1);
        ASSERT_EQ(pipe->Nusel.Id, before.first);
        auto *f = new TTKS_PipeForm(nullptr, nullptr, false);
        f->Init(pipe);
        const QString start = f->NuselEdit->text(), end = f->KuselEdit->text();
        // click() does nothing on a disabled button, so the swapped names also show that the
        // button is enabled for a card opened on an element.
        for (int i = 0; i < presses; ++i)
            f->ChangeUselNamesBtn->click();
        EXPECT_EQ(f->NuselEdit->text(), presses == 1 ? end : start);
        EXPECT_EQ(ends(), before) << "nothing before the save";
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        const auto after = ends();
        EXPECT_EQ(after, presses == 1 ? std::pair(before.second, before.first) : before);
        // The element in memory must turn together with the row, or the drawing and the database
        // would disagree about the ends.
        EXPECT_EQ(pipe->Nusel.Id, after.first);
        EXPECT_FALSE(f->NeedReverse);
        delete f;
    }
    // A card opened by ids has no element to reverse: the button is off.
    auto *f = PipeByIds(1);
    EXPECT_FALSE(f->ChangeUselNamesBtn->isEnabled());
    delete f;
}

TEST_F(GostPipeCards, ANewPipeTakesTheLastMaterialUsed)
{
    ParamSet.Tables.TipTrubu = 101;
    auto *f = PipeByIds(9600);
    EXPECT_EQ(f->TipMaterCB->currentText(), QStringLiteral("Сталь"));
    EXPECT_EQ(f->DiamCBox->currentText(), QStringLiteral("0"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // Nobody touched the list, yet the preselected material differs from what was stored, so it
    // counts as a change and is written. The untouched "0" diameter is stored as -1.
    EXPECT_EQ(State(9600, "IdDiamTab").toInt(), 101) << "the preselected material is stored";
    EXPECT_EQ(State(9600, "IdDiam").toInt(), -1);
    delete f;
}

TEST_F(GostPipeCards, TheResultCardTextsFollowHeadKindUnitsAndAbsoluteFlow)
{
    const QLocale l;
    auto n = [&l](double v, int d) { return l.toString(v, 'f', d); };
    TPipeResRow r;
    r.DiamV = 82, r.DiamU = 80, r.DiamN = 89, r.Dlina = 12.5, r.Poteri = 0.25, r.NaporN = 25, r.NaporK = 24.75, r.Geo = 10, r.Rashod = -36,
    r.TempN = 94.6, r.TempK = 94.6;
    // The expected speed, step by step: 36 / 3.6 is 10 kg/s, divided by 975 is about 0.01026, and
    // divided by the bore 0.785 * 0.082² it gives about 1.94. The inner diameter is used even
    // where the card shows the outer one.
    const double v = 36 / 3.6 / 975 / 0.785 / (0.082 * 0.082);
    const struct
    {
        // napor 1 takes Geo off both heads: 25 - 10 = 15 and 24.75 - 10 = 14.75. abs drops the
        // sign of flow and velocity. pa switches two units at once: the loss 0.25 / 12.5 * 1000 =
        // 20 mm/m becomes 20 * 9.81 = 196.2 Pa/m, and 36 t/h becomes 10 kg/s.
        int kind, napor;
        bool abs, pa;
        QString diamCap, diam, nCap, nVal, kVal, rUnit, rVal, gUnit, gVal, vel;
    } cases[] = {
        {0, 0, false, false, "Диаметр, мм внутренний", "82", "Напор в нач-ом узле (абс.), м", n(25, 2), n(24.75, 2), "мм/м", n(20, 1), "т/ч", n(-36, 2), n(-v, 2)},
        {1, 1, false, false, "Диаметр, мм условный", "80", "Напор в нач-ом узле (изб.), м", n(15, 2), n(14.75, 2), "мм/м", n(20, 1), "т/ч", n(-36, 2), n(-v, 2)},
        {2, 0, true, true, "Диаметр, мм наружный", "89", "Напор в нач-ом узле (абс.), м", n(25, 2), n(24.75, 2), "Па/м", n(196.2, 0), "кг/с", n(10, 2), n(v, 2)},
        {0, 1, true, false, "Диаметр, мм внутренний", "82", "Напор в нач-ом узле (изб.), м", n(15, 2), n(14.75, 2), "мм/м", n(20, 1), "т/ч", n(36, 2), n(v, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.diamCap.toStdString() + " " + c.rUnit.toStdString());
        const TPipeResTexts t = TTKS_PipeResForm::Texts(r, c.kind, c.napor, c.abs, c.pa);
        EXPECT_EQ(t.DiamCaption, c.diamCap);
        EXPECT_EQ(t.Diam, c.diam);
        EXPECT_EQ(t.Dlina, n(12.5, 1));
        EXPECT_EQ(t.NaporNCaption, c.nCap);
        EXPECT_EQ(t.NaporN, c.nVal);
        EXPECT_EQ(t.NaporK, c.kVal);
        EXPECT_EQ(t.Poteri, n(0.25, 2));
        EXPECT_EQ(t.RUnit, c.rUnit);
        EXPECT_EQ(t.R, c.rVal);
        EXPECT_EQ(t.RashodUnit, c.gUnit);
        EXPECT_EQ(t.Rashod, c.gVal);
        EXPECT_EQ(t.Velocity, c.vel);
        EXPECT_EQ(t.TempN, n(94.6, 2));
    }
    // A zero length: the specific loss 0; no inner diameter: no velocity; nothing stored: "—".
    r.Dlina = 0;
    // NAN marks a value that is absent, while the 0 tried further down is a value that cannot be
    // divided by. Both must end in a dash for the velocity.
    r.DiamV = NAN;
    TPipeResTexts t = TTKS_PipeResForm::Texts(r, 0, 0, false, false);
    EXPECT_EQ(t.R, n(0, 1));
    EXPECT_EQ(t.Velocity, QStringLiteral("—"));
    EXPECT_EQ(t.Diam, QStringLiteral("—"));
    r.DiamV = 0;
    EXPECT_EQ(TTKS_PipeResForm::Texts(r, 0, 0, false, false).Velocity, QStringLiteral("—"));
    // Relative head and pascals are switched on, so the subtraction of Geo and the unit
    // conversions also meet absent values and must still end in a dash.
    t = TTKS_PipeResForm::Texts(TPipeResRow{}, 0, 1, false, true);
    for (const QString *s : {&t.Diam, &t.Dlina, &t.R, &t.NaporN, &t.NaporK, &t.Poteri, &t.Rashod, &t.Velocity, &t.TempN, &t.TempK})
        EXPECT_EQ(*s, QStringLiteral("—"));
}

TEST_F(GostPipeCards, TheServersResultAgreesWithAnIndependentComputation)
{
    const int user = Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
    for (int pipe : {1, 2}) {
        SCOPED_TRACE(pipe);
        auto *f = new TTKS_PipeResForm(nullptr, nullptr, false);
        f->Init(pipe, 1, 1, TkSchem, TkId, 505);
        const auto py = RunExternalToolFull(QStringLiteral("python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/internal_schemes/pipe_result_check.py"), srv.DatabasePath(),
                                             QStringLiteral("1"), QString::number(TkSchem), QString::number(pipe), QString::number(user)});
        // An empty result means that python3 could not be run, and the test is skipped. GTEST_SKIP
        // returns at once, so the form is deleted first. A script that runs but exits with an
        // error is a failure instead.
        if (!py) {
            delete f;
            GTEST_SKIP() << "python3 is not installed";
        }
        ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        const std::pair<const char *, double> values[] = {{"Rashod", f->Row.Rashod}, {"NaporN", f->Row.NaporN}, {"NaporK", f->Row.NaporK},
                                                          {"Poteri", f->Row.Poteri}, {"TempN", f->Row.TempN},   {"Geo", f->Row.Geo}};
        // A JSON null stands for no value and must match a NaN in the row. Otherwise the tolerance
        // grows with the size: about 1.9e-7 at 187.15, and never below 1e-9, so an expected zero
        // still leaves room for rounding.
        for (const auto &[name, got] : values) {
            const QJsonValue want = o.value(QLatin1String(name));
            if (want.isNull())
                EXPECT_TRUE(std::isnan(got)) << name << " " << got;
            else
                EXPECT_NEAR(got, want.toDouble(), 1e-9 * (1 + std::fabs(want.toDouble()))) << name;
        }
        if (pipe == 1) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Трубопровод: Ввод - Узел"));
            // Without a real loss, the comparison with the script could pass on two zeros and
            // prove little.
            EXPECT_GT(f->Row.Poteri, 0.01) << "a loss worth showing";
            EXPECT_DOUBLE_EQ(f->Row.Rashod, 10);
            EXPECT_DOUBLE_EQ(f->Row.NaporN, 187.15) << "the head at the chamber's end of the network pipe";
            // Units switched afterwards: the same row in them at once.
            const QString mm = f->RVal->text();
            // One button changes both units, and no new Init follows: the loss is recomputed from
            // the loaded row over the 12.5 m length, and the flow 10 becomes 10 / 3.6, about 2.78.
            f->UnitsPaRB->setChecked(true);
            EXPECT_EQ(f->RUnitLab->text(), QStringLiteral("Па/м"));
            EXPECT_EQ(f->RVal->text(), QLocale().toString(f->Row.Poteri / 12.5 * 1000 * 9.81, 'f', 0));
            EXPECT_NE(f->RVal->text(), mm);
            EXPECT_EQ(f->RashodVal->text(), QLocale().toString(10 / 3.6, 'f', 2));
        } else {
            EXPECT_EQ(f->NaporNVal->text(), QStringLiteral("—")) << "no entry point reaches the return pipe";
            EXPECT_EQ(f->RashodVal->text(), QStringLiteral("—"));
            // The diameter belongs to the pipe and not to the computed result, so it is shown even
            // where head and flow are dashes.
            EXPECT_EQ(f->DiamVal->text(), QStringLiteral("207"));
        }
        delete f;
    }
    // Another element than a pipe, or none: the card aborts.
    auto *f = new TTKS_PipeResForm(nullptr, nullptr, false);
    // The exception comes from Init, after the form has been built, so the form still has to be
    // deleted.
    EXPECT_THROW(f->Init(3, 1, 1, TkSchem, TkId, 503), EAbort);
    delete f;
}
