// The electric subscriber's card on the demo subscriber: its five rows missing at opening and at
// saving, its refused applies, its lists (a stored 0, -1 or unlisted id kept by an untouched
// save, "Не указано" chosen stores 0), the category, the access of its key and its printout.
#include "CardKit.h"
#include "ReportPdfText.h"
#include "cards/common/BuildingPages.h"
#include "cards/electric/EL_PotrDat.h"
#include "refbooks/RefBooksInstall.h"
#include <QComboBox>
#include <QListWidget>
#include <QLocale>
#include <QTabWidget>
#include <QTemporaryDir>
#include <atomic>

namespace {

// Id of the demo consumer that each card here opens. Stored binds it to every query, and the
// wrappers of DropRows compare it with a call's first parameter, so calls for other ids keep their
// rows.
const int kSubscriber = 12900;
const int kElectricNetwork = 6;

// Fixture that owns the cards a test opens and can make single rows of the server's answers
// disappear. Tests go through Open and Stored; DropRows is called once, after which assigning
// fDrop chooses the missing row.
struct ElectricSubscriberCard : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        RegisterRefBooks();
        LogCalls({{"PotrSystems", 6}});
    }
    // Cards go before the base fixture is torn down. A test may already have deleted some of them:
    // their QPointers are null by then, and deleting null does nothing.
    void TearDown() override
    {
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        CardFixture::TearDown();
    }
    // Opens a new card on the demo subscriber, taking its contour from Schem. A card whose row is
    // missing throws EAbort out of Init, so tests that drop rows call this inside a try block.
    TPotrElectroForm *Open()
    {
        auto *card = new TPotrElectroForm(nullptr);
        // Listed before Init, so that TearDown also deletes a card whose Init threw and which was
        // never returned to the test.
        fOpen << card;
        card->Init(kSubscriber, 1, kElectricNetwork, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {kSubscriber}).toInt(),
                   obPotr);
        return card;
    }
    // Reads one value of the subscriber. The id is the only bound parameter, so the query needs
    // exactly one "?", standing where the id belongs.
    QVariant Stored(const QString &Sql) { return Scalar(Sql, {kSubscriber}); }
    // Passport and PotrSystems leave the provider named by fDrop without rows.
    void DropRows()
    {
        srv.Run([this](ServerEngine &e) {
            for (const char *name : {"Passport", "PotrSystems"}) {
                const QString n = QString::fromLatin1(name);
                // The original body is copied out before Replace and captured by value, so the
                // wrapper can still call it after taking its place under the same name.
                ServerMethod body = e.Methods().Find(n)->method;
                // The wrapper captures the fixture and reads fDrop at each call, so a row can
                // vanish between opening a card and saving it without wrapping the methods again.
                e.Methods().Replace(n, [this, body](MethodContext &c) {
                    const QVariant r = body(c);
                    const QString drop = QString::fromLatin1(fDrop.load());
                    // The empty query comes after the original body has run, so it is the last one
                    // positioned for that provider. Its "WHERE 0" matches nothing, while the other
                    // providers keep what the body gave them. An empty fDrop changes nothing.
                    if (!drop.isEmpty() && c.Int(0) == kSubscriber)
                        c.Position(drop, QStringLiteral("SELECT 1 AS IdObject, 1 AS Id WHERE 0"));
                    return r;
                });
            }
        });
    }
    QList<QPointer<QWidget>> fOpen;
    // Holds a bare pointer, so assign string literals only: they outlive every call. Being atomic,
    // it may be set by the test while a server method reads it, whichever thread that method runs
    // on.
    std::atomic<const char *> fDrop{""};
};

// For each provider the row is first missing while the card opens, then while an already opened
// card saves. The last part checks which row is told when more than one could be missing.
TEST_F(ElectricSubscriberCard, EachMissingRowIsToldInItsOrderAtOpeningAndAtSaving)
{
    DropRows();
    // Opening and saving word the loss of dspUchastki and dspUchInfo differently, hence two
    // columns. The texts are compared whole, character by character.
    const struct
    {
        const char *provider;
        const char *opening;
        const char *saving;
    } rows[] = {
        {"dspSchema", "Данные по схеме Паспорт: Абонент не найдены!", "Данные по схеме Паспорт: Абонент не найдены!"},
        {"dspPotrInfo", "Данные по потребителю (инфо) Паспорт: Абонент не найдены!", "Данные по потребителю (инфо) Паспорт: Абонент не найдены!"},
        {"dspUchastki", "Данные по участкам Паспорт: Абонент не найдены!", "Данные по потребителю (узел учета)Паспорт: Абонент не найдены!"},
        {"dspUchInfo", "Данные по участкам (инфо) Паспорт: Абонент не найдены!", "Данные по потребителю (инфо) Паспорт: Абонент не найдены!"},
        {"dspPotrSystem", "Данные по потребителю Паспорт: Абонент не найдены!", "Данные по потребителю Паспорт: Абонент не найдены!"},
    };
    const QString note = QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?");
    for (const auto &r : rows) {
        SCOPED_TRACE(r.provider);
        fDrop = r.provider;
        // Stays empty if Open does not throw, so a card that opens without its row fails the
        // comparison below.
        QString refused;
        try {
            Open();
        } catch (const EAbort &e) {
            refused = e.Text();
        }
        EXPECT_EQ(refused, QString::fromUtf8(r.opening));
        // The second card needs all rows to open. The row is dropped again only after the note is
        // edited, so the refusal can come only from what the save itself reads.
        fDrop = "";
        TPotrElectroForm *card = Open();
        card->VvodDopInfoDBMemo->setPlainText(QStringLiteral("Не записано"));
        fDrop = r.provider;
        talk.Clear();
        EXPECT_FALSE(card->SaveData());
        EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(r.saving)});
        // The edited note must not have reached the table: a save that misses any of the five rows
        // writes nothing of it, whichever row is gone.
        EXPECT_EQ(Stored(note).toString(), QStringLiteral("Ввод кабелем от ТП-1"));
        fDrop = "";
    }
    // Every row earlier in the order than the dropped one was there: the earlier one is told.
    fDrop = "dspUchastki";
    srv.Exec(QStringLiteral("DELETE FROM PotrInfo WHERE IdObject = 1 AND Id = ?"), {kSubscriber});
    // Level 1 makes the user a reader. The deleted PotrInfo row would otherwise be told first,
    // since it stands before dspUchastki in the order. Changing the table is not enough:
    // LoadAccRules has to read the new level before the card opens.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'"));
    LoadAccRules();
    QString first;
    try {
        Open();
    } catch (const EAbort &e) {
        first = e.Text();
    }
    // A reader gets a row of nulls for the card row: the metering point is the first missing.
    EXPECT_EQ(first, QStringLiteral("Данные по участкам Паспорт: Абонент не найдены!"));
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'fn_Edit'"));
    LoadAccRules();
}

// Triggers refuse the UPDATE of one table at a time, then of all four. The same card is used
// throughout, so it must survive each failed save and be able to save again.
TEST_F(ElectricSubscriberCard, EveryRefusedApplyIsToldTheOthersAreWrittenAndTheSaveFails)
{
    TPotrElectroForm *card = Open();
    // The rows stand in the order in which the card applies them; the check with all four refused
    // relies on it, because it compares the boxes with the texts gathered in this order.
    const struct
    {
        const char *table;
        const char *text;
    } refusals[] = {{"PotrInfo", "Проблемы с записью данных по абоненту (Доп. Инфо)"},
                    {"Electro_Source", "Проблемы с записью данных по абоненту (Гидравлика)"},
                    {"PotrElectroInfo", "Проблемы с записью данных по абоненту (Узел учета)"},
                    {"Schem", "Проблемы с записью данных по абоненту (Схема)"}};
    QStringList all;
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.table);
        srv.Exec(QStringLiteral("CREATE TRIGGER Refuse%1 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(r.table)));
        // One edit for each of the four tables: the note for PotrInfo, P for Electro_Source, the
        // meter number for PotrElectroInfo, the name for Schem. The trigger fires only on an
        // UPDATE, so each pass also requires the card to send its table again, even where an
        // earlier pass stored the same value.
        card->VvodDopInfoDBMemo->setPlainText(QStringLiteral("Заметка"));
        // The number is typed as the current locale writes it, 20.5 or 20,5, so the test does not
        // depend on the decimal separator of the machine.
        card->PEdit->setText(QLocale().toString(20.5));
        card->PriborNumberDBEdit->setText(QStringLiteral("МЕ-777"));
        card->NameEdit->setText(QStringLiteral("Магазин №2"));
        talk.Clear();
        card->OkBtnClick();
        // The second box comes from OkBtnClick, which adds it when SaveData fails. SaveData called
        // directly, as further down, tells only the texts of the refused rows.
        EXPECT_EQ(talk.Boxes, (QStringList{QString::fromUtf8(r.text), QStringLiteral("Ошибка сохранения")}));
        EXPECT_FALSE(fOpen.last().isNull()) << "the card stays open";
        srv.Exec(QStringLiteral("DROP TRIGGER Refuse%1").arg(QLatin1String(r.table)));
        all << QString::fromUtf8(r.text);
    }
    // Each row was stored by the saves that did not refuse it.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("Заметка"));
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT P FROM Electro_Source WHERE IdObject = 1 AND Id = ?")).toDouble(), 20.5);
    EXPECT_EQ(Stored(QStringLiteral("SELECT Number FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("МЕ-777"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("Магазин №2"));
    // All four refused at once: each told in the order of applying.
    for (const auto &r : refusals)
        srv.Exec(QStringLiteral("CREATE TRIGGER Refuse%1 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(r.table)));
    // Values differing from the stored ones, so that all four rows have something to send. With
    // every trigger in place none of them gets through.
    card->VvodDopInfoDBMemo->setPlainText(QStringLiteral("Ещё заметка"));
    card->PEdit->setText(QLocale().toString(21.5));
    card->PriborNumberDBEdit->setText(QStringLiteral("МЕ-778"));
    card->NameEdit->setText(QStringLiteral("Магазин №3"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, all);
    for (const auto &r : refusals)
        srv.Exec(QStringLiteral("DROP TRIGGER Refuse%1").arg(QLatin1String(r.table)));

    // A number a field cannot take: named, nothing sent.
    card->IPEdit->setText(QStringLiteral("abc"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{"Значение \"abc\" поля \"Ток, А (активный)\" не является числом."});
    // The triggers are gone and the memo still holds "Ещё заметка", so one applied row would show
    // here. The old note proves that the numbers are checked before anything is sent.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("Заметка"));
}

// Each case writes an id into the row, opens a card, looks at the list, saves with or without
// choosing the first item, and reads the id back. For example 99999 shows index -1 and stays 99999
// after an untouched save, but becomes 0 once "Не указано" is chosen.
TEST_F(ElectricSubscriberCard, ListsShowTheirStoredIdKeepItUntouchedAndStoreAChosenNoneAsZero)
{
    const int unlisted = 99999;
    const struct
    {
        const char *column;    // of PotrElectroInfo or Electro_Source
        const char *table;
        // Pointer to the card's member, so one table can name lists of cards that do not exist
        // yet; card->*c.list below resolves it for the card just opened.
        QComboBox *TPotrElectroForm::*list;
        int stored;
        int shownIndex;        // -1: nothing chosen
        bool chooseNone;
        int after;
    } cases[] = {
        {"IdPribor", "PotrElectroInfo", &TPotrElectroForm::PriborCB, 0, 0, false, 0},
        {"IdPribor", "PotrElectroInfo", &TPotrElectroForm::PriborCB, -1, -1, false, -1},
        {"IdPribor", "PotrElectroInfo", &TPotrElectroForm::PriborCB, unlisted, -1, false, unlisted},
        {"IdPribor", "PotrElectroInfo", &TPotrElectroForm::PriborCB, unlisted, -1, true, 0},
        {"IdPlace", "PotrElectroInfo", &TPotrElectroForm::UselPlaceCB, 0, 0, false, 0},
        {"IdPlace", "PotrElectroInfo", &TPotrElectroForm::UselPlaceCB, unlisted, -1, true, 0},
        {"IdPriborMethod", "PotrElectroInfo", &TPotrElectroForm::UselMethodCB, -1, -1, false, -1},
        {"IdPriborMethod", "PotrElectroInfo", &TPotrElectroForm::UselMethodCB, -1, -1, true, 0},
        {"Prin", "PotrElectroInfo", &TPotrElectroForm::UselPrinCB, unlisted, -1, false, unlisted},
        {"Prin", "PotrElectroInfo", &TPotrElectroForm::UselPrinCB, 0, 0, false, 0},
        // The consumer types have no "Не указано": a stored 0 shows nothing.
        {"Tip", "Electro_Source", &TPotrElectroForm::TipCB, 0, -1, false, 0},
        {"Tip", "Electro_Source", &TPotrElectroForm::TipCB, unlisted, -1, false, unlisted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.column)).arg(c.stored).arg(c.chooseNone).toStdString());
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // id itself is bound. The row is changed before Open because the card takes its values
        // when it opens.
        srv.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.table), QLatin1String(c.column)),
                 {c.stored, kSubscriber});
        TPotrElectroForm *card = Open();
        QComboBox *list = card->*c.list;
        EXPECT_EQ(list->currentIndex(), c.shownIndex);
        if (c.shownIndex == 0)
            EXPECT_EQ(list->currentText(), QStringLiteral("Не указано"));
        if (c.chooseNone)
            list->setCurrentIndex(0);
        talk.Clear();
        EXPECT_TRUE(card->SaveData()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_EQ(Stored(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(c.column), QLatin1String(c.table))).toInt(),
                  c.after);
        delete card;
    }
    // The demo type chosen by its caption, and each category's index stored and shown again.
    for (int category : {0, 1, 2}) {
        SCOPED_TRACE(category);
        TPotrElectroForm *card = Open();
        // findText gives -1 for a missing caption, which would choose nothing; the join on the
        // caption below would then fail. The earlier cases leave an unlisted Tip behind, so the
        // choice is a real change.
        card->TipCB->setCurrentIndex(card->TipCB->findText(QStringLiteral("Уличное освещение")));
        card->CategoryCB->setCurrentIndex(category);
        EXPECT_TRUE(card->SaveData());
        delete card;
        // The category is stored as the index in its list, 0 to 2, unlike the type, whose id is
        // looked up through PotrElectroTypes.
        EXPECT_EQ(Stored(QStringLiteral("SELECT Category FROM Electro_Source WHERE IdObject = 1 AND Id = ?")).toInt(), category);
        EXPECT_EQ(Stored(QStringLiteral("SELECT t.Caption FROM Electro_Source s JOIN PotrElectroTypes t ON t.Id = s.Tip "
                                        "WHERE s.IdObject = 1 AND s.Id = ?"))
                      .toString(),
                  QStringLiteral("Уличное освещение"));
        card = Open();
        EXPECT_EQ(card->CategoryCB->currentIndex(), category);
        EXPECT_EQ(card->TipCB->currentText(), QStringLiteral("Уличное освещение"));
        delete card;
    }
}

TEST_F(ElectricSubscriberCard, AnUntouchedSaveSendsNothingAndPhasesAndDatesAreStored)
{
    TPotrElectroForm *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Абонент"));
    EXPECT_EQ(card->LSchetEdit->text(), QStringLiteral("5001"));
    EXPECT_TRUE(card->InWorkDBCB->isChecked());
    EXPECT_EQ(card->PriborNumberDBEdit->text(), QStringLiteral("МЕ-001234"));
    EXPECT_EQ(card->UselDateProduceDBEdit->text(), QStringLiteral("10.06.2019"));
    EXPECT_EQ(card->CategoryCB->currentText(), QStringLiteral("третья"));
    EXPECT_TRUE(card->LineEdit->isReadOnly());
    // The pages in their order, the building pages of the address shown.
    QTabWidget *tabs = card->PageControl;
    QStringList shown;
    // Hidden pages keep their place in the tab widget, so they are skipped here and the first five
    // names are those the user sees.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            shown << tabs->tabText(i);
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"Ввод", "Договора", "Узел учета", "Строение", "Арендаторы"}));
    EXPECT_EQ(tabs->currentWidget(), card->VvodTS);
    // Reading the log also empties it, which discards the calls made while opening. What the
    // filter then searches comes from the save alone.
    Log();
    EXPECT_TRUE(card->SaveData());
    EXPECT_TRUE(Log().filter(QStringLiteral("ApplyUpdates")).isEmpty());

    // Phase B and the neutral are added to A and C, which the demo row already has, hence "1111"
    // below. A NULL in any of the four columns would turn the whole concatenation into NULL.
    card->DBCheckBox2->setChecked(true);
    card->DBCheckBox4->setChecked(true);
    card->UselDateNextPoverkaEdit->setText(QStringLiteral("20.02.2029"));
    // A cleared date has to be stored as NULL, not as an empty text or a zero date; isNull below
    // tells them apart.
    card->UselDateLastPoverkaEdit->clear();
    EXPECT_TRUE(card->SaveData());
    EXPECT_EQ(Stored(QStringLiteral("SELECT IsA || IsB || IsC || IsZ FROM Electro_Source WHERE IdObject = 1 AND Id = ?")).toString(), QStringLiteral("1111"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT DateNextPoverka FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?")).toDateTime().date(), QDate(2029, 2, 20));
    EXPECT_TRUE(Stored(QStringLiteral("SELECT DateLastPoverka FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?")).isNull());
}

TEST_F(ElectricSubscriberCard, BelowLevelTwoTheNameAddressAndThreePagesAreDisabled)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_Potr'"), {level});
        LoadAccRules();
        TPotrElectroForm *card = Open();
        // The cast gives the braced list a single element type, without which it would not
        // compile. For the address its parent panel is checked, since disabling a parent disables
        // everything on it.
        for (QWidget *w : {static_cast<QWidget *>(card->NameEdit), card->AddressEdit->parentWidget(), card->VvodTS, card->DogovorTS, card->UchetTS})
            EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
        // The documents, the user parameters and the needs-checking mark follow their own keys.
        EXPECT_TRUE(card->ElemDopParamsFrame1->isEnabled());
        EXPECT_TRUE(card->NeedCheckCB->isEnabled());
        delete card;
    }
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_Potr'"));
    LoadAccRules();
}

TEST_F(ElectricSubscriberCard, ThePrintoutShowsEveryPhaseCombinationTheEmptyDateMaskAndTheContacts)
{
    // The four low bits stand for A, B, C and the neutral. The value 6 gives "B C " with its
    // trailing space, 15 gives "A B C Ноль", and 0 gives an empty text.
    for (int bits = 0; bits < 16; ++bits) {
        QString expected;
        if (bits & 1)
            expected += QStringLiteral("A ");
        if (bits & 2)
            expected += QStringLiteral("B ");
        if (bits & 4)
            expected += QStringLiteral("C ");
        if (bits & 8)
            expected += QStringLiteral("Ноль");
        EXPECT_EQ(TPotrElectroForm::PhasesText(bits & 1, bits & 2, bits & 4, bits & 8), expected) << bits;
    }
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO DispOrgAddresses (IdDispOrg, IdAddress) SELECT MIN(Id), 2 FROM DispOrgs"));
    const QString contact = Scalar(QStringLiteral("SELECT Caption FROM DispOrgs WHERE Id = (SELECT MIN(Id) FROM DispOrgs)")).toString();
    TPotrElectroForm *card = Open();
    // Nothing is saved after these two clicks, so "B C " shows that the printout takes the phases
    // from the boxes on the card and not from the stored row.
    card->DBCheckBox1->setChecked(false);
    card->DBCheckBox2->setChecked(true);
    const QMap<QString, QString> texts = card->ElectroPrintTexts();
    EXPECT_EQ(texts.value(QStringLiteral("NalPhases")), QStringLiteral("B C "));
    EXPECT_EQ(texts.value(QStringLiteral("Podkl")), QStringLiteral("Да"));
    // displayText includes the blanks of an input mask, so an empty date is printed as
    // "__.__.____", one of the parts looked for in the PDF below.
    EXPECT_EQ(texts.value(QStringLiteral("DateSled")), card->UselDateNextPoverkaEdit->displayText());
    QTemporaryDir dir;
    // Without pdftotext there is no text and the test is skipped, but only here: the checks of the
    // phases and of the printout's values have already run.
    auto text = PdfText(*card->Report(), dir.filePath(QStringLiteral("s.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char *part : {"Паспортные данные абонента", "Лицевой счет", "5001", "Наличие фаз", "Договор № 12-П от 01.02.2020", "МЕ-001234",
                             "10.06.2019", "__.__.____", "Меркурий 230", "Контакты для оповещения", "Пользовательские", "Параметр"})
        EXPECT_TRUE(text->contains(QString::fromUtf8(part))) << part << "\n" << text->toStdString();
    // With no organisation in DispOrgs the caption is empty, and contains would accept an empty
    // text in any printout, so the check is made only for a real name.
    if (!contact.isEmpty())
        EXPECT_TRUE(text->contains(contact)) << text->toStdString();
}

} // namespace
