// The drainage treatment facility's and node's cards on the demo network: the coupled depth
// edits, the missing rows, the save stopping at the first refused row, the access of each key and
// the facility's printout.
#include "CardKit.h"
#include "cards/drainage/DrainDepthCard.h"
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>

namespace {

// The tests count on this node having no DrainGlubins row at the start.
const int kNode = 12400;

struct DrainCards : CardFixture
{
    // The cards have no parent, so they are deleted here, before the base fixture is torn down. A
    // card the test has already deleted left a null QPointer, and deleting null does nothing.
    void TearDown() override
    {
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        CardFixture::TearDown();
    }
    int Facility() { return Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 102")).toInt(); }
    int IdOf(const QString &FormName) { return FormName == QLatin1String("TClearDatForm") ? Facility() : kNode; }
    // Opens the facility's or the node's card on its own element; both are the same class, told
    // apart by the form name.
    TDrainDepthCard *Open(const QString &FormName)
    {
        const int id = IdOf(FormName);
        auto *card = new TDrainDepthCard(nullptr, FormName);
        // Recorded before Init, because Init throws EAbort when a row is missing and TearDown must
        // still find the card.
        fOpen << card;
        card->Init(id, 1, 4, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(),
                   card->Member.Kind);
        return card;
    }
    // Gives the text of the EAbort that stopped the opening, or an empty string when the card
    // opened.
    QString Refusal(const QString &FormName)
    {
        try {
            Open(FormName);
        } catch (const EAbort &e) {
            return e.Text();
        }
        return QString();
    }
    // An invalid result means there is no depth row, while a row without a depth gives a null
    // value.
    QVariant Depth(int Id) { return Scalar(QStringLiteral("SELECT GlubinaIn FROM DrainGlubins WHERE IdObject = 1 AND Id = ?"), {Id}); }
    QList<QPointer<QWidget>> fOpen;
};

const QStringList kForms{QStringLiteral("TClearDatForm"), QStringLiteral("TUselDrainDatForm")};

TEST_F(DrainCards, TheStoredRowsLoadAndTheDepthFollowsTheMarkOnEitherCard)
{
    // The edits show numbers in the default locale, so the expected texts are formatted through it
    // and not written with a fixed separator.
    const QLocale l;
    auto *facility = Open(kForms[0]);
    EXPECT_EQ(facility->windowTitle(), QStringLiteral("Паспорт: Очистное сооружение"));
    EXPECT_EQ(facility->GlubinaEdit->text(), l.toString(2.5));
    EXPECT_EQ(facility->GlubinaAbsEdit->text(), l.toString(97.5));
    EXPECT_EQ(facility->DBMemo1->toPlainText(), QStringLiteral("Механическая очистка"));
    EXPECT_EQ(facility->GlubinaLabel->text(), QStringLiteral("Глубина выпуска, м"));
    EXPECT_FALSE(facility->IstBtn->isVisibleTo(facility));
    EXPECT_TRUE(facility->PrintBtn->isVisibleTo(facility));
    EXPECT_TRUE(facility->AddressEdit->isVisibleTo(facility));
    // The node has no depth row yet: the card's opening makes it; the depth stays empty.
    EXPECT_FALSE(Depth(kNode).isValid());
    auto *node = Open(kForms[1]);
    EXPECT_TRUE(Depth(kNode).isNull());
    EXPECT_EQ(node->windowTitle(), QStringLiteral("Паспорт: Узел"));
    EXPECT_EQ(node->GlubinaLabel->text(), QStringLiteral("Глубина заложения, м"));
    EXPECT_TRUE(node->GlubinaEdit->text().isEmpty());
    EXPECT_EQ(node->GlubinaAbsEdit->text(), QStringLiteral("0"));
    EXPECT_TRUE(node->IstBtn->isVisibleTo(node));
    EXPECT_FALSE(node->PrintBtn->isVisibleTo(node));
    EXPECT_FALSE(node->AddressEdit->isVisibleTo(node));

    // Typed texts: the facility turns an emptied edit into "0", the node leaves it empty.
    const struct
    {
        // The card and edit numbers pick the widget that is typed into; the three texts are what
        // ground, depth and mark must show afterwards.
        int card;          // 0 facility, 1 node
        int edit;          // 0 ground, 1 depth, 2 mark
        const char *typed;
        const char *ground, *depth, *mark;   // the texts shown afterwards ("=": as typed)
    } cases[] = {
        {0, 1, "3", "100", "3", "97"},
        {0, 2, "95", "100", "5", "95"},
        {0, 1, "", "100", "0", "100"},
        {0, 0, "", "0", "2,5", "-2,5"},
        {0, 1, "abc", "100", "abc", "0"},
        {0, 0, "x", "x", "2,5", "0"},
        {0, 2, "", "100", "100", "0"},
        {1, 1, "2,5", "118,2", "2,5", "115,7"},
        {1, 2, "117", "118,2", "1,2", "117"},
        {1, 1, "", "118,2", "", "0"},
        {1, 0, "", "", "", "0"},
        {1, 1, "abc", "118,2", "abc", "0"},
        {1, 2, "q", "118,2", "0", "118,2"},
    };
    // The mark is ground minus depth, and typing a mark solves for the depth: 95 under a ground of
    // 100 gives 5, and 117 under 118.2 gives 1.2. Text that is no number in the ground or depth
    // makes the mark 0. An emptied ground counts as 0 on the facility, so a depth of 2.5 gives a
    // mark of -2.5, while on the node the mark simply becomes 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.card).arg(c.edit).arg(QString::fromUtf8(c.typed)).toStdString());
        TDrainDepthCard *card = c.card == 0 ? facility : node;
        // Both cards are reused for all cases, so ground and depth are set back first: 100 and 2.5
        // on the facility, 118.2 and empty on the node. Otherwise a case would start from the
        // texts the previous one left.
        card->GeoDBEdit->setText(c.card == 0 ? QStringLiteral("100") : l.toString(118.2));
        card->GlubinaEdit->setText(c.card == 0 ? l.toString(2.5) : QString());
        // The order matches the edit numbers in the table: ground, depth, mark.
        QLineEdit *edits[] = {card->GeoDBEdit, card->GlubinaEdit, card->GlubinaAbsEdit};
        edits[c.edit]->setText(QString::fromUtf8(c.typed));
        // The expected texts are written with the Russian separator.
        auto shown = [&l](const char *t) { return QString::fromUtf8(t).replace(QLatin1Char(','), l.decimalPoint()); };
        EXPECT_EQ(card->GeoDBEdit->text(), shown(c.ground));
        EXPECT_EQ(card->GlubinaEdit->text(), shown(c.depth));
        EXPECT_EQ(card->GlubinaAbsEdit->text(), shown(c.mark));
    }
}

TEST_F(DrainCards, MissingRowsAreToldAndNoCardRemains)
{
    srv.Run([](ServerEngine &e) {
        // The original method is copied out before Replace puts the wrapper in its place, and the
        // wrapper keeps its own copy to call.
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [body](MethodContext &c) {
            // The real method runs first and its result is returned unchanged; only one of its row
            // sets is then replaced by a query that yields no rows but keeps the columns. The node
            // loses its depth row, any other element its info row.
            const QVariant r = body(c);
            if (c.Int(0) == kNode)
                c.Position(QStringLiteral("dspUchastki"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id, NULL AS GlubinaIn WHERE 0"));
            else
                c.Position(QStringLiteral("dspUchInfo"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id, '' AS DopInfo WHERE 0"));
            return r;
        });
    });
    EXPECT_EQ(Refusal(kForms[1]), QStringLiteral("Не удалось найти данные (Глубины)"));
    EXPECT_EQ(Refusal(kForms[0]), QStringLiteral("Не удалось найти данные (Инфо)"));
    // Init is called directly because Open can only reach the two existing elements. The wrapper
    // is still in force and empties the info rows for 99999 too, so getting the scheme's message
    // shows that the scheme row is checked before the info.
    auto *card = new TDrainDepthCard(nullptr, kForms[0]);
    fOpen << card;
    try {
        card->Init(99999, 1, 4, 1, obDrClear);
        // Reached only if Init did not throw.
        ADD_FAILURE() << "opened";
    } catch (const EAbort &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные (Схема)"));
    }
}

TEST_F(DrainCards, TheSaveStopsAtTheFirstRefusedRowAndLeavesTheRowsAfterIt)
{
    const QLocale l;
    const struct
    {
        // "info" is not a table name: it stands for DrClearInfo on the facility and UzInfo on the
        // node.
        const char *table;   // the table whose updates are refused
        const char *text;
        // The flags follow the order of saving, scheme, info, depth: a refusal at info leaves the
        // new name stored and the new note not stored.
        bool schemaStored, infoStored;
    } cases[] = {
        {"Schem", "Ошибка записи данных (Схема)", false, false},
        {"info", "Ошибка записи данных (Инфо)", true, false},
        {"DrainGlubins", "Ошибка записи данных (Глубина)", true, true},
    };
    // The order of the cases matters. The note has the same text in each of them, so the only case
    // that stores it must be the last one for a card; run earlier, it would make the note look
    // stored in the cases after it.
    for (const QString &form : kForms)
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(form, QLatin1String(c.table)).toStdString());
            const int id = IdOf(form);
            const QString info = form == kForms[0] ? QStringLiteral("DrClearInfo") : QStringLiteral("UzInfo");
            const QString table = QLatin1String(c.table) == QLatin1String("info") ? info : QString::fromLatin1(c.table);
            auto *card = Open(form);
            // Read after the card has opened, because opening the node's card is what creates its
            // depth row.
            const QVariant depth = Depth(id);
            // The table's name makes the new name different in each case, so a name stored by an
            // earlier case cannot be taken for this one's.
            const QString name = QStringLiteral("Новое имя ") + QLatin1String(c.table);
            card->NameEdit->setText(name);
            card->DBMemo1->setPlainText(QStringLiteral("Новая заметка"));
            card->GlubinaEdit->setText(l.toString(4.25));
            // RAISE(ABORT) makes SQLite fail and undo the refused UPDATE alone, so rows written by
            // earlier statements of the save can remain. The trigger exists only around the click
            // and is dropped before the results are read.
            srv.Exec(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
            // Cleared so that Boxes holds only what this save shows: first the message naming the
            // refused row, then the general one.
            talk.Clear();
            card->OkBtnClick();
            srv.Exec(QStringLiteral("DROP TRIGGER Refuse"));
            EXPECT_EQ(talk.Boxes, (QStringList{QString::fromUtf8(c.text), QStringLiteral("Ошибка сохранения")}));
            // The QPointer turns null if the card is destroyed, so this notices a card that went
            // away in spite of the failed save.
            EXPECT_FALSE(fOpen.last().isNull()) << "the card stays open";
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString() == name, c.schemaStored);
            EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM %1 WHERE IdObject = 1 AND Id = ?").arg(info), {id}).toString() ==
                          QStringLiteral("Новая заметка"),
                      c.infoStored);
            EXPECT_EQ(Depth(id), depth) << "the depth row untouched";
            delete card;
        }
    // Saved in full: the node's emptied depth is stored as no value.
    auto *node = Open(kForms[1]);
    // A real depth is stored first, so the null read at the end must come from saving the emptied
    // edit.
    node->GlubinaEdit->setText(l.toString(1.5));
    ASSERT_TRUE(node->SaveData());
    EXPECT_DOUBLE_EQ(Depth(kNode).toDouble(), 1.5);
    node->GlubinaEdit->clear();
    ASSERT_TRUE(node->SaveData());
    EXPECT_TRUE(Depth(kNode).isNull());
}

TEST_F(DrainCards, EveryKeyOfBothCardsAtEachLevel)
{
    constexpr TAccState Off = TAccState::Off, ReadOnly = TAccState::ReadOnly, On = TAccState::On;
    using Get = std::function<QWidget *(TDrainDepthCard *)>;
    // The widgets are reached through functions because a new card is opened for every level; a
    // stored pointer would belong to a deleted one.
    const Get name = [](TDrainDepthCard *c) { return c->NameEdit; };
    const Get memo = [](TDrainDepthCard *c) { return c->DBMemo1; };
    const Get geo = [](TDrainDepthCard *c) { return c->GeoDBEdit; };
    const Get depth = [](TDrainDepthCard *c) { return c->GlubinaEdit; };
    const Get mark = [](TDrainDepthCard *c) { return c->GlubinaAbsEdit; };
    const Get address = [](TDrainDepthCard *c) { return c->AddressBtn; };
    const struct
    {
        int card;
        const char *key;
        Get get;
        // Indexed by the AccessType written to the rule: 0 gives Off, 1 ReadOnly, 2 On. The
        // address button is listed with On three times because its key does not restrict it.
        TAccState levels[3];
    } table[] = {
        {0, "Dat_DrainClear_Cap", name, {Off, ReadOnly, On}},   {0, "Dat_DrainClear_DopInfo", memo, {Off, ReadOnly, On}},
        {0, "Dat_DrainClear_Params", geo, {Off, ReadOnly, On}}, {0, "Dat_DrainClear_Params", depth, {Off, ReadOnly, On}},
        {0, "Dat_DrainClear_Params", mark, {Off, ReadOnly, On}}, {0, "Dat_DrainClear_Params", address, {On, On, On}},
        {1, "Dat_TK_Cap", name, {Off, ReadOnly, On}},           {1, "Dat_TK_DopInfo", memo, {Off, ReadOnly, On}},
        {1, "Dat_TK_Params", geo, {Off, ReadOnly, On}},         {1, "Dat_TK_Params", depth, {Off, ReadOnly, On}},
        {1, "Dat_TK_Params", mark, {Off, ReadOnly, On}},
    };
    const QColor grey(235, 235, 235);
    for (const auto &row : table)
        for (int level = 0; level <= 2; ++level) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(row.card).arg(QLatin1String(row.key)).arg(level).toStdString());
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {level, QString::fromLatin1(row.key)});
            // The changed rule has to be loaded before the card opens, or the card would be built
            // with the previous level.
            LoadAccRules();
            TDrainDepthCard *card = Open(kForms[row.card]);
            card->show();
            QWidget *w = row.get(card);
            EXPECT_TRUE(AccStateOf(w) == row.levels[level]);
            // Skips the address button, which stays On throughout. The other fields must have a
            // grey base at levels 0 and 1 and a different one at level 2.
            if (row.levels[2] == On && row.levels[0] == Off)
                EXPECT_EQ(w->palette().color(QPalette::Base) == grey, level < 2);
            delete card;
            // Full access is restored so that the next row tests its own key alone. The loaded
            // rules are refreshed at the start of the next pass, and after the last one by the
            // call below the loops.
            srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = ?"), {QString::fromLatin1(row.key)});
        }
    LoadAccRules();
}

TEST_F(DrainCards, TheFacilitysPrintoutShowsWhatTheCardShows)
{
    auto *card = Open(kForms[0]);
    // The depth is changed but not saved, so the printout has to take its figures from the card: a
    // ground of 100 less 3 gives the mark 97 looked for below.
    card->GlubinaEdit->setText(QStringLiteral("3"));
    QTemporaryDir dir;
    auto text = PdfText(*card->Report(), dir.filePath(QStringLiteral("c.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const QString &t : {QStringLiteral("Паспортные данные очистного сооружения"), QStringLiteral("ОС-1"), QStringLiteral("Глубина выпуска, м"),
                             QStringLiteral("Абсолютная, м"), QStringLiteral("97"), QStringLiteral("Механическая очистка"), QStringLiteral("Распечатано:")})
        EXPECT_TRUE(text->contains(t)) << t.toStdString() << "\n" << text->toStdString();
}

} // namespace
