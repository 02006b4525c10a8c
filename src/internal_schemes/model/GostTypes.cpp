/*
 * Holds one process-wide table of the kinds of object a scheme can contain, and answers look-ups
 * by row, type code and metadata name. Constant rows are copied on first use into a catalogue,
 * which also owns a caption style for each row, the list of rows for each scheme kind and the
 * registered makers. Objects are created through a registered maker, or through a generic one
 * picked from the row's base class. InstallGostTypes plugs these look-ups into hooks that other
 * modules call. Rows, styles, makers and the enumeration share one index, so their order must
 * agree.
 */
#include "internal_schemes/model/GostTypes.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "model/InternalSchemeTypes.h"
#include "model/MetaElements.h"
#include "shell/settings/VLFonts.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/forms/StylesInstall.h"
#include "styles/forms/spr_Symbols.h"
#include <QJsonObject>
#include <array>

namespace {

using B = TGostBaseClass;

struct TRowDef
{
    const char *Cap;
    int TypeInd;
    TGeometryType Geom;
    const char *MetaName;
    const char *ElemClass;
    const char *Passport;
    // Picks the generic class in GenericMaker and also decides in SymbolTypesOf whether the row
    // counts as a symbol; the geometry kind has no say in either.
    B Base;
};

// clang-format off
constexpr TRowDef kRows[GostObjTypesCount] = {
    {"", 0, gNil, "", "TGostSchemeObject", "", B::Object},
    {"Геометрическая фигура", 1002, gPolygon, "", "TGostSchemFigure", "", B::Object},
    {"Электролинии", 731, gPolyline, "es_ELine", "TEl_Line", "", B::Line},
    {"Точка входа/выхода", 710, gPoint, "es_EPoint", "TEl_PointObj", "TEl_Point_Passport", B::Element},
    {"Трансформаторы напряжения", 701, gPoint, "es_ETransfU", "TElectro_TransformatorU", "TEl_TransfU_PasspForm", B::Element},
    {"Трансформаторы тока", 707, gPoint, "es_ETransfI", "TElectro_TransformatorI", "TEl_TransfI_PasspForm", B::Element},
    {"Разрядники, ОПН", 702, gPoint, "es_ERazryad", "TElectro_Razryadnik", "", B::Element},
    {"Предохранители", 703, gPoint, "es_EPredohr", "TElectro_Predohranitel", "TEl_Predohranitel_PasspForm", B::Element},
    {"Заземление", 704, gPoint, "es_EZemlya", "TElectro_Zemlya", "", B::Element},
    {"Коммутационные аппараты", 705, gPoint, "es_EComAp", "TElectro_Comutator", "TEl_Commutator_PasspForm", B::Element},
    {"Генераторы, двигатели", 706, gPoint, "es_EGenerator", "TElectro_Generator", "", B::Element},
    {"Приборы учета", 708, gPoint, "es_EPribUchet", "TElectro_PribUchet", "TEl_PriborUchet_PasspForm", B::Element},
    {"Маршрутизатор", 709, gPoint, "es_EMarshr", "TElectro_Marshrutizator", "TEl_Marshrutizator_PasspForm", B::Element},
    {"Шины", 750, gOther, "es_EShina", "TElectro_Shina", "", B::Object},
    {"Электролинии", 831, gPolyline, "es_EOLLine", "TElectroOL_Line", "TEl_Line_PasspForm", B::Line},
    {"Трансформаторы напряжения", 801, gPoint, "es_EOLTransfU", "TElectroOL_TransformatorU", "TEl_TransfU_PasspForm", B::Element},
    {"Трансформаторы тока", 807, gPoint, "es_EOLTransfI", "TElectroOL_TransformatorI", "TEl_TransfI_PasspForm", B::Element},
    {"Разрядники, ОПН", 802, gPoint, "es_EOLRazryadnik", "TElectroOL_Razryadnik", "", B::Element},
    {"Предохранители", 803, gPoint, "es_EOLPredohr", "TElectroOL_Predohranitel", "TEl_Predohranitel_PasspForm", B::Element},
    {"Коммутационные аппараты", 805, gPoint, "es_EOLComAp", "TElectroOL_Comutator", "TEl_Commutator_PasspForm", B::Element},
    {"Маршрутизатор", 809, gPoint, "es_EOLMarshr", "TElectroOL_Marshrutizator", "TEl_Marshrutizator_PasspForm", B::Element},
    {"Шины", 850, gOther, "es_EOLShina", "TElectroOL_Shina", "", B::Object},
    {"Воздуховоды", 601, gPoint, "es_IVozduhovod", "TIstok_Vozduhovod", "TIstok_UniForm", B::Element},
    {"Фитинги", 602, gPoint, "es_IFiting", "TIstok_Fiting", "TIstok_UniForm", B::Element},
    {"Вытяжные и приточные устройства", 603, gPoint, "es_IVitazhka", "TIstok_Vitazhka", "TIstok_UniForm", B::Element},
    {"Элементы систем вентиляции", 604, gPoint, "es_IVentilyacia", "TIstok_Ventilyacia", "TIstok_UniForm", B::Element},
    {"Элементы трубопроводов", 605, gPoint, "es_ITruboprovodElem", "TIstok_TruboprovodElem", "TIstok_UniForm", B::Element},
    {"Дополнительные изделия", 607, gPoint, "es_IDopIzdel", "TIstok_DopIzdelie", "TIstok_UniForm", B::Element},
    {"Отопительные приборы и агрегаты", 608, gPoint, "es_IOtopPrib", "TIstok_OtopitPribor", "TIstok_UniForm", B::Element},
    {"Кондиционеры", 609, gPoint, "es_IKond", "TIstok_Kondicioner", "TIstok_UniForm", B::Element},
    {"Вентиляторы", 610, gPoint, "es_IVent", "TIstok_Ventilator", "TIstok_UniForm", B::Element},
    {"Холодильная техника", 611, gPoint, "es_IHolod", "TIstok_Holodilnik", "TIstok_UniForm", B::Element},
    {"Баки", 613, gPoint, "es_IBak", "TIstok_Bak", "TESP_IST_BakForm", B::Element},
    {"Пылеуловители", 614, gOther, "es_IPyleulov", "TIstok_Pyleulovitel", "TIstok_UniForm", B::Element},
    {"Фильтры", 615, gPoint, "es_IFilter", "TIstok_Filter", "TIstok_UniForm", B::Element},
    {"Датчики", 616, gPoint, "es_IDatchik", "TIstok_Datchik", "TESP_IST_DatchikForm", B::Element},
    {"Приводы", 617, gPoint, "es_IPrivod", "TIstok_Privod", "TIstok_UniForm", B::Element},
    {"Трубные соединения", 618, gPoint, "es_ITrubnSoed", "TIstok_TrubnSoedinenie", "TIstok_UniForm", B::Element},
    {"Теплообменники", 620, gPoint, "es_ITeploobmennik", "TIstok_Teploobmennik", "TESP_IST_TeploobmenForm", B::Element},
    {"Котлы и камеры сгорания", 621, gPoint, "es_IKotel", "TIstok_Kotel", "TESP_IST_KotelForm", B::Element},
    {"Реакторное оборудование", 622, gPoint, "es_IReactor", "TIstok_Reactor", "TIstok_UniForm", B::Element},
    {"Турбинное оборудование", 623, gPoint, "es_ITurbina", "TIstok_Turbina", "TIstok_UniForm", B::Element},
    {"Мельницы и оборудование", 624, gPoint, "es_IMelnicy", "TIstok_Melnicy", "TIstok_UniForm", B::Element},
    {"Вход холодной воды", 625, gPoint, "es_IHPoint", "TIstok_HolVoda", "TESP_IST_HolVodaForm", B::Element},
    {"Трубопроводы", 505, gPolyline, "es_GPipe", "TIstok_Line", "TTKS_PipeForm", B::Line},
    {"Точка входа/выхода", 502, gPoint, "es_GPoint", "TIstok_PointObj", "TTKS_PointForm", B::Element},
    {"Воздушники и спускники", 501, gPoint, "es_GSpusk", "TIstok_VozduhObj", "TTKS_ZadForm", B::Element},
    {"Запорная арматура (на трубу)", 503, gPoint, "es_GArm", "TIstok_ZadObj", "TTKS_ZadForm", B::Element},
    {"Запорная арматура", 508, gPoint, "es_GArm", "TIstok_DevZadObj", "TTKS_ZadForm", B::Element},
    {"Регуляторы давления", 504, gPoint, "es_GRegul", "TIstok_RegulObj", "TTKS_RegForm", B::Element},
    {"Регуляторы перепада давления", 511, gPoint, "es_GRegulDH", "TIstok_RegulDHObj", "TTKS_RegDHForm", B::Element},
    {"Обратный клапан", 509, gPoint, "es_GBack", "TIstok_BackKlapan", "TTKS_BackKlapanForm", B::Element},
    {"Шайбы", 506, gPoint, "es_GShaiba", "TIstok_ShaibaObj", "TTKS_ShaibaForm", B::Element},
    {"Подкачивающие насосные станции", 507, gPoint, "es_GPNS", "TIstok_PNSObj", "TTKS_PNSForm", B::Element},
    {"Заглушка", 510, gPoint, "es_GCapHole", "TIstok_CapHoleObj", "TTKS_CapHoleForm", B::Element},
    {"Узел", 1001, gPoint, "es_Usel", "TGostSchemUsel", "TTKS_UselForm", B::Element},
    {"Надписи", 1000, gOther, "", "TGostSchemeText", "TEl_Text_PasspForm", B::Object},
    {"Произвольный символ", 1003, gPoint, "es_Symbol", "TGostSchemFreeSymbol", "", B::Element},
};
// clang-format on

struct TCatalogue
{
    // Rows[i], Styles[i] and Makers[i] all describe enumerator i. Rows[i].FontStyle is a bare
    // pointer to what Styles[i] owns, so the two must change together.
    std::array<TGostObjTypeParams, GostObjTypesCount> Rows;
    std::array<std::unique_ptr<TSOTextStyle>, GostObjTypesCount> Styles;
    // An empty entry means that no class has registered for the row, and CreateGostObject then
    // falls back on GenericMaker.
    std::array<TGostElemClass, GostObjTypesCount> Makers;
    std::array<TGostObjArray, SchemTypesCount> Kinds;

    TCatalogue()
    {
        for (int i = 0; i < GostObjTypesCount; ++i) {
            const TRowDef &d = kRows[i];
            Rows[i] = {QString::fromUtf8(d.Cap), d.TypeInd, d.Geom, QString::fromUtf8(d.MetaName), nullptr,
                       QString::fromUtf8(d.ElemClass), QString::fromUtf8(d.Passport), d.Base};
        }
        // The order within each list is data, since GetGostObjIndex hands out positions in it.
        // gobNil stands first in all four lists, so position 0 doubles as the answer for a row the
        // kind does not offer.
        Kinds[stElectric] = {gobNil, gobGeomFig, eobLine, eobShina, eobPoint, eobTransformU, eobTransformI, eobRazryadnik, eobPredohranitel,
                             eobZemlya, eobComutator, eobGenerator, eobPriborUchet, eobMarshrutizator, gobNode, gobText, gobFreeSymbol};
        Kinds[stIstok] = {gobNil, gobGeomFig, kobLine, kobPoint, tobTruboprovElement, kobZad, kobDevZad, kobVozduh, kobShaiba, kobRegul,
                          kobRegulDH, kobBackKlapan, kobCapHole, tobVozduhovod, tobFiting, tobVytazhka, tobVentilyacia, tobDopIzd, tobOtopitPrib,
                          tobKondicioner, tobVentilator, tobHolodolnik, kobPNS, tobBak, tobPyleulovitel, tobFilter, tobDatchik, tobPrivod,
                          tobTrubnSoed, tobTeploobmen, tobKotel, tobReactor, tobTurbin, tobMelnicy, tobHolVoda, gobNode, gobText, gobFreeSymbol};
        Kinds[stKamera] = {gobNil, gobGeomFig, kobLine, kobPoint, kobVozduh, kobZad, kobDevZad, kobRegul, kobRegulDH, kobBackKlapan, kobShaiba,
                           kobCapHole, kobPNS, gobNode, gobText, gobFreeSymbol};
        Kinds[stElectricOneLine] = {gobNil, gobGeomFig, eobolLine, eobolShina, eobolTransformU, eobolTransformI, eobolRazryadnik, eobolPredohranitel,
                                    eobolComutator, eobolMarshrutizator, gobNode, gobText, gobFreeSymbol};
        CreateStyles();
    }

    // Replaces every style with a fresh default one and points the row at it. On a second call the
    // old styles are destroyed, so a FontStyle pointer kept from before must be fetched again
    // through GostObjTypes.
    void CreateStyles()
    {
        for (int i = 0; i < GostObjTypesCount; ++i) {
            Styles[i] = std::make_unique<TSOTextStyle>(0, 12, false);
            Rows[i].FontStyle = Styles[i].get();
        }
    }
};

// Built at the first call, so code that runs during the static initialisation of another module
// can use the look-ups without depending on start-up order.
TCatalogue &Cat()
{
    static TCatalogue c;
    return c;
}

// Four rows have classes of their own and are settled before the base class is looked at: gobNode
// and gobFreeSymbol are B::Element in the table but must not become plain TGostElement objects.
// For the rest the lambda keeps Row by value, because the made object needs it as well as its
// scheme. Row must be below GostObjTypesCount, as it indexes kRows.
TGostElemClass GenericMaker(TGostObjType Row)
{
    switch (Row) {
    case gobNode:
        return [](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<TGostSchemUsel>(p); };
    case gobFreeSymbol:
        return [](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<TGostSchemFreeSymbol>(p); };
    case gobGeomFig:
        return GostMakerOf<TGostSchemFigure>();
    case gobText:
        return GostMakerOf<TGostSchemeText>();
    default:
        break;
    }
    switch (kRows[Row].Base) {
    case B::Element:
        return [Row](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<TGostElement>(p, Row); };
    case B::Line:
        return [Row](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<TGostSchemeLine>(p, Row); };
    case B::Object:
        break;
    }
    return [Row](TGostSchemeHost *p) { return std::make_unique<TGostSchemeObject>(p, Row); };
}

TInternalSchemeKind SettingsKind(TSchemTypes Kind)
{
    switch (Kind) {
    case stElectric:
        return TInternalSchemeKind::Electro;
    case stIstok:
        return TInternalSchemeKind::Istok;
    case stKamera:
        return TInternalSchemeKind::TKam;
    case stElectricOneLine:
        break;
    }
    return TInternalSchemeKind::ElectroOL;
}

// Symbols of a module: the kind's rows drawn by a symbol.
QVector<QPair<QString, int>> SymbolTypesOf(TSymbModule Module)
{
    QVector<QPair<QString, int>> r;
    TSchemTypes kind;
    switch (Module) {
    case stmElectro:
        kind = stElectric;
        break;
    case stmIstok:
        kind = stIstok;
        break;
    case stmKamera:
        kind = stKamera;
        break;
    case stmElectroOL:
        kind = stElectricOneLine;
        break;
    // A module without a scheme kind gets an empty list; going on would read kind before it has a
    // value.
    default:
        return r;
    }
    for (TGostObjType row : SchemTypeObjs(kind)) {
        const TGostObjTypeParams &p = GostObjTypes(row);
        // Goes by base class, not geometry: tobPyleulovitel is gOther yet is listed, while buses,
        // lines, captions and figures drop out. For stElectric, 12 of the 17 rows remain.
        if (p.BaseClass == TGostBaseClass::Element)
            r.append({p.Cap, p.TypeInd});
    }
    return r;
}

// gobNil, gobGeomFig and gobText have no metadata name and give no link, which leaves 55 of the 58
// rows. After FreeGostFontStyles the list is empty, since rows with a null style are skipped as
// well.
QVector<TElemFontLink> GostFontLinks()
{
    QVector<TElemFontLink> links;
    for (int i = 0; i < GostObjTypesCount; ++i) {
        const TGostObjTypeParams &p = GostObjTypes(i);
        if (p.MetaName.isEmpty() || !p.FontStyle)
            continue;
        links.append(CaptionFontLink(p.MetaName, p.FontStyle));
    }
    return links;
}

} // namespace

const TGostObjTypeParams &GostObjTypes(int Row)
{
    return Cat().Rows[Row >= 0 && Row < GostObjTypesCount ? Row : 0];
}

// Only the upper bound is tested because the enumeration is unsigned; an unknown kind gets the
// list of kind 0, stElectric.
const TGostObjArray &SchemTypeObjs(TSchemTypes Kind)
{
    return Cat().Kinds[Kind < SchemTypesCount ? Kind : 0];
}

int GostTypeIndByMetaName(const QString &MetaName)
{
    // Without this test an empty name would match gobNil and return its code 0 instead of -1.
    if (MetaName.isEmpty())
        return -1;
    // Two rows share the name es_GArm; kobZad comes first, so that name gives 503 and never 508.
    for (const TGostObjTypeParams &p : Cat().Rows)
        if (p.MetaName == MetaName)
            return p.TypeInd;
    return -1;
}

TGostObjType GetGostObjType(int TypeInd)
{
    const auto &rows = Cat().Rows;
    for (int i = 0; i < GostObjTypesCount; ++i)
        if (rows[i].TypeInd == TypeInd)
            return TGostObjType(i);
    return gobNil;
}

// Code 731 is row eobLine, third in the stElectric list, so the result is 2. Code 831 is
// eobolLine, which stElectric does not offer, so the result is 0, the same as for gobNil.
int GetGostObjIndex(int TypeInd, TSchemTypes Kind)
{
    const auto &rows = Cat().Rows;
    const TGostObjArray &list = SchemTypeObjs(Kind);
    for (int i = 0; i < GostObjTypesCount; ++i) {
        if (rows[i].TypeInd != TypeInd)
            continue;
        for (int k = 0; k < list.size(); ++k)
            if (list[k] == i)
                return k;
    }
    return 0;
}

void CreateGostFontStyles()
{
    Cat().CreateStyles();
}

// The row's pointer is cleared before its style is destroyed, so the row is not left with a
// dangling FontStyle. Until CreateGostFontStyles runs again, rows can still be looked up but have
// no style.
void FreeGostFontStyles()
{
    for (int i = 0; i < GostObjTypesCount; ++i) {
        Cat().Rows[i].FontStyle = nullptr;
        Cat().Styles[i].reset();
    }
}

// Replaces any earlier maker of the row; passing an empty function brings the generic one back. A
// row out of range is dropped silently.
void SetGostElemClass(TGostObjType Row, TGostElemClass Maker)
{
    if (Row < GostObjTypesCount)
        Cat().Makers[Row] = std::move(Maker);
}

// The range is corrected first because both Makers and kRows are indexed by Row. The generic maker
// is built for this one call and not stored, so a class registered later takes effect at the next
// creation.
std::unique_ptr<TGostSchemeObject> CreateGostObject(TGostObjType Row, TGostSchemeHost *Parent)
{
    if (Row >= GostObjTypesCount)
        Row = gobNil;
    const TGostElemClass &m = Cat().Makers[Row];
    return m ? m(Parent) : GenericMaker(Row)(Parent);
}

void ResetGostElemClasses()
{
    for (auto &m : Cat().Makers)
        m = nullptr;
}

void InstallGostTypes()
{
    GetGostTypeIndByMetaName = GostTypeIndByMetaName;
    // The rows are read at each call, not at installation, so the answer reflects the styles that
    // exist then.
    InternalSchemeTypes = [](TInternalSchemeKind Kind) {
        QVector<TGostObjTypeRow> r;
        for (int k = 0; k < SchemTypesCount; ++k) {
            if (SettingsKind(TSchemTypes(k)) != Kind)
                continue;
            for (TGostObjType row : SchemTypeObjs(TSchemTypes(k))) {
                const TGostObjTypeParams &p = GostObjTypes(row);
                if (!p.MetaName.isEmpty() && p.FontStyle)
                    r.append({p.Cap, p.FontStyle});
            }
        }
        return r;
    };
    SymbolTypesCatalogue = SymbolTypesOf;
    // The other hooks are simply overwritten and may be set again, but this one wraps the previous
    // function. A second wrap would contain the first and list these fonts twice.
    static bool linked = false;
    if (!linked) {
        linked = true;
        // The earlier function is copied into the lambda before the assignment; reading
        // ElemFontLinks inside the body instead would make it call itself without end. An earlier
        // function that is not set counts as an empty list.
        ElemFontLinks = [previous = ElemFontLinks] {
            QVector<TElemFontLink> links = previous ? previous() : QVector<TElemFontLink>();
            links += GostFontLinks();
            return links;
        };
    }
}
