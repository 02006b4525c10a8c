// The consumer and building cards on the demo network: the system row made on first opening,
// the missing-row and refusal texts, the building pages' untouched lists, contacts and tenants,
// the load unit, the depth coupling and the building card's readings.
#include "CardKit.h"
#include "ModalDriver.h"
#include "ExternalTool.h"
#include "ReportPdfText.h"
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include <QCheckBox>
#include <QTemporaryDir>
#include "cards/common/ArendEditForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/DepthCoupling.h"
#include "cards/drainage/PotrDrainForm.h"
#include "cards/map/BuildingForm.h"
#include "cards/water/PotrHydroForm.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QLocale>
#include "platform/TreeGrid.h"

namespace {

const int kWater = 9100, kDrain = 9101;

struct ConsumerCards : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        LogCalls({{"PotrSystems", 6}, {"DispOrgs", 2}, {"Arendators", 2}});
    }
    void TearDown() override
    {
        for (QPointer<QWidget> &c : fOpen)
            delete c.data();
        ParamSet.Tables.EdIzm = 0;
        CardFixture::TearDown();
    }
    template <class Card>
    Card *Open(int Id, int Network)
    {
        auto *card = new Card(nullptr);
        fOpen << card;
        card->Init(Id, 1, Network, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toInt(), obPotr);
        return card;
    }
    // The text an opening refuses with; empty when the card opened.
    template <class Card>
    QString Refusal(int Id, int Network)
    {
        try {
            Open<Card>(Id, Network);
        } catch (const EAbort &e) {
            return e.Text();
        }
        return QString();
    }
    QVariant Stored(const QString &Sql, const QVariantList &Params = {}) { return Scalar(Sql, Params); }
    QList<QPointer<QWidget>> fOpen;
};

TEST_F(ConsumerCards, TheSystemRowIsMadeOnFirstOpeningOnly)
{
    Log();
    Open<TPotrHydroForm>(kWater, 3);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), (QStringList{"PotrSystems 0", "PotrSystems 1", "PotrSystems 0"}));
    EXPECT_EQ(Stored(QStringLiteral("SELECT Cod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWater}).toString(), QStringLiteral("HVS_9100"));
    Open<TPotrDrainForm>(kDrain, 4);
    EXPECT_EQ(Log().filter(QStringLiteral("PotrSystems")), QStringList{"PotrSystems 0"});
}

TEST_F(ConsumerCards, MissingRowsAtOpeningAndRefusedAppliesKeepTheCard)
{
    // A missing element row, and a card row the server does not prepare.
    EXPECT_EQ(Refusal<TPotrHydroForm>(99999, 3), QStringLiteral("Данные по схеме Паспорт: Потребитель ХВС не найдены!"));
    srv.Run([](ServerEngine &e) {
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [body](MethodContext &c) {
            const QVariant r = body(c);
            if (c.Int(0) == 9101)
                c.Position(QStringLiteral("dspPotrInfo"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id WHERE 0"));
            return r;
        });
    });
    EXPECT_EQ(Refusal<TPotrDrainForm>(kDrain, 4), QStringLiteral("Данные по потребителю Паспорт: Строение не найдены!"));
    EXPECT_EQ(Refusal<TPotrHydroForm>(kWater, 3), QString());

    // The card row refused: told, the system row still written, the save failed, the input kept.
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    srv.Exec(QStringLiteral("CREATE TRIGGER RefusePotrInfo BEFORE UPDATE ON PotrInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    card->VvodDopInfoDBMemo->setPlainText(QStringLiteral("Новая заметка"));
    card->DBEdit1->setText(QLocale().toString(3.25));
    talk.Clear();
    card->OkBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{"Проблемы с записью данных по потребителю (Доп. Инфо)", "Ошибка сохранения"}));
    EXPECT_FALSE(fOpen.last().isNull());
    EXPECT_EQ(card->VvodDopInfoDBMemo->toPlainText(), QStringLiteral("Новая заметка"));
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("SELECT Rashod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {kWater}).toDouble(), 3.25);
    srv.Exec(QStringLiteral("DROP TRIGGER RefusePotrInfo"));

    // A text the field cannot take: named, nothing applied.
    card->DBEdit1->setText(QStringLiteral("-"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{"Значение \"-\" поля \"Расход, т/ч\" не является числом."});
    EXPECT_EQ(Stored(QStringLiteral("SELECT DopInfo FROM PotrInfo WHERE IdObject = 1 AND Id = ?"), {kWater}).toString(), QStringLiteral("Ввод в подвале"));
}

TEST_F(ConsumerCards, UntouchedListsWriteNothingAndAChosenNoneStoresZero)
{
    const QString prin = QStringLiteral("SELECT IdPrin FROM BuildingInfo WHERE IdObject = 1 AND IdAddr = 1");
    struct Case
    {
        int stored;          // the owner as stored
        int shownIndex;      // -1: nothing chosen
        bool chooseNone;     // the user chooses "Не указано"
        int after;
    } cases[] = {{0, 0, false, 0}, {999, -1, false, 999}, {999, -1, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        srv.Exec(QStringLiteral("UPDATE BuildingInfo SET IdPrin = ? WHERE IdObject = 1 AND IdAddr = 1"), {c.stored});
        auto *card = Open<TPotrDrainForm>(kDrain, 4);
        QComboBox *list = card->Pages()->PrinCBox;
        EXPECT_EQ(list->currentIndex(), c.shownIndex);
        if (c.shownIndex == 0)
            EXPECT_EQ(list->currentText(), QStringLiteral("Не указано"));
        if (c.chooseNone)
            list->setCurrentIndex(0);
        talk.Clear();
        EXPECT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Stored(prin).toInt(), c.after);
        delete card;
    }
}

TEST_F(ConsumerCards, AContactPickedTwiceIsLinkedOnceAndTenantsFollowTheLoadUnit)
{
    auto *card = Open<TPotrDrainForm>(kDrain, 4);
    TBuildingPages *pages = card->Pages();
    const int contact =
        Stored(QStringLiteral("SELECT MAX(Id) FROM DispOrgs WHERE Id NOT IN (SELECT IdDispOrg FROM DispOrgAddresses WHERE IdAddress = 1)")).toInt();
    ASSERT_GT(contact, 0);
    const int listed = pages->ContactsLB->count();
    Log();
    pages->AddContactToList(contact, QStringLiteral("Второй контакт"));
    pages->AddContactToList(contact, QStringLiteral("Второй контакт"));
    EXPECT_EQ(Log().filter(QStringLiteral("DispOrgs")), QStringList{"DispOrgs 11"});
    EXPECT_EQ(pages->ContactsLB->count(), listed + 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM DispOrgAddresses WHERE IdDispOrg = ? AND IdAddress = 1"), {contact}).toInt(), 1);

    // The stored 1500 Mcal/h of the demo's shop in each unit.
    const struct
    {
        int edIzm;
        const char *shown;
        const char *unit;
    } units[] = {{0, "1500", "МКал/ч"}, {1, "1,5", "ГКал/ч"}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.edIzm);
        ParamSet.Tables.EdIzm = u.edIzm;
        pages->LoadArendators();
        TTreeGrid *grid = pages->ArendVST;
        ASSERT_EQ(grid->TopCount(), 2);
        EXPECT_EQ(grid->Text(grid->TopNode(0), 1), QLocale().toString(QLocale().toDouble(QString::fromUtf8(u.shown))));
        EXPECT_EQ(grid->Column(1).Caption, QStringLiteral("Тепловая нагрузка, %1 (Отоп.)").arg(QString::fromUtf8(u.unit)));
        EXPECT_EQ(grid->Text(grid->TopNode(0), 4), QLocale().toString(0.4));
    }

    // A new tenant's dialog cancelled: no row, no call.
    const int before = Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators")).toInt();
    {
        ModalDriver driver([](QWidget *w) { w->close(); });
        pages->AddSBClick();
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Arendators")).toInt(), before);
    EXPECT_TRUE(Log().filter(QStringLiteral("Arendators 3")).isEmpty());

    // No tenants: nothing printed, the user told.
    srv.Exec(QStringLiteral("DELETE FROM Arendators"));
    pages->LoadArendators();
    talk.Clear();
    EXPECT_EQ(pages->ArendReport(), nullptr);
    EXPECT_EQ(talk.Boxes, QStringList{"Нет данных в таблице!"});
}

// The text pdftotext reads from a report's PDF; none without the tool.
std::optional<QString> PdfText(TReportShablon &Rs, const QString &Pdf)
{
    return ReportPdfText(Rs, Pdf);
}

TEST_F(ConsumerCards, TheWaterConsumersPrintFollowsTheHeadBoxAndTheTenantsPrintTheirList)
{
    auto *card = Open<TPotrHydroForm>(kWater, 3);
    card->DBEdit8->setText(QStringLiteral("2"));
    card->DBEdit13->setText(QLocale().toString(4.5));
    QTemporaryDir dir;
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head);
        card->DBCheckBox2->setChecked(head);
        auto text = PdfText(*card->Report(), dir.filePath(head ? QStringLiteral("h.pdf") : QStringLiteral("n.pdf")));
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        EXPECT_TRUE(text->contains(QStringLiteral("Паспортные данные потребителя")));
        EXPECT_TRUE(text->contains(QStringLiteral("В-101"))) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("Изменение приходящего напора, м")), head) << text->toStdString();
        EXPECT_EQ(text->contains(QStringLiteral("Количество насосов")), !head) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Пятиэтажный дом"))) << text->toStdString();
    }
    auto report = card->Pages()->ArendReport();
    ASSERT_NE(report, nullptr);
    auto text = PdfText(*report, dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Список арендаторов")));
    EXPECT_TRUE(text->contains(QStringLiteral("Магазин «Север»"))) << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("Аптека"))) << text->toStdString();
}

TEST(DepthCoupling, MarkAndDepthFollowEachOtherWithoutLoops)
{
    const QLocale l;
    const struct
    {
        const char *what;
        bool emptyZero;
        int edit;           // 0 ground, 1 depth, 2 mark
        const char *typed;
        double ground, depth, mark;   // the texts expected as numbers (NaN: empty)
    } cases[] = {
        {"depth typed", true, 1, "3", 120.5, 3, 117.5},
        {"mark typed", true, 2, "117", 120.5, 3.5, 117},
        {"ground emptied", true, 0, "", 0, 2.5, -2.5},
        {"ground emptied, kept empty", false, 0, "", NAN, 2.5, 0},
        {"mark begun with a minus", true, 2, "-", 120.5, 0, 120.5},
        {"letters in the depth", true, 1, "abc", 120.5, NAN, 0},
        {"mark emptied", true, 2, "", 120.5, 120.5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit ground, depth, mark;
        ground.setText(l.toString(120.5));
        depth.setText(l.toString(2.5));
        TDepthCoupling coupling(&ground, &depth, &mark, TDepthCouplingVariant{c.emptyZero, true}, nullptr);
        coupling.Attach();
        EXPECT_EQ(mark.text(), l.toString(118.0));
        coupling.DepthRuns = coupling.MarkRuns = coupling.MaxNesting = 0;
        QLineEdit *edits[] = {&ground, &depth, &mark};
        edits[c.edit]->setText(QString::fromUtf8(c.typed));
        auto number = [&l](const QLineEdit &e) { return e.text().isEmpty() ? NAN : l.toDouble(e.text()); };
        if (std::isnan(c.ground))
            EXPECT_TRUE(ground.text().isEmpty());
        else
            EXPECT_DOUBLE_EQ(number(ground), c.ground);
        if (std::isnan(c.depth))
            EXPECT_EQ(depth.text(), QString::fromUtf8(c.typed));
        else
            EXPECT_DOUBLE_EQ(number(depth), c.depth);
        EXPECT_DOUBLE_EQ(number(mark), c.mark);
        // One run of each rule the edit asks for, never one inside itself.
        EXPECT_LE(coupling.MaxNesting, 2);
        EXPECT_EQ(coupling.MarkRuns, c.edit == 2 ? 1 : 0);
        EXPECT_EQ(coupling.DepthRuns, 1);
    }
}

TEST_F(ConsumerCards, TheBuildingCardsReadingsAndItsRefusedLayer)
{
    const int building = Stored(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 5 AND IdAddr = 1")).toInt();
    auto *card = new TBuildingForm(nullptr);
    fOpen << card;
    card->Init(building, 1, 0, Stored(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {building}).toInt(), obBuild);
    EXPECT_EQ(card->IdentDBEdit->text(), QStringLiteral("MUID-17"));
    card->DispDatePic->setDateTime(QDateTime(QDate(2024, 1, 10), QTime(8, 30)));
    const struct
    {
        const char *ident;
        const char *message;   // empty: the readings shown
    } cases[] = {{"", "Отсутствует идентификатор (MUID)"},
                 {"0", "Отсутствует идентификатор (MUID)"},
                 {"MUID-404", "Ошибка выполнения запроса на интеграционной шине"},
                 {"MUID-17", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ident);
        card->IdentDBEdit->setText(QString::fromUtf8(c.ident));
        talk.Clear();
        card->RefreshDispSBClick();
        EXPECT_EQ(talk.Boxes, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    // The hour 08:30 reads the 08:00 row.
    EXPECT_DOUBLE_EQ(QString(card->DispEdits[0]->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 62.5);
    EXPECT_EQ(card->Agregat, 1);

    // A layer the server refuses (the building has no address there): unticked again, told.
    srv.Run([](ServerEngine &e) {
        ServerMethod body = e.Methods().Find(QStringLiteral("BuildingInfo"))->method;
        e.Methods().Replace(QStringLiteral("BuildingInfo"), [body](MethodContext &c) { return c.Int(3) == 4 ? QVariant(0) : body(c); });
    });
    QListWidgetItem *item = card->InNetworksLB->item(card->InNetworksLB->count() - 1);
    ASSERT_EQ(item->checkState(), Qt::Unchecked);
    talk.Clear();
    talk.Answers = {true, true};
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    EXPECT_EQ(talk.Questions, (QStringList{"Создать потребитель с текущим адресом в выбранном слое сетей?",
                                           "Ошибка создания потребителя в выбранном слое сетей?"}));
    EXPECT_TRUE(card->NewPotrs().isEmpty());

    // The water layer unticked while its consumer is not loaded here: deleted on the server only.
    if (TSchemObjectsArr *potrs = Man().Objects(obPotr))
        if (TSchemObject *loaded = potrs->Find(kWater))
            potrs->Del(loaded);
    QListWidgetItem *water = nullptr;
    for (int i = 0; i < card->InNetworksLB->count(); ++i)
        if (card->InNetworksLB->item(i)->text() == QStringLiteral("Водопроводная сеть"))
            water = card->InNetworksLB->item(i);
    ASSERT_TRUE(water);
    ASSERT_EQ(water->checkState(), Qt::Checked);
    talk.Clear();
    talk.Answers = {true};
    water->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Stored(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = 1 AND Id = ?"), {kWater}).isValid());
    EXPECT_EQ(water->checkState(), Qt::Unchecked);
}

} // namespace
