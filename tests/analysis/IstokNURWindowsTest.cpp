// The own-needs norm windows against the stand-in server: the period, element and delivery-tank
// dialogs keeping one record per element, the editor's grid, buttons and saves (one record
// however often it saves, the stored document kept by "Отмена"), the source's list with its
// sorting and delete question, and the viewer's list.
#include "ModalDriver.h"
#include "TestLogin.h"
#include "UserTalk.h"
#include "analysis/energy/AddNURObjectForm.h"
#include "analysis/energy/IstNURsForm.h"
#include "analysis/energy/IstokNURForm.h"
#include "analysis/energy/NURPeriodForm.h"
#include "analysis/energy/NURTankDeliveryForm.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class NURWindows : public ::testing::Test
{
protected:
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    TUserTalk talk;
    int source = 0;

    void SetUp() override
    {
        LogInTestUser(srv, TestServer::User, TestServer::Password);
        source = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 71 AND Cod = 'Котельная №1'")).toInt();
    }
    void TearDown() override { LogOutTestUser(); }
    int Documents() { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNUR WHERE IdObject = 1 AND IdIstok = ?"), {source}).toInt(); }
    QString StoredData(int Id)
    {
        return srv.Scalar(QStringLiteral("SELECT Data FROM IstokNUR WHERE IdObject = 1 AND Id = ?"), {Id}).toString();
    }
    // The periods grid's row of a caption under a parent row (top level when none).
    static TTreeNode *Row(TTreeGrid *G, const QString &Caption, TTreeNode *Under = nullptr)
    {
        for (TTreeNode *n : G->Nodes())
            if (G->Text(n, 0) == Caption && (!Under || n->Parent() == Under))
                return n;
        return nullptr;
    }
    static void Focus(TTreeGrid *G, TTreeNode *N, int Column = 0)
    {
        G->setCurrentIndex(G->IndexOf(N, Column));
    }
    // Types a text into a cell's editor and commits it with Enter; false when the cell is not editable.
    static bool TypeIntoCell(TTreeGrid *G, TTreeNode *N, int Column, const QString &Text)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Focus(G, N, Column);
        if (!G->EditNode(N, Column))
            return false;
        auto *editor = G->viewport()->findChild<QLineEdit *>();
        if (!editor)
            return false;
        editor->setText(Text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

TEST_F(NURWindows, NewPeriodGetsOneZeroRecordPerElementInItsSortedPlaceAndCancelAddsNothing)
{
    TIstokNURData d;
    d.Id = 1;
    d.IdIstok = source;
    d.LoadData();
    ASSERT_EQ(d.PeriodsCount(), 3);
    ASSERT_EQ(d.ObjectsCount(netKotel), 3);
    EXPECT_EQ(d.Kotels[1]->Name, QStringLiteral("2"));
    EXPECT_EQ(d.Kotels[1]->Tip, int(nktPar));
    EXPECT_EQ(d.Rooms.size(), 2u);
    EXPECT_EQ(d.Fuel.size(), 3);
    // A heating February goes between January and March.
    {
        TModalOf<TNURPeriodForm> drive([](TNURPeriodForm *f) {
            EXPECT_EQ(f->MonthCB->currentText(), QStringLiteral("январь"));
            EXPECT_TRUE(f->IsOtopCB->isChecked());
            f->MonthCB->setCurrentIndex(1);
            f->TVozdEdit->setText(QStringLiteral("-8,5"));
            f->HoursEdit->setText(QStringLiteral("672"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(d.AddPeriod());
    }
    ASSERT_EQ(d.PeriodsCount(), 4);
    TNURPeriod *feb = d.GetPeriod(1);
    EXPECT_EQ(feb->Month, 2);
    EXPECT_DOUBLE_EQ(feb->VozTemper, -8.5);
    EXPECT_DOUBLE_EQ(feb->Hours, 672);
    for (TNURElemType et : {netKotel, netMazProv, netBak, netTankStor, netTankDeliv}) {
        ASSERT_EQ(feb->RecordCount(et), d.ObjectsCount(et)) << et;
        for (int i = 0; i < d.ObjectsCount(et); ++i) {
            EXPECT_EQ(feb->Record(et, i)->Elem, d.Object(et, i));
            for (int k = 0; k < TIstokNURData::ParamsCount(et); ++k)
                EXPECT_EQ(d.GetStrValue(et, 1, i, k), QStringLiteral("0"));
        }
    }
    // A "Готово" refused on a number keeps the dialog open; "Отмена" then adds nothing.
    {
        bool stayed = false;
        TModalOf<TNURPeriodForm> drive([&stayed](TNURPeriodForm *f) {
            f->TVozdEdit->setText(QStringLiteral("тепло"));
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
            stayed = f->isVisible();
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        });
        EXPECT_FALSE(d.AddPeriod());
        EXPECT_TRUE(stayed);
    }
    EXPECT_EQ(d.PeriodsCount(), 4);
    // Esc cancels too.
    {
        TModalOf<TNURPeriodForm> drive([](TNURPeriodForm *f) { QTest::keyClick(f, Qt::Key_Escape); });
        EXPECT_FALSE(d.AddPeriod());
    }
    EXPECT_EQ(d.PeriodsCount(), 4);
}

TEST_F(NURWindows, ElementsComeFromTheServerAndAnEmptyListCanOnlyBeCancelled)
{
    TIstokNURData d;
    d.IdIstok = source;
    d.LoadData();
    auto *p = d.Periods.emplace_back(std::make_unique<TNURPeriod>(&d)).get();
    {
        QStringList listed;
        TModalOf<TAddNURObjectForm> drive([&listed](TAddNURObjectForm *f) {
            for (int i = 0; i < f->ElementsCB->count(); ++i)
                listed << f->ElementsCB->itemText(i);
            f->ElementsCB->setCurrentIndex(1);
            QTest::mouseClick(f->OkBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(d.AddElement(netBak));
        EXPECT_EQ(listed, (QStringList{QStringLiteral("Бак-аккумулятор"), QStringLiteral("Бак запаса воды")}));
    }
    ASSERT_EQ(d.ObjectsCount(netBak), 1);
    EXPECT_EQ(d.Baks[0]->Id, 2);
    EXPECT_DOUBLE_EQ(d.Baks[0]->Tg, 45);
    EXPECT_EQ(p->RecordCount(netBak), 1);
    // A source without equipment: "Готово" does nothing, "Отмена" closes.
    TAddNURObjectForm empty(nullptr, 0);
    empty.SetElementType(netKotel);
    empty.show();
    EXPECT_EQ(empty.ElementsCB->count(), 0);
    QTest::mouseClick(empty.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(empty.isVisible());
    EXPECT_EQ(empty.IdElement(), 0);
    QTest::mouseClick(empty.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(empty.isVisible());
    EXPECT_EQ(empty.result(), int(QDialog::Rejected));
}

TEST_F(NURWindows, DeliveryTankIdsFollowTheLastAndAFuelNoLongerListedSavesZero)
{
    TIstokNURData d;
    d.IdIstok = source;
    d.LoadData();
    auto *p = d.Periods.emplace_back(std::make_unique<TNURPeriod>(&d)).get();
    for (const char *name : {"Первая", "Вторая", "Третья"}) {
        TModalOf<TNURTankDeliveryForm> drive([name](TNURTankDeliveryForm *f) {
            EXPECT_EQ(f->ToplivoCB->itemText(0), QStringLiteral("Не задано"));
            EXPECT_EQ(f->ToplivoCB->count(), 4);
            f->CapEdit->setText(QString::fromUtf8(name));
            f->ToplivoCB->setCurrentIndex(1);
            f->KEdit->setText(QStringLiteral("0,75"));
            QTest::keyClick(f->KEdit, Qt::Key_Return, Qt::ControlModifier);
        });
        ASSERT_TRUE(d.AddTankDelivery());
    }
    ASSERT_EQ(d.ObjectsCount(netTankDeliv), 3);
    EXPECT_EQ(p->RecordCount(netTankDeliv), 3);
    EXPECT_DOUBLE_EQ(d.TankDeliveries[0]->K, 0.75);
    EXPECT_EQ(d.TankDeliveries[0]->IdToplivo, d.Fuel[0].Id);
    d.DelElement(netTankDeliv, 2);
    {
        TModalOf<TNURTankDeliveryForm> drive([](TNURTankDeliveryForm *f) { QTest::mouseClick(f->OkBtn, Qt::LeftButton); });
        ASSERT_TRUE(d.AddTankDelivery());
    }
    EXPECT_EQ(d.TankDeliveries.back()->Id, 3);
    EXPECT_EQ(p->RecordCount(netTankDeliv), 3);
    // A tank whose fuel is gone from the book opens with "Не задано" and stores 0.
    TNURTankDelivery tank(&d);
    tank.IdToplivo = 4711;
    tank.K = 1.5;
    TNURTankDeliveryForm f;
    f.TankDelivery = &tank;
    f.show();
    EXPECT_EQ(f.ToplivoCB->currentText(), QStringLiteral("Не задано"));
    // A coefficient that is no number keeps the dialog open.
    f.KEdit->setText(QStringLiteral("x"));
    QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    f.KEdit->setText(QStringLiteral("2"));
    QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(tank.IdToplivo, 0);
    EXPECT_DOUBLE_EQ(tank.K, 2);
}

TEST_F(NURWindows, EditorGridButtonsAndOneRecordHoweverOftenItSaves)
{
    const int before = Documents();
    TIstokNURForm f;
    f.LoadData(0, source);
    f.show();
    // A new document: empty name, year 0, "северный пояс", no periods.
    EXPECT_EQ(f.CaptionEdit->text(), QString());
    EXPECT_EQ(f.YearEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.GeoplaceCB->currentText(), QStringLiteral("северный пояс"));
    EXPECT_EQ(f.PeriodsVST->ColumnCount(), 1);
    EXPECT_EQ(f.ResultsVST->TopCount(), 0);
    // "Новый" on "Котлы" adds the first boiler of the list.
    TTreeNode *kotels = Row(f.PeriodsVST, QStringLiteral("Котлы"));
    ASSERT_NE(kotels, nullptr);
    Focus(f.PeriodsVST, kotels);
    {
        TModalOf<TAddNURObjectForm> drive([](TAddNURObjectForm *a) { QTest::mouseClick(a->OkBtn, Qt::LeftButton); });
        QTest::mouseClick(f.NewPeriodBtn, Qt::LeftButton);
    }
    kotels = Row(f.PeriodsVST, QStringLiteral("Котлы"));
    ASSERT_EQ(kotels->ChildCount(), 1);
    EXPECT_EQ(f.PeriodsVST->Text(kotels->Child(0), 0), QStringLiteral("1"));
    EXPECT_EQ(kotels->Child(0)->ChildCount(), 8);
    // "Новый" on "Период": March without heating, then January.
    for (const auto &[month, otop] : {std::pair{2, false}, std::pair{0, true}}) {
        Focus(f.PeriodsVST, Row(f.PeriodsVST, QStringLiteral("Период")));
        TModalOf<TNURPeriodForm> drive([month, otop](TNURPeriodForm *p) {
            p->MonthCB->setCurrentIndex(month);
            p->IsOtopCB->setChecked(otop);
            QTest::mouseClick(p->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f.NewPeriodBtn, Qt::LeftButton);
    }
    ASSERT_EQ(f.PeriodsVST->ColumnCount(), 3);
    EXPECT_EQ(f.PeriodsVST->Column(0).Caption, QStringLiteral("Наименование"));
    EXPECT_EQ(f.PeriodsVST->Column(1).Caption, QStringLiteral("Январь"));
    EXPECT_EQ(f.PeriodsVST->Column(2).Caption, QStringLiteral("Март (н/о)"));
    // "Новый" on an element or parameter row and "Удалить" on a group or parameter row do nothing.
    TTreeNode *boiler = kotels->Child(0);
    for (TTreeNode *n : {boiler, boiler->Child(0)}) {
        Focus(f.PeriodsVST, n);
        QTest::mouseClick(f.NewPeriodBtn, Qt::LeftButton);
    }
    for (TTreeNode *n : {kotels, boiler->Child(0)}) {
        Focus(f.PeriodsVST, n);
        QTest::mouseClick(f.DelPeriodBtn, Qt::LeftButton);
    }
    EXPECT_EQ(f.NURData.ObjectsCount(netKotel), 1);
    EXPECT_EQ(f.NURData.PeriodsCount(), 2);
    EXPECT_TRUE(talk.Questions.isEmpty());
    // Figures typed into the cells; a group row's and the name column's cells do not edit.
    EXPECT_FALSE(f.PeriodsVST->EditNode(kotels, 1));
    EXPECT_FALSE(f.PeriodsVST->EditNode(boiler->Child(0), 0));
    ASSERT_TRUE(TypeIntoCell(f.PeriodsVST, boiler->Child(0), 1, QStringLiteral("410,5")));
    ASSERT_TRUE(TypeIntoCell(f.PeriodsVST, boiler->Child(7), 1, QStringLiteral("2900")));
    EXPECT_EQ(f.PeriodsVST->Text(boiler->Child(0), 1), QLocale().toString(410.5));
    EXPECT_EQ(f.NURData.GetPeriod(0)->mKotels[0]->B, 410.5);
    // The heating flag cleared in the grid: the title changes only at the next rebuild.
    TTreeNode *otopRow = Row(f.PeriodsVST, QStringLiteral("Отопительный"));
    EXPECT_EQ(f.PeriodsVST->Text(otopRow, 1), QStringLiteral("*"));
    ASSERT_TRUE(TypeIntoCell(f.PeriodsVST, otopRow, 1, QString()));
    EXPECT_FALSE(f.NURData.GetPeriod(0)->IsOtop);
    EXPECT_EQ(f.PeriodsVST->Column(1).Caption, QStringLiteral("Январь"));
    ASSERT_TRUE(TypeIntoCell(f.PeriodsVST, otopRow, 1, QStringLiteral("+")));
    // The focused cell alone has the focus colour.
    Focus(f.PeriodsVST, boiler->Child(0), 1);
    TTreeCellStyle focused, other;
    f.PeriodsVST->OnGetCellStyle(boiler->Child(0), 1, focused);
    f.PeriodsVST->OnGetCellStyle(boiler->Child(0), 2, other);
    EXPECT_EQ(focused.Background, QColor(159, 255, 215));
    EXPECT_EQ(other.Background, QColor(Qt::white));
    // "Готово" without a name is refused.
    QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не задано наименование!")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Documents(), before);
    // "Расчет" twice, then "Готово": one record.
    f.CaptionEdit->setText(QStringLiteral("НУР на 2026 год"));
    f.YearEdit->setText(QStringLiteral("2026"));
    f.DutiePercentEdit->setText(QStringLiteral("5"));
    QTest::mouseClick(f.CalcBtn, Qt::LeftButton);
    EXPECT_EQ(Documents(), before + 1);
    const int id = f.NURData.Id;
    EXPECT_GT(id, 0);
    ASSERT_EQ(f.ResultsVST->TopCount(), 15);
    EXPECT_EQ(f.ResultsVST->Text(f.ResultsVST->TopNode(0), 0), QStringLiteral("Q помещ, Гкал"));
    EXPECT_EQ(f.ResultsVST->Text(f.ResultsVST->TopNode(13), 1), QLocale().toString(0.001 * 2900, 'f', 2));
    QTest::mouseClick(f.CalcBtn, Qt::LeftButton);
    QTest::mouseClick(f.OkBtn, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(Documents(), before + 1);
    // DutiePercent 5 is stored as 2; the figures are in Data.
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT DutiePercent FROM IstokNUR WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 2);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Year FROM IstokNUR WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 2026);
    const QJsonObject data = QJsonDocument::fromJson(StoredData(id).toUtf8()).object();
    EXPECT_DOUBLE_EQ(data[QStringLiteral("periods")][0][QStringLiteral("Kotels")][0][QStringLiteral("B")].toDouble(), 410.5);
    EXPECT_FALSE(data.contains(QStringLiteral("tankDeliveries")));
}

TEST_F(NURWindows, DutiePercentFiveIsReadAsTwoAndCancelAfterCalcKeepsTheStoredDocument)
{
    srv.Exec(QStringLiteral("UPDATE IstokNUR SET DutiePercent = 5 WHERE IdObject = 1 AND Id = 1"));
    const QString stored = StoredData(1);
    TIstokNURForm f;
    f.LoadData(1, source);
    f.show();
    EXPECT_EQ(f.DutiePercentEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(f.PeriodsVST->ColumnCount(), 4);
    EXPECT_EQ(f.PeriodsVST->Column(3).Caption, QStringLiteral("Март (н/о)"));
    // "Удалить" in a period column of the "Период" group asks, "Нет" keeps the period.
    TTreeNode *hours = Row(f.PeriodsVST, QStringLiteral("Продолжительность периода"));
    Focus(f.PeriodsVST, hours, 2);
    talk.Answers = {false, true};
    QTest::mouseClick(f.DelPeriodBtn, Qt::LeftButton);
    EXPECT_EQ(f.NURData.PeriodsCount(), 3);
    QTest::mouseClick(f.DelPeriodBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, (QStringList{QStringLiteral("Удаление периода. Продолжить?"), QStringLiteral("Удаление периода. Продолжить?")}));
    ASSERT_EQ(f.NURData.PeriodsCount(), 2);
    EXPECT_EQ(f.PeriodsVST->Column(2).Caption, QStringLiteral("Март (н/о)"));
    // "Расчет" stores the document, "Отмена" leaves what it stored.
    QTest::mouseClick(f.CalcBtn, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    const QString calculated = StoredData(1);
    EXPECT_NE(calculated, stored);
    EXPECT_EQ(QJsonDocument::fromJson(calculated.toUtf8())[QStringLiteral("periods")].toArray().size(), 2);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT DutiePercent FROM IstokNUR WHERE IdObject = 1 AND Id = 1")).toDouble(), 2);
    QTest::mouseClick(f.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(f.result(), int(QDialog::Rejected));
    EXPECT_EQ(StoredData(1), calculated);
}

TEST_F(NURWindows, TheSourcesListSortsOpensAndDeletesAfterTheQuestion)
{
    srv.Exec(QStringLiteral("INSERT INTO IstokNUR (IdObject, Id, IdIstok, Caption, Year, DopInfo) VALUES (1, 7, ?1, 'Альфа', 2027, 'б'), "
                            "(1, 8, ?1, 'Яуза', 2019, 'а')"),
             {source});
    TIstNURsForm f;
    f.IdIstok = source;
    f.IdObject = 1;
    f.show();
    ASSERT_EQ(f.NURVST->TopCount(), 3);
    EXPECT_EQ(f.NURVST->Column(1).Caption, QStringLiteral("Год"));
    const auto order = [&f](int Column) {
        QStringList r;
        for (int i = 0; i < f.NURVST->TopCount(); ++i)
            r << f.NURVST->Text(f.NURVST->TopNode(i), Column);
        return r;
    };
    EXPECT_EQ(order(0), (QStringList{QStringLiteral("Альфа"), QStringLiteral("НУР котельной на 2025 год"), QStringLiteral("Яуза")}));
    // The first click on a title sorts descending, the second ascending.
    QHeaderView *h = f.NURVST->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    EXPECT_EQ(order(1), (QStringList{QStringLiteral("2027"), QStringLiteral("2025"), QStringLiteral("2019")}));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
    EXPECT_EQ(order(1), (QStringList{QStringLiteral("2019"), QStringLiteral("2025"), QStringLiteral("2027")}));
    // "Нет" deletes nothing; "Да" deletes the focused row.
    TTreeNode *yauza = f.NURVST->TopNode(0);
    f.NURVST->SetFocusedNode(yauza);
    talk.Answers = {false, true};
    QTest::mouseClick(f.DelBtn, Qt::LeftButton);
    EXPECT_EQ(Documents(), 3);
    QTest::mouseClick(f.DelBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions.value(1), QStringLiteral("Удаление текущей записи. Продолжить?"));
    EXPECT_EQ(Documents(), 2);
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM IstokNUR WHERE IdObject = 1 AND Id = 8")).isValid());
    EXPECT_EQ(f.NURVST->TopCount(), 2);
    // "Редактировать" opens the focused document; "Отмена" leaves the list as it was.
    f.NURVST->SetFocusedNode(f.NURVST->TopNode(0));
    QString opened;
    {
        TModalOf<TIstokNURForm> drive([&opened](TIstokNURForm *e) {
            opened = e->CaptionEdit->text();
            QTest::mouseClick(e->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f.EditBtn, Qt::LeftButton);
    }
    EXPECT_EQ(opened, f.NURVST->Text(f.NURVST->TopNode(0), 0));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(NURWindows, TheViewerReadsTheListButMakesAndDeletesNothing)
{
    LogInTestUser(srv, TestServer::Viewer, TestServer::ViewerPassword);
    TIstNURsForm f;
    f.IdIstok = source;
    f.IdObject = 1;
    f.show();
    ASSERT_EQ(f.NURVST->TopCount(), 1);
    EXPECT_FALSE(f.AddBtn->isEnabled());
    EXPECT_FALSE(f.DelBtn->isEnabled());
    // Opened, the document calculates without storing and cannot be stored.
    const QString stored = StoredData(1);
    f.NURVST->SetFocusedNode(f.NURVST->TopNode(0));
    bool okOff = false;
    QString firstItem;
    {
        TModalOf<TIstokNURForm> drive([&](TIstokNURForm *e) {
            okOff = !e->OkBtn->isEnabled();
            QTest::mouseClick(e->CalcBtn, Qt::LeftButton);
            firstItem = e->ResultsVST->TopCount() ? e->ResultsVST->Text(e->ResultsVST->TopNode(0), 1) : QString();
            QTest::mouseClick(e->CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f.EditBtn, Qt::LeftButton);
    }
    EXPECT_TRUE(okOff);
    EXPECT_FALSE(firstItem.isEmpty());
    EXPECT_EQ(StoredData(1), stored);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}
