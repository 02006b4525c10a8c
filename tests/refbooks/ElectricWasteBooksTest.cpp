// The electric, waste and masters books against the stand-in server: the calls of every book,
// the three books of one method kept apart, the electric conventions, voltage classes, unknown
// codes and empty digits, the waste books' create-first dialogs, the masters' filter and keys.
#include "RefBookTestKit.h"
#include "refbooks/FieldBinder.h"
#include "refbooks/MastersForm.h"
#include <QColorDialog>

namespace {
struct ElectricWasteBooks : RefBookWindows
{
    // The number of rows of a table.
    int Rows(const char *Table) { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(Table))).toInt(); }
    // The texts of the first column of a query's rows.
    QStringList Texts(const QString &Sql)
    {
        const QString all = srv.Scalar(QStringLiteral("WITH q(v) AS (%1) SELECT group_concat(v, char(10)) FROM q").arg(Sql)).toString();
        return all.isEmpty() ? QStringList() : all.split(u'\n');
    }
    // Runs the bound dialog that AddBtnClick or EditBtnClick of f brings up with Drive.
    template <class F>
    void WithBoundDialog(TRefBookForm *f, bool Add, F Drive)
    {
        ModalDriver driver([&](QWidget *w) { Drive(static_cast<TRefBookDialog *>(w)); });
        if (Add)
            f->AddBtnClick();
        else
            f->EditBtnClick();
        EXPECT_FALSE(driver.timedOut) << messages.join(u'|').toStdString();
    }
};

// Every book: list, new, read and delete go to its method with its arguments and modes.
TEST_F(ElectricWasteBooks, EveryBookCallsItsModes)
{
    struct TCase
    {
        const char *book, *list, *fresh, *read, *del;
    };
    const TCase cases[] = {
        {"TElectricUClassesForm", "EL_UClasses(0,0)", "EL_UClasses(0,1)", "EL_UClasses(%1,2)", "EL_UClasses(%1,3)"},
        {"TElectricPotrTypesForm", "PotrElectroTypes(0,0)", "PotrElectroTypes(0,1)", "PotrElectroTypes(%1,2)", "PotrElectroTypes(%1,3)"},
        {"TElectricPriborMethodsForm", "EL_PriborUchet(0,20)", "EL_PriborUchet(0,21)", "EL_PriborUchet(%1,22)", "EL_PriborUchet(%1,23)"},
        {"TElectricProvodaForm", "Provoda(0,0)", "Provoda(0,1)", "Provoda(%1,2)", "Provoda(%1,3)"},
        {"TElectricKabeliForm", "Kabeli(0,0)", "Kabeli(0,1)", "Kabeli(%1,2)", "Kabeli(%1,3)"},
        {"TElectricTrubuForm", "Kabeli(0,10)", "Kabeli(0,11)", "Kabeli(%1,12)", "Kabeli(%1,13)"},
        {"TElectricMuftuForm", "Kabeli(0,20)", "Kabeli(0,21)", "Kabeli(%1,22)", "Kabeli(%1,23)"},
        {"TEL_TP_RemontsForm", "EL_Passp_Remonts(0,-1,1)", "EL_Passp_Remonts(0,0,2)", "EL_Passp_Remonts(%1,0,3)", "EL_Passp_Remonts(%1,0,5)"},
        {"TEL_ELine_RemontsForm", "EL_Passp_Remonts(0,-1,31)", "EL_Passp_Remonts(0,0,32)", "EL_Passp_Remonts(%1,0,33)",
         "EL_Passp_Remonts(%1,0,35)"},
        {"TTKO_OperatorsForm", "TKO_Operators(0,1)", "TKO_Operators(0,2)", "TKO_Operators(%1,3)", "TKO_Operators(%1,5)"},
        {"TTKOKonteinerTypesForm", "TKO_KonteinerTypes(0,0,1)", "TKO_KonteinerTypes(0,0,2)", "TKO_KonteinerTypes(%1,0,3)",
         "TKO_KonteinerTypes(%1,0,5)"},
        {"TTKOTypesForm", "TKO_Types(0,0,1)", "TKO_Types(0,0,2)", "TKO_Types(%1,0,3)", "TKO_Types(%1,0,5)"},
    };
    Record({"EL_UClasses", "PotrElectroTypes", "EL_PriborUchet", "Provoda", "Kabeli", "EL_Passp_Remonts", "TKO_Operators",
            "TKO_KonteinerTypes", "TKO_Types"});
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        const QString name = QString::fromLatin1(k.book);
        const TRefBookDef &def = *RefBookDef(name);
        EXPECT_EQ(def.ModesOf(0).Dataset, QStringLiteral("cdsDop"));
        auto f = Open(name);
        EXPECT_EQ(CallTexts(), QStringList{QString::fromLatin1(k.list)});
        const int rows = f->VirtualTree->TopCount();
        ASSERT_GT(rows, 0);
        int id = 0;
        const auto fill = [&](TRefBookDialog *d) {
            SetText(d->Control(def.Fields[0].Field), QStringLiteral("Новая запись"));
            for (const TRefField &fd : def.Fields)
                if (fd.Kind == TRefFieldKind::Number)
                    SetText(d->Control(fd.Field), QStringLiteral("1"));
                else if (fd.Kind == TRefFieldKind::Choice)
                    static_cast<QComboBox *>(d->Control(fd.Field))->setCurrentIndex(0);
        };
        if (def.Flow == TRefEditFlow::CreateFirst) {
            WithBoundDialog(f.get(), true, [&](TRefBookDialog *d) {
                fill(d);
                d->btnOkClick();
            });
            EXPECT_EQ(CallTexts().value(0), QString::fromLatin1(k.fresh));
            id = f->VirtualTree->FocusedNode() ? f->VirtualTree->FocusedNode()->Id : 0;
        } else {
            TRefBookDialog d(def, f.get(), 0, 0);
            d.LoadData();
            fill(&d);
            ASSERT_TRUE(d.SaveData()) << messages.join(u'|').toStdString();
            EXPECT_EQ(CallTexts().value(0), QString::fromLatin1(k.fresh));
            f->FillGrid();
            id = d.Id;
        }
        CallTexts();
        EXPECT_EQ(f->VirtualTree->TopCount(), rows + 1);
        ASSERT_GT(id, 0);
        {
            TRefBookDialog d(def, f.get(), id, 0);
            d.LoadData();
            EXPECT_EQ(CallTexts().value(0), QString::fromLatin1(k.read).arg(id));
        }
        f->FocusId(id);
        f->DelBtnClick();
        EXPECT_EQ(CallTexts().value(0), QString::fromLatin1(k.del).arg(id));
        EXPECT_EQ(f->VirtualTree->FindById(id), nullptr);
        EXPECT_EQ(f->VirtualTree->TopCount(), rows);
    }
}

// Cables, duct pipes and couplings share Kabeli and never list each other's rows.
TEST_F(ElectricWasteBooks, TheThreeKabeliBooksListOnlyTheirOwnRows)
{
    const std::pair<const char *, const char *> books[] = {
        {"TElectricKabeliForm", "SELECT Cap FROM Kabeli ORDER BY Cap"},
        {"TElectricTrubuForm", "SELECT Caption FROM EL_Trubu ORDER BY Caption"},
        {"TElectricMuftuForm", "SELECT Name FROM Muftu ORDER BY Name"},
    };
    for (const auto &[book, sql] : books) {
        SCOPED_TRACE(book);
        auto f = Open(QString::fromLatin1(book));
        QStringList listed = Column(f->VirtualTree, 0);
        listed.sort();
        QStringList stored = Texts(QString::fromLatin1(sql));
        stored.sort();
        EXPECT_EQ(listed, stored);
        EXPECT_GE(stored.size(), 2);
    }
}

// The electric conventions: delete asks only with a focused row, a refused save closes cdsDop and
// the retry writes the entry the first try opened, Ctrl+H reaches the search from the grid.
TEST_F(ElectricWasteBooks, ElectricConventions)
{
    Record({"Kabeli"});
    auto f = Open(QStringLiteral("TElectricMuftuForm"));
    CallTexts();
    // Without a focused row: no question, no call.
    f->VirtualTree->SetFocusedNode(nullptr);
    f->DelBtnClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(CallTexts().isEmpty());
    // A refused save: the message, cdsDop closed; the retry reads the same entry.
    srv.Exec("CREATE TRIGGER RefuseMufta BEFORE UPDATE ON Muftu WHEN NEW.Name = 'Отказ' BEGIN SELECT RAISE(ABORT, 'отказ'); END");
    const int before = Rows("Muftu");
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TElectricMuftuForm"));
    TRefBookDialog d(def, f.get(), 0, 0);
    d.LoadData();
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Отказ"));
    EXPECT_FALSE(d.SaveData());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Ошибка сохранения!")));
    EXPECT_FALSE(DM->cdsDop.Active());
    const int opened = d.PendingNewId();
    ASSERT_GT(opened, 0);
    SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("3СТп-10-150/240"));
    ASSERT_TRUE(d.SaveData());
    EXPECT_EQ(CallTexts(), (QStringList{"Kabeli(0,21)", QStringLiteral("Kabeli(%1,22)").arg(opened)}));
    EXPECT_EQ(d.Id, opened);
    EXPECT_EQ(Rows("Muftu"), before + 1);
    EXPECT_FALSE(DM->cdsDop.Active());
    // With a focused row: the question, then the delete.
    f->FillGrid();
    f->FocusId(opened);
    CallTexts();
    f->DelBtnClick();
    EXPECT_EQ(questions, QStringList{"Удаление текущей записи. Продолжить?"});
    EXPECT_EQ(CallTexts().value(0), QStringLiteral("Kabeli(%1,23)").arg(opened));
    // Ctrl+H from the grid puts the caret into the search box.
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    f->VirtualTree->setFocus();
    QTest::keyClick(f->VirtualTree, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(f->SearchFrame->isVisible());
    EXPECT_TRUE(f->SearchFrame->isAncestorOf(f->focusWidget()));
}

// Voltage classes: the colour cell keeps its colour on the focused row, the colour column sorts by
// the integer value, an empty voltage is stored as null and listed as 0, a lone "-" is refused
// naming the field.
TEST_F(ElectricWasteBooks, VoltageClasses)
{
    srv.Exec("DELETE FROM UClasses");
    srv.Exec("INSERT INTO UClasses (U, Color) VALUES (0.4, 16711680), (10, 255), (35, 32768)");
    auto f = Open(QStringLiteral("TElectricUClassesForm"));
    TTreeGrid *g = f->VirtualTree;
    EXPECT_EQ(Column(g, 0), (QStringList{QLocale().toString(0.4), "10", "35"}));
    f->resize(700, 300);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    TTreeNode *blue = g->TopNode(0);
    g->SetFocusedNode(blue);
    const QImage img = g->viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(g->CellRect(blue, 1).center()), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(g->CellRect(blue, 0).right() - 3, g->CellRect(blue, 0).center().y()), QColor(159, 255, 215));
    // Two clicks: descending, then ascending; red (255) before green (32768) before blue.
    emit g->header()->sectionClicked(1);
    emit g->header()->sectionClicked(1);
    EXPECT_EQ(Column(g, 0), (QStringList{"10", "35", QLocale().toString(0.4)}));
    const TRefBookDef &def = *RefBookDef(QStringLiteral("TElectricUClassesForm"));
    {
        TRefBookDialog d(def, f.get(), 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("U")), QStringLiteral("-"));
        EXPECT_FALSE(d.SaveData());
        EXPECT_EQ(messages.last(), QStringLiteral("Поле \"Напряжение, кВ\": введено не число."));
        SetText(d.Control(QStringLiteral("U")), QString());
        ASSERT_TRUE(d.SaveData());
        EXPECT_TRUE(srv.Scalar("SELECT U FROM UClasses WHERE Id = ?", {d.Id}).isNull());
        EXPECT_EQ(srv.Scalar("SELECT Color FROM UClasses WHERE Id = ?", {d.Id}).toInt(), 0xFFFFFF);
        f->FillGrid();
        EXPECT_EQ(g->Text(g->FindById(d.Id), 0), QStringLiteral("0"));
    }
}

// Unknown codes: listed as the book says, no item selected, saved as -1; empty digits-only fields
// are stored as null.
TEST_F(ElectricWasteBooks, UnknownCodesAndEmptyDigits)
{
    struct TCase
    {
        const char *book, *table, *insert, *column, *shown;
        int listColumn;
    };
    const TCase cases[] = {
        {"TElectricPotrTypesForm", "PotrElectroTypes", "INSERT INTO PotrElectroTypes (Caption, SchemaTip) VALUES ('Неизвестный', 2)",
         "SchemaTip", "Не задана", 1},
        {"TEL_TP_RemontsForm", "EL_Remonts", "INSERT INTO EL_Remonts (Kind, Cap, Tip) VALUES (0, 'Неизвестный', 2)", "Tip", "", 1},
    };
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.book);
        srv.Exec(QString::fromUtf8(k.insert));
        const int id = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM %1").arg(QLatin1String(k.table))).toInt();
        auto f = Open(QString::fromLatin1(k.book));
        ASSERT_NE(f->VirtualTree->FindById(id), nullptr);
        EXPECT_EQ(f->VirtualTree->Text(f->VirtualTree->FindById(id), k.listColumn), QString::fromUtf8(k.shown));
        TRefBookDialog d(*RefBookDef(QString::fromLatin1(k.book)), f.get(), id, 0);
        d.LoadData();
        EXPECT_EQ(static_cast<QComboBox *>(d.Control(QString::fromLatin1(k.column)))->currentIndex(), -1);
        ASSERT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(QLatin1String(k.column), QLatin1String(k.table)), {id}).toInt(), -1);
    }
    // A new consumer type saved at once stores the series scheme.
    {
        auto f = Open(QStringLiteral("TElectricPotrTypesForm"));
        TRefBookDialog d(*RefBookDef(QStringLiteral("TElectricPotrTypesForm")), f.get(), 0, 0);
        d.LoadData();
        ASSERT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar("SELECT SchemaTip FROM PotrElectroTypes WHERE Id = ?", {d.Id}).toInt(), 0);
    }
    // Wire brand without cores and load; cable without voltage.
    const std::pair<const char *, const char *> digits[] = {{"TElectricProvodaForm", "SELECT Gilu IS NULL AND I IS NULL FROM Provoda WHERE Id = ?"},
                                                             {"TElectricKabeliForm", "SELECT Un IS NULL AND Gilu IS NULL FROM Kabeli WHERE Id = ?"}};
    for (const auto &[book, sql] : digits) {
        SCOPED_TRACE(book);
        auto f = Open(QString::fromLatin1(book));
        TRefBookDialog d(*RefBookDef(QString::fromLatin1(book)), f.get(), 0, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("Caption")), QStringLiteral("Без данных"));
        ASSERT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar(QString::fromLatin1(sql), {d.Id}).toInt(), 1);
    }
}

// The repair kinds' list modes by type filter, as the repair records read them: -1 both types,
// 0 or 1 one type, each dictionary its own rows.
TEST_F(ElectricWasteBooks, RepairKindsListByTypeFilter)
{
    struct TCase
    {
        int mode, filter;
        const char *where;
    };
    const TCase cases[] = {{1, -1, "Kind = 0"}, {1, 0, "Kind = 0 AND Tip = 0"}, {1, 1, "Kind = 0 AND Tip = 1"},
                           {31, -1, "Kind = 1"}, {31, 0, "Kind = 1 AND Tip = 0"}, {31, 1, "Kind = 1 AND Tip = 1"}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.where);
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("EL_Passp_Remonts"), {0, k.filter, k.mode});
        ds.Open();
        QStringList listed;
        for (ds.First(); !ds.Eof(); ds.Next())
            listed << ds.FieldByName(QStringLiteral("Cap")).AsString();
        ds.Close();
        listed.sort();
        QStringList stored = Texts(QStringLiteral("SELECT Cap FROM EL_Remonts WHERE %1").arg(QLatin1String(k.where)));
        stored.sort();
        EXPECT_EQ(listed, stored);
        EXPECT_FALSE(stored.isEmpty());
    }
}

// Container and waste types: "Добавить" then "Отмена" leaves no row, then "Готово" one row; a
// refused save puts the row back into editing and Cancel leaves none; the dialog's checks.
TEST_F(ElectricWasteBooks, WasteDialogsCreateFirstAndCancelRemoves)
{
    auto f = Open(QStringLiteral("TTKOTypesForm"));
    const int rows = Rows("TKO_Types");
    WithBoundDialog(f.get(), true, [](TRefBookDialog *d) {
        SetText(d->Control(QStringLiteral("Caption")), QStringLiteral("Стекло"));
        QTest::keyClick(d->Control(QStringLiteral("Caption")), Qt::Key_Escape);
    });
    EXPECT_EQ(Rows("TKO_Types"), rows);
    EXPECT_FALSE(DM->cdsDop.Active());
    // The binder writes into the row at once; the class is checked before anything is sent.
    WithBoundDialog(f.get(), true, [&](TRefBookDialog *d) {
        SetText(d->Control(QStringLiteral("Caption")), QStringLiteral("Стекло"));
        EXPECT_EQ(DM->cdsDop.FieldByName(QStringLiteral("Caption")).AsString(), QStringLiteral("Стекло"));
        static_cast<QComboBox *>(d->Control(QStringLiteral("Class")))->setCurrentIndex(-1);
        d->btnOkClick();
        EXPECT_EQ(messages.last(), QStringLiteral("Не задан класс отходов!"));
        EXPECT_EQ(d->focusWidget(), d->Control(QStringLiteral("Class")));
        static_cast<QComboBox *>(d->Control(QStringLiteral("Class")))->setCurrentIndex(3);
        d->btnOkClick();
    });
    EXPECT_EQ(Rows("TKO_Types"), rows + 1);
    EXPECT_EQ(srv.Scalar("SELECT Class FROM TKO_Types WHERE Caption = 'Стекло'").toInt(), 4);
    EXPECT_EQ(Column(f->VirtualTree, 1).count(QStringLiteral("Стекло")), 1);
    // A refused save: "Ошибка записи в БД!", the row in edit again; Cancel removes the entry.
    auto k = Open(QStringLiteral("TTKOKonteinerTypesForm"));
    const int containers = Rows("TKO_KonteinerTypes");
    srv.Exec("CREATE TRIGGER RefuseKont BEFORE UPDATE ON TKO_KonteinerTypes WHEN NEW.Caption = 'Отказ' BEGIN SELECT RAISE(ABORT, 'отказ'); END");
    WithBoundDialog(k.get(), true, [&](TRefBookDialog *d) {
        d->btnOkClick();
        EXPECT_EQ(messages.last(), QStringLiteral("Не задано наименование!"));
        EXPECT_EQ(d->focusWidget(), d->Control(QStringLiteral("Caption")));
        SetText(d->Control(QStringLiteral("Caption")), QStringLiteral("Отказ"));
        d->btnOkClick();
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Ошибка записи в БД!")));
        EXPECT_EQ(DM->cdsDop.State(), TDataSetState::dsEdit);
        EXPECT_TRUE(d->isVisible());
        d->CancelBtnClick();
    });
    EXPECT_EQ(Rows("TKO_KonteinerTypes"), containers);
}

// The waste lists: loading side and lid texts, editing needs a focused row only (also an empty
// name), a double click edits, a delete removes only the focused row; the operator's colour
// dialog opens with its colour.
TEST_F(ElectricWasteBooks, WasteListsEditAndDelete)
{
    auto k = Open(QStringLiteral("TTKOKonteinerTypesForm"));
    TTreeGrid *g = k->VirtualTree;
    const int rear = srv.Scalar("SELECT Id FROM TKO_KonteinerTypes WHERE Zagruzka = 1").toInt();
    const int side = srv.Scalar("SELECT Id FROM TKO_KonteinerTypes WHERE Zagruzka = 2").toInt();
    EXPECT_EQ(g->Text(g->FindById(rear), 7), QStringLiteral("задняя"));
    EXPECT_EQ(g->Text(g->FindById(rear), 8), QStringLiteral("+"));
    EXPECT_EQ(g->Text(g->FindById(side), 7), QStringLiteral("боковая"));
    EXPECT_EQ(g->Text(g->FindById(side), 8), QString());
    g->SetFocusedNode(nullptr);
    k->EditBtnClick();
    EXPECT_EQ(messages.last(), QStringLiteral("Не выбрана редактируемая запись!"));
    // An operator without a name can be edited; its colour dialog opens with its colour.
    srv.Exec("INSERT INTO TKO_Operators (Cap, Color) VALUES ('', 255)");
    const int unnamed = srv.Scalar("SELECT MAX(Id) FROM TKO_Operators").toInt();
    auto o = Open(QStringLiteral("TTKO_OperatorsForm"));
    o->FocusId(unnamed);
    QColor preset;
    ModalDriver dialog([&](QWidget *w) {
        dialog.guard.stop();
        auto *d = static_cast<TRefBookDialog *>(w);
        ModalDriver colours([&](QWidget *c) {
            if (auto *cd = qobject_cast<QColorDialog *>(c))
                preset = cd->currentColor();
            static_cast<QDialog *>(c)->reject();
        });
        QWidget *swatch = d->Control(QStringLiteral("Color"));
        QTest::mouseClick(swatch, Qt::LeftButton);
        SetText(d->Control(QStringLiteral("Cap")), QStringLiteral("ИП Соколов"));
        d->btnOkClick();
    });
    TTreeHitInfo hit;
    hit.Node = o->VirtualTree->FindById(unnamed);
    o->VirtualTree->OnDblClick(hit);
    EXPECT_EQ(preset, QColor(255, 0, 0));
    EXPECT_EQ(srv.Scalar("SELECT Cap FROM TKO_Operators WHERE Id = ?", {unnamed}).toString(), QStringLiteral("ИП Соколов"));
    // A delete removes the focused row only, the others keep their order.
    QStringList names = Column(o->VirtualTree, 0);
    o->FocusId(unnamed);
    o->DelBtnClick();
    names.removeOne(QStringLiteral("ИП Соколов"));
    EXPECT_EQ(Column(o->VirtualTree, 0), names);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM TKO_Operators WHERE Id = ?", {unnamed}).toInt(), 0);
}

// A bound number edit writes its number at once, null when emptied, nothing for a text that does
// not convert.
TEST_F(ElectricWasteBooks, TheBinderWritesEveryChange)
{
    TClientDataSet &ds = DM->cdsDop;
    const int id = srv.Scalar("SELECT MIN(Id) FROM TKO_KonteinerTypes").toInt();
    ds.Close();
    DM->AppServer(QStringLiteral("TKO_KonteinerTypes"), {id, 0, 3});
    ds.Open();
    ds.Edit();
    QWidget parent;
    QLineEdit volume(&parent);
    QCheckBox lid(&parent);
    TFieldBinder b(ds, &parent);
    b.Bind(&volume, QStringLiteral("Volume"), TFieldBinder::TKind::Number);
    b.Bind(&lid, QStringLiteral("HazLid"));
    EXPECT_EQ(volume.text(), QLocale().toString(1.1));
    volume.setText(QLocale().toString(2.5));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Volume")).AsFloat(), 2.5);
    volume.setText(QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Volume")).AsFloat(), 2.5);
    volume.clear();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Volume")).IsNull());
    lid.setChecked(!lid.isChecked());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("HazLid")).AsBoolean(), lid.isChecked());
    ds.Cancel();
    ds.Close();
}

// Masters: the filter against the server's list, the department reset by a branch change, a key
// above 2^31 sent as its decimal text and stored whole.
TEST_F(ElectricWasteBooks, MastersFilterAndKeys)
{
    Record({"ZOZU"});
    TMastersForm f(nullptr);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.BranchCB->itemText(0), QStringLiteral("Не задано"));
    struct TCase
    {
        const char *branch, *department, *where;
    };
    const TCase cases[] = {{"Не задано", "Не задано", "1"},
                           {"Северный филиал", "Не задано", "Branch = 1001"},
                           {"Южный филиал", "Участок электросетей", "Department = 5000000001"},
                           {"Северный филиал", "Котельная №1", "Department = 100102"}};
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.where);
        f.BranchCB->setCurrentIndex(f.BranchCB->findText(QString::fromUtf8(k.branch)));
        f.DepartmentCB->setCurrentIndex(f.DepartmentCB->findText(QString::fromUtf8(k.department)));
        ASSERT_GE(f.DepartmentCB->currentIndex(), 0);
        f.RefreshBtnClick();
        QStringList listed = Column(f.VirtualTree, 0);
        QStringList stored = Texts(QStringLiteral("SELECT FIO FROM Masters WHERE %1").arg(QLatin1String(k.where)));
        listed.sort();
        stored.sort();
        EXPECT_EQ(listed, stored);
    }
    EXPECT_TRUE(CallTexts().contains(QStringLiteral("ZOZU(5000000000,,2)")));
    // A new master in the southern branch; the branch changed to the northern resets the
    // department, which is stored as 0.
    {
        TEditMastersForm d(&f, 0);
        d.LoadData();
        SetText(d.Control(QStringLiteral("FIO")), QStringLiteral("Лосев Г. Р."));
        d.BranchCB->setCurrentIndex(d.BranchCB->findText(QStringLiteral("Южный филиал")));
        d.DepartmentCB->setCurrentIndex(d.DepartmentCB->findText(QStringLiteral("Участок водоотведения")));
        ASSERT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar("SELECT Branch FROM Masters WHERE Id = ?", {d.Id}).toLongLong(), 5000000000LL);
        EXPECT_EQ(srv.Scalar("SELECT Department FROM Masters WHERE Id = ?", {d.Id}).toLongLong(), 5000000002LL);
        TEditMastersForm e(&f, d.Id);
        e.LoadData();
        EXPECT_EQ(e.BranchCB->currentText(), QStringLiteral("Южный филиал"));
        EXPECT_EQ(e.DepartmentCB->currentText(), QStringLiteral("Участок водоотведения"));
        e.BranchCB->setCurrentIndex(e.BranchCB->findText(QStringLiteral("Северный филиал")));
        EXPECT_EQ(e.DepartmentCB->currentText(), QStringLiteral("Не задано"));
        ASSERT_TRUE(e.SaveData());
        EXPECT_EQ(srv.Scalar("SELECT Branch FROM Masters WHERE Id = ?", {d.Id}).toLongLong(), 1001);
        EXPECT_EQ(srv.Scalar("SELECT Department FROM Masters WHERE Id = ?", {d.Id}).toLongLong(), 0);
    }
}
} // namespace
