// "Автосоздание схемы" against the stand-in: the panels per request, the remembered choices (a
// vanished one showing "Не задан") and their storing, the devices reloaded with the substation only
// for the device request, the parameters sent per choice (recorded on the server), the missing
// choices refused, and an addition's answer loaded into an open one-line window.
#include "GostServerFixture.h"
#include "ModalDriver.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/GenerateOneLineParams.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "schematic/OneLineSchems.h"
#include "shell/settings/VLSettings.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// Fixture for the parameters dialog. SetUp seeds network 9 and wraps the server method so that
// each creation request is noted in sent before the real method runs; the tests then compare sent,
// the database and the dialog's lists. The globals changed here (ParamSet, CurrUserId, the link
// structures) are put back in TearDown.
class OneLineParams : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        // Network 9: substations A (its own scheme holds two breakers) and B (a scheme without
        // breakers) fed by one source, a third substation C on no line.
        srv.Exec(QStringLiteral("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (9, 'Электрическая сеть 2', 5, 1)"));
        srv.Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 9)"));
        srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdNetwork, Cod) VALUES (1, 16250, 302, 9, 'S'), (1, 16251, 301, 9, 'A'), "
                                "(1, 16252, 301, 9, 'B'), (1, 16253, 301, 9, 'C'), (1, 16260, 310, 9, ''), (1, 16261, 311, 9, '')"));
        // A hangs on the source 16250 and B hangs on A, so B is reached through A. C (16253)
        // appears in neither row, yet the dialog must still list it.
        srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 16260, 16250, 16251), (1, 16261, 16251, 16252)"));
        srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 16280, 16251, 'Схема A'), (1, 16281, 16252, 'Схема B')"));
        // QA-2 gets the lower Id and is inserted first, so the expected list QA-1, QA-2 can come
        // neither from the Id nor from the insertion order. T-B has another Tip (701) and must not
        // be offered as a breaker.
        srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption) VALUES "
                                "(1, 16280, 16270, 705, 'QA-2'), (1, 16280, 16271, 705, 'QA-1'), (1, 16281, 16272, 701, 'T-B')"));
        srv.Exec(QStringLiteral("INSERT INTO UClasses (Id, U) VALUES (16290, '10')"));
        srv.Exec(QStringLiteral("INSERT INTO Symbols (ObjType, Caption) VALUES (805, 'Выключатель ОС')"));
        // The database assigns the Id, so it is read back; the highest one belongs to the row just
        // inserted.
        symbol = Scalar(QStringLiteral("SELECT MAX(Id) FROM Symbols WHERE ObjType = 805")).toInt();
        srv.Exec(QStringLiteral("INSERT INTO LineStyles (Caption) VALUES ('Воздушная'), ('Кабельная')"));
        // Both styles come from one INSERT, so the highest Id is the cable style and the one
        // before it the overhead style. This relies on the two Ids being consecutive.
        style2 = Scalar(QStringLiteral("SELECT MAX(Id) FROM LineStyles")).toInt();
        style1 = style2 - 1;
        srv.Run([this](ServerEngine &e) {
            ServerMethod original = e.Methods().Find(QStringLiteral("ElectricOneLineSchem"))->method;
            // Argument 5 is the operation and argument 6 the JSON text. Only operations 100 to 102
            // are recorded, and the call then goes on to the original method, so the answers and
            // the database changes are the real ones.
            e.Methods().Replace(QStringLiteral("ElectricOneLineSchem"), [this, original](MethodContext &c) {
                if (c.Int(5) >= 100 && c.Int(5) <= 102)
                    sent << QStringLiteral("%1 %2").arg(c.Int(5)).arg(c.Str(6));
                return original(c);
            });
        });
        // Loaded after the inserts above, so that the new symbol and the two styles are among the
        // choices the dialog offers.
        SymbolsManadger.Load();
        LineStylesManadger.Load();
        CreateObjectsManadger();
        Man().ActiveNetwork.Id = 9;
        // Kept because the dialog writes its choices back into ParamSet on Create; without the
        // restore in TearDown they would leak into later tests.
        fParams = ParamSet.OneLineSchemParams;
        // The settings are stored for the logged-in demo user.
        fUser = CurrUserId;
        CurrUserId = 1;
    }
    void TearDown() override
    {
        ParamSet.OneLineSchemParams = fParams;
        CurrUserId = fUser;
        FreeObjectsManadger();
        GostOneLineLinks = TGostOneLineLinks{};
        OneLineSchemLinks = TOneLineSchemLinks{};
        GostSchemeServer::TearDown();
    }
    static QStringList Items(const QComboBox *b)
    {
        QStringList r;
        for (int i = 0; i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    }
    static void Choose(QComboBox *b, const QString &Text)
    {
        // In Qt setCurrentIndex does not emit activated, which is reserved for a user's choice, so
        // the signal is sent by hand. A text not in the list gives index -1, which clears the
        // selection.
        b->setCurrentIndex(b->findText(Text));
        emit b->activated(b->currentIndex());
    }
    static void ChooseId(QComboBox *b, int Id)
    {
        // Selects by the item's stored Id instead of its caption, for the lists of classes,
        // symbols and styles whose items carry the Id as data.
        b->setCurrentIndex(b->findData(Id));
        emit b->activated(b->currentIndex());
    }
    // The last parameters sent with their operation: "Op {json}" as an object with "Op".
    QJsonObject LastSent()
    {
        if (sent.isEmpty())
            return {};
        // Only the first space separates the operation from the JSON, and section(' ', 1) keeps
        // everything after it, spaces included. "101 {"IdTP":16253}" becomes an object with IdTP
        // 16253 and Op 101.
        const QString s = sent.last();
        QJsonObject o = QJsonDocument::fromJson(s.section(QLatin1Char(' '), 1).toUtf8()).object();
        o.insert(QStringLiteral("Op"), s.section(QLatin1Char(' '), 0, 0).toInt());
        return o;
    }

    int symbol = 0, style1 = 0, style2 = 0;
    QStringList sent;

private:
    TOneLineSchemParams fParams;
    int fUser = 0;
};

} // namespace

TEST_F(OneLineParams, PanelsAndListsFollowTheRequest)
{
    TOneLineParamsForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Автосоздание схемы"));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.TPPanel->isEnabled());
    EXPECT_FALSE(f.CAPanel->isEnabled());
    EXPECT_EQ(f.TPCBox->count(), 0) << "a new scheme lists no substations";
    f.SetTip(TGenerateTip::olgtAddTP);
    EXPECT_TRUE(f.TPPanel->isEnabled());
    EXPECT_FALSE(f.CAPanel->isEnabled());
    EXPECT_EQ(Items(f.TPCBox), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(f.TPCBox->currentIndex(), 0);
    EXPECT_EQ(f.CACBox->count(), 0);
    Choose(f.TPCBox, QStringLiteral("B"));
    EXPECT_EQ(f.CACBox->count(), 0) << "the substation request loads no devices";

    // A second dialog for the device request: here the first substation is already selected, so
    // its breakers must be listed before the user touches anything.
    TOneLineParamsForm d;
    d.SetTip(TGenerateTip::olgtAddCA);
    EXPECT_TRUE(d.TPPanel->isEnabled());
    EXPECT_TRUE(d.CAPanel->isEnabled());
    EXPECT_EQ(Items(d.CACBox), (QStringList{"QA-1", "QA-2"})) << "the first substation's breakers";
    Choose(d.TPCBox, QStringLiteral("B"));
    EXPECT_TRUE(Items(d.CACBox).isEmpty()) << "B's scheme has no breaker";
    Choose(d.TPCBox, QStringLiteral("A"));
    EXPECT_EQ(Items(d.CACBox), (QStringList{"QA-1", "QA-2"}));
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST_F(OneLineParams, RememberedChoicesArePreselectedAndStoredOnCreate)
{
    // The order is class, symbol, overhead line style, cable line style. No style has the Id
    // 999999, so the last choice has to fall back to the "Не задан" entry.
    ParamSet.OneLineSchemParams = {16290, symbol, style1, 999999};
    TOneLineParamsForm f;
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.ClassesCB->itemText(0), QStringLiteral("Не задан"));
    EXPECT_EQ(f.ClassesCB->currentData().toInt(), 16290);
    EXPECT_EQ(f.ComAppStyleCB->currentData().toInt(), symbol);
    EXPECT_EQ(f.AirLineStyleCB->currentData().toInt(), style1);
    EXPECT_EQ(f.KabLineStyleCB->currentText(), QStringLiteral("Не задан")) << "the remembered style is gone";
    EXPECT_EQ(Items(f.KabLineStyleCB), Items(f.AirLineStyleCB));
    // Another cable style, the question answered no: stored, nothing sent, the dialog stays.
    ChooseId(f.KabLineStyleCB, style2);
    // The "no" stops the request but not the storing: the checks below expect the new style both
    // in ParamSet and in the user's row, so the choices are saved whatever the answer.
    talk.Answers = {false};
    QTest::mouseClick(f.CreateBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, (QStringList{"Создание новой однолинейной схемы городских сетей! Продолжить?"}));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ParamSet.OneLineSchemParams.KLine, style2);
    // The row is that of user 1, the CurrUserId set in SetUp.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Id = 1 AND json_extract(Params, '$.OneLineSchem_KLine') = ?"), {style2}).toInt(), 1);
}

TEST_F(OneLineParams, TheParametersSentPerChoice)
{
    struct Case
    {
        const char *name;
        TGenerateTip tip;
        bool choose;          // the class, symbol and styles chosen, else "Не задан"
        const char *tp, *device;
        QJsonObject expected; // beside the four choices
    };
    const Case cases[] = {
        {"new scheme, nothing chosen", TGenerateTip::olgtNewSchem, false, nullptr, nullptr, {{"Op", 100}, {"IdTP", 0}, {"IdCA", 0}}},
        {"new scheme, all chosen", TGenerateTip::olgtNewSchem, true, nullptr, nullptr, {{"Op", 100}, {"IdTP", 0}, {"IdCA", 0}}},
        {"substation", TGenerateTip::olgtAddTP, true, "C", nullptr, {{"Op", 101}, {"IdTP", 16253}, {"TPX", 120}, {"TPY", 80}}},
        {"device", TGenerateTip::olgtAddCA, false, "A", "QA-2", {{"Op", 102}, {"IdTP", 16251}, {"IdCA", 16270}, {"TPX", 120}, {"TPY", 80}}},
    };
    // Filled by the two new-scheme cases and used by the two additions after them, so the order of
    // the cases matters.
    int schem = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Each Create stores its choices. Without this reset the device case, which chooses
        // nothing, would open with the class, symbol and styles left by the substation case.
        ParamSet.OneLineSchemParams = {};
        TOneLineParamsForm f;
        // The insertion point comes back as TPX 120 and TPY 80 in the two additions only. Whole
        // objects are compared, so a new scheme that sent a position would fail.
        f.pos = {120, 80};
        f.idSchem = schem;
        f.SetTip(k.tip);
        f.show();
        QApplication::processEvents();
        if (k.choose) {
            ChooseId(f.ClassesCB, 16290);
            ChooseId(f.ComAppStyleCB, symbol);
            ChooseId(f.AirLineStyleCB, style1);
            ChooseId(f.KabLineStyleCB, style2);
        }
        if (k.tp)
            Choose(f.TPCBox, QString::fromUtf8(k.tp));
        if (k.device)
            Choose(f.CACBox, QString::fromUtf8(k.device));
        // Leaves exactly the requests made by this click, so the size check below also catches a
        // request sent twice.
        sent.clear();
        QTest::mouseClick(f.CreateBtn, Qt::LeftButton);
        ASSERT_EQ(sent.size(), 1) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        QJsonObject expected = k.expected;
        expected.insert(QStringLiteral("UId"), k.choose ? 16290 : 0);
        expected.insert(QStringLiteral("CASymb"), k.choose ? symbol : 0);
        expected.insert(QStringLiteral("ALS"), k.choose ? style1 : 0);
        expected.insert(QStringLiteral("KLS"), k.choose ? style2 : 0);
        EXPECT_EQ(LastSent(), expected) << sent.last().toStdString();
        EXPECT_EQ(f.result(), 1);
        if (k.tip == TGenerateTip::olgtNewSchem) {
            // One-line schemes carry a negative IdElem, which sets them apart from the
            // substations' own schemes. The highest Id is the scheme this case has just created.
            schem = Scalar(QStringLiteral("SELECT MAX(Id) FROM ElemSchems WHERE IdObject = 1 AND IdNetwork = 9 AND IdElem < 0")).toInt();
            EXPECT_TRUE(f.OutParams.isEmpty());
        } else {
            // An addition hands the server's answer to its caller through OutParams, and that
            // answer must hold elements; a new scheme leaves it empty.
            const QJsonObject answer = QJsonDocument::fromJson(f.OutParams.toUtf8()).object();
            EXPECT_FALSE(answer[QStringLiteral("Elems")].toArray().isEmpty()) << f.OutParams.toStdString();
        }
    }
    EXPECT_GT(schem, 0);
}

TEST_F(OneLineParams, MissingChoicesAreRefusedAndTheDialogStays)
{
    Man().ActiveNetwork.Id = 6;
    // ТП-2 of the demo network has no scheme, so no device; the network 77 has no substation.
    TOneLineParamsForm d;
    d.SetTip(TGenerateTip::olgtAddCA);
    d.show();
    Choose(d.TPCBox, QStringLiteral("ТП-2"));
    QTest::mouseClick(d.CreateBtn, Qt::LeftButton);
    // Changed only after the first dialog was filled and clicked. The second dialog is built
    // afterwards, so its substation list is that of network 77 and is empty.
    Man().ActiveNetwork.Id = 77;
    TOneLineParamsForm t;
    t.SetTip(TGenerateTip::olgtAddTP);
    t.show();
    QTest::mouseClick(t.CreateBtn, Qt::LeftButton);
    // The order follows the clicks: the device dialog first, the substation dialog second. Neither
    // gets as far as the confirmation question.
    EXPECT_EQ(talk.Boxes, (QStringList{"Выберите коммутационный аппарат, который необходимо добавить на схему!",
                                       "Выберите ТП, которое необходимо добавить на схему!"}));
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(d.isVisible() && t.isVisible());
    EXPECT_EQ(d.result(), 0);
}

TEST_F(OneLineParams, AnAddedSubstationAppearsInTheOpenWindow)
{
    TGostClassesInstalled classes;
    InstallElemSchemWindows();
    // The IdElem is the scheme's own Id negated, which marks it as a one-line scheme, and the next
    // row gives it a layer.
    srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork, Caption) VALUES (1, 16282, -16282, 9, 'ОС 9')"));
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (1, 16282, 16283, 'Слой')"));
    QPointer<TElemSchemForm> w = ElemWindowLinks.NewElemSchem(TElemSchemKind::stElectricOneLine, 0, QStringLiteral("ОС 9"), 16282, false);
    ASSERT_TRUE(w);
    // CreateNewTP blocks while its dialog is open, so the dialog has to be operated from this
    // callback. Any other dialog is closed, since it would otherwise keep the call from returning.
    ModalDriver driver([](QWidget *d) {
        auto *f = qobject_cast<TOneLineParamsForm *>(d);
        if (!f) {
            d->close();
            return;
        }
        f->TPCBox->setCurrentIndex(f->TPCBox->findText(QStringLiteral("B")));
        QTest::mouseClick(f->CreateBtn, Qt::LeftButton);
    });
    // (40, 60) mm in scheme units.
    const double unit = 96 / 25.4;
    EXPECT_TRUE(w->Manadger()->CreateNewTP({40 * unit, 60 * unit}));
    EXPECT_FALSE(driver.timedOut);
    // The bar is first looked up in the database and then by the same Id in the window, which
    // shows that the answer was both stored and loaded.
    const int bar = Scalar(QStringLiteral("SELECT Id FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = 16282 AND Tip = 850")).toInt();
    ASSERT_GT(bar, 0);
    auto *shina = dynamic_cast<TElectro_Shina *>(w->Manadger()->ElemsArr(eobolShina)->Find(bar, false));
    ASSERT_NE(shina, nullptr) << "the bar is loaded into the window";
    EXPECT_EQ(shina->Caption(), QStringLiteral("B"));
    EXPECT_NEAR(shina->Points().front().X, 40 * unit, 1e-6);
    EXPECT_NEAR(shina->Points().front().Y, 60 * unit, 1e-6);
    EXPECT_EQ(LastSent()[QStringLiteral("IdTP")].toInt(), 16252);
    // The window goes before the fixture frees the objects manager, and the links are cleared so
    // that they do not outlast this test.
    delete w.data();
    ElemWindowLinks.NewElemSchem = nullptr;
    ElemWindowLinks.FocusElemSchem = nullptr;
    ElemWindowLinks.ShowInElemSchem = nullptr;
}
