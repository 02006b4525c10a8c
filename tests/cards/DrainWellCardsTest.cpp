// The drop and inspection wells' cards on the demo network: the coupled depth edits, the booster
// station stored with its element row, the save stopping at the first refused row, the missing
// depth row and the access of each key.
#include "CardKit.h"
#include "cards/drainage/DrKolodecForm.h"
#include "cards/drainage/DrSeeWellForm.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Each test works on cards opened through Drop() and See() over the fixture's demo database.
// Open() builds a card, registers it in fOpen and then loads it, so the tests can drive its
// widgets directly and compare them with what SQL reads back. Cards left open are deleted before
// the base fixture is torn down.
struct DrainWellCards : CardFixture
{
    void TearDown() override
    {
        // A QPointer turns null when its widget is destroyed, so a card that a test has already
        // deleted gives a harmless delete of null here.
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        CardFixture::TearDown();
    }
    template <class Card>
    Card *Open(const char *Cod, TObjType Kind)
    {
        const int id = ElemId(Cod);
        auto *card = new Card(nullptr);
        // Registered before Init on purpose: if Init throws, as it does when the depth row is
        // missing, TearDown still frees the half-loaded card.
        fOpen << card;
        card->Init(id, 1, 4, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), Kind);
        return card;
    }
    TDrKolodecForm *Drop() { return Open<TDrKolodecForm>("ПК-1", obDrKolodec); }
    TDrSeeWellForm *See() { return Open<TDrSeeWellForm>("СК-1", obDrSeeWell); }
    QList<QPointer<QWidget>> fOpen;
};

// The rule under test is mark = ground level - depth. Editing the depth or the ground level
// recomputes the mark, and editing the mark recomputes the depth. The table runs the same edits on
// both pairs of the drop well and on the single pair of the inspection well.
TEST_F(DrainWellCards, DepthsAndMarksFollowEachOtherInEachPair)
{
    const QLocale l;
    auto *drop = Drop();
    auto *see = See();
    // These are the values as loaded. Stored depths of 2.2 and 2.6 under a ground level of 120
    // give the marks 117.8 and 117.4.
    EXPECT_EQ(drop->VhGlubinaAbsEdit->text(), l.toString(117.8));
    EXPECT_EQ(drop->VihGlubinaAbsEdit->text(), l.toString(117.4));
    EXPECT_EQ(see->GlubinaAbsEdit->text(), l.toString(117.8));
    EXPECT_EQ(see->KVisotaEdit->text(), l.toString(1.8));
    EXPECT_EQ(see->LukCB->currentText(), QStringLiteral("тяжелый"));
    struct Pair
    {
        QLineEdit *ground, *depth, *mark, *other;
    };
    const Pair pairs[] = {{drop->GeoDBEdit, drop->VhGlubinaEdit, drop->VhGlubinaAbsEdit, drop->VihGlubinaAbsEdit},
                          {drop->GeoDBEdit, drop->VihGlubinaEdit, drop->VihGlubinaAbsEdit, drop->VhGlubinaAbsEdit},
                          {see->GeoDBEdit, see->GlubinaEdit, see->GlubinaAbsEdit, nullptr}};
    const char *const names[] = {"drop inlet", "drop outlet", "inspection"};
    // Each row types one text and gives all three boxes afterwards. Typing mark 117 under ground
    // 120 gives depth 3. An empty mark counts as 0, so the depth becomes 120 and the mark box
    // itself shows 0. The wells differ on an empty depth: the drop well leaves it empty and shows
    // mark 0, while the inspection well writes 0 and shows mark 120. Letters stay in the box where
    // they were typed and give mark 0.
    const struct
    {
        int pair;
        int edit;   // 0 ground, 1 depth, 2 mark
        const char *typed;
        const char *ground, *depth, *mark;
    } cases[] = {
        {0, 1, "3,5", "120", "3,5", "116,5"}, {0, 2, "117", "120", "3", "117"},  {0, 2, "", "120", "120", "0"},
        {0, 1, "", "120", "", "0"},           {0, 1, "abc", "120", "abc", "0"}, {0, 0, "x", "x", "2", "0"},
        {1, 1, "4", "120", "4", "116"},       {1, 2, "", "120", "120", "0"},    {1, 1, "", "120", "", "0"},
        {2, 1, "3,5", "120", "3,5", "116,5"}, {2, 2, "117", "120", "3", "117"}, {2, 2, "", "120", "120", "0"},
        {2, 1, "", "120", "0", "120"},        {2, 1, "abc", "120", "abc", "0"}, {2, 0, "", "0", "2", "-2"},
    };
    for (const auto &c : cases) {
        const Pair &p = pairs[c.pair];
        SCOPED_TRACE(QStringLiteral("%1: %2 '%3'").arg(QLatin1String(names[c.pair])).arg(c.edit).arg(QString::fromUtf8(c.typed)).toStdString());
        // Every case starts from ground 120 and depth 2. The mark is not set here, as it follows
        // to 118 through the coupling. setText emits textChanged but not textEdited, so the
        // coupling has to react to changes made by code as well.
        p.ground->setText(QStringLiteral("120"));
        p.depth->setText(QStringLiteral("2"));
        QLineEdit *edits[] = {p.ground, p.depth, p.mark};
        edits[c.edit]->setText(QString::fromUtf8(c.typed));
        // The table spells expected fractions with a comma, and this swaps in the decimal point of
        // the current locale. The typed text goes into the box unconverted.
        auto shown = [&l](const char *t) { return QString::fromUtf8(t).replace(QLatin1Char(','), l.decimalPoint()); };
        EXPECT_EQ(p.ground->text(), shown(c.ground));
        EXPECT_EQ(p.depth->text(), shown(c.depth));
        EXPECT_EQ(p.mark->text(), shown(c.mark));
    }
    // The ground level moves both marks of the drop well.
    drop->VhGlubinaEdit->setText(QStringLiteral("2"));
    drop->VihGlubinaEdit->setText(QStringLiteral("3"));
    drop->GeoDBEdit->setText(QStringLiteral("110"));
    EXPECT_EQ(drop->VhGlubinaAbsEdit->text(), QStringLiteral("108"));
    EXPECT_EQ(drop->VihGlubinaAbsEdit->text(), QStringLiteral("107"));
}

// The station flag is kept twice, in DrainKolodec and in the element's Schem row, and one
// SaveData() has to update both. The same card is saved twice, so the flag is seen going to 1 and
// back to 0.
TEST_F(DrainWellCards, TheBoosterStationIsStoredWithTheElementRowAndItsGroupFollowsTheBox)
{
    auto *drop = Drop();
    const int id = ElemId("ПК-1");
    EXPECT_FALSE(drop->IsNasosCB->isChecked());
    EXPECT_FALSE(drop->PNSGB->isEnabled());
    drop->IsNasosCB->setChecked(true);
    EXPECT_TRUE(drop->PNSGB->isEnabled());
    drop->DBEdit2->setText(QStringLiteral("СМ 100-65"));
    ASSERT_TRUE(drop->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsNas FROM DrainKolodec WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsNas FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MarkaNas FROM DrainKolodec WHERE IdObject = 1 AND Id = ?"), {id}).toString(), QStringLiteral("СМ 100-65"));
    drop->IsNasosCB->setChecked(false);
    ASSERT_TRUE(drop->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsNas FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // The untouched depths are not written.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT GlubinaOut FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 2.6);
}

// A save writes the Schem row, then the kind's own table, then DrainGlubins. Refusing each table
// in turn shows that the rows before it stay stored, that the later ones are not reached, and
// which message the user gets.
TEST_F(DrainWellCards, TheSaveStopsAtTheFirstRefusedRowAndMissingDepthsAreTold)
{
    const QLocale l;
    const struct
    {
        int card;            // 0 drop, 1 inspection
        const char *table;
        const char *text;
        // These say which earlier rows survive the refusal. When DrainKolodec is refused, the name
        // is already in Schem but the note is not stored. The order of the cases matters: the note
        // is not restored between them, so for each card the case that stores it has to come last.
        bool schemaStored, infoStored;
    } cases[] = {
        {0, "Schem", "Ошибка записи данных (Схема)", false, false},
        {0, "DrainKolodec", "Ошибка записи данных (Инфо)", true, false},
        {0, "DrainGlubins", "Ошибка записи данных (Глубины)", true, true},
        {1, "Schem", "Ошибка записи данных (Схема)", false, false},
        {1, "DrainSeeWell", "Ошибка записи данных (Инфо)", true, false},
        {1, "DrainGlubins", "Ошибка записи данных (Глубина)", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const char *cod = c.card == 0 ? "ПК-1" : "СК-1";
        const QString info = c.card == 0 ? QStringLiteral("DrainKolodec") : QStringLiteral("DrainSeeWell");
        const int id = ElemId(cod);
        // The cast gives both branches of the conditional a common base type, without which the
        // expression would not compile.
        TElemCardForm *card = c.card == 0 ? static_cast<TElemCardForm *>(Drop()) : See();
        QPlainTextEdit *memo = c.card == 0 ? static_cast<TDrKolodecForm *>(card)->DBMemo1 : static_cast<TDrSeeWellForm *>(card)->DBMemo1;
        QLineEdit *depth = c.card == 0 ? static_cast<TDrKolodecForm *>(card)->VhGlubinaEdit : static_cast<TDrSeeWellForm *>(card)->GlubinaEdit;
        // The table name makes the caption unique to the case, so a name stored by an earlier case
        // cannot pass for this one.
        const QString name = QStringLiteral("Колодец ") + QLatin1String(c.table);
        card->NameEdit->setText(name);
        memo->setPlainText(QStringLiteral("Новая заметка"));
        depth->setText(l.toString(4.25));
        // The trigger aborts every UPDATE of the chosen table, which makes the server refuse
        // exactly one step of the save. It must be dropped before the name is restored below, or
        // that UPDATE of Schem would be refused too.
        srv.Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(QLatin1String(c.table)));
        talk.Clear();
        card->OkBtnClick();
        srv.Exec(QStringLiteral("DROP TRIGGER Refuse"));
        // Pressing OK gives two boxes in this order: the one naming the refused row, then the
        // general failure.
        EXPECT_EQ(talk.Boxes, (QStringList{QString::fromUtf8(c.text), QStringLiteral("Ошибка сохранения")}));
        // The card must survive a failed save, so that what the user typed is not lost.
        EXPECT_FALSE(fOpen.last().isNull());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString() == name, c.schemaStored);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM %1 WHERE IdObject = 1 AND Id = ?").arg(info), {id}).toString() ==
                      QStringLiteral("Новая заметка"),
                  c.infoStored);
        // The depth is the last step, so in all six cases 4.25 never reaches the table and 2.2
        // remains.
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 2.2);
        // The next case looks the well up by its original name again, so the changed caption has
        // to be put back.
        srv.Exec(QStringLiteral("UPDATE Schem SET Cod = ? WHERE IdObject = 1 AND Id = ?"), {QString::fromUtf8(cod), id});
        delete card;
    }
    // No depth row: told by the kind's own text.
    srv.Run([](ServerEngine &e) {
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [body](MethodContext &c) {
            const QVariant r = body(c);
            c.Position(QStringLiteral("dspUchastki"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id, NULL AS GlubinaIn WHERE 0"));
            return r;
        });
    });
    for (int card = 0; card < 2; ++card) {
        QString told;
        // If Init does not throw, told stays empty and the comparison below fails, so a silently
        // opened card is caught too.
        try {
            if (card == 0)
                Drop();
            else
                See();
        } catch (const EAbort &e) {
            told = e.Text();
        }
        EXPECT_EQ(told, card == 0 ? QStringLiteral("Не удалось найти данные по объекту \"Перепадный колодец\" [Глубины]")
                                  : QStringLiteral("Не удалось найти данные по объекту \"Смотровой колодец\" [Глубина]"));
    }
}

// Each row names a rule key, a widget and the state expected at access levels 0, 1 and 2. The rule
// is written to AccRules and reloaded before a fresh card is opened, so every level is seen as a
// newly opened card applies it.
TEST_F(DrainWellCards, EveryKeyOfBothWellsAtEachLevel)
{
    constexpr TAccState Off = TAccState::Off, ReadOnly = TAccState::ReadOnly, On = TAccState::On;
    using Get = std::function<QWidget *(TElemCardForm *)>;
    // The table needs one getter type for two card classes. These wrappers take the common base
    // pointer and downcast it, so a row's card number has to agree with the wrapper it uses.
    auto drop = [](auto F) { return Get([F](TElemCardForm *c) -> QWidget * { return F(static_cast<TDrKolodecForm *>(c)); }); };
    auto see = [](auto F) { return Get([F](TElemCardForm *c) -> QWidget * { return F(static_cast<TDrSeeWellForm *>(c)); }); };
    const struct
    {
        int card;
        const char *key;
        Get get;
        // Indexed by the access level. Check boxes and combo boxes have no read-only mode in Qt,
        // so level 1 turns them Off where a line edit becomes ReadOnly. DBEdit7 stays On at every
        // level, which shows that the Tehn key does not govern it.
        TAccState levels[3];
    } table[] = {
        {0, "Dat_DrKolodec_Cap", drop([](auto *c) { return c->NameEdit; }), {Off, ReadOnly, On}},
        {0, "Dat_DrKolodec_DopInfo", drop([](auto *c) { return c->DBMemo1; }), {Off, ReadOnly, On}},
        {0, "Dat_DrKolodec_Tehn", drop([](auto *c) { return c->GeoDBEdit; }), {Off, ReadOnly, On}},
        {0, "Dat_DrKolodec_Tehn", drop([](auto *c) { return c->VihGlubinaAbsEdit; }), {Off, ReadOnly, On}},
        {0, "Dat_DrKolodec_Tehn", drop([](auto *c) { return c->IsNasosCB; }), {Off, Off, On}},
        {0, "Dat_DrKolodec_Tehn", drop([](auto *c) { return c->DBEdit7; }), {On, On, On}},
        {1, "Dat_DrSeeWell_Cap", see([](auto *c) { return c->NameEdit; }), {Off, ReadOnly, On}},
        {1, "Dat_DrSeeWell_DopInfo", see([](auto *c) { return c->DBMemo1; }), {Off, ReadOnly, On}},
        {1, "Dat_DrSeeWell_Tehn", see([](auto *c) { return c->GlubinaAbsEdit; }), {Off, ReadOnly, On}},
        {1, "Dat_DrSeeWell_Tehn", see([](auto *c) { return c->KDiamEdit; }), {Off, ReadOnly, On}},
        {1, "Dat_DrSeeWell_Tehn", see([](auto *c) { return c->LukCB; }), {Off, Off, On}},
    };
    const QColor grey(235, 235, 235);
    for (const auto &row : table)
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(row.card).arg(QLatin1String(row.key)).arg(level).toStdString());
            // The UPDATE changes nothing when the role has no row for the key, and the INSERT then
            // adds one. Together they set the level whether or not the row existed.
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {level, QString::fromLatin1(row.key)});
            srv.Exec(QStringLiteral("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) SELECT 1, ?, 0, ? "
                                    "WHERE NOT EXISTS (SELECT 1 FROM AccRules WHERE IdRole = 1 AND ObjName = ?)"),
                     {QString::fromLatin1(row.key), level, QString::fromLatin1(row.key)});
            LoadAccRules();
            TElemCardForm *card = row.card == 0 ? static_cast<TElemCardForm *>(Drop()) : See();
            card->show();
            QWidget *w = row.get(card);
            EXPECT_TRUE(AccStateOf(w) == row.levels[level]);
            // Grey goes with both restricted levels, so a combo box that is Off at level 1 is grey
            // as well. Widgets the key does not govern are left out of this check.
            if (row.levels[0] == Off)
                EXPECT_EQ(w->palette().color(QPalette::Base) == grey, level < 2);
            delete card;
            // Full access is put back so that the rows for other keys are tested with this key out
            // of the way.
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = ?"), {QString::fromLatin1(row.key)});
        }
    LoadAccRules();
}

// The station is ticked and its brand typed without saving, so the report has to take its values
// from the card's widgets and not from the database.
TEST_F(DrainWellCards, ThePrintoutsShowWhatTheCardsShow)
{
    QTemporaryDir dir;
    auto *drop = Drop();
    drop->IsNasosCB->setChecked(true);
    drop->DBEdit2->setText(QStringLiteral("СМ 100-65"));
    auto text = PdfText(*drop->Report(), dir.filePath(QStringLiteral("d.pdf")));
    // An empty result here means that the text extractor is not available, so the test is skipped
    // rather than failed. The second printout uses ASSERT, since the tool has been found by then.
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const QString &t : {QStringLiteral("Паспортные данные перепадного колодца"), QStringLiteral("ПК-1"), QStringLiteral("СМ 100-65"),
                             QStringLiteral("117,8"), QStringLiteral("Да")})
        EXPECT_TRUE(text->contains(t)) << t.toStdString() << "\n" << text->toStdString();
    auto *see = See();
    text = PdfText(*see->Report(), dir.filePath(QStringLiteral("s.pdf")));
    ASSERT_TRUE(text);
    for (const QString &t : {QStringLiteral("Паспортные данные смотрового колодца"), QStringLiteral("СК-1"), QStringLiteral("тяжелый"),
                             QStringLiteral("Горловина")})
        EXPECT_TRUE(text->contains(t)) << t.toStdString() << "\n" << text->toStdString();
}

} // namespace
