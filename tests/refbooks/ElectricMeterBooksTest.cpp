// The books of meters, metering point places, switching device, drive and transformer types
// against the stand-in server: the calls of each book, rights, refusals of an edit and of a blank
// name, deletes of rows still in use, the meter dialog's coefficient, the meter grid.
#include "RefBookTestKit.h"

namespace {
struct ElectricMeterBooks : RefBookWindows
{
    int Count(const QString &Sql) { return srv.Scalar(Sql).toInt(); }
    // The dialog that EditBtnClick (or a double click) brings up, driven by Drive; false when
    // no dialog came.
    template <class F>
    bool WithDialog(std::function<void()> Open, F Drive)
    {
        ModalDriver driver([&](QWidget *w) { Drive(static_cast<TRefBookDialog *>(w)); });
        Open();
        return !driver.seen.isEmpty();
    }
};

struct TBookCase
{
    const char *book, *table;
    int base;
    bool removesRow; // the delete takes the row out of the grid without reading the list again
};
const TBookCase kBooks[] = {
    {"TsElectricPriborsForm", "EL_Pribors", 0, false},
    {"TElectricPriborPlacesForm", "EL_PriborPlaces", 10, false},
    {"TElectricCommAppForm", "ELG_ComAppTypes_Spr", 30, true},
    {"TElectricCommAppPrivodsForm", "ELG_ComPrivods_Spr", 40, true},
    {"TElectricTransfTypesForm", "EL_TransfTypes", 50, false},
};

// Every book: its caption, list, new, read and delete modes of EL_PriborUchet, and what a delete
// of an unused row does to the grid.
TEST_F(ElectricMeterBooks, EveryBookCallsItsModes)
{
    const char *const captions[] = {"Приборы учета ЭЭ", "Места установки узлов учета", "Типы коммутационных аппаратов",
                                    "Типы приводов коммутационных аппаратов", "Типы трансформаторов"};
    Record({"EL_PriborUchet"});
    for (int i = 0; i < int(std::size(kBooks)); ++i) {
        const TBookCase &k = kBooks[i];
        SCOPED_TRACE(k.book);
        const QString name = QString::fromLatin1(k.book);
        const TRefBookDef &def = *RefBookDef(name);
        auto f = Open(name);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("EL_PriborUchet(0,%1)").arg(k.base)});
        const int rows = f->VirtualTree->TopCount();
        EXPECT_EQ(rows, Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.table))));
        ASSERT_GT(rows, 0);
        int id = 0;
        {
            TRefBookDialog d(def, f.get(), 0, 0);
            d.LoadData();
            SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Новая запись"));
            SetText(d.Control(QStringLiteral("DopInfo")), QStringLiteral("примечание"));
            ASSERT_TRUE(d.SaveData()) << messages.join(u'|').toStdString();
            id = d.Id;
        }
        EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("EL_PriborUchet(0,%1)").arg(k.base + 1)});
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption || '/' || DopInfo FROM %1 WHERE Id = ?").arg(QLatin1String(k.table)), {id}).toString(),
                  QStringLiteral("Новая запись/примечание"));
        {
            TRefBookDialog d(def, f.get(), id, 0);
            d.LoadData();
            EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("EL_PriborUchet(%1,%2)").arg(id).arg(k.base + 2)});
        }
        f->FillGrid();
        CallTexts();
        ASSERT_NE(f->VirtualTree->FindById(id), nullptr);
        f->FocusId(id);
        f->DelBtnClick();
        QStringList expected{QStringLiteral("EL_PriborUchet(%1,%2)").arg(id).arg(k.base + 3)};
        if (!k.removesRow)
            expected << QStringLiteral("EL_PriborUchet(0,%1)").arg(k.base);
        EXPECT_EQ(CallTexts(), expected);
        EXPECT_EQ(f->VirtualTree->FindById(id), nullptr);
        EXPECT_EQ(f->VirtualTree->TopCount(), rows);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = %2").arg(QLatin1String(k.table)).arg(id)), 0);
    }
}

// Below level 2 of a book's key the three buttons and the double click do nothing; the list is
// read; the server refuses the viewer's new and delete modes.
TEST_F(ElectricMeterBooks, ReadOnlyLevelDisablesEditing)
{
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    Record({"EL_PriborUchet"});
    for (const TBookCase &k : kBooks) {
        SCOPED_TRACE(k.book);
        auto f = Open(QString::fromLatin1(k.book));
        EXPECT_GT(f->VirtualTree->TopCount(), 0);
        for (QPushButton *b : {f->AddBtn, f->EditBtn, f->DelBtn})
            EXPECT_FALSE(b->isEnabled());
        CallTexts();
        TTreeHitInfo hit;
        hit.Node = f->VirtualTree->TopNode(0);
        f->VirtualTree->SetFocusedNode(hit.Node);
        EXPECT_FALSE(WithDialog([&] { f->VirtualTree->OnDblClick(hit); }, [](TRefBookDialog *d) { static_cast<QDialog *>(d)->reject(); }));
        f->DelBtnClick();
        EXPECT_TRUE(CallTexts().isEmpty());
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_THROW(DM->AppServer(QStringLiteral("EL_PriborUchet"), {0, k.base + 1}), std::exception);
        EXPECT_THROW(DM->AppServer(QStringLiteral("EL_PriborUchet"), {hit.Node->Id, k.base + 3}), std::exception);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.table))), f->VirtualTree->TopCount());
    }
}

// "Редактировать" with no row, or on a type without a name, shows "Не выбрана редактируемая
// запись!" (meters and places: nothing); a blank name is refused before anything is sent; a
// double click on a type edits it.
TEST_F(ElectricMeterBooks, EditRefusalsAndBlankNames)
{
    srv.Exec("INSERT INTO EL_TransfTypes (Caption) VALUES ('')");
    const int unnamed = Count(QStringLiteral("SELECT MAX(Id) FROM EL_TransfTypes"));
    Record({"EL_PriborUchet"});
    for (const TBookCase &k : kBooks) {
        SCOPED_TRACE(k.book);
        const bool isType = k.base >= 30;
        auto f = Open(QString::fromLatin1(k.book));
        CallTexts();
        messages.clear();
        f->VirtualTree->SetFocusedNode(nullptr);
        EXPECT_FALSE(WithDialog([&] { f->EditBtnClick(); }, [](TRefBookDialog *d) { static_cast<QDialog *>(d)->reject(); }));
        EXPECT_EQ(messages, isType ? QStringList{"Не выбрана редактируемая запись!"} : QStringList());
        EXPECT_TRUE(CallTexts().isEmpty());
        // A blank name: the message, no call; the dialog stays open.
        const TRefBookDef &def = *RefBookDef(QString::fromLatin1(k.book));
        {
            const int before = Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.table)));
            TRefBookDialog d(def, f.get(), 0, 0);
            d.LoadData();
            SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("   "));
            messages.clear();
            EXPECT_FALSE(d.SaveData());
            EXPECT_EQ(messages.value(0), QStringLiteral("Не задано наименование!"));
            EXPECT_TRUE(CallTexts().isEmpty());
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(k.table))), before);
        }
        // The double click edits a type, not a meter or a place.
        TTreeHitInfo hit;
        hit.Node = f->VirtualTree->TopNode(f->VirtualTree->TopCount() - 1);
        f->VirtualTree->SetFocusedNode(hit.Node);
        EXPECT_EQ(WithDialog([&] { f->VirtualTree->OnDblClick(hit); }, [](TRefBookDialog *d) { static_cast<QDialog *>(d)->reject(); }), isType);
        CallTexts();
    }
    auto f = Open(QStringLiteral("TElectricTransfTypesForm"));
    f->FocusId(unnamed);
    messages.clear();
    CallTexts();
    EXPECT_FALSE(WithDialog([&] { f->EditBtnClick(); }, [](TRefBookDialog *d) { static_cast<QDialog *>(d)->reject(); }));
    EXPECT_EQ(messages, QStringList{"Не выбрана редактируемая запись!"});
    EXPECT_TRUE(CallTexts().isEmpty());
}

// A meter or a place that a subscriber's metering point names stays with "Данная запись
// используется!", and the list is not read again.
TEST_F(ElectricMeterBooks, DeleteOfARowInUseKeepsIt)
{
    struct TCase
    {
        const char *book, *table, *column;
        int base;
    };
    const TCase cases[] = {{"TsElectricPriborsForm", "EL_Pribors", "IdPribor", 0},
                           {"TElectricPriborPlacesForm", "EL_PriborPlaces", "IdPlace", 10}};
    // A consumer's metering point names the first meter and the first place.
    srv.Exec("INSERT OR REPLACE INTO PotrElectroInfo (IdObject, Id, IdPribor, IdPlace) SELECT 1, MIN(Id), (SELECT MIN(Id) FROM EL_Pribors), "
                 "(SELECT MIN(Id) FROM EL_PriborPlaces) FROM Schem WHERE IdObject = 1 AND Tip = 1");
    Record({"EL_PriborUchet"});
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        const int used = Count(QStringLiteral("SELECT MAX(%1) FROM PotrElectroInfo").arg(QLatin1String(k.column)));
        ASSERT_GT(used, 0);
        auto f = Open(QString::fromLatin1(k.book));
        const int rows = f->VirtualTree->TopCount();
        f->FocusId(used);
        CallTexts();
        messages.clear();
        f->DelBtnClick();
        EXPECT_EQ(messages, QStringList{"Данная запись используется!"});
        EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("EL_PriborUchet(%1,%2)").arg(used).arg(k.base + 3)});
        EXPECT_NE(f->VirtualTree->FindById(used), nullptr);
        EXPECT_EQ(f->VirtualTree->TopCount(), rows);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Id = %2").arg(QLatin1String(k.table)).arg(used)), 1);
    }
}

// The meter dialog: an emptied coefficient shows "0", letters are refused, "." and "," typed give
// the same number; the check box and the connection kind are stored.
TEST_F(ElectricMeterBooks, MeterDialogCoefficient)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TsElectricPriborsForm"));
    auto f = Open(QStringLiteral("TsElectricPriborsForm"));
    TRefBookDialog d(def, f.get(), 0, 0);
    d.LoadData();
    auto *koef = qobject_cast<QLineEdit *>(d.Control(QStringLiteral("Koef")));
    ASSERT_NE(koef, nullptr);
    EXPECT_EQ(koef->text(), QStringLiteral("0"));
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("СЕ-301"));
    koef->selectAll();
    QTest::keyClick(koef, Qt::Key_Backspace);
    EXPECT_EQ(koef->text(), QStringLiteral("0"));
    Record({"EL_PriborUchet"});
    koef->setText(QStringLiteral("abc"));
    messages.clear();
    EXPECT_FALSE(d.SaveData());
    EXPECT_EQ(messages, QStringList{"Некорректное значение коэффициента!"});
    EXPECT_TRUE(CallTexts().isEmpty());
    struct TCase
    {
        const char *typed;
        double stored;
    };
    for (const TCase &k : {TCase{"1.5", 1.5}, TCase{"2,25", 2.25}}) {
        SCOPED_TRACE(k.typed);
        koef->selectAll();
        QTest::keyClicks(koef, QString::fromLatin1(k.typed));
        EXPECT_EQ(koef->text(), QString::fromLatin1(k.typed).replace(u'.', QLocale().decimalPoint()).replace(u',', QLocale().decimalPoint()));
        static_cast<QCheckBox *>(d.Control(QStringLiteral("ASCUE")))->setChecked(true);
        static_cast<QComboBox *>(d.Control(QStringLiteral("TipSwitch")))->setCurrentIndex(1);
        ASSERT_TRUE(d.SaveData()) << messages.join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(srv.Scalar("SELECT Koef FROM EL_Pribors WHERE Id = ?", {d.Id}).toDouble(), k.stored);
        EXPECT_EQ(srv.Scalar("SELECT ASCUE || '/' || TipSwitch FROM EL_Pribors WHERE Id = ?", {d.Id}).toString(), QStringLiteral("1/1"));
    }
}

// The meter grid: the mark of automated metering, the connection kind by its code (none outside
// 0 and 1), the coefficient sorted as a number.
TEST_F(ElectricMeterBooks, MeterGrid)
{
    srv.Exec("DELETE FROM PotrElectroInfo");
    srv.Exec("DELETE FROM EL_Pribors");
    srv.Exec("INSERT INTO EL_Pribors (Caption, ASCUE, Koef, TipSwitch) VALUES ('А', 1, 10, 0), ('Б', 0, 2, 1), ('В', 0, 1.5, 5)");
    auto f = Open(QStringLiteral("TsElectricPriborsForm"));
    TTreeGrid *g = f->VirtualTree;
    ASSERT_EQ(g->TopCount(), 3);
    EXPECT_EQ(Column(g, 0), (QStringList{"А", "Б", "В"}));
    EXPECT_EQ(Column(g, 2), (QStringList{"*", "", ""}));
    EXPECT_EQ(Column(g, 4), (QStringList{"Прямое", "Через трансформаторы", ""}));
    EXPECT_EQ(Column(g, 3), (QStringList{"10", "2", QLocale().toString(1.5)}));
    // First click descending, second ascending: by value, not by text.
    emit g->header()->sectionClicked(3);
    EXPECT_EQ(Column(g, 0), (QStringList{"А", "Б", "В"}));
    emit g->header()->sectionClicked(3);
    EXPECT_EQ(Column(g, 0), (QStringList{"В", "Б", "А"}));
}
} // namespace
