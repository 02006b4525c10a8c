// The books of the heat-loss and consumption norms against the stand-in server: the calls of
// NormTempers from their slot table, the selection cascade of the normative temperatures and its
// totals (recomputed by python3 from the stored periods), the dialogs' checks and the rights; the
// regulation devices, water density and elevator books; the hourly profiles window.
#include "RefBookTestKit.h"
#include "refbooks/GrPeriodEdit.h"
#include "refbooks/NaznSetiEdit.h"
#include "refbooks/NormPeriodEdit.h"
#include "refbooks/NormPeriodValuesEdit.h"
#include "refbooks/NormTempTeplOkr.h"
#include "refbooks/NormTempers.h"
#include "refbooks/NormsHVSForm.h"
#include "schemcore/ObjTypeParams.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Shared ground for the norm tests. Reading the recorded calls also empties the list, so each
// check sees what was sent since the previous read, and a test can call TypedCalls or CallTexts
// just to drop the calls of the set-up.
struct NormBooks : RefBookWindows
{
    void TearDown() override
    {
        // The hook lives outside the fixture and one test installs its own. Left in place, it
        // would decide the default return temperature in the tests that run after it.
        ActiveNetworkBaseHook = nullptr;
        RefBookWindows::TearDown();
    }
    // The arguments of each recorded call as "type value" words: i integer, s text, d number,
    // b flag.
    QStringList TypedCalls()
    {
        // The lock is held over both the reading and the clearing, so a call recorded meanwhile is
        // neither missed nor dropped unread.
        QMutexLocker lock(&callsLock);
        QStringList out;
        for (const TCall &c : calls) {
            QStringList a;
            for (const QVariant &v : c.Args) {
                const int t = v.typeId();
                // The exact type matters: a 0 sent as a double gives "d0" and does not pass for
                // "i0". A type outside the four gives "?", which matches no expected line.
                const char *k = t == QMetaType::Int ? "i" : t == QMetaType::QString ? "s" : t == QMetaType::Double ? "d" : t == QMetaType::Bool ? "b" : "?";
                // QVariant turns a bool into "true" or "false", so it goes through an integer to
                // give "b1" or "b0". An empty text leaves a bare "s".
                a << QString::fromLatin1(k) + (t == QMetaType::Bool ? QString::number(v.toInt()) : v.toString());
            }
            out << a.join(u' ');
        }
        calls.clear();
        return out;
    }
    int GroupId(const char *Caption) { return srv.Scalar("SELECT Id FROM NormPeriodGroups WHERE Caption = ?", {QString::fromUtf8(Caption)}).toInt(); }
    // Runs Drive on the next modal dialog.
    template <class D, class F>
    std::unique_ptr<ModalDriver> OnModal(F Drive)
    {
        // Drive is copied into the driver, so it may be a temporary. The cast is unchecked: D has
        // to be the class of the dialog that comes up, which a caller can confirm afterwards
        // through the driver's seen. The caller keeps the returned pointer until the dialog has
        // closed.
        return std::make_unique<ModalDriver>([Drive](QWidget *w) { Drive(static_cast<D *>(w)); });
    }
};

// The map keys are 1-based argument positions, and the mode itself goes out as the fifteenth.
// Positions left out go as integer 0, except 4 and 12, which go as empty texts. So {4, "Набор"}
// with mode 33 puts the text after three "i0", and a position that takes a double when filled is
// still "i0" when it is not.
TEST_F(NormBooks, NormTempersCallsFillTheirSlotsFromOneTable)
{
    Record({"NormTempers"});
    const int group = GroupId("Нормативы 2023 г.");
    const int period = srv.Scalar("SELECT MIN(Id) FROM NormPeriods").toInt();
    const struct
    {
        int mode;
        QMap<int, QVariant> values;
        QString sent; // the fifteen arguments with their types
    } cases[] = {
        {31, {}, "i0 i0 i0 s i0 i0 i0 i0 i0 i0 i0 s i0 i0 i31"},
        {1, {{2, group}}, QStringLiteral("i0 i%1 i0 s i0 i0 i0 i0 i0 i0 i0 s i0 i0 i1").arg(group)},
        {33, {{4, "Набор"}, {12, "Прим."}, {13, true}}, "i0 i0 i0 sНабор i0 i0 i0 i0 i0 i0 i0 sПрим. b1 i0 i33"},
        {3, {{2, group}, {3, 3}, {4, "весна"}, {7, -1.5}, {8, 2.5}, {9, true}, {10, false}, {11, 744}, {13, true}, {14, 4.5}},
         QStringLiteral("i0 i%1 i3 sвесна i0 i0 d-1.5 d2.5 b1 b0 i744 s b1 d4.5 i3").arg(group)},
        {23, {{2, 1}, {3, 1}, {4, "Сеть"}, {12, ""}}, "i0 i1 i1 sСеть i0 i0 i0 i0 i0 i0 i0 s i0 i0 i23"},
        {13, {{2, 1}, {3, period}, {4, "95"}, {5, 95.0}, {6, 70.0}, {7, 90.5}, {8, 60.0}},
         QStringLiteral("i0 i1 i%1 s95 d95 d70 d90.5 d60 i0 i0 i0 s i0 i0 i13").arg(period)},
        {11, {{2, 1}, {3, period}}, QStringLiteral("i0 i1 i%1 s i0 i0 i0 i0 i0 i0 i0 s i0 i0 i11").arg(period)},
        {111, {}, "i0 i0 i0 s i0 i0 i0 i0 i0 i0 i0 s i0 i0 i111"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        CallNormTempers(c.mode, c.values);
        // Comparing with a one-element list also proves that one CallNormTempers makes exactly one
        // server call.
        EXPECT_EQ(TypedCalls(), QStringList{c.sent});
    }
    // A value for a slot the mode does not fill, and an unknown mode, are errors of the caller.
    EXPECT_THROW(NormTempersArgs(31, {{4, "x"}}), std::logic_error);
    EXPECT_THROW(NormTempersArgs(99), std::logic_error);
}

// The purpose, group and period grids together decide which regimes TempsVST lists. The steps run
// on one form and each starts from the state the one before left, so neither their order nor a
// single step can be changed without working out the expected keys of the later ones again.
TEST_F(NormBooks, CascadeSetsTheKeysAndTheRegimeBox)
{
    const int group1 = GroupId("Нормативы 2024 г."), group2 = GroupId("Нормативы 2023 г.");
    // The group without periods has to exist before the form is built, so that its row is already
    // in the grid when a later step selects it.
    srv.Exec("INSERT INTO NormPeriodGroups (Caption) VALUES ('Пустой набор')");
    TNormTempNosOkrForm f(nullptr);
    f.show();
    // The group grid holds its caption in column 1, the purpose and period grids hold their text
    // in column 0.
    const auto row = [&f](TTreeGrid *g, const QString &Text) { return RefBookWindows::Row(g, g == f.PeriodGroupVST ? 1 : 0, Text); };
    const int january = srv.Scalar("SELECT Id FROM NormPeriods WHERE IdGroup = ? AND Month = 1", {group1}).toInt();
    const int july2 = srv.Scalar("SELECT Id FROM NormPeriods WHERE IdGroup = ? AND Month = 7", {group2}).toInt();
    struct TStep
    {
        const char *name;
        std::function<void()> act;
        int group, purpose, period;
        bool box;
        QStringList regimes;
    };
    // The lambdas hold the form by reference and run later in the loop, while the expected ids are
    // worked out now, when the table is built. An empty regime list is expected both when no
    // period is chosen and when the chosen period has no regimes for the purpose.
    const TStep steps[] = {
        {"shown: first purpose, first group", [] {}, group1, 1, 0, true, {}},
        {"a period", [&] { f.PeriodVST->SetFocusedNode(row(f.PeriodVST, "Январь")); }, group1, 1, january, true, {"150/70", "130/70"}},
        {"the other purpose", [&] { f.MainVST->SetFocusedNode(row(f.MainVST, "Разводящие сети ГВС")); }, group1, 2, january, true, {"65/50"}},
        {"another group forgets the period", [&] {
             // Choosing a group resets the period key to 0, so the AddTemp that follows has no
             // period to work with. Its message is checked after the loop, where it has to be the
             // only one of the whole sequence.
             f.PeriodGroupVST->SetFocusedNode(row(f.PeriodGroupVST, "Нормативы 2023 г."));
             f.AddTemp(); // without a chosen period a regime is not added
         }, group2, 2, 0, true, {}},
        {"its period", [&] { f.PeriodVST->SetFocusedNode(row(f.PeriodVST, "Июль")); }, group2, 2, july2, true, {}},
        {"a group without periods", [&] { f.PeriodGroupVST->SetFocusedNode(row(f.PeriodGroupVST, "Пустой набор")); },
         GroupId("Пустой набор"), 2, 0, false, {}},
        {"no purposes", [&] {
             // The rows are deleted behind the form's back, so it learns of it through the button.
             // With the purpose list empty the purpose key stays at 2 and the box stays disabled.
             srv.Exec("DELETE FROM NormNetPurposes");
             f.SpeedButton11->click();
         }, GroupId("Пустой набор"), 2, 0, false, {}},
    };
    for (const TStep &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(f.PeriodTag(), s.group);
        EXPECT_EQ(f.PurposeTag(), s.purpose);
        EXPECT_EQ(f.RegimePeriodTag(), s.period);
        EXPECT_EQ(f.GroupBox2->isEnabled(), s.box);
        EXPECT_EQ(Column(f.TempsVST, 0), s.regimes);
    }
    // The totals stay as they were for the empty group.
    EXPECT_EQ(f.AllHoursEdit->text(), QStringLiteral("1488"));
    // Comparing the whole list shows that no step other than the refused AddTemp brought up a
    // message.
    EXPECT_EQ(messages, QStringList{"Выберите назначение сети и период."});
}

// The totals of a group equal python3's recomputation from the stored rows, in single and in
// double precision.
TEST_F(NormBooks, TotalsEqualAnIndependentRecomputation)
{
    srv.Exec("INSERT INTO NormPeriodGroups (Caption) VALUES ('Три периода'), ('Без часов')");
    const int three = GroupId("Три периода"), none = GroupId("Без часов");
    // For the first group the heating hours are 744 + 720 = 1464, the others 4000, together 5464.
    // The air mean weights each temperature by its hours: (744·(-5) + 720·(-2) + 4000·15) / 5464 =
    // 54840 / 5464, shown as 10,04. The month 13 row is marked SredneGod and must stay out; its
    // 8760 hours and 99 degrees would visibly shift every figure. The second group has zero hours,
    // so its means would divide by zero and are expected as 0,00.
    srv.Exec("INSERT INTO NormPeriods (IdGroup, Month, KolChasov, Temp_Voz, Temp_Grunt, TempHolodVoda, IsOtop, SredneGod) VALUES "
             "(?1, 1, 744, -5, 1, 4, 1, 0), (?1, 2, 720, -2, 2, 4, 1, 0), (?1, 7, 4000, 15, 14, 12, 0, 0), (?1, 13, 8760, 99, 99, 99, 0, 1), "
             "(?2, 1, 0, -5, 1, 4, 1, 0), (?2, 7, 0, 15, 14, 12, 0, 0)",
             {three, none});
    TNormTempNosOkrForm f(nullptr);
    f.show();
    const struct
    {
        int group;
        const char *hours; // total, heating, other
        const char *air;   // the Part's own figure where it gives one
    } cases[] = {
        {three, "5464 1464 4000", "10,04"},
        {none, "0 0 0", "0,00"},
        {GroupId("Нормативы 2024 г."), nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        f.PeriodGroupVST->SetFocusedNode(f.PeriodGroupVST->FindById(c.group));
        // The order of the six fields is that of the script's print: total, heating and other
        // hours, then the air, ground and cold water means. Changing one side alone breaks the
        // comparison.
        const QString shown = QStringList{f.AllHoursEdit->text(), f.OtopHoursEdit->text(), f.NootopHoursEdit->text(), f.TVozduhEdit->text(),
                                          f.TGruntEdit->text(), f.THolodEdit->text()}
                                  .join(u' ');
        // The fixed figures cover the hours and the air mean; the ground and cold water means are
        // checked by the script alone. The third group has no fixed figures, hence the test for
        // null.
        if (c.hours)
            EXPECT_TRUE(shown.startsWith(QString::fromLatin1(c.hours) + u' ' + QString::fromLatin1(c.air))) << shown.toStdString();
        // The "f" run rounds the running sum to single precision after every addition, the "d" run
        // keeps doubles. Both must print the same two decimals as the form, so the rows used here
        // must not have a mean that sits on a rounding edge.
        for (const char *precision : {"f", "d"}) {
            QProcess py;
            // The script runs in a process of its own and opens the database file directly, so it
            // shares no code with the form. Python leaves "-c" in argv[0], which makes the path,
            // the group and the precision argv[1] to argv[3].
            py.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3,struct,sys\n"
                                     "f=(lambda x: struct.unpack('f',struct.pack('f',x))[0]) if sys.argv[3]=='f' else float\n"
                                     "rows=sqlite3.connect(sys.argv[1]).execute('SELECT KolChasov,IsOtop,Temp_Voz,Temp_Grunt,TempHolodVoda "
                                     "FROM NormPeriods WHERE IdGroup=? AND SredneGod=0',(int(sys.argv[2]),)).fetchall()\n"
                                     "h=sum(r[0] for r in rows if r[1]); o=sum(r[0] for r in rows if not r[1]); t=h+o\n"
                                     "s=[0.0,0.0,0.0]\n"
                                     "for r in rows:\n"
                                     "  for i in range(3): s[i]=f(s[i]+r[0]*r[2+i])\n"
                                     "m=[('%.2f'%(x/t if t else 0)).replace('.',',') for x in s]\n"
                                     "print(t,h,o,*m)"),
                      srv.DatabasePath(), QString::number(c.group), QString::fromLatin1(precision)});
            // This fails when python3 cannot be started or needs more than 20 seconds. A script
            // that breaks off is not caught here but by the next comparison, since its standard
            // output then lacks the line.
            ASSERT_TRUE(py.waitForFinished(20000));
            EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), shown) << precision;
        }
    }
}

// Months 1 to 12 give a name, with the period's own name in brackets if there is one; 13 is the
// yearly mean, and codes outside that range, tried here with 0 and 14, give an empty text.
TEST_F(NormBooks, PeriodAndRegimeTextsFollowTheMonthAndTheNetworkBase)
{
    const struct
    {
        int month;
        const char *name, *text;
    } periods[] = {{3, "N", "Март (N)"}, {3, "", "Март"}, {13, "", "Среднегодовое"}, {0, "", ""}, {14, "", ""}};
    for (const auto &p : periods)
        EXPECT_EQ(TNormTempNosOkrForm::PeriodText(p.month, QString::fromUtf8(p.name)), QString::fromUtf8(p.text));
    // An empty return temperature makes the list fall back on a default that depends on the
    // network base. Base 0 gives 95/70 and base 1 gives 95/50. Base 2 leaves the place blank in
    // the list, yet a new regime dialog still starts with 70.
    srv.Exec("UPDATE NormRegimes SET Rezhim_Pod = 95, Rezhim_Obr = NULL WHERE IdNazn = 2");
    const struct
    {
        int base;
        const char *listed, *fresh;
    } bases[] = {{0, "95/70", "70"}, {1, "95/50", "50"}, {2, "95/", "70"}};
    for (const auto &b : bases) {
        SCOPED_TRACE(b.base);
        // The hook is set before the form is built. It captures the number by value and so does
        // not depend on the loop variable after the iteration ends.
        ActiveNetworkBaseHook = [base = b.base] { return base; };
        TNormTempNosOkrForm f(nullptr);
        f.show();
        // Regimes are listed for a purpose and a period together; without the period the grid
        // would stay empty.
        f.PeriodVST->SetFocusedNode(f.PeriodVST->TopNode(0));
        f.MainVST->SetFocusedNode(Row(f.MainVST, 0, QStringLiteral("Разводящие сети ГВС")));
        EXPECT_EQ(Column(f.TempsVST, 0), QStringList{QString::fromUtf8(b.listed)});
        TPeriodValuesForm d(nullptr);
        d.show();
        EXPECT_EQ(d.RegimObrEdit->text(), QString::fromUtf8(b.fresh));
    }
}

// A refused OK of the period, group and purpose dialogs shows the particular reason first and the
// general save error second. The regime dialog shows the reason alone.
TEST_F(NormBooks, DialogsRefuseWhatDoesNotConvertBeforeSending)
{
    Record({"NormTempers"});
    TNormPeriodEditForm p(nullptr);
    // Tag carries the id of the group the new period goes into; the query after the save finds the
    // row by it.
    p.Tag = GroupId("Нормативы 2023 г.");
    p.btnOkClick();
    EXPECT_EQ(messages, (QStringList{"Не выбран месяц!", "Ошибка сохранения"}));
    messages.clear();
    p.MonthCB->setCurrentIndex(0); // the empty first item is a month code too
    // Setting the text from code lets two separators through, which is why the save has to check
    // the conversion itself.
    p.VozdEdit->setText(QStringLiteral("1,2,3"));
    p.btnOkClick();
    EXPECT_EQ(messages, (QStringList{"Поле \"Температура воздуха, °С\": введено не число.", "Ошибка сохранения"}));
    EXPECT_TRUE(TypedCalls().isEmpty());
    // The number filter turns "." into the separator, drops letters, and an emptied edit is "0".
    p.VozdEdit->clear();
    EXPECT_EQ(p.VozdEdit->text(), QStringLiteral("0"));
    // The 0 that clearing left behind is selected so that the typed text replaces it instead of
    // being added to it.
    p.VozdEdit->selectAll();
    QTest::keyClicks(p.VozdEdit, QStringLiteral("-2x.5"));
    EXPECT_EQ(p.VozdEdit->text(), QStringLiteral("-2,5"));
    messages.clear();
    ASSERT_TRUE(p.SaveData());
    // The item at index 0 is stored as month 0, and the comma of the edit becomes a plain -2.5 in
    // the database.
    EXPECT_EQ(srv.Scalar("SELECT Temp_Voz FROM NormPeriods WHERE IdGroup = ? AND Month = 0", {p.Tag}).toDouble(), -2.5);

    const struct
    {
        const char *name;
        std::function<void()> save;
        QStringList shown;
    } refusals[] = {
        {"group", [] { TGrPeriodEditForm d(nullptr); d.show(); d.btnOkClick(); }, {"Не указано наименование!", "Ошибка сохранения"}},
        {"purpose", [] { TNaznSetiEditForm d(nullptr); d.show(); d.btnOkClick(); }, {"Не задано наименование!", "Ошибка сохранения"}},
        {"regime", [] { TPeriodValuesForm d(nullptr); d.show(); d.TPodEdit->setText(QStringLiteral("-")); d.btnOkClick(); },
         {"Поле \"Температура в под., °С\": введено не число."}},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        messages.clear();
        // Drops the call of the successful save above. What is checked afterwards covers the
        // opening of the dialog too, so a new dialog may not call NormTempers even to fill itself.
        TypedCalls();
        r.save();
        EXPECT_EQ(messages, r.shown);
        EXPECT_TRUE(TypedCalls().isEmpty());
    }
}

// Without full access: buttons hidden or disabled as the book says, and the group dialog shows
// the group and stores nothing.
TEST_F(NormBooks, AViewerSeesTheBookAndChangesNothing)
{
    // The user is switched before the form is built, because the form is expected to show the
    // viewer's rights as soon as it opens.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    TNormTempNosOkrForm f(nullptr);
    f.show();
    EXPECT_FALSE(f.Acc);
    // Hidden and disabled are separate conditions: SpeedButton12 is hidden but stays enabled,
    // SpeedButton4 is visible but disabled, SpeedButton2 is both hidden and disabled.
    const struct
    {
        QPushButton *button;
        bool visible, enabled;
    } buttons[] = {
        {f.SpeedButton15, true, true}, {f.SpeedButton12, false, true}, {f.SpeedButton13, true, true}, {f.SpeedButton14, false, true},
        {f.SpRefreshSB, true, true},   {f.SpeedButton1, false, true},  {f.SpeedButton2, false, false}, {f.SpeedButton3, false, false},
        {f.SpeedButton11, true, true}, {f.SpeedButton7, false, true},  {f.SpeedButton8, false, false}, {f.SpeedButton9, false, false},
        {f.SpeedButton10, true, true}, {f.SpeedButton4, true, false},  {f.SpeedButton5, false, true},  {f.SpeedButton6, false, true},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button->objectName().toStdString());
        // isVisibleTo asks for the button's own state relative to the form, so the result does not
        // depend on the window being on the screen.
        EXPECT_EQ(b.button->isVisibleTo(&f), b.visible);
        EXPECT_EQ(b.button->isEnabled(), b.enabled);
    }
    Record({"NormTempers"});
    const QString before = srv.Scalar("SELECT group_concat(Caption || IsActive) FROM NormPeriodGroups").toString();
    // The driver has to be in place before the click, since the click does not return until the
    // modal dialog closes. Calling btnOkClick directly gets past the disabled button and so tests
    // that the dialog itself stores nothing; reject then ends it.
    auto drive = OnModal<TGrPeriodEditForm>([](TGrPeriodEditForm *d) {
        EXPECT_EQ(d->CapEdit->text(), QStringLiteral("Нормативы 2024 г."));
        EXPECT_FALSE(d->CapEdit->isEnabled());
        EXPECT_FALSE(d->ActiveCB->isEnabled());
        EXPECT_FALSE(d->btnOk->isEnabled());
        d->btnOkClick();
        d->reject();
    });
    f.SpeedButton13->click();
    EXPECT_FALSE(drive->timedOut);
    EXPECT_EQ(drive->seen, QByteArray("TGrPeriodEditForm"));
    EXPECT_TRUE(TypedCalls().filter(QStringLiteral("i34")).isEmpty());
    // The call filter looks for one mode; comparing the captions and flags with the earlier state
    // catches a change made by any other route.
    EXPECT_EQ(srv.Scalar("SELECT group_concat(Caption || IsActive) FROM NormPeriodGroups").toString(), before);
}

TEST_F(NormBooks, RegulationDevicesDensityAndElevatorsTakeTheRowAndStoreByValues)
{
    srv.Exec("UPDATE SARZ SET Rashod = 1.5, KolChasov = 8760 WHERE Caption = 'САРЗ котельной №1'");
    auto sarz = Open(QStringLiteral("TSARZForm"));
    TTreeNode *device = Row(sarz->VirtualTree, 0, QStringLiteral("САРЗ котельной №1"));
    ASSERT_TRUE(device);
    EXPECT_EQ(sarz->VirtualTree->Text(device, 1), QStringLiteral("1,5"));
    EXPECT_EQ(sarz->VirtualTree->Text(device, 2), QStringLiteral("8760"));
    // The order has to be numeric. Sorted as texts, "1200" and "8760" would come before "900".
    sarz->VirtualTree->SortTree(2, Qt::AscendingOrder);
    EXPECT_EQ(Column(sarz->VirtualTree, 2), (QStringList{"900", "1200", "8760"}));
    // The dialog takes the row: no server read, one call with the values.
    Record({"SARZ", "PlotnostVoda", "ElevTypes"});
    sarz->VirtualTree->SetFocusedNode(Row(sarz->VirtualTree, 0, QStringLiteral("САРЗ котельной №1")));
    std::unique_ptr<ModalDriver> keep;
    // The edits are compared with the texts the grid showed, and the value is typed with a comma.
    // The driver goes into keep, which outlives the click that opens the dialog and is used again
    // for the two books below.
    OnDialog([](TRefBookDialog *d) {
        EXPECT_EQ(static_cast<QLineEdit *>(d->Control("Rashod"))->text(), QStringLiteral("1,5"));
        EXPECT_EQ(static_cast<QLineEdit *>(d->Control("KolChasov"))->text(), QStringLiteral("8760"));
        static_cast<QLineEdit *>(d->Control("Rashod"))->setText(QStringLiteral("2,25"));
        d->btnOkClick();
    }, keep);
    sarz->EditBtnClick();
    const int id = srv.Scalar("SELECT Id FROM SARZ WHERE Caption = 'САРЗ котельной №1'").toInt();
    // Two calls are expected: the save with mode 2, where the typed 2,25 goes out as 2.25, and the
    // reload of the list with mode 1. A read between the opening and the save would show up here
    // as a third.
    EXPECT_EQ(CallTexts(), (QStringList{QStringLiteral("SARZ(%1,0,0,0,САРЗ котельной №1,8760,2.25,Подпиточный узел,0,2)").arg(id),
                                        "SARZ(0,0,0,0,,0,0,,0,1)"}));

    // Density: a fractional temperature is refused naming the field; nothing is sent.
    auto density = Open(QStringLiteral("TPlotnostForm"));
    EXPECT_EQ(Column(density->VirtualTree, 0).mid(0, 3), (QStringList{"0", "10", "20"}));
    EXPECT_EQ(density->VirtualTree->Text(density->VirtualTree->TopNode(2), 1), QStringLiteral("998,21"));
    // Drops the list call made by opening the book, so that the comparison below holds just the
    // dialog's save and the reload after it.
    CallTexts();
    // The dialog stays open after the refusal, so the second OK runs in the same dialog with a
    // whole number. The exact call list afterwards proves that the 20,5 was never sent.
    OnDialog([this](TRefBookDialog *d) {
        static_cast<QLineEdit *>(d->Control("Temper"))->setText(QStringLiteral("20,5"));
        static_cast<QLineEdit *>(d->Control("Plotnost"))->setText(QStringLiteral("998,2"));
        d->btnOkClick();
        EXPECT_EQ(messages, QStringList{"Поле \"Температура,  С\": введено не целое число."});
        static_cast<QLineEdit *>(d->Control("Temper"))->setText(QStringLiteral("25"));
        d->btnOkClick();
    }, keep);
    density->AddBtnClick();
    EXPECT_EQ(CallTexts(), (QStringList{"PlotnostVoda(0,25,998.2,3)", "PlotnostVoda(0,0,0,1)"}));
    // The next dialog compares the whole message list, so the refusal above must not remain in it.
    messages.clear();

    // Elevators: the duplicate answer keeps the dialog with the input; another name stores.
    auto elevators = Open(QStringLiteral("TElevatorsForm"));
    CallTexts();
    // The duplicate is found by the server, not by the dialog, so this refusal costs a call. The
    // name starts with a small letter, unlike the names counted below.
    OnDialog([this](TRefBookDialog *d) {
        auto *name = static_cast<QLineEdit *>(d->Control("Caption"));
        name->setText(QStringLiteral("элеватор 40с10бис №2"));
        d->btnOkClick();
        EXPECT_EQ(messages, QStringList{"Запись с таким наименованием уже существует!"});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(name->text(), QStringLiteral("элеватор 40с10бис №2"));
        name->setText(QStringLiteral("Элеватор 40с10бис №8"));
        d->btnOkClick();
    }, keep);
    elevators->AddBtnClick();
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM spr_ElevTypes WHERE Caption LIKE 'Элеватор 40с10бис №%'").toInt(), 8);
    // The refused save, the accepted save and the reload of the list.
    EXPECT_EQ(CallTexts().size(), 3);
}

// Helpers for the hourly profile window. They compare what the window shows with the NormsHVS row
// behind it, where grid row r, counted from 0, is column Q(r+1): row 7 is Q8.
struct NormsHVSWindow : NormBooks
{
    int Nazn(const char *Cap) { return srv.Scalar("SELECT Id FROM spr_Nazn WHERE Cap = ?", {QString::fromUtf8(Cap)}).toInt(); }
    // Changing the selection loads another profile and discards an edit, so this has to be called
    // before SetValue.
    static void Choose(TNormsHVSForm *f, const char *Nazn, int Day)
    {
        f->NaznCB->setCurrentIndex(f->NaznCB->findText(QString::fromUtf8(Nazn)));
        f->DayTCB->setCurrentIndex(Day);
    }
    static QStringList Values(TNormsHVSForm *f)
    {
        QStringList out;
        for (int r = 0; r < 24; ++r)
            out << f->Value(r);
        return out;
    }
    // Reads the 24 hours of one profile as a list of texts, or an empty list if there is no such
    // row. The day type is the index Choose passes to the day box.
    QStringList Stored(int Kind, int Day, int IdNazn)
    {
        QStringList q;
        // In SQL, joining a null with || makes the whole result null, so one empty hour would make
        // the row look missing. As an empty text it keeps its place between two spaces, and the
        // split still gives 24 items.
        for (int i = 1; i <= 24; ++i)
            q << QStringLiteral("IFNULL(Q%1, '')").arg(i);
        const QString row = srv.Scalar(QStringLiteral("SELECT %1 FROM NormsHVS WHERE IdObject = 1 AND Kind = ? AND DayType = ? AND IdNazn = ?")
                                           .arg(q.join(QStringLiteral(" || ' ' || "))),
                                       {Kind, Day, IdNazn})
                                .toString();
        return row.isEmpty() ? QStringList() : row.split(u' ');
    }
};

TEST_F(NormsHVSWindow, CopyPasteChartAndWhatClosingStores)
{
    // Paste before any copy fills zeros.
    auto *f = new TNormsHVSForm(nullptr, TNormsHVSForm::Water);
    f->show();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Коэффициенты водопотребления"));
    Choose(f, "Школа", 3);
    EXPECT_EQ(Values(f), QStringList(24, QString())); // a missing profile shows empty values
    // The window asks before overwriting, and the question is answered with yes here, as the zeros
    // in the next check show.
    f->PasteBtnClick();
    EXPECT_EQ(questions, QStringList{"Вставить значения из памяти. Продолжить?"});
    EXPECT_EQ(Values(f), QStringList(24, QStringLiteral("0")));
    // The chart: 24 bars labelled 1 … 24, heights the values.
    Choose(f, "Жилой дом", 0);
    ASSERT_EQ(f->Series1->count(), 1);
    const QBarSet *set = f->Series1->barSets().first();
    ASSERT_EQ(set->count(), 24);
    // Bar 7 is the eighth hour and carries the label "8", since the labels start at 1.
    EXPECT_DOUBLE_EQ(set->at(7), 1.6);
    auto *axis = qobject_cast<QBarCategoryAxis *>(f->GraphChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories().first(), QStringLiteral("1"));
    EXPECT_EQ(axis->categories().last(), QStringLiteral("24"));
    EXPECT_EQ(axis->titleText(), QStringLiteral("время"));
    EXPECT_FALSE(f->GraphChart->chart()->legend()->isVisible());
    const QStringList weekday = Values(f);
    f->CopyBtnClick();
    // Closing without an edit stores nothing.
    Record({"NormsHVS"});
    f->close();
    // Picks the calls whose last argument is 1. Other calls of NormsHVS may occur, so the full
    // list is not compared.
    EXPECT_EQ(CallTexts().filter(QStringLiteral(",1)")), QStringList());
    // The window deletes itself on closing, but that deletion is only posted. Sending it here
    // makes sure the old window is gone before the next one is built; f is dangling until it is
    // assigned again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Reopened: the memory kept; pasted into the holiday of another purpose and closed, stored.
    f = new TNormsHVSForm(nullptr, TNormsHVSForm::Water);
    f->show();
    Choose(f, "Поликлиника", 3);
    f->PasteBtnClick();
    // The copy was made in a window that no longer exists, so the copied values must not be kept
    // in the window object.
    EXPECT_EQ(Values(f), weekday);
    EXPECT_TRUE(f->Edited());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList stored = Stored(0, 3, Nazn("Поликлиника"));
    // The database gives a decimal point, the window the separator of the locale. Each number is
    // formatted anew, with 15 digits to keep binary rounding noise out: "1.6" becomes "1,6" where
    // the comma is used.
    for (QString &s : stored)
        s = QLocale().toString(s.toDouble(), 'g', 15);
    EXPECT_EQ(stored, weekday);
    EXPECT_TRUE(Stored(1, 3, Nazn("Поликлиника")).isEmpty()); // drainage is another kind
    // Changing the selection discards an edit.
    f = new TNormsHVSForm(nullptr, TNormsHVSForm::Drain);
    f->show();
    Choose(f, "Жилой дом", 2);
    f->SetValue(7, QStringLiteral("9"));
    // The day change drops the 9 just entered, so closing has nothing to store and Q8 keeps its
    // 0.9.
    f->DayTCB->setCurrentIndex(0);
    EXPECT_FALSE(f->Edited());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Stored(1, 2, Nazn("Жилой дом")).value(7), QStringLiteral("0.9"));
}

TEST_F(NormsHVSWindow, BadValuesAndTheViewersSaveAreRefusedAndSaidSo)
{
    auto f = std::make_unique<TNormsHVSForm>(nullptr, TNormsHVSForm::Water);
    // The unique_ptr owns the window here. If closing deleted it as well, it would be destroyed
    // twice.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    Choose(f.get(), "Жилой дом", 0);
    Record({"NormsHVS"});
    // Row 3 covers the hour from 3 to 4, and the message names it that way. The empty call list
    // shows that the values are checked before anything is sent.
    f->SetValue(3, QStringLiteral("1,2,3"));
    EXPECT_FALSE(f->SaveKoefs());
    EXPECT_EQ(messages, QStringList{"Значение часа \"3-4\" не является числом: \"1,2,3\". Коэффициенты не сохранены."});
    EXPECT_TRUE(CallTexts().isEmpty());
    // Destroying a widget sends it no close event, so the wrong value left in the window does not
    // go through the store on closing.
    f.reset();

    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    messages.clear();
    f = std::make_unique<TNormsHVSForm>(nullptr, TNormsHVSForm::Water);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    Choose(f.get(), "Жилой дом", 0);
    const QStringList before = Stored(0, 0, Nazn("Жилой дом"));
    f->SetValue(7, QStringLiteral("5"));
    f->SaveNabBtnClick();
    // The check has to stop the test on failure, because first() may not be called on an empty
    // list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Ошибка сохранения! Проверьте корректность данных.\nОтказано в доступе"))) << messages.first().toStdString();
    // The message alone would not prove the refusal; the stored profile must still be the one read
    // before the edit.
    EXPECT_EQ(Stored(0, 0, Nazn("Жилой дом")), before);
}

} // namespace
