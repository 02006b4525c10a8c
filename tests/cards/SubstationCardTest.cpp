// The substation's card on the demo network: its fields through the server's rows, the name
// rules, the missing-row and refusal texts, the internal-scheme flag, the pump lists, the access
// keys, the material chosen again by id after its book, the additional page made at its
// showing as it is made before the load, the SARZ list and its dialog, the fed networks and the
// printout.
#include "CardKit.h"
#include "../common/UserTalk.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "cards/common/BuildingPages.h"
#include "cards/consumer/CTPSARZEdit.h"
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/LoadsSummary.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/heat/FedNetworksGroup.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooks.h"
#include "shell/CalcLinks.h"
#include "shell/Globals.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Drives a TCTPForm against the demo server of the base fixture: a test prepares rows by SQL,
// opens the card, works its widgets, saves and reads the tables back. Open() replaces the previous
// card and discards the calls its load made, so a later Log() reports what the test itself caused.
// Pages are made lazily, so their controls are null until the page is shown or MakePage is called.
// Globals that tests change are put back in TearDown.
class SubstationCard : public CardFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since ElemId and LogCalls need its server. The globals are copied
        // before a test can replace them.
        CardFixture::SetUp();
        InstallHeatConsumerCards();
        fLinks = CalcLinks;
        fRezhim = TempRezhim;
        ctp = ElemId("ЦТП-1");
        LogCalls({{"ElemsSchems", 5}, {"SARZ", 9}, {"IstokNetworkParams", 3}});
    }
    void TearDown() override
    {
        // The card goes while the server and the globals it was opened with are still there.
        // Deleting a null pointer is harmless, so a test that opened no card needs no special
        // case.
        delete fCard.data();
        CalcLinks = fLinks;
        TempRezhim = fRezhim;
        // The unit setting and the base flag go back to fixed defaults, not to saved values.
        ParamSet.Tables = TTables();
        IsBaseObject = true;
        CardFixture::TearDown();
    }
    TCTPForm *Open(int Id = 0)
    {
        // A pointer from an earlier Open dangles from here on, so tests that reopen must take the
        // new one.
        delete fCard.data();
        fCard = new TCTPForm(nullptr);
        // Id 0 stands for the fixture's substation.
        const int id = Id ? Id : ctp;
        fCard->Init(id, 1, 1, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), obCTP);
        // Empties the log of the calls made by the load.
        Log();
        return fCard.data();
    }
    QVariant Info(const char *Field)
    {
        // Field is pasted into the SQL text and so must be a column name or expression; only the
        // id is bound. The value comes from the table, not from the card.
        return Scalar(QStringLiteral("SELECT %1 FROM CTPInfo WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Field)), {ctp});
    }
    // Every key back at 2 for the administrators, then Key (when given) at Level.
    void SetLevel(const char *Key, int Level)
    {
        // The reset keeps the level of a previous case from leaking into the next one.
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName IN ('Dat_CTP_Cap', 'Dat_CTP_DopInfo', "
                                "'Dat_Potr_Systems', 'Dat_Potr_GVSpar')"));
        if (*Key)
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
        // The changed rows count only after this reload, and a card has to be opened afterwards to
        // show the new level.
        LoadAccRules();
    }
    // Types as a user does: key clicks raise textEdited, which setText does not. Selecting
    // everything first makes the text replace the old value.
    static void Retype(QLineEdit *E, const QString &Text)
    {
        E->setFocus();
        E->selectAll();
        QTest::keyClicks(E, Text);
    }
    // The SARZ calls of the log with their arguments, as the server got them.
    void LogSarzArgs()
    {
        // Wraps the method instead of replacing its work. A second call in one test would wrap the
        // wrapper and log each call twice.
        srv.Run([this](ServerEngine &e) {
            // The body is copied out before Replace, as the wrapper still has to run it.
            ServerMethod body = e.Methods().Find(QStringLiteral("SARZ"))->method;
            e.Methods().Replace(QStringLiteral("SARZ"), [this, body](MethodContext &c) {
                QStringList args;
                for (int i = 0; i < 10; ++i)
                    args << c.Str(i);
                // Ten arguments joined by commas, an empty one leaving nothing between its commas,
                // as the fifth does in "…,1,1,,0,0,…".
                sarzArgs << args.join(QLatin1Char(','));
                return body(c);
            });
        });
    }

    int ctp = 0;
    QStringList sarzArgs;
    // Becomes null by itself when the card is destroyed, so Open and TearDown can delete it
    // without a check.
    QPointer<TCTPForm> fCard;
    // Copies taken in SetUp, which TearDown writes back over whatever a test installed.
    TCalcLinks fLinks;
    TTempRezhim fRezhim;
};

QString CtpNum(double V)
{
    // Fifteen significant digits hide the last-bit noise of a product or sum, and the default
    // locale gives the decimal sign.
    return QLocale().toString(V, 'g', 15);
}

} // namespace

// A round trip from the rows to the widgets and back. Dlina is left alone on purpose, to show that
// its neighbours' changes do not touch it.
TEST_F(SubstationCard, TheFieldsAreShownAndOnlyTheChangedOnesAreStored)
{
    TCTPForm *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: ЦТП"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ЦТП-1"));
    EXPECT_TRUE(card->AddressEdit->text().contains(QStringLiteral("Южная")));
    QTabWidget *tabs = card->PageControl;
    QStringList shown;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            shown << tabs->tabText(i);
    EXPECT_EQ(shown, (QStringList{"Параметры", "Строение", "Доп. свед.", "САРЗ", "Документация", "Пользовательские"}));
    // "Доп. свед." is made at its first showing, with what the load read.
    EXPECT_EQ(card->DBEdit2, nullptr);
    // Showing the page creates its controls; before this line DBEdit2 could not be dereferenced.
    tabs->setCurrentWidget(card->DopInfoTS);
    EXPECT_EQ(card->DBEdit2->text(), CtpNum(18));
    EXPECT_EQ(card->PNasosCBox->currentText(), QStringLiteral("есть"));
    EXPECT_EQ(card->NasosCBox->currentText(), QStringLiteral("нет"));
    // The list item carries the material's id as its data, so the check does not depend on
    // captions or on their order.
    EXPECT_EQ(card->MaterCBox->currentData().toInt(), Scalar(QStringLiteral("SELECT MIN(Id) FROM KamMaterials")).toInt());
    EXPECT_EQ(card->Pages()->YearEdit->text(), QStringLiteral("1982"));

    Retype(card->DBEdit4, QStringLiteral("12,5"));
    Retype(card->DBEdit8, QStringLiteral("3"));
    // Index 1 is "нет" and 2 is "есть", so PNasos goes from 2 to 1 while the untouched Nasos keeps
    // its 1.
    card->PNasosCBox->setCurrentIndex(1);
    card->MaterCBox->setCurrentIndex(card->MaterCBox->findText(QStringLiteral("Кирпич")));
    card->NullGeoCB->setChecked(true);
    Retype(card->Pages()->YearEdit, QStringLiteral("1990"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_DOUBLE_EQ(Info("Shirina").toDouble(), 12.5);
    EXPECT_EQ(Info("KolE").toInt(), 3);
    EXPECT_EQ(Info("PNasos").toInt(), 1);
    EXPECT_EQ(Info("Nasos").toInt(), 1);
    // Chosen by caption but stored as the id of the book's row.
    EXPECT_EQ(Info("Material").toInt(), Scalar(QStringLiteral("SELECT Id FROM KamMaterials WHERE Cap = 'Кирпич'")).toInt());
    EXPECT_EQ(Info("IsZeroGeo").toInt(), 1);
    EXPECT_DOUBLE_EQ(Info("Dlina").toDouble(), 18);
    // The building year lives in BuildingInfo and is found through the element's address, not in
    // CTPInfo.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT God FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = (SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?)"),
                     {ctp})
                  .toInt(),
              1990);
    // An untouched card writes nothing.
    srv.Exec(QStringLiteral("UPDATE CTPInfo SET Dlina = 99 WHERE IdObject = 1 AND Id = ?"), {ctp});
    // The card still shows 18 while the table holds 99, so writing unchanged fields would bring
    // the 18 back.
    ASSERT_TRUE(card->SaveData());
    EXPECT_DOUBLE_EQ(Info("Dlina").toDouble(), 99);
}

TEST_F(SubstationCard, ThePumpListsStoreTheirIndexAndAnUntouchedEmptyListNothing)
{
    // Two different starts: 2 selects the third item, -1 selects nothing.
    srv.Exec(QStringLiteral("UPDATE CTPInfo SET PNasos = 2, Nasos = -1 WHERE IdObject = 1 AND Id = ?"), {ctp});
    TCTPForm *card = Open();
    card->MakePage(card->DopInfoTS);
    EXPECT_EQ(card->PNasosCBox->currentText(), QStringLiteral("есть"));
    EXPECT_EQ(card->NasosCBox->currentIndex(), -1);
    EXPECT_EQ(card->PNasosCBox->itemText(0), QStringLiteral("???"));
    card->PNasosCBox->setCurrentIndex(0);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("PNasos").toInt(), 0);
    EXPECT_EQ(Info("Nasos").toInt(), -1);
}

TEST_F(SubstationCard, TheLoadsSummaryShowsBothUnitsAsPythonSumsThem)
{
    // Known loads, so the comparison cannot pass on zeros alone.
    srv.Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr = 1200 WHERE IdObject = 1 AND Id = ?"), {ctp});
    srv.Exec(QStringLiteral("UPDATE GVSparSource SET Nagr = 300 WHERE IdObject = 1 AND Id = ?"), {ctp});
    // The script reads the same database file the server uses, given the object and the element's
    // id.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/consumer/consumer_loads.py"),
                                                                            srv.DatabasePath(), QStringLiteral("1"), QString::number(ctp)});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "python3 is not installed");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    const double otop = r["Otop"].toDouble(), gvs = r["GVS"].toDouble(), vent = r["Vent"].toDouble();
    // Proves that the script sees the row just written before its other sums are relied on.
    ASSERT_DOUBLE_EQ(otop, 1200);
    // The factor k turns the script's figures into the shown unit: 1200 stays 1200 for unit 0 and
    // becomes 1.2 for unit 1.
    for (const auto &[unit, caption, k] : {std::tuple{0, "МКал/ч", 1.0}, std::tuple{1, "ГКал/ч", 0.001}}) {
        SCOPED_TRACE(caption);
        // Set before Open, so the card is loaded with the unit under test; TearDown puts the
        // default back.
        ParamSet.Tables.EdIzm = quint8(unit);
        TCTPForm *card = Open();
        EXPECT_EQ(card->SumNagrsGB->title(), QStringLiteral("Нагрузки, ") + QString::fromUtf8(caption));
        EXPECT_EQ(card->OtopNagrEdit->text(), CtpNum(otop * k));
        EXPECT_EQ(card->GVSNagrEdit->text(), CtpNum(gvs * k));
        EXPECT_EQ(card->VentNagrEdit->text(), CtpNum(vent * k));
        // The expected sum is added first and scaled once; CtpNum's rounding covers the difference
        // from scaling each part.
        EXPECT_EQ(card->SumNagrEdit->text(), CtpNum((otop + gvs + vent) * k));
    }
}

TEST_F(SubstationCard, AnUnderscoreIsRefusedAtTypingAndAnApostropheAtSaving)
{
    TCTPForm *card = Open();
    TUserTalk talk;
    card->NameEdit->setFocus();
    // The caret goes to the end without a selection, so the keys are appended and do not replace
    // the name.
    card->NameEdit->end(false);
    QTest::keyClicks(card->NameEdit, QStringLiteral("_A"));
    // Just the underscore is dropped: the A typed after it arrives, and there is one message for
    // the one refused key.
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ЦТП-1A"));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Данный символ не допустим в использовании!")});
    talk.Clear();
    // setText goes round the keyboard, which leaves the apostrophe for SaveData to find.
    card->NameEdit->setText(QStringLiteral("ЦТП'1"));
    EXPECT_FALSE(card->SaveData());
    // This text arrives as a question, not as a box, and the name in the table stays as it was.
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Недопустимый символ (апостроф) в наименовании!")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {ctp}).toString(), QStringLiteral("ЦТП-1"));
}

TEST_F(SubstationCard, MissingRowsAndRefusedAppliesAreToldWithTheSubstationsTexts)
{
    // A missing element row.
    auto *card = new TCTPForm(nullptr);
    // Without the flag an Init that throws nothing would pass, since the text is checked only
    // inside the handler.
    bool aborted = false;
    try {
        // An id that has no row in Schem.
        card->Init(99999, 1, 1, 3, obCTP);
    } catch (const EAbort &e) {
        aborted = true;
        EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные по \"ЦТП\" (Схема)"));
    }
    EXPECT_TRUE(aborted);
    // These cards are made without Open, so the fixture does not know them and they are deleted by
    // hand.
    delete card;
    // A missing card row.
    srv.Run([](ServerEngine &e) {
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        // The real method runs first and fills its datasets; then dspPotrInfo alone is put on a
        // query without rows. The element row is still found, so the failure is the second one and
        // not the one above.
        e.Methods().Replace(QStringLiteral("Passport"), [body](MethodContext &c) {
            const QVariant r = body(c);
            c.Position(QStringLiteral("dspPotrInfo"), QStringLiteral("SELECT IdObject, Id FROM CTPInfo WHERE 0"));
            return r;
        });
    });
    card = new TCTPForm(nullptr);
    aborted = false;
    try {
        card->Init(ctp, 1, 1, 3, obCTP);
    } catch (const EAbort &e) {
        aborted = true;
        EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные по \"ЦТП\" (Инфо)"));
    }
    EXPECT_TRUE(aborted);
    delete card;
}

TEST_F(SubstationCard, RefusedAppliesAreToldEachAndTheSaveFails)
{
    TCTPForm *card = Open();
    // DBEdit2 exists only once its page is made.
    card->MakePage(card->DopInfoTS);
    // The trigger makes the database itself refuse the update, so the error takes the ordinary way
    // back to the card.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseCtpInfo BEFORE UPDATE ON CTPInfo BEGIN SELECT RAISE(ABORT, 'нет'); END"));
    // Limited to changes of Cod on rows with Tip 72, so other writes to Schem still go through.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseCtpSchem BEFORE UPDATE OF Cod ON Schem WHEN NEW.Tip = 72 BEGIN SELECT RAISE(ABORT, 'нет'); END"));
    TUserTalk talk;
    Retype(card->DBEdit2, QStringLiteral("20"));
    card->NameEdit->setText(QStringLiteral("ЦТП-2"));
    EXPECT_FALSE(card->SaveData());
    // Both refusals must be told: the failed CTPInfo write does not keep the Schem write from
    // being tried. The size is asserted before the boxes are indexed.
    ASSERT_EQ(talk.Boxes.size(), 2) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Проблемы с записью данных по ЦТП (Доп. Инфо)")));
    EXPECT_TRUE(talk.Boxes[1].startsWith(QStringLiteral("Проблемы с записью данных по ЦТП (Схема)")));
    // The refused name stays in the edit and is not reset to the stored one.
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ЦТП-2"));
}

TEST_F(SubstationCard, TheInternalSchemeFlagIsSentOnceWhenChangedAndSetsIt)
{
    // Starts from 0, so that checking the box is a real change.
    srv.Exec(QStringLiteral("UPDATE Schem SET InCalc = 0 WHERE IdObject = 1 AND Id = ?"), {ctp});
    TCTPForm *card = Open();
    EXPECT_FALSE(card->SchemInRaschetCB->isChecked());
    card->SchemInRaschetCB->setChecked(true);
    ASSERT_TRUE(card->SaveData());
    // The second save has nothing new. If the card did not remember the flag it had sent, the
    // count below would be 2.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Log().count(QStringLiteral("ElemsSchems 20")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {ctp}).toInt(), 1);
    // The way back is checked too, so a call that could only set the flag would fail here.
    card->SchemInRaschetCB->setChecked(false);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT InCalc FROM Schem WHERE IdObject = 1 AND Id = ?"), {ctp}).toInt(), 0);
}

TEST_F(SubstationCard, TheFourKeysGovernTheirControlsAndAVariantClosesTheBuilding)
{
    using A = TAccState;
    const struct
    {
        const char *key;
        int level;
        // Expected states of the name, of DBEdit2 and of the heating list; the last is compared as
        // On or Off only, since the test reads no more than isEnabled.
        A name, dlina, otop;
        // In these cases the address button is open just where Dat_CTP_Cap and Dat_CTP_DopInfo
        // both stand at 2; the networks follow Dat_CTP_DopInfo alone.
        bool networks, address;   // the networks also stand for the SARZ buttons
    } cases[] = {
        {"Dat_CTP_Cap", 0, A::Off, A::On, A::On, true, false},
        {"Dat_CTP_Cap", 1, A::ReadOnly, A::On, A::On, true, false},
        {"Dat_CTP_DopInfo", 1, A::On, A::ReadOnly, A::On, false, false},
        {"Dat_CTP_DopInfo", 0, A::On, A::Off, A::On, false, false},
        {"Dat_Potr_Systems", 1, A::On, A::On, A::Off, true, true},
        {"Dat_Potr_Systems", 2, A::On, A::On, A::On, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.level));
        // The other three keys return to 2 here, so a difference in the controls comes from this
        // case's key.
        SetLevel(c.key, c.level);
        // The card is opened anew for each case, so that it takes the level just loaded.
        TCTPForm *card = Open();
        card->MakePage(card->DopInfoTS);
        EXPECT_EQ(AccStateOf(card->NameEdit), c.name);
        EXPECT_EQ(AccStateOf(card->DBEdit2), c.dlina);
        EXPECT_EQ(card->Scheme->OtopCBox->isEnabled() ? A::On : A::Off, c.otop);
        EXPECT_EQ(card->Networks->isEnabled(), c.networks);
        EXPECT_EQ(card->AddressBtn->isEnabled(), c.address);
        // The SARZ page made after the access step takes its level.
        card->MakePage(card->SarzTS);
        for (QPushButton *b : {card->AddSARZBtn, card->EditSARZBtn, card->DelSARZBtn})
            EXPECT_EQ(b->isEnabled(), c.networks) << b->objectName().toStdString();
    }
    // A picture key at 0 closes its panel only.
    SetLevel("Dat_Potr_GVSpar", 0);
    TCTPForm *card = Open();
    // The pictures of panel 2 close, while panel 0 and the hot-water list stay usable.
    EXPECT_FALSE(card->Scheme->Panel(2).Pictures.first()->isEnabled());
    EXPECT_TRUE(card->Scheme->Panel(0).Pictures.first()->isEnabled());
    EXPECT_TRUE(card->Scheme->GVSCBox->isEnabled());
    // The building page: shown, enabled at 2 in the base object, disabled in a variant.
    SetLevel("", 2);
    card = Open();
    const int build = card->PageControl->indexOf(card->Pages()->BuildTS);
    EXPECT_TRUE(card->PageControl->isTabEnabled(build));
    // Set before the card is opened. TearDown restores it, even when an assertion ends the test
    // early.
    IsBaseObject = false;
    card = Open();
    EXPECT_TRUE(card->PageControl->isTabVisible(build));
    EXPECT_FALSE(card->PageControl->isTabEnabled(build));
}

TEST_F(SubstationCard, TheMaterialStaysChosenByIdAfterItsBookAddsARowBeforeIt)
{
    // The id is noted before the book changes and is what must survive the refill.
    const int brick = Scalar(QStringLiteral("SELECT Id FROM KamMaterials WHERE Cap = 'Кирпич'")).toInt();
    // Stands in for the book's window: it adds "Бетон", which comes before "Кирпич" in a list
    // ordered by caption. An index kept over the refill would then point at another material.
    RegisterRefBookWindow(QStringLiteral("TMatForm"), [this](QWidget *Owner, int) {
        srv.Exec(QStringLiteral("INSERT INTO KamMaterials (Cap) VALUES ('Бетон')"));
        auto *d = new QDialog(Owner);
        // The zero timer fires once the dialog's event loop runs, so the modal window closes by
        // itself. With d as its context the call is dropped if the dialog is gone.
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    TCTPForm *card = Open();
    card->MakePage(card->DopInfoTS);
    card->MaterCBox->setCurrentIndex(card->MaterCBox->findData(brick));
    card->SpeedButton7->click();
    // The stub captures this fixture, so it must not stay registered after the test.
    UnregisterRefBook(QStringLiteral("TMatForm"));
    EXPECT_EQ(card->MaterCBox->currentData().toInt(), brick);
    EXPECT_EQ(card->MaterCBox->currentText(), QStringLiteral("Кирпич"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("Material").toInt(), brick);
}

TEST_F(SubstationCard, TheSarzListIsReadAtItsPagesFirstShowingOnly)
{
    // Installed before Open, so a list read during the load would be noticed.
    LogSarzArgs();
    TCTPForm *card = Open();
    EXPECT_EQ(sarzArgs, QStringList());
    EXPECT_EQ(card->SarzVST, nullptr);
    card->PageControl->setCurrentWidget(card->SarzTS);
    // Taking the log here also empties it, so the check at the end sees later calls only.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SARZ 11")});
    ASSERT_NE(card->SarzVST, nullptr);
    EXPECT_EQ(card->SarzVST->TopCount(), 2);
    // Shown again, or every page made: nothing read again.
    card->PageControl->setCurrentWidget(card->MainPage);
    card->PageControl->setCurrentWidget(card->SarzTS);
    card->MakeAllPages();
    // Filtered by name, since making the remaining pages may log calls of other methods.
    EXPECT_EQ(Log().filter(QStringLiteral("SARZ")), QStringList());
}

TEST_F(SubstationCard, SarzRowsAreAddedChangedAndDeletedAtOnceWithTheirArgumentsInOrder)
{
    TCTPForm *card = Open();
    card->MakePage(card->SarzTS);
    // Later lines index the second row and expect the added one third, so the starting count is
    // asserted.
    ASSERT_EQ(card->SarzRows.size(), 2);
    EXPECT_EQ(card->SarzVST->Text(card->SarzVST->Nodes()[1], 2), QStringLiteral("Выход"));
    EXPECT_EQ(card->SarzVST->FocusedNode(), nullptr);
    // Installed after the page is made, which keeps its first list read out of the expected
    // counts.
    LogSarzArgs();
    TUserTalk talk;
    // Without a focused row edit and delete do nothing.
    card->EditSARZBtn->click();
    card->DelSARZBtn->click();
    EXPECT_TRUE(sarzArgs.isEmpty());
    const int type = Scalar(QStringLiteral("SELECT Id FROM SARZ WHERE Caption = 'Регулятор РТ-ДО'")).toInt();
    {
        // The driver is set up before the click, because the click does not return until the modal
        // dialog closes. The block ends its life before the next dialog.
        ModalDriver drive([&](QWidget *w) {
            auto *d = static_cast<TEditCTPSARZForm *>(w);
            d->SARZCB->setCurrentIndex(d->SARZCB->findData(type));
            d->KolEdit->setText(QStringLiteral("4"));
            d->PlaceCB->setCurrentIndex(1);
            d->PrimMemo->setPlainText(QStringLiteral("Новый"));
            d->OkBtn->click();
        });
        card->AddSARZBtn->click();
    }
    ASSERT_EQ(sarzArgs.size(), 3);   // the types, the add, the list
    // Here the first two arguments are the type and the substation. The fourth is the place, index
    // 1 or "Выход"; then come the note, the count 4 and 30, the code of the add.
    EXPECT_EQ(sarzArgs[1], QStringLiteral("%1,%2,1,1,,0,0,Новый,4,30").arg(type).arg(ctp));
    ASSERT_EQ(card->SarzRows.size(), 3);
    const int row = card->SarzRows[2].Id;
    // Cleared so that index 1 below is again the call between the types and the list.
    sarzArgs.clear();
    card->SarzVST->SetFocusedNode(card->SarzVST->Nodes()[2]);
    {
        ModalDriver drive([&](QWidget *w) {
            auto *d = static_cast<TEditCTPSARZForm *>(w);
            // The dialog must open with the values of the focused row, not with those left from
            // the add.
            EXPECT_EQ(d->PlaceCB->currentText(), QStringLiteral("Выход"));
            EXPECT_EQ(d->SARZCB->currentData().toInt(), type);
            d->KolEdit->setText(QStringLiteral("5"));
            d->PlaceCB->setCurrentIndex(0);
            d->OkBtn->click();
        });
        card->EditSARZBtn->click();
    }
    ASSERT_EQ(sarzArgs.size(), 3);
    // A change puts the row's id first and the type second, unlike the add, and ends with 20. The
    // note is not touched in the dialog and must be sent again.
    EXPECT_EQ(sarzArgs[1], QStringLiteral("%1,%2,1,0,,0,0,Новый,5,20").arg(row).arg(type));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Kol || '/' || Mesto FROM SarzUstanovki WHERE Id = ?"), {row}).toString(), QStringLiteral("5/0"));
    // "Нет" deletes nothing; "Да" deletes the row.
    sarzArgs.clear();
    // The change read the list again, so the row is focused anew before the deletion.
    card->SarzVST->SetFocusedNode(card->SarzVST->Nodes()[2]);
    talk.Answers = {false};
    card->DelSARZBtn->click();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
    EXPECT_TRUE(sarzArgs.isEmpty());
    talk.Answers = {true};
    // Clicked without focusing again: the refused deletion has left the focus on the row.
    card->DelSARZBtn->click();
    // The delete and the list; no dialog opens, so the types are not read.
    ASSERT_EQ(sarzArgs.size(), 2);
    // Only the row's id and the code 40 differ from the filler values around the third argument.
    EXPECT_EQ(sarzArgs[0], QStringLiteral("%1,0,1,0,,0,0,,0,40").arg(row));
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT 1 FROM SarzUstanovki WHERE Id = ?"), {row}).isValid());
    EXPECT_EQ(card->SarzRows.size(), 2);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(SubstationCard, TheSarzDialogChecksItsChoiceAndCountAndEscCallsNothing)
{
    TCTPForm *card = Open();
    card->MakePage(card->SarzTS);
    const struct
    {
        // Whether the case picks a type and a place; a false leaves that list without a choice.
        bool type, place;
        const char *count;
        const char *message;   // none: the dialog closes with 6
    } cases[] = {
        {false, true, "1", "Не указано САРЗ!"}, {true, false, "1", "Не выбрано место установки!"}, {true, true, "", "Некорректные данные!"},
        {true, true, "3,5", "Некорректные данные!"}, {true, true, "-3", "Некорректные данные!"}, {true, true, "3", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TUserTalk talk;
        TEditCTPSARZForm d(card);
        // The types have to be in the list before an index can be chosen from it.
        d.FillSARZ();
        if (c.type)
            d.SARZCB->setCurrentIndex(0);
        if (c.place)
            d.PlaceCB->setCurrentIndex(1);
        d.KolEdit->setText(QString::fromUtf8(c.count));
        // The handler is called directly on a dialog that was never run, so its result is still 0
        // unless the handler sets one.
        d.OkBtnClick();
        EXPECT_EQ(talk.Boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        // A refused input leaves the dialog open with 0; the one valid count, 3, gives 6.
        EXPECT_EQ(d.result(), c.message ? 0 : 6);
    }
    // A row whose type left the book opens with no type; Esc closes without a call.
    srv.Exec(QStringLiteral("UPDATE SarzUstanovki SET IdSARZ = 777 WHERE IdElem = ? AND Mesto = 1"), {ctp});
    // The card still holds the rows read before the update, so the list is filled again to pick up
    // the type 777.
    card->FillSARZList();
    card->SarzVST->SetFocusedNode(card->SarzVST->Nodes()[1]);
    LogSarzArgs();
    int shownType = 0;
    {
        ModalDriver drive([&](QWidget *w) {
            auto *d = static_cast<TEditCTPSARZForm *>(w);
            // Recorded here and compared after the dialog has closed.
            shownType = d->SARZCB->currentIndex();
            QTest::keyClick(d->KolEdit, Qt::Key_Escape);
        });
        card->EditSARZBtn->click();
    }
    EXPECT_EQ(shownType, -1);
    // Neither a change nor a new list read follows Esc.
    EXPECT_EQ(sarzArgs.size(), 1);   // the types only
}

TEST_F(SubstationCard, NetworkMarksAskButtonsFollowTheMarkAndTheScheduleOpensByBase)
{
    QStringList opened;
    // The links are replaced by recorders that note the source and the network they were asked
    // for.
    CalcLinks.OpenTempGraph = [&](int Ist, int, int Net) { opened << QStringLiteral("graph %1 %2").arg(Ist).arg(Net); };
    CalcLinks.OpenGVSTemp = [&](int Ist, int, int Net) { opened << QStringLiteral("gvs %1 %2").arg(Ist).arg(Net); };
    TCTPForm *card = Open();
    QListWidget *list = card->Networks->NetworksCheckLB;
    // Rows 0 to 2 are used below.
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(card->Networks->EditNetworkBtn->isEnabled());
    TUserTalk talk;
    // Makes the row current and then flips its mark, which raises the same item change as a click
    // on the box.
    const auto toggle = [&](int Row) {
        QListWidgetItem *item = list->item(Row);
        list->setCurrentItem(item);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    };
    list->setCurrentRow(1);
    // Being current is not enough: the row has no mark yet, so its button stays closed.
    EXPECT_FALSE(card->Networks->EditNetworkBtn->isEnabled());
    talk.Answers = {false};
    toggle(1);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Создать запись по данному ЦТП для выбранного типа сетей?")});
    // After "Нет" the card itself takes the mark back, and the server is not called.
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(Log().isEmpty());
    // One answer for each of the two toggles that follow.
    talk.Answers = {true, true};
    toggle(1);
    toggle(2);
    EXPECT_EQ(Log(), (QStringList{"IstokNetworkParams 1", "IstokNetworkParams 1"}));
    EXPECT_TRUE(card->Networks->EditNetworkBtn->isEnabled());
    // The network marked at the start and the two just added.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdIstok = ?"), {ctp}).toInt(), 3);
    // A source other than this card's, so the ids expected below must come from the card and not
    // from this global.
    TempRezhim.IdIstok = ctp + 1;
    // The first network opens the heating schedule, the second the hot-water one and the third
    // none, though the server is asked for all three.
    for (const auto &[row, want] : {std::pair{0, QStringLiteral("graph %1 1").arg(ctp)}, std::pair{1, QStringLiteral("gvs %1 2").arg(ctp)},
                                    std::pair{2, QString()}}) {
        SCOPED_TRACE(row);
        // Each row is judged by its own click alone.
        opened.clear();
        list->setCurrentRow(row);
        card->Networks->TempGrafBtn->click();
        EXPECT_EQ(opened, want.isEmpty() ? QStringList() : QStringList{want});
        EXPECT_EQ(Log(), QStringList{QStringLiteral("IstokNetworkParams 9")});
    }
    // A refused deletion puts the mark back.
    srv.Exec(QStringLiteral("CREATE TRIGGER KeepCtpNetwork BEFORE DELETE ON IstokParams BEGIN SELECT RAISE(ABORT, 'нет'); END"));
    talk.Answers = {true};
    toggle(2);
    // The mark must again agree with the row that is still in the table, and the failure is told
    // once.
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(talk.Boxes.size(), 1);
}

TEST_F(SubstationCard, TheSchemeOffersTheFullHotWaterListOnEveryBaseWithItsOwnSpelling)
{
    TCTPForm *card = Open();
    QStringList items;
    for (int i = 0; i < card->Scheme->GVSCBox->count(); ++i)
        items << card->Scheme->GVSCBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"не установлена", "парал. включения", "2-х ступ. смешаная", "2-х ступ. послед. + ЗСО",
                                  "2-х ступ. послед. + НСО", "1-ступ. предвключ-ая + ЗСО", "открытая"}));
    EXPECT_EQ(card->OtopSystem(), 1);
    EXPECT_EQ(card->GVSSystem(), 1);
    // On a network of base 1 as well.
    TSystemsSchemeOptions options;
    // With the restriction off, the list must have the same seven items as the card's own above.
    options.FullHotWaterOnBase0Only = false;
    // A scheme without a card, so its base can be chosen freely through SetElement.
    TSystemsScheme scheme(nullptr, options);
    scheme.SetElement(ctp, 1, 3, obCTP, 2, 1);
    scheme.FillLists();
    EXPECT_EQ(scheme.GVSCBox->count(), 7);
    // An inlet edit hands the focus to the name.
    card->show();
    card->Scheme->Panel(0).DiamP->setFocus();
    QApplication::processEvents();
    // A window that is not active cannot give hasFocus, as may happen without a window manager;
    // the check then passes without testing the focus.
    EXPECT_TRUE(card->NameEdit->hasFocus() || !card->isActiveWindow());
}

TEST_F(SubstationCard, ThePrintoutListsTheNetworksAndTheInstalledSystemsInOrder)
{
    // Captions in the order of the report's bands, so a missing band and a misplaced one both show
    // as a difference.
    const auto objectOrder = [](TReportShablon &Rs) {
        QStringList b;
        for (const auto &band : Rs.bands)
            b << band->GetCaption();
        return b;
    };
    TCTPForm *card = Open();
    auto rs = card->Report();
    // Report gives null on failure, so it is asserted before it is dereferenced.
    ASSERT_TRUE(rs);
    EXPECT_EQ(objectOrder(*rs), (QStringList{"Header1", "MasterData2", "SystsChild", "ZSOChild", "GParChild", "DopInfoChild", "Header2", "MasterData1"}));
    EXPECT_DOUBLE_EQ(rs->PageWidthMM(), 210);
    EXPECT_DOUBLE_EQ(rs->PageHeightMM(), 297);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ctp.pdf"));
    // If no text can be taken from the PDF these checks are skipped, and the band order and the
    // page size above still hold.
    if (const auto text = PdfText(*rs, pdf)) {
        EXPECT_TRUE(text->contains(QStringLiteral("Тепловая сеть (отопление)"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("130/70")));
        EXPECT_TRUE(text->contains(QStringLiteral("Нет")));
        EXPECT_TRUE(text->contains(QStringLiteral("Система отопления (зависимая)")));
        EXPECT_TRUE(text->contains(QStringLiteral("ГВС (параллельная)")));
        EXPECT_TRUE(text->contains(QStringLiteral("Прямое")));
        const auto info = RunExternalToolFull(QStringLiteral("pdfinfo"), {pdf});
        if (info && info->ExitCode == 0)
            EXPECT_TRUE(info->Out.contains(QStringLiteral("A4"))) << info->Out.toStdString();
    }
    // Ventilation both and hot-water scheme 2 with an independent heating, no networks.
    srv.Exec(QStringLiteral("DELETE FROM IstokParams WHERE IdIstok = ?"), {ctp});
    TUserTalk talk;
    // Changing the systems may ask for confirmation; the default answer lets each change through.
    talk.DefaultAnswer = true;
    card = Open();
    // The setter is followed by its change handler, called by hand, and for hot water the
    // drop-down handler goes before the choice.
    card->Scheme->SetOtopSystem(2);
    card->Scheme->OtopCBoxChange(true);
    card->Scheme->VentNVCB->setChecked(true);
    card->Scheme->VentVVCB->setChecked(true);
    card->Scheme->GVSCBoxDropDown();
    card->Scheme->SetGVSSystem(2);
    card->Scheme->GVSCBoxChange();
    rs = card->Report();
    ASSERT_TRUE(rs);
    // Against the first list NSOChild replaces ZSOChild, GSmChild replaces GParChild, and the two
    // ventilation bands stand between them.
    EXPECT_EQ(objectOrder(*rs),
              (QStringList{"SystsChild", "NSOChild", "VentNVChild", "VentVVChild", "GSmChild", "DopInfoChild", "Header2", "MasterData1"}));
    // A failed networks read: its message and no printout.
    srv.Run([](ServerEngine &e) {
        // The replaced method throws, so the report meets a server error and not merely an empty
        // list.
        e.Methods().Replace(QStringLiteral("IstokNetworkParams"), [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("нет")); });
    });
    // Drops the messages of the system changes, so that one box remains to compare.
    talk.Clear();
    EXPECT_FALSE(card->Report());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Не удалось получить данные по напорным характеристикам!")});
}

namespace {

// The controls of a page as shown: class, name, value, access and place.
QStringList PageStates(QWidget *Page)
{
    QStringList out;
    // All descendants are walked, not just direct children, and their order counts too: controls
    // made in another order give another list.
    for (QWidget *w : Page->findChildren<QWidget *>()) {
        // Stays empty for widgets other than edits, memos, lists and check boxes, which are then
        // compared by their state and place.
        QString value;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            value = e->text() + QStringLiteral(" ro%1").arg(e->isReadOnly());
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            value = m->toPlainText() + QStringLiteral(" ro%1").arg(m->isReadOnly());
        else if (auto *b = qobject_cast<QComboBox *>(w))
            value = QStringLiteral("%1 %2 %3").arg(b->count()).arg(b->currentIndex()).arg(b->currentData().toString());
        else if (auto *x = qobject_cast<QCheckBox *>(w))
            value = QString::number(x->isChecked());
        // isVisible is false while a parent is hidden, so the page has to be on show when this is
        // called. The base colour catches a field that differs only in its greyed look.
        out << QStringLiteral("%1 %2 %3 en%4 vis%5 %6,%7 %8x%9 %10")
                   .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), value)
                   .arg(w->isEnabled())
                   .arg(w->isVisible())
                   .arg(w->x())
                   .arg(w->y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(w->palette().color(QPalette::Base).name());
    }
    return out;
}

// The widgets of a page taking the focus, in the chain's order from the page to the first
// widget outside it taking the focus, which ends the list.
QStringList PageFocusChain(QWidget *Page)
{
    QStringList out;
    // The chain is a ring, so coming back to Page ends the walk when nothing outside it takes the
    // focus.
    for (QWidget *w = Page->nextInFocusChain(); w && w != Page; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        // The first outsider closes the list, marked as "then" with its class and name, so a page
        // linked in at a wrong place is noticed.
        if (!Page->isAncestorOf(w))
            return out << QStringLiteral("then ") + name;
        out << name;
    }
    return out;
}

} // namespace

TEST_F(SubstationCard, TheAdditionalPageMadeAtItsShowingIsThePageMadeBeforeTheLoad)
{
    // A memo of two lines and a pump list without a choice.
    srv.Exec(QStringLiteral("UPDATE CTPInfo SET Info = ?, Nasos = -1 WHERE IdObject = 1 AND Id = ?"), {QStringLiteral("Щит\nв подвале"), ctp});
    // The first card of each pair is loaded without Open and needs the contour itself.
    const int kontur = Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {ctp}).toInt();
    for (const int level : {2, 1, 0}) {
        SCOPED_TRACE(level);
        // Set before either card exists, so both load under the same rules.
        SetLevel("Dat_CTP_DopInfo", level);
        // Made before the load, its controls loaded and given their access with the card's.
        std::unique_ptr<TCTPForm> before(new TCTPForm(nullptr));
        // Making the page ahead of Init is the whole difference between the two cards; Open could
        // not do it, as it calls Init at once. It also deletes only its own former card, so both
        // live side by side.
        before->MakePage(before->DopInfoTS);
        before->Init(ctp, 1, 1, kontur, obCTP);
        TCTPForm *after = Open();
        EXPECT_EQ(after->MaterCBox, nullptr);
        // Index 0 is the page made before the load, 1 the one made at its showing.
        QStringList states[2], chains[2];
        QImage images[2];
        int k = 0;
        for (TCTPForm *card : {before.get(), after}) {
            card->show();
            card->PageControl->setCurrentWidget(card->DopInfoTS);
            // Lets the pending layout and show events run, so that places, visibility and the
            // picture are final when read.
            QApplication::processEvents();
            states[k] = PageStates(card->DopInfoTS);
            chains[k] = PageFocusChain(card->DopInfoTS);
            images[k] = card->DopInfoTS->grab().toImage();
            ++k;
        }
        EXPECT_EQ(states[1], states[0]);
        EXPECT_EQ(chains[1], chains[0]);
        // The pictures catch differences in painting that the listed properties do not name.
        EXPECT_TRUE(images[1] == images[0]);
        // Makes sure the loaded memo is there with both its lines, since two equally empty pages
        // would agree as well.
        EXPECT_TRUE(states[0].join(QLatin1Char('|')).contains(QStringLiteral("Щит\nв подвале")));
        // The page's controls take the focus in their order, then what follows the page.
        if (level == 2)
            EXPECT_EQ(chains[1].mid(0, 3), (QStringList{"QComboBox MaterCBox", "QToolButton ", "QLineEdit DBEdit2"}));
        // The chain must lead out of the page; one that only ran round inside it would lack the
        // closing entry.
        EXPECT_TRUE(!chains[1].isEmpty() && chains[1].last().startsWith(QStringLiteral("then "))) << chains[1].join(QLatin1Char('|')).toStdString();
    }
    // A page never shown writes nothing, the material neither.
    SetLevel("", 2);
    TCTPForm *card = Open();
    // Changed behind the open card, so a save that wrote the loaded values would undo both
    // columns.
    srv.Exec(QStringLiteral("UPDATE CTPInfo SET Dlina = 99, Material = NULL WHERE IdObject = 1 AND Id = ?"), {ctp});
    ASSERT_TRUE(card->SaveData());
    EXPECT_DOUBLE_EQ(Info("Dlina").toDouble(), 99);
    EXPECT_TRUE(Info("Material").isNull());
    // Saving must not make the page either.
    EXPECT_EQ(card->MaterCBox, nullptr);
}
