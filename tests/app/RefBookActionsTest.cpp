// The reference-book actions of the main window as a table: caption, category, ribbon place, and
// the book each opens with its step afterwards.
#include "app/ribbon/MainActions.h"
#include "refbooks/RefBooksInstall.h"
#include <QString>
#include <gtest/gtest.h>

namespace {

struct TRefActionCase
{
    const char *action, *caption, *category, *tab, *group, *book;
    int after;
};

const TActionDef *ActionDefOf(const char *name)
{
    for (const TActionDef &d : MainActionDefs())
        if (QLatin1String(d.Name) == QLatin1String(name))
            return &d;
    return nullptr;
}

QStringList PlacesOf(const char *name)
{
    QStringList out;
    for (const TRibbonItemDef &i : MainRibbonItems())
        if (QLatin1String(i.Action) == QLatin1String(name))
            out << QString::fromUtf8(i.Tab) + u'/' + QString::fromUtf8(i.Group);
    return out;
}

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
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(QString::fromUtf8(d->Caption), QString::fromUtf8(k.caption));
        EXPECT_EQ(QString::fromUtf8(d->Category), QString::fromUtf8(k.category));
        const QStringList places = PlacesOf(k.action);
        if (k.tab)
            EXPECT_EQ(places, QStringList{QString::fromUtf8(k.tab) + u'/' + QString::fromUtf8(k.group)});
        else
            EXPECT_TRUE(places.isEmpty());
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
