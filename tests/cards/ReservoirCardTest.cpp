// The clean water reservoir's card on the demo network: its three rows loaded, the head checks,
// the apply texts of each row, the box rule after the access step and the printout.
#include "CardKit.h"
#include "cards/water/HydroRezervWhaterForm.h"
#include <QComboBox>
#include <QLocale>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Opens the reservoir's card for the tests and reads its stored values back through SQL, so a
// check sees what the server holds and not what the card shows.
struct ReservoirCard : CardFixture
{
    // The cards go before the base fixture is torn down, since they were opened against what it
    // set up.
    void TearDown() override
    {
        // A card the test has already deleted left a null pointer here, and deleting null does
        // nothing.
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        CardFixture::TearDown();
    }
    int Reservoir() { return Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 74")).toInt(); }
    THydroRezervWhaterForm *Open()
    {
        auto *card = new THydroRezervWhaterForm(nullptr);
        // Recorded before Init, which can throw EAbort on a missing row: the card is then still
        // found and deleted in TearDown.
        fOpen << card;
        card->Init(Reservoir(), 1, 3, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Reservoir()}).toInt(),
                   obReservuar);
        return card;
    }
    QVariant Stored(const QString &Table, const QString &Field)
    {
        // Table and field names cannot be bound as parameters, so they are put into the text; the
        // Id is bound.
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(Field, Table), {Reservoir()});
    }
    QList<QPointer<QWidget>> fOpen;
};

TEST_F(ReservoirCard, TheThreeRowsLoadAndTheBoxesSwitchTheirOwnEdits)
{
    // Numbers are compared as the default locale writes them, so 4.5 is expected as "4,5" where
    // the comma is the separator.
    const QLocale l;
    auto *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Резервуар чистой воды"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("РЧВ-1"));
    EXPECT_EQ(card->DBEdit1->text(), l.toString(4.5));
    EXPECT_EQ(card->DBEdit8->text(), QStringLiteral("Д320-50"));
    EXPECT_EQ(card->SchemCBox->currentText(), QStringLiteral("ПАР"));
    EXPECT_TRUE(card->DBCheckBox1->isChecked());
    EXPECT_TRUE(card->UseNaporPCBox->isChecked());
    EXPECT_EQ(card->NaporPEdit->text(), l.toString(32.5));
    EXPECT_FALSE(card->FixRashodCBox->isChecked());
    EXPECT_EQ(card->AddressEdit->text(), QStringLiteral("Не указан"));
    // At full access each edit follows its own box, the other box untouched.
    EXPECT_TRUE(card->NaporPEdit->isEnabled());
    EXPECT_FALSE(card->FixRashodEdit->isEnabled());
    card->show();
    // A mouse click near the left edge at half height, where the indicator is drawn, takes the
    // same path as a user's toggle.
    QTest::mouseClick(card->FixRashodCBox, Qt::LeftButton, {}, QPoint(4, card->FixRashodCBox->height() / 2));
    EXPECT_TRUE(card->FixRashodEdit->isEnabled());
    EXPECT_TRUE(card->NaporPEdit->isEnabled());
    EXPECT_TRUE(card->UseNaporPCBox->isChecked());
    QTest::mouseClick(card->UseNaporPCBox, Qt::LeftButton, {}, QPoint(4, card->UseNaporPCBox->height() / 2));
    EXPECT_FALSE(card->NaporPEdit->isEnabled());
    EXPECT_TRUE(card->FixRashodEdit->isEnabled());
    // Saved: only what changed; the head's text stays as stored while its box is off.
    card->FixRashodEdit->setText(QStringLiteral("150"));
    // The untouched rows are not written: a write to them would be refused.
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseHydro BEFORE UPDATE ON ReservHydro BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    srv.Exec(QStringLiteral("CREATE TRIGGER RefuseSchem BEFORE UPDATE ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    talk.Clear();
    const bool saved = card->SaveData();
    // Dropped before the assertion, which on failure would leave the test at once with the
    // triggers still in place.
    srv.Exec(QStringLiteral("DROP TRIGGER RefuseHydro"));
    srv.Exec(QStringLiteral("DROP TRIGGER RefuseSchem"));
    ASSERT_TRUE(saved) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Stored(QStringLiteral("ReservNapor"), QStringLiteral("UseNaporP")).toInt(), 0);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("ReservNapor"), QStringLiteral("NaporP")).toDouble(), 32.5);
    EXPECT_EQ(Stored(QStringLiteral("ReservNapor"), QStringLiteral("UseFixRashod")).toInt(), 1);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("ReservNapor"), QStringLiteral("FixRashod")).toDouble(), 150);
}

// The head check depends on its box: with the box on, "0" and unreadable text stop the save; with
// it off even "0" goes through.
TEST_F(ReservoirCard, AZeroOrUnreadableHeadIsRefusedBeforeAnythingIsSent)
{
    const struct
    {
        bool box;
        const char *typed;
        const char *told;   // none: saved
    } cases[] = {
        {true, "0", "Напор должен быть отличен от 0!"},
        {true, "abc", "Не корректное значение напора!"},
        {true, "", "Не корректное значение напора!"},
        {false, "0", nullptr},
        {true, "12,5", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.box).arg(QString::fromUtf8(c.typed)).toStdString());
        auto *card = Open();
        card->show();
        card->UseNaporPCBox->setChecked(c.box);
        card->NaporPEdit->setText(QString::fromUtf8(c.typed));
        // A valid change in another row. In the refused cases it shows that the head check holds
        // back the whole save, in the others that the save reached the table.
        card->DBEdit7->setText(QStringLiteral("80"));
        // Empties the log, so the check below sees only the calls SaveData makes.
        Log();
        talk.Clear();
        const bool saved = card->SaveData();
        EXPECT_EQ(saved, c.told == nullptr);
        if (c.told) {
            EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(c.told)});
            EXPECT_TRUE(Log().isEmpty()) << "nothing asked of the server";
            // Without an active window the application has no focus widget, so null is accepted
            // here; the next line asks the card, which remembers its focus widget either way.
            EXPECT_TRUE(card->NaporPEdit->hasFocus() || QApplication::focusWidget() == nullptr);
            EXPECT_EQ(card->focusWidget(), card->NaporPEdit);
        } else {
            EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
            EXPECT_DOUBLE_EQ(Stored(QStringLiteral("ReservHydro"), QStringLiteral("NasosMotor")).toDouble(), 80);
            // Moved away from 80, or typing 80 in the next case would be no change and the check
            // above would pass without a write.
            srv.Exec(QStringLiteral("UPDATE ReservHydro SET NasosMotor = 75"));
        }
        delete card;
    }
}

TEST_F(ReservoirCard, EachRefusedRowIsToldTheOthersAreStoredAndTheSaveFails)
{
    const struct
    {
        const char *table;
        const char *told;
    } cases[] = {
        {"ReservHydro", "Проблемы с записью данных по Резервуару (Гидравлика)"},
        {"ReservNapor", "Проблемы с записью данных по Резервуару (Напоры)"},
        {"Schem", "Проблемы с записью данных по Резервуару (Схема)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // The old values are put back in each pass. The pass before stored two of the three new
        // ones, and typing those again would leave nothing to write for their rows.
        srv.Exec(QStringLiteral("UPDATE Schem SET Geo = 150 WHERE IdObject = 1 AND Tip = 74"));
        srv.Exec(QStringLiteral("UPDATE ReservHydro SET VisotaVoda = 4.5"));
        srv.Exec(QStringLiteral("UPDATE ReservNapor SET InWork = 1"));
        auto *card = Open();
        // One change for each row: this edit goes to Schem.Geo, the next to ReservHydro.VisotaVoda
        // and the check box to ReservNapor.InWork.
        card->DBEdit5->setText(QStringLiteral("151"));
        card->DBEdit1->setText(QStringLiteral("5"));
        card->DBCheckBox1->setChecked(false);
        srv.Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(c.table)));
        talk.Clear();
        card->OkBtnClick();
        srv.Exec(QStringLiteral("DROP TRIGGER Refuse"));
        EXPECT_EQ(talk.Boxes, (QStringList{QString::fromUtf8(c.told), QStringLiteral("Ошибка сохранения")}));
        EXPECT_FALSE(fOpen.last().isNull()) << "the card stays open";
        const QString refused = QString::fromLatin1(c.table);
        // The refused row keeps its old value and the other two take the new ones. With "Schem"
        // refused Geo stays 150, while VisotaVoda becomes 5 and InWork 0.
        EXPECT_DOUBLE_EQ(Stored(QStringLiteral("Schem"), QStringLiteral("Geo")).toDouble(), refused == QLatin1String("Schem") ? 150 : 151);
        EXPECT_DOUBLE_EQ(Stored(QStringLiteral("ReservHydro"), QStringLiteral("VisotaVoda")).toDouble(),
                         refused == QLatin1String("ReservHydro") ? 4.5 : 5);
        EXPECT_EQ(Stored(QStringLiteral("ReservNapor"), QStringLiteral("InWork")).toInt(), refused == QLatin1String("ReservNapor") ? 1 : 0);
        delete card;
    }
}

TEST_F(ReservoirCard, TheKeyAtEachLevelAndTheBoxRuleAfterIt)
{
    const QColor grey(235, 235, 235);
    for (int level = 0; level <= 2; ++level)
        for (const bool box : {false, true}) {
            SCOPED_TRACE(QStringLiteral("level %1, boxes %2").arg(level).arg(box).toStdString());
            srv.Exec(QStringLiteral("UPDATE ReservNapor SET UseNaporP = ?, UseFixRashod = ?"), {box, box});
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_ReservClear_Main'"), {level});
            // Reloaded before the card opens, so the level just written is the one it works under.
            LoadAccRules();
            auto *card = Open();
            card->show();
            for (QLineEdit *e : {card->NameEdit, card->DBEdit1, card->DBEdit2, card->DBEdit3, card->DBEdit4, card->DBEdit5, card->DBEdit6,
                                 card->DBEdit7, card->DBEdit8}) {
                // Level 0 gives a disabled grey edit, level 1 an enabled one that is read-only and
                // grey, level 2 an editable one without the grey.
                EXPECT_EQ(e->isEnabled(), level > 0) << e->objectName().toStdString();
                EXPECT_EQ(e->isReadOnly(), level == 1) << e->objectName().toStdString();
                EXPECT_EQ(e->palette().color(QPalette::Base) == grey, level < 2) << e->objectName().toStdString();
            }
            EXPECT_EQ(card->DBMemo3->isReadOnly(), level == 1);
            // These widgets have no read-only state to fall back on, so level 1 disables them just
            // as level 0 does.
            for (QWidget *w : QList<QWidget *>{card->SchemCBox, card->UseNaporPCBox, card->FixRashodCBox, card->AddressBtn, card->DelAddressSB})
                EXPECT_EQ(w->isEnabled(), level == 2) << w->metaObject()->className();
            // The value edits: at full access as their boxes say; below it as the level says.
            for (QLineEdit *e : {card->NaporPEdit, card->FixRashodEdit}) {
                // With the box off the edit is disabled at all three levels. With it on, the edit
                // is disabled at level 0 and enabled at levels 1 and 2.
                EXPECT_EQ(e->isEnabled(), level == 2 ? box : level == 1 && box) << e->objectName().toStdString();
                if (level == 2 && box)
                    EXPECT_FALSE(e->isReadOnly());
            }
            EXPECT_TRUE(card->DBCheckBox1->isEnabled()) << "no key of its own";
            delete card;
        }
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_ReservClear_Main'"));
    LoadAccRules();
}

TEST_F(ReservoirCard, ThePrintoutShowsTheHeadAndFlowRowsOnlyWithTheirBoxes)
{
    auto *card = Open();
    // Typed but not saved, so the report has to take it from the card. The text stays 140 in both
    // passes, and its absence from the first printout is due to the box alone.
    card->FixRashodEdit->setText(QStringLiteral("140"));
    QTemporaryDir dir;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        card->UseNaporPCBox->setChecked(on);
        card->FixRashodCBox->setChecked(on);
        auto text = PdfText(*card->Report(), dir.filePath(on ? QStringLiteral("on.pdf") : QStringLiteral("off.pdf")));
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные резервуара чистой воды")));
        EXPECT_TRUE(text->contains(QStringLiteral("РЧВ-1")));
        EXPECT_TRUE(text->contains(QStringLiteral("Д320-50"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Насосная группа")));
        EXPECT_EQ(text->contains(QStringLiteral("Напор на выходе, м")), on) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("Расход воды, м3/ч")), on) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("140")), on) << text->toStdString();
    }
}

} // namespace

namespace {

TEST_F(ReservoirCard, AMissingHeadsOrHydraulicRowIsToldByItsOwnText)
{
    ServerMethod body;
    // The server's own method is kept once, before the loop. The second pass wraps this one again
    // and not the first replacement, so one data set at a time is empty.
    srv.Run([&body](ServerEngine &e) { body = e.Methods().Find(QStringLiteral("Passport"))->method; });
    for (const char *provider : {"dspUchInfo", "dspPotrSystem"}) {
        SCOPED_TRACE(provider);
        const QString name = QString::fromLatin1(provider);
        srv.Run([name, body](ServerEngine &e) {
            e.Methods().Replace(QStringLiteral("Passport"), [name, body](MethodContext &c) {
                // The real method runs first, then the named data set is given again by a select
                // whose WHERE 0 yields columns but no row. The return value stays the method's
                // own.
                const QVariant r = body(c);
                c.Position(name, QStringLiteral("SELECT 1 AS IdObject, 1 AS Id WHERE 0"));
                return r;
            });
        });
        QString told;
        // If nothing is thrown, told stays empty and the comparison below fails.
        try {
            Open();
        } catch (const EAbort &e) {
            told = e.Text();
        }
        EXPECT_EQ(told, name == QLatin1String("dspUchInfo") ? QStringLiteral("Не удалось найти данные по \"Резервуар чистой воды\" (Напоры)")
                                                           : QStringLiteral("Не удалось найти данные по \"Резервуар чистой воды\" (Инфо)"));
    }
}

} // namespace
