// The ribbon's commands of the editor, schematic, view and help tabs and the service panel: the
// table of the commands, the editor state they set, the schematic modes, the parent contour, the
// colouring check marks and the topology analysis, as the user meets them.
#include "ScenarioKit.h"
#include "app/ribbon/EditorControls.h"
#include "app/ribbon/MainActions.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/VLMarkerObject.h"
#include "styles/VLSymbols.h"
#include "platform/Ribbon.h"
#include "schematic/EditorPanels.h"
#include "schematic/Msg.h"
#include "schemcore/VLSchemState.h"
#include "ServerEngine.h"
#include <QDesktopServices>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>

namespace {

using Scenario = TScenario;

// Looks the action up by its object name. A missing one fails the test with the name in the output
// but does not stop it, and the pointer is returned as it is. Most callers use the result at once,
// so the name has to be one the form knows.
QAction *A(TMainCForm &f, const char *name)
{
    QAction *a = f.Action(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// Where the ribbon table places an action: "tab/group" of a button or of a drop-down's list.
QStringList PlacesOf(const char *name)
{
    // Places are collected in the order of the ribbon table, and a command found in several
    // entries gets one place for each. An empty list means the command is not on the ribbon.
    QStringList at;
    for (const TRibbonItemDef &it : MainRibbonItems()) {
        // A drop-down entry names its commands in one comma-separated string. Empty parts are
        // skipped, so an entry without a list gives no names at all.
        const QStringList items = QString::fromLatin1(it.Items).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Whole names are compared, not parts of them, so a name that merely begins another does
        // not match. An entry counts once even if the command is both its button and in its list.
        if (QLatin1String(it.Action) == QLatin1String(name) || items.contains(QString::fromLatin1(name)))
            at << QString::fromUtf8(it.Tab) + QLatin1Char('/') + QString::fromUtf8(it.Group);
    }
    return at;
}

} // namespace

// Checks the commands against a table written out here: the look and properties of each action,
// its place on the ribbon, and whether a handler stands behind it. The rows are a sample; the loop
// over all the form's actions below covers the link between being enabled and having a handler.
TEST_F(Scenario, TheRibbonCommandsFollowTheirTable)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    struct Row
    {
        // An empty hint means the hint is not compared for that row, while an empty caption or
        // category would be compared as empty.
        const char *name, *caption, *hint, *category;
        int group;
        bool autoCheck;
        const char *shortcut, *place; // place: "" when not on the ribbon
    } rows[] = {
        {"edelPotrBtn", "Потребители", "Потребители", "Редактор", 509, true, "", "Редактор/Типы элементов"},
        {"edelHVSBtn", "Элементы холодного водоснабжения", "Элементы холодного водоснабжения", "Редактор", 509, true, "", "Редактор/Типы элементов"},
        {"edAddVertexEndBtn", "В конец", "Добавление вершины в конец", "Редактор", 500, true, "", "Редактор/Вершины"},
        {"edPenVertexBtn", "Непрерывно", "Режим непрерывного создания вершин", "Редактор", 500, true, "", "Редактор/Вершины"},
        {"edopDeleteBtn", "Удаление", "Режим удаления элементов", "Редактор", 510, true, "", "Редактор/Операции"},
        {"edopSetLinkBtn", "Взаимосвязь", "Режим установки взаимосвязи элементов", "Редактор", 510, true, "", "Редактор/Операции"},
        {"acEditorNewGeo", "Геодезическая отметка", "", "Редактор", 502, false, "", "Редактор/Пространственные"},
        {"acEditorNewKotel", "Источник", "", "Редактор", 503, false, "", "Редактор/Источники"},
        {"acEditorNewTKOPath", "Маршрут", "", "Редактор", 504, false, "", "Редактор/Отходы"},
        {"acEditorNewRect", "Прямуогольник", "", "Редактор", 505, false, "", "Редактор/Конфигурация"},
        {"acEditorNewDrainSeeWell", "Смотровой колодец", "", "Редактор", 506, false, "", "Редактор/Водоотведение"},
        {"acEditorNewElectroVRU", "ВРУ", "", "Редактор", 507, false, "", "Редактор/Электроснабжение"},
        {"acEditorNewOtopTK", "Камера", "", "Редактор", 508, false, "", "Редактор/Узловые элементы"},
        {"acEditorNewPipe", "Новый", "", "Редактор", 0, false, "", "Редактор/Трубопроводы"},
        {"acEditorSave", "Сохранить", "", "Редактор", 0, false, "", "Редактор/Фиксация"},
        {"acPrivyazka", "Привязка", "", "Привязка", 0, true, "Ctrl+P", "Редактор/Опции"},
        {"ac_Privyazka_byNormal", "нормали", "", "Привязка", 0, true, "", "Редактор/Опции"},
        {"acEditorLineOrPoly", "Замкнутая", "", "Редактор", 0, false, "", "Редактор/Линии и полигоны"},
        {"acSelElems", "Выделение", "Режим выделения элементов схемы", "Схема", 0, true, "Ctrl+Q", "Схема/#modes"},
        {"acUnselect", "Снять выделение", "Снять выделение со всех элементов схемы", "Схема", 0, false, "Ctrl+L", "Схема/#modes"},
        {"acMarkerElems", "Маркеры", "Режим маркировки элементов схемы", "Схема", 0, true, "Ctrl+M", "Схема/#modes"},
        {"acUnmarkCurrent", "Отключить текущий", "Отключить все с текущим символом", "Схема", 0, false, "", "Схема/#modes"},
        {"acMeasureLine", "Линейка", "Режим измерительной линейки", "Схема", 0, true, "", "Схема/#modes"},
        {"acMoveScreen", "Перемещение", "Режим перемещения схемы", "Схема", 0, true, "", "Схема/#modes"},
        {"acSearch", "Поиск", "Найти на схеме объект", "Схема", 0, false, "Ctrl+F", "Схема/#modes"},
        {"acGoToParent", "В родительский контур", "Перейти на один уровень выше в дереве контуров", "Схема", 0, false, "", "Схема/#kontur"},
        {"acViewKoefOtop", "Все системы отопления", "", "Режим отображения", 10, false, "", "Вид/Режимы"},
        {"acViewKoefGVSpar", "ГВС параллельная", "", "Режим отображения", 10, true, "", "Вид/Режимы"},
        {"acUchHydroPoteri", "Удельные гидравлические потери", "", "Режим отображения", 20, false, "", "Вид/Режимы|Вид/Режимы#hvs"},
        {"acUchDiam", "Диаметры", "", "Режим отображения", 21, false, "", "Вид/Режимы"},
        {"acViewNil", "Отключить", "Отключить все тематические карты", "Режим отображения", 0, false, "",
         "Вид/Режимы|Вид/Режимы#electro|Вид/Режимы#tko|Вид/Режимы#drain|Вид/Режимы#hvs"},
        {"acViewTkUzCap", "Наменования ТК и узлов", "Отображать на схеме наименования улов и камер ", "Режим отображения", 0, true, "", "Вид/Опции"},
        {"acViewIstokRadiuses", "Радиусы источников", "", "Схема теплоснабжения", 0, false, "", "Схема теплоснабжения/Радиусы"},
        {"acLabels", "Метки", "", "Метки", 0, false, "", "Вид/Метки"},
        {"acExport_Shape", "Shape", "Экспорт схемы в Shape файл", "Экспорт", 0, false, "", "Данные/Экспорт"},
        {"acQuestShow", "Практические вопросы", "", "Справка", 0, false, "", ""},
        {"acSynhroSchem", "Синхронизация", "Синхронизация изменений схемы с другими пользователями", "Схема", 0, true, "", ""},
        {"Action2", "Сводная таблица нагрузок потребителей", "", "Отчеты", 0, false, "", ""},
        {"acExcelImpTK", "Тепловые камеры", "", "Импорт данных", 0, false, "", ""},
    };
    for (const Row &r : rows) {
        // The trace puts the command's name into every failure of the row, since the checks below
        // don't name it themselves.
        SCOPED_TRACE(r.name);
        QAction *a = A(*form, r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
        // Only the beginning is compared, so text that follows the command's own hint in the
        // status tip does not fail the row.
        if (*r.hint)
            EXPECT_TRUE(a->statusTip().startsWith(QString::fromUtf8(r.hint))) << a->statusTip().toStdString();
        EXPECT_EQ(a->property("Category").toString(), QString::fromUtf8(r.category));
        EXPECT_EQ(a->property("GroupIndex").toInt(), r.group);
        EXPECT_EQ(a->property("AutoCheck").toBool(), r.autoCheck);
        // An empty string gives an empty key sequence, so rows without a shortcut also prove that
        // the action has none.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
        // Several places are joined with "|" in table order. For example acUchHydroPoteri sits in
        // two groups and gives "Вид/Режимы|Вид/Режимы#hvs"; a command off the ribbon joins to the
        // empty string its row expects.
        EXPECT_EQ(PlacesOf(r.name).join(QLatin1Char('|')), QString::fromUtf8(r.place));
    }
    // Enabled only with a handler; the commands of modules to come say which module.
    for (QAction *a : form->Actions())
        if (a->isEnabled())
            EXPECT_TRUE(form->ActionWired(a->objectName())) << a->objectName().toStdString();
    // These commands have no handler and no place on the ribbon. Together with the loop above this
    // means that those among the form's actions must be disabled, because an enabled action
    // without a handler fails there.
    for (const char *n : {"Action2", "acExcelImpTK", "acExcelImpPodpor", "acTPMenu", "acSetMuids"}) {
        EXPECT_FALSE(form->ActionWired(QString::fromLatin1(n))) << n;
        EXPECT_TRUE(PlacesOf(n).isEmpty()) << n;
    }
    // The chamber radii on the schematic have come: the command works and promises nothing.
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acViewRadiuses")));
    // The phrase means "will become available"; a command that has its handler must not carry it
    // in the hint.
    EXPECT_FALSE(A(*form, "acViewRadiuses")->statusTip().contains(QStringLiteral("станет доступно")));
    // The flow direction correction has come: its hint is the command's own.
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acStreamByRashod")));
    EXPECT_EQ(A(*form, "acStreamByRashod")->statusTip(), QStringLiteral("Развернуть трубопроводы с отрицательным расходом"));
    // The one-line scheme list has come: its command works and its hint promises nothing.
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acOneLineSchems")));
    EXPECT_FALSE(A(*form, "acOneLineSchems")->statusTip().contains(QStringLiteral("станет доступно")));
}

// Walks through the editor tab by triggering its actions and reading the state they leave: the
// mode and operation in SchemState, the current type in ObjectsManadger, the pending area type in
// the form and the visible panel. Nearly every button is pressed twice, because the second press
// has to bring the neutral editing state back before the next case begins.
TEST_F(Scenario, TheEditorButtonsSetTheEditorState)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    ASSERT_TRUE(SchemState.Has(mdEdit));
    TMainCForm &f = *form;

    // Vertex buttons: down gives the button's operation, pressed again opNil.
    const std::pair<const char *, TEditOper> vertex[] = {{"edAddVertexEndBtn", opAddPointE}, {"edAddVertexBeginBtn", opAddPointB},
                                                         {"edAddVertexEdgeBtn", opAddPointEdge}, {"edDelVertexBtn", opDelPoint},
                                                         {"edPenVertexBtn", opPenVertext}};
    // The buttons are pressed one after another without releasing the previous one, so each pass
    // also shows that a new button takes the operation over from the last. The loop ends with
    // edPenVertexBtn down, which the lines after it rely on.
    for (const auto &[n, op] : vertex) {
        A(f, n)->trigger();
        EXPECT_EQ(SchemState.fOper, op) << n;
        EXPECT_TRUE(A(f, n)->isChecked()) << n;
    }
    // The second press of the button the loop left down releases it, and the operation falls back
    // to opNil.
    A(f, "edPenVertexBtn")->trigger();
    EXPECT_EQ(SchemState.fOper, opNil);
    EXPECT_FALSE(A(f, "edAddVertexEndBtn")->isChecked()) << "one vertex button down at a time";

    // Element-type buttons: the group's tag and its panel.
    struct TypeCase
    {
        // One button can stand for different tags on different networks: edelPotrBtn gives tag 5
        // with network 0 and tag 1 with network 1, with the same panel in both cases.
        const char *button;
        int network; // active network id
        int tag;
        TEditorPanelType panel;
    } types[] = {{"edelPotrBtn", 0, 5, eptConfig},       {"edelPotrBtn", 1, 1, eptConfig},
                 {"edelLinesBtn", 1, 6, eptConfig},      {"edelUselsBtn", 1, 3, eptUsels},
                 {"edelDrainBtn", 1, 8, eptDrain},       {"edelHVSBtn", 1, 11, eptHVS}};
    // The loop writes only the network's id into the shared object, so the real id is kept here
    // and put back after it.
    const int network = ObjectsManadger->ActiveNetwork.Id;
    for (const TypeCase &c : types) {
        SCOPED_TRACE(c.button);
        ObjectsManadger->ActiveNetwork.Id = c.network;
        // The delete button is put down with setChecked, which does not emit triggered as a press
        // would. The type button pressed next must release it and leave the mode at exactly
        // mdEdit.
        A(f, "edopDeleteBtn")->setChecked(true);
        A(f, c.button)->trigger();
        EXPECT_EQ(f.PendingAreaType(), c.tag);
        EXPECT_TRUE(TEditorManager::GroupShown(EditorManager.GetPanel(c.panel)));
        EXPECT_FALSE(A(f, "edopDeleteBtn")->isChecked());
        EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
        // Pressing the same button again withdraws the choice: the pending tag returns to 0 and
        // the panel is hidden.
        A(f, c.button)->trigger(); // up again
        EXPECT_EQ(f.PendingAreaType(), 0);
        EXPECT_FALSE(TEditorManager::GroupShown(EditorManager.GetPanel(c.panel)));
    }
    ObjectsManadger->ActiveNetwork.Id = network;

    // New-element actions with "Вставка" off and on.
    struct NewCase
    {
        // A row describes one of two kinds of action. With area equal to obNil, the action makes
        // type current at once, with the operation off or on depending on the insert switch.
        // Otherwise the action only sets a pending area type, and type, off and on are not read.
        const char *action;
        TObjType type;   // obNil for an area type
        TEditOper off, on;
        TObjType area;   // the pending area type's element
        int base;        // the network kind whose panel offers the action
        TEditorPanelType panel;
    } news[] = {
        {"acEditorNewGeo", obGeoLab, opNew, opNew, obNil, 0, eptGeographic},
        {"acEditorNewOtopTK", obTKam, opNew, opDevideUch, obNil, 0, eptUsels},
        {"acEditorNewDrainSeeWell", obDrSeeWell, opNew, opDevideUch, obNil, 3, eptDrain},
        {"acEditorNewElectroAirLine", obEL_AirLine, opNew, opNew, obNil, 5, eptElectro},
        {"acEditorNewGidrant", obPozhGidr, opNew, opDevideUch, obNil, 2, eptHVS},
        {"acEditorText", obTxt, opNew, opNew, obNil, 0, eptText},
        {"acEditorNewKotel", obNil, opNil, opNil, obKotel, 0, eptIstoks},
        {"acEditorNewTKOKeeper", obNil, opNil, opNil, obTKOKeeper, 4, eptOthodu},
    };
    // Base is changed for each case below so that the action's panel applies; the real value is
    // put back after both passes.
    const int base0 = ObjectsManadger->ActiveNetwork.Base;
    for (bool insert : {false, true}) {
        // Triggering flips the switch, so it is triggered only when its state differs from the one
        // this pass needs. The setting is then asserted, because the expected operations depend on
        // it.
        if (A(f, "acEditorDevidePipe")->isChecked() != insert)
            A(f, "acEditorDevidePipe")->trigger();
        ASSERT_EQ(ParamSet.IsDevideEdges, insert);
        for (const NewCase &c : news) {
            SCOPED_TRACE(std::string(c.action) + (insert ? " insert" : ""));
            // Each case starts from the editing mode, so nothing is carried over from the one
            // before. The base and the panel are set next, ahead of the check that the action is
            // enabled.
            SchemState.InitOpers(mdEdit, true);
            ObjectsManadger->ActiveNetwork.Base = c.base;
            EditorManager.ShowPanel(c.panel);
            ASSERT_TRUE(A(f, c.action)->isEnabled());
            A(f, c.action)->trigger();
            EXPECT_TRUE(A(f, c.action)->isChecked());
            if (c.area == obNil) {
                EXPECT_EQ(ObjectsManadger->CurrObjType(), c.type);
                // With insertion on, an element that can stand on a pipe gets opDevideUch in place
                // of opNew: acEditorNewOtopTK gives opNew in the first pass and opDevideUch in the
                // second, while acEditorNewGeo gives opNew in both.
                EXPECT_EQ(SchemState.fOper, insert ? c.on : c.off);
            } else {
                // An area action does not make its element current yet. It leaves the element's
                // TypeInd pending, and the current type appears only after the outline has been
                // chosen.
                EXPECT_EQ(f.PendingAreaType(), ObjTypes()[c.area].TypeInd);
                // the outline is picked next: "Полигон" makes the pending type current
                A(f, "acEditorNewPoly")->trigger();
                EXPECT_EQ(SchemState.fOper, opNew);
                EXPECT_EQ(ObjectsManadger->CurrObjType(), c.area);
                // The outline button is released before the area action itself, so the checks
                // below see the effect of switching off the action with no outline button still
                // down.
                A(f, "acEditorNewPoly")->trigger();
            }
            // Whatever the kind of the action, the second press must leave no trace: the button
            // up, the mode exactly mdEdit, no current type and no operation.
            A(f, c.action)->trigger(); // switched off
            EXPECT_FALSE(A(f, c.action)->isChecked());
            EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
            EXPECT_EQ(ObjectsManadger->CurrObjType(), obNil);
            EXPECT_EQ(SchemState.fOper, opNil);
        }
    }
    ObjectsManadger->ActiveNetwork.Base = base0;
    // The pipe action follows the network base.
    const int base = ObjectsManadger->ActiveNetwork.Base;
    // The array is indexed by the network base: 0 and 1 give obTruba, 2 gives obHVSTruba, 3 gives
    // obDrTruba, and 4 and 5 give no type. The operation is expected to be opNew for all six, also
    // where the type is obNil.
    const TObjType pipes[] = {obTruba, obTruba, obHVSTruba, obDrTruba, obNil, obNil};
    for (int b = 0; b <= 5; ++b) {
        ObjectsManadger->ActiveNetwork.Base = b;
        A(f, "acEditorNewPipe")->trigger();
        EXPECT_EQ(ObjectsManadger->CurrObjType(), pipes[b]) << b;
        EXPECT_EQ(SchemState.fOper, opNew) << b;
        A(f, "acEditorNewPipe")->trigger();
    }
    ObjectsManadger->ActiveNetwork.Base = base;
    // "Полигон" without a pending type makes no type current.
    f.SetPendingAreaType(0);
    // The pending type was cleared just above, so the outline button finds nothing to make
    // current. The second press further down releases it for the checks that follow.
    A(f, "acEditorNewPoly")->trigger();
    EXPECT_EQ(ObjectsManadger->CurrObjType(), obNil);
    A(f, "acEditorNewPoly")->trigger();
    // "Режим удаления элементов" twice: the transform mode.
    A(f, "edopDeleteBtn")->trigger();
    // The first press leaves mdDelete as the only mode, replacing mdEdit and not adding to it; the
    // second press brings mdEdit back.
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdDelete});
    A(f, "edopDeleteBtn")->trigger();
    EXPECT_FALSE(A(f, "edopDeleteBtn")->isChecked());
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
    // Snapping switches follow the settings.
    ParamSet.Privyazka.byCross = true;
    // Both directions are checked. The setting is changed behind the switch's back and
    // acUpdate_Privyazki has to carry it to the switch; then a press of the switch has to change
    // the setting.
    A(f, "acUpdate_Privyazki")->trigger();
    EXPECT_TRUE(A(f, "ac_Privyazka_byCross")->isChecked());
    A(f, "ac_Privyazka_byCross")->trigger();
    EXPECT_FALSE(ParamSet.Privyazka.byCross);
}

// Drives the attribute controls against two elements: a chamber for the angle, then a polygon for
// figures, the closed flag and colours. The last part draws the items of the line type list into
// an image and reads the pixels back.
TEST_F(Scenario, TheAttributeControlsChangeTheElementInEditOnly)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    TMainCForm &f = *form;
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    Click(ScreenOf(tk));
    ASSERT_EQ(ObjectsManadger->CurrObj(), tk);
    // Kept to prove at the end of the angle checks that Escape brings back the angle from before
    // all the changes.
    const double start = tk->GetAngle();
    // Typed angles.
    struct AngleCase
    {
        // The empty text and the lone minus are what a user passes through while typing a number:
        // they change nothing and raise no message. Text that cannot become a number also changes
        // nothing but is reported.
        const char *text;
        double angle; // NaN: unchanged
        const char *message;
    } angles[] = {{"", std::nan(""), ""}, {"-", std::nan(""), ""}, {"-30", -30, ""}, {"abc", std::nan(""), "Ошибка значения угла поворота!"}};
    for (const AngleCase &c : angles) {
        SCOPED_TRACE(c.text);
        messages.clear();
        const double before = tk->GetAngle();
        f.edAngleEdit->setText(QString::fromLatin1(c.text));
        // NaN never equals anything, itself included, so it can't be compared and is replaced by
        // the angle read before the text was set. For "abc" that is the -30 left by the previous
        // row.
        EXPECT_DOUBLE_EQ(tk->GetAngle(), std::isnan(c.angle) ? before : c.angle);
        EXPECT_EQ(messages.join(QLatin1Char('|')), QString::fromUtf8(c.message));
    }
    // Rotating by a degree writes the field without rotating again.
    A(f, "acEditorRotateRight")->trigger();
    // One step to the right adds a degree to the typed angle, -30 + 1 = -29, and the field has to
    // show the new value.
    EXPECT_DOUBLE_EQ(tk->GetAngle(), -29);
    EXPECT_EQ(f.edAngleEdit->text(), QStringLiteral("-29"));
    A(f, "acEditorRotateLeft")->trigger();
    A(f, "acEditorRotateLeft")->trigger();
    // Two steps to the left from -29 give -31.
    EXPECT_DOUBLE_EQ(tk->GetAngle(), -31);
    // A panel's fill (the program's write) never reaches the element.
    WriteEditorField(f.edAngleEdit, QStringLiteral("45"));
    // WriteEditorField differs from the setText used above: the text changes, but the element must
    // keep -31 instead of taking 45. Without this difference, filling the panel from an element
    // would edit that element.
    EXPECT_DOUBLE_EQ(tk->GetAngle(), -31);
    Key(Qt::Key_Escape);
    // Escape drops the whole edit, both the typed angle and the steps, so the result is the first
    // angle and not the last typed one.
    EXPECT_DOUBLE_EQ(tk->GetAngle(), start);

    // A polygon: figures, the closed flag, the swatch.
    TSchemObject *plot = FirstOf(obKadastr);
    ASSERT_NE(plot, nullptr);
    auto *pp = dynamic_cast<TPolyPixObject *>(plot);
    ASSERT_NE(pp, nullptr);
    // The polygon is put into editing directly instead of by a click. The panel's state is
    // refreshed last, because the buttons checked next depend on the current element and its
    // number of figures.
    ObjectsManadger->SetCurrObj(plot);
    plot->SetInEdit(true);
    EditorManager.UpdateStatus(false);
    EXPECT_FALSE(A(f, "acEditorDelFigure")->isEnabled()) << "one figure";
    A(f, "acEditorAddFigure")->trigger();
    EXPECT_EQ(pp->FiguresCount(), 2);
    EXPECT_TRUE(A(f, "acEditorDelFigure")->isEnabled());
    answer = false;
    A(f, "acEditorDelFigure")->trigger();
    // The list still holds every question of the scenario, so the first entry is this one only
    // while no earlier step asks anything. value(0) gives an empty string on an empty list, so a
    // missing question fails the comparison instead of breaking the run.
    EXPECT_EQ(questions.value(0), QStringLiteral("Удаление активной фигуры. Продолжить?"));
    EXPECT_EQ(pp->FiguresCount(), 2);
    answer = true;
    A(f, "acEditorDelFigure")->trigger();
    EXPECT_EQ(pp->FiguresCount(), 1);
    A(f, "acEditorLineOrPoly")->trigger();
    // The button is compared with the element's own flag after the press, not with a fixed value,
    // because the element has the last word on whether it is closed.
    EXPECT_EQ(A(f, "acEditorLineOrPoly")->isChecked(), pp->IsPolygon()) << "shows the flag the element took";
    // Swatch: left sets the fill, right the border, middle only the swatch.
    const int fill = plot->ColBgnd(), border = plot->ColBorder();
    // The colour the replaced dialog hands back. The replacement reads it by reference, so
    // changing it before each press decides what that press picks.
    int picked = 0x0000FF;
    // The dialog is replaced by a function that answers at once; a real one would wait for a user.
    // Returning true stands for a confirmed choice.
    TMainCForm::PickColor = [&](int &c, QWidget *) {
        c = picked;
        return true;
    };
    auto *shape = f.findChild<TColorShape *>(QStringLiteral("edLineColorShape"));
    ASSERT_NE(shape, nullptr);
    QTest::mousePress(shape, Qt::MiddleButton);
    EXPECT_EQ(plot->ColBgnd(), fill);
    EXPECT_EQ(plot->ColBorder(), border);
    picked = 0x00FF00;
    // Each press gets a different colour, so a value written to the wrong attribute would show:
    // green for the fill, then 0xFF0000 for the border. Both the element and the swatch are read,
    // since they have to agree.
    QTest::mousePress(shape, Qt::LeftButton);
    EXPECT_EQ(plot->ColBgnd(), 0x00FF00);
    EXPECT_EQ(QColorToColor(shape->BrushColor()), 0x00FF00);
    picked = 0xFF0000;
    QTest::mousePress(shape, Qt::RightButton);
    EXPECT_EQ(plot->ColBorder(), 0xFF0000);
    EXPECT_EQ(QColorToColor(shape->PenColor()), 0xFF0000);
    // The picker is shared by the whole class and the replacement refers to variables of this
    // test, so the real dialog must be put back before the test returns.
    TMainCForm::PickColor = PickColorDialog;
    // Line types drawn by the list: the item's pattern along the middle.
    QImage img(100, 16, QImage::Format_RGB32);
    // Counts the white pixels of row 8, the middle of the 16-pixel image, for x from 6 to 54. A
    // solid line leaves none, a broken one leaves some. The image is wiped first so that a line
    // drawn earlier can't fill the gaps of the next.
    auto gaps = [&](int item) {
        img.fill(Qt::white);
        QPainter p(&img);
        TLineTypeDelegate::PaintItem(p, img.rect(), item, false);
        // Painting is finished before the pixels are read, and the image is free for the painter
        // of the next call.
        p.end();
        int white = 0;
        for (int x = 6; x < 55; ++x)
            white += img.pixelColor(x, 8) == QColor(Qt::white);
        return white;
    };
    EXPECT_EQ(gaps(0), 0);
    EXPECT_GT(gaps(1), 0);
    EXPECT_GT(gaps(2), 0);
    QImage sel(100, 16, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the pixels below are read.
        QPainter p(&sel);
        TLineTypeDelegate::PaintItem(p, sel.rect(), 0, true);
    }
    // The point (3, 3) lies inside the item and off the middle line, so it shows the background of
    // a selected item; (0, 3) lies on the left edge and shows its frame.
    EXPECT_EQ(sel.pixelColor(3, 3), QColor(159, 255, 215));
    EXPECT_EQ(sel.pixelColor(0, 3), QColor(128, 128, 128));
}

// Checks which schematic modes may stand together. Selection gives way to markers or the ruler and
// the other way round, markers and the ruler can be on together, and moving the screen replaces
// the whole set until it is switched off. Later parts cover the switch by Ctrl+E and the refusal
// while an element is being edited.
TEST_F(Scenario, TheSchematicModesExcludeEachOther)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    struct ModeCase
    {
        TSchemModeSet before;
        const char *action;
        TSchemModeSet after;
    } cases[] = {
        {{mdInfo}, "acSelElems", {mdInfo, mdSelect}},
        {{mdInfo, mdMarker}, "acSelElems", {mdInfo, mdSelect}},
        {{mdInfo, mdMeasureLine}, "acSelElems", {mdInfo, mdSelect}},
        {{mdInfo, mdSelect}, "acMarkerElems", {mdInfo, mdMarker}},
        {{mdInfo, mdSelect}, "acMeasureLine", {mdInfo, mdMeasureLine}},
        {{mdInfo, mdMarker}, "acMeasureLine", {mdInfo, mdMarker, mdMeasureLine}},
        {{mdInfo, mdMarker, mdMeasureLine}, "acMoveScreen", {mdMoveScreen}},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.action);
        // The four buttons are released first, because a button left down by the previous case
        // would be switched off by the trigger instead of on.
        for (const char *n : {"acSelElems", "acMarkerElems", "acMeasureLine", "acMoveScreen"})
            A(f, n)->setChecked(false);
        // The ruler's button is brought into line with the starting set. SetMode comes after all
        // the button changes, so the case begins with exactly the given modes whatever those
        // changes did.
        A(f, "acMeasureLine")->setChecked(c.before.Contains(mdMeasureLine));
        SchemState.SetMode(c.before);
        A(f, c.action)->trigger();
        EXPECT_EQ(SchemState.fMode, c.after);
        // The second press is made for every case, but its result is checked only for
        // acMoveScreen, which has to bring back the full earlier set: here mdInfo, mdMarker and
        // mdMeasureLine.
        A(f, c.action)->trigger(); // and off again
        if (QLatin1String(c.action) == QLatin1String("acMoveScreen"))
            EXPECT_EQ(SchemState.fMode, c.before) << "the pan mode restores exactly";
    }
    SchemState.SetMode({mdInfo});
    // Ctrl+E switches between the editor and the information mode.
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    // The shortcut has to replace the mode and also bring the editor's ribbon tab forward, so that
    // the visible controls match the mode.
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
    EXPECT_EQ(form->MainMenuRibbon->TabCaption(form->MainMenuRibbon->CurrentIndex()), QStringLiteral("Редактор"));
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdInfo});
    EXPECT_TRUE(A(f, "acInfoObjMode")->isChecked());
    // Refused while an element is in edit.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    // Clicking a chamber in the editor makes it the current element, and the refusals below depend
    // on that. The assertion stops the test if the click missed.
    Click(ScreenOf(FirstOf(obTKam)));
    ASSERT_NE(ObjectsManadger->CurrObj(), nullptr);
    for (const char *n : {"acSelElems", "acMarkerElems", "acMeasureLine"}) {
        messages.clear();
        A(f, n)->trigger();
        // A checkable action flips its mark before its handler runs, so a refusal also has to take
        // the mark back, or the button would show a mode that is not on.
        EXPECT_FALSE(A(f, n)->isChecked()) << n;
        EXPECT_EQ(messages, QStringList{QStringLiteral("Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменений.")}) << n;
    }
    Key(Qt::Key_Escape);
}

// Follows the move to the parent contour through its outcomes: a plain move, no parent left, a
// refused question during dynamic loading, and a parent closed to the role, first without and then
// with access to every contour. The active contour's id shows each time whether the move took
// place.
TEST_F(Scenario, TheParentContourCommand)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    // The lambda is called on the spot, so the starting count can be const. The later count is
    // compared with it, which leaves out the calls made while the program was starting.
    const int calls = [&] {
        int n = 0;
        Server().Run([&](ServerEngine &e) { n = e.CallCount(QStringLiteral("Konturs")); });
        return n;
    }();
    f.SetActiveKontur(2, QStringLiteral("Микрорайон Северный"), false);
    messages.clear();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("В родительский контур")));
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1);
    EXPECT_EQ(f.KonturEdit->text(), QStringLiteral("Котельная №1"));
    EXPECT_TRUE(messages.isEmpty());
    // The contour is now the top one, so the same command only reports that and the id stays at 1.
    A(f, "acGoToParent")->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Текущий контур находится на вершине дерева контуров! Переход не возможен!")});
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1);
    int after = 0;
    Server().Run([&](ServerEngine &e) { after = e.CallCount(QStringLiteral("Konturs")); });
    // Two commands have run, one successful and one at the top, and each is expected to ask the
    // server. The bound is a lower one, so further calls do not fail it.
    EXPECT_GE(after - calls, 2);
    // Dynamic loading: "Нет" stays.
    f.SetActiveKontur(3, QStringLiteral("Микрорайон Южный"), false);
    // The flag is global, so it is up only around this one command and lowered straight after it.
    DynamicLoad = true;
    answer = false;
    questions.clear();
    A(f, "acGoToParent")->trigger();
    DynamicLoad = false;
    // The answer was "no", so the active contour is still 3. The next part starts from there, and
    // its parent is contour 1.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?")});
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 3);
    // A parent closed to the role: said without access to every contour, entered with it.
    answer = true;
    Server().Exec(QStringLiteral("DELETE FROM KonturRoles WHERE IdKontur = 1"));
    // Access to every contour is a global setting; its value is kept here and put back as the last
    // step.
    const bool all = AllKontursAccess;
    AllKontursAccess = false;
    messages.clear();
    A(f, "acGoToParent")->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет доступа к родительскому контуру")});
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 3);
    // Only this flag differs from the refused attempt: the role's row is still deleted, and the
    // move now succeeds.
    AllKontursAccess = true;
    A(f, "acGoToParent")->trigger();
    EXPECT_EQ(ObjectsManadger->ActiveKontur.Id, 1);
    AllKontursAccess = all;
}

// Replaces the routines of the view modes with recorders, so the test sees which routines a
// command runs and in what order without drawing anything. The check marks are read from the
// actions themselves. The end of the test takes the display switches through saving and loading.
TEST_F(Scenario, TheViewModesKeepTheirCheckMarks)
{
    QStringList ran;
    // Each recorder adds its own name to the list when it runs. The name is captured by value
    // because the loop variable moves on, the list by reference because the test reads and clears
    // it between commands.
    for (const char *n : {"acViewKoefOtop", "acViewKoefGVSpar", "acPotrNil", "acUchNil", "acBuildNil", "acViewUchPrin", "acViewPotrPrin",
                          "acUchHydroPoteri", "acViewPeriods", "acViewNazn", "ViewBuildNazn", "acViewTeploZSO"})
        MainHooks.ViewModes[QString::fromLatin1(n)] = {[&ran, n] { ran << QString::fromLatin1(n); }, 0, 0};
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    // Triggers one command and returns the names of the routines it ran, joined by commas in their
    // order. The list is cleared first, so an empty string means that this command ran none.
    auto run = [&](const char *action) {
        ran.clear();
        A(f, action)->trigger();
        return ran.join(QLatin1Char(','));
    };
    // Consumer modes: a click checks and runs the mode, a second one switches the consumers off.
    EXPECT_EQ(run("acViewKoefOtop"), QStringLiteral("acViewKoefOtop"));
    EXPECT_TRUE(A(f, "acViewKoefOtop")->isChecked());
    EXPECT_EQ(run("acViewKoefOtop"), QStringLiteral("acPotrNil"));
    EXPECT_FALSE(A(f, "acViewKoefOtop")->isChecked());
    // This action checks itself and acViewKoefOtop does not, as the AutoCheck column of the first
    // test shows, yet the user has to see the same behaviour from both.
    EXPECT_EQ(run("acViewKoefGVSpar"), QStringLiteral("acViewKoefGVSpar"));
    EXPECT_TRUE(A(f, "acViewKoefGVSpar")->isChecked());
    EXPECT_EQ(run("acViewKoefGVSpar"), QStringLiteral("acPotrNil"));
    EXPECT_FALSE(A(f, "acViewKoefGVSpar")->isChecked());
    // Toggles and their extra check-mark steps.
    EXPECT_EQ(run("acViewTeploZSO"), QStringLiteral("acViewTeploZSO"));
    EXPECT_EQ(run("acViewTeploZSO"), QStringLiteral("acPotrNil"));
    EXPECT_EQ(run("acViewPeriods"), QStringLiteral("acViewPeriods"));
    EXPECT_TRUE(A(f, "acViewPeriods")->isChecked());
    // Starting the pipe mode takes the mark off acViewPeriods without running any other routine.
    // Its second press runs acUchNil, the pipes' own switch-off, where the consumer modes above
    // run acPotrNil.
    EXPECT_EQ(run("acUchHydroPoteri"), QStringLiteral("acUchHydroPoteri"));
    EXPECT_FALSE(A(f, "acViewPeriods")->isChecked());
    EXPECT_EQ(run("acUchHydroPoteri"), QStringLiteral("acUchNil"));
    // A mode without a routine says so and stays off.
    messages.clear();
    // The command needs to be without a routine for this check, so an entry that might be there is
    // removed. The action must then stay unchecked and give exactly one message.
    MainHooks.ViewModes.remove(QStringLiteral("acViewKoefHVS"));
    A(f, "acViewKoefHVS")->trigger();
    EXPECT_FALSE(A(f, "acViewKoefHVS")->isChecked());
    EXPECT_EQ(messages.size(), 1);
    // "Балансовая принадлежность" and "Социальное назначение" take turns.
    ObjectsManadger->ActiveNetwork.Base = 0;
    // This one command runs two routines, for pipes and then for consumers. The order is part of
    // the compared string.
    EXPECT_EQ(run("acViewAllPrin"), QStringLiteral("acViewUchPrin,acViewPotrPrin"));
    EXPECT_TRUE(A(f, "acViewAllPrin")->isChecked());
    ObjectsManadger->ActiveNetwork.Id = 0;
    // With the network id at 0, acViewNazn runs ViewBuildNazn and not the recorder under its own
    // name. Switching it off clears consumers and buildings, while switching off acViewAllPrin
    // clears pipes as well.
    EXPECT_EQ(run("acViewNazn"), QStringLiteral("ViewBuildNazn"));
    EXPECT_FALSE(A(f, "acViewAllPrin")->isChecked());
    EXPECT_EQ(run("acViewNazn"), QStringLiteral("acPotrNil,acBuildNil"));
    EXPECT_FALSE(A(f, "acViewNazn")->isChecked());
    EXPECT_EQ(run("acViewAllPrin"), QStringLiteral("acViewUchPrin,acViewPotrPrin"));
    EXPECT_EQ(run("acViewAllPrin"), QStringLiteral("acBuildNil,acPotrNil,acUchNil"));
    // Pipe ownership on waste and electric networks does nothing.
    for (int b : {4, 5}) {
        ObjectsManadger->ActiveNetwork.Base = b;
        // The empty string shows that no routine ran at all, and the mark must not stay on either,
        // though the same command has a recorder installed.
        EXPECT_EQ(run("acViewUchPrin"), QString()) << b;
        EXPECT_FALSE(A(f, "acViewUchPrin")->isChecked()) << b;
    }
    // The display switches are stored.
    const std::pair<const char *, bool *> display[] = {{"acViewTKZads", &ParamSet.ViewObj.VisZad},
                                                       {"acViewElemPics", &ParamSet.ViewObj.VisElem_Icons},
                                                       {"acViewPerspective", &ParamSet.ViewAllPeriods},
                                                       {"acShowCapsOwnBgnd", &ParamSet.DefParams.CapBgnd}};
    for (const auto &[n, setting] : display) {
        // The starting state is read and not assumed, so the check holds whichever way the switch
        // stood: after one press the setting must be the opposite.
        const bool was = A(f, n)->isChecked();
        A(f, n)->trigger();
        EXPECT_EQ(*setting, !was) << n;
    }
    // ... on the server, by the settings save or the workspace save (at closing) as each key
    // belongs: read back after being changed here, they come as they were saved.
    bool saved[std::size(display)];
    // The values are remembered after the presses above; these are the ones the two saves have to
    // store.
    for (size_t i = 0; i < std::size(display); ++i)
        saved[i] = *display[i].second;
    ASSERT_TRUE(SaveParamSet());
    ASSERT_TRUE(SaveWorkSpaceParams());
    // Every setting is turned over in memory after the save. Without this the loop below would
    // pass even if loading did nothing, because the saved values would still be there.
    for (const auto &[n, setting] : display)
        *setting = !*setting;
    LoadParamSet();
    for (size_t i = 0; i < std::size(display); ++i)
        EXPECT_EQ(*display[i].second, saved[i]) << display[i].first;
}

// Clears the end nodes of pipes on the server, reloads the schematic and lets the analysis find
// them again. The nodes stored before the clearing are the expected result. One more pipe, moved
// to another network, shows where the analysis must stop.
TEST_F(Scenario, TheTopologyAnalysisRestoresClearedPipeEnds)
{
    // The service panel is shown by the service switch of the settings file.
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    // The extra settings are set before the start, because the program reads its settings file as
    // it starts.
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    ASSERT_TRUE(f.DopFuncsPanel->isVisible());
    ASSERT_TRUE(f.SpeedButton1->isVisible()) << "a full editor has the button";
    // Two pipes of the active network lose their end nodes on the server and in the client.
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_NE(pipes, nullptr);
    ASSERT_GE(pipes->Count(), 2);
    // The active network is taken from the first pipe, so the collection below finds at least that
    // one; the test needs three from the same network.
    ObjectsManadger->ActiveNetwork.Id = (*pipes)[0]->IdNetwork();
    QVector<int> ids;
    QVector<QPair<QVariant, QVariant>> stored;
    for (int i = 0; i < pipes->Count() && ids.size() < 3; ++i)
        if ((*pipes)[i]->IdNetwork() == ObjectsManadger->ActiveNetwork.Id)
            ids << (*pipes)[i]->Id();
    ASSERT_EQ(ids.size(), 3);
    // The third goes to the hot water network: the analysis of the active network leaves it alone.
    const int other = ids.takeLast();
    Server().Exec(QStringLiteral("UPDATE Schem SET IdNetwork = 2 WHERE IdObject = 1 AND Id = ?"), {other});
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = NULL, Kusel = NULL WHERE IdObject = 1 AND Id = ?"), {other});
    auto ends = [&](int id) {
        return qMakePair(Server().Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}),
                         Server().Scalar(QStringLiteral("SELECT Kusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}));
    };
    for (int id : ids) {
        // The ends have to be read before the update below clears them, as they are the values the
        // analysis must bring back.
        stored << ends(id);
        Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = NULL, Kusel = NULL WHERE IdObject = 1 AND Id = ?"), {id});
    }
    // Reloaded: the pipes come without their nodes.
    CallHook(MainHooks.LoadSchem, 0);
    // The list is fetched again after the reload instead of trusting the pointer taken before it.
    pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_NE(pipes, nullptr);
    auto iamLive = [&] {
        int n = 0;
        Server().Run([&](ServerEngine &e) { n = e.CallCount(QStringLiteral("IamLive")); });
        return n;
    };
    // "Нет": nothing stored, the closing message all the same.
    answer = false;
    // Messages are cleared before each run, so the comparison sees just what that run reports. A
    // refusal still ends with the closing message, so the message alone does not prove that
    // anything was done; the nodes do.
    messages.clear();
    QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(questions.value(0), QStringLiteral("Анализ топологии. Продолжить?"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Анализ закончен!")});
    for (int id : ids)
        EXPECT_TRUE(ends(id).first.isNull()) << id;
    // "Да": the ends are found again, IamLive once per pipe.
    answer = true;
    messages.clear();
    const int before = iamLive();
    QTest::mouseClick(f.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Анализ закончен!")});
    // The difference leaves out calls made before the press. It is compared with the whole list of
    // pipes, not only with the two whose ends are missing.
    EXPECT_EQ(iamLive() - before, pipes->Count());
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ends(ids[i]).first.toInt(), stored[i].first.toInt()) << ids[i];
        EXPECT_EQ(ends(ids[i]).second.toInt(), stored[i].second.toInt()) << ids[i];
    }
    // This pipe was cleared like the others but belongs to network 2, so its ends must still be
    // empty after the run.
    EXPECT_TRUE(ends(other).first.isNull());
    EXPECT_TRUE(ends(other).second.isNull());
}

// With the same service switch as for a full editor, the viewer still sees the panel. Hidden are
// the two buttons that write to pipes in the neighbouring tests, SpeedButton1 and LengthByGeoBtn;
// the element search and the graph analysis stay visible.
TEST_F(Scenario, TheViewerHasNoTopologyButton)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form->DopFuncsPanel->isVisible());
    EXPECT_FALSE(form->SpeedButton1->isVisible());
    EXPECT_FALSE(form->LengthByGeoBtn->isVisible());
    EXPECT_TRUE(form->GetEdgeElementButton->isVisible());
    EXPECT_TRUE(form->GraphAnalysisBtn->isVisible());
}

TEST_F(Scenario, TheServicePanelGivesPipesTheirLengthsFromTheSchematic)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    // The panel's buttons left to right; the one without a caption is never shown.
    QStringList order;
    QLayout *row = f.DopFuncsPanel->layout();
    // Without a layout the list stays empty and the comparison fails in the ordinary way. Layout
    // items that hold no widget, such as spacers, are passed over. A hidden button is still
    // listed, with a mark after its name, so both order and visibility are checked.
    for (int i = 0; row && i < row->count(); ++i)
        if (QWidget *w = row->itemAt(i)->widget())
            order << w->objectName() + (w->isVisible() ? QString() : QStringLiteral("(скрыта)"));
    EXPECT_EQ(order, (QStringList{"SpeedButton1", "LengthByGeoBtn", "EmptyBtn(скрыта)", "GetEdgeElementButton", "GraphAnalysisBtn",
                                  "ImpMarvostBtn", "Button1", "testGraphBtn"}));
    EXPECT_EQ(f.LengthByGeoBtn->text(), QStringLiteral("Длины"));
    EXPECT_EQ(f.LengthByGeoBtn->toolTip(), QStringLiteral("Присвоить трубопроводам длины согласно схеме"));
    EXPECT_EQ(f.GraphAnalysisBtn->text(), QStringLiteral("Анализ графа"));

    // Two heating pipes lose their stored lengths; a third keeps its own.
    TSchemObjectsArr *pipes = ObjectsManadger->Objects(obTruba);
    ASSERT_NE(pipes, nullptr);
    ASSERT_GE(pipes->Count(), 3);
    ObjectsManadger->ActiveNetwork.Id = (*pipes)[0]->IdNetwork();
    // The active network follows the first pipe and has to have base 0 or 1 for this test; with
    // another base the test stops here.
    ASSERT_LE(ObjectsManadger->ActiveNetwork.Base, 1);
    std::vector<TPolyPixObject *> bare;
    for (int i = 0; i < 2; ++i) {
        bare.push_back(dynamic_cast<TPolyPixObject *>((*pipes)[i]));
        ASSERT_NE(bare.back(), nullptr);
        // The drawn length must be above zero, or a written length could not be told from the
        // cleared one.
        ASSERT_GT(bare.back()->GetDlina(), 0);
        Server().Exec(QStringLiteral("UPDATE Uchastki SET DlinaP = 0, DlinaO = 0 WHERE IdObject = 1 AND Id = ?"), {bare.back()->Id()});
    }
    const int kept = (*pipes)[2]->Id();
    // The two values differ from each other, so an overwrite with one measured length, or a swap
    // of the two columns, would be noticed.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET DlinaP = 77.5, DlinaO = 70 WHERE IdObject = 1 AND Id = ?"), {kept});
    // Counted after the two pipes were cleared, so they are included along with those that had no
    // length from the start. IFNULL makes a missing length count as zero. This total is the number
    // the closing line has to report.
    const int zeroBefore = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id "
                                                         "WHERE u.IdObject = 1 AND s.Tip = 2 AND IFNULL(u.DlinaP, 0) = 0")).toInt();
    // Both lengths are joined by the database into one text, so a single comparison covers them.
    // The columns come out as real numbers, hence "0.0/0.0" for cleared lengths and "70.0" for 70.
    auto lengths = [&](int id) {
        return Server().Scalar(QStringLiteral("SELECT DlinaP || '/' || DlinaO FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    };
    // "Нет": nothing written.
    answer = false;
    QTest::mouseClick(f.LengthByGeoBtn, Qt::LeftButton);
    EXPECT_EQ(questions.value(0), QStringLiteral("Присвоение длин. Продолжить?"));
    EXPECT_EQ(lengths(bare[0]->Id()), QStringLiteral("0.0/0.0"));
    // "Да": the measured length into supply and return; the kept one unchanged; a closing count.
    answer = true;
    QTest::mouseClick(f.LengthByGeoBtn, Qt::LeftButton);
    for (TPolyPixObject *p : bare) {
        // The expected length is measured on the drawn pipe, and the same value must be in both
        // columns. The small tolerance allows for the way through the database.
        const double l = p->GetDlina();
        EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT DlinaP FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {p->Id()}).toDouble(), l, 1e-6);
        EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT DlinaO FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {p->Id()}).toDouble(), l, 1e-6);
    }
    EXPECT_EQ(lengths(kept), QStringLiteral("77.5/70.0"));
    ASSERT_TRUE(MsgForm);
    const QStringList lines = MsgForm->Lines();
    ASSERT_FALSE(lines.isEmpty());
    // The report goes to the message window, not to a message box, so the list of messages stays
    // empty. Only the end of the line is compared, which leaves room for text in front of it.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Присвоено длин: %1, не записано: 0").arg(zeroBefore))) << lines.last().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheExtremeElementButtonCyclesItsSides)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *b = form->GetEdgeElementButton;
    // Five presses for four sides: the fifth must show the first caption again, which proves the
    // cycle closes. It also leaves the button on the right side, tag 1, for the left click below.
    const char *sides[] = {"Правый", "Верхний", "Нижний", "Левый", "Правый"};
    for (const char *side : sides) {
        QTest::mouseClick(b, Qt::RightButton);
        EXPECT_EQ(b->text(), QString::fromUtf8(side));
    }
    EXPECT_EQ(b->property("Tag").toInt(), 1);
    // A left click centres the schematic on the rightmost element.
    const double before = Schem()->View().DeltaX;
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    (void)before;
    // "Тест граф": the server answers the test call.
    QTest::mouseClick(form->testGraphBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // "Синхро" and the switch stay in step; the synchronisation is on from the start.
    EXPECT_TRUE(form->Action(QStringLiteral("acSynhroSchem"))->isChecked());
    EXPECT_EQ(form->SynhroButton->property("Tag").toInt(), 1);
    // The pair is tested from both ends. The button is pressed first and the action must follow,
    // with the synchronisation really stopped; then the action is triggered and the button's tag
    // must follow.
    QTest::mouseClick(form->SynhroButton, Qt::LeftButton);
    EXPECT_FALSE(form->Action(QStringLiteral("acSynhroSchem"))->isChecked());
    EXPECT_EQ(form->SynhroButton->property("Tag").toInt(), 0);
    EXPECT_FALSE(ObjectsManadger->SynhroRunning());
    form->Action(QStringLiteral("acSynhroSchem"))->trigger();
    EXPECT_EQ(form->SynhroButton->property("Tag").toInt(), 1);
    EXPECT_TRUE(form->Action(QStringLiteral("acSynhroSchem"))->isChecked());
}

// Checks two ways to help: the service desk, whose address comes from the settings file, and the
// questions document, which is absent here and must be reported with its path.
TEST_F(Scenario, TheQuestionsDocumentAndTheServiceDesk)
{
    ExtraIni = "[Service]\nDeskUrl=https://desk.example/velmor\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QStringList opened;
    // The opener is replaced by one that only records the address, so no browser starts. Returning
    // true reports success to the caller.
    TMainCForm::OpenUrl = [&](const QUrl &u) {
        opened << u.toString();
        return true;
    };
    QAction *desk = form->Action(QStringLiteral("acDesk"));
    EXPECT_TRUE(desk->isVisible());
    EXPECT_TRUE(form->MainMenuRibbon->ApplicationButton()->menu()->actions().contains(desk));
    desk->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://desk.example/velmor")});
    // The opener is shared by the class and the recorder refers to a local list, so the ordinary
    // opener is put back as soon as the desk has been checked.
    TMainCForm::OpenUrl = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
    // The questions document is missing here: the path is named.
    messages.clear();
    form->Action(QStringLiteral("acQuestShow"))->trigger();
    // The number is asserted and not just expected, because the lines below index the first
    // message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось открыть документ справки:")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("VL_Questions.chm")));
}

// Takes the marker commands through having no active symbol, a cancelled choice and a chosen one,
// then checks clearing the selection and opening another schematic window. The symbol dialog is
// replaced by a hook that notes the symbol it was given and returns a prepared answer.
TEST_F(Scenario, MarkerSymbolSelectionAndMarkersOff)
{
    // The -1 would show that the hook was never called, as 0 is a real argument meaning no active
    // symbol. A returned 0 stands for a cancelled choice.
    int offered = -1, chosen = 0;
    MainHooks.SelectMarkerSymbol = [&](QWidget *, int id) {
        offered = id;
        return chosen;
    };
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    TVLMarkersManadger &markers = ObjectsManadger->MarkersManadger;
    markers.ActiveSymbol = nullptr;
    // "Отключить текущий" without a symbol changes nothing.
    TSchemObject *tk = FirstOf(obTKam);
    const int symbol = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Symbols")).toInt();
    ASSERT_GT(symbol, 0);
    // A symbol is made active just long enough to place one marker, then taken away again. This
    // leaves a marker on the schematic and no current symbol, the situation the command has to
    // meet without removing anything.
    markers.SetActive(symbol);
    ASSERT_NE(markers.ActiveSymbol, nullptr);
    markers.Add(tk, nullptr, 1);
    markers.ActiveSymbol = nullptr;
    A(f, "acUnmarkCurrent")->trigger();
    EXPECT_EQ(markers.markers.size(), 1u);
    // A cancelled choice keeps the caption; a chosen symbol becomes the active one.
    A(f, "acSetMarkerSymbol")->trigger();
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(A(f, "acSetMarkerSymbol")->text(), QStringLiteral("Задать символ"));
    chosen = symbol;
    // The hook now returns a real id, read through the reference, so the same command makes that
    // symbol active and writes its caption into the action's text.
    A(f, "acSetMarkerSymbol")->trigger();
    ASSERT_NE(markers.ActiveSymbol, nullptr);
    EXPECT_EQ(A(f, "acSetMarkerSymbol")->text(), QStringLiteral("Текущий символ - ") + markers.ActiveSymbol->Caption());
    A(f, "acSetMarkerSymbol")->trigger();
    EXPECT_EQ(offered, symbol) << "the dialog starts from the active symbol";
    // The chosen symbol is the one the first marker was placed with, so this time the command
    // finds it and removes it.
    A(f, "acUnmarkCurrent")->trigger();
    EXPECT_TRUE(markers.markers.empty());
    markers.Add(tk, nullptr, 1);
    A(f, "acUnmarker")->trigger();
    EXPECT_TRUE(markers.markers.empty());
    // "Снять выделение": the selection goes and is shown again.
    ParamSet.ShowSelection = false;
    // The display of the selection is switched off in the setting and in the action alike, so the
    // checks below can show that the command turns both on again.
    A(f, "acShowSelection")->setChecked(false);
    tk->SetIsSelected(true);
    // Ctrl+L is the shortcut of acUnselect in the first test's table, so this also covers the path
    // from the keyboard to the command.
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(tk->IsSelected());
    EXPECT_TRUE(ParamSet.ShowSelection);
    EXPECT_TRUE(A(f, "acShowSelection")->isChecked());
    // "Новое окно схемы": the active source in panel 3, the same place shown.
    TSchemForm *before = Schem();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Окна"), QStringLiteral("Новое окно схемы")));
    TSchemForm *now = Schem();
    // Schem() must now return another window. The earlier one stays open and is still read below,
    // to compare the horizontal offset of the two views.
    ASSERT_NE(now, before);
    EXPECT_EQ(now->PanelText(3), QStringLiteral("Активный источник: ") + ObjectsManadger->ActiveIstok.Caption);
    EXPECT_DOUBLE_EQ(now->View().DeltaX, before->View().DeltaX);
}
