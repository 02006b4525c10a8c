/*
 * Keeps the ribbon's changing state as data: which tabs, groups and actions are visible or
 * enabled, and which hints they carry, each decided by a small predicate over one
 * TRibbonStateInput. Nothing here touches a widget; the three functions hand out constant tables
 * for other code to apply. The predicates capture nothing and read only their argument, so the
 * same input gives the same answer whatever came before. Group rules use internal names, and
 * RibbonGroupNames ties each of those to captions, so a new group rule needs a row there as well.
 */
#include "app/ribbon/RibbonState.h"

namespace {
using S = TRibbonStateInput;
using P = TRibbonProp;
using T = TRibbonTarget;

// Accepts 0 and 1 only. The value -1 is refused, which is the whole difference from HeatOrNone;
// swapping the two would change what is shown when B is -1.
bool Heat(int b) { return b == 0 || b == 1; }
// The range -1 to 1. It decides the heat loss tab and the acTPMenu action without asking for C, so
// both rules also hold with B at -1 and C false.
bool HeatOrNone(int b) { return b >= -1 && b <= 1; }
// The range 0 to 2, so -1 fails here although HeatOrNone accepts it.
bool HeatOrWater(int b) { return b >= 0 && b <= 2; }
} // namespace

// Each row reads: property, kind of target, condition, then the names it applies to, separated by
// commas. Visible and Enabled are separate rules, and one name may have both with different
// conditions: with C true and B at 1, acCTPDisp meets its Enabled rule but not its Visible one.
// Long name lists are adjacent string literals that the compiler joins, so every piece but the
// last must end with a comma, or two names would fuse into one that matches nothing.
const QVector<TRibbonStateRule> &RibbonStateRules()
{
    // Every condition that tests S, N or TKO tests C too, so none of them holds while C is false;
    // what can still hold then rests on B or LocalSC alone. Example: with C true, S false and B at
    // 2, the tabs "Редактор" and "ХВС" are visible and so is acSource_Wells, but acViewNaporHVS is
    // disabled because it also needs S. Rows returning a constant false keep their targets hidden
    // for any input. The acDoNaladka rule excludes 3, 4 and 5 rather than naming a range, so
    // unlike HeatOrWater it also accepts -1.
    static const QVector<TRibbonStateRule> rules = {
        // Tabs.
        {P::Visible, T::Tab, [](const S &s) { return s.C; }, "Редактор"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 4; }, "Отходы"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 3; }, "Водоотведение"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 2; }, "ХВС"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 0; }, "Теплоснабжение"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 5; }, "Электроснабжение"},
        {P::Visible, T::Tab, [](const S &s) { return s.B == 1; }, "ГВС"},
        {P::Visible, T::Tab, [](const S &s) { return HeatOrNone(s.B); }, "Тепловые потери"},
        {P::Visible, T::Tab, [](const S &s) { return s.C && s.B == 0; }, "Надежность"},
        {P::Visible, T::Tab, [](const S &) { return false; }, "ZEZI,Схема теплоснабжения"},

        // Groups.
        {P::Visible, T::Group, [](const S &) { return false; }, "OwnBgnd_RG"},
        // The heat losses' input: the virtual pipes, with the heating networks.
        {P::Visible, T::Group, [](const S &s) { return s.C && HeatOrNone(s.B); }, "TP_Ish_RG"},
        // The dispatching modes stand beside the heating modes, as enabled as their actions.
        {P::Visible, T::Group, [](const S &s) { return Heat(s.B); }, "View_Rezhims_Otop_RG,View_Rezhims_Disp_RG,EnergyEffect_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.B == 2; }, "View_Rezhims_HVS_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.B == 3; }, "View_Rezhims_Drain_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.B == 4; }, "View_Rezhims_TKO_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.B == 5; }, "View_Rezhims_Electro_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.C && s.N; }, "Export_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.C && s.S; }, "Calc_RG"},
        {P::Visible, T::Group, [](const S &s) { return s.B >= 0 && s.B <= 3; }, "Pezometr_RG"},
        {P::Visible, T::Group, [](const S &s) { return (s.B >= 0 && s.B <= 3) || s.B == 5; }, "Path_RG"},
        {P::Enabled, T::Group, [](const S &s) { return s.C; }, "Pezometr_RG"},

        // Actions.
        {P::Enabled, T::Action, [](const S &s) { return s.C; }, "acEditObjMode,acSearch"},
        {P::Enabled, T::Action, [](const S &s) { return !s.LocalSC; }, "acGeoCod"},
        {P::Visible, T::Action, [](const S &s) { return s.C && Heat(s.B); },
         "acSource_Kadastr,acSource_PotrGVSdros,acSource_Nagrs,acSource_Regul,acSource_TeploPoteri"},
        {P::Visible, T::Action, [](const S &s) { return s.C; }, "acSource_Uch,acSource_CTP"},
        {P::Visible, T::Action, [](const S &s) { return s.C && Heat(s.B); },
         "acSource_PipesMenu,acSource_IstMenu,acSource_KamMenu,acSource_TKSchemMenu,acSource_IstSchemMenu,acSource_TKSchemMenuGVS,"
         "acSource_IstSchemMenuGVS,acSource_Ist_Zads,"
         "acSource_Ist_Pipes"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 0; }, "acSource_TKS_Nasos,acCTPDisp,acPotrDisp"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 2; }, "acSource_KamUzMenu"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 3; }, "acSource_BuildMenu"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B >= 0 && s.B <= 2; }, "acSource_PotrMenu"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 5; },
         "acSource_AirLines,acSource_KabLines,acSource_ElectroTP,acSource_ElectroOpora,acSource_ElectroMufta,acSource_ElectroTruba,"
         "acSource_ElectroComApp,acSource_ElectroVRU"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.N; }, "acSource_PotrVvod,acSource_PotrMain"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 0; },
         "acSource_PotrZSO,acSource_PotrNZSO,acSource_PotrGVSpar,acSource_PotrGVS2stup,acSource_PotrGVSposlZSO,"
         "acSource_PotrGVSposlNSO,acSource_PotrVnv,acSource_PotrVvv,acSource_PotrGVSPred"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 3; },
         "acSource_PotrDrain,acSource_DrainUch,acSource_DrainWells,acSource_DrSeeWells,acNormsDrain"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 2; }, "acSource_HolPotr,acSource_Wells,acNormsHVS"},
        {P::Visible, T::Action, [](const S &) { return false; }, "acSource_RegulDH"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B == 0; }, "acSource_Peremuchka"},
        {P::Visible, T::Action, [](const S &s) { return s.C && (s.B == 0 || s.B == 2); }, "acSource_PNS"},
        {P::Visible, T::Action, [](const S &s) { return s.C && HeatOrWater(s.B); },
         "acSource_Shaib,acSource_Schetchik,acSource_TK,acSource_Zad,acSource_TKS_Zads,acSource_TKS_Reguls,"
         "acSource_TKS_Shaibs,acSource_TKS_Pipes"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.B >= 0; }, "acSource_Usel,acSource_Dates"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.B == 0; },
         "acResPotrZSO,acResPotrGVS,acResGVS2Stup,acResVentVV,acResVentNV,acResGVSposlZSO,acResGVSposlNSO,"
         "acResPredGVS,acResPotrNZSO,acViewKoefOtop,acViewKoefZSO,acViewKoefNSO,acViewKoefGVSpar,acViewKoefGVS2Stup,"
         "acViewKoefGVSPoslZSO,acViewKoefGVSPoslNSO,acViewKoefGVSPred,acViewKoefVentNV,acViewKoefVentVV,acViewNagrZSO,"
         "acViewNagrNSO,acViewNagrGVSpar,acViewNagrGVS2Stup,acViewNagrPoslZSO,acViewNagrPoslNSO,acViewNagrGVSPred,"
         "acViewNagrVentNV,acViewNagrVentVV"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && Heat(s.B); },
         "acResGVSdros,acDrosselsAll,acIstokBalances,acViewKoefGVSdros,acViewNagrGVSdros"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.B == 2; },
         "acResHolPotr,acResHVSPipes,acViewKoefHVS,acViewNagrHVS"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.B == 3; },
         "acResDrainPotr,acResDrKolodec,acDrainVisotuRes,acResDrainPipes,acViewKoefDrain,acViewNagrDrain"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.N; }, "acResUchastki"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && HeatOrWater(s.B); },
         "acRecDiams,acSvUchDamage,acArmSwitchJournal"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.B == 4; }, "acResTKOBalances"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.N; },
         "acPezoWay,acPezoByPoints,acViewPeriods,acSchemStat"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S; },
         "acDoRaschet,acViewAllPrin,acViewPotrPrin,acViewNazn,acViewUchPrin"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B != 3 && s.B != 4 && s.B != 5; }, "acDoNaladka"},
        {P::Visible, T::Action, [](const S &s) { return HeatOrNone(s.B); }, "acTPMenu"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && HeatOrNone(s.B); },
         "acTeploPoteriRaschet,acRaschPoteri,acSvPoteriTable,acViewUchProkladka"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && HeatOrNone(s.B); }, "acSrMounthTemps"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && Heat(s.B); },
         "acViewTeploZSO,acViewPerepZSO,acViewBalTypes,acUslovya"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B == 0; }, "acViewPotrNadezh"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.B == 5; }, "acELineUClass"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && HeatOrWater(s.B); },
         "acViewUrovenObr,acTKWithSchems,acUchHydroPoteri,acViewPNS,acViewZad,acViewRegul"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B == 3; },
         "acViewDrKolodec,acViewNaporDrain,acVelocityDrain"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B == 4 && s.TKO; }, "acViewTKOBalances"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B >= 0 && s.B <= 3; }, "acUchDiam,acUchStream"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.N && HeatOrWater(s.B); }, "acUchClosed"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B == 2; }, "acViewNaporHVS"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && Heat(s.B); }, "acShowDispPotr,acShowDispIstok,acHighwaysView"},
        // the device readings, disabled at the first show
        {P::Enabled, T::Action, [](const S &s) { return s.C && Heat(s.B); }, "acCTPDisp,acPotrDisp"},
        {P::Visible, T::Action, [](const S &s) { return s.C && s.S && s.B >= 0; }, "acGetUtochElems"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.N; }, "acObjectsQuery"},
        {P::Enabled, T::Action, [](const S &s) { return s.C && s.S && s.B >= 0; }, "acMesgProblemUch,acSelectProblemUch"},
    };
    return rules;
}

// Translates the internal group names of the rules into a tab caption and a group caption. All the
// names used by the T::Group rules above have a row here; renaming one means changing both tables
// together.
const QVector<TRibbonGroupName> &RibbonGroupNames()
{
    // Six groups share the tab "Вид", and five of them would otherwise have the same caption,
    // "Режимы". The part from "#" on keeps the entries distinct, and for View_Rezhims_Disp_RG it
    // is the entire caption. These strings are keys as much as texts, so the suffix must not be
    // dropped as decoration.
    static const QVector<TRibbonGroupName> names = {
        {"OwnBgnd_RG", "Схема", "Подложка ZEZI"},
        {"TP_Ish_RG", "Тепловые потери", "Исходные"},
        {"View_Rezhims_Otop_RG", "Вид", "Режимы"},
        {"View_Rezhims_Electro_RG", "Вид", "Режимы#electro"},
        {"View_Rezhims_TKO_RG", "Вид", "Режимы#tko"},
        {"View_Rezhims_Disp_RG", "Вид", "#disp"},
        {"View_Rezhims_Drain_RG", "Вид", "Режимы#drain"},
        {"View_Rezhims_HVS_RG", "Вид", "Режимы#hvs"},
        {"Export_RG", "Данные", "Экспорт"},
        {"Calc_RG", "Расчет", "Расчет"},
        {"EnergyEffect_RG", "Расчет", "Энергоэффективность"},
        {"Pezometr_RG", "Расчет", "Пьезометр"},
        {"Path_RG", "Расчет", "Маршрут"},
    };
    return names;
}

// Hints that depend on the input. An action may have several rows, and their conditions may
// overlap, so the order of the rows is part of the data.
const QVector<TRibbonHintRule> &RibbonHintRules()
{
    // For acViewUrovenObr with B at 0 both the first row and the constant true row hold; the
    // latter, with its empty text, therefore stands after the specific ones. The two texts
    // together cover B from 0 to 2, the same range in which the action can be enabled.
    // acPezoByPoints has no such closing row: with B at -1, 4 or 5 none of its conditions holds
    // and this table gives no text for it.
    static const QVector<TRibbonHintRule> hints = {
        {"acViewUrovenObr", [](const S &s) { return Heat(s.B); }, "Уровень напора в обратном трубопроводе"},
        {"acViewUrovenObr", [](const S &s) { return s.B == 2; }, "Уровень напора в трубопроводе"},
        {"acViewUrovenObr", [](const S &) { return true; }, ""},
        {"acPezoByPoints", [](const S &s) { return HeatOrWater(s.B); },
         "Построение пьезометрического графика падения напоров по заданному маршруту"},
        {"acPezoByPoints", [](const S &s) { return s.B == 3; }, "Построение продольного профиля по заданному маршруту"},
    };
    return hints;
}
