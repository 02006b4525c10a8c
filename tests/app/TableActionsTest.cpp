// The main window's table commands as a table: caption, ribbon places, window by network base,
// class, table type and owner element type; and how the started window opens them through the
// makers the modules register.
#include "app/MainCForm.h"
#include "app/ribbon/MainActions.h"
#include "app/ribbon/TableActions.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// Checks the table commands at two levels: first the static definitions, then a live main window
// that opens them. The helpers here look up an action by name, giving null for an unknown one, and
// gather its ribbon places, which the first two tests compare with expected rows together with the
// window, class and types that TableActionFor returns for a network base. The fixture tests below
// register makers that only record their calls, so they show which window was opened, with which
// types and how often. Those makers live in the global MainHooks and must be in place before the
// form is built.
const TActionDef *TableActionDefOf(const QString &name)
{
    for (const TActionDef &d : MainActionDefs())
        if (name == QLatin1String(d.Name))
            return &d;
    return nullptr;
}

// The ampersand that marks a keyboard mnemonic is removed, so expected captions are written as the
// user reads them. An unknown action gives an empty string, which shows up as a failed comparison
// instead of a crash.
QString CaptionOf(const char *name)
{
    const TActionDef *d = TableActionDefOf(QString::fromLatin1(name));
    return d ? QString::fromUtf8(d->Caption).remove(u'&') : QString();
}

// Splits a comma-separated list of action names. Empty parts are dropped, so an empty list gives
// no items rather than one item with an empty name.
QStringList ItemsOf(const char *list)
{
    return QString::fromLatin1(list).split(u',', Qt::SkipEmptyParts);
}

// Every place of an action on the ribbon: "tab / group", then the captions of the drop-downs
// (and the nested drop-down) that hold it.
QStringList TableActionPlaces(const QString &name)
{
    QStringList out;
    for (const TRibbonItemDef &i : MainRibbonItems()) {
        const QString at = QString::fromUtf8(i.Tab) + QStringLiteral(" / ") + QString::fromUtf8(i.Group);
        // The action is itself the item placed in the group, so its place has just two parts, for
        // example "ХВС / Исходные".
        if (name == QLatin1String(i.Action))
            out << at;
        // The item may also be a drop-down. Its own caption becomes the third part of the path, as
        // in "Теплоснабжение / Исходные / Камеры".
        for (const QString &item : ItemsOf(i.Items)) {
            const QString drop = at + QStringLiteral(" / ") + CaptionOf(i.Action);
            if (item == name)
                out << drop;
            // An entry of the drop-down can head a further menu, which adds a fourth part:
            // acSource_TKS_Zads is found this way under "Теплоснабжение / Исходные / Камеры /
            // Схемы". The search goes no deeper than this level.
            for (const TRibbonSubMenuDef &m : RibbonSubMenus())
                if (item == QLatin1String(m.Action) && ItemsOf(m.Items).contains(name))
                    out << drop + QStringLiteral(" / ") + CaptionOf(m.Action);
        }
    }
    // Sorted because PlaceList sorts too: the order of the tabs does not matter to the comparison.
    // Repeats are kept, so an action placed twice in the same menu would not match a single
    // expected place.
    out.sort();
    return out;
}

// One expected row: the caption, the complete set of places, and the window name, class, table
// type and owner element type that the action must resolve to.
struct TCase
{
    const char *action, *caption;
    QStringList places; // "tab / group[ / drop-down[ / nested]]"
    const char *window, *cls;
    int type, parent;
    // Null means that the action opens the same window on bases 0, 1 and 2; type2 is read only
    // when this is set.
    const char *window2 = nullptr; // on a water network, where it differs
    int type2 = 0;
};

// Builds the expected side of the comparison. The literals are UTF-8 and are sorted by the same
// rule as the places collected from the ribbon, so a row may list them in any order.
QStringList PlaceList(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *p : l)
        out << QString::fromUtf8(p);
    out.sort();
    return out;
}

} // namespace

TEST(TableActions, InputTablesCaptionsPlacesWindowsClassesAndTypes)
{
    // Short names for paths that recur in the rows. The one-letter ones stop at the group and
    // serve actions placed directly in it; the others go on to a drop-down or to the "Схемы" menu
    // nested in it.
    const char *potr = "Теплоснабжение / Исходные / Потребители";
    const char *kam = "Теплоснабжение / Исходные / Камеры", *kamG = "ГВС / Исходные / Камеры", *kamH = "ХВС / Исходные / Камеры и узлы";
    const char *schT = "Теплоснабжение / Исходные / Камеры / Схемы", *schG = "ГВС / Исходные / Камеры / Схемы";
    const char *istT = "Теплоснабжение / Исходные / Источники / Схемы", *istG = "ГВС / Исходные / Источники / Схемы";
    const char *T = "Теплоснабжение / Исходные", *G = "ГВС / Исходные", *H = "ХВС / Исходные", *D = "Водоотведение / Исходные данные",
               *E = "Электроснабжение / Исходные";
    // The same four places are shared by the first two rows, acSource_PotrVvod and
    // acSource_PotrMain.
    const QStringList four = PlaceList({potr, "ГВС / Исходные / Потребители", "ХВС / Исходные / Потребители", "Водоотведение / Исходные данные / Строения"});
    const TCase cases[] = {
        {"acSource_PotrVvod", "Ввода", four, "SourcePotrNewForm_13", "TSourcePotrNewForm", 13, obNil},
        {"acSource_PotrMain", "Строения", four, "SourcePotrNewForm_1000", "TSourcePotrNewForm", 1000, obNil},
        {"acSource_PotrZSO", "Зависимая система отопления", PlaceList({potr}), "SourcePotrNewForm_1", "TSourcePotrNewForm", 1, obNil},
        {"acSource_PotrNZSO", "Независимая система отопления", PlaceList({potr}), "SourcePotrNewForm_0", "TSourcePotrNewForm", 0, obNil},
        {"acSource_PotrGVSpar", "ГВС параллельная", PlaceList({potr}), "SourcePotrNewForm_2", "TSourcePotrNewForm", 2, obNil},
        {"acSource_PotrGVS2stup", "ГВС 2-ступ. смешанная", PlaceList({potr}), "SourcePotrNewForm_3", "TSourcePotrNewForm", 3, obNil},
        {"acSource_PotrGVSdros", "ГВС открытая", PlaceList({potr, "ГВС / Исходные / Потребители"}), "SourcePotrNewForm_4", "TSourcePotrNewForm", 4, obNil},
        {"acSource_PotrGVSposlZSO", "ГВС 2-ступ. послед. + ЗСО", PlaceList({potr}), "SourcePotrNewForm_5", "TSourcePotrNewForm", 5, obNil},
        {"acSource_PotrGVSposlNSO", "ГВС 2-ступ. послед. + НСО", PlaceList({potr}), "SourcePotrNewForm_10", "TSourcePotrNewForm", 10, obNil},
        {"acSource_PotrGVSPred", "ГВС 1-ступ. пред. + ЗСО", PlaceList({potr}), "SourcePotrNewForm_9", "TSourcePotrNewForm", 9, obNil},
        {"acSource_PotrVnv", "Вентиляция НВ", PlaceList({potr}), "SourcePotrNewForm_7", "TSourcePotrNewForm", 7, obNil},
        {"acSource_PotrVvv", "Вентиляция ВВ", PlaceList({potr}), "SourcePotrNewForm_8", "TSourcePotrNewForm", 8, obNil},
        {"acSource_HolPotr", "Холодное водоснабжение", PlaceList({"ХВС / Исходные / Потребители"}), "SourcePotrNewForm_12", "TSourcePotrNewForm", 12, obNil},
        {"acSource_PotrDrain", "Водоотведение", PlaceList({"Водоотведение / Исходные данные / Строения"}), "SourcePotrNewForm_300", "TSourcePotrNewForm", 300, obNil},
        {"acSource_Uch", "Гидравлика", PlaceList({"Теплоснабжение / Исходные / Трубопроводы", "ГВС / Исходные / Трубопроводы", H}), "SourceUchForm_200",
         "TSourceUchForm", 200, obNil, "SourceUchForm_201", 201},
        {"acSource_TeploPoteri", "Тепловые потери", PlaceList({"Теплоснабжение / Исходные / Трубопроводы", "ГВС / Исходные / Трубопроводы"}),
         "SourceProklForm_100", "TSourceProklForm", 100, obNil},
        {"acSource_DrainUch", "Трубопроводы", PlaceList({D}), "SourceDrainUchForm_202", "TSourceDrainUchForm", 202, obNil},
        {"acSource_AirLines", "Воздушные линии", PlaceList({E}), "SourceEdgeForm_310", "TSourceEdgeForm", 310, obNil},
        {"acSource_KabLines", "Кабельные линии", PlaceList({E}), "SourceEdgeForm_311", "TSourceEdgeForm", 311, obNil},
        {"acSource_CTP", "Характеристики", PlaceList({"Теплоснабжение / Исходные / Источники", "ГВС / Исходные / Источники"}), "SourceCTPForm_700",
         "TSourceCTPForm", 700, obNil},
        {"acSource_TK", "Камеры", PlaceList({kam, kamG, kamH}), "SourceDatForm_103", "TSourceDatForm", 103, obNil},
        {"acSource_Usel", "Узлы", PlaceList({T, G, H, D}), "SourceDatForm_104", "TSourceDatForm", 104, obNil},
        {"acSource_Zad", "Задвижки", PlaceList({kam, kamG, kamH}), "SourceDatForm_110", "TSourceDatForm", 110, obNil},
        {"acSource_Regul", "Регуляторы", PlaceList({T, H}), "SourceDatForm_111", "TSourceDatForm", 111, obNil},
        {"acSource_Shaib", "Магистральные шайбы", PlaceList({T, G, H}), "SourceDatForm_112", "TSourceDatForm", 112, obNil},
        {"acSource_Peremuchka", "Перемычки", PlaceList({T}), "SourceDatForm_113", "TSourceDatForm", 113, obNil},
        {"acSource_Schetchik", "Приборы учета", PlaceList({T, G}), "SourceDatForm_114", "TSourceDatForm", 114, obNil},
        {"acSource_Wells", "Пожарные гидранты", PlaceList({H}), "SourceDatForm_115", "TSourceDatForm", 115, obNil},
        {"acSource_RegulDH", "Регуляторы перепада давления", PlaceList({T, G}), "SourceDatForm_117", "TSourceDatForm", 117, obNil},
        {"acSource_PNS", "ПНС", PlaceList({T, H}), "SourceDatForm_173", "TSourceDatForm", 173, obNil},
        {"acSource_ElectroTP", "Трансформаторные подстанции", PlaceList({E}), "SourceDatForm_301", "TSourceDatForm", 301, obNil},
        {"acSource_ElectroOpora", "Опоры", PlaceList({E}), "SourceDatForm_303", "TSourceDatForm", 303, obNil},
        {"acSource_ElectroMufta", "Кабельные муфты", PlaceList({E}), "SourceDatForm_304", "TSourceDatForm", 304, obNil},
        {"acSource_ElectroTruba", "Кабельные трубы", PlaceList({E}), "SourceDatForm_305", "TSourceDatForm", 305, obNil},
        {"acSource_ElectroComApp", "Коммутационные аппараты", PlaceList({E}), "SourceDatForm_306", "TSourceDatForm", 306, obNil},
        {"acSource_ElectroVRU", "ВРУ", PlaceList({E}), "SourceDatForm_307", "TSourceDatForm", 307, obNil},
        {"acSource_DrainWells", "Перепадные колодцы", PlaceList({D}), "SourceDatForm_1101", "TSourceDatForm", 1101, obNil},
        {"acSource_DrSeeWells", "Смотровые колодцы", PlaceList({D}), "SourceDatForm_1103", "TSourceDatForm", 1103, obNil},
        {"acSource_TKS_Zads", "Запорная арматура", PlaceList({schT, schG}), "SourceGOSTElemsForm_503", "TSourceGOSTElemsForm", 503, obTKam},
        {"acSource_TKS_Reguls", "Регуляторы", PlaceList({schT, schG}), "SourceGOSTElemsForm_504", "TSourceGOSTElemsForm", 504, obTKam},
        {"acSource_TKS_Shaibs", "Шайбы", PlaceList({schT, schG}), "SourceGOSTElemsForm_506", "TSourceGOSTElemsForm", 506, obTKam},
        {"acSource_TKS_Nasos", "Насосы", PlaceList({schT, istT}), "SourceGOSTElemsForm_507", "TSourceGOSTElemsForm", 507, obTKam},
        {"acSource_TKS_Pipes", "Трубопроводы", PlaceList({schT, schG}), "SourceGOSTEdgesForm_505", "TSourceGOSTEdgesForm", 505, obTKam},
        {"acSource_Ist_Zads", "Запорная арматура", PlaceList({istT, istG}), "ISourceGOSTElemsForm_503", "TSourceGOSTElemsForm", 503, obKotel},
        {"acSource_Ist_Pipes", "Трубопроводы", PlaceList({istT, istG}), "ISourceGOSTEdgesForm_505", "TSourceGOSTEdgesForm", 505, obKotel},
        // without a table type
        {"acSource_Nagrs", "Сводная по нагрузкам", PlaceList({potr}), "NagrsSourceForm", "TNagrsSourceForm", 0, obNil},
        {"acPotrDisp", "Показания приборов - Потребители", PlaceList({potr}), "SourcePotrDispForm", "TSourcePotrDispForm", 0, obNil},
        {"acCTPDisp", "Показания приборов - ЦТП", PlaceList({"Теплоснабжение / Исходные / Источники"}), "SourceCTPDispForm", "TSourceCTPDispForm", 0, obNil},
        {"acSource_Kadastr", "Кадастровые участки", PlaceList({T, G}), "KadastrSourceForm", "TKadastrSourceForm", 0, obNil},
        {"acSource_Dates", "Периоды элементов", PlaceList({T, H, G}), "SourcePeriodsForm", "TSourcePeriodsForm", 0, obNil},
    };
    // The trace names the action in a failure message, since all rows run through the same
    // expectations.
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.action);
        const QString name = QString::fromLatin1(k.action);
        EXPECT_EQ(CaptionOf(k.action), QString::fromUtf8(k.caption));
        EXPECT_EQ(TableActionPlaces(name), k.places);
        // The definition is looked up anew for each base, so a row also proves that its action is
        // available on all three and not just on one.
        for (int base : {0, 1, 2}) {
            SCOPED_TRACE(base);
            // A missing definition ends the whole test here, because the lines below read through
            // the pointer.
            const TTableActionDef *d = TableActionFor(name, base);
            ASSERT_NE(d, nullptr);
            // Only a row with a second window differs by base. For acSource_Uch bases 0 and 1
            // expect SourceUchForm_200 with type 200, while base 2 expects SourceUchForm_201 with
            // type 201. For the other rows base 2 expects the same as bases 0 and 1.
            const bool water = base == 2 && k.window2;
            EXPECT_EQ(QString::fromLatin1(d->Window), QString::fromLatin1(water ? k.window2 : k.window));
            EXPECT_EQ(QString::fromLatin1(d->Class), QString::fromLatin1(k.cls));
            EXPECT_EQ(d->TableType, water ? k.type2 : k.type);
            EXPECT_EQ(d->ParentType, k.parent);
        }
    }
    // "Гидравлика" opens nothing on drainage, waste and electric networks
    for (int base : {3, 4, 5, -1})
        EXPECT_EQ(TableActionFor(QStringLiteral("acSource_Uch"), base), nullptr) << base;
}

TEST(TableActions, ResultAndAnalysisWindowsByNetworkBaseWithTheirPlaces)
{
    // A lighter row than TCase: it names one place instead of the full set and is checked on a
    // single base.
    struct TWin
    {
        const char *action, *caption, *place, *window, *cls;
        // The base passed to the lookup. Rows that leave it out are checked on base 0; only the
        // two acSvUchDamage rows set it, because that action opens a different window on bases 1
        // and 2.
        int base = 0;
    };
    const TWin cases[] = {
        {"acTPVirtual", "Виртуальные трубопроводы", "Тепловые потери / Исходные", "FreeTeploPoteriForm", "TFreeTeploPoteriForm"},
        {"acResUchastki", "Трубопроводы", "ГВС / Результаты / Трубопроводы", "UchResForm", "TUchResForm"},
        {"acRecDiams", "Рекомендуемые диаметры", "ХВС / Результаты / Трубопроводы", "RecomDiamsForm", "TRecomDiamsForm"},
        {"acResPotrZSO", "Зависимая система отопления", "Теплоснабжение / Результаты / Потребители", "PotrResForm", "TPotrResForm"},
        {"acResPotrNZSO", "Независимая система отопления", "Теплоснабжение / Результаты / Потребители", "PotrNZSOResForm", "TPotrNZSOResForm"},
        {"acResPotrGVS", "ГВС парал. вкл.", "Теплоснабжение / Результаты / Потребители", "GVSResForm", "TGVSResForm"},
        {"acResGVS2Stup", "ГВС 2-ступ. смешанная", "Теплоснабжение / Результаты / Потребители", "GVS2smResForm", "TGVS2smResForm"},
        {"acResGVSdros", "ГВС открытая", "ГВС / Результаты", "ResGVSelevForm", "TResGVSelevForm"},
        {"acResGVSposlZSO", "ГВС 2-ступ. посл. + ЗСО", "Теплоснабжение / Результаты / Потребители", "GVSpOtopResForm", "TGVSpOtopResForm"},
        {"acResGVSposlNSO", "ГВС 2-ступ. посл. + НСО", "Теплоснабжение / Результаты / Потребители", "GVSpNSOResForm", "TGVSpNSOResForm"},
        {"acResPredGVS", "ГВС 1-ступ. предвкл-ая + ЗСО", "Теплоснабжение / Результаты / Потребители", "ResPredGVSForm", "TResPredGVSForm"},
        {"acResVentVV", "Вентиляция ВВ", "Теплоснабжение / Результаты / Потребители", "VentVVResForm", "TVentVVResForm"},
        {"acResVentNV", "Вентиляция НВ", "Теплоснабжение / Результаты / Потребители", "VentResForm", "TVentResForm"},
        {"acResHolPotr", "Потребители", "ХВС / Результаты", "PotrHolResForm", "TPotrHolResForm"},
        {"acDrosselsAll", "Системы теплопотребления", "Теплоснабжение / Результаты / Дроссельные устройства", "DrosselsAllForm", "TDrosselsAllForm"},
        {"acShaibsRes", "Магистральные шайбы", "Теплоснабжение / Результаты / Дроссельные устройства", "ShaibsResForm", "TShaibsResForm"},
        {"acRegulsRes", "Регуляторы давления", "Теплоснабжение / Результаты", "RegulsResForm", "TRegulsResForm"},
        {"acIstokBalances", "Тепловые балансы", "ГВС / Результаты", "IstokBalancesForm", "TIstokBalancesForm"},
        {"acResHVSPipes", "Трубопроводы", "ХВС / Результаты / Трубопроводы", "UchResHolForm", "TUchResHolForm"},
        {"acResDrainPipes", "Трубопроводы", "Водоотведение / Результаты", "UchResDrainForm", "TUchResDrainForm"},
        {"acResDrainPotr", "Водоотведение", "Водоотведение / Результаты", "PotrDrainResForm", "TPotrDrainResForm"},
        {"acResDrKolodec", "Перепадные колодцы", "Водоотведение / Результаты", "DrKolodecResForm", "TDrKolodecResForm"},
        {"acDrainVisotuRes", "Высотная схема", "Водоотведение / Результаты", "VisotuResDrainForm", "TVisotuResDrainForm"},
        {"acResELines", "Электролинии", "Электроснабжение / Результаты", "ELineResForm", "TELineResForm"},
        {"acResElPredohranitel", "Устройства защиты", "Электроснабжение / Результаты", "ElPredohranitelResForm", "TElPredohranitelResForm"},
        {"acResTKOBalances", "Балансы", "Отходы / Результаты", "TKOBalanceResForm", "TTKOBalanceResForm"},
        {"acSvPoteriTable", "Трубопроводы", "Тепловые потери / Результаты", "SvPoteriForm", "TSvPoteriForm"},
        {"acPipesReliability", "Трубопроводы", "Надежность", "PipesReliabilityForm", "TPipesReliabilityForm"},
        {"acPotrsReliability", "Строения", "Надежность", "PotrsReliabilityForm", "TPotrsReliabilityForm"},
        {"acSchemTSIstoks", "Характеристики источников", "Схема теплоснабжения / Справочники", "SchemaTeplosnabForm", "TSchemaTeplosnabForm"},
        {"acArmSwitchJournal", "Журнал положений запорной арматуры", "Данные / Отчеты и запросы", "ArmSwitchJournalForm", "TArmSwitchJournalForm"},
        {"acSvUchDamage", "Аварийные ситуации", "Данные / Отчеты и запросы", "SvUchDamageForm", "TSvUchDamageForm", 1},
        {"acSvUchDamage", "Аварийные ситуации", "Данные / Отчеты и запросы", "SvUchDamageHVSForm", "TSvUchDamageHVSForm", 2},
        {"acSvTKRadiuses", "Сводная по радиусам", "Схема теплоснабжения / Радиусы", "SvTKRadiusesForm", "TSvTKRadiusesForm"},
    };
    for (const TWin &k : cases) {
        SCOPED_TRACE(k.action);
        EXPECT_EQ(CaptionOf(k.action), QString::fromUtf8(k.caption));
        const QStringList places = TableActionPlaces(QString::fromLatin1(k.action));
        // A prefix is enough here, and one matching place will do. "ГВС / Результаты" accepts the
        // group itself as well as a drop-down inside it, and "Надежность" accepts any group of
        // that tab. Further places of the same action are not checked, unlike in the input table
        // test.
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const QString &p) { return p.startsWith(QString::fromUtf8(k.place)); }))
            << places.join(u'|').toStdString();
        // The base comes from the row, so the two rows for acSvUchDamage reach different
        // definitions under one action name.
        const TTableActionDef *d = TableActionFor(QString::fromLatin1(k.action), k.base);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QString::fromLatin1(d->Window), QString::fromLatin1(k.window));
        EXPECT_EQ(QString::fromLatin1(d->Class), QString::fromLatin1(k.cls));
        // These windows have no table type; each has a class of its own, so the class alone says
        // what is shown.
        EXPECT_EQ(d->TableType, 0);
        // The module text must not be empty: its first character is read and has to differ from
        // the terminating zero.
        EXPECT_TRUE(*d->Module);
    }
    // The action that has separate windows for bases 1 and 2 must give nothing on these, so no
    // window is borrowed from another kind of network.
    for (int base : {3, 4, 5})
        EXPECT_EQ(TableActionFor(QStringLiteral("acSvUchDamage"), base), nullptr) << base;
}

namespace {

// The main window with recording makers for the input tables and the source scheme tables.
struct TableActionsFixture : ::testing::Test
{
    // One record for each time a window was handed its types. The name is taken from the widget at
    // that moment, which ties the types to the window that received them.
    struct TMade
    {
        QString window;
        int type, parent;
    };
    void SetUp() override
    {
        // The hooks are global, so they are reset first: makers left by other tests in the same
        // program would wire actions that the last test expects to be greyed.
        MainHooks = TMainHooks{};
        // Messages go into a list, so a test can compare the exact text and also prove that no
        // further one came.
        MessageHook = [this](const QString &t) { messages << t; };
        // Just three classes get a maker. The last test relies on the rest having none, so adding
        // a class here can turn one of its greyed actions into a wired one.
        for (const char *cls : {"TSourceDatForm", "TSourceGOSTElemsForm", "TSvTKRadiusesForm"})
            MainHooks.WindowMakers.insert(QString::fromLatin1(cls),
                                          {[](QWidget *Owner) { return new QWidget(Owner); },
                                           [this](QWidget *w, int type, int parent) { made.push_back({w->objectName(), type, parent}); }});
        // Built after the makers are registered, so that they are already there while the form
        // sets up its actions.
        form = std::make_unique<TMainCForm>();
        form->resize(1000, 700);
        form->show();
    }
    void TearDown() override
    {
        // The form goes first, while the objects manager and the hooks it may use still exist. The
        // hooks are cleared last but must be cleared, since the maker and message lambdas hold a
        // pointer to this fixture, which is destroyed after the test.
        form.reset();
        FreeObjectsManadger();
        MainHooks = TMainHooks{};
        MessageHook = nullptr;
    }
    std::unique_ptr<TMainCForm> form;
    std::vector<TMade> made;
    QStringList messages;
};

} // namespace

TEST_F(TableActionsFixture, ANewWindowIsTypedAndFilledOnceAndTheSchemeTablesAreTwoWindows)
{
    QAction *tk = form->Action(QStringLiteral("acSource_TK"));
    ASSERT_NE(tk, nullptr);
    form->OpenTableWindow(QStringLiteral("acSource_TK"));
    // The second call must find the window that is already open. One record after two calls shows
    // that the types were not handed over again.
    form->OpenTableWindow(QStringLiteral("acSource_TK"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].window, QStringLiteral("SourceDatForm_103"));
    EXPECT_EQ(made[0].type, 103);
    // Both commands use the class TSourceGOSTElemsForm and table type 503; only the owner type and
    // the window name differ. A lookup of open windows by class or type alone would bring back the
    // first window here, and the count would stay at 2 instead of 3.
    form->OpenTableWindow(QStringLiteral("acSource_TKS_Zads"));
    form->OpenTableWindow(QStringLiteral("acSource_Ist_Zads"));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].window, QStringLiteral("SourceGOSTElemsForm_503"));
    // The owner type is recorded as a plain int, so the enumerator is converted for the
    // comparison.
    EXPECT_EQ(made[1].parent, int(obTKam));
    EXPECT_EQ(made[2].window, QStringLiteral("ISourceGOSTElemsForm_503"));
    EXPECT_EQ(made[2].type, 503);
    EXPECT_EQ(made[2].parent, int(obKotel));
    QStringList names;
    // The makers' records show what was filled; the list of subwindows shows what is really open
    // in the main window's area, under the names of the inner widgets.
    for (QMdiSubWindow *s : form->MdiArea->subWindowList())
        names << s->widget()->objectName();
    EXPECT_TRUE(names.contains(QStringLiteral("SourceGOSTElemsForm_503")));
    EXPECT_TRUE(names.contains(QStringLiteral("ISourceGOSTElemsForm_503")));
    // The count catches a second window that was created but never filled, which the records in
    // made would not show.
    EXPECT_EQ(names.count(QStringLiteral("SourceDatForm_103")), 1);
}

TEST_F(TableActionsFixture, TheRadiiSummaryNeedsAnActiveSourceAndActionsWithoutAMakerAreGreyedWithTheirModule)
{
    ASSERT_NE(ObjectsManadger, nullptr);
    // Zero stands for no active source. The command must then stop before any maker runs, leaving
    // a message and no record.
    ObjectsManadger->ActiveIstok.Id = 0;
    form->OpenTableWindow(QStringLiteral("acSvTKRadiuses"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет активного источника!")});
    EXPECT_TRUE(made.empty());
    // With a nonzero id the same command goes through, and no restart of the window is needed: the
    // source is looked at on each call.
    ObjectsManadger->ActiveIstok.Id = 5;
    form->OpenTableWindow(QStringLiteral("acSvTKRadiuses"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].window, QStringLiteral("SvTKRadiusesForm"));
    // Still the single message from the refused attempt, so the successful opening added none.
    EXPECT_EQ(messages.size(), 1);
    ObjectsManadger->ActiveIstok.Id = 0;

    // a class without a maker: no handler, its module's hint
    const std::pair<const char *, const char *> greyed[] = {
        {"acResUchastki", "станет доступно с модулем результатов расчета"},
        {"acSvPoteriTable", "станет доступно с модулем тепловых потерь"},
        {"acPipesReliability", "станет доступно с модулем анализа"},
        {"acSource_PotrZSO", "станет доступно с модулем таблиц потребителей, линий и схем"},
        {"acSource_TKS_Pipes", "станет доступно с модулем таблиц потребителей, линий и схем"},
        {"acPotrDisp", "станет доступно с модулем сводных таблиц и показаний приборов"},
        {"acSvUchDamage", "станет доступно с модулем аварий и переключений арматуры"},
    };
    for (const auto &[name, hint] : greyed) {
        SCOPED_TRACE(name);
        QAction *a = form->Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        // Wiring and the enabled state are checked separately: the action must have no handler and
        // must also look unavailable to the user.
        EXPECT_FALSE(form->ActionWired(QString::fromLatin1(name)));
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(hint));
    }
    // with a maker the action is wired and keeps its own hint
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acSource_TK")));
    // The hint about a module is only for actions without a maker; a wired action must not have
    // its own text overwritten.
    EXPECT_EQ(form->Action(QStringLiteral("acSource_TK"))->statusTip(), QStringLiteral("Исходные данные камер"));
    // The active source was set back to 0 above, yet the action still counts as wired: the need
    // for a source is checked when the window is opened and does not decide the wiring.
    EXPECT_TRUE(form->ActionWired(QStringLiteral("acSvTKRadiuses")));
}
