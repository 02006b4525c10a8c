// Thematic maps as the user meets them: "Вид" -> "Тематические карты" opens the list of maps,
// "Добавить" -> "Стиль", "Символ" or "Круговая диаграмма" an editor, "Готово" stores the map; the button's drop-down switches
// a map on and off and "Обновить" reloads it; "Удаление" drops a map from the server and the
// drop-down.
#include "ScenarioKit.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ColorPick.h"
#include "platform/Ribbon.h"
#include "styles/SchemObjectsStyle.h"
#include "platform/TreeGrid.h"
#include "schematic/VLFormulaPage.h"
#include "schematic/VLMetaFieldsTree.h"
#include "shell/settings/VLSettings.h"
#include "thememaps/VLThemeMapManadger.h"
#include "thememaps/forms/GetDictionaryValue.h"
#include "thememaps/forms/ThemeMapEditBase.h"
#include "thememaps/forms/VLThemeMaps.h"
#include <QColorDialog>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

using Scenario = TScenario;

namespace {

const QColor kMagenta(255, 0, 255);

// Chooses an item of the drop-down of "Вид" -> "Тематические карты"; the items seen.
QStringList ChooseFromDropDown(TScenario &t, const QString &caption)
{
    t.SelectTab(QStringLiteral("Вид"));
    QToolButton *b = t.RibbonButton(QStringLiteral("Вид"), QStringLiteral("Тематические карты"), QStringLiteral("Тематические карты"));
    EXPECT_NE(b, nullptr);
    if (!b || !b->menu())
        return {};
    // A group collapsed for lack of room opens first, as the user opens it.
    TRibbonGroup *g = t.RibbonGroup(QStringLiteral("Вид"), QStringLiteral("Тематические карты"));
    if (g && g->IsCollapsed()) {
        QTest::mouseClick(g->CollapsedButton(), Qt::LeftButton);
        TScenario::Idle(10);
    }
    TMenuDriver menu(caption);
    menu.poll.start();
    b->showMenu();
    menu.Wait();
    EXPECT_TRUE(menu.Seen);
    return menu.Items;
}

// The loaded elements of a type.
std::vector<TSchemObject *> AllOf(TObjType t)
{
    std::vector<TSchemObject *> out;
    if (TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(t) : nullptr)
        for (int i = 0; i < a->Count(); ++i)
            if (TSchemObject *o = a->Elements(i))
                out.push_back(o);
    return out;
}

TThemeMap *MapCaptioned(const QString &caption)
{
    if (TThemeMapManadger *m = MainThemeMapManadger())
        for (const auto &x : m->themeMaps)
            if (x->fCaption == caption)
                return x.get();
    return nullptr;
}

// The group row of the pipes' maps in the list.
TTreeNode *PipesGroup(TThemeMapsForm *list)
{
    for (int i = 0; i < list->ThemeMapsVST->TopCount(); ++i)
        if (list->Rows.at(size_t(list->ThemeMapsVST->TopNode(i)->Id)).ObjType == 2)
            return list->ThemeMapsVST->TopNode(i);
    return nullptr;
}

// A field of the editor's tree clicked (twice: double-clicked); false when the tree lacks it.
bool ClickField(TEditThemeMapForm *ed, const QString &cod, bool twice = false)
{
    TMetaFieldsTree *tree = ed->AllFieldsVST;
    TTreeNode *n = tree->FieldNode(cod);
    if (!n)
        return false;
    tree->scrollTo(tree->IndexOf(n));
    const QPoint at = tree->CellRect(n, 0).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    return tree->FocusedField() && tree->FocusedField()->Cod == cod;
}

// "Добавить" -> the kind's item in the list window; the editor that opens.
TEditThemeMapForm *AddMapOfKind(TThemeMapsForm *list, const QString &kind)
{
    {
        TMenuDriver add(kind);
        add.poll.start();
        list->AddBtn->showMenu();
        EXPECT_TRUE(add.Seen);
    }
    TScenario::Idle(100);
    return OpenedThemeMapEditor();
}

TThemeMapsForm *OpenList(TScenario &t)
{
    EXPECT_TRUE(t.ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Тематические карты"), QStringLiteral("Тематические карты")));
    TScenario::Idle(100);
    return dynamic_cast<TThemeMapsForm *>(t.WindowCaptioned(QStringLiteral("Тематические карты")));
}

// The stored Params of the map with that caption.
QJsonObject StoredThemeParams(TScenario &t, const QString &caption)
{
    return QJsonDocument::fromJson(t.Server().Scalar(QStringLiteral("SELECT Params FROM ThemeMaps WHERE Caption = ?"), {caption}).toString().toUtf8()).object();
}

// Pixels within the radius of a point that differ between two pictures of the drawing box.
int Changed(const QImage &before, const QImage &after, QPoint at, int radius)
{
    int n = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (before.rect().contains(x, y))
                n += before.pixel(x, y) != after.pixel(x, y);
    return n;
}

// Pixels of exactly that colour within the radius of a point.
int OfColour(const QImage &img, QPoint at, int radius, const QColor &c)
{
    int n = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (img.rect().contains(x, y))
                n += img.pixel(x, y) == c.rgb();
    return n;
}

// A page of a page control chosen by a click on its tab.
void ShowTab(QTabWidget *pages, QWidget *page)
{
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(page)).center());
}

// The colour dialog opened by a swatch answered with that colour.
void PickColour(QToolButton *swatch, const QColor &c)
{
    ModalDriver driver([c](QWidget *w) {
        if (auto *dlg = qobject_cast<QColorDialog *>(w)) {
            dlg->setCurrentColor(c);
            dlg->accept();
        } else
            w->close();
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(driver.seen, QByteArray("QColorDialog"));
}

} // namespace

TEST_F(Scenario, AStyleMapIsMadeSwitchedOnFromTheDropDownAndDeleted)
{
    // The data of the whole object, not of the active source's net.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The user's setting "Режимы отображения по всему объекту".
    ParamSet.ObjectViewMode = true;
    // The maps read at start-up made no page of the ribbon: "Вид" is made as the user reaches it.
    const TRibbon *ribbon = form->MainMenuRibbon;
    EXPECT_FALSE(ribbon->Page(ribbon->IndexOf(QStringLiteral("Вид")))->Made());
    // The drop-down holds the demo's maps of the heating network.
    const QStringList demo = ChooseFromDropDown(*this, QString());
    EXPECT_TRUE(demo.contains(QStringLiteral("Трубопроводы по диаметру"))) << demo.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(demo.contains(QStringLiteral("Потребители: нагрузка")));

    // The list window from the button itself.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Тематические карты"), QStringLiteral("Тематические карты")));
    Idle(100);
    auto *list = dynamic_cast<TThemeMapsForm *>(WindowCaptioned(QStringLiteral("Тематические карты")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ThemeMapsVST->TopCount(), 2) << "consumers and pipes";
    EXPECT_EQ(list->ThemeMapsVST->Text(list->ThemeMapsVST->TopNode(1)->Child(0), 1), QStringLiteral("Центральное отопление"));

    // "Добавить" -> "Стиль": a new style map of pipes by supply diameter.
    {
        TMenuDriver add(QStringLiteral("Стиль"));
        add.poll.start();
        list->AddBtn->showMenu();
        ASSERT_TRUE(add.Seen);
    }
    Idle(100);
    TEditThemeMapForm *ed = OpenedThemeMapEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("Тематическая карта - стиль"));
    EXPECT_FALSE(ed->FieldPanel->isVisible()) << "no field yet";
    ed->CapEdit->setFocus();
    ed->CapEdit->insert(QStringLiteral("Трубы: мои диаметры"));
    const int pipes = ed->ObjTypesCB->findData(2);
    ASSERT_GE(pipes, 0);
    ed->ObjTypesCB->setCurrentIndex(pipes);
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Dп")));
    QTest::mouseClick(ed->AddFieldBtn, Qt::LeftButton);
    ASSERT_EQ(ed->fWorkMap->FieldsCount(), 1);
    EXPECT_FALSE(ed->FieldEdit->text().isEmpty());
    EXPECT_TRUE(ed->FieldPanel->isVisible());
    // Another field would replace it: the user is asked and says no.
    answer = false;
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Длина")));
    QTest::mouseClick(ed->AddFieldBtn, Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Все настройки для текущего поля будут утеряны. Продолжить?")});
    EXPECT_EQ(ed->fWorkMap->Field()->Cod, QStringLiteral("Dп"));
    answer = true;
    questions.clear();
    // Two ranges: up to 100 and up to 2000 mm, the second drawn magenta and thick.
    QTest::mouseClick(ed->AddRangeBtn, Qt::LeftButton);
    QTest::mouseClick(ed->AddRangeBtn, Qt::LeftButton);
    ASSERT_EQ(ed->RangesSG->rowCount(), 2);
    ed->RangesSG->item(0, 0)->setText(QStringLiteral("100"));
    ed->RangesSG->item(1, 0)->setText(QStringLiteral("2000"));
    ed->RangesSG->setCurrentCell(1, 0);
    // The colours as the colour dialog hands them to the range (the dialog itself is the
    // platform's).
    ASSERT_NE(ed->CurrRange(), nullptr);
    ed->CurrRange()->style->SetColBorder(QColorToColor(kMagenta));
    ed->CurrRange()->style->SetColFill(QColorToColor(kMagenta));
    ed->RangeWidthEdit->clear();
    QTest::keyClicks(ed->RangeWidthEdit, QStringLiteral("6"));
    ed->DefStyleUseCB->setChecked(false);
    QPointer<TEditThemeMapForm> edp(ed);
    QTest::mouseClick(ed->OkBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_TRUE(edp.isNull()) << "the editor closes after saving";

    // What the server stored.
    const QVariant id = Server().Scalar(QStringLiteral("SELECT Id FROM ThemeMaps WHERE Caption = ?"), {QStringLiteral("Трубы: мои диаметры")});
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip FROM ThemeMaps WHERE Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT ObjType FROM ThemeMaps WHERE Id = ?"), {id}).toInt(), 2);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT NetBase FROM ThemeMaps WHERE Id = ?"), {id}).toInt(), 0);
    const QJsonObject params =
        QJsonDocument::fromJson(Server().Scalar(QStringLiteral("SELECT Params FROM ThemeMaps WHERE Id = ?"), {id}).toString().toUtf8()).object();
    EXPECT_FALSE(params.value(QLatin1String("UseDefStyle")).toBool());
    const QJsonObject field = params.value(QLatin1String("Fields")).toArray().at(0).toObject();
    EXPECT_EQ(field.value(QLatin1String("Cod")).toString(), QStringLiteral("Dп"));
    EXPECT_EQ(field.value(QLatin1String("Type")).toInt(), int(tpFloat));
    const QJsonArray ranges = field.value(QLatin1String("Ranges")).toArray();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0].toObject().value(QLatin1String("v")).toDouble(), 100);
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("v")).toDouble(), 2000);
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("sColPen")).toInt(), 0xFF00FF);
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("sWidth")).toDouble(), 6);
    // The list shows it under pipes.
    auto rowOf = [list](const QString &caption) -> TTreeNode * {
        for (TTreeNode *n : list->ThemeMapsVST->Nodes())
            if (list->ThemeMapsVST->Text(n, 0) == caption)
                return n;
        return nullptr;
    };
    TTreeNode *saved = rowOf(QStringLiteral("Трубы: мои диаметры"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Parent(), PipesGroup(list));

    // Switched on from the drop-down: the demo pipes (159 mm) are drawn magenta.
    TThemeMap *map = nullptr;
    auto magentaPipe = [this]() -> TSchemObject * {
        for (TSchemObject *o : AllOf(obTruba))
            if (o->DrawingStyle() && o->DrawingStyle()->ColBorder() == QColorToColor(kMagenta)) {
                const TRealPoint c = o->CenterMass(-1);
                if (Box()->rect().adjusted(10, 10, -10, -10).contains(ScreenOf(c.X, c.Y)))
                    return o;
            }
        return nullptr;
    };
    const QImage off = BoxImage();
    const QStringList items = ChooseFromDropDown(*this, QStringLiteral("Трубы: мои диаметры"));
    EXPECT_TRUE(items.contains(QStringLiteral("Трубы: мои диаметры")));
    Idle(100);
    map = MapCaptioned(QStringLiteral("Трубы: мои диаметры"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsActive());
    TSchemObject *pipe = magentaPipe();
    ASSERT_NE(pipe, nullptr) << "a demo pipe in view takes the second range";
    const TRealPoint c = pipe->CenterMass(-1);
    const QPoint at = ScreenOf(c.X, c.Y);
    // What the user sees around the pipe: other than before while the map is on.
    auto changed = [&](const QImage &now) {
        int n = 0;
        for (int y = at.y() - 6; y <= at.y() + 6; ++y)
            for (int x = at.x() - 6; x <= at.x() + 6; ++x)
                if (off.rect().contains(x, y))
                    n += off.pixel(x, y) != now.pixel(x, y);
        return n;
    };
    EXPECT_GT(changed(BoxImage()), 5);

    // "Обновить" reloads it: still on and drawn.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Обновить"), QStringLiteral("Тематические карты")));
    Idle(100);
    EXPECT_TRUE(map->IsActive());
    EXPECT_GT(changed(BoxImage()), 5);

    // Chosen again: off, the pipe has its own colour back.
    ChooseFromDropDown(*this, QStringLiteral("Трубы: мои диаметры"));
    Idle(100);
    EXPECT_FALSE(map->IsActive());
    EXPECT_EQ(changed(BoxImage()), 0);

    // On again, then deleted in the list: off, gone from the server and the drop-down.
    ChooseFromDropDown(*this, QStringLiteral("Трубы: мои диаметры"));
    Idle(100);
    ASSERT_TRUE(map->IsActive());
    TTreeNode *row = rowOf(QStringLiteral("Трубы: мои диаметры"));
    ASSERT_NE(row, nullptr);
    list->ThemeMapsVST->SetFocusedNode(row);
    QTest::mouseClick(list->DelBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_TRUE(questions.contains(QStringLiteral("Удаление текущей записи! Продолжить?"))) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Server().Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps WHERE Id = ?"), {id}).isValid());
    EXPECT_EQ(MapCaptioned(QStringLiteral("Трубы: мои диаметры")), nullptr);
    EXPECT_EQ(changed(BoxImage()), 0);
    const QStringList after = ChooseFromDropDown(*this, QString());
    EXPECT_FALSE(after.contains(QStringLiteral("Трубы: мои диаметры")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheMapsOfOthersAreListedButNeitherEditedNorDeleted)
{
    Server().Exec(QStringLiteral("INSERT INTO ThemeMaps (Caption, NetBase, ObjType, Tip, Params, IdUser, IsGlobal) "
                                 "VALUES ('Чужая карта', -1, 2, 2, '{}', 3, 1)"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Тематические карты"), QStringLiteral("Тематические карты")));
    Idle(100);
    auto *list = dynamic_cast<TThemeMapsForm *>(WindowCaptioned(QStringLiteral("Тематические карты")));
    ASSERT_NE(list, nullptr);
    TTreeNode *row = nullptr;
    for (TTreeNode *n : list->ThemeMapsVST->Nodes())
        if (list->ThemeMapsVST->Text(n, 0) == QStringLiteral("Чужая карта"))
            row = n;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list->ThemeMapsVST->Text(row, 1), QStringLiteral("Все"));
    EXPECT_EQ(list->ThemeMapsVST->Text(row, 2), QStringLiteral("Столбиковая диаграмма"));
    EXPECT_EQ(list->ThemeMapsVST->Text(row, 3), QStringLiteral("*"));
    list->ThemeMapsVST->SetFocusedNode(row);
    QTest::keyClick(list->ThemeMapsVST, Qt::Key_Return);
    QTest::mouseClick(list->DelBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Нельзя редактировать тематическую карту, созданную другим пользователем!"),
                                     QStringLiteral("Нельзя удалить тематическую карту, созданную другим пользователем!")}));
    EXPECT_EQ(OpenedThemeMapEditor(), nullptr);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Server().Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps WHERE Caption = 'Чужая карта'")).isValid());
    // Sorting by "Тип" both ways reverses the pipes' maps.
    auto firstPipeMap = [list] {
        TTreeNode *g = PipesGroup(list);
        return g && g->ChildCount() > 0 ? list->ThemeMapsVST->Text(g->Child(0), 2) : QString();
    };
    list->ThemeMapsVST->SortTree(2, Qt::AscendingOrder);
    const QString firstUp = firstPipeMap();
    list->ThemeMapsVST->SortTree(2, Qt::DescendingOrder);
    const QString firstDown = firstPipeMap();
    EXPECT_EQ(firstUp, QStringLiteral("Стиль"));
    EXPECT_EQ(firstDown, QStringLiteral("Круговая диаграмма"));
}

TEST_F(Scenario, ASymbolMapOverAReferenceBookMarksTheChambersOfThePickedKind)
{
    // Two kinds of chamber in the reference book; even chambers are of the first.
    Server().Exec(QStringLiteral("DELETE FROM TKTypes"));
    Server().Exec(QStringLiteral("INSERT INTO TKTypes (Id, Caption) VALUES (1, 'Камера'), (2, 'Колодец'), (3, 'Павильон')"));
    Server().Exec(QStringLiteral("UPDATE TkInfo SET IdType = CASE WHEN Id % 2 = 0 THEN 1 ELSE 2 END"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.ObjectViewMode = true;
    TThemeMapsForm *list = OpenList(*this);
    ASSERT_NE(list, nullptr);
    TEditThemeMapForm *ed = AddMapOfKind(list, QStringLiteral("Символ"));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("Тематическая карта - символ"));
    ed->CapEdit->setFocus();
    ed->CapEdit->insert(QStringLiteral("Камеры по типу"));
    const int chambers = ed->ObjTypesCB->findData(3);
    ASSERT_GE(chambers, 0);
    ed->ObjTypesCB->setCurrentIndex(chambers);
    // The chamber's kind, a reference-book field, chosen by a double click.
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Тип"), true));
    ASSERT_EQ(ed->fWorkMap->FieldsCount(), 1);
    EXPECT_EQ(ed->fWorkMap->Field()->fType, tpDirectory);
    EXPECT_EQ(ed->RangesSG->rowCount(), 0);
    // "Добавить диапазон" opens the picker: the two first kinds ticked, the book's order kept.
    {
        QStringList shown;
        ModalDriver driver([&shown](QWidget *w) {
            auto *p = dynamic_cast<TGetDictionaryValueForm *>(w);
            if (!p) {
                w->close();
                return;
            }
            for (int i = 0; i < p->ValuesLB->count(); ++i)
                shown << p->ValuesLB->item(i)->text();
            for (int row : {1, 0}) {
                const QRect r = p->ValuesLB->visualItemRect(p->ValuesLB->item(row));
                QTest::mouseClick(p->ValuesLB->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
            }
            QTest::mouseClick(p->AddValueBtn, Qt::LeftButton);
        });
        QTest::mouseClick(ed->AddRangeBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Камера"), QStringLiteral("Колодец"), QStringLiteral("Павильон")}));
    }
    ASSERT_EQ(ed->RangesSG->rowCount(), 2);
    EXPECT_EQ(ed->RangesSG->item(0, 0)->text(), QStringLiteral("Камера"));
    EXPECT_EQ(ed->RangesSG->item(1, 0)->text(), QStringLiteral("Колодец"));
    // The first kind gets the north arrow, three times its size; the second no symbol.
    ed->RangesSG->setCurrentCell(0, 0);
    ASSERT_GE(ed->RangeSymbolCB->count(), 2);
    ed->RangeSymbolCB->setFocus();
    QTest::keyClick(ed->RangeSymbolCB, Qt::Key_Down);
    EXPECT_EQ(ed->RangeSymbolCB->currentText(), QStringLiteral("Север"));
    ed->RangeSymbolKoefEdit->clear();
    QTest::keyClicks(ed->RangeSymbolKoefEdit, QStringLiteral("3"));
    const int north = ed->RangeSymbolCB->currentData().toInt();
    QPointer<TEditThemeMapForm> edp(ed);
    QTest::mouseClick(ed->OkBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_TRUE(edp.isNull());

    // Stored: a symbol map of chambers over "Тип" with the two picked ranges.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip FROM ThemeMaps WHERE Caption = 'Камеры по типу'")).toInt(), 1);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT ObjType FROM ThemeMaps WHERE Caption = 'Камеры по типу'")).toInt(), 3);
    const QJsonObject field = StoredThemeParams(*this, QStringLiteral("Камеры по типу")).value(QLatin1String("Fields")).toArray().at(0).toObject();
    EXPECT_EQ(field.value(QLatin1String("Cod")).toString(), QStringLiteral("Тип"));
    EXPECT_EQ(field.value(QLatin1String("Type")).toInt(), int(tpDirectory));
    const QJsonArray ranges = field.value(QLatin1String("Ranges")).toArray();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0].toObject().value(QLatin1String("cap")).toString(), QStringLiteral("Камера"));
    EXPECT_EQ(ranges[0].toObject().value(QLatin1String("v")).toInt(), 1);
    EXPECT_EQ(ranges[0].toObject().value(QLatin1String("symbol")).toInt(), north);
    EXPECT_EQ(ranges[0].toObject().value(QLatin1String("symbolKoef")).toDouble(), 3);
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("cap")).toString(), QStringLiteral("Колодец"));
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("v")).toInt(), 2);
    EXPECT_EQ(ranges[1].toObject().value(QLatin1String("symbol")).toInt(), 0);

    // Switched on from the drop-down: the arrow is drawn over the chambers of the first kind only.
    const QImage off = BoxImage();
    ChooseFromDropDown(*this, QStringLiteral("Камеры по типу"));
    Idle(100);
    TThemeMap *map = MapCaptioned(QStringLiteral("Камеры по типу"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsActive());
    const QImage on = BoxImage();
    int marked = 0, plain = 0;
    for (TSchemObject *o : AllOf(obTKam)) {
        const QPoint at = ScreenOf(o);
        if (!Box()->rect().adjusted(20, 20, -20, -20).contains(at))
            continue;
        (o->Id() % 2 == 0 ? marked : plain) += 1;
        if (o->Id() % 2 == 0)
            EXPECT_GT(Changed(off, on, at, 12), 5) << "chamber " << o->Id();
    }
    EXPECT_GT(marked, 0) << "a chamber of the first kind in view";
    // Off again: the picture comes back.
    ChooseFromDropDown(*this, QStringLiteral("Камеры по типу"));
    Idle(100);
    EXPECT_FALSE(map->IsActive());
    const QImage back = BoxImage();
    for (TSchemObject *o : AllOf(obTKam))
        if (Box()->rect().adjusted(20, 20, -20, -20).contains(ScreenOf(o)))
            EXPECT_EQ(Changed(off, back, ScreenOf(o), 12), 0) << "chamber " << o->Id();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, APieChartOfPipesIsMadeFromNumericFieldsAndAFormulaAndDrawnWhenSwitchedOn)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.ObjectViewMode = true;
    TThemeMapsForm *list = OpenList(*this);
    ASSERT_NE(list, nullptr);
    TEditThemeMapForm *ed = AddMapOfKind(list, QStringLiteral("Круговая диаграмма"));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->windowTitle(), QStringLiteral("Тематическая карта - круговая диаграмма"));
    ed->CapEdit->setFocus();
    ed->CapEdit->insert(QStringLiteral("Трубы: мой круг"));
    const int pipes = ed->ObjTypesCB->findData(2);
    ASSERT_GE(pipes, 0);
    ed->ObjTypesCB->setCurrentIndex(pipes);
    // The tree offers numbers only: no reference book, no text.
    EXPECT_EQ(ed->AllFieldsVST->FieldNode(QStringLiteral("Мат")), nullptr);
    EXPECT_NE(ed->AllFieldsVST->FieldNode(QStringLiteral("Длина")), nullptr);
    for (TTreeNode *n : ed->AllFieldsVST->Nodes())
        if (const TFieldNode *f = ed->AllFieldsVST->FieldOf(n)) {
            const TMETA_Type t = MetaElements.GetField(f->ElemType, f->NetBase, f->Cod).aType;
            EXPECT_TRUE(t == tpInt || t == tpFloat) << f->Cod.toStdString();
        }
    // Length and supply diameter by double clicks, then a formula over the length.
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Длина"), true));
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Dп"), true));
    QTest::mouseClick(ed->FormulaFieldBtn, Qt::LeftButton);
    ASSERT_EQ(ed->TEFieldsVST->count(), 3);
    EXPECT_EQ(ed->TEFieldsVST->currentRow(), 2);
    ASSERT_TRUE(ed->FieldPC->isTabVisible(ed->FieldPC->indexOf(ed->FormulaTS)));
    ShowTab(ed->FieldPC, ed->FormulaTS);
    ASSERT_TRUE(ClickField(ed, QStringLiteral("Длина")));
    QTest::mouseClick(ed->FormulaTS->ParamBtn, Qt::LeftButton);
    ed->FormulaTS->FormulaEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(ed->FormulaTS->FormulaEdit, QStringLiteral("/2"));
    EXPECT_EQ(ed->FormulaTS->FormulaEdit->objectName(), QStringLiteral("FormulaMemo"));
    // Colours of the slices from the colour dialog, field by field.
    const QColor orange(255, 128, 0), azure(0, 128, 255), olive(128, 128, 0);
    const QColor colours[] = {orange, azure, olive};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(ed->TEFieldsVST->viewport(), Qt::LeftButton, {}, ed->TEFieldsVST->visualItemRect(ed->TEFieldsVST->item(i)).center());
        ASSERT_EQ(ed->TEFieldsVST->currentRow(), i);
        ShowTab(ed->FieldPC, ed->FieldPC->widget(0));
        PickColour(ed->FieldBarColorShape, colours[i]);
    }
    // The pie's size and percentages.
    ed->RadiusEdit->clear();
    QTest::keyClicks(ed->RadiusEdit, QStringLiteral("30"));
    ed->PenWidthEdit->clear();
    QTest::keyClicks(ed->PenWidthEdit, QStringLiteral("0"));
    if (!ed->IsPercentCB->isChecked())
        QTest::mouseClick(ed->IsPercentCB, Qt::LeftButton, {}, QPoint(4, ed->IsPercentCB->height() / 2));
    QPointer<TEditThemeMapForm> edp(ed);
    QTest::mouseClick(ed->OkBtn, Qt::LeftButton);
    Idle(100);
    EXPECT_TRUE(edp.isNull());

    // Stored: a pie of three fields in their order with their colours and the formula.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Tip FROM ThemeMaps WHERE Caption = 'Трубы: мой круг'")).toInt(), 3);
    const QJsonObject params = StoredThemeParams(*this, QStringLiteral("Трубы: мой круг"));
    EXPECT_EQ(params.value(QLatin1String("radius")).toInt(), 30);
    EXPECT_EQ(params.value(QLatin1String("pWidth")).toInt(), 0);
    EXPECT_TRUE(params.value(QLatin1String("isPercent")).toBool());
    const QJsonArray fields = params.value(QLatin1String("Fields")).toArray();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].toObject().value(QLatin1String("Cod")).toString(), QStringLiteral("Длина"));
    EXPECT_EQ(fields[1].toObject().value(QLatin1String("Cod")).toString(), QStringLiteral("Dп"));
    EXPECT_EQ(fields[2].toObject().value(QLatin1String("Type")).toInt(), int(tpFormula));
    EXPECT_EQ(fields[2].toObject().value(QLatin1String("Formula")).toString(), QStringLiteral("[Длина]/2"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fields[i].toObject().value(QLatin1String("Color")).toInt(), QColorToColor(colours[i])) << i;

    // Switched on from the drop-down: slices of the three colours at the pipes' centres.
    const QImage off = BoxImage();
    const QStringList items = ChooseFromDropDown(*this, QStringLiteral("Трубы: мой круг"));
    EXPECT_TRUE(items.contains(QStringLiteral("Трубы: мой круг")));
    Idle(100);
    TThemeMap *map = MapCaptioned(QStringLiteral("Трубы: мой круг"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsActive());
    const QImage on = BoxImage();
    int pies = 0;
    for (TSchemObject *o : AllOf(obTruba)) {
        const TRealPoint c = o->CenterMass(-1);
        const QPoint at = ScreenOf(c.X, c.Y);
        if (!Box()->rect().adjusted(40, 40, -40, -40).contains(at))
            continue;
        if (OfColour(on, at, 30, orange) > 10 && OfColour(on, at, 30, azure) > 10 && OfColour(on, at, 30, olive) > 10)
            ++pies;
        EXPECT_EQ(OfColour(off, at, 30, orange), 0);
    }
    EXPECT_GT(pies, 0) << "a pipe in view with its three slices";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
