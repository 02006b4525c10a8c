// The sources window as a user meets it: "Теплоснабжение" -> "Исходные" -> "Источники" ->
// "Характеристики" lists the boiler house with its heads and schedule; the supply head typed in
// is stored at the period of the window's last fill and used by the next calculation; after the
// period is changed the window saves at its old date until "обновить"; the viewer's cells are
// read-only.
#include "InputTableDriver.h"
#include "NetCalcScenario.h"
#include "calc/RasParamsForm.h"
#include "calc/SourceCTP.h"
#include "db/SqlDb.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>

namespace {

using Scenario = TScenario;

// The menu driver is set up before the ribbon click that brings up the menu. Null comes back when
// that click fails or no window of this object name exists, and both tests assert on it before
// going on.
TSourceCTPForm *OpenSources(TScenario &s)
{
    TMenuDriver menu(QStringLiteral("Характеристики"));
    if (!s.ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Источники"), QStringLiteral("Исходные")))
        return nullptr;
    menu.Wait();
    TScenario::Idle(20);
    return s.form->findChild<TSourceCTPForm *>(QStringLiteral("SourceCTPForm_700"));
}

// Matches by element id, so callers do not depend on the order of the rows. Null means no row has
// that id.
TTreeNode *SourceRow(TSourceCTPForm &w, int id)
{
    for (TTreeNode *n : ElementRows(w))
        if (TIshTree::Row(n)->ElemId == id)
            return n;
    return nullptr;
}

} // namespace

TEST_F(Scenario, TheSupplyHeadTypedInTheSourcesWindowIsStoredAtItsPeriodAndUsedByTheCalculation)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourceCTPForm *w = OpenSources(*this);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Источники"));
    const int source = ObjectsManadger->ActiveIstok.Id;
    TTreeNode *row = SourceRow(*w, source);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(w->IshVST->Text(row, 0), ObjectsManadger->ActiveIstok.Caption);
    const QString first = w->Period();
    // The column name goes in through arg because SQL cannot bind a name as a parameter; the
    // values are bound. With no row for that date the result is an invalid QVariant, which the
    // check on the second period relies on.
    const auto head = [&](const char *column, const QString &date) {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = ? AND DateB = ?")
                                   .arg(QLatin1String(column)),
                               {source, ObjectsManadger->ActiveNetwork.Id, date});
    };
    // the read and the save as the server took them: network, area or group, kind or source, mode,
    // field, period
    const QString net = QString::number(ObjectsManadger->ActiveNetwork.Id), src = QString::number(source);
    // With area index 1 the second argument is the source's id, otherwise the id of ActiveKontur.
    const QString area = QString::number(w->AreaIndex() == 1 ? source : ObjectsManadger->ActiveKontur.Id);
    EXPECT_EQ(LastInputCall(*this, "CTPDat", 1),
              (QStringList{QStringLiteral("CTPDat"), net, area, QString::number(w->AreaIndex()), QStringLiteral("1"), QString(), first}));
    // The number is typed in the user's locale, for example 97,5 where a comma is the decimal
    // sign. 97.5 has an exact binary form, so the stored value can be compared without a
    // tolerance.
    ASSERT_TRUE(TypeIntoCell(*w, row, ColumnOf(*w, "NaporP"), QLocale().toString(97.5)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(head("NaporP", first).toDouble(), 97.5);
    QStringList save = LastInputCall(*this, "CTPDat", 2);
    // Must hold before save[5] and save[6] are read. In a save the source's id stands where the
    // read had the area index, the mode is 2 instead of 1, and the field text is filled.
    ASSERT_EQ(save.size(), 7);
    EXPECT_EQ(save.mid(0, 5), (QStringList{QStringLiteral("CTPDat"), net, area, src, QStringLiteral("2")}));
    EXPECT_TRUE(save[5].contains(QLatin1String("\"NaporP\""))) << save[5].toStdString();
    EXPECT_EQ(save[6], first);

    // the next calculation starts the supply line at that head
    ModalDriver drive([&](QWidget *d) {
        // An ASSERT in here leaves only the lambda, not the test.
        auto *p = qobject_cast<TRasParamsForm *>(d);
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
    ASSERT_TRUE(Until([&] { return !ProgressForm && PanelTexts().contains(QStringLiteral("Окончание расчета: ") + ObjectsManadger->ActiveIstok.Caption); }))
        << PanelTexts().join(QLatin1Char('|')).toStdString();
    // Takes the lowest-numbered pipe whose start node is the source, whatever the sign of Nusel,
    // and only from this user's results. HPN there must equal the 97.5 typed above.
    const QVariant hpn = Server().Scalar(QStringLiteral("SELECT r.HPN FROM RezUch r JOIN Uchastki u ON u.IdObject = r.IdObject AND u.Id = r.Id "
                                                        "WHERE r.IdObject = 1 AND ABS(u.Nusel) = ? AND r.IdUser = (SELECT Id FROM Users WHERE Login = ?) "
                                                        "ORDER BY r.Id LIMIT 1"),
                                         {source, QString::fromLatin1(TestServer::User)});
    ASSERT_TRUE(hpn.isValid());
    EXPECT_NEAR(hpn.toDouble(), 97.5, 1e-6);

    // another period: the window saves at the date of its last fill until "обновить"
    QTest::mouseClick(form->PeriodCB, Qt::LeftButton, {}, QPoint(form->PeriodCB->height() / 2, form->PeriodCB->height() / 2));
    // Up steps the date's current section. The resulting date is not assumed: it is read back from
    // ActivePeriod and must differ from the first.
    form->PeriodDTP->setFocus();
    QTest::keyClick(form->PeriodDTP, Qt::Key_Up);
    Idle(10);
    const QString second = SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_NE(second, first);
    // The active period is already the second one, yet the window was not refilled, so 31.5 must
    // land at the first date and leave no value at the second.
    ASSERT_TRUE(TypeIntoCell(*w, SourceRow(*w, source), ColumnOf(*w, "NaporO"), QLocale().toString(31.5)));
    EXPECT_EQ(head("NaporO", first).toDouble(), 31.5);
    EXPECT_FALSE(head("NaporO", second).isValid());
    EXPECT_EQ(LastInputCall(*this, "CTPDat", 2).value(6), first);
    EXPECT_EQ(LastInputCall(*this, "CTPDat", 1).value(6), first);
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    EXPECT_EQ(w->Period(), second);
    EXPECT_EQ(LastInputCall(*this, "CTPDat", 1).value(6), second);
    ASSERT_TRUE(TypeIntoCell(*w, SourceRow(*w, source), ColumnOf(*w, "NaporO"), QLocale().toString(33.5)));
    EXPECT_EQ(head("NaporO", second).toDouble(), 33.5);
    EXPECT_EQ(LastInputCall(*this, "CTPDat", 2).value(6), second);
    // The save of 33.5 at the second date must leave the first date's 31.5 alone.
    EXPECT_EQ(head("NaporO", first).toDouble(), 31.5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheViewerSeesTheSourcesHeadsAndScheduleReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSourceCTPForm *w = OpenSources(*this);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_FALSE(rows.isEmpty());
    for (const char *field : {"NaporP", "Tnvoz", "Tvod_p", "Tvod_vs"}) {
        SCOPED_TRACE(field);
        const int c = ColumnOf(*w, field);
        // Checked before the index is cast to size_t, where -1 would turn into a huge position.
        ASSERT_GE(c, 0);
        EXPECT_NE(TIshTree::Row(rows.first())->Values[size_t(c)]->Access, 2);
        // Tests the grid's behaviour as well as the access value stored in the row: no line edit
        // may open on the cell.
        EXPECT_EQ(OpenEditor<QLineEdit>(*w, rows.first(), c), nullptr);
    }
}
