// The energy-efficiency windows against the stand-in server: the filters of the list and its
// rows, a reload clearing the comparison choice, an empty list, the parameters of a condition and
// its printout, the delete question, the regime chart and its messages, the loads chart in its
// four kinds, the comparison's messages and its printout with the five chart pictures.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ReportPdfText.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "analysis/energy/EditUslForm.h"
#include "analysis/energy/EnergySravForm.h"
#include "analysis/energy/SvUslovyaForm.h"
#include "analysis/energy/TempUslForm.h"
#include "analysis/energy/UslGrafikForm.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "shell/settings/TextHelpers.h"
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// Fixture shared by the tests below. Each test gets its own server with the demo network, a
// logged-in user, and network 1 with one boiler house as the active pair that the condition list
// is opened for. The window, the server and the recorded talk with the user are then checked
// against each other.
class EnergyWindows : public ::testing::Test
{
protected:
    // The tests use conditions 14901, 14902 and 14903 without inserting them, so they depend on
    // this seed.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    TObjectModelScope objectModel;
    int boiler = 0;

    void SetUp() override
    {
        // The login comes first. The current user is then set by hand to 1, the same id that the
        // conditions inserted by the filter test carry in IdUser.
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        CurrUserId = 1;
        // The id is looked up by the source's name, so the tests do not depend on the number the
        // seed happens to give it.
        boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
        ObjectsManadger->ActiveNetwork.Id = 1;
        ObjectsManadger->ActiveIstok.Id = boiler;
    }
    void TearDown() override
    {
        // CurrUserId is a global that outlives the fixture, so it is put back for the next test.
        CurrUserId = 0;
        LogOutTestUser();
    }
    // Reads the top-level rows from first to last, so a comparison with a list checks the order of
    // the conditions as well as which ones are there.
    static QList<int> Ids(TSvUslovyaForm &F)
    {
        QList<int> ids;
        for (int i = 0; i < F.UslVST->TopCount(); ++i)
            ids << F.UslVST->TopNode(i)->Id;
        return ids;
    }
    // Moves the grid's focus directly instead of clicking a row. The fields and the button
    // handlers work on the focused condition.
    static void Focus(TSvUslovyaForm &F, int Id) { F.UslVST->SetFocusedNode(F.UslVST->FindById(Id)); }
    // Expected figures are written with a point and converted to the decimal separator in use, so
    // "0.91" becomes "0,91" where that is a comma and the tests hold under either setting.
    static QString Sep(const char *Text) { return QString::fromLatin1(Text).replace(QLatin1Char('.'), GetDecimalSeparator()); }
};

} // namespace

// Each step sets a radio button, reloads and compares the ids. Rows 14910 and 14911 differ from
// the active pair in one respect each, source or network, so every list shows which condition of
// the filter let a row in or kept it out.
TEST_F(EnergyWindows, TheFiltersGiveTheirRowsAndAReloadClearsTheChoice)
{
    // Another source's condition of the demo user, one of network 2.
    srv.Exec(QStringLiteral("INSERT INTO EnergyCond (Id, IdObject, IdIstok, IdNetwork, IdUser, IdRole, Access, FullCap) VALUES "
                            "(14910, 1, ?1 + 1000, 1, 1, 1, 0, 'Другой источник'), (14911, 1, ?1, 2, 1, 1, 0, 'Сеть ГВС')"),
             {boiler});
    TSvUslovyaForm f;
    f.show();
    // The opening choice keeps to the active source and network, so neither inserted row appears.
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902}));
    f.UserButtons->button(2)->setChecked(true);
    // A radio group takes effect at the next reload only.
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902}));
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    // The widest user choice adds 14903, which belongs to another user.
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902, 14903}));
    f.AreaButtons->button(2)->setChecked(true);
    f.UserButtons->button(0)->setChecked(true);
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    // Widening the area lets in 14910 from the other source. Row 14911 stays out because its
    // network is 2, and 14903 goes because the user choice is back at the first button.
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902, 14910}));
    // The edit marker: the demo user's rows, not the viewer's access-3 row.
    f.UserButtons->button(1)->setChecked(true);
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902, 14910}));
    // Back to the widest user choice, since 14903 has to be in the list before its marker can be
    // read.
    f.UserButtons->button(2)->setChecked(true);
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14901), 3), QStringLiteral("*"));
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14903), 3), QString());
    // The two choices and their hints; a reload clears them.
    Focus(f, 14902);
    // The choice runs against the list's order: 14902 becomes the first condition and 14901 the
    // second. Column 0 must therefore follow the choice and not the row's position.
    QTest::mouseClick(f.FirstUslSB, Qt::LeftButton);
    Focus(f, 14901);
    QTest::mouseClick(f.SecondUslSB, Qt::LeftButton);
    EXPECT_EQ(f.FirstUslSB->toolTip(), QStringLiteral("Котельная №1 – Тепловая сеть (отопление) – 01.02.2026 09:00:00"));
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14902), 0), QStringLiteral("1"));
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14901), 0), QStringLiteral("2"));
    // The indices 1 and 2 match the numbers shown in column 0. The test stops here if a choice is
    // missing, because the check after the reload would then pass without proving anything.
    ASSERT_TRUE(f.actNodes[1] && f.actNodes[2]);
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    EXPECT_FALSE(f.actNodes[1] || f.actNodes[2]);
    EXPECT_EQ(f.FirstUslSB->toolTip(), QStringLiteral("Не выбрано!"));
    EXPECT_EQ(f.SecondUslSB->toolTip(), QStringLiteral("Не выбрано!"));
    // The reload drops the focus as well, so the comparison below starts with nothing chosen and
    // nothing focused.
    EXPECT_EQ(f.UslVST->FocusedNode(), nullptr);
    QTest::mouseClick(f.CompareUslBtn, Qt::LeftButton);
    // value(0) gives an empty string when no box was shown, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(talk.Boxes.value(0), QStringLiteral("Не выбраны условия для сравнения!"));
}

TEST_F(EnergyWindows, AnEmptyListDisablesTheButtonsAndEmptiesTheFields)
{
    TSvUslovyaForm f;
    f.show();
    Focus(f, 14902);
    // The field must be filled first, otherwise finding it empty after the reload would say
    // nothing about the clearing.
    EXPECT_FALSE(f.SummFEd->text().isEmpty());
    // The whole table is emptied, so no filter setting can affect the result.
    srv.Exec(QStringLiteral("DELETE FROM EnergyCond"));
    QTest::mouseClick(f.RefreshSB, Qt::LeftButton);
    EXPECT_EQ(f.UslVST->TopCount(), 0);
    // The element type is spelled out because the buttons may be of different classes, and a bare
    // braced list would not settle on their common base.
    for (QWidget *w : std::initializer_list<QWidget *>{f.EditSB, f.DelSB, f.FirstUslSB, f.SecondUslSB, f.PrintBtn, f.TempRezhimBtn, f.PlanGraphBtn,
                                                        f.FactGraphBtn})
        EXPECT_FALSE(w->isEnabled()) << w->toolTip().toStdString();
    // These three need no focused row: one creates, one reloads, and the comparison reports a
    // missing choice itself.
    for (QWidget *w : std::initializer_list<QWidget *>{f.NewSB, f.RefreshSB, f.CompareUslBtn})
        EXPECT_TRUE(w->isEnabled());
    // findChildren searches the window recursively, so each line edit is covered without being
    // named here. The object name identifies the one that fails.
    for (QLineEdit *e : f.findChildren<QLineEdit *>())
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    QTest::mouseClick(f.PrintBtn, Qt::LeftButton); // disabled: nothing
    // Enabling the button by hand reaches the handler's own check for an empty table. Comparing
    // the whole list of boxes also shows that the click on the disabled button produced none.
    f.PrintBtn->setEnabled(true);
    QTest::mouseClick(f.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("В таблице отсутствуют данные!")});
}

// Follows one condition from the list into the fields and the printout, then switches to another
// to make sure nothing of the first is left in either.
TEST_F(EnergyWindows, TheParametersOfAConditionAndItsPrintout)
{
    TSvUslovyaForm f;
    f.show();
    Focus(f, 14902);
    EXPECT_EQ(f.KPDIstEd->text(), Sep("0.91"));
    EXPECT_EQ(f.KolHoursEd->text(), QStringLiteral("5160"));
    EXPECT_EQ(f.RabPerepEd->text(), QStringLiteral("26"));
    EXPECT_EQ(f.UstRashEd->text(), Sep("318.4"));
    EXPECT_TRUE(f.FaktTempEd->isEnabled());
    EXPECT_EQ(f.FaktTempEd->text(), Sep("128.5"));
    EXPECT_EQ(f.FactEd[0]->text(), Sep("2.86"));
    EXPECT_EQ(f.PlanEd[0]->text(), Sep("2.80"));
    // The coefficient is the actual load over the planned one: 2.86 / 2.80 = 1.021, shown as 1.02.
    EXPECT_EQ(f.KoefEd[0]->text(), Sep("1.02"));
    // A plan of 0,15 with no actual load gives 0; a total from the 32-bit sums.
    EXPECT_EQ(f.KoefEd[7]->text(), Sep("0.00"));
    EXPECT_EQ(f.SummPEd->text(), Sep("5.62"));
    EXPECT_EQ(f.SummFEd->text(), Sep("5.58"));
    // The total is divided the same way, from the sums and not from the single coefficients: 5.58
    // / 5.62 = 0.993, shown as 0.99.
    EXPECT_EQ(f.SummKoef->text(), Sep("0.99"));
    QTemporaryDir dir;
    // The report takes the condition focused at this moment, so it is made and turned into text
    // before the focus moves on.
    auto rs = f.UslReport();
    const auto withFact = ReportPdfText(*rs, dir.filePath(QStringLiteral("fact.pdf")));
    // Switching to the condition without an actual temperature disables it; the printout says "Нет".
    Focus(f, 14901);
    EXPECT_FALSE(f.FaktTempEd->isEnabled());
    EXPECT_FALSE(f.TFactLab1->isEnabled());
    // The disabled field is reset to 0 and does not keep the 128.5 of the condition shown before.
    EXPECT_EQ(f.FaktTempEd->text(), QStringLiteral("0"));
    rs = f.UslReport();
    const auto without = ReportPdfText(*rs, dir.filePath(QStringLiteral("nofact.pdf")));
    // The skip comes only now, so the field checks above still count on a machine without the
    // tool.
    if (!withFact || !without)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const QString &s : {QStringLiteral("Параметры условия"), QStringLiteral("После наладки"), Sep("128.5"), Sep("318.4"), Sep("2.86"),
                             Sep("1.02"), QStringLiteral("СУММАРНАЯ"), QStringLiteral("Вельмор")})
        EXPECT_TRUE(withFact->contains(s)) << s.toStdString();
    EXPECT_TRUE(without->contains(QStringLiteral("До наладки")));
    EXPECT_TRUE(without->contains(QStringLiteral("Нет")));
    EXPECT_FALSE(withFact->contains(QStringLiteral("Нет")));
    // The first condition's actual temperature must not be carried over into the second printout.
    EXPECT_FALSE(without->contains(Sep("128.5")));
}

TEST_F(EnergyWindows, TheDeleteQuestionAndTheServersRefusal)
{
    TSvUslovyaForm f;
    // Set before the window is shown, so the first load already includes 14903 and no reload is
    // needed.
    f.UserButtons->button(2)->setChecked(true);
    f.show();
    // Nothing is focused after opening, so the handler answers with a message and has no row to
    // ask about.
    QTest::mouseClick(f.DelSB, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не выбрана запись в таблице!")});
    talk.Clear();
    Focus(f, 14901);
    // Queues "no" for the next question. The later deletions queue nothing and go through, so an
    // unqueued question counts as agreed.
    talk.Answers = {false};
    QTest::mouseClick(f.DelSB, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
    // The database is asked directly, because the list alone could not show that the server kept
    // the row.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond WHERE Id = 14901")).toInt(), 1);
    // The viewer's access-3 row: the server refuses, the list stays.
    Focus(f, 14903);
    QTest::mouseClick(f.DelSB, Qt::LeftButton);
    // The boxes were last cleared before the declined question, so a single entry here also proves
    // that declining showed no message.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Нет прав на изменение условия")});
    EXPECT_EQ(Ids(f), (QList<int>{14901, 14902, 14903}));
    Focus(f, 14901);
    QTest::mouseClick(f.DelSB, Qt::LeftButton);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EnergyCond WHERE Id = 14901")).toInt(), 0);
    EXPECT_EQ(Ids(f), (QList<int>{14902, 14903}));
}

TEST_F(EnergyWindows, TheRegimeChartAndItsMessages)
{
    TSvUslovyaForm f;
    f.show();
    QTest::mouseClick(f.TempRezhimBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не выбрана запись в таблице!")});
    talk.Clear();
    // The list is already loaded when the value changes, and the loop below changes it again
    // without a reload or a new focus. The chart's handler therefore has to work with the server's
    // current value.
    srv.Exec(QStringLiteral("UPDATE EnergyCond SET Tnvoz = -25.5 WHERE Id = 14902"));
    Focus(f, 14902);
    // Starting values that differ from the expected ones, so a chart that never opened fails the
    // checks below.
    int points = -1;
    double top = 0, first = 0;
    QStringList names;
    {
        // The handler has to be in place before the click, because the click returns only when the
        // modal window closes. It copies out what is needed, as the chart is gone afterwards, and
        // accept() lets the click return.
        TModalOf<TTempUslForm> chart([&](TTempUslForm *t) {
            const auto series = t->GChart->chart()->series();
            for (QAbstractSeries *s : series)
                names << s->name();
            points = static_cast<QLineSeries *>(series[0])->count();
            first = static_cast<QLineSeries *>(series[0])->at(0).x();
            top = qobject_cast<QValueAxis *>(t->GChart->chart()->axes(Qt::Vertical).value(0))->max();
            t->accept();
        });
        QTest::mouseClick(f.TempRezhimBtn, Qt::LeftButton);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Темп-ра сетевой воды на выходе из источника"), QStringLiteral("Темп-ра на входе в систему отопления"),
                                  QStringLiteral("Темп-ра сетевой воды возвращ. на источник")}));
    EXPECT_EQ(points, 73);
    EXPECT_EQ(first, -10);
    EXPECT_EQ(top, 150);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    struct TCase
    {
        double tnvoz;
        QString message;
    };
    // A value of exactly 0 is reported as missing data and names the condition. The value -0.4 is
    // not 0 but is still refused, with the general text.
    const TCase cases[] = {
        {-0.4, QStringLiteral("Не указаны параметры для расчета температурного режима.")},
        {0, QStringLiteral("Для построения температурного графика условия - \"Котельная №1 – Тепловая сеть (отопление) – 01.02.2026 09:00:00\" не "
                           "достаточно данных")},
    };
    for (const TCase &c : cases) {
        talk.Clear();
        srv.Exec(QStringLiteral("UPDATE EnergyCond SET Tnvoz = ? WHERE Id = 14902"), {c.tnvoz});
        // This test does not require a chart to open here. If one does, the handler closes it so
        // that the click can return.
        TModalOf<TTempUslForm> chart([](TTempUslForm *t) { t->accept(); });
        QTest::mouseClick(f.TempRezhimBtn, Qt::LeftButton);
        EXPECT_EQ(talk.Boxes, QStringList{c.message});
    }
}

// Opens the chart of loads once per kind and checks the order of the bars for each, plus the two
// ventilation values, which tell actual loads from planned ones.
TEST_F(EnergyWindows, TheLoadsChartInItsFourKinds)
{
    TSvUslovyaForm f;
    f.show();
    Focus(f, 14901);
    Focus(f, 14902);
    QTest::mouseClick(f.FirstUslSB, Qt::LeftButton);
    Focus(f, 14901);
    QTest::mouseClick(f.SecondUslSB, Qt::LeftButton);
    const QStringList order{QStringLiteral("Отопление"), QStringLiteral("ГВС парал. включения"), QStringLiteral("ГВС 2-ступ. смешанная"),
                            QStringLiteral("ГВС открытая"), QStringLiteral("ГВС 2-ст. посл.+ЗСО"), QStringLiteral("ГВС 2-ст. посл.+НСО"),
                            QStringLiteral("Вентиляция ВВ"), QStringLiteral("Вентиляция НВ"), QStringLiteral("ГВС 1-ст. пред.+ЗСО")};
    // The bars of a kind of chart: title → value.
    const auto bars = [](TUslGrafikForm &g) {
        // The titles are kept in a separate list because the map sorts by key and would lose the
        // order in which the bars are drawn.
        QMap<QString, double> out;
        QStringList titles;
        for (QBarSet *s : static_cast<QBarSeries *>(g.Chart->chart()->series().value(0))->barSets()) {
            titles << s->label();
            // Each set should hold one value. Any other count becomes -1, which matches no
            // expected load.
            out[s->label()] = s->count() == 1 ? s->at(0) : -1;
        }
        return std::make_pair(titles, out);
    };
    // 14901: НВ fact 0,47, ВВ fact 0,41; plan НВ 0,40, ВВ 0,35 (14902: 0,41 / 0,36 and 0,40 / 0,35).
    const std::tuple<int, double, double> cases[] = {{1, 0.47, 0.41}, {4, 0.40, 0.35}, {2, 0.40, 0.35}, {3, 0.40, 0.35}};
    // The chart form below is given nothing but its kind, so its figures have to come from what is
    // filled beforehand: the focused conditions, the two choices and this calculation.
    TEnergySravForm srav;
    srav.firstNode = f.actNodes[1];
    srav.secondNode = f.actNodes[2];
    srav.CalcSrav();
    for (const auto &[type, nv, vv] : cases) {
        // Adds the kind to each failure message, since the four passes share the same checks.
        SCOPED_TRACE(type);
        TUslGrafikForm g;
        g.GrafikType = quint8(type);
        g.FillGrafik();
        const auto [titles, values] = bars(g);
        EXPECT_EQ(titles, order);
        EXPECT_NEAR(values[QStringLiteral("Вентиляция НВ")], nv, 1e-9);
        EXPECT_NEAR(values[QStringLiteral("Вентиляция ВВ")], vv, 1e-9);
    }
    // Condition 2's plan differs from condition 1's only in the shown texts it reads.
    EXPECT_EQ(srav.PlanEd[0][0]->text(), Sep("2.80"));
}

TEST_F(EnergyWindows, TheComparisonsMessagesKeepTheWindowAndItsPrintoutHasFivePictures)
{
    TSvUslovyaForm f;
    f.show();
    Focus(f, 14901);
    QTest::mouseClick(f.FirstUslSB, Qt::LeftButton);
    Focus(f, 14902);
    QTest::mouseClick(f.SecondUslSB, Qt::LeftButton);
    TEnergySravForm srav;
    srav.firstNode = f.actNodes[1];
    srav.secondNode = f.actNodes[2];
    srav.CalcSrav();
    const QString saved = srav.dQt->text();
    // The results must be real figures before the refusals are tried. If they were "0" already,
    // finding them unchanged would not show that a refusal keeps them.
    EXPECT_NE(saved, QStringLiteral("0"));
    EXPECT_FALSE(saved.startsWith(QLatin1Char('-')));
    // Each case pairs a node with a pointer to one of its fields, so a single loop can blank a
    // parameter of either condition.
    const struct
    {
        TUslNode *node;
        double TUslNode::*field;
        QString message;
    } cases[] = {
        {f.actNodes[1], &TUslNode::KPDIst,
         QStringLiteral("Не заданы параметры первого условия (Тепловой КПД источника,КПД насосной установки,Количество часов работы системы,"
                        "Стоимость ГКал теплоты, Стоимость кВт*ч электроэнергии)")},
        {f.actNodes[2], &TUslNode::PriceE,
         QStringLiteral("Не заданы параметры второго условия (Тепловой КПД источника,КПД насосной установки,Количество часов работы системы,"
                        "Стоимость ГКал теплоты, Стоимость кВт*ч электроэнергии)")},
    };
    for (const auto &c : cases) {
        talk.Clear();
        const double kept = c.node->*c.field;
        // The nodes belong to the list, so the value is put back straight after the click.
        // Otherwise the second case would start with an incomplete first condition and could get
        // the wrong message. One missing parameter is enough for the text that names all five.
        c.node->*c.field = 0;
        QTest::mouseClick(srav.RefreshSB, Qt::LeftButton);
        c.node->*c.field = kept;
        EXPECT_EQ(talk.Boxes, QStringList{c.message});
        EXPECT_EQ(srav.dQt->text(), saved);
    }
    // The printout: the savings as shown and the five chart pictures.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("srav.pdf"));
    // The refused recalculations left the fields alone, so the report is compared with the texts
    // still on screen.
    auto rs = srav.SravReport();
    auto text = ReportPdfText(*rs, pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext gives the group separator (a no-break space) as a plain one.
    const auto plain = [](QString s) { return s.replace(QChar(0x00a0), QLatin1Char(' ')); };
    for (const QString &s : {QStringLiteral("Оценка энергоэффективности"), QStringLiteral("СРАВНЕНИЕ"), srav.dQt->text(), srav.TopEdit->text(),
                             srav.EnerE->text(), srav.TopD->text(), srav.EnerD->text(), srav.SumEdit->text(), QStringLiteral("До наладки"),
                             QStringLiteral("После наладки")})
        EXPECT_TRUE(plain(*text).contains(plain(s))) << s.toStdString();
    // Works on the PDF file that the text check above has just written.
    const auto images = RunExternalToolFull(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!images)
        GTEST_SKIP() << "pdfimages is not installed";
    const QStringList lines = images->Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int pictures = 0;
    // The list has one line per picture with its type in a column. Transparency masks are listed
    // as "smask", so they are not counted as pictures.
    for (const QString &l : lines)
        pictures += l.contains(QStringLiteral(" image "));
    EXPECT_EQ(pictures, 5) << images->Out.toStdString();
}

TEST_F(EnergyWindows, ARefusedSaveShowsTheServersTextAndAnAllowedOneStoresOnlyTheNote)
{
    TSvUslovyaForm f;
    f.UserButtons->button(2)->setChecked(true);
    f.show();
    // Edits the note of one condition through the real dialog and returns whether the dialog
    // opened at all. Callers assert on that, since the later checks mean nothing without it.
    const auto edit = [&](int Id, const QString &Note) {
        Focus(f, Id);
        TModalOf<TEditUslForm> dialog([&](TEditUslForm *e) {
            EXPECT_EQ(e->AccessCB->count(), 5);
            e->PrimDBM->setPlainText(Note);
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f.EditSB, Qt::LeftButton);
        return dialog.seen;
    };
    ASSERT_TRUE(edit(14903, QStringLiteral("чужое")));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Нет прав на изменение условия")});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prim FROM EnergyCond WHERE Id = 14903")).toString(), QStringLiteral("Обследование"));
    // The grid has to keep the old note too, so a refused save must not leave the typed text in
    // the row.
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14903), 2), QStringLiteral("Обследование"));
    talk.Clear();
    ASSERT_TRUE(edit(14901, QStringLiteral("До наладки, осень")));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // Note and access are joined into one value, so one query shows that the note changed and the
    // access level stayed 0.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Prim || '|' || Access FROM EnergyCond WHERE Id = 14901")).toString(),
              QStringLiteral("До наладки, осень|0"));
    EXPECT_EQ(f.UslVST->Text(f.UslVST->FindById(14901), 2), QStringLiteral("До наладки, осень"));
}

TEST_F(EnergyWindows, TheComparisonDrawsTemperatureChartsOnlyForBaseZero)
{
    // Changed before the window is built, so the first load already brings the new BaseNet.
    srv.Exec(QStringLiteral("UPDATE EnergyCond SET BaseNet = 1 WHERE Id = 14902"));
    TSvUslovyaForm f;
    f.show();
    TEnergySravForm srav;
    // The nodes are taken straight from the grid, which leaves out the two choice buttons that
    // other tests cover.
    srav.firstNode = f.UslVST->FindById(14901)->DataAs<TUslNode>();
    srav.secondNode = f.UslVST->FindById(14902)->DataAs<TUslNode>();
    srav.CalcSrav();
    EXPECT_EQ(static_cast<QLineSeries *>(srav.GChart1->chart()->series()[0])->count(), 73);
    // The series still exists for the other base but has no points, so the chart is empty and not
    // missing.
    EXPECT_EQ(static_cast<QLineSeries *>(srav.GChart2->chart()->series()[0])->count(), 0);
    // The head, flow and use-of-heat bars of the two conditions.
    const auto bars = [](QChartView *V) {
        QBarSet *s = static_cast<QBarSeries *>(V->chart()->series()[0])->barSets()[0];
        return std::make_pair(s->at(0), s->at(1));
    };
    EXPECT_EQ(bars(srav.PerepadChart), std::make_pair(32.0, 26.0));
    EXPECT_NEAR(bars(srav.Chart1).first, 412.5, 1e-4);
    // The second condition's total actual load over its flow, 5.58 / 318.4 = 0.0175. The expected
    // value is divided in 32 bits as well, and the tolerance covers the rounding.
    EXPECT_NEAR(bars(srav.Chart21).second, double(float(5.58) / float(318.4)), 1e-4);
    EXPECT_EQ(srav.RatioEd[0][7]->text(), Sep("1.13"));
    // This is the load of 14902 that has a plan but no actual value, so its ratio is 0.
    EXPECT_EQ(srav.RatioEd[1][7]->text(), Sep("0.00"));
}
