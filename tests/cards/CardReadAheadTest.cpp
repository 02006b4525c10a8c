// Reads sent ahead: a card's opening asks the server for what it will read at once, and takes
// the answers as it makes its calls; the server sees the same calls in the same order, and the
// card shows the same, as when every call goes alone. A call not sent ahead drops the reads
// still waiting, so that nothing read ahead is taken after it.
#include "CardKit.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/PotrForm.h"
#include "cards/water/PotrHydroForm.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

struct CardReadAhead : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        InstallHeatConsumerCards();
        // Every method the server gets, with its arguments.
        srv.Run([this](ServerEngine &e) {
            for (const MethodRegistry::Entry *m : e.Methods().Entries()) {
                const QString name = m->name;
                ServerMethod body = m->method;
                e.Methods().Replace(name, [this, name, body](MethodContext &c) {
                    QStringList args;
                    for (const QVariant &a : c.Args())
                        args << (a.typeId() == QMetaType::QByteArray ? QStringLiteral("<%1 bytes>").arg(a.toByteArray().size()) : a.toString());
                    {
                        QMutexLocker l(&fCallsLock);
                        fCalls << name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
                    }
                    return body(c);
                });
            }
        });
    }
    void TearDown() override
    {
        DM->ReadAhead = true;
        CardFixture::TearDown();
    }
    QStringList Calls()
    {
        QMutexLocker l(&fCallsLock);
        return std::exchange(fCalls, {});
    }
    int Kontur(int Id) { return Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(); }
    // What a window shows: its edits, lists, boxes, labels, pages and rows, in widget order.
    static QStringList Shown(QWidget *W)
    {
        QStringList out;
        for (QWidget *c : W->findChildren<QWidget *>()) {
            if (auto *e = qobject_cast<QLineEdit *>(c))
                out << QStringLiteral("edit %1 %2 %3").arg(e->objectName(), e->text()).arg(e->isReadOnly());
            else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
                out << QStringLiteral("memo ") + m->toPlainText();
            else if (auto *b = qobject_cast<QComboBox *>(c))
                out << QStringLiteral("list %1 %2 %3").arg(b->count()).arg(b->currentIndex()).arg(b->currentText());
            else if (auto *x = qobject_cast<QCheckBox *>(c))
                out << QStringLiteral("box %1 %2").arg(x->text()).arg(x->isChecked());
            else if (auto *l = qobject_cast<QLabel *>(c))
                out << QStringLiteral("label ") + l->text();
            else if (auto *t = qobject_cast<QTabWidget *>(c))
                for (int i = 0; i < t->count(); ++i)
                    out << QStringLiteral("page %1 %2 %3").arg(t->tabText(i)).arg(t->isTabVisible(i)).arg(t->isTabEnabled(i));
            else if (auto *v = qobject_cast<QAbstractItemView *>(c); v && v->model())
                for (int r = 0; r < v->model()->rowCount(); ++r)
                    for (int col = 0; col < v->model()->columnCount(); ++col)
                        out << QStringLiteral("cell ") + v->model()->index(r, col).data().toString();
        }
        return out;
    }
    QMutex fCallsLock;
    QStringList fCalls;
};

TEST_F(CardReadAhead, EachCardMakesTheSameCallsAndShowsTheSameWithItsReadsSentAhead)
{
    const int water = 9100, consumer = ElemId("Детский сад ул. Южная, 2"), substation = ElemId("ЦТП-1");
    const struct
    {
        const char *name;
        TCardIds ids;
        std::function<TElemCardForm *()> make;
        TCardReadsAhead sendAhead;   // as the card is opened from the schematic
        bool marked;                 // the element needs checking: its notes page shows after the load
    } cases[] = {
        {"water consumer", {water, 1, 3, Kontur(water), obPotr}, [] { return new TPotrHydroForm(nullptr); }, &TPotrHydroForm::SendReadsAhead, false},
        {"water consumer marked", {water, 1, 3, Kontur(water), obPotr}, [] { return new TPotrHydroForm(nullptr); }, &TPotrHydroForm::SendReadsAhead, true},
        {"heat consumer", {consumer, 1, 1, Kontur(consumer), obPotr}, [] { return new TPotrForm(nullptr); }, &TPotrForm::SendReadsAhead, false},
        {"substation", {substation, 1, 1, Kontur(substation), obCTP}, [] { return new TCTPForm(nullptr); }, &TCTPForm::SendReadsAhead, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.marked)
            srv.Exec(QStringLiteral("INSERT OR IGNORE INTO PassUtoch (IdObject, Id, CheckInfo) VALUES (1, ?, 'Уточнить напор')"), {c.ids.Id});
        const auto open = [&] {
            TElemCardForm *card = c.make();
            card->Init(c.ids.Id, c.ids.IdObject, c.ids.IdNetwork, c.ids.IdKontur, c.ids.ObjType);
            return card;
        };
        // A first opening makes what a card makes once (its system row).
        delete open();
        // Every call alone; sent ahead by the card; sent ahead before the card is made, which
        // the card's own reads then find waiting (a list that differed would show here as calls
        // the server gets twice).
        QStringList calls[3], shown[3];
        QImage pixels[3];
        for (const int ahead : {0, 1, 2}) {
            DM->ReadAhead = ahead > 0;
            Calls();
            if (ahead == 2) {
                c.sendAhead(c.ids);
                EXPECT_GE(DM->AheadWaiting(), 2);
            }
            TElemCardForm *card = open();
            // Laid out while the reads were under way or at showing, the same window.
            card->show();
            QCoreApplication::processEvents();
            EXPECT_EQ(card->PageControl->isTabVisible(card->PageControl->indexOf(card->UtochnenieTS)), c.marked);
            pixels[ahead] = card->grab().toImage();
            // The pages made at their first showing read the same in every mode.
            card->MakeAllPages();
            calls[ahead] = Calls();
            shown[ahead] = Shown(card);
            EXPECT_EQ(DM->AheadWaiting(), 0);
            delete card;
        }
        EXPECT_GT(calls[0].size(), 5);
        EXPECT_EQ(calls[1], calls[0]);
        EXPECT_EQ(calls[2], calls[0]);
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_EQ(shown[2], shown[0]);
        EXPECT_EQ(pixels[1], pixels[0]);
        EXPECT_EQ(pixels[2], pixels[0]);
    }
}

TEST_F(CardReadAhead, ACardOpenedFromTheSchematicFindsItsReadsSentBeforeItWasMade)
{
    InstallCTPCard();
    InstallCards();
    const TElemWindowLinks links = ElemWindowLinks;
    int waiting = -1;
    ElemWindowLinks.CardReadsAhead = [&](const QString &Form, const TSchemObject &Obj) {
        links.CardReadsAhead(Form, Obj);
        waiting = DM->AheadWaiting();
    };
    TSchemObject *ctp = Man().Objects(obCTP)->Find(ElemId("ЦТП-1"));
    ASSERT_TRUE(ctp);
    const auto open = [&] {
        ctp->GetInfo();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *card = dynamic_cast<TCTPForm *>(w); card && card->Id() == ctp->Id())
                return card;
        return static_cast<TCTPForm *>(nullptr);
    };
    delete open();
    QStringList calls[2];
    for (const bool ahead : {false, true}) {
        DM->ReadAhead = ahead;
        Calls();
        TCTPForm *card = open();
        ASSERT_TRUE(card);
        calls[ahead] = Calls();
        EXPECT_EQ(waiting > 0, ahead);
        EXPECT_EQ(DM->AheadWaiting(), 0);
        delete card;
    }
    EXPECT_EQ(calls[1], calls[0]);
}

TEST_F(CardReadAhead, ACallNotSentAheadDropsTheWaitingReadsSoThatTheyAreAskedAgainAfterIt)
{
    const int water = 9100;
    TClientDataSet &ds = DM->cdsDop;
    auto paramRead = [&] { return TAheadRead{QStringLiteral("DopParams"), {water, 1, QString(), 4}, {&ds}}; };
    auto markRead = [&] { return TAheadRead{QStringLiteral("Utochnenie"), {water, 1, 0, 0, 10}, {&ds}}; };
    auto firstText = [&] {
        DM->AppServerThenOpen(QStringLiteral("DopParams"), {water, 1, QString(), 4}, {&ds});
        TCloseOnExit closing{ds};
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("aType").AsInteger() == 0)
                return ds.FieldByName("sValue").AsString();
        return QString();
    };
    const int textParam = Scalar(QStringLiteral("SELECT MIN(p.Id) FROM DopParams p JOIN Schem s ON s.Tip = p.ObjType "
                                                "WHERE s.IdObject = 1 AND s.Id = ? AND p.aType = 0"),
                                 {water})
                              .toInt();
    ASSERT_GT(textParam, 0);
    Calls();

    // Taken in the order sent: the same call takes its answer, no second call goes.
    ASSERT_EQ(DM->SendAhead({paramRead(), markRead()}), 2);
    const QString before = firstText();
    EXPECT_EQ(DM->AheadWaiting(), 1);
    DM->AppServerThenOpen(QStringLiteral("Utochnenie"), {water, 1, 0, 0, 10}, {&ds});
    ds.Close();
    EXPECT_EQ(DM->AheadWaiting(), 0);
    EXPECT_EQ(Calls().size(), 2);

    // A write in between: the read sent before it is dropped and asked again after it.
    ASSERT_EQ(DM->SendAhead({paramRead()}), 1);
    const QString doc = QStringLiteral(R"({"Params":[{"Id":%1,"sValue":"после записи","nValue":0}]})").arg(textParam);
    DM->AppServer(QStringLiteral("DopParams"), {water, 1, doc, 5});
    EXPECT_EQ(DM->AheadWaiting(), 0);
    EXPECT_EQ(firstText(), QStringLiteral("после записи"));
    EXPECT_NE(before, QStringLiteral("после записи"));

    // Out of turn: both dropped, each asked again as made (the server serves the connection's
    // calls in the order sent, the dropped ones first).
    Calls();
    ASSERT_EQ(DM->SendAhead({paramRead(), markRead()}), 2);
    DM->AppServerThenOpen(QStringLiteral("Utochnenie"), {water, 1, 0, 0, 10}, {&ds});
    ds.Close();
    EXPECT_EQ(firstText(), QStringLiteral("после записи"));
    const QStringList calls = Calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("DopParams(")));
    EXPECT_TRUE(calls[1].startsWith(QStringLiteral("Utochnenie(")));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("Utochnenie(")));
    EXPECT_TRUE(calls[3].startsWith(QStringLiteral("DopParams(")));

    // A dataset that is open is not asked for ahead, nor anything after it.
    ds.CreateDataSet({}, {});
    EXPECT_EQ(DM->SendAhead({paramRead(), markRead()}), 0);
    ds.Close();
    DM->ReadAhead = false;
    EXPECT_EQ(DM->SendAhead({paramRead()}), 0);
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(CardReadAhead, AllTheCallsOfOneRoundTripAreTakenFromTheReadsAheadOrNone)
{
    const int water = 9100;
    TClientDataSet &ds = DM->cdsDop;
    auto images = [&](int Mode) { return TAheadRead{QStringLiteral("Images"), {water, 0, 0, QString(), Mode}, {&ds}}; };
    auto rows = [&] {
        QList<int> counts;
        DM->AppServerEachThenOpen(QStringLiteral("Images"), {{water, 0, 0, QString(), 10}, {water, 0, 0, QString(), 0}}, ds,
                                  [&](qsizetype) { counts << ds.RecordCount(); });
        return counts;
    };
    const QList<int> plain = rows();
    Calls();
    ASSERT_EQ(DM->SendAhead({images(10), images(0)}), 2);
    EXPECT_EQ(rows(), plain);
    EXPECT_EQ(Calls().size(), 2);
    // Only the first of the two ahead: it is dropped and both go again.
    ASSERT_EQ(DM->SendAhead({images(10)}), 1);
    EXPECT_EQ(rows(), plain);
    EXPECT_EQ(Calls().size(), 3);
    EXPECT_EQ(DM->AheadWaiting(), 0);
    // Reads waiting at the head of a list already (sent when the card was asked for) are not
    // sent again; a list they do not begin goes after them.
    ASSERT_EQ(DM->SendAhead({images(10)}), 1);
    EXPECT_EQ(DM->SendAhead({images(10), images(0)}), 1);
    EXPECT_EQ(DM->SendAhead({images(10)}), 0);
    EXPECT_EQ(DM->AheadWaiting(), 2);
    EXPECT_EQ(rows(), plain);
    EXPECT_EQ(Calls().size(), 2);
    ASSERT_EQ(DM->SendAhead({images(0)}), 1);
    EXPECT_EQ(DM->SendAhead({images(10)}), 1);
    EXPECT_EQ(DM->AheadWaiting(), 2);
    DM->DropAhead();
}

} // namespace
