// Thematic maps as the user meets them: "Вид" -> "Тематические карты" opens the list of maps,
// "Добавить" -> "Стиль" the style editor, "Готово" stores the map; the button's drop-down switches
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
#include "shell/settings/VLSettings.h"
#include "thememaps/VLThemeMapManadger.h"
#include "thememaps/forms/ThemeMapEditBase.h"
#include "thememaps/forms/ThemeMapFieldTree.h"
#include "thememaps/forms/VLThemeMaps.h"
#include <QColorDialog>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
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
    TScenario::Idle(50);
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

} // namespace

TEST_F(Scenario, AStyleMapIsMadeSwitchedOnFromTheDropDownAndDeleted)
{
    // The data of the whole object, not of the active source's net.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The user's setting "Режимы отображения по всему объекту".
    ParamSet.ObjectViewMode = true;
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
    ASSERT_TRUE(ed->AllFieldsVST->FocusCod(QStringLiteral("Dп")));
    QTest::mouseClick(ed->AddFieldBtn, Qt::LeftButton);
    ASSERT_EQ(ed->fWorkMap->FieldsCount(), 1);
    EXPECT_FALSE(ed->FieldEdit->text().isEmpty());
    EXPECT_TRUE(ed->FieldPanel->isVisible());
    // Another field would replace it: the user is asked and says no.
    answer = false;
    ASSERT_TRUE(ed->AllFieldsVST->FocusCod(QStringLiteral("Длина")));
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
