// Selection by conditions from the main window: "Данные" -> "Отчеты и запросы" -> "Выборка
// элементов"; a condition built from the field tree, the operator buttons and typing, the run over
// the checked contours against the stand-in server, the found elements selected on the
// schematic, the table written to a workbook, a template saved and loaded back; saved sets of
// the selection and of the markers; search; the one-line schemes.
#include "ScenarioKit.h"
#include "TreeGridDriver.h"
#include "db/SqlDb.h"
#include "TypeText.h"
#include "WorkbookReadBack.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QTemporaryDir>
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "model/SchemObjectsArr.h"
#include "schematic/NewSearch.h"
#include "schematic/OneLineSchems.h"
#include "schematic/SelectionSets.h"
#include "schematic/VLQueryWhere.h"
#include "schematic/Vuborka.h"
#include "ModalDriver.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportPreview.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "shell/settings/VLSettings.h"
#include "model/VLMarkerObject.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include <QApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using Scenario = TScenario;

void ClickRadio(QRadioButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

TTreeNode *NodeWithCode(TTreeGrid *Tree, const QString &Cod)
{
    for (TTreeNode *n : Tree->Nodes())
        if (n->Checkable && Tree->Text(n, 1) == Cod)
            return n;
    return nullptr;
}

// A page of a page control chosen by a click on its tab.
void ShowPage(QTabWidget *Pages, int Index)
{
    QTest::mouseClick(Pages->tabBar(), Qt::LeftButton, {}, Pages->tabBar()->tabRect(Index).center());
}


} // namespace

TEST_F(Scenario, ChambersFoundByAConditionAreSelectedAndTheTemplateComesBack)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Выборка элементов")));
    Idle(50);
    auto *w = qobject_cast<TVuborkaForm *>(WindowCaptioned(QStringLiteral("Выборка элементов")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(SchemDragElem.Active);
    EXPECT_FALSE(w->NetworkEdit->text().isEmpty());
    const int chambers = w->ObjTypesCB->findData(3);
    ASSERT_GE(chambers, 0);
    w->ObjTypesCB->setCurrentIndex(chambers);
    ASSERT_NE(w->MetaElement, nullptr);

    // No rows to print yet.
    ShowPage(w->PageControl, 2);
    ASSERT_TRUE(w->PrintBtn->isEnabled());
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
    messages.clear();

    // Nothing written yet.
    ShowPage(w->PageControl, 1);
    QTest::mouseClick(w->QueryBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не задано условие выборки!")});
    messages.clear();

    // "[Длина]" by a double click on the field, ">" by its button, "2" typed.
    ShowPage(w->PageControl, 0);
    TTreeNode *length = NodeWithCode(w->AllFieldsVST, QStringLiteral("Длина"));
    ASSERT_NE(length, nullptr);
    DoubleClickNode(w->AllFieldsVST, length);
    EXPECT_TRUE(length->Checked);
    QTest::mouseClick(w->QueryWhereFrame->Op2Btn, Qt::LeftButton);
    TypeText(w->QueryWhereFrame->WhereEdit, QStringLiteral("2"));
    EXPECT_EQ(w->QueryWhereFrame->Query(), QStringLiteral("[Длина]>2"));

    // The contour area: none checked, then all.
    ShowPage(w->PageControl, 1);
    ClickRadio(w->KonturRB);
    QTest::mouseClick(w->UncheckAllKontursBtn, Qt::LeftButton);
    QTest::mouseClick(w->QueryBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет выбранных контуров!")});
    messages.clear();
    QTest::mouseClick(w->CheckAllKontursBtn, Qt::LeftButton);
    QTest::mouseClick(w->QueryBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->PageControl->currentIndex(), 2);
    const int expected = Server()
                             .Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN TkInfo t ON t.IdObject = s.IdObject AND t.Id = s.Id "
                                                    "WHERE s.IdObject = 1 AND s.Tip = 3 AND s.IdNetwork = 1 AND t.Dlina > 2 "
                                                    "AND s.IdKontur IN (SELECT Id FROM Konturs WHERE IdObject = 1)"))
                             .toInt();
    ASSERT_GT(expected, 0);
    ASSERT_EQ(w->ResultsVST->TopCount(), expected);
    EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("Всего элементов: %1").arg(expected));
    EXPECT_EQ(w->PrintBtn->toolTip(), QStringLiteral("Распечатать данные"));
    // "Распечатать данные": a landscape report of the table in the preview, a line per element
    // under the columns' captions, no ids.
    {
        QStringList seen;
        int orientation = -1, pages = 0;
        ModalDriver driver([&](QWidget *dlg) {
            if (auto *f = qobject_cast<TReportPreviewForm *>(dlg)) {
                orientation = f->Report()->Orientation();
                pages = f->Report()->pagesCount();
                for (int p = 0; p < pages; ++p)
                    for (const auto &b : f->Report()->GetPage(p)->bands)
                        for (const auto &o : b->objects)
                            if (auto *t = dynamic_cast<TReportTextObject *>(o.get()))
                                seen << t->Text();
            }
            dlg->close();
        });
        QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(orientation, 1);
        EXPECT_GE(pages, 1);
        EXPECT_TRUE(seen.contains(QStringLiteral("Результаты выборки")));
        EXPECT_TRUE(seen.contains(QStringLiteral("Страница: 1"))) << seen.join(QLatin1Char('|')).toStdString();
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(seen.contains(w->ResultsVST->Column(c).Caption)) << c;
        for (TTreeNode *n : w->ResultsVST->Nodes()) {
            EXPECT_TRUE(seen.contains(w->ResultsVST->Text(n, 0).trimmed())) << n->Id;
            EXPECT_TRUE(seen.contains(w->ResultsVST->Text(n, 1).trimmed())) << n->Id;
            EXPECT_FALSE(seen.contains(QString::number(n->Id)) && w->ResultsVST->Text(n, 0).trimmed() != QString::number(n->Id))
                << "no id column";
        }
    }
    ASSERT_EQ(w->ResultsVST->ColumnCount(), 2);
    EXPECT_EQ(w->ResultsVST->Column(1).Caption, w->MetaElement->GetFieldByCod(QStringLiteral("Длина")).Cap);

    // Every row checked and selected on the schematic.
    QTest::mouseClick(w->CheckAllBtn, Qt::LeftButton);
    QTest::mouseClick(w->SelectBtn, Qt::LeftButton);
    for (TTreeNode *n : w->ResultsVST->Nodes())
        EXPECT_TRUE(ObjectsManadger->IsElemSelected(n->Id, 3)) << n->Id;

    // The table written to a workbook (the file dialog answered) and read back by openpyxl: the
    // captions, then a row per element, no id column and no shading.
    if (HasSystemPythonModule("openpyxl")) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Выборка.xlsx"));
        AskExcelFileName = [&](QWidget *, const QString &) { return file; };
        QTest::mouseClick(w->ExcelBtn, Qt::LeftButton);
        AskExcelFileName = nullptr;
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        QString error;
        const auto sheet = ReadBackWorkbook(file, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(sheet->value({0, 0}).Value, QVariant(w->ResultsVST->Column(0).Caption));
        EXPECT_EQ(sheet->value({0, 1}).Value, QVariant(w->ResultsVST->Column(1).Caption));
        int row = 1;
        for (TTreeNode *n : w->ResultsVST->Nodes()) {
            EXPECT_EQ(sheet->value({row, 0}).Value.toString(), w->ResultsVST->Text(n, 0).trimmed()) << row;
            EXPECT_NEAR(sheet->value({row, 1}).Value.toDouble(), w->ResultsVST->Text(n, 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 1e-9)
                << row;
            ++row;
        }
        for (auto it = sheet->cbegin(); it != sheet->cend(); ++it) {
            EXPECT_LT(it.key().first, expected + 1) << "a row per element";
            EXPECT_LT(it.key().second, 2) << "no id column";
            EXPECT_TRUE(it->Fill.isEmpty()) << "no shading";
        }
    } else {
        ADD_FAILURE() << "python3-openpyxl is not installed";
    }

    // "По выделенным": the same rows again, as they are selected.
    ShowPage(w->PageControl, 1);
    QTest::mouseClick(w->BySelectedBtn, Qt::LeftButton);
    QTest::mouseClick(w->QueryBtn, Qt::LeftButton);
    EXPECT_EQ(w->ResultsVST->TopCount(), expected);
    QTest::mouseClick(w->BySelectedBtn, Qt::LeftButton);

    // A word the language does not know is refused before anything is sent.
    w->QueryWhereFrame->SetQuery(QStringLiteral("[Длина] > 2 OR 1=1"));
    ShowPage(w->PageControl, 1);
    QTest::mouseClick(w->QueryBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка преобразования выражения!")});
    messages.clear();
    w->QueryWhereFrame->SetQuery(QStringLiteral("[Длина]>2"));

    // A template saved under a typed name, read back with its condition and fields.
    w->ShablonCB->setFocus();
    w->ShablonCB->lineEdit()->selectAll();
    TypeText(w->ShablonCB->lineEdit(), QStringLiteral("Длинные камеры"));
    QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Шаблон запроса успешно сохранен!")});
    const QString params = Server().Scalar(QStringLiteral("SELECT Params FROM VuborkaShablons WHERE Caption = 'Длинные камеры'")).toString();
    EXPECT_EQ(params, QStringLiteral("{\"Cods\":[{\"Cod\":\"Код\"},{\"Cod\":\"Длина\"}],\"Where\":\"[Длина]>2\"}"));
    EXPECT_EQ(w->ShablonCB->currentText(), QStringLiteral("Длинные камеры"));
    w->QueryWhereFrame->SetQuery(QString());
    w->AllFieldsVST->SetChecked(length, false);
    QTest::mouseClick(w->LoadBtn, Qt::LeftButton);
    EXPECT_EQ(w->QueryWhereFrame->Query(), QStringLiteral("[Длина]>2"));
    EXPECT_TRUE(length->Checked);
    EXPECT_TRUE(NodeWithCode(w->AllFieldsVST, QStringLiteral("Код"))->Checked);

    w->close();
    Idle(20);
    EXPECT_FALSE(SchemDragElem.Active);
}

// "Схема" -> "Выделение" -> "Наборы": the selected chamber kept as a set, named in the list, and
// selected again beside another one; adding with nothing selected and deleting without a
// focused entry store and delete nothing.
TEST_F(Scenario, ASelectionSetIsKeptNamedAndAppliedAgain)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *sel = RibbonButton(QStringLiteral("Схема"), QStringLiteral("Выделение"));
    ASSERT_NE(sel, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Наборы"));
        menu.poll.start();
        sel->showMenu();
        ASSERT_TRUE(menu.Seen);
    }
    Idle(50);
    auto *w = qobject_cast<TSelectionSetsForm *>(WindowCaptioned(QStringLiteral("Набор выделения")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ApplyBtn->text(), QStringLiteral("Выделить"));
    EXPECT_EQ(w->DeleteBtn->toolTip(), QStringLiteral("Удалиьт выбранный набор"));
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSets")).toInt();
    ObjectsManadger->CancelObjSelection();
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет выделенных элементов!")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSets")).toInt(), before);
    messages.clear();

    TSchemObjectsArr *chambers = ObjectsManadger->Objects(obTKam);
    ASSERT_NE(chambers, nullptr);
    ASSERT_GE(chambers->Count(), 2);
    TSchemObject *a = (*chambers)[0], *b = (*chambers)[1];
    a->Select(false);
    const int listed = w->RecordsVST->TopCount();
    EXPECT_EQ(listed, Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSets WHERE IdUser = 1 AND Kind = 0")).toInt());
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->RecordsVST->TopCount(), listed + 1);
    TTreeNode *entry = w->RecordsVST->FocusedNode();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Id, Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM ElemsSets")).toInt());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Elems FROM ElemsSets WHERE Id = ?"), {entry->Id}).toString(),
              QStringLiteral("{\"Elems\":[{\"Id\":%1,\"Tip\":3}]}").arg(a->Id()));

    // The name typed into the list is stored.
    ASSERT_TRUE(w->RecordsVST->EditNode(entry, 0));
    auto *editor = w->RecordsVST->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, QStringLiteral("Камеры у котельной"));
    QTest::keyClick(editor, Qt::Key_Return);
    Idle(20); // the editor commits from a queued call
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->RecordsVST->Text(entry, 0), QStringLiteral("Камеры у котельной"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM ElemsSets WHERE Id = ?"), {entry->Id}).toString(),
              QStringLiteral("Камеры у котельной"));

    // Applied while another chamber is selected: both are.
    ObjectsManadger->CancelObjSelection();
    b->Select(false);
    w->RecordsVST->SetFocusedNode(w->RecordsVST->FindById(entry->Id));
    QTest::mouseClick(w->ApplyBtn, Qt::LeftButton);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());

    // Deleting without a focused entry asks and deletes nothing; with it, the set goes.
    w->RecordsVST->SetFocusedNode(nullptr);
    answer = true;
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSets")).toInt(), before + 1);
    w->RecordsVST->SetFocusedNode(w->RecordsVST->FindById(entry->Id));
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSets")).toInt(), before);
    EXPECT_EQ(w->RecordsVST->TopCount(), listed);
    w->close();
}

// "Схема" -> "Маркеры": a symbol chosen by "Задать символ", two chambers marked in the marker mode
// (Ctrl+M, then Ctrl and the right button on each) and kept by "Наборы" as a marker set; with
// every marker off, "Отметить" puts both back on the schematic, and again adds none twice.
TEST_F(Scenario, AMarkerSetPutsItsMarkersBackOnce)
{
    const int symbol = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Symbols")).toInt();
    ASSERT_GT(symbol, 0);
    MainHooks.SelectMarkerSymbol = [&](QWidget *, int) { return symbol; };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TVLMarkersManadger &markers = ObjectsManadger->MarkersManadger;
    QToolButton *marker = RibbonButton(QStringLiteral("Схема"), QStringLiteral("Маркеры"));
    ASSERT_NE(marker, nullptr);
    auto choose = [&](const QString &item) {
        TMenuDriver menu(item);
        menu.poll.start();
        marker->showMenu();
        EXPECT_TRUE(menu.Seen) << item.toStdString();
        menu.Wait();
    };
    choose(QStringLiteral("Задать символ"));
    ASSERT_NE(markers.ActiveSymbol, nullptr);

    // Two chambers well inside the drawing box, marked by the user (once the menu is gone: an
    // open popup takes the keys).
    ASSERT_TRUE(Until([] { return !QApplication::activePopupWidget(); }));
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(Until([] { return SchemState.Has(mdMarker); }));
    TSchemObjectsArr *chambers = ObjectsManadger->Objects(obTKam);
    ASSERT_NE(chambers, nullptr);
    const QRect inside = Box()->rect().adjusted(40, 40, -40, -40);
    QVector<TSchemObject *> marked;
    for (int i = 0; i < chambers->Count() && marked.size() < 2; ++i) {
        TSchemObject *o = (*chambers)[i];
        const QPoint at = ScreenOf(o);
        if (inside.contains(at) && (marked.isEmpty() || (ScreenOf(marked[0]) - at).manhattanLength() > 60))
            marked << o;
    }
    ASSERT_EQ(marked.size(), 2);
    for (TSchemObject *o : marked)
        Click(ScreenOf(o), Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(markers.markers.size(), 2u);
    for (TSchemObject *o : marked)
        EXPECT_NE(markers.GetByElem(o->Id()), nullptr) << o->Id();
    const QString kept = markers.ToJSON();

    // Kept as a set of the user's marker sets.
    choose(QStringLiteral("Наборы"));
    auto *w = qobject_cast<TSelectionSetsForm *>(WindowCaptioned(QStringLiteral("Набор маркеров")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ApplyBtn->text(), QStringLiteral("Отметить"));
    const int listed = w->RecordsVST->TopCount();
    QTest::mouseClick(w->AddBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->RecordsVST->TopCount(), listed + 1);
    TTreeNode *entry = w->RecordsVST->FocusedNode();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Elems FROM ElemsSets WHERE Id = ? AND Kind = 1"), {entry->Id}).toString(), kept);

    // Every marker off: the chambers' places change when the set puts the markers back.
    choose(QStringLiteral("Отключить все"));
    ASSERT_TRUE(markers.markers.empty());
    const QImage off = BoxImage();
    w->RecordsVST->SetFocusedNode(w->RecordsVST->FindById(entry->Id));
    QTest::mouseClick(w->ApplyBtn, Qt::LeftButton);
    EXPECT_EQ(markers.markers.size(), 2u);
    const QImage on = BoxImage();
    for (TSchemObject *o : marked) {
        int changed = 0;
        const QPoint c = ScreenOf(o);
        for (int dx = -20; dx <= 20; ++dx)
            for (int dy = -20; dy <= 20; ++dy) {
                const QPoint p = c + QPoint(dx, dy);
                changed += on.rect().contains(p) && on.pixel(p) != off.pixel(p);
            }
        EXPECT_GT(changed, 0) << "the marker of " << o->Id() << " is drawn";
    }
    QTest::mouseClick(w->ApplyBtn, Qt::LeftButton);
    EXPECT_EQ(markers.markers.size(), 2u);
    EXPECT_EQ(markers.ToJSON(), kept);
    w->close();
}

// "Схема" -> "Поиск" (Ctrl+F): chambers found by a part of their name in all contours, Enter
// runs the search, Esc hides the window; the next opening chooses the type searched last.
TEST_F(Scenario, ChambersAreFoundByAPartOfTheirName)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Поиск")));
    Idle(50);
    auto *w = qobject_cast<TNewSearchForm *>(WindowCaptioned(QStringLiteral("Найти на схеме")));
    ASSERT_NE(w, nullptr);
    const int chambers = w->ElemTypeCB->findData(3);
    ASSERT_GE(chambers, 0);
    w->ElemTypeCB->setCurrentIndex(chambers);
    ClickRadio(w->AllKontursRB);
    w->TextEdit->setFocus();
    TypeText(w->TextEdit, QStringLiteral("ТК-"));
    QTest::keyClick(w->TextEdit, Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int expected = Server()
                             .Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 3 AND COALESCE(IdNetwork, 0) IN (0, 1) "
                                                    "AND Cod LIKE '%ТК-%' AND (IdKontur IN (SELECT Id FROM Konturs WHERE IdObject = 1) "
                                                    "OR COALESCE(IdKontur, 0) = 0)"))
                             .toInt();
    ASSERT_GT(expected, 0);
    EXPECT_EQ(w->ResultVST->TopCount(), expected);
    EXPECT_EQ(ParamSet.LastSearched, 3);
    // The address mode without a house asks the server nothing and lists nothing.
    ClickRadio(w->ByAddressRB);
    EXPECT_EQ(w->TextEdit->text(), QStringLiteral("Не указан"));
    QTest::mouseClick(w->FindBtn, Qt::LeftButton);
    EXPECT_EQ(w->ResultVST->TopCount(), 0);
    QTest::keyClick(w, Qt::Key_Escape);
    Idle(20);
    EXPECT_FALSE(w->isVisible());
    w->ElemTypeCB->setCurrentIndex(0);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Поиск")));
    Idle(20);
    EXPECT_EQ(WindowCaptioned(QStringLiteral("Найти на схеме")), w);
    EXPECT_EQ(w->ElemTypeCB->currentData().toInt(), 3);
    w->close();
}

// "Электроснабжение" -> "Схемы" on an electric network: the schemes as a tree (a nested one under
// its scheme, an orphan and a cycle left out), the first header click sorting descending, the
// substation and one-line kinds opened, a blank name refused and a name with leading blanks
// stored as typed, the node renamed in place.
TEST_F(Scenario, OneLineSchemesAreListedOpenedAndRenamed)
{
    Server().Run([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO NetworkTypes (Id, Caption, IdBase, InGlobal) VALUES (9, 'Электрическая сеть', 5, 1)");
        e.Db().Exec("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (1, 9)");
        e.Db().Exec("UPDATE Users SET Params = replace(Params, '\"WorkSpace_LastNetwork\":1', '\"WorkSpace_LastNetwork\":9')");
        e.Db().Exec("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption, IdFrom, IdNetwork) VALUES "
                    "(1, 501, -501, 'Схема А', 0, 9), (1, 502, -502, 'Схема Б', 501, 9), (1, 503, 777777, 'ТП-1', 0, 9), "
                    "(1, 504, -504, 'Сирота', 999, 9), (1, 505, -505, 'Круг 1', 506, 9), (1, 506, -506, 'Круг 2', 505, 9)");
    });
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Электроснабжение"), QStringLiteral("Схемы")));
    Idle(50);
    auto *w = qobject_cast<TOneLineSchemsForm *>(WindowCaptioned(QStringLiteral("Однолинейные схемы")));
    ASSERT_NE(w, nullptr);
    TTreeGrid *tree = w->SchemsVST;
    ASSERT_EQ(tree->TopCount(), 2);
    EXPECT_EQ(tree->Text(tree->TopNode(0), 0), QStringLiteral("Схема А"));
    ASSERT_EQ(tree->TopNode(0)->ChildCount(), 1);
    EXPECT_EQ(tree->Text(tree->TopNode(0)->Child(0), 0), QStringLiteral("Схема Б"));
    EXPECT_EQ(tree->Nodes().size(), 3);
    // The first header click sorts descending.
    QHeaderView *header = tree->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, header->height() / 2));
    EXPECT_EQ(tree->Text(tree->TopNode(0), 0), QStringLiteral("ТП-1"));

    struct TOpened
    {
        bool Substation;
        int IdParent, Id;
    };
    QVector<TOpened> opened;
    OneLineSchemLinks.Open = [&](QWidget *, bool Substation, int IdParent, const QString &, int Id) { opened.push_back({Substation, IdParent, Id}); };
    tree->SetFocusedNode(tree->FindById(503));
    QTest::mouseClick(w->SelectBtn, Qt::LeftButton);
    tree->SetFocusedNode(tree->FindById(502));
    QTest::mouseClick(w->SelectBtn, Qt::LeftButton);
    OneLineSchemLinks = TOneLineSchemLinks{};
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].Substation);
    EXPECT_EQ(opened[0].IdParent, 777777);
    EXPECT_FALSE(opened[1].Substation);
    EXPECT_EQ(opened[1].Id, 502);

    // "Редактировать": a blank name is refused, the dialog stays; leading blanks are kept.
    tree->SetFocusedNode(tree->FindById(501));
    bool refused = false;
    ModalDriver driver([&](QWidget *d) {
        auto *f = qobject_cast<TOneLineSchemEditForm *>(d);
        if (!f) {
            d->close();
            return;
        }
        EXPECT_EQ(f->CaptionEdit->text(), QStringLiteral("Схема А"));
        f->CaptionEdit->setText(QStringLiteral("   "));
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        refused = f->isVisible() && messages == QStringList{QStringLiteral("Не задано наименование!")};
        f->CaptionEdit->setText(QStringLiteral("  Схема А1"));
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->EditBtn, Qt::LeftButton);
    EXPECT_FALSE(driver.timedOut) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(refused);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM ElemSchems WHERE IdObject = 1 AND Id = 501")).toString(),
              QStringLiteral("  Схема А1"));
    EXPECT_EQ(tree->Text(tree->FindById(501), 0), QStringLiteral("  Схема А1"));
    EXPECT_EQ(tree->TopNode(0)->Id, 503) << "a rename does not sort again";
    w->close();
}
