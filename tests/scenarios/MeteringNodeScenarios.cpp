// The metering node's card as a user meets it from "Инфо": a pressure transducer added through
// its dialog (its resistance checked against python3), two consumers selected with the band and
// linked, an instrument deleted and the card cancelled; the viewer's read-only card.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "cards/heat/EditSchetchikPribor.h"
#include "cards/heat/SchetchikDat.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

using Scenario = TScenario;

// Finds the metering node on the loaded schematic, opens its card with a click and works through
// the card's own buttons and dialogs. The first test adds an instrument, links two elements
// selected on the drawing and deletes an instrument, comparing the card's lists with the database
// after each step. The order matters: the card must stay open while the elements are selected,
// since its add button takes them from that selection. The second test opens the same card as a
// viewer and checks that pressing OK changes nothing.
TSchemObject *MeterNodeOnSchem()
{
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obSchetchik);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QStringLiteral("УУ-1"))
            return (*arr)[i];
    return nullptr;
}

// Returns null when the node is not on the schematic, or when no window of that caption and type
// is there after the click. Callers must test the result.
TSchetDatForm *OpenMeterNodeCard(TScenario &S)
{
    TSchemObject *node = MeterNodeOnSchem();
    if (!node)
        return nullptr;
    S.Click(S.ScreenOf(node));
    return dynamic_cast<TSchetDatForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Узел учета")));
}

// Drags the selection band over an element's frame with a small margin.
void BandAroundMeteredConsumer(TScenario &S, const TSchemObject *E)
{
    const TRealRect r = E->FrameRect();
    const QPoint a = S.ScreenOf(r.Left, r.Top), b = S.ScreenOf(r.Right, r.Bottom);
    // The smaller and larger coordinates are sorted out because a frame's corners may change order
    // on the way to the screen. Corners (100, 80) and (140, 60) give a band from (97, 57) to (143,
    // 83).
    const QPoint from(std::min(a.x(), b.x()) - 3, std::min(a.y(), b.y()) - 3), to(std::max(a.x(), b.x()) + 3, std::max(a.y(), b.y()) + 3);
    S.Press(from);
    // An intermediate point with the button held makes this a drag, not a press and release at two
    // distant places.
    S.MoveTo((from + to) / 2, Qt::LeftButton);
    S.MoveTo(to, Qt::LeftButton);
    S.Release(to);
    S.Idle(50);
}

} // namespace

TEST_F(Scenario, AddAPressureTransducerLinkTwoConsumersAndDeleteAnInstrumentOfTheMeteringNode)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchetDatForm *card = OpenMeterNodeCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int node = card->Id();
    // The starting count, first matched with the database, is what the checks after adding and
    // after deleting are measured against.
    const int devices = card->PriborsVST->TopCount();
    ASSERT_EQ(devices, Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPribors WHERE IdObject = 1 AND IdSchet = ?"), {node}).toInt());
    const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM SchetchikPribors WHERE IdObject = 1")).toInt();
    // The first make in the order by Marka and Id, which is also the first one offered in the
    // dialog. The same query gives the expected IdMarka further down.
    const QString make = Server().Scalar(QStringLiteral("SELECT Marka FROM spr_DatchikPresure ORDER BY Marka, Id LIMIT 1")).toString();
    ASSERT_FALSE(make.isEmpty());

    // "Добавить": a pressure transducer of the first make, diameter 50, the length emptied.
    {
        bool dialogSeen = false;
        ModalDriver driver([&](QWidget *w) {
            auto *d = dynamic_cast<TEditPriborForm *>(w);
            if (!d) {
                // Any other window is closed at once; otherwise its modal loop would keep the
                // click on the button from returning. dialogSeen then stays false and the test
                // reports it.
                w->close();
                return;
            }
            dialogSeen = d->windowTitle() == QStringLiteral("Прибор учета");
            d->TypeCB->setFocus();
            QTest::keyClick(d->TypeCB, Qt::Key_Down);
            EXPECT_EQ(d->TypeCB->currentText(), QStringLiteral("преобразователь давления"));
            d->MarkaCB->setFocus();
            QTest::keyClick(d->MarkaCB, Qt::Key_Down);
            EXPECT_EQ(d->MarkaCB->currentText(), make);
            d->DiamEdit->setFocus();
            d->DiamEdit->selectAll();
            TypeText(d->DiamEdit, QStringLiteral("50"));
            d->DlinaEdit->setFocus();
            d->DlinaEdit->selectAll();
            // Deleting the selected text leaves the field empty, which must be stored as NULL and
            // not as zero.
            QTest::keyClick(d->DlinaEdit, Qt::Key_Delete);
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->NewPriborBtn, Qt::LeftButton);
        EXPECT_TRUE(dialogSeen);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(card->PriborsVST->TopCount(), devices + 1) << "the grid reloaded";
    // The new row is recognised by its Id being above the earlier maximum.
    const int added = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM SchetchikPribors WHERE IdObject = 1")).toInt();
    ASSERT_GT(added, maxBefore);
    // A column name cannot be a bound parameter, so it is put into the query text; the names are
    // literals from this test. The row's id is bound as usual.
    auto stored = [&](const char *Field) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Field)), {added});
    };
    EXPECT_EQ(stored("IdSchet").toInt(), node);
    EXPECT_EQ(stored("Tip").toInt(), 1);
    EXPECT_EQ(stored("Diam").toDouble(), 50.0);
    EXPECT_TRUE(stored("Dlina").isNull()) << "the emptied length";
    EXPECT_EQ(stored("IdMarka").toInt(),
              Server().Scalar(QStringLiteral("SELECT Id FROM spr_DatchikPresure ORDER BY Marka, Id LIMIT 1")).toInt());
    // Works the resistance out independently of the program. For diameter 50, D = 0.05 and k = 2 *
    // log10(50) + 1.14, about 4.538, which gives a result of about 0.000156.
    const auto py = RunExternalToolFull(QStringLiteral("python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import math\nD = 50 / 1000\nk = 2 * math.log10(D / 0.001) + 1.14\n"
                                                                              "print(repr(0.15 / k**2 / 156.86 / 975 / 975 / D**5))")});
    // Where python3 cannot be run or fails, this one comparison is skipped and the rest of the
    // test goes on.
    if (py && py->ExitCode == 0) {
        const double expected = py->Out.trimmed().toDouble();
        // The tolerance is relative, one part in 100000, because a fixed one would mean little for
        // a value this small.
        EXPECT_NEAR(stored("Sopr").toDouble(), expected, expected * 1e-5);
    }

    // A consumer and a substation of the shown network the node does not meter, each taken by
    // the selection band once the view is zoomed out to show both.
    QVector<TSchemObject *> fresh;
    for (TObjType kind : {obPotr, obCTP}) {
        TSchemObjectsArr *arr = ObjectsManadger->Objects(kind);
        for (int i = 0; arr && i < arr->Count(); ++i) {
            TSchemObject *p = (*arr)[i];
            // The size and visibility tests come first, so the query runs only for candidates that
            // could still be taken. Elements already linked to the node are passed over, as they
            // would not add a row.
            if (fresh.size() < 2 && p->IsVisible(nullptr)
                && Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ? AND IdPotr = ?"), {node, p->Id()}).toInt() == 0)
                fresh << p;
        }
    }
    ASSERT_EQ(fresh.size(), 2);
    // The margin of 20 pixels keeps the elements off the border, which leaves room for the band
    // that is drawn around them.
    auto onScreen = [&] {
        return std::all_of(fresh.cbegin(), fresh.cend(), [&](TSchemObject *p) { return Box()->rect().adjusted(20, 20, -20, -20).contains(ScreenOf(p)); });
    };
    // Each step turns the wheel once to zoom out. Six steps at most, so a view that never shows
    // both elements ends in a failed check and not in an endless loop.
    for (int i = 0; i < 6 && !onScreen(); ++i)
        Wheel(Box()->rect().center(), -1);
    ASSERT_TRUE(onScreen());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    for (TSchemObject *p : fresh)
        BandAroundMeteredConsumer(*this, p);
    // Checked after both drags: the second band must add to the selection and not replace the
    // first element.
    for (TSchemObject *p : fresh)
        EXPECT_TRUE(p->IsSelected());
    const int listed = card->PotrsLB->count();
    QTabBar *tabs = card->PageControl->tabBar();
    // The page is opened by a click on its tab, since the add button cannot be visible or clicked
    // while another page is shown.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card->PageControl->indexOf(card->PotrsTS)).center());
    ASSERT_TRUE(card->AddPotrsBtn->isVisible());
    QTest::mouseClick(card->AddPotrsBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(card->PotrsLB->count(), listed + 2);
    QStringList captions;
    // The new entries come after those already listed, so reading starts at the old count.
    for (int i = listed; i < listed + 2; ++i)
        captions << card->PotrsLB->item(i)->text();
    EXPECT_EQ(captions, (QStringList{fresh[0]->Caption(), fresh[1]->Caption()})) << "the consumer, then the substation";
    for (TSchemObject *p : fresh)
        EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ? AND IdPotr = ?"), {node, p->Id()}).toInt(), 1);

    // An instrument deleted after "Да"; "Отмена" leaves it deleted.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card->PageControl->indexOf(card->MainPage)).center());
    TTreeNode *first = card->PriborsVST->TopNode(0);
    ASSERT_NE(first, nullptr);
    // The id is copied before the deletion, because the node may no longer exist once the row is
    // gone.
    const int deleted = first->Id;
    // The cell is clicked in the coordinates of the grid's viewport. This focuses the row, and the
    // delete button acts on the focused one.
    QTest::mouseClick(card->PriborsVST->viewport(), Qt::LeftButton, {}, card->PriborsVST->CellRect(first, 0).center());
    ASSERT_EQ(card->PriborsVST->FocusedNode(), first);
    answer = true;
    QTest::mouseClick(card->DelPriborBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить выбранную запись?")});
    // One instrument added and one deleted bring the count back to where it started.
    EXPECT_EQ(card->PriborsVST->TopCount(), devices);
    QTest::mouseClick(card->CancelBtn, Qt::LeftButton);
    Idle(50);
    // No card is left open after "Отмена", and the query below shows that cancelling did not bring
    // the deleted row back.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?"), {deleted}).toInt(), 0);
}

TEST_F(Scenario, TheViewerSeesTheMeteringNodeCardReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    // A snapshot of two columns over all rows of the object. quote turns NULL into the word NULL,
    // so an empty value still takes part and a change between NULL and an empty string would show.
    const QByteArray before = Server().Scalar(QStringLiteral("SELECT group_concat(quote(Cod) || quote(Geo)) FROM Schem WHERE IdObject = 1")).toByteArray();
    TSchetDatForm *card = OpenMeterNodeCard(*this);
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(card->PriborsVST->TopCount(), 0);
    // Either way of blocking input is accepted: a read-only field or a disabled one.
    for (QLineEdit *edit : {card->NameEdit, card->GeoEdit})
        EXPECT_TRUE(edit->isReadOnly() || !edit->isEnabled()) << edit->objectName().toStdString();
    EXPECT_FALSE(card->CalcsPriborCB->isEnabled());
    // isHidden tells whether the panel itself was hidden. isVisible would also be false merely
    // because its page is not the current one.
    EXPECT_TRUE(card->PriborsBtnsPanel->isHidden());
    EXPECT_TRUE(card->PotrsBtnsPanel->isHidden());
    // Pressing OK is the real test of the read-only card: it must close without a message and
    // leave the snapshot unchanged.
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(quote(Cod) || quote(Geo)) FROM Schem WHERE IdObject = 1")).toByteArray(), before);
}
