// The norm books as a user meets them: with the water network chosen, "ХВС" → "Режимы
// водопотребления" edits the Sunday profile of dwelling houses (typed into "7-8", stored when the
// window closes, shown again when it reopens) and carries a copied profile into the holiday of
// another purpose after the window was closed; "Тепловые потери" → "Температуры теплоносителя и
// окружающей среды" shows the totals of the demo group, which python3 recomputes from the rows.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "TypeText.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "refbooks/NormTempTeplOkr.h"
#include "refbooks/NormsHVSForm.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// What python3 prints for a script with its arguments.
QString PythonOut(const QString &Script, const QStringList &Args)
{
    const std::optional<TToolResult> r = RunExternalToolFull(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), Script} + Args);
    return r ? r->Out.trimmed() : QStringLiteral("python3 is not installed");
}

// The 24 stored values of a profile of object 1, as python3 reads them ("" for none).
QString StoredProfile(const QString &Db, int Kind, int Day, const QString &Nazn)
{
    return PythonOut(QStringLiteral("import sqlite3,sys\n"
                                 "c=sqlite3.connect(sys.argv[1])\n"
                                 "r=c.execute('SELECT h.* FROM NormsHVS h JOIN spr_Nazn n ON n.Id=h.IdNazn WHERE h.IdObject=1 AND h.Kind=? "
                                 "AND h.DayType=? AND n.Cap=?',(int(sys.argv[2]),int(sys.argv[3]),sys.argv[4])).fetchone()\n"
                                 "print(' '.join('%g'%v for v in r[5:29]) if r else '')"),
                  {Db, QString::number(Kind), QString::number(Day), Nazn});
}

} // namespace

struct NormsHVSScenario : TScenario
{
    TNormsHVSForm *Open()
    {
        EXPECT_TRUE(ClickRibbon(QStringLiteral("ХВС"), QStringLiteral("Режимы водопотребления"), QStringLiteral("Справочники")));
        TNormsHVSForm *f = nullptr;
        EXPECT_TRUE(Until([&] {
            f = qobject_cast<TNormsHVSForm *>(WindowCaptioned(QStringLiteral("Коэффициенты водопотребления")));
            return f != nullptr;
        }));
        return f;
    }
    static void Choose(TNormsHVSForm *f, const QString &Nazn, const QString &Day)
    {
        f->NaznCB->setCurrentIndex(f->NaznCB->findText(Nazn));
        f->DayTCB->setCurrentIndex(f->DayTCB->findText(Day));
    }
    // Types a value into an hour's row as the user does: a double click on the cell, the text, Enter.
    static void TypeHour(TNormsHVSForm *f, int Row, const QString &Text)
    {
        QTableWidget *t = f->TimeKoefsVLE;
        const QRect cell = t->visualItemRect(t->item(Row, 1));
        DoubleClickOn(t->viewport(), cell.center());
        auto *editor = t->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        TypeText(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void CloseWindow(TNormsHVSForm *f)
    {
        QPointer<TNormsHVSForm> p(f);
        f->close();
        EXPECT_TRUE(Until([&] { return p.isNull(); }));
    }
};

TEST_F(NormsHVSScenario, ASundayValueIsStoredAndACopyReachesAnotherPurposesHoliday)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Водопроводная сеть")));
    ASSERT_GT(ObjectsManadger->ActiveKontur.Id, 0);
    TNormsHVSForm *f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, QStringLiteral("Жилой дом"), QStringLiteral("воскресенье"));
    TypeHour(f, 7, QStringLiteral("1.75"));
    EXPECT_EQ(f->Value(7), QStringLiteral("1,75"));
    CloseWindow(f);

    f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, QStringLiteral("Жилой дом"), QStringLiteral("воскресенье"));
    EXPECT_EQ(f->Value(7), QStringLiteral("1,75"));
    const QString sunday = StoredProfile(Server().DatabasePath(), 0, 2, QStringLiteral("Жилой дом"));
    EXPECT_EQ(sunday.split(u' ').value(7), QStringLiteral("1.75"));
    QTest::mouseClick(f->CopyBtn, Qt::LeftButton);
    CloseWindow(f);

    // Another purpose's holiday, in a window opened afresh, takes the copy.
    f = Open();
    ASSERT_NE(f, nullptr);
    Choose(f, QStringLiteral("Поликлиника"), QStringLiteral("праздник"));
    answer = true;
    QTest::mouseClick(f->PasteBtn, Qt::LeftButton);
    EXPECT_TRUE(questions.contains(QStringLiteral("Вставить значения из памяти. Продолжить?")));
    CloseWindow(f);
    EXPECT_EQ(StoredProfile(Server().DatabasePath(), 0, 3, QStringLiteral("Поликлиника")), sunday);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(Scenario, TheNormativeTemperatureTotalsOfTheDemoGroupAreRecomputedFromTheRows)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QStringList shown;
    ModalDriver window([&](QWidget *w) {
        window.guard.stop();
        auto *f = qobject_cast<TNormTempNosOkrForm *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Температуры теплоносителя и окружающей среды"));
        // The user clicks the second group, then the demo group.
        for (const char *group : {"Нормативы 2023 г.", "Нормативы 2024 г."}) {
            TTreeNode *n = nullptr;
            for (int i = 0; i < f->PeriodGroupVST->TopCount(); ++i)
                if (f->PeriodGroupVST->Text(f->PeriodGroupVST->TopNode(i), 1) == QString::fromUtf8(group))
                    n = f->PeriodGroupVST->TopNode(i);
            ASSERT_NE(n, nullptr);
            const QRect r = f->PeriodGroupVST->visualRect(f->PeriodGroupVST->IndexOf(n, 1));
            QTest::mouseClick(f->PeriodGroupVST->viewport(), Qt::LeftButton, {}, r.center());
        }
        shown = QStringList{f->AllHoursEdit->text(), f->OtopHoursEdit->text(), f->NootopHoursEdit->text(),
                            f->TVozduhEdit->text(),  f->TGruntEdit->text(),    f->THolodEdit->text()};
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Температуры теплоносителя и окружающей среды"),
                            QStringLiteral("Справочники")));
    ASSERT_TRUE(Until([&] { return !shown.isEmpty(); }));
    const QString python = PythonOut(QStringLiteral("import sqlite3,struct,sys\n"
                                                 "f=lambda x: struct.unpack('f',struct.pack('f',x))[0]\n"
                                                 "c=sqlite3.connect(sys.argv[1])\n"
                                                 "rows=c.execute(\"SELECT p.KolChasov,p.IsOtop,p.Temp_Voz,p.Temp_Grunt,p.TempHolodVoda FROM NormPeriods p "
                                                 "JOIN NormPeriodGroups g ON g.Id=p.IdGroup WHERE g.Caption='Нормативы 2024 г.' AND p.SredneGod=0\").fetchall()\n"
                                                 "h=sum(r[0] for r in rows if r[1]); o=sum(r[0] for r in rows if not r[1]); t=h+o\n"
                                                 "s=[0.0]*3\n"
                                                 "for r in rows:\n"
                                                 "  for i in range(3): s[i]=f(s[i]+r[0]*r[2+i])\n"
                                                 "print(t,h,o,*[('%.2f'%(x/t if t else 0)).replace('.',',') for x in s])"),
                                  {Server().DatabasePath()});
    EXPECT_EQ(shown.join(u' '), python);
    EXPECT_EQ(shown.value(0), QStringLiteral("8424"));
}
