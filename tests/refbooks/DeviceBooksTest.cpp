// Metering devices and sensors, network and chamber types, water heaters and fuels, coefficient
// sets and heat-exchange devices against the stand-in server.
#include "RefBookTestKit.h"
#include "model/NetworksManadger.h"
#include "refbooks/PriborEditForm.h"
#include "refbooks/PriborValuesForm.h"
#include "refbooks/TeploPribForm.h"
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace {
using DeviceBooks = RefBookWindows;

// Gives null when the control is not a line edit. Most callers use the result at once, so they
// must name a field that has one.
QLineEdit *Edit(TRefBookDialog &d, const char *Field)
{
    return qobject_cast<QLineEdit *>(d.Control(QString::fromLatin1(Field)));
}
} // namespace

// The meter dialog: the eleven number edits start with "0" and become "0" when emptied; the texts
// keep the number filter, the temperatures take any key and an unconvertible one is named.
TEST_F(DeviceBooks, MeterNumberEditsStartAndFallBackToZero)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TSchetForm"));
    // The id 0 opens the dialog for a new entry. After a successful save d.Id holds the id of the
    // stored row, which the query at the end uses.
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    const char *numbers[] = {"PoverochInterval", "DiamMin", "DiamMax", "Gmin", "Gmax", "DlinaDo", "DlinaPosle", "Pmax", "Tmin", "Tmax", "Poteri"};
    for (const char *f : numbers) {
        SCOPED_TRACE(f);
        QLineEdit *e = Edit(d, f);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), QStringLiteral("0"));
        // Emptying by a key and emptying by code are different paths through the edit, so both are
        // tried.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("0"));
        e->clear();
        EXPECT_EQ(e->text(), QStringLiteral("0"));
    }
    Edit(d, "DiamMin")->clear();
    TypeText(Edit(d, "DiamMin"), QStringLiteral("1x2.5"));
    // Typing follows the "0" that clearing put back. The filter drops the x and turns the point
    // into the locale's comma, so "1x2.5" gives "012,5".
    EXPECT_EQ(Edit(d, "DiamMin")->text(), QStringLiteral("012,5"));
    Edit(d, "Tmin")->setText(QString());
    TypeText(Edit(d, "Tmin"), QStringLiteral("x"));
    // No filter here: the x is accepted after the restored zero, and the mistake is found when
    // saving.
    EXPECT_EQ(Edit(d, "Tmin")->text(), QStringLiteral("0x"));
    // Filled in so that the temperature is the one thing left to complain about; exactly one
    // message is expected below.
    SetText(d.Control(QStringLiteral("Marka")), QStringLiteral("ТС-1"));
    // Recording starts before the refused save. The empty list afterwards shows that the check
    // comes before any call to the server.
    Record({"Schetchik"});
    messages.clear();
    EXPECT_FALSE(d.SaveData());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Поле \"Диапазон температур теплоносителя, °C: tmin\": введено не число.")});
    EXPECT_TRUE(CallTexts().isEmpty());
    Edit(d, "Tmin")->setText(QStringLiteral("-5"));
    ASSERT_TRUE(d.SaveData());
    // Joins the columns into one string to compare them together. The bore is stored as the text
    // typed, comma included, while the temperatures and the interval come back as numbers.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT DiamMin || '|' || Tmin || '|' || Tmax || '|' || PoverochInterval FROM Schetchiki WHERE Id = %1").arg(d.Id)).toString(),
              QStringLiteral("012,5|-5.0|0.0|0.0"));
}

// Bores sort as texts (100 before 25 ascending), the calibration interval as a number; the caption
// panel's group headings stand over the low header's texts.
TEST_F(DeviceBooks, MeterColumnsSortAsTheirKindsUnderTheGroupHeadings)
{
    srv.Exec("DELETE FROM Schetchiki");
    // The values are chosen so that the order as text and the order as numbers differ in both
    // columns.
    srv.Exec("INSERT INTO Schetchiki (Id, Marka, DiamMin, PoverochInterval) VALUES (1, 'a', '25', 10), (2, 'b', '100', 9.5), (3, 'c', '3', 2)");
    auto f = Open(QStringLiteral("TSchetForm"));
    TTreeGrid *g = f->VirtualTree;
    g->SortTree(4, Qt::AscendingOrder);
    // Compared as text, "100" comes before "25" because 1 sorts before 2.
    EXPECT_EQ(Column(g, 4), (QStringList{"100", "25", "3"}));
    g->SortTree(2, Qt::AscendingOrder);
    // Compared as numbers. As text "10" would come first, before "2" and "9,5".
    EXPECT_EQ(Column(g, 2), (QStringList{"2", "9,5", "10"}));
    auto *band = f->findChild<QLabel *>(QStringLiteral("Band4"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->text(), QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду)"));
    EXPECT_EQ(band->width(), 100);
    // The heading is a separate label of fixed width, so the column under it must not be resizable
    // or the two would drift apart.
    EXPECT_EQ(g->header()->sectionResizeMode(4), QHeaderView::Fixed);
    EXPECT_EQ(g->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("от"));
    EXPECT_EQ(g->model()->headerData(12, Qt::Horizontal).toString(), QStringLiteral("tmax"));
}

// The sensor dialogs come from one field table: the fields of each kind, in order, with their
// control kinds, read back from the built dialogs; the numbers start with "0".
TEST_F(DeviceBooks, SensorDialogsHoldTheFieldsOfTheirKind)
{
    // Expected fields of one book in order, each as name and kind: m is a multi-line edit, n a
    // line edit that starts with "0", and t anything else.
    struct TCase
    {
        const char *book, *fields;
    };
    const TCase cases[] = {
        {"Tspr_DatchikTempForm", "Marka:t Class:t Inert:n OutSign:t Defense:t U:n Power:n MeasDelta:m MeasRange:m Poverka:n Hours:n "
                                 "YearsGarant:n YearsWork:n"},
        {"Tspr_DatchikRashodForm", "Marka:t Class:t NDiam:n Qv:n MaxPres:n PipesLen:t MinTemp:n MaxTemp:n Defense:t U:n Power:n "
                                   "MeasDelta:m Poverka:n Hours:n YearsGarant:n YearsWork:n"},
        {"Tspr_DatchikPresureForm", "Marka:t Class:t MinTemp:n MaxTemp:n OutSign:t Defense:t U:n Power:n MeasDelta:m MeasRange:m "
                                    "Poverka:n Hours:n YearsGarant:n YearsWork:n"},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        const TRefBookDef &def = *RefBookDef(QString::fromLatin1(k.book));
        TRefBookDialog d(def, nullptr, 0, 0);
        // Loads the new entry before the texts are read, since the kind n is recognised by its
        // starting "0".
        d.LoadData();
        QStringList seen;
        // Walks the definition's own field list, so a field that is added, dropped or moved
        // changes the joined string.
        for (const TRefField &f : def.Fields) {
            QWidget *w = d.Control(f.Field);
            auto *e = qobject_cast<QLineEdit *>(w);
            const bool number = e && e->text() == QStringLiteral("0");
            // The multi-line edit is tested first, as it is not a line edit and would otherwise
            // count as t.
            seen << f.Field + u':' + (qobject_cast<QPlainTextEdit *>(w) ? u'm' : number ? u'n' : u't');
        }
        EXPECT_EQ(seen.join(u' '), QString::fromLatin1(k.fields));
    }
    // The calculator book splits its fields over two pages. Only the layout is checked, so nothing
    // is loaded.
    TRefBookDialog calc(*RefBookDef(QStringLiteral("Tspr_DatchikCalcsForm")), nullptr, 0, 0);
    auto *pages = calc.findChild<QTabWidget *>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Данные"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Характеристики"));
    // One field from each page is enough to show that the controls sit under the right tab.
    EXPECT_TRUE(pages->widget(1)->isAncestorOf(calc.Control(QStringLiteral("Ekspl"))));
    EXPECT_TRUE(pages->widget(0)->isAncestorOf(calc.Control(QStringLiteral("d_QM_O"))));
}

// Network types: the base text of each stored base, "+" sorting with the empty cells first, the
// dialog on the first base for an unknown one; blank name sends nothing, leading blanks kept.
TEST_F(DeviceBooks, NetworkTypesListTheirBasesAndKeepTheBoxCurrent)
{
    // Three bases: -1 and 6 have no text, 3 has one. Only the third network is marked global, so
    // the "+" column holds both empty and filled cells.
    srv.Exec("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (101, 'Минус', -1, 0), (102, 'Шесть', 6, 0), (103, 'Три', 3, 1)");
    // Links the three networks to object 1, the object the test works on.
    srv.Exec("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 101), (1, 102), (1, 103)");
    QComboBox box;
    // The manager is global and keeps working with this box, so saves and deletes in the book must
    // show up in it.
    NetworksManadger.Init(&box);
    NetworksManadger.FillNetworks(0);
    // The starting count; the new network must add exactly one item to it.
    const int items = box.count();
    auto f = Open(QStringLiteral("TNetWorkTypesForm"));
    TTreeGrid *g = f->VirtualTree;
    EXPECT_EQ(g->Text(g->FindById(101), 1), QString());
    EXPECT_EQ(g->Text(g->FindById(102), 1), QString());
    EXPECT_EQ(g->Text(g->FindById(103), 1), QStringLiteral("Водоотведение"));
    EXPECT_EQ(g->Text(g->FindById(103), 4), QStringLiteral("+"));
    g->SortTree(4, Qt::AscendingOrder);
    // An empty cell sorts before "+", so ascending order puts the networks without the mark on
    // top.
    EXPECT_EQ(g->Text(g->TopNode(0), 4), QString());
    EXPECT_EQ(g->Text(g->TopNode(g->TopCount() - 1), 4), QStringLiteral("+"));
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TNetWorkTypesForm"));
    // Both ids have a base without a text. The dialog then shows the first base of its list.
    for (int id : {101, 102}) {
        TRefBookDialog d(def, nullptr, id, 0);
        d.LoadData();
        EXPECT_EQ(static_cast<QComboBox *>(d.Control(QStringLiteral("IdBase")))->currentText(), QStringLiteral("Центральное отопление"));
    }
    Record({"NetWorkTypes"});
    // Picks an item other than the first, so that a refill of the box which lost the selection
    // would be noticed.
    box.setCurrentIndex(1);
    const int selected = box.currentData().toInt();
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    // Blanks alone count as no name. The next save shows that blanks before a real name are not
    // cut off.
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("   "));
    messages.clear();
    EXPECT_FALSE(d.SaveData());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не все параметры указаны!")});
    EXPECT_TRUE(CallTexts().isEmpty());
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("  Ливневка"));
    // The list position is the stored code here: index 3 is saved as IdBase 3.
    static_cast<QComboBox *>(d.Control(QStringLiteral("IdBase")))->setCurrentIndex(3);
    ASSERT_TRUE(d.SaveData());
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption || '|' || IdBase FROM NetworkTypes WHERE Id = %1").arg(d.Id)).toString(),
              QStringLiteral("  Ливневка|3"));
    // Saving a new network also links it to the open object, exactly once.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ObjectNetworks WHERE IdObject = 1 AND IdNetwork = %1").arg(d.Id)).toInt(), 1);
    EXPECT_EQ(box.count(), items + 1);
    EXPECT_EQ(box.itemText(box.findData(d.Id)), QStringLiteral("  Ливневка"));
    // The box was changed by the save, yet the item chosen earlier is still the current one.
    EXPECT_EQ(box.currentData().toInt(), selected);
    // The manager's own entry is checked besides the box. The assertion keeps the next line from
    // using a null pointer.
    ASSERT_NE(NetworksManadger.Get(d.Id), nullptr);
    EXPECT_EQ(NetworksManadger.Get(d.Id)->Base, 3);
    // Renamed: the box's item follows.
    TRefBookDialog r(def, nullptr, d.Id, 0);
    r.LoadData();
    SetText(r.Control(QStringLiteral("Caption")), QStringLiteral("Ливневая канализация"));
    ASSERT_TRUE(r.SaveData());
    EXPECT_EQ(box.itemText(box.findData(d.Id)), QStringLiteral("Ливневая канализация"));
    // A network holding elements of the object stays; an empty one goes from the book and the box.
    const int used = srv.Scalar("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND IdNetwork > 0 LIMIT 1").toInt();
    ASSERT_GT(used, 0);
    // The book window was opened before the dialogs saved, so it must reload before the new
    // network can be focused in it.
    f->FillGrid();
    f->FocusId(used);
    messages.clear();
    f->DelBtnClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Удаление не возможно! Есть элементы принадлежащие данной сети!")});
    EXPECT_NE(g->FindById(used), nullptr);
    EXPECT_GE(box.findData(used), 0);
    // The new network has no elements, so the same button now removes it from the grid, the box
    // and the table.
    f->FocusId(d.Id);
    f->DelBtnClick();
    EXPECT_EQ(g->FindById(d.Id), nullptr);
    EXPECT_EQ(box.findData(d.Id), -1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM NetworkTypes WHERE Id = %1").arg(d.Id)).toInt(), 0);
    // The box is a local variable and the manager is global, so the manager must let go of it
    // before the test ends. Clearing it also keeps these networks out of later tests.
    NetworksManadger.Init(nullptr);
    NetworksManadger.Clear();
}

// Chamber types: a blank name is refused twice over and sends nothing; a delete clears the
// chambers' type.
TEST_F(DeviceBooks, ChamberTypesRefuseABlankNameAndDeleteClearsTheChambers)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TTKtypesForm"));
    // Recorded from here, so that the empty call list below covers the refused save.
    Record({"TKTypes"});
    TRefBookDialog d(def, nullptr, 0, 0);
    d.LoadData();
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("  "));
    messages.clear();
    EXPECT_FALSE(d.SaveData());
    // Two messages in this order: the check names the reason, then the failed save is reported.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Не указано наименование!"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_TRUE(CallTexts().isEmpty());
    const int type = srv.Scalar("SELECT MIN(Id) FROM TKTypes").toInt();
    // A chamber of object 1 that uses the type about to be deleted.
    srv.Exec(QStringLiteral("INSERT INTO TkInfo (IdObject, Id, IdType) VALUES (1, 999001, %1)").arg(type));
    auto f = Open(QStringLiteral("TTKtypesForm"));
    f->FocusId(type);
    f->DelBtnClick();
    EXPECT_EQ(f->VirtualTree->FindById(type), nullptr);
    // The chamber's row stays and its type becomes null, so no chamber refers to a deleted type.
    EXPECT_TRUE(srv.Scalar("SELECT IdType FROM TkInfo WHERE Id = 999001").isNull());
}

// Water heaters and fuels: code texts (an unknown code empty), sorts by number and by code, the
// number filter only where it stands, empty numbers stored empty and listed as 0, an unconvertible
// text named, Cancel after a refused new entry leaving no row.
TEST_F(DeviceBooks, HeatersAndFuelsCodesSortsFiltersAndEmptyNumbers)
{
    srv.Exec("DELETE FROM Vodopodogrev");
    // Tip takes the known codes 1 and 0 and the unknown 2. Massa is chosen so that sorting as text
    // would give another order than sorting as numbers.
    srv.Exec("INSERT INTO Vodopodogrev (Id, Caption, Tip, Massa) VALUES (1, 'a', 1, 10), (2, 'b', 0, 9.5), (3, 'c', 2, 100)");
    auto f = Open(QStringLiteral("Tspr_VodopodogrevForm"));
    TTreeGrid *g = f->VirtualTree;
    EXPECT_EQ(g->Text(g->FindById(1), 1), QStringLiteral("кожухотрубчатый"));
    EXPECT_EQ(g->Text(g->FindById(2), 1), QStringLiteral("пластинчатый"));
    // A code without a text gives an empty cell, not the number itself.
    EXPECT_EQ(g->Text(g->FindById(3), 1), QString());
    g->SortTree(4, Qt::AscendingOrder);
    // As texts the order would be "10", "100", "9,5".
    EXPECT_EQ(Column(g, 4), (QStringList{"9,5", "10", "100"}));
    g->SortTree(1, Qt::AscendingOrder);
    // The order is that of the codes 0, 1, 2. Sorting by the shown texts would give c, a, b, since
    // c has an empty text.
    EXPECT_EQ(Column(g, 0), (QStringList{"b", "a", "c"}));
    // The lookup data set is shared between books, so it is closed before another book is opened.
    RefBookDataSet(QStringLiteral("cdsDop")).Close();
    srv.Exec("INSERT INTO Toplivo (Id, Caption, Tip) VALUES (901, 'Газ', 2), (902, 'Прочее', 5)");
    auto fuels = Open(QStringLiteral("Tspr_ToplivoForm"));
    EXPECT_EQ(fuels->VirtualTree->Text(fuels->VirtualTree->FindById(901), 1), QStringLiteral("Газ"));
    EXPECT_EQ(fuels->VirtualTree->Text(fuels->VirtualTree->FindById(902), 1), QString());
    RefBookDataSet(QStringLiteral("cdsDop")).Close();

    // Filters: heaters only on the two pressures, fuels on every number.
    struct TFilter
    {
        // A book, one of its number fields, and whether that field filters the keys.
        const char *book, *field;
        bool filtered;
    };
    const TFilter filters[] = {{"Tspr_VodopodogrevForm", "Hmax", true}, {"Tspr_VodopodogrevForm", "Hr", true},
                               {"Tspr_VodopodogrevForm", "Massa", false}, {"Tspr_VodopodogrevForm", "DiamS", false},
                               {"Tspr_ToplivoForm", "Qr", true}, {"Tspr_ToplivoForm", "Qmp_voz", true}};
    for (const TFilter &k : filters) {
        SCOPED_TRACE(std::string(k.book) + " " + k.field);
        TRefBookDialog d(*RefBookDef(QString::fromLatin1(k.book)), nullptr, 0, 0);
        // The dialog is not loaded, so the edit starts empty and the result is the typed text
        // alone. A filtering edit turns "2.5a" into "2,5"; the others keep it as typed.
        TypeText(Edit(d, k.field), QStringLiteral("2.5a"));
        EXPECT_EQ(Edit(d, k.field)->text(), k.filtered ? QStringLiteral("2,5") : QStringLiteral("2.5a"));
    }
    const TRefBookDef &heaters = *RefBookDef(QStringLiteral("Tspr_VodopodogrevForm"));
    {
        TRefBookDialog d(heaters, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Пустой"));
        // A lone minus sign can be typed but is not a number, so the save must refuse it and name
        // the field.
        Edit(d, "Massa")->setText(QStringLiteral("-"));
        Record({"Vodopodogrev"});
        messages.clear();
        EXPECT_FALSE(d.SaveData());
        EXPECT_EQ(messages, QStringList{QStringLiteral("Поле \"Масса нетто, кг\": введено не число.")});
        EXPECT_TRUE(CallTexts().isEmpty());
        Edit(d, "Massa")->clear();
        ASSERT_TRUE(d.SaveData());
        // An emptied number is stored as null and not as zero, although the grid shows it as "0"
        // after the refill below.
        EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT Massa FROM Vodopodogrev WHERE Id = %1").arg(d.Id)).isNull());
        f->FillGrid();
        EXPECT_EQ(g->Text(g->FindById(d.Id), 4), QStringLiteral("0"));
    }
    // Cancel after a refused new entry leaves no row; Cancel without a save deletes nothing.
    srv.Exec("CREATE TRIGGER RefuseHeater BEFORE UPDATE OF Caption ON Vodopodogrev WHEN NEW.Caption = 'Нельзя' "
             "BEGIN SELECT RAISE(ABORT, 'запрещено'); END");
    // Both cancelled dialogs below must bring the table back to this count.
    const int before = srv.Scalar("SELECT COUNT(*) FROM Vodopodogrev").toInt();
    {
        TRefBookDialog d(heaters, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Нельзя"));
        // The trigger acts on an update, so for this refusal to occur a row for the new entry must
        // already have been created. Cancel then has to remove that row.
        EXPECT_FALSE(d.SaveData());
        d.CancelBtnClick();
    }
    {
        TRefBookDialog d(heaters, nullptr, 0, 0);
        d.LoadData();
        // Nothing was saved here, so Cancel has no row of its own and must not touch anyone
        // else's.
        d.CancelBtnClick();
    }
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Vodopodogrev").toInt(), before);
    RefBookDataSet(QStringLiteral("cdsDop")).Close();
}

// Coefficient sets: a new set stores eleven 1s, "0.85" gives the locale's separator, a refused
// save keeps the dialog with its message, another object's sets are never listed, the viewer
// changes none.
TEST_F(DeviceBooks, CoefficientSetsOfTheOpenObject)
{
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TPeriodForm"));
    {
        TRefBookDialog d(def, nullptr, 0, 0);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Режим -> Новый"));
        d.LoadData();
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Без изменений"));
        ASSERT_TRUE(d.SaveData());
        // Sum and smallest value together prove the eleven ones: if none is below 1 and the sum is
        // 11, each of them must be exactly 1.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT (ZSO + NSO + GVSpar + GVSsm + GVSposl + GVSposlNSO + GVSoDros + GVSops + GVSpred + "
                                            "VentNV + VentVV) || '|' || MIN(ZSO, NSO, GVSpar, GVSsm, GVSposl, GVSposlNSO, GVSoDros, GVSops, "
                                            "GVSpred, VentNV, VentVV) FROM TeploKoef WHERE Id = %1")
                              .arg(d.Id))
                      .toString(),
                  QStringLiteral("11.0|1.0"));
        TypeText(Edit(d, "ZSO"), QStringLiteral("x"));
        // Unlike the meter's edits, this one stays empty when cleared. Otherwise the text typed
        // next would follow a zero.
        Edit(d, "ZSO")->clear();
        TypeText(Edit(d, "ZSO"), QStringLiteral("0.85"));
        EXPECT_EQ(Edit(d, "ZSO")->text(), QStringLiteral("0,85"));
        EXPECT_EQ(Edit(d, "ZSO")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
    // Makes the server refuse any coefficient above 5, so the 9 entered below fails in the
    // database and not in the dialog's own checks.
    srv.Exec("CREATE TRIGGER RefuseKoef BEFORE UPDATE OF ZSO ON TeploKoef WHEN NEW.ZSO > 5 BEGIN SELECT RAISE(ABORT, 'запрещено'); END");
    {
        TRefBookDialog d(def, nullptr, 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Слишком"));
        Edit(d, "ZSO")->setText(QStringLiteral("9"));
        messages.clear();
        EXPECT_FALSE(d.SaveData());
        // Guards last(), which must not be called on an empty list.
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Ошибка при сохранении параметров")));
        // What the user entered is still in the dialog after the refusal, ready to be corrected.
        EXPECT_EQ(Edit(d, "ZSO")->text(), QStringLiteral("9"));
        // Cancel after the refused save must leave no row behind; the count below checks this by
        // the caption.
        d.CancelBtnClick();
    }
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM TeploKoef WHERE Caption = 'Слишком'").toInt(), 0);
    // Adds the second object only if the test data does not hold it already.
    srv.Exec("INSERT INTO Objects (Id, Caption) SELECT 77, 'Другой' WHERE NOT EXISTS (SELECT 1 FROM Objects WHERE Id = 77)");
    srv.Exec("INSERT INTO TeploKoef (IdObject, Caption) VALUES (77, 'Чужой набор')");
    auto f = Open(QStringLiteral("TPeriodForm"));
    EXPECT_FALSE(Column(f->VirtualTree, 0).contains(QStringLiteral("Чужой набор")));
    EXPECT_TRUE(Column(f->VirtualTree, 0).contains(QStringLiteral("Без изменений")));
    // The id of a set that belongs to object 77, used below in calls that name object 1.
    const int foreign = srv.Scalar("SELECT Id FROM TeploKoef WHERE IdObject = 77").toInt();
    // Named through the open object, another object's set is neither read nor deleted.
    TClientDataSet &ds = RefBookDataSet(QStringLiteral("cdsSpisok"));
    // Closed before the request, so that opening it again fetches the result of this request.
    ds.Close();
    // The call names object 1 but the set of object 77. The server must compare the two, so the
    // read returns no rows.
    DM->AppServer(QStringLiteral("TeploKoef"), {1, 0, foreign});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Close();
    // The same mismatch for a delete: the foreign set must still be there afterwards.
    DM->AppServer(QStringLiteral("TeploKoef"), {1, 3, foreign});
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM TeploKoef WHERE IdObject = 77").toInt(), 1);
    // The viewer: the list without editing, its writes refused.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    auto v = Open(QStringLiteral("TPeriodForm"));
    EXPECT_GT(v->VirtualTree->TopCount(), 0);
    EXPECT_FALSE(v->AddBtn->isEnabled());
    // The disabled button protects the window alone. These calls go straight to the server, which
    // must refuse them by itself.
    EXPECT_THROW(DM->AppServer(QStringLiteral("TeploKoef"), {1, 1, 0}), std::exception);
    EXPECT_THROW(DM->AppServer(QStringLiteral("TeploKoef"), {1, 3, v->VirtualTree->TopNode(0)->Id}), std::exception);
    // The viewer's list is complete, and the refused calls have neither added nor removed a set.
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM TeploKoef WHERE IdObject = 1").toInt(), v->VirtualTree->TopCount());
}

// Heat-exchange devices: the focus cascade into the value box, dialogs filled from the rows
// without a server read, the two delete questions, read-only buttons.
TEST_F(DeviceBooks, HeatExchangeDevicesCascadeAndEditFromTheRows)
{
    // A device without values, needed to see the value list become empty again when the focus
    // moves.
    srv.Exec("INSERT INTO TeploPribor (Id, Cap) VALUES (50, 'Без значений')");
    Record({"TeploPribor"});
    TTeploPribForm f(nullptr);
    f.FormShow();
    // Showing the form costs a single call. The values are not requested, because no device has
    // the focus yet.
    EXPECT_EQ(CallTexts(), QStringList{QStringLiteral("TeploPribor(0,0,,0,0,0,1)")});
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    EXPECT_EQ(f.ValuesVST->TopCount(), 0);
    EXPECT_EQ(f.PriborVST->FocusedNode(), nullptr);
    struct TCase
    {
        int device;
        int rows;
    };
    // The counts come from the table itself, so the test does not depend on how many values the
    // test data holds.
    const int radiator = srv.Scalar("SELECT Id FROM TeploPribor WHERE Cap LIKE 'Радиатор%'").toInt();
    const int rows = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM TeploPriborValues WHERE IdPribor = %1").arg(radiator)).toInt();
    ASSERT_GT(rows, 0);
    // The order matters: going from a device with values to one without shows that the old rows
    // are removed.
    for (const TCase &k : {TCase{radiator, rows}, TCase{50, 0}}) {
        SCOPED_TRACE(k.device);
        f.PriborVST->SetFocusedNode(f.PriborVST->FindById(k.device));
        EXPECT_EQ(f.ValuesVST->TopCount(), k.rows);
        // The tag holds the id of the device whose values are listed. It is set for a device
        // without values too.
        EXPECT_EQ(f.ValuesTag, k.device);
        EXPECT_TRUE(f.GroupBox2->isEnabled());
        EXPECT_TRUE(f.SpeedButton2->isEnabled());
    }
    // Read just to drop the calls recorded so far.
    CallTexts();
    // Sorting the capacity is numeric.
    f.PriborVST->SetFocusedNode(f.PriborVST->FindById(radiator));
    f.ValuesVST->SortTree(2, Qt::AscendingOrder);
    // As texts "10" would come first. The first row is now the one with 8,2, which the dialog
    // below is opened for.
    EXPECT_EQ(Column(f.ValuesVST, 2), (QStringList{"8,2", "9,5", "10"}));
    // Drops the calls made by the change of focus, so that calls[0] further down is the save.
    CallTexts();
    // The value dialog is filled from the row; its save is one call with the numbers.
    TTreeNode *row = f.ValuesVST->TopNode(0);
    const int rowId = row->Id; // the refill after the dialog makes new nodes
    f.ValuesVST->SetFocusedNode(row);
    QStringList seen;
    {
        // Must exist before EditValue, which does not return until its dialog is closed. The
        // driver reads the fields, enters a new capacity and presses OK from inside.
        ModalDriver driver([&](QWidget *w) {
            auto *d = static_cast<TPriborValuesForm *>(w);
            seen << d->windowTitle() << d->Tau1Edit->text() << d->Tau2Edit->text() << d->ObemEdit->text();
            d->ObemEdit->setText(QStringLiteral("7,5"));
            d->btnOkClick();
        });
        f.EditValue();
    }
    EXPECT_EQ(seen, (QStringList{"Список значений - Редактирование", "150", "70", "8,2"}));
    const QStringList calls = CallTexts();
    // More calls may follow the save, such as the refill of the list, so only the first one is
    // compared.
    ASSERT_GE(calls.size(), 1);
    // The capacity was typed with a comma and is sent with a point. The call carries the row's id,
    // the device's id and the three numbers.
    EXPECT_EQ(calls[0], QStringLiteral("TeploPribor(%1,%2,,150,70,7.5,14)").arg(rowId).arg(radiator));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Obem FROM TeploPriborValues WHERE Id = %1").arg(rowId)).toDouble(), 7.5);
    // Delete questions: the values' names them.
    answer = false;
    questions.clear();
    // The refill has replaced the nodes, so the focus is set again on a node of the new list.
    f.ValuesVST->SetFocusedNode(f.ValuesVST->TopNode(0));
    f.DelValue();
    f.DelPribor();
    EXPECT_EQ(questions, (QStringList{QStringLiteral("Удаление текущей записи со значениями. Продолжить?"),
                                      QStringLiteral("Удаление текущей записи. Продолжить?")}));
    // Level 1: the six editing buttons off, refresh works.
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    srv.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (2, 'Spravochnik_TeploPribor', 0, 1)");
    // The rights are read again after the new row, otherwise the form would open with the previous
    // ones.
    LoadAccRules();
    TTeploPribForm v(nullptr);
    v.FormShow();
    EXPECT_FALSE(v.Acc);
    for (QPushButton *b : {v.SpeedButton1, v.SpeedButton2, v.SpeedButton3, v.SpeedButton4, v.SpeedButton5, v.SpeedButton6})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(v.SpRefreshSB->isEnabled());
    EXPECT_TRUE(v.SpeedButton10->isEnabled());
    // Inserted behind the form's back, so the extra row can appear only through the refresh
    // button.
    srv.Exec("INSERT INTO TeploPribor (Cap) VALUES ('Новый прибор')");
    const int before = v.PriborVST->TopCount();
    v.SpRefreshSB->click();
    EXPECT_EQ(v.PriborVST->TopCount(), before + 1);
    v.PriborVST->SetFocusedNode(v.PriborVST->FindById(radiator));
    // For an editor, focusing a device leaves this button enabled. Without the right to edit the
    // focus must not switch it on, though the values are still listed.
    EXPECT_FALSE(v.SpeedButton2->isEnabled());
    EXPECT_EQ(v.ValuesVST->TopCount(), rows);
}

// An empty book: the value box disabled, adding a value does nothing without a device.
TEST_F(DeviceBooks, AnEmptyDeviceBookDisablesTheValueBox)
{
    // The values refer to devices, so they are deleted first.
    srv.Exec("DELETE FROM TeploPriborValues");
    srv.Exec("DELETE FROM TeploPribor");
    TTeploPribForm f(nullptr);
    f.FormShow();
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    EXPECT_EQ(f.ValuesVST->TopCount(), 0);
    // Recording starts after the form has loaded, so the empty list speaks for AddValue alone.
    Record({"TeploPribor"});
    f.AddValue();
    EXPECT_TRUE(CallTexts().isEmpty());
}

// The cards' "Просмотреть таблицы теплообменных приборов": after the device or heater book the
// combo box holds the book's rows (a row added meanwhile too) and the remembered entry again.
TEST_F(DeviceBooks, CardListsRefillAfterTheDeviceAndHeaterBooks)
{
    struct TCase
    {
        // The book to open, the table behind it, and the statement that adds a row while the book
        // is on screen.
        const char *book, *table, *insert;
    };
    const TCase cases[] = {{"TTeploPribForm", "TeploPribor", "INSERT INTO TeploPribor (Cap) VALUES ('Добавлен')"},
                           {"Tspr_VodopodogrevForm", "Vodopodogrev", "INSERT INTO Vodopodogrev (Caption) VALUES ('Добавлен')"}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        const int keep = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM %1").arg(QString::fromLatin1(k.table))).toInt();
        QComboBox combo;
        // The text is outdated on purpose. The entry is remembered by its id, and its text must
        // come from the refilled list.
        combo.addItem(QStringLiteral("старое"), keep);
        combo.setCurrentIndex(0);
        QString shown;
        // Acts while the book's window is open: adds the row and then closes the window with a
        // rejection, so the refill may not depend on how the book was closed.
        ModalDriver driver([&](QWidget *w) {
            shown = w->windowTitle();
            srv.Exec(k.insert);
            static_cast<QDialog *>(w)->reject();
        });
        EditRefBookList(QString::fromLatin1(k.book), nullptr, &combo, QStringLiteral("Не выбран"));
        // Shows that a window really did open and that the driver closed it in time.
        EXPECT_FALSE(driver.timedOut);
        EXPECT_FALSE(shown.isEmpty());
        // One item for "not chosen" plus one for each row, the new one included. The outdated item
        // must be gone.
        EXPECT_EQ(combo.count(), 1 + srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(k.table))).toInt());
        EXPECT_EQ(combo.itemText(0), QStringLiteral("Не выбран"));
        EXPECT_EQ(combo.currentData().toInt(), keep);
        // The index is at least 1 because the "not chosen" item holds place 0; a missing text
        // would give -1.
        EXPECT_GE(combo.findText(QStringLiteral("Добавлен")), 1);
        // Closes the shared lookup data set before the next case opens another book.
        RefBookDataSet(QStringLiteral("cdsDop")).Close();
    }
}
