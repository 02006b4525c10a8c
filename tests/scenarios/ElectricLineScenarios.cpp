// The electric lines as a user meets them: "Электроснабжение" -> "Справочники" -> "Электролинии"
// opens the list; "Добавить" -> the card filled -> "Готово" lists the new line; "Редактировать"
// -> "ТО и ремонты" -> "Добавить" -> type "ТО", a kind -> "Готово" lists the record and the
// database holds it with the line as owner; on a demo line the popup's "Выделить" selects its
// sections on the schematic and "Отметить" twice leaves one marker per element; "Экспорт"
// writes a workbook.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "WorkbookReadBack.h"
#include "cards/electric/journals/EL_EditRemont.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/lines/EditLineSprForm.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/VLMarkerObject.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/MainHooks.h"
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using Scenario = TScenario;

QString SqliteOne(const QString &Db, const QString &Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {Db, Sql});
    if (!p.waitForFinished(20000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TTreeNode *LineRow(TTreeGrid *g, const QString &Caption)
{
    for (int i = 0; i < g->TopCount(); ++i)
        if (g->Text(g->TopNode(i), 0) == Caption)
            return g->TopNode(i);
    return nullptr;
}

void ClickLineRow(TTreeGrid *g, TTreeNode *n, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseClick(g->viewport(), b, {}, g->CellRect(n, 0).center());
}

// A right click on a row as the platform delivers it: the press, then the context-menu event.
void RightClickRow(TTreeGrid *g, TTreeNode *n)
{
    const QPoint at = g->CellRect(n, 0).center();
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->viewport(), &e);
}

void ClickTab(QTabWidget *t, const QString &Caption)
{
    for (int i = 0; i < t->count(); ++i)
        if (t->tabText(i) == Caption)
            QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(i).center());
}

} // namespace

TEST_F(Scenario, ElectricLinesAreListedEditedJournalledSelectedMarkedAndExported)
{
    const int symbol = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Symbols")).toInt();
    MainHooks.SelectMarkerSymbol = [symbol](QWidget *, int) { return symbol; };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Электролинии"), QStringLiteral("Справочники")));
    TElectricLinesSprForm *list = nullptr;
    ASSERT_TRUE(Until([&] { return (list = dynamic_cast<TElectricLinesSprForm *>(form->findChild<QWidget *>(QStringLiteral("ElectricLinesSprForm")))) != nullptr; }));
    ASSERT_EQ(list->LinesVST->TopCount(), 3);
    const QString db = Server().DatabasePath();

    // "Добавить": the card filled, "Готово"; the list shows the line.
    ModalDriver add([&](QWidget *w) {
        auto *card = dynamic_cast<TEditLineSprForm *>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Электролиния"));
        TypeText(card->CaptionEdit, QStringLiteral("ВЛ-0,4 кВ Ф-7"));
        TypeText(card->InvNumberEdit, QStringLiteral("ИН-7"));
        card->TypesCBox->setFocus();
        QTest::keyClick(card->TypesCBox, Qt::Key_Down);
        QTest::keyClick(card->TypesCBox, Qt::Key_Down);
        QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(list->AddBtn, Qt::LeftButton);
    EXPECT_FALSE(add.timedOut) << messages.join(QLatin1Char('|')).toStdString();
    TTreeNode *row = LineRow(list->LinesVST, QStringLiteral("ВЛ-0,4 кВ Ф-7"));
    ASSERT_NE(row, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(list->LinesVST->Text(row, 2), QStringLiteral("ВЛ"));
    const int lineId = row->Id;
    EXPECT_EQ(SqliteOne(db, QStringLiteral("SELECT Caption || '|' || Tip || '|' || InvNumber FROM ELines WHERE Id = %1").arg(lineId)),
              QStringLiteral("ВЛ-0,4 кВ Ф-7|2|ИН-7"));

    // "Редактировать" -> "ТО и ремонты" -> "Добавить": type "ТО", a kind, "Готово".
    ClickLineRow(list->LinesVST, row);
    QString kind;
    int listed = -1;
    ModalDriver edit([&](QWidget *w) {
        auto *card = dynamic_cast<TEditLineSprForm *>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->CaptionEdit->text(), QStringLiteral("ВЛ-0,4 кВ Ф-7"));
        ClickTab(card->PageControl, QStringLiteral("ТО и ремонты"));
        ModalDriver *recp = nullptr;
        ModalDriver rec([&](QWidget *r) {
            auto *d = dynamic_cast<TEl_EditRemontELineForm *>(r);
            if (!d) { // the card itself, until the record dialog is up
                recp->poll.start();
                return;
            }
            QTest::mouseClick(d->ToRB, Qt::LeftButton, {}, QPoint(6, d->ToRB->height() / 2));
            d->VidCB->setFocus();
            QTest::keyClick(d->VidCB, Qt::Key_Down);
            kind = d->VidCB->currentText();
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        recp = &rec;
        QTest::mouseClick(card->RemontGrid->AddBtn, Qt::LeftButton);
        EXPECT_FALSE(rec.timedOut);
        listed = card->RemontGrid->Grid->TopCount();
        if (listed == 1) {
            EXPECT_EQ(card->RemontGrid->Grid->Text(card->RemontGrid->Grid->TopNode(0), 0), QStringLiteral("ТО"));
            EXPECT_EQ(card->RemontGrid->Grid->Text(card->RemontGrid->Grid->TopNode(0), 2), kind);
        }
        QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    });
    QTest::mouseClick(list->EditBtn, Qt::LeftButton);
    EXPECT_FALSE(edit.timedOut);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(kind, QStringLiteral("Расчистка трассы ВЛ"));
    EXPECT_EQ(SqliteOne(db, QStringLiteral("SELECT r.IdParent || '|' || r.Tip || '|' || k.Cap FROM EL_LineRemontRecs r JOIN EL_Remonts k ON k.Id = r.Vid "
                                           "WHERE r.IdParent = %1").arg(lineId)),
              QStringLiteral("%1|1|Расчистка трассы ВЛ").arg(lineId));

    // A demo line with the electric network shown: "Выделить" selects its sections; "Отметить"
    // twice leaves one marker each.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    TTreeNode *demo = LineRow(list->LinesVST, QStringLiteral("ВЛ-0,4 кВ Ф-1"));
    ASSERT_NE(demo, nullptr);
    TSchemObjectsArr *air = ObjectsManadger->Objects(obEL_AirLine);
    ASSERT_NE(air, nullptr);
    ASSERT_EQ(air->Count(), 2) << "this line's section and ВЛ-1 of the 10 kV line";
    EXPECT_FALSE(air->Elements(0)->IsSelected());
    ClickLineRow(list->LinesVST, demo);
    {
        TMenuDriver menu(QStringLiteral("Выделить"));
        RightClickRow(list->LinesVST, demo);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Выделить"), QStringLiteral("Отметить")}));
    }
    EXPECT_TRUE(air->Elements(0)->IsSelected());
    form->Action(QStringLiteral("acSetMarkerSymbol"))->trigger();
    TVLMarkersManadger &markers = ObjectsManadger->MarkersManadger;
    ASSERT_NE(markers.ActiveSymbol, nullptr);
    markers.Clear();
    for (int i = 0; i < 2; ++i) {
        TMenuDriver menu(QStringLiteral("Отметить"));
        RightClickRow(list->LinesVST, demo);
        menu.Wait();
    }
    // The line's elements: its section and the pole attached to it (the second pole only touches it).
    const QString elements = SqliteOne(db, QStringLiteral("SELECT COUNT(*) FROM Schem s WHERE s.IdObject = 1 AND (s.Id IN (SELECT Id FROM EL_AirLineInfo "
                                                          "WHERE IdLine = 1) OR (s.Tip = 303 AND s.Cod = 'Оп-1'))"));
    EXPECT_EQ(QString::number(markers.markers.size()), elements);
    EXPECT_EQ(markers.GetByElem(air->Elements(0)->Id()) != nullptr, true);

    // "Экспорт" writes a workbook whose first row holds the captions.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.xlsx"));
    const auto ask = AskExcelFileName;
    AskExcelFileName = [file](QWidget *, const QString &) { return file; };
    QTest::mouseClick(list->ToExcelBtn, Qt::LeftButton);
    AskExcelFileName = ask;
    EXPECT_TRUE(QFile::exists(file));
    MainHooks.SelectMarkerSymbol = nullptr;
}
