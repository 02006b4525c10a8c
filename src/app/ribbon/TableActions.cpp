/*
 * Holds the fixed tables behind the ribbon's table commands and picks the row that fits a command
 * on a given network base. A caller passes an action name and a base number to the lookup, which
 * walks the command table from the top and returns a pointer into it, or null. The row then names
 * the window, the class that builds it, the table type and the owner type. Two smaller tables
 * describe the drop-downs, and the nested drop-downs are named in both, so they must be kept in
 * step. All the tables are function-local statics, built on first use and constant afterwards, so
 * no call order is needed and the pointers stay valid while the program runs.
 */
#include "app/ribbon/TableActions.h"
#include "schemcore/ObjTypeParams.h"

namespace {
// Hints of the modules that bring the windows.
constexpr const char *mRes = "станет доступно с модулем результатов расчета";
// The hint texts are Cyrillic, so unlike the action names and base digits of the same row they
// cannot be read with a Latin-1 conversion. The text is shared by the rows that wait for the same
// module; changing it here changes it for all of them.
constexpr const char *mLoss = "станет доступно с модулем тепловых потерь";
constexpr const char *mAnalysis = "станет доступно с модулем анализа";
constexpr const char *mDamage = "станет доступно с модулем аварий и переключений арматуры";
constexpr const char *mInput = "станет доступно с модулем таблиц потребителей, линий и схем";
constexpr const char *mSummary = "станет доступно с модулем сводных таблиц и показаний приборов";
} // namespace

// The vector is built once, on the first call, and the caller gets a reference to that one copy.
// TableActionFor returns addresses of its elements, so the table must stay constant: adding rows
// at run time could move the elements and leave such pointers dangling.
const QVector<TTableActionDef> &TableActionDefs()
{
    // Values follow the field order of TTableActionDef, and a short row takes the defaults for the
    // rest: the row of type 202 has no owner type, serves every base and has no hint. One class
    // may serve many rows, told apart by table type, so the window name has to differ: type 503
    // opens SourceGOSTElemsForm_503 for the owner obTKam and ISourceGOSTElemsForm_503 for obKotel.
    // An action may repeat only with base lists that do not overlap. The last row alone sets
    // NeedsIstok.
    static const QVector<TTableActionDef> defs = {
        // Consumer systems, inlets and buildings.
        {"acSource_PotrVvod", "SourcePotrNewForm_13", "TSourcePotrNewForm", 13, obNil, "", mInput},
        {"acSource_PotrMain", "SourcePotrNewForm_1000", "TSourcePotrNewForm", 1000, obNil, "", mInput},
        {"acSource_PotrZSO", "SourcePotrNewForm_1", "TSourcePotrNewForm", 1, obNil, "", mInput},
        {"acSource_PotrNZSO", "SourcePotrNewForm_0", "TSourcePotrNewForm", 0, obNil, "", mInput},
        {"acSource_PotrGVSpar", "SourcePotrNewForm_2", "TSourcePotrNewForm", 2, obNil, "", mInput},
        {"acSource_PotrGVS2stup", "SourcePotrNewForm_3", "TSourcePotrNewForm", 3, obNil, "", mInput},
        {"acSource_PotrGVSdros", "SourcePotrNewForm_4", "TSourcePotrNewForm", 4, obNil, "", mInput},
        {"acSource_PotrGVSposlZSO", "SourcePotrNewForm_5", "TSourcePotrNewForm", 5, obNil, "", mInput},
        {"acSource_PotrGVSposlNSO", "SourcePotrNewForm_10", "TSourcePotrNewForm", 10, obNil, "", mInput},
        {"acSource_PotrGVSPred", "SourcePotrNewForm_9", "TSourcePotrNewForm", 9, obNil, "", mInput},
        {"acSource_PotrVnv", "SourcePotrNewForm_7", "TSourcePotrNewForm", 7, obNil, "", mInput},
        {"acSource_PotrVvv", "SourcePotrNewForm_8", "TSourcePotrNewForm", 8, obNil, "", mInput},
        {"acSource_HolPotr", "SourcePotrNewForm_12", "TSourcePotrNewForm", 12, obNil, "", mInput},
        {"acSource_PotrDrain", "SourcePotrNewForm_300", "TSourcePotrNewForm", 300, obNil, "", mInput},
        // Pipes and lines.
        {"acSource_Uch", "SourceUchForm_200", "TSourceUchForm", 200, obNil, "01"},
        {"acSource_Uch", "SourceUchForm_201", "TSourceUchForm", 201, obNil, "2"},
        {"acSource_TeploPoteri", "SourceProklForm_100", "TSourceProklForm", 100, obNil, "", mInput},
        {"acSource_DrainUch", "SourceDrainUchForm_202", "TSourceDrainUchForm", 202},
        {"acSource_AirLines", "SourceEdgeForm_310", "TSourceEdgeForm", 310, obNil, "", mInput},
        {"acSource_KabLines", "SourceEdgeForm_311", "TSourceEdgeForm", 311, obNil, "", mInput},
        {"acSource_CTP", "SourceCTPForm_700", "TSourceCTPForm", 700},
        // Point elements.
        {"acSource_TK", "SourceDatForm_103", "TSourceDatForm", 103},
        {"acSource_Usel", "SourceDatForm_104", "TSourceDatForm", 104},
        {"acSource_Zad", "SourceDatForm_110", "TSourceDatForm", 110},
        {"acSource_Regul", "SourceDatForm_111", "TSourceDatForm", 111},
        {"acSource_Shaib", "SourceDatForm_112", "TSourceDatForm", 112},
        {"acSource_Peremuchka", "SourceDatForm_113", "TSourceDatForm", 113},
        {"acSource_Schetchik", "SourceDatForm_114", "TSourceDatForm", 114},
        {"acSource_Wells", "SourceDatForm_115", "TSourceDatForm", 115},
        {"acSource_RegulDH", "SourceDatForm_117", "TSourceDatForm", 117},
        {"acSource_PNS", "SourceDatForm_173", "TSourceDatForm", 173},
        {"acSource_ElectroTP", "SourceDatForm_301", "TSourceDatForm", 301},
        {"acSource_ElectroOpora", "SourceDatForm_303", "TSourceDatForm", 303},
        {"acSource_ElectroMufta", "SourceDatForm_304", "TSourceDatForm", 304},
        {"acSource_ElectroTruba", "SourceDatForm_305", "TSourceDatForm", 305},
        {"acSource_ElectroComApp", "SourceDatForm_306", "TSourceDatForm", 306},
        {"acSource_ElectroVRU", "SourceDatForm_307", "TSourceDatForm", 307},
        {"acSource_DrainWells", "SourceDatForm_1101", "TSourceDatForm", 1101},
        {"acSource_DrSeeWells", "SourceDatForm_1103", "TSourceDatForm", 1103},
        // Internal-scheme elements of chambers and sources.
        {"acSource_TKS_Zads", "SourceGOSTElemsForm_503", "TSourceGOSTElemsForm", 503, obTKam, "", mInput},
        {"acSource_TKS_Reguls", "SourceGOSTElemsForm_504", "TSourceGOSTElemsForm", 504, obTKam, "", mInput},
        {"acSource_TKS_Shaibs", "SourceGOSTElemsForm_506", "TSourceGOSTElemsForm", 506, obTKam, "", mInput},
        {"acSource_TKS_Nasos", "SourceGOSTElemsForm_507", "TSourceGOSTElemsForm", 507, obTKam, "", mInput},
        {"acSource_TKS_Pipes", "SourceGOSTEdgesForm_505", "TSourceGOSTEdgesForm", 505, obTKam, "", mInput},
        {"acSource_Ist_Zads", "ISourceGOSTElemsForm_503", "TSourceGOSTElemsForm", 503, obKotel, "", mInput},
        {"acSource_Ist_Pipes", "ISourceGOSTEdgesForm_505", "TSourceGOSTEdgesForm", 505, obKotel, "", mInput},
        // Windows without a table type.
        {"acSource_Nagrs", "NagrsSourceForm", "TNagrsSourceForm", 0, obNil, "", mSummary},
        {"acPotrDisp", "SourcePotrDispForm", "TSourcePotrDispForm", 0, obNil, "", mSummary},
        {"acCTPDisp", "SourceCTPDispForm", "TSourceCTPDispForm", 0, obNil, "", mSummary},
        {"acSource_Kadastr", "KadastrSourceForm", "TKadastrSourceForm", 0, obNil, "", mSummary},
        {"acSource_Dates", "SourcePeriodsForm", "TSourcePeriodsForm", 0, obNil, "", mInput},
        {"acTPVirtual", "FreeTeploPoteriForm", "TFreeTeploPoteriForm", 0, obNil, "", mLoss},
        {"acResUchastki", "UchResForm", "TUchResForm", 0, obNil, "", mRes},
        {"acRecDiams", "RecomDiamsForm", "TRecomDiamsForm", 0, obNil, "", mRes},
        {"acResPotrZSO", "PotrResForm", "TPotrResForm", 0, obNil, "", mRes},
        {"acResPotrNZSO", "PotrNZSOResForm", "TPotrNZSOResForm", 0, obNil, "", mRes},
        {"acResPotrGVS", "GVSResForm", "TGVSResForm", 0, obNil, "", mRes},
        {"acResGVS2Stup", "GVS2smResForm", "TGVS2smResForm", 0, obNil, "", mRes},
        {"acResGVSdros", "ResGVSelevForm", "TResGVSelevForm", 0, obNil, "", mRes},
        {"acResGVSposlZSO", "GVSpOtopResForm", "TGVSpOtopResForm", 0, obNil, "", mRes},
        {"acResGVSposlNSO", "GVSpNSOResForm", "TGVSpNSOResForm", 0, obNil, "", mRes},
        {"acResPredGVS", "ResPredGVSForm", "TResPredGVSForm", 0, obNil, "", mRes},
        {"acResVentVV", "VentVVResForm", "TVentVVResForm", 0, obNil, "", mRes},
        {"acResVentNV", "VentResForm", "TVentResForm", 0, obNil, "", mRes},
        {"acResHolPotr", "PotrHolResForm", "TPotrHolResForm", 0, obNil, "", mRes},
        {"acDrosselsAll", "DrosselsAllForm", "TDrosselsAllForm", 0, obNil, "", mRes},
        {"acShaibsRes", "ShaibsResForm", "TShaibsResForm", 0, obNil, "", mRes},
        {"acRegulsRes", "RegulsResForm", "TRegulsResForm", 0, obNil, "", mRes},
        {"acIstokBalances", "IstokBalancesForm", "TIstokBalancesForm", 0, obNil, "", mAnalysis},
        {"acResHVSPipes", "UchResHolForm", "TUchResHolForm", 0, obNil, "", mRes},
        {"acResDrainPipes", "UchResDrainForm", "TUchResDrainForm", 0, obNil, "", mRes},
        {"acResDrainPotr", "PotrDrainResForm", "TPotrDrainResForm", 0, obNil, "", mRes},
        {"acResDrKolodec", "DrKolodecResForm", "TDrKolodecResForm", 0, obNil, "", mRes},
        {"acDrainVisotuRes", "VisotuResDrainForm", "TVisotuResDrainForm", 0, obNil, "", mRes},
        {"acResELines", "ELineResForm", "TELineResForm", 0, obNil, "", mRes},
        {"acResElPredohranitel", "ElPredohranitelResForm", "TElPredohranitelResForm", 0, obNil, "", mRes},
        {"acResTKOBalances", "TKOBalanceResForm", "TTKOBalanceResForm", 0, obNil, "", mRes},
        {"acSvPoteriTable", "SvPoteriForm", "TSvPoteriForm", 0, obNil, "", mLoss},
        {"acPipesReliability", "PipesReliabilityForm", "TPipesReliabilityForm", 0, obNil, "", mAnalysis},
        {"acPotrsReliability", "PotrsReliabilityForm", "TPotrsReliabilityForm", 0, obNil, "", mAnalysis},
        {"acSchemTSIstoks", "SchemaTeplosnabForm", "TSchemaTeplosnabForm", 0, obNil, "", mAnalysis},
        {"acArmSwitchJournal", "ArmSwitchJournalForm", "TArmSwitchJournalForm", 0, obNil, "", mDamage},
        {"acSvUchDamage", "SvUchDamageForm", "TSvUchDamageForm", 0, obNil, "01", mDamage},
        {"acSvUchDamage", "SvUchDamageHVSForm", "TSvUchDamageHVSForm", 0, obNil, "2", mDamage},
        {"acSvTKRadiuses", "SvTKRadiusesForm", "TSvTKRadiusesForm", 0, obNil, "", mAnalysis, true},
    };
    return defs;
}

// The first row that matches both action and base wins. For acSource_Uch, base 1 finds "01" and
// gives type 200, base 2 fails on that row and goes on to the one with "2", type 201, and base 5
// matches neither. A row with an empty base list placed above a restricted row of the same action
// would hide it.
const TTableActionDef *TableActionFor(const QString &Action, int Base)
{
    for (const TTableActionDef &d : TableActionDefs()) {
        if (Action != QLatin1String(d.Action))
            continue;
        const QString bases = QString::fromLatin1(d.Bases);
        // An empty list accepts any base, even -1 when no network is active. Otherwise the base is
        // turned into one digit character and looked up in the list, which works for 0 to 9 only;
        // without the range check base 12 would become the character '<'.
        if (bases.isEmpty() || (Base >= 0 && Base <= 9 && bases.contains(QChar(u'0' + Base))))
            return &d;
    }
    // Null covers both an unknown action and a known one that does not serve this base, so callers
    // must test the result before using the row.
    return nullptr;
}

const QVector<TRibbonSubMenuDef> &RibbonSubMenus()
{
    // Items are separated by a comma without a space and name actions of TableActionDefs. An
    // action may stand in several menus: acSource_TKS_Nasos is in both heating menus and opens the
    // same window with the owner type obTKam from either of them.
    static const QVector<TRibbonSubMenuDef> defs = {
        // heating: the pumps too
        {"acSource_TKSchemMenu", "acSource_TKS_Zads,acSource_TKS_Reguls,acSource_TKS_Shaibs,acSource_TKS_Nasos,acSource_TKS_Pipes"},
        {"acSource_IstSchemMenu", "acSource_Ist_Zads,acSource_Ist_Pipes,acSource_TKS_Nasos"},
        // hot water
        {"acSource_TKSchemMenuGVS", "acSource_TKS_Zads,acSource_TKS_Reguls,acSource_TKS_Shaibs,acSource_TKS_Pipes"},
        {"acSource_IstSchemMenuGVS", "acSource_Ist_Zads,acSource_Ist_Pipes"},
    };
    return defs;
}

// None of these names has a row in TableActionDefs, so TableActionFor returns null for them. The
// four nested drop-downs of RibbonSubMenus are repeated here; a new one has to be entered in both
// tables.
const QVector<const char *> &TableMenuActions()
{
    static const QVector<const char *> names = {"acSource_PotrMenu",   "acSource_BuildMenu",   "acSource_PipesMenu",
                                                "acSource_KamMenu",    "acSource_KamUzMenu",   "acSource_IstMenu",
                                                "acSource_TKSchemMenu", "acSource_IstSchemMenu",
                                                "acSource_TKSchemMenuGVS", "acSource_IstSchemMenuGVS", "acRes_PipesMenu",
                                                "acRes_PotrMenu",      "acRes_DrosMenu"};
    return names;
}
