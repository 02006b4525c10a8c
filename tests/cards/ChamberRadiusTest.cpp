// The chamber's supply radius records: the record dialog's checks in order, a new record and an
// edit that writes only what changed, the server's radius shown after "Радиус", the deletion
// after the user's yes; the graph's points (duplicates collapsed, ascending), its texts that are
// no table, and its clipboard image on white; the page's access.
#include "CardKit.h"
#include "UserTalk.h"
#include "ModalDriver.h"
#include "cards/heat/EditTKRadius.h"
#include "cards/heat/RadiusGraph.h"
#include "cards/heat/TkDat.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Holds at most one chamber card at a time. The card is reached through a QPointer, so deleting it
// stays harmless when it is already gone, and it is destroyed before the base fixture tears down.
class ChamberRadius : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        LogCalls({{"TKRadiuses", 4}});
        Tk1 = ElemId("ТК-1");
    }
    void TearDown() override
    {
        delete fCard.data();
        CardFixture::TearDown();
    }
    TTkDatForm *Open()
    {
        // Opening again destroys the previous card, so a pointer kept from an earlier Open is dead
        // afterwards. Here this also makes the new card start from the current rows and access
        // rules.
        delete fCard.data();
        fCard = new TTkDatForm(nullptr);
        fCard->Init(Elem(obTKam, QStringLiteral("ТК-1")));
        return fCard;
    }
    QString Stored(const char *Fields, int Id)
    {
        // Fields is pasted into the SQL as it stands, so it may be a whole expression joining
        // several columns into one string. Only the Id is bound as a parameter.
        return Scalar(QStringLiteral("SELECT %1 FROM TKRadius WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Fields)), {Id}).toString();
    }
    int Tk1 = 0;

private:
    QPointer<TTkDatForm> fCard;
};

// The dialog is driven alone, without a card. The steps are cumulative: each repairs what the one
// before it lacked and leaves the next fault in place, so the order of the rows is the order of
// the checks and a row cannot be moved by itself.
TEST_F(ChamberRadius, TheDialogsChecksComeInTheirOrder)
{
    TEditTKRadiusForm d(nullptr);
    d.IdTK = Tk1;
    d.IdNetwork = 1;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.ProklTypesCB->currentText(), QStringLiteral("Канальная"));
    EXPECT_EQ(d.YearEdit->text(), QStringLiteral("2000"));
    // The same number is expected in the Color column of the record saved further down, where
    // nobody picks a colour.
    EXPECT_EQ(d.ShapeColor(), 65408);
    for (QComboBox *list : {d.IstokCBox, d.PricesCBox, d.MaterialsCB, d.PeriodCB}) {
        EXPECT_GT(list->count(), 0);
        EXPECT_EQ(list->currentIndex(), 0) << "the first item of a new record";
        list->clear();
    }
    // This list is only deselected, not cleared, because a later step chooses index 2 among its
    // own items. The four cleared lists get a fresh item instead, which becomes current by being
    // the first one added.
    d.ProklTypesCB->setCurrentIndex(-1);
    // Each step supplies what the previous check missed.
    const struct
    {
        std::function<void()> supply;
        const char *told;
        QWidget *focus;
    } steps[] = {
        {[] {}, "Не указан источник!", nullptr},
        {[&] { d.IstokCBox->addItem(QStringLiteral("Котельная"), 1); }, "Не указан справочник стоимостей!", nullptr},
        {[&] { d.PricesCBox->addItem(QStringLiteral("Цены"), 1); }, "Не указан материал!", nullptr},
        {[&] { d.MaterialsCB->addItem(QStringLiteral("Сталь"), 101); }, "Не указана прокладка!", nullptr},
        {[&] { d.ProklTypesCB->setCurrentIndex(2); }, "Не указан период!", nullptr},
        {[&] {
             // From here on the fields already hold valid defaults, so a step must spoil the next
             // field as well as repair the last one. The year is emptied here, then set to 2030
             // while the load gets "x", and so on.
             d.PeriodCB->addItem(QStringLiteral("Нормативы"), 1);
             d.YearEdit->setText(QString());
         },
         "Неверное значение параметра!", d.YearEdit},
        {[&] {
             d.YearEdit->setText(QStringLiteral("2030"));
             d.NagrEdit->setText(QStringLiteral("x"));
         },
         "Неверное значение параметра!", d.NagrEdit},
        {[&] {
             d.NagrEdit->setText(QStringLiteral("1"));
             d.DopTPEdit->setText(QString());
         },
         "Неверное значение параметра!", d.DopTPEdit},
        {[&] {
             d.DopTPEdit->setText(QStringLiteral("5"));
             d.DopGPEdit->setText(QStringLiteral("-"));
         },
         "Неверное значение параметра!", d.DopGPEdit},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.told);
        s.supply();
        talk.Clear();
        EXPECT_FALSE(d.CheckValues());
        // Comparing the whole list shows that checking stops at the first fault: with several
        // fields still missing, one box appears and not one for each.
        EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(s.told)});
        if (s.focus)
            EXPECT_TRUE(s.focus->hasFocus() || QApplication::focusWidget() == s.focus);
    }
    d.DopGPEdit->setText(QStringLiteral("2"));
    talk.Clear();
    EXPECT_TRUE(d.CheckValues());
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST(ChamberRadiusGraph, PointsOneByRadiusAscendingAndTextsThatAreNoTable)
{
    // A plain TEST has no fixture to collect the message boxes, so it keeps its own collector,
    // declared before the form so that it outlives it.
    TUserTalk talk;
    TRadiusGraphForm g(nullptr);
    // V becomes the x of a point and R its y. The input order 3, 1, 3, 2 must come out as 1, 2, 3,
    // with 33 replacing 30 for the repeated V.
    g.FillDiams(QStringLiteral(R"({"Diams":[{"V":3,"R":30},{"V":1,"R":10},{"V":3,"R":33},{"V":2,"R":20}]})"));
    const QList<QPointF> points = g.Series1->points();
    EXPECT_EQ(points, (QList<QPointF>{{1, 10}, {2, 20}, {3, 33}})) << "the later R of a repeated V, ascending";
    EXPECT_TRUE(talk.Boxes.isEmpty());
    const struct
    {
        // An empty text just means no curve and is passed over silently. Broken JSON, an object
        // without "Diams" and a top-level array are each reported.
        const char *text;
        bool told;
    } bad[] = {{"", false}, {"не JSON", true}, {R"({"Table":[]})", true}, {R"([1,2])", true}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b.text);
        // A valid point is drawn before each bad text, so a count of zero proves that the old
        // curve was removed and not merely that nothing was added.
        g.FillDiams(QStringLiteral(R"({"Diams":[{"V":1,"R":1}]})"));
        talk.Clear();
        g.FillDiams(QString::fromUtf8(b.text));
        EXPECT_EQ(g.Series1->count(), 0);
        EXPECT_EQ(talk.Boxes, b.told ? QStringList{QStringLiteral("Нет данных для построения графика")} : QStringList{});
    }
    // "В память": white behind the chart, its own background kept.
    g.FillDiams(QStringLiteral(R"({"Diams":[{"V":1,"R":10},{"V":4,"R":25}]})"));
    // A background far from white lets the two checks below tell the copied image from the chart
    // on screen.
    g.Chart1->chart()->setBackgroundBrush(QColor(40, 40, 90));
    g.resize(480, 409);
    g.show();
    g.CopyBtn->click();
    const QImage image = QApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(g.Chart1->chart()->backgroundBrush().color(), QColor(40, 40, 90));
}

// One record is followed through its whole life: added, edited, an edit cancelled, calculated,
// deleted. Later stages use the Id and the values left by earlier ones, so they cannot be
// reordered.
TEST_F(ChamberRadius, ANewRecordAnEditOfOneFieldTheRadiusAndTheDeletion)
{
    TTkDatForm *card = Open();
    ASSERT_TRUE(card->PageControl->isTabVisible(card->PageControl->indexOf(card->RadiusesTS)));
    ASSERT_EQ(card->RadiusesVST->TopCount(), 1) << "the demo's record";
    TTreeNode *demo = card->RadiusesVST->TopNode(0);
    EXPECT_EQ(card->RadiusesVST->Text(demo, 1), QStringLiteral("Котельная №1"));
    EXPECT_EQ(card->RadiusesVST->Text(demo, 5), QStringLiteral("Канальная"));
    EXPECT_FALSE(card->CalcRadiusesBtn->isEnabled()) << "no focused row";
    // "Добавить": the lists filled from the server (the sources that feed the chamber), values typed.
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM TKRadius WHERE IdObject = 1")).toInt();
    // Reading the log also empties it, so the check after the dialog sees only the calls made by
    // adding the record.
    Log();
    {
        // The driver must exist before the click, because the click does not return until the
        // modal dialog is closed.
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TEditTKRadiusForm *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_GT(d->IstokCBox->count(), 0);
            d->YearEdit->setText(QStringLiteral("2031"));
            d->NagrEdit->setText(QLocale().toString(1.5));
            d->DopTPEdit->setText(QStringLiteral("4"));
            d->DopGPEdit->setText(QStringLiteral("3"));
            // List index 3 is stored as ProklType 4, as the row below shows, and the grid names it
            // "В подвале".
            d->ProklTypesCB->setCurrentIndex(3);
            d->OkBtn->click();
        });
        card->NewRadiusBtnClick();
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("TKRadiuses 4")));
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TKRadius WHERE IdObject = 1")).toInt(), before + 1);
    // The new record is taken to be the one with the highest Id of this object.
    const int made = Scalar(QStringLiteral("SELECT MAX(Id) FROM TKRadius WHERE IdObject = 1")).toInt();
    EXPECT_EQ(Stored("IdTK || ' ' || aYear || ' ' || Q || ' ' || ProklType || ' ' || DopuskGP || ' ' || Color", made),
              QStringLiteral("%1 2031 1.5 4 3.0 65408").arg(Tk1));
    ASSERT_EQ(card->RadiusesVST->TopCount(), 2);
    TTreeNode *row = nullptr;
    for (TTreeNode *n : card->RadiusesVST->Nodes())
        if (n->DataAs<TRadiusNode>()->Id == made)
            row = n;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(card->RadiusesVST->Text(row, 5), QStringLiteral("В подвале"));
    // An edit of the load writes the load only: a value changed meanwhile on the server stays.
    card->RadiusesVST->SetFocusedNode(row);
    // The server now holds 6 while the card still shows the 4 typed earlier. If the edit sent all
    // its fields, 4 would overwrite 6 and the check for "2.0 6.0" would fail.
    srv.Exec(QStringLiteral("UPDATE TKRadius SET DopuskTP = 6 WHERE IdObject = 1 AND Id = ?"), {made});
    {
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TEditTKRadiusForm *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->YearEdit->text(), QStringLiteral("2031"));
            d->NagrEdit->setText(QStringLiteral("2"));
            QTest::keyClick(d->NagrEdit, Qt::Key_Return, Qt::ControlModifier);
        });
        card->EditRadiusBtnClick();
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_EQ(Stored("Q || ' ' || DopuskTP", made), QStringLiteral("2.0 6.0"));
    // "Отмена" writes nothing.
    {
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TEditTKRadiusForm *>(w);
            ASSERT_NE(d, nullptr);
            d->NagrEdit->setText(QStringLiteral("9"));
            QTest::keyClick(d->NagrEdit, Qt::Key_Escape);
        });
        card->EditRadiusBtnClick();
    }
    EXPECT_EQ(Stored("Q || ''", made), QStringLiteral("2.0"));
    // "Радиус": the server's radius and table, shown.
    for (TTreeNode *n : card->RadiusesVST->Nodes())
        if (n->DataAs<TRadiusNode>()->Id == made)
            card->RadiusesVST->SetFocusedNode(n);
    ASSERT_TRUE(card->CalcRadiusesBtn->isEnabled());
    card->CalcRadiusesBtn->click();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const double R = Scalar(QStringLiteral("SELECT R FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {made}).toDouble();
    EXPECT_GT(R, 0);
    ASSERT_NE(card->FocusedRadius(), nullptr) << "the computed row focused again";
    EXPECT_EQ(card->FocusedRadius()->Id, made);
    EXPECT_EQ(card->RadiusesVST->Text(card->RadiusesVST->FocusedNode(), 10), QLocale().toString(R, 'g', 15));
    // This is the key that the radius graph looks for, so the stored text can be drawn as it is.
    EXPECT_TRUE(card->FocusedRadius()->DiamsR.contains(QStringLiteral("\"Diams\"")));
    // "Удалить": asked; "Нет" keeps it, "Да" deletes it.
    talk.Answers = {false};
    card->DelRadiusBtnClick();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Продолжить удаление записи по радиусу?")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {made}).toInt(), 1);
    talk.Answers = {true};
    card->DelRadiusBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {made}).toInt(), 0);
    EXPECT_EQ(card->RadiusesVST->TopCount(), 1);
}

// Level 0 hides the page, level 1 shows it without the right to change, and level 2 allows adding
// and calculating. The graph button stays enabled at all three.
TEST_F(ChamberRadius, ThePageFollowsTheChamberParametersKey)
{
    const struct
    {
        int level;
        bool page, change;
    } levels[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto &l : levels) {
        SCOPED_TRACE(l.level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE ObjName = 'Dat_TK_Params'"), {l.level});
        // The changed rule has to be loaded before the card opens, or the card would be built with
        // the previous level.
        LoadAccRules();
        TTkDatForm *card = Open();
        EXPECT_EQ(card->PageControl->isTabVisible(card->PageControl->indexOf(card->RadiusesTS)), l.page);
        // Calculating also needs a focused row, so one is focused here and the button's state then
        // depends on the access level alone.
        card->RadiusesVST->SetFocusedNode(card->RadiusesVST->TopNode(0));
        EXPECT_EQ(card->NewRadiusBtn->isEnabled(), l.change);
        EXPECT_EQ(card->CalcRadiusesBtn->isEnabled(), l.change);
        EXPECT_TRUE(card->RadiusGraphBtn->isEnabled());
    }
}

} // namespace
