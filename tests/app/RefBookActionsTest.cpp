// The reference-book actions of the main window as a table: caption, category, ribbon place, and
// the book each opens with its step afterwards.
#include "MainWindowTestKit.h"
#include "ModalDriver.h"
#include "app/ribbon/MainActions.h"
#include "refbooks/RefBooksInstall.h"
#include "shell/access/AccRules.h"
#include <QAction>
#include <QString>
#include <gtest/gtest.h>

namespace {

// One row of expectations. A null tab means that the action has no place on the ribbon, and group
// is then not read; a null book means that the action is not tied to a book, and after is then not
// compared.
struct TRefActionCase
{
    const char *action, *caption, *category, *tab, *group, *book;
    int after;
};

// Compares the names exactly, case included, and returns the address of the entry in the list
// itself, or null when no action has that name.
const TActionDef *ActionDefOf(const char *name)
{
    for (const TActionDef &d : MainActionDefs())
        if (QLatin1String(d.Name) == QLatin1String(name))
            return &d;
    return nullptr;
}

// Collects each place as tab/group and doesn't stop at the first. An action put on the ribbon
// twice gives two entries and fails the comparison with a one-item list.
QStringList PlacesOf(const char *name)
{
    QStringList out;
    for (const TRibbonItemDef &i : MainRibbonItems())
        if (QLatin1String(i.Action) == QLatin1String(name))
            out << QString::fromUtf8(i.Tab) + u'/' + QString::fromUtf8(i.Group);
    return out;
}

// Writes after only when the action is found; otherwise the caller's value stays. RefBookActions()
// returns the table's start and sets n to its length, which bounds the search.
const char *BookOf(const char *action, int &after)
{
    int n = 0;
    const TRefBookAction *t = RefBookActions(n);
    for (int i = 0; i < n; ++i)
        if (QLatin1String(t[i].Action) == QLatin1String(action)) {
            after = t[i].After;
            return t[i].Book;
        }
    return nullptr;
}

} // namespace

TEST(RefBookActions, CaptionsPlacesBooksAndAfterSteps)
{
    // A group is compared as the definitions spell it, #temper included. The last number is the
    // step after the book closes: 2 for acEditTeploKoefs, 1 for acTKO_Spavochnik and 0 for the
    // other rows.
    const TRefActionCase cases[] = {
        {"acEditPrin", "Организации", "Справочники", "Справочники", "Информационные", "TPrinForm", 0},
        {"acEditNazn", "Социальное назначение", "Справочники", "Справочники", "Информационные", "TNaznForm", 0},
        {"acEditOtvet", "Ответственные лица", "Справочники", "Справочники", "Информационные", "TOtvetForm", 0},
        {"acDispOrgs", "Контакты для оповещения", "Справочники", "Справочники", "Информационные", "TDispOrgsForm", 0},
        {"acEditMaterials", "Материалы", "Справочники", "Справочники", "Технологические", "TMatForm", 0},
        {"acEditIsols", "Тепловая изоляция", "Справочники", "Справочники", "Технологические", "TIsolForm", 0},
        {"acEditArmatur", "Запорная арматура", "Справочники", "Справочники", "Технологические", "TArmForm", 0},
        {"acEditPeriods", "Периоды закладки участков", "Справочники", "Справочники", "Технологические", "TPeriodSetForm", 0},
        {"acTKTypes", "Типы тепловых камер", "Справочники", "Справочники", "Технологические", "TTKtypesForm", 0},
        {"acArmSwitchReasons", "Причины переключения ЗА", "Справочники", "Справочники", "Технологические", "TArmSwitchReasonsForm", 0},
        {"ac_spr_DatchikRashod", "Датчики расхода", "Справочники", "Справочники", "Технологические", "Tspr_DatchikRashodForm", 0},
        {"ac_spr_DatchikPresure", "Датчики давления", "Справочники", "Справочники", "Технологические", "Tspr_DatchikPresureForm", 0},
        {"ac_spr_DatchikTemp", "Датчики температуры", "Справочники", "Справочники", "Технологические", "Tspr_DatchikTempForm", 0},
        {"ac_spr_DatchikCalc", "Вычислители", "Справочники", "Справочники", "Технологические", "Tspr_DatchikCalcsForm", 0},
        {"acSchets", "Счетчики", "Справочники", nullptr, nullptr, "TSchetForm", 0},
        {"acEditTeploKoefs", "тепловые коэффициенты", "Справочники", "Расчет", "#temper", "TPeriodForm", 2},
        {"acNormsHVS", "Режимы водопотребления", "Исходные", "ХВС", "Справочники", "TNormsHVSForm", 0},
        {"acNormsDrain", "Режимы водоотведения", "Исходные", "Водоотведение", "Справочники", "TNormsDrainForm", 0},
        {"acSrMounthTemps", "Фактические среднемесячные температуры", "Справочники", "Тепловые потери", "Справочники", "TTempsIstsForm", 0},
        {"acPrices", "Стоимости", "Справочники", "Схема теплоснабжения", "Справочники", "TPrisesListsForm", 0},
        {"acTKO_Spavochnik", "Типы отходов", "ТКО", "Отходы", "Отображение", "TTKOTypesForm", 1},
        {"acZOZUFilials", "Структура филиалов", "Справочники", "ZEZI", "Справочники", nullptr, 0},
        {"acBalanceTypesEst", "Балансовая принадлежность по недвижимости", "Справочники", "ZEZI", "Справочники", nullptr, 0},
        {"acZOZUArmNazn", "Назначение запорной арматуры", "Справочники", nullptr, nullptr, nullptr, 0},
    };
    for (const TRefActionCase &k : cases) {
        SCOPED_TRACE(k.action);
        const TActionDef *d = ActionDefOf(k.action);
        // The pointer is used on the next lines, so a missing action ends the whole test here; the
        // trace names the action.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QString::fromUtf8(d->Caption), QString::fromUtf8(k.caption));
        EXPECT_EQ(QString::fromUtf8(d->Category), QString::fromUtf8(k.category));
        const QStringList places = PlacesOf(k.action);
        if (k.tab)
            EXPECT_EQ(places, QStringList{QString::fromUtf8(k.tab) + u'/' + QString::fromUtf8(k.group)});
        else
            EXPECT_TRUE(places.isEmpty());
        // Starts at -1, which no row expects, so a step that was not filled in can't pass for 0.
        int after = -1;
        const char *book = BookOf(k.action, after);
        if (k.book) {
            ASSERT_NE(book, nullptr);
            EXPECT_EQ(QString::fromLatin1(book), QString::fromLatin1(k.book));
            EXPECT_EQ(after, k.after);
        } else {
            EXPECT_EQ(book, nullptr);
        }
    }
}

namespace {
// Sets the level of a key in the loaded rules (kept sorted by the key in lower case).
void SetKeyLevel(const char *Key, int Level)
{
    // The search relies on the list being sorted by lower-case name, hence the key is lowered
    // first. A key already there only gets its new level; a missing one is inserted at the
    // position found, which keeps the order. Setting levels 0, 1 and 2 in turn therefore adds at
    // most one rule.
    const QString k = QString::fromLatin1(Key).toLower();
    auto it = std::lower_bound(AccRules.begin(), AccRules.end(), k, [](const TAccRules &r, const QString &v) { return r.RuleName < v; });
    if (it != AccRules.end() && it->RuleName == k)
        it->AccType = quint8(Level);
    else
        AccRules.insert(it, TAccRules{k, quint8(Level), false});
}
} // namespace

// Each action's enabling at levels 0, 1 and 2 of its key (none: always), and the window it opens
// in the started main window (none while its book is not registered, the inert items none).
TEST_F(StartFixture, RefBookActionsEnableByLevelAndOpenTheirWindows)
{
    // Character n of enabled is the state expected at level n: 011 is off at 0 and on from 1,
    // while 001 needs level 2. A null key means that no rule is touched, and the same state is
    // expected on all three rounds. A null window means that the trigger opens nothing.
    struct TCase
    {
        const char *action, *key, *enabled, *window;
    };
    const TCase cases[] = {
        {"acEditPrin", "Spravochnik_Prin", "011", "Список организаций"},
        {"acEditNazn", "Spravochnik_Nazn", "011", "Список назначений"},
        {"acEditOtvet", "Spravochnik_Otvet", "011", "Список ответственных лиц"},
        {"acDispOrgs", "Spravochnik_DispOrgs", "011", "Контакты для оповещения"},
        {"acEditMaterials", nullptr, "111", "Список материалов"},
        {"acEditIsols", "Spravochnik_Isolation", "011", "Типы изоляционных покрытий"},
        {"acEditArmatur", "Spravochnik_Armat", "011", "Запорная арматура"},
        {"acArmSwitchReasons", "Spravochnik_ArmSwitchesReasons", "011", "Причины переключения запорной арматуры"},
        {"acSchets", nullptr, "111", "Счетчики"},
        {"ac_spr_DatchikCalc", nullptr, "111", "Вычислители"},
        {"ac_spr_DatchikTemp", nullptr, "111", "Датчики температуры"},
        {"ac_spr_DatchikRashod", nullptr, "111", "Датчики расхода"},
        {"ac_spr_DatchikPresure", nullptr, "111", "Датчики давления"},
        {"acNetWorkTypes", nullptr, "111", "Коммуникационные сети"},
        {"acTKTypes", nullptr, "111", "Типы тепловых камер"},
        {"acEditVodopodogrev", "Spravochnik_Vodopodogrev", "011", "Водоподогреватели"},
        {"acEditToplivo", "Spravochnik_Toplivo", "011", "Топливо"},
        {"acEditTeploKoefs", nullptr, "111", "Коэффициенты теплопотребления"},
        {"acTeploPriborSprav", "Spravochnik_TeploPribor", "011", "Теплообменные приборы"},
        {"acPrices", "Spravochnik_Prices", "011", "Стоимости строительства и реконструкций теплотрасс"},
        {"acPerspectivaPeriods", "Spravochnik_Perspectiva", "001", "Периоды перспективы"},
        {"acZOZUFilials", nullptr, "111", nullptr},
    };
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // The books are registered before the main window starts; an action whose book is not
    // registered opens no window.
    InstallRefBooks();
    WriteIni(Ini(srv.Port()));
    ASSERT_TRUE(StartUp()) << messages.join(u'|').toStdString();
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.action);
        QAction *a = form->Action(QLatin1String(k.action));
        ASSERT_NE(a, nullptr);
        for (int level = 0; level <= 2; ++level) {
            if (k.key) {
                SetKeyLevel(k.key, level);
                // Changing a rule doesn't touch the actions by itself. Their enabled state follows
                // only when the rules are applied again, so this has to come before the check.
                form->ApplyAccessRules();
            }
            EXPECT_EQ(a->isEnabled(), k.enabled[level] == '1') << "level " << level;
        }
    }
    // A second loop, because the windows need an enabled action: Qt ignores a trigger on a
    // disabled one. Level 2 is set again for each key, as each keyed row is enabled at that level,
    // and the loop doesn't lean on what the first one left.
    for (const TCase &k : cases) {
        SCOPED_TRACE(k.action);
        if (k.key)
            SetKeyLevel(k.key, 2);
        form->ApplyAccessRules();
        QString title;
        // The driver reads the title of the modal window and closes it, since trigger() returns
        // only after that. If no window opens, title stays empty, which is what a row with a null
        // window expects.
        ModalDriver driver([&](QWidget *w) {
            title = w->windowTitle();
            w->close();
        });
        form->Action(QLatin1String(k.action))->trigger();
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(title, k.window ? QString::fromUtf8(k.window) : QString());
    }
}
