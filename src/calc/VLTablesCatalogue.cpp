/*
 * Builds the column sets of the data tables for a heat, water, drainage and power network:
 * SetVLTableType takes a table code, fills an array of column descriptions and then hides the
 * columns the user has no access to. A static index lists the known codes, and each code has a
 * builder function that appends its columns through TColsBuilder, so their order in the code is
 * their order in the table. Triggers and link queries are stored in the columns as lambdas and run
 * later, when a cell changes or its list is opened. Diameter kind, load unit, load calculation and
 * journal mode are read from shared settings during the build, so a changed setting needs a new
 * build.
 */
#include "calc/VLTablesCatalogue.h"
#include "cards/common/MeterResistance.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <cmath>

// Hands out one shared list, made on the first call and kept until the program ends, so callers
// may hold references and pointers into it. Each code listed here has its case in SetVLTableType;
// a new table needs both an entry here and a case there.
const QVector<TVLTableIndexEntry> &VLTableIndex()
{
    // The last number of an entry equals the number of columns its builder appends: 110 has 18,
    // two shared ones plus eight for each of two lines, and 5 has 29. Change it together with the
    // builder. The fifth value may hold two names with a comma between them, as in 503 and 505.
    static const QVector<TVLTableIndexEntry> index = {
        {0, "Независимая система отопления", "consumers' independent heating systems", "TSourcePotrNewForm", "acSource_PotrNZSO", 14},
        {1, "Зависимая система отопления", "dependent heating systems", "TSourcePotrNewForm", "acSource_PotrZSO", 21},
        {2, "ГВС параллельная", "parallel hot-water systems", "TSourcePotrNewForm", "acSource_PotrGVSpar", 13},
        {3, "ГВС 2-ступ. смешанная", "two-stage mixed hot-water systems", "TSourcePotrNewForm", "acSource_PotrGVS2stup", 16},
        {4, "ГВС открытая", "open hot-water systems", "TSourcePotrNewForm", "acSource_PotrGVSdros", 19},
        {5, "ГВС 2-ступ. послед. + ЗСО", "two-stage serial hot water with dependent heating", "TSourcePotrNewForm", "acSource_PotrGVSposlZSO", 29},
        {7, "Вентиляция НВ", "ventilation systems, outdoor air", "TSourcePotrNewForm", "acSource_PotrVnv", 13},
        {8, "Вентиляция ВВ", "ventilation systems, indoor air", "TSourcePotrNewForm", "acSource_PotrVvv", 15},
        {9, "ГВС 1-ступ. пред. + ЗСО", "one-stage preconnected hot water with dependent heating", "TSourcePotrNewForm", "acSource_PotrGVSPred", 27},
        {10, "ГВС 2-ступ. послед. + НСО", "two-stage serial hot water with independent heating", "TSourcePotrNewForm", "acSource_PotrGVSposlNSO", 23},
        {12, "Потребители - ХВС", "cold-water consumers", "TSourcePotrNewForm", "acSource_HolPotr", 9},
        {13, "Потребители", "consumer inlets", "TSourcePotrNewForm", "acSource_PotrVvod", 5},
        {300, "Водоотведение", "consumers' drainage outlets", "TSourcePotrNewForm", "acSource_PotrDrain", 7},
        {1000, "Строения", "buildings", "TSourcePotrNewForm", "acSource_PotrMain", 11},
        {100, "Прокладка", "heating pipe sections, laying and insulation", "TSourceProklForm", "acSource_TeploPoteri", 21},
        {200, "Трубопроводы", "heating pipe sections, hydraulics", "TSourceUchForm", "acSource_Uch", 19},
        {201, "Трубопроводы", "water pipe sections", "TSourceUchForm", "acSource_Uch", 10},
        {202, "Трубопроводы", "drainage pipe sections", "TSourceDrainUchForm", "acSource_DrainUch", 10},
        {103, "Камеры", "heat chambers", "TSourceDatForm", "acSource_TK", 19},
        {104, "Узлы", "nodes", "TSourceDatForm", "acSource_Usel", 2},
        {110, "Запорная арматура", "supply and return valves in chambers", "TSourceDatForm", "acSource_Zad", 18},
        {111, "Регуляторы давления", "pressure regulators", "TSourceDatForm", "acSource_Regul", 6},
        {112, "Магистральные шайбы", "main-line orifices", "TSourceDatForm", "acSource_Shaib", 6},
        {113, "Перемычки", "bridges between supply and return", "TSourceDatForm", "acSource_Peremuchka", 9},
        {114, "Приборы учета", "metering nodes and their instruments", "TSourceDatForm", "acSource_Schetchik", 7},
        {115, "Пожарные гидранты", "water wells and fire hydrants", "TSourceDatForm", "acSource_Wells", 8},
        {117, "Регуляторы перепада давления", "differential-pressure regulators", "TSourceDatForm", "acSource_RegulDH", 5},
        {173, "ПНС", "pumping stations", "TSourceDatForm", "acSource_PNS", 14},
        {1101, "Перепадные колодцы", "drainage drop wells", "TSourceDatForm", "acSource_DrainWells", 8},
        {1103, "Смотровые колодцы", "drainage inspection wells", "TSourceDatForm", "acSource_DrSeeWells", 10},
        {700, "Источники", "heat sources by network type", "TSourceCTPForm", "acSource_CTP", 11},
        {301, "Трансформаторные подстанции", "transformer substations", "TSourceDatForm", "acSource_ElectroTP", 14},
        {303, "Опоры", "line supports", "TSourceDatForm", "acSource_ElectroOpora", 15},
        {304, "Кабельные муфты", "cable couplings", "TSourceDatForm", "acSource_ElectroMufta", 9},
        {305, "Кабельные трубы", "cable ducts", "TSourceDatForm", "acSource_ElectroTruba", 3},
        {306, "Коммутационные аппараты", "switching devices", "TSourceDatForm", "acSource_ElectroComApp", 19},
        {307, "ВРУ", "input switchgear", "TSourceDatForm", "acSource_ElectroVRU", 3},
        {310, "Воздушные электролинии", "overhead line sections", "TSourceEdgeForm", "acSource_AirLines", 11},
        {311, "Кабельные электролинии", "cable line sections", "TSourceEdgeForm", "acSource_KabLines", 7},
        {503, "Арматура", "valves of internal schemes", "TSourceGOSTElemsForm", "acSource_TKS_Zads,acSource_Ist_Zads", 6},
        {504, "Регуляторы", "regulators of chamber schemes", "TSourceGOSTElemsForm", "acSource_TKS_Reguls", 5},
        {505, "Исходные данные - Трубопроводы", "pipes of internal schemes", "TSourceGOSTEdgesForm", "acSource_TKS_Pipes,acSource_Ist_Pipes", 9},
        {506, "Шайбы", "orifices of chamber schemes", "TSourceGOSTElemsForm", "acSource_TKS_Shaibs", 3},
        {507, "ПНС", "pumps of chamber schemes", "TSourceGOSTElemsForm", "acSource_TKS_Nasos", 6},
        {621, "", "boilers of source schemes", "", "", 11},
        {10000, "Исходные данные - Периоды жизни", "life periods of elements", "TSourcePeriodsForm", "acSource_Dates", 4},
    };
    return index;
}

// Returns a pointer into the static index, so the caller must not delete it and it stays valid. A
// code without an entry, such as 6 or 11, gives a null pointer, which the caller has to check.
const TVLTableIndexEntry *FindVLTable(int Code)
{
    // The entries are not sorted by code (1000 stands before 100, and 700 before 301), so the
    // search walks the list from its start instead of halving it.
    for (const TVLTableIndexEntry &e : VLTableIndex())
        if (e.Code == Code)
            return &e;
    return nullptr;
}

// Gives the query that fills a drop-down list. Each query returns the same two columns, Id and
// Caption, whatever the source table calls its text, so users of the list need no knowledge of the
// table. MaterialId matters only for Diameters.
QString LinkListSql(TLinkList List, const QString &MaterialId)
{
    switch (List) {
    case TLinkList::TeploPribor: return QStringLiteral("SELECT Id, Cap as Caption FROM TeploPriborList ORDER by Caption");
    case TLinkList::Nazn: return QStringLiteral("SELECT Id, Cap as Caption FROM spr_Nazn ORDER by Caption");
    case TLinkList::Organizations: return QStringLiteral("SELECT Id, Cap as Caption FROM spr_Organizations ORDER by Caption");
    case TLinkList::IsolTypes: return QStringLiteral("SELECT Id, Cap as Caption FROM spr_IsolTypes ORDER by Caption");
    // The people's names are in FIO here, so this field takes the place of Cap under the common
    // alias.
    case TLinkList::Otvet: return QStringLiteral("SELECT Id, FIO as Caption FROM spr_OtvetTable ORDER by Caption");
    case TLinkList::MaterialsTK: return QStringLiteral("SELECT Id, Cap as Caption FROM spr_Materials ORDER BY Caption");
    case TLinkList::MaterialsOpora: return QStringLiteral("SELECT Id, Cap as Caption FROM spr_Materials ORDER by Caption");
    case TLinkList::TKTypes: return QStringLiteral("SELECT Id, Caption FROM TKTypes ORDER BY Caption");
    case TLinkList::PipeMaterials: return QStringLiteral("SELECT Id, Caption FROM UchDiamsList ORDER by Caption");
    // The setting picks which of three columns of the same table serves as the caption. With
    // IspDiam 1 and material 7 the result is: SELECT Id, DiamU as Caption FROM UchDiamsValues
    // WHERE IdTab=7 ORDER by Caption.
    case TLinkList::Diameters: {
        const int kind = ParamSet.Tables.IspDiam;
        // The kind is an index into a three-element array below, so it has to be checked first. A
        // kind outside 0..2 gives an empty query.
        if (kind < 0 || kind > 2)
            return QString();
        const char *const cols[] = {"DiamV", "DiamU", "DiamN"};
        // MaterialId goes into the text as it is, without quotes, so it must be the digits of a
        // number; LinkQuery makes it from a checked integer.
        return QStringLiteral("SELECT Id, ") + QLatin1String(cols[kind]) + QStringLiteral(" as Caption FROM UchDiamsValues WHERE IdTab=") + MaterialId
               + QStringLiteral(" ORDER by Caption");
    }
    case TLinkList::Kabeli: return QStringLiteral("SELECT Id, Caption FROM ElG_Kabeli ORDER by Caption");
    case TLinkList::Trubu: return QStringLiteral("SELECT Id, Caption FROM ElG_Trubu ORDER by Caption");
    case TLinkList::ComAppTypes: return QStringLiteral("SELECT Id, Caption FROM ELG_ComAppTypes_Spr ORDER by Caption");
    case TLinkList::ComPrivods: return QStringLiteral("SELECT Id, Caption FROM ELG_ComPrivods_Spr ORDER by Caption");
    case TLinkList::ELines: return QStringLiteral("SELECT Id, Caption FROM ElG_Lines_Spr ORDER by Caption");
    case TLinkList::Provoda: return QStringLiteral("SELECT Id, Caption FROM ElG_Provoda ORDER by Caption");
    }
    // Reached only when List matches none of the cases; the empty text then means there is no
    // query.
    return QString();
}

// Wraps LinkListSql in a function that a column keeps and calls later with the current row. The
// query text is made at that call, not when the column is built. MaterialField names the row's
// field with the material id and is used only for Diameters.
TFieldGetLinkQueryFunction LinkQuery(TLinkList List, const QString &MaterialField)
{
    // These lists are the same for every row, so both arguments of the lambda stay unused. List is
    // captured by value because the lambda outlives this call.
    if (List != TLinkList::Diameters)
        return [List](const TIshNode &, const TColsArr &) { return LinkListSql(List); };
    // Diameters depend on the row: the material is read from its cells at the moment of the query,
    // so a row whose material has just changed offers the diameters of the new one.
    return [MaterialField](const TIshNode &Node, const TColsArr &Cols) {
        // the material id as an integer; a row without one offers no diameters
        bool ok = false;
        const int id = Node.GetValueByName(Cols, MaterialField).toInt(&ok);
        // Only a positive whole number counts as a material. Text that is no number leaves ok
        // false, and 0 or less is refused by the second test; both give an empty query.
        return ok && id > 0 ? LinkListSql(TLinkList::Diameters, QString::number(id)) : QString();
    };
}

TFieldUpdateProcedure LoadProduct(const QString &L, const QString &L_ES, const QString &L_Koef)
{
    return [L, L_ES, L_Koef](TClientDataSet &ds, const TIshValue &) {
        // Both operands are read from the data set and not from the value passed to the trigger.
        // The trigger therefore need not know which of the two was edited, but the edited value
        // must already be in the data set.
        ds.FieldByName(L).SetAsFloat(ds.FieldByName(L_ES).AsFloat() * ds.FieldByName(L_Koef).AsFloat());
        // True is returned here and by ArmSwitchRoutine, while DiameterReset and MeterResistance
        // return false. Whoever runs the trigger gets this result, so do not swap it when copying
        // a routine.
        return true;
    };
}

// Makes the trigger for a pipe's material column. The diameter field holds the id of a value from
// the old material's list, which has no meaning for the new material, so it is set to 0 and has to
// be chosen again.
TFieldUpdateProcedure DiameterReset(const QString &Field, bool AsFloat)
{
    return [Field, AsFloat](TClientDataSet &ds, const TIshValue &) {
        // The id field is written as a float or as an integer, as the caller says.
        // HeatingHydraulics asks for the integer form, OneLinePipes and SchemPipes for the float
        // one.
        if (AsFloat)
            ds.FieldByName(Field).SetAsFloat(0);
        else
            ds.FieldByName(Field).SetAsInteger(0);
        return false;
    };
}

// Makes the trigger that keeps a meter's resistance in step with its diameter. It is used by
// Meters on the Diam column and expects both Diam and Sopr in the data set.
TFieldUpdateProcedure MeterResistance()
{
    return [](TClientDataSet &ds, const TIshValue &) {
        // The diameter is taken from the data set, so the new value must be there before the
        // trigger runs; otherwise the resistance would be calculated from the old one.
        ds.FieldByName("Sopr").SetAsFloat(CalcSopr(ds.FieldByName("Diam").AsFloat()));
        return false;
    };
}

// Makes the trigger that reports a changed valve opening to the switching journal. InSchem tells a
// valve of an internal scheme from one of table 110, and IsPod is 1 for the supply line and 0 for
// the return line; scheme valves pass 0. The routine returns true only after the event has been
// accepted and throws ETextError otherwise.
TFieldUpdateProcedure ArmSwitchRoutine(bool InSchem, int IsPod)
{
    return [InSchem, IsPod](TClientDataSet &, const TIshValue &Value) {
        // The cast is unchecked, so this trigger may be attached only to columns of type tpFloat,
        // as the opening columns of Valves and SchemValves are.
        const double v = static_cast<const TIshValue_Float &>(Value).Value;
        TArmSwitchEvent e;
        // A value without an owner node is allowed: both ids are then 0 instead of a read through
        // a null pointer.
        e.IdArm = Value.OwnerNode ? Value.OwnerNode->ElemId : 0;
        e.IdTK = Value.OwnerNode ? Value.OwnerNode->ParId : 0;
        // The current object is read when the trigger runs, so the event names the object that is
        // open at the moment of the edit and not the one open when the columns were built.
        e.IdObject = CurrObjectId;
        e.InSchem = InSchem;
        e.IsPod = IsPod;
        // The column holds a share from 0 to 1, the event whole percents. A share of 0 or less is
        // reported as a closing from 100 to 0, a larger one as an opening from 0 to the new value.
        // The old state is set by this rule and not read from the row.
        if (v <= 0) {
            e.OldSost = 100;
            e.NewSost = 0;
        } else {
            e.OldSost = 0;
            // Rounding and not cutting matters here: 0.29 times 100 gives slightly less than 29 in
            // binary floating point, and a plain int conversion would report 28.
            e.NewSost = int(std::nearbyint(v * 100));
        }
        // the opening is stored only with its event in the journal
        if (!ArmSwitchEvent)
            throw ETextError(QStringLiteral("Объект ведет журнал переключений, а окно события переключения недоступно: "
                                            "степень открытия не изменена."));
        // A false result means that the event was not saved. The exception leaves the routine
        // before it can return true, which keeps the stored opening and the journal in agreement.
        if (!ArmSwitchEvent(e))
            throw ETextError(QStringLiteral("Событие переключения не сохранено: степень открытия не изменена."));
        return true;
    };
}

namespace {

// Appends columns to one set, each from the defaults of the set's current storage table.
class TColsBuilder
{
public:
    // The builder keeps a reference to the caller's array and a copy of the table name. The array
    // must outlive the builder, which the builder functions ensure by making it as a local
    // variable.
    TColsBuilder(TColsArr &Cols, const QString &Table) : fCols(Cols), fTable(Table) {}
    // Appends one column and returns a reference to it, so that callers can set further
    // properties. Use that reference before the next Add: another append may move the columns in
    // memory and leave it dangling. The texts are copied, so the pointers need to live only during
    // the call.
    TColCapField &Add(const char *Cap, const char *Field, TFType Type, const char *Access)
    {
        TColCapField c;
        // Defaults come first, because the lines below and the callers overwrite parts of them.
        // Called later, SetDefault could wipe out values that were already set.
        c.SetDefault(fTable);
        c.ColCap = QString::fromUtf8(Cap);
        c.Field = QString::fromUtf8(Field);
        c.fType = Type;
        c.Access = QString::fromUtf8(Access);
        fCols.append(c);
        // The reference must be to the element inside the array. The local c is a separate copy,
        // and changes to it after the append would be lost.
        return fCols.last();
    }
    // The naming first column: a string, in parent, 160 wide, read only.
    TColCapField &Name(const char *Cap, const char *Field = "Cod")
    {
        TColCapField &c = Add(Cap, Field, TFType::tpString, "read");
        c.inParent = true;
        c.ColWidth = 160;
        return c;
    }
    // The elevation is kept in the Schem table whatever table the builder was made for, so the
    // table is replaced here. Only the access key differs between callers.
    TColCapField &Geo(const char *Access)
    {
        TColCapField &c = Add("Геодезия, м", "Geo", TFType::tpFloat, Access);
        c.Table = QStringLiteral("Schem");
        return c;
    }
    // A column with a fixed choice of texts. Items keeps the order given by the caller, so do not
    // sort the texts or put a new one in the middle without checking the stored values.
    TColCapField &List(const char *Cap, const char *Field, const char *Access, const QStringList &Items)
    {
        TColCapField &c = Add(Cap, Field, TFType::tpArrStr, Access);
        c.strValues = Items;
        return c;
    }
    // A column that refers to a record of another list: Field is the reference itself, FieldCap
    // the field with the text for it.
    TColCapField &Link(const char *Cap, const char *Field, const char *Access, const char *FieldCap, TLinkList List)
    {
        TColCapField &c = Add(Cap, Field, TFType::tpLink, Access);
        c.FieldCap = QString::fromUtf8(FieldCap);
        // No material field is passed, so this method does not suit TLinkList::Diameters;
        // DiameterColumn sets that query itself.
        c.GetLinkQuery = LinkQuery(List);
        return c;
    }

private:
    TColsArr &fCols;
    QString fTable;
};

// Limits a share to the range from 0 to 1. ArmSwitchRoutine counts on this scale when it
// multiplies by 100, so an opening of 1 becomes 100 percent.
void Limits01(TColCapField &c)
{
    c.IsMin = true;
    c.MinValue = 0;
    c.IsMax = true;
    c.MaxValue = 1;
}

// Columns of table 103. The access keys differ within the table: elevation and length share one
// key, the type has its own, and most other data use a third, so a user may see only a part of the
// columns.
void Chambers(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("TkInfo"));
    b.Name("Наименование");
    b.Geo("Dat_TK_Params");
    b.Link("Ответственный", "Otvet", "Dat_TK_Datas", "OtvetFIO", TLinkList::Otvet);
    b.Link("Принадлежность", "Prin", "Dat_TK_Datas", "PrinCap", TLinkList::Organizations);
    b.Add("Длина, м", "Dlina", TFType::tpFloat, "Dat_TK_Params");
    b.Add("Ширина, м", "Shirina", TFType::tpFloat, "Dat_TK_Datas");
    b.Add("Высота, м", "Visota", TFType::tpFloat, "Dat_TK_Datas");
    b.Add("Толщина стенок, м", "TolSten", TFType::tpFloat, "Dat_TK_Datas");
    b.Add("Высота над уровнем земли, м", "NadZem", TFType::tpFloat, "Dat_TK_Datas");
    b.Add("Количество люков", "KolLukov", TFType::tpInt, "Dat_TK_Datas");
    b.Add("Загазованность", "Zagaz", TFType::tpString, "Dat_TK_Datas");
    b.Add("Залитие водами", "Zalitie", TFType::tpString, "Dat_TK_Datas");
    b.Link("Материал", "Material", "Dat_TK_Datas", "MaterialCap", TLinkList::MaterialsTK);
    b.List("Дренаж", "Drenazh", "Dat_TK_Datas", {"не известно", "отсутствует", "работает", "не работает"});
    b.Add("Год постройки", "God", TFType::tpString, "Dat_TK_Datas");
    b.Add("Дата посл. ремонта", "DataRem", TFType::tpDate, "Dat_TK_Datas");
    b.Link("Тип", "IdType", "Dat_TK_Cap", "TypeCap", TLinkList::TKTypes);
    // The two scheme flags use the key "read", unlike the chamber's own data above, which have
    // keys for changes.
    b.Add("Присутствует схема", "HasSchem", TFType::tpBool, "read");
    b.Add("Cхема участвует в расчете", "SchemInRaschet", TFType::tpBool, "read");
}

// Columns of table 104. The builder's own table is already Schem, so the elevation is added
// directly and needs no replacement of the table as in Geo. The key is the one used for a
// chamber's elevation.
void Nodes(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Schem"));
    b.Name("Наименование");
    b.Add("Геодезия, м", "Geo", TFType::tpFloat, "Dat_TK_Params");
}

// Columns of table 110, where one record holds the valves of both lines. Two shared columns come
// first, then the same eight columns for supply and for return, 2 + 2 * 8 = 18 in all.
void Valves(TColsArr &cols)
{
    // The journal mode is read once, so both lines of the table are built alike. When the mode
    // changes, the columns must be built again to gain or lose the trigger.
    const bool journal = IsARMJournal;
    const QStringList joins{"???", "фланц", "муфтовое", "приварное"};
    TColsBuilder b(cols, QStringLiteral("TK_Armatura"));
    b.Name("Наименование камеры");
    // IsParentId marks the column as found by the id of the valve's parent, because the elevation
    // belongs to the chamber and not to the valve record.
    b.Geo("Dat_Zad_Techn").IsParentId = true;
    // The first pass makes the supply columns, the second the return ones. Field names differ
    // mostly by a final P or O, but the presence flags are called Pod and Obr, so the names are
    // written out and not composed.
    for (int line = 0; line < 2; ++line) {
        const bool pod = line == 0;
        b.Add(pod ? "Установлена на под." : "Установлена на обр.", pod ? "Pod" : "Obr", TFType::tpBool, "Dat_Zad_Techn");
        b.Add(pod ? "Наименование под." : "Наименование обр.", pod ? "CapP" : "CapO", TFType::tpString, "Dat_Zad_Techn").ColWidth = 50;
        b.Add(pod ? "Рабочая под." : "Рабочая обр.", pod ? "IsWorkP" : "IsWorkO", TFType::tpBool, "Dat_Zad_Techn");
        b.Add(pod ? "Диаметр под., мм" : "Диаметр обр., мм", pod ? "DiamP" : "DiamO", TFType::tpFloat, "Dat_Zad_Techn");
        b.Add(pod ? "Дата установки, под." : "Дата установки, обр.", pod ? "DataP" : "DataO", TFType::tpDate, "Dat_Zad_DopInfo");
        b.Add(pod ? "Дата посл. ремонта, под." : "Дата посл. ремонта, обр.", pod ? "DataRemP" : "DataRemO", TFType::tpDate, "Dat_Zad_DopInfo");
        b.List(pod ? "Присоединение, под." : "Присоединение, обр.", pod ? "PrisoedP" : "PrisoedO", "Dat_Zad_Techn", joins);
        // The reference is used up before the next pass adds a column, which could move the array.
        TColCapField &step = b.Add(pod ? "Степень открытия под., доля" : "Степень открытия обр., доля", pod ? "StepP" : "StepO", TFType::tpFloat,
                                   "Dat_Zad_Techn");
        Limits01(step);
        // Without the journal the opening is edited like any other number. With it, the trigger
        // gets 1 or 0 to tell the event which line's valve was switched.
        if (journal)
            step.AfterUpdateTrigger = ArmSwitchRoutine(false, pod ? 1 : 0);
    }
}

// Columns of table 111. Name and elevation come from Schem, the regulator's data from RegulInfo.
// One record carries both lines, so heads and diameters come in pairs, with P for supply and O for
// return.
void PressureRegulators(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("RegulInfo"));
    b.Name("Наименование").Table = QStringLiteral("Schem");
    b.Geo("Dat_Reg_DopInfo");
    b.Add("Напор в подающей, м", "FixNaporP", TFType::tpFloat, "Dat_Reg_Napor");
    b.Add("Напор в обратной, м", "FixNaporO", TFType::tpFloat, "Dat_Reg_Napor");
    b.Add("Диаметр подающей, мм", "DiamP", TFType::tpFloat, "Dat_Reg_DopInfo");
    b.Add("Диаметр обратной, мм", "DiamO", TFType::tpFloat, "Dat_Reg_DopInfo");
}

// Columns of table 112. An orifice sits on one line only, so there is a single diameter, and
// PlaceSetup tells which line it is. This differs from table 111, which has a field for each line.
void Orifices(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("ShaibaTable"));
    b.Name("Наименование");
    b.Add("Адрес", "Address", TFType::tpString, "read").ColWidth = 160;
    b.Geo("Dat_Shaiba_Techn");
    b.Add("Диаметр, мм", "DiamSh", TFType::tpFloat, "Dat_Shaiba_Techn");
    b.Add("Учитывать в наладке", "IsNaladka", TFType::tpBool, "Dat_Shaiba_Techn");
    b.List("Место установки", "PlaceSetup", "Dat_Shaiba_Techn", {"подающая", "обратная"});
}

// Columns of table 113. The name is taken from Schem and the bridge's hydraulic data from
// PeremTable, with one access key for all columns that can be changed.
void Bridges(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("PeremTable"));
    b.Name("Наименование").Table = QStringLiteral("Schem");
    b.Geo("Dat_Perem_Gidr");
    b.List("Состояние", "InWork", "Dat_Perem_Gidr", {"Открыта", "Закрыта"});
    // The bridge is described like a short pipe, with its own diameter, length, roughness and
    // local resistance. The last two columns add a regulator and its flow.
    b.Add("Диаметр, мм", "Diam", TFType::tpFloat, "Dat_Perem_Gidr");
    b.Add("Длина, м", "Dlina", TFType::tpFloat, "Dat_Perem_Gidr");
    b.Add("Шероховатость, мм", "Sher", TFType::tpFloat, "Dat_Perem_Gidr");
    b.Add("СКМС", "SKMS", TFType::tpFloat, "Dat_Perem_Gidr");
    b.Add("Наличие регулятора", "IsRegul", TFType::tpBool, "Dat_Perem_Gidr");
    b.Add("Расход регулятора, т/ч", "Rashod", TFType::tpFloat, "Dat_Perem_Gidr");
}

// Columns of table 114. A row is one instrument, kept in SchetchikPribors, while its metering node
// is the parent record in SchetchikInfo. Hence the name comes from another table and the elevation
// is looked up by the parent's id.
void Meters(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("SchetchikPribors"));
    b.Name("Узел учета").Table = QStringLiteral("SchetchikInfo");
    b.Geo("Dat_Schetchik_Tehn").IsParentId = true;
    b.List("Тип прибора", "Tip", "Dat_Schetchik_Tehn", {"расход", "давление", "температура"});
    b.Add("Установлен на подающей", "IsPod", TFType::tpBool, "Dat_Schetchik_Tehn");
    TColCapField &d = b.Add("Диаметр, мм", "Diam", TFType::tpFloat, "Dat_Schetchik_Tehn");
    // Sopr has no column of its own in this table, yet it changes with the diameter. The bind
    // names it as a dependent field, and the trigger below writes it; keep the two together.
    d.AddBinds({QStringLiteral("Sopr")});
    d.AfterUpdateTrigger = MeterResistance();
    b.Add("Дата установки", "DataVvoda", TFType::tpDate, "Dat_Schetchik_Tehn");
    b.Add("Дата поверки", "DataPoverki", TFType::tpDate, "Dat_Schetchik_Tehn");
}

// Columns of table 115, for wells and hydrants. Most data are in WellsSource and share one access
// key.
void Wells(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("WellsSource"));
    b.Name("Наименование");
    b.Geo("Dat_HydroKolodec_Main");
    // The kind of the well is kept in the element's record in Schem, so the table is replaced on
    // the reference that List returns.
    b.List("Тип", "Vid", "Dat_HydroKolodec_Main", {"Не указан", "Колодец", "С пож. гидрантом", "Водопроводная колонка"}).Table =
        QStringLiteral("Schem");
    b.Add("Минимальный напор, м", "MinNapor", TFType::tpFloat, "Dat_HydroKolodec_Main");
    b.Add("Расчетный расход, т/ч", "Rashod", TFType::tpFloat, "Dat_HydroKolodec_Main");
    b.Add("Дата ввода", "DataVvoda", TFType::tpDate, "Dat_HydroKolodec_Main");
    b.Link("Принадлежность", "Prin", "Dat_HydroKolodec_Main", "PrinCap", TLinkList::Organizations);
    b.List("Состояние", "Mode", "Dat_HydroKolodec_Main", {"включен", "отключен"});
}

// Columns of table 117. The regulator works on one line, named by Place, and has one pressure
// difference and one diameter. Elevation has a separate key from the working parameters, so the
// two can be granted apart.
void DiffRegulators(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("RegulDHInfo"));
    b.Name("Наименование").Table = QStringLiteral("Schem");
    b.Geo("Dat_RegDH_DopInfo");
    b.List("Место установки", "Place", "Dat_RegDH_Params", {"Подающий", "Обратный"});
    b.Add("Перепад, м", "Perepad", TFType::tpFloat, "Dat_RegDH_Params");
    b.Add("Диаметр, мм", "Diam", TFType::tpFloat, "Dat_RegDH_Params");
}

// Columns of table 173. The station is described by head at zero flow, impeller resistance and
// nominal flow, and then by optional functions. IsDopNapor and HasRegul are switches, each
// followed by the value it governs.
void PumpingStations(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("PNStable"));
    b.Name("Наименование").Table = QStringLiteral("Schem");
    b.Geo("Dat_PNS_Tehn");
    b.Add("Напор на холостом ходу, м", "Napor", TFType::tpFloat, "Dat_PNS_Tehn");
    b.Add("Сопротивление рабочего колеса, м*ч2/т2", "Sopr", TFType::tpFloat, "Dat_PNS_Tehn");
    b.Add("Номинальный расход, т/ч", "MaxRashod", TFType::tpFloat, "Dat_PNS_Tehn");
    b.List("Расположение", "Mesto", "Dat_PNS_Tehn", {"на подающей", "на обратной", "из обратной в подающую"});
    // Here Schem is a field of PNStable that tells how the pumps are connected, in parallel or in
    // series. It has nothing to do with the table of the same name used for the station's name and
    // elevation.
    b.List("Схема включения", "Schem", "Dat_PNS_Tehn", {"ПАР", "ПОСЛ"});
    b.Add("Количество насосов", "Kol", TFType::tpInt, "Dat_PNS_Tehn");
    b.Add("Измененять приходящий напор", "IsDopNapor", TFType::tpBool, "Dat_PNS_Tehn");
    b.Add("Изменение приходящего напора, м", "DopNapor", TFType::tpFloat, "Dat_PNS_Tehn");
    b.Add("Догревать температуру в подающей магистрали", "IsDogrev", TFType::tpBool, "Dat_PNS_Tehn");
    b.Add("Регулятор давления", "HasRegul", TFType::tpBool, "Dat_PNS_Tehn");
    b.Add("Напор регулятора, м", "RegNapor", TFType::tpFloat, "Dat_PNS_Tehn");
    b.Add("Регулятор до себя", "RegBefore", TFType::tpBool, "Dat_PNS_Tehn");
}

// Columns of table 1101. Name and well data follow the builder's table DrainKolodec, while
// elevation and depths are kept elsewhere.
void DropWells(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("DrainKolodec"));
    b.Name("Наименование");
    b.Geo("Dat_DrKolodec_Tehn");
    // A drop well has two depths, since the pipe enters and leaves at different levels. Both are
    // in DrainGlubins, so each column replaces its table.
    b.Add("Глубина входа, м", "GlubinaIn", TFType::tpFloat, "Dat_DrKolodec_Tehn").Table = QStringLiteral("DrainGlubins");
    b.Add("Глубина выхода, м", "GlubinaOut", TFType::tpFloat, "Dat_DrKolodec_Tehn").Table = QStringLiteral("DrainGlubins");
    b.Add("Максимальный расход, л/с", "MaxRashod", TFType::tpFloat, "Dat_DrKolodec_Tehn");
    // The flow and head in the next two columns belong to the pump named by this flag, while
    // MaxRashod above is the limit of the well itself.
    b.Add("Повысительная насосная станция", "IsNas", TFType::tpBool, "Dat_DrKolodec_Tehn");
    b.Add("ПНС расход, л/с", "Rashod", TFType::tpFloat, "Dat_DrKolodec_Tehn");
    b.Add("ПНС напор, м", "Napor", TFType::tpFloat, "Dat_DrKolodec_Tehn");
}

// Columns of table 1103. Unlike a drop well, this one shows a single depth and uses the field
// GlubinaIn of the same DrainGlubins table. Working chamber and neck follow with height and
// diameter each; heights are in metres, diameters in millimetres.
void InspectionWells(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("DrainSeeWell"));
    b.Name("Наименование");
    b.Geo("Dat_DrSeeWell_Tehn");
    b.Add("Глубина, м", "GlubinaIn", TFType::tpFloat, "Dat_DrSeeWell_Tehn").Table = QStringLiteral("DrainGlubins");
    b.Add("Рабочая камера - высота, м", "KamVisota", TFType::tpFloat, "Dat_DrSeeWell_Tehn");
    b.Add("Рабочая камера - диаметр, мм", "KamDiam", TFType::tpFloat, "Dat_DrSeeWell_Tehn");
    b.Add("Горловина - высота, м", "GorlVisota", TFType::tpFloat, "Dat_DrSeeWell_Tehn");
    b.Add("Горловина - диаметр, мм", "GorlDiam", TFType::tpFloat, "Dat_DrSeeWell_Tehn");
    b.List("Переходная часть", "Perehod", "Dat_DrSeeWell_Tehn", {"односторонний конус", "плита перекрытия"});
    b.List("Сход", "Shod", "Dat_DrSeeWell_Tehn", {"скобы", "лестница"});
    b.List("Люк", "Luk", "Dat_DrSeeWell_Tehn", {"тяжелый", "легкий"});
}

// Electric point elements: the name from the element's record, then the table's own columns
// under one key.
void Substations(TColsArr &cols)
{
    // One variable holds the key, so a change of the access rule reaches all the editable columns
    // of this table at once. The same pattern is used in the other electric tables below.
    const char *key = "Dat_ELECTRO_TP";
    TColsBuilder b(cols, QStringLiteral("ElG_TP_Table"));
    b.Name("Наименование");
    b.Link("Принадлежность", "Prin", key, "PrinCap", TLinkList::Organizations);
    b.Add("Тип", "Tip", TFType::tpString, key).ColWidth = 160;
    b.Add("Район", "Rayon", TFType::tpString, key).ColWidth = 160;
    b.Add("Инвент. номер", "InventNubmer", TFType::tpString, key).ColWidth = 160;
    b.Add("Год монтажа", "GodM", TFType::tpInt, key);
    b.Add("Год начала эксплуатации", "GodE", TFType::tpInt, key);
    b.Add("Процент загрузки", "LoadPercent", TFType::tpFloat, key);
    b.Add("Дата капремонта", "DateLastRemont", TFType::tpDate, key);
    b.Add("Дата след. капремонта", "DateNextRemont", TFType::tpDate, key);
    b.Add("Дата ликвидации", "DateDestroy", TFType::tpDate, key);
    b.Add("Присутствует схема", "HasSchem", TFType::tpBool, "read");
    // Both load currents are read only and marked inParent, so they are shown here and not typed
    // in. HasSchem above is read only too, but without the parent mark.
    b.Add("Нагрузка (активная), А", "Ip", TFType::tpFloat, "read").inParent = true;
    b.Add("Нагрузка (реактивная), А", "Iq", TFType::tpFloat, "read").inParent = true;
}

// Columns of table 303. The material comes from the same reference table as that of chambers, with
// MatCap as its caption field. Crossarms and insulators are each given by a count and a type text.
void Supports(TColsArr &cols)
{
    const char *key = "Dat_ELECTRO_Opora";
    TColsBuilder b(cols, QStringLiteral("ElG_Opora_Table"));
    b.Name("Наименование");
    b.List("Тип", "Tip", key, {"промежуточная", "концевая", "анкерная", "угловая"});
    b.Link("Материал", "Material", key, "MatCap", TLinkList::MaterialsOpora);
    b.Link("Принадлежность", "Prin", key, "PrinCap", TLinkList::Organizations);
    b.Add("Траверсы количество", "TraversQ", TFType::tpInt, key);
    b.Add("Траверсы тип", "TraversType", TFType::tpString, key).ColWidth = 160;
    b.Add("Изоляторы количество", "IsolQ", TFType::tpInt, key);
    b.Add("Изоляторы тип", "IsolType", TFType::tpString, key).ColWidth = 160;
    b.Add("Грозозащита", "HasDefense", TFType::tpBool, key);
    b.Add("Заземляющий спуск", "HasVuvod", TFType::tpBool, key);
    b.Add("Совместная подвеска", "IsPodveska", TFType::tpBool, key);
    b.Add("Дата установки", "DateSetup", TFType::tpDate, key);
    b.Add("Количество стоек", "Stoiki", TFType::tpInt, key);
    // Longitude and latitude are ordinary numbers under the table's key, so whoever may edit the
    // support may edit its position too.
    b.Add("Долгота", "Lon", TFType::tpFloat, key);
    b.Add("Широта", "Lat", TFType::tpFloat, key);
}

// Columns of table 304: a coupling's brand and depth, the state of its cores and the circumstances
// of its mounting.
void Couplings(TColsArr &cols)
{
    const char *key = "Dat_ELECTRO_Mufta";
    TColsBuilder b(cols, QStringLiteral("ElG_Mufta_Table"));
    b.Name("Наименование");
    // The field is called Tip, but it holds a reference to a cable brand: it uses the Kabeli list,
    // which LineSections also uses for cable lines.
    b.Link("Марка", "Tip", key, "MarkaCap", TLinkList::Kabeli);
    b.Add("Глубина залегания, м", "Glubina", TFType::tpFloat, key);
    b.List("Состояние жил концевых муфт", "GiluSost", key, {"отсоединены", "подсоединены", "закорочены"});
    b.Add("Дата монтажа", "DateSetup", TFType::tpDate, key);
    b.Add("Темпер воздуха (монтаж)", "Temper", TFType::tpFloat, key);
    b.Add("Монтаж произвел", "WhoSetup", TFType::tpString, key).ColWidth = 160;
    b.Add("Место установки", "Place", TFType::tpString, key).ColWidth = 160;
    b.Add("Причина установки", "ReasonSetup", TFType::tpString, key).ColWidth = 160;
}

// Columns of table 305. The brand comes from the Trubu list, which is separate from the cable
// list. The length is marked inParent, as are the lengths of line and pipe sections.
void CableDucts(TColsArr &cols)
{
    const char *key = "Dat_ELECTRO_KabTruba";
    TColsBuilder b(cols, QStringLiteral("ElG_Truba_Table"));
    b.Name("Наименование");
    b.Link("Марка", "Marka", key, "MarkaCap", TLinkList::Trubu);
    b.Add("Длина, м", "Dlina", TFType::tpFloat, key).inParent = true;
}

// Columns of table 306. IsSwitch gives the present position of the device. It is a plain flag
// here: no journal trigger is attached, unlike the opening of a valve in table 110.
void SwitchingDevices(TColsArr &cols)
{
    const char *key = "Dat_ELECTRO_ComApp";
    TColsBuilder b(cols, QStringLiteral("ELG_ComApparat_Table"));
    b.Name("Наименование");
    b.Add("Марка", "Marka", TFType::tpString, key).ColWidth = 160;
    b.Add("Включен", "IsSwitch", TFType::tpBool, key);
    b.Link("Тип", "Tip", key, "TipCap", TLinkList::ComAppTypes);
    b.Link("Принадлежность", "Prin", key, "PrinCap", TLinkList::Organizations);
    // Voltages are in kilovolts and currents in amperes, as the captions say. No Koef is set here,
    // so these columns keep the default one.
    b.Add("Uн, кВ", "Unom", TFType::tpFloat, key);
    b.Add("Iн, A", "Inom", TFType::tpFloat, key);
    b.Add("Uрабочее, кВ", "Ur", TFType::tpFloat, key);
    b.Add("Iдинам., A", "Idin", TFType::tpFloat, key);
    b.Add("Iкз, A", "Ikz", TFType::tpFloat, key);
    b.Add("Завод изготовитель", "Zavod", TFType::tpString, key).ColWidth = 160;
    b.Add("Заводской номер", "ZavNumber", TFType::tpString, key).ColWidth = 160;
    b.Add("Год выпуска", "YearVupusk", TFType::tpInt, key);
    b.Link("Тип привода", "TipPrivod", key, "PrivodCap", TLinkList::ComPrivods);
    b.Add("Дата установки", "DateSetup", TFType::tpDate, key);
    b.Add("Дата демонтажа", "DateDemontag", TFType::tpDate, key);
    b.Add("Дата посл. ремонта", "DateRemont", TFType::tpDate, key);
    b.Add("Дата посл. испытания", "DateTest", TFType::tpDate, key);
    b.Add("Исполнитель", "Executor", TFType::tpString, key).ColWidth = 160;
}

// Columns of table 307: the name, the owner and the number of sections, the last two under one
// key.
void Switchgear(TColsArr &cols)
{
    const char *key = "Dat_ELECTRO_VRU";
    TColsBuilder b(cols, QStringLiteral("ELG_VRU_Table"));
    b.Name("Наименование");
    b.Link("Принадлежность", "Prin", key, "PrinCap", TLinkList::Organizations);
    b.Add("Количество секций", "KolSec", TFType::tpInt, key);
}

// Columns of table 700, gathered from three tables: the source name from Istochnik, network type
// and heads from IstokNapors, and the temperatures from the builder's own table IstokTempGraph. A
// source can therefore be shown with a separate head for each type of network.
void Sources(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("IstokTempGraph"));
    b.Name("Наименование", "").Table = QStringLiteral("Istochnik");
    TColCapField &net = b.Add("Тип сетей", "CapNetwork", TFType::tpString, "read");
    net.Table = QStringLiteral("IstokNapors");
    net.ColWidth = 160;
    b.Add("Напор под., м", "NaporP", TFType::tpFloat, "Dat_CTP_Napor").Table = QStringLiteral("IstokNapors");
    b.Add("Напор обр., м", "NaporO", TFType::tpFloat, "Dat_CTP_Napor").Table = QStringLiteral("IstokNapors");
    // The seven temperatures need no replacement of the table. They share the key TempRezhim,
    // apart from the key of the heads, so the right to change the temperature regime can be given
    // separately.
    b.Add("Расчетная температура наруж. воздуха для систем отопления, °С", "Tnvoz", TFType::tpFloat, "TempRezhim");
    b.Add("Усредненная расчетная темпе- ратура внутреннего воздуха, °С", "Tvvoz", TFType::tpFloat, "TempRezhim");
    b.Add("Расчетная температура сетевой воды в подающей магистрали сети, °С", "Tvod_p", TFType::tpFloat, "TempRezhim");
    b.Add("Расчетная температура сетевой воды в обратной магистрали сети, °С", "Tvod_o", TFType::tpFloat, "TempRezhim");
    b.Add("Расчетная температура сетевой воды на входе системы отопления, °С", "Tvod_vhod", TFType::tpFloat, "TempRezhim");
    b.Add("Температура сетевой воды на нижней срезке температурного режима, °С", "Tvod_ns", TFType::tpFloat, "TempRezhim");
    b.Add("Температура сетевой воды на верхней срезке температурного режима, °С", "Tvod_vs", TFType::tpFloat, "TempRezhim");
}

// The start and end node of a pipe section: string cells the window makes.
void NodeColumns(TColsBuilder &b)
{
    // The order of the captions fixes the order of the columns: start node first, then end node.
    // Callers put this before their own columns, so a section's ends come first in its table.
    for (const char *cap : {"Начальный узел", "Конечный узел"}) {
        TColCapField &c = b.Add(cap, "", TFType::tpString, "read");
        c.inParent = true;
        c.ColWidth = 160;
    }
}

// The word of the diameter kind in a header and the letter of its caption field; empty for a
// kind outside 0..2.
QString DiamWord(int kind)
{
    // The word goes into the caption made by DiameterColumn: 0 gives the inner, 1 the nominal and
    // 2 the outer diameter. The numbering must stay the same as that of the column array in
    // LinkListSql.
    return kind == 0 ? QStringLiteral("внутренний") : kind == 1 ? QStringLiteral("условный") : kind == 2 ? QStringLiteral("наружный") : QString();
}

// Gives the name of the field with the diameter's text, from the kind and the line: kind 0 with
// "P" gives DiamVP, kind 2 with "O" gives DiamNO, and kind 1 without a line gives DiamU.
QString DiamCapField(int kind, const char *line)
{
    // The range test must come first, since kind is an index into the three letters.
    return kind >= 0 && kind <= 2 ? QStringLiteral("Diam") + QLatin1Char("VUN"[kind]) + QLatin1String(line) : QString();
}

// A pipe's material (binds and resets its diameter) and the diameter of that material.
void MaterialAndDiameter(TColsBuilder &b, const char *MatCap, const char *MatField, const char *MatCapField, const char *DiamField,
                         bool FloatReset, const char *Access)
{
    // Only the material column is added here; callers add the diameter with DiameterColumn.
    // MatField holds the material's id, and DiamField must be the field that the diameter column
    // of the same pipe uses, or the reset would hit another field.
    TColCapField &m = b.Link(MatCap, MatField, Access, MatCapField, TLinkList::PipeMaterials);
    // The bind names the diameter as a field that changes along with the material, because the
    // trigger in the next line sets it to 0.
    m.AddBinds({QString::fromLatin1(DiamField)});
    m.AfterUpdateTrigger = DiameterReset(QString::fromLatin1(DiamField), FloatReset);
    // The flag has a second effect: tables that reset the diameter as a float also get a wider
    // material column, while the two-line table 200 keeps the default width.
    if (FloatReset)
        m.ColWidth = 160;
}

// Adds the diameter as a link: DiamField holds the id of the value, and the visible text comes
// from the caption field of the chosen kind. MatField is read only when WithList is set; it must
// name the material field of the same pipe.
void DiameterColumn(TColsBuilder &b, const char *DiamEnd, const char *DiamField, const char *Line, const char *MatField, const char *Access,
                    bool WithList)
{
    // Caption and caption field are fixed now, but LinkListSql reads the setting again when the
    // list opens. After a change of kind the columns must be rebuilt, or the header would name one
    // kind and the list offer another.
    const int kind = ParamSet.Tables.IspDiam;
    // Kind 2 with the ending " под., мм" gives "Диаметр наружный под., мм". The bytes are kept in
    // a named variable because Add receives a bare pointer into them.
    const QByteArray cap = (QStringLiteral("Диаметр ") + DiamWord(kind) + QString::fromUtf8(DiamEnd)).toUtf8();
    TColCapField &d = b.Add(cap.constData(), DiamField, TFType::tpLink, Access);
    d.FieldCap = DiamCapField(kind, Line);
    // The column is a link, but the text behind it is a number, which the subtype records.
    d.fSubType = stpFloat;
    // Without the list the column only shows the diameter, as in HeatingLaying, where it has the
    // key "read".
    if (WithList)
        d.GetLinkQuery = LinkQuery(TLinkList::Diameters, QString::fromLatin1(MatField));
}

// One shared list for tables 100 and 200, which show the same UchType field of PipesOut; both must
// offer the same texts in the same order.
const QStringList &UchTypes()
{
    static const QStringList list{"не определен", "круглый год", "отопительный период"};
    return list;
}

// Columns of table 100. Laying and insulation are in PipeProkladParams, but some columns show data
// of the pipe itself and replace the table by PipesOut. Field names mark the line by a leading P_
// or O_ for laying data and by a final P or O for most of the rest.
void HeatingLaying(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("PipeProkladParams"));
    NodeColumns(b);
    b.List("Тип прокладки", "Prokladka", "Dat_Uch_Prokl", {"не указана", "канальная", "воздушная", "бесканальная", "в подвале", "в помещении"})
        .Table = QStringLiteral("PipesOut");
    b.Add("Дата ввода", "DataVvoda", TFType::tpDate, "Dat_Uch_DopInfo").Table = QStringLiteral("PipesOut");
    b.List("Режим работы", "UchType", "Dat_Uch_DopInfo", UchTypes()).Table = QStringLiteral("PipesOut");
    // Lengths are read only here and can be changed in table 200, where HeatingHydraulics adds the
    // same fields with a key for changes. Wall thickness and diameter are read only in this table
    // as well.
    b.Add("Длина (под.), м", "DlinaP", TFType::tpFloat, "read").inParent = true;
    b.Add("Длина (обр.), м", "DlinaO", TFType::tpFloat, "read").inParent = true;
    b.Add("Коэф. потерь в арматуре, под.", "P_Armatura", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Коэф. потерь в арматуре, обр.", "O_Armatura", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Степень покрытия по длине, под.", "P_Stepen", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Степень покрытия по длине, обр.", "O_Stepen", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Толщина изоляции на под., мм", "P_TolIzol", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Толщина изоляции на обр., мм", "O_TolIzol", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Толщина стенки под., мм", "P_TolStenki", TFType::tpFloat, "read");
    b.Add("Толщина стенки обр., мм", "O_TolStenki", TFType::tpFloat, "read");
    DiameterColumn(b, " под., мм", "IdDiamP", "P", "", "read", false);
    // DiameterColumn returns nothing, so the column just added is reached as the last one of the
    // array. This line has to follow its call directly; another column in between would get the
    // table instead.
    cols.last().Table = QStringLiteral("PipesOut");
    DiameterColumn(b, " обр., мм", "IdDiamO", "O", "", "read", false);
    cols.last().Table = QStringLiteral("PipesOut");
    b.Add("Коэф. норм. теплопотерь (под.)", "KoefNormPoteriP", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Add("Коэф. норм. теплопотерь (обр.)", "KoefNormPoteriO", TFType::tpFloat, "Dat_Uch_Prokl");
    b.Link("Изоляция (под.)", "P_TipIzol", "Dat_Uch_Prokl", "PIzolCap", TLinkList::IsolTypes);
    b.Link("Изоляция (обр.)", "O_TipIzol", "Dat_Uch_Prokl", "OIzolCap", TLinkList::IsolTypes);
}

// Columns of table 200. Supply and return each have their own material, diameter, length,
// roughness and resistance, and a flag for whether the pipe exists. The keys split them into
// hydraulic data, additional data and the presence flags.
void HeatingHydraulics(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("PipesOut"));
    NodeColumns(b);
    b.Link("Принадлежность", "Prin", "Dat_Uch_DopInfo", "PrinCap", TLinkList::Organizations);
    // Each line binds its own pair of fields: a new supply material clears only IdDiamP, and a new
    // return material only IdDiamO.
    MaterialAndDiameter(b, "Материал труб под.", "IdDiamTabP", "MatCapP", "IdDiamP", false, "Dat_Uch_HydroParams");
    MaterialAndDiameter(b, "Материал труб обр.", "IdDiamTabO", "MatCapO", "IdDiamO", false, "Dat_Uch_HydroParams");
    // The material field passed here is the one set two lines above for the same line, so the list
    // offers only diameters of that pipe's material.
    DiameterColumn(b, " под., мм", "IdDiamP", "P", "IdDiamTabP", "Dat_Uch_HydroParams", true);
    DiameterColumn(b, " обр., мм", "IdDiamO", "O", "IdDiamTabO", "Dat_Uch_HydroParams", true);
    b.Add("Длина под., м", "DlinaP", TFType::tpFloat, "Dat_Uch_HydroParams").inParent = true;
    b.Add("Длина обр., м", "DlinaO", TFType::tpFloat, "Dat_Uch_HydroParams").inParent = true;
    b.Add("Шерох. под., мм", "SherP", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("Шерох. обр., мм", "SherO", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("СКМС под., мм", "SoprP", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("СКМС обр., мм", "SoprO", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("Доля потерь под.", "DolP", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("Доля потерь обр.", "DolO", TFType::tpFloat, "Dat_Uch_HydroParams");
    b.Add("Наличие под.", "IsPipeP", TFType::tpBool, "Dat_Uch_Zad");
    b.Add("Наличие обр.", "IsPipeO", TFType::tpBool, "Dat_Uch_Zad");
    b.Add("Дата ввода", "DataVvoda", TFType::tpDate, "Dat_Uch_DopInfo");
    b.List("Режим работы", "UchType", "Dat_Uch_DopInfo", UchTypes());
}

// Water (201) and drainage (202) pipes: one line each.
void OneLinePipes(TColsArr &cols, bool Drainage)
{
    // Most pipe data of a table share this key, which differs between water and drainage. Owner
    // and presence flag use the same keys in both tables.
    const char *params = Drainage ? "Dat_Uch_DrainParams" : "Dat_Uch_HydroParams";
    TColsBuilder b(cols, Drainage ? QStringLiteral("DrainPipesOut") : QStringLiteral("HVSPipesOut"));
    NodeColumns(b);
    b.Link("Принадлежность", "Prin", "Dat_Uch_DopInfo", "PrinCap", TLinkList::Organizations);
    // The reset is asked for as a float here, while the two-line table 200 resets as an integer.
    // Keep each with its own field type.
    MaterialAndDiameter(b, "Материал трубы", "IdDiamTab", "MatCap", "IdDiam", true, params);
    // These tables have one line, yet the caption field is asked for with the letter P, so kind 0
    // reads DiamVP. SchemPipes passes no letter and reads DiamV.
    DiameterColumn(b, ", мм", "IdDiam", "P", "IdDiamTab", params, true);
    b.Add("Длина, м", "Dlina", TFType::tpFloat, params).inParent = true;
    b.Add("Шерох., мм", "Sher", TFType::tpFloat, params);
    if (Drainage) {
        // UchType means the kind of waste water here, with texts of its own. In tables 100 and 200
        // a field of the same name holds the working season, so UchTypes must not be used for it.
        b.List("Тип", "UchType", params,
               {"не указано", "Бытовая", "Дождевая", "Общесплавная", "Осветленная/биоочищенная", "Производственно-бытовая",
                "Производственная загрязненных вод", "Производственная незагрязненных вод"});
        b.Add("Состояние", "IsPipe", TFType::tpBool, "Dat_Uch_Zad");
        // The actual slope can be seen but not edited. Drainage pipes have it in place of the
        // local resistance and loss share of water pipes; either way the table ends up with ten
        // columns.
        b.Add("Факт. уклон", "FUklon", TFType::tpFloat, "read");
    } else {
        b.Add("СКМС, мм", "Sopr", TFType::tpFloat, params);
        b.Add("Доля потерь", "Dol", TFType::tpFloat, params);
        b.Add("Состояние", "IsPipe", TFType::tpBool, "Dat_Uch_Zad");
    }
}

// Consumer tables: a column of a system table, its key suffix ("read" keeps the default key) and
// what sets it apart.
enum TConsumerColFlag : unsigned {
    // The values are single bits, so a column can carry several of them joined with |. A new flag
    // must take the next free power of two.
    ccLoad = 1,      // the heat-load unit
    ccParent = 2,    // in parent
    ccTriple = 4,    // an operand of a load triple: Triple names "L,L_ES,L_Koef"
    ccPipesIn = 8,   // the consumer's inlet record of the dependent heating (parent field)
    // This flag and ccTriple both read Extra, each in its own format: texts split at '|' or three
    // field names split at ','. One column can therefore not carry both.
    ccList = 16,     // Extra: the list's texts separated by '|'
    ccPribor = 32,   // the heat-exchange device link
};

struct TConsumerCol
{
    // The pointers are not copied by this struct. The tables below fill them with string literals,
    // which live as long as the program.
    const char *Cap, *Field;
    TFType Type;
    const char *Suffix;
    // Flags and Extra have default values, so a plain column in the lists below needs only its
    // caption, field, type and suffix.
    unsigned Flags = 0;
    const char *Extra = "";
};

// The three columns every consumer-system table starts with.
void ConsumerHead(TColsBuilder &b)
{
    b.Name("Наименование", "");
    b.Add("Абонентский номер", "AbonNumber", TFType::tpString, "read");
    // Whether the system is connected is kept in the consumer's inlet record, so only this column
    // of the three replaces the system's table by PipesIn.
    b.Add("Подключена", "IsOpen", TFType::tpBool, "read").Table = QStringLiteral("PipesIn");
}

// Turns a compact list of column descriptions into real columns for one consumer system. Table is
// where the system's data are kept, Prefix the common start of its access keys. The three common
// columns come first, then the entries of Own in their order.
void ConsumerSystem(TColsArr &cols, const char *Table, const char *Prefix, std::initializer_list<TConsumerCol> Own)
{
    TColsBuilder b(cols, QString::fromLatin1(Table));
    ConsumerHead(b);
    // Read once, so all loads of the table have the same unit in the caption and the same
    // coefficient.
    const int unit = ParamSet.Tables.EdIzm;
    for (const TConsumerCol &o : Own) {
        const QString suffix = QString::fromLatin1(o.Suffix);
        // Prefix and suffix together make the key: "Dat_Potr_ZSO_" and "Teplo" give
        // "Dat_Potr_ZSO_Teplo". The word "read" is a key by itself and must not get the prefix.
        const QByteArray key = suffix == QLatin1String("read") ? QByteArray("read") : (QString::fromLatin1(Prefix) + suffix).toLatin1();
        QByteArray cap(o.Cap);
        // The captions of loads end with a comma and a space, and the unit's text completes them.
        // A new load column needs the same ending.
        if (o.Flags & ccLoad)
            cap += EdIzmCaps(unit).toUtf8();
        TColCapField &c = b.Add(cap.constData(), o.Field, o.Type, key.constData());
        // Text and coefficient must come from the same unit, or the header would name one unit
        // while the numbers are scaled for another.
        if (o.Flags & ccLoad)
            c.Koef = EdIzmKoefs(unit);
        // The flag is written in both cases, so a column without ccParent gets false even if the
        // table's defaults say otherwise.
        c.inParent = (o.Flags & ccParent) != 0;
        if (o.Flags & ccList)
            c.strValues = QString::fromUtf8(o.Extra).split(QLatin1Char('|'));
        if (o.Flags & ccPribor) {
            c.FieldCap = QStringLiteral("TeploPriborCap");
            c.GetLinkQuery = LinkQuery(TLinkList::TeploPribor);
        }
        // The throttle orifice before the system is not in the system's own table but in the inlet
        // record. It is looked up by the parent's id, and WhereId adds the condition that the
        // record has the code Zav.
        if (o.Flags & ccPipesIn) {
            c.Table = QStringLiteral("PipesIn");
            c.IsParentId = true;
            // The text ends with the name of the id field, so it is only the beginning of a
            // condition and the id comparison has to follow it.
            c.WhereId = QStringLiteral("Cod='Zav' AND ParentId");
        }
        // The calculation is attached only when the setting asks for it. Without it the loads and
        // the factor are three independent numbers that can be edited freely.
        if ((o.Flags & ccTriple) && ParamSet.Tables.AutoCalcNagr) {
            // Extra must hold exactly three names in the order result, contract load, factor; the
            // elements are used below without a check of the count.
            const QStringList t = QString::fromLatin1(o.Extra).split(QLatin1Char(','));
            // The other operand is the one not being edited. On Nagr_ES it is Nagr_Koef, and on
            // Nagr_Koef it is Nagr_ES.
            const QString &other = c.Field == t[1] ? t[2] : t[1];
            // The product needs both operands, so the edited column is bound to the result, which
            // is written, and to the other operand, which is read.
            c.AddBinds({t[0], other});
            c.AfterUpdateTrigger = LoadProduct(t[0], t[1], t[2]);
        }
    }
}

// A load triple: the calculated load, the contract load and the factor.
#define CONSUMER_TRIPLE(L, LES, LK, CapL, CapES, CapK, Suffix)                                                                            \
    {CapL, L, TFType::tpFloat, Suffix, ccLoad | ccParent}, {CapES, LES, TFType::tpFloat, Suffix, ccLoad | ccParent | ccTriple, L "," LES "," LK}, \
        {CapK, LK, TFType::tpFloat, Suffix, ccTriple, L "," LES "," LK}

// Shared by the dependent heating systems 1, 5 and 9. ConsumerSystem splits it at '|' into the two
// texts, so they must not contain that character.
const char *const kSposob = "элев.|прямое";

// Lists the own columns of each consumer system. CONSUMER_TRIPLE expands to three entries and
// joins the field names into one text at compile time, so its arguments must be string literals.
// Only contract load and factor carry ccTriple; an edit of the calculated load itself starts no
// calculation.
void ConsumerSystems(int code, TColsArr &cols)
{
    using T = TFType;
    switch (code) {
    // Independent heating. Its orifice columns use the suffix NDrossel, while the other systems
    // use Drossel, so the right to change them has a key of its own.
    case 0:
        ConsumerSystem(cols, "NezavisimSource", "Dat_Potr_NZSO_",
                       {CONSUMER_TRIPLE("Nagr", "Nagr_ES", "Nagr_Koef", "Расчетная тепловая нагрузка, ", "Договорная тепловая нагрузка, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Требуемая темпер., °С", "Temper", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "NDrossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "NDrossel"},
                        {"Расчетная темпер., под., °С", "Tau1", T::tpFloat, "Teplo"},
                        {"Расчетная темпер., обр., °С", "Tau2", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Dependent heating, connected through an elevator or directly, as Sposob tells. The
    // elevator's number, chamber and nozzle are therefore columns here and absent from the
    // independent system. The two Podpor columns come from the inlet record through ccPipesIn.
    case 1:
        ConsumerSystem(cols, "ZavisimSource", "Dat_Potr_ZSO_",
                       {CONSUMER_TRIPLE("Nagr", "Nagr_ES", "Nagr_Koef", "Расчетная тепловая нагрузка, ", "Договорная тепловая нагрузка, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Требуемая темпер., °С", "Temper", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Тип присоединения", "Sposob", T::tpArrStr, "Drossel", ccList, kSposob},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Номер элеватора", "NumElev", T::tpInt, "Drossel"},
                        {"Диаметр камеры смеш. элев., мм", "DiamKam", T::tpFloat, "Drossel"},
                        {"Диаметр сопла, мм", "Soplo", T::tpFloat, "Drossel"},
                        {"Расчетная темпер., под., °С", "Tau1", T::tpFloat, "Teplo"},
                        {"Расчетная темпер., обр., °С", "Tau2", T::tpFloat, "Teplo"},
                        {"Объем системы, м3", "ObemIspDoc", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие подпорной шайбы", "Podpor", T::tpBool, "Drossel", ccPipesIn},
                        {"Диаметр подпорной шайбы, мм", "DiamPodpor", T::tpFloat, "Drossel", ccPipesIn},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Parallel hot water. It has one load triple; the heater is described by its outlet
    // temperature and the degree of underheating, and no heat-exchange device is linked.
    case 2:
        ConsumerSystem(cols, "GVSparSource", "Dat_Potr_GVSpar_",
                       {CONSUMER_TRIPLE("Nagr", "Nagr_ES", "Nagr_Koef", "Тепловая нагрузка, ", "Договорная тепловая нагрузка, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Темпер. горячей воды, °С", "Temper", T::tpFloat, "Teplo"},
                        {"Внутр. сопротивление, м", "Sopr", T::tpFloat, "Sopr"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Темпер. на выходе из подог-ля, °С", "TempObr", T::tpFloat, "Teplo"},
                        {"Степень недогрева, °С", "StepNedogrev", T::tpFloat, "Teplo"},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Two-stage mixed hot water, with two separate triples. RNagr follows from Nagr_ES and
    // Nagr_Koef, SNagr from NagrS_ES and NagrS_Koef; an edit in one triple leaves the other
    // unchanged.
    case 3:
        ConsumerSystem(cols, "GVS2stupSource", "Dat_Potr_GVS2stup_",
                       {CONSUMER_TRIPLE("RNagr", "Nagr_ES", "Nagr_Koef", "Тепловая нагрузка, ", "Договорная тепловая нагрузка, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        CONSUMER_TRIPLE("SNagr", "NagrS_ES", "NagrS_Koef", "Совмещ. тепл. нагрузка, ", "Договорная совмещенная нагрузка, ",
                                        "Коэффициент совмещенной нагрузки", "Teplo"),
                        {"Темпер. горячей воды, °С", "Temper", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Темпер. на выходе из подог-ля, °С", "TempObr", T::tpFloat, "Teplo"},
                        {"Степень недогрева, °С", "StepNedogrev", T::tpFloat, "Teplo"},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Open hot water. TipRashod says how the circulation flow is given, as a share of the
    // hot-water flow or as a temperature drop, and the next two columns hold the value for each
    // way. The orifice fields without and with _2 are for the circulation and the back-pressure
    // orifices.
    case 4:
        ConsumerSystem(cols, "GVSelevSource", "Dat_Potr_GVSdros_",
                       {CONSUMER_TRIPLE("NagrGVS", "Nagr_ES", "Nagr_Koef", "Тепловая нагрузка, ", "Договорная тепловая нагрузка, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Тип водоразбора", "SmesType", T::tpArrStr, "Teplo", ccList, "Под + Обр|Под|Обр|Элеватор"},
                        {"Температура гор. воды, °С", "TempGVS", T::tpFloat, "Teplo"},
                        {"Наличие циркуляции", "UseCirkLine", T::tpBool, "Teplo"},
                        {"Коэф. п/сушит., Доля", "KoefPSush", T::tpFloat, "Teplo"},
                        {"Темпер. в помещении, °С", "TempVoz", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Тип цирк. расхода", "TipRashod", T::tpArrStr, "Rashod", ccList, "доля от расхода ГВС|величина падения темп-ры"},
                        {"Доля от расхода ГВС", "DolRashodCirk", T::tpFloat, "Rashod"},
                        {"Величина падения температуры, °С", "DeltaTemp", T::tpFloat, "Rashod"},
                        {"Количество цирк. шайб, шт.", "KolShaib", T::tpInt, "Drossel"},
                        {"Диаметр цирк. шайб, мм.", "DiamShaib", T::tpFloat, "Drossel"},
                        {"Количество подп. шайб, шт.", "KolShaib_2", T::tpInt, "Drossel"},
                        {"Диаметр подп. шайб, мм.", "DiamShaib_2", T::tpFloat, "Drossel"}});
        break;
    // Serial hot water with dependent heating, the longest list: one triple for hot water, one for
    // heating. The fields starting with L hold the summer regime and share the key of the
    // orifices, although resistance and temperature are among them.
    case 5:
        ConsumerSystem(cols, "GVSposlZSOSource", "Dat_Potr_GVSposlZSO_",
                       {CONSUMER_TRIPLE("NagrGVS_R", "NagrGVS_ES", "NagrGVS_Koef", "Нагрузка ГВС, ", "Договорная нагрузка ГВС, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Темп. горячей воды, °С", "TempGVS_R", T::tpFloat, "Teplo"},
                        {"Потери напора в 1-й ступ., м", "Sopr1", T::tpFloat, "Sopr"},
                        {"Потери напора во 2-й ступ., м", "Sopr2", T::tpFloat, "Sopr"},
                        {"Степень недогрева, °С", "StepNedogrev", T::tpFloat, "Teplo"},
                        {"Темпер. на выходе из подог-ля, °С", "TempObr", T::tpFloat, "Teplo"},
                        CONSUMER_TRIPLE("NagrO_R", "NagrO_ES", "NagrO_Koef", "Нагрузка отоп., ", "Договорная нагрузка отоп., ",
                                        "Коэффициент нагрузки отоп.", "Teplo"),
                        {"Темпер. в помещении, °С", "TempO_R", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Тип присоед.", "Sposob", T::tpArrStr, "Drossel", ccList, kSposob},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Номер элеватора", "NumElev", T::tpInt, "Drossel"},
                        {"Диаметр камеры смеш. элев., мм", "DiamKam", T::tpFloat, "Drossel"},
                        {"Диаметр сопла, мм", "Soplo", T::tpFloat, "Drossel"},
                        {"Сопротивление (летний режим), м", "LSopr", T::tpFloat, "Drossel"},
                        {"Темп. выходе из подогр., °С", "LTempObr", T::tpFloat, "Drossel"},
                        {"Кол-во шайб (летний режим), шт.", "LKol", T::tpInt, "Drossel"},
                        {"Диаметр шайб (летний режим), мм", "LDiam", T::tpFloat, "Drossel"},
                        {"Объем системы, м3", "ObemIspDoc", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Ventilation with outdoor air: one load triple, one temperature and the common hydraulic
    // columns.
    case 7:
        ConsumerSystem(cols, "VentNVSource", "Dat_Potr_Vnv_",
                       {CONSUMER_TRIPLE("Nagr", "Nagr_ES", "Nagr_Koef", "Тепловая нагрузка, ", "Договорная нагрузка, ", "Коэффициент нагрузки",
                                        "Teplo"),
                        {"Температура, °С", "Temper", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Объем системы, м3", "ObemIspDoc", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Ventilation with indoor air. In place of the single temperature of case 7 it has the air
    // output and the temperatures at inlet and outlet, which accounts for its 15 columns against
    // 13.
    case 8:
        ConsumerSystem(cols, "VentVVSource", "Dat_Potr_Vvv_",
                       {CONSUMER_TRIPLE("Nagr", "Nagr_ES", "Nagr_Koef", "Тепловая нагрузка, ", "Договорная нагрузка, ", "Коэффициент нагрузки",
                                        "Teplo"),
                        {"Производительность, м3/ч", "Proizv", T::tpFloat, "Teplo"},
                        {"Темпер. на входе, °С", "Temp_Vh", T::tpFloat, "Teplo"},
                        {"Темпер. на выходе, °С", "Temp_Vih", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Объем системы, м3", "ObemIspDoc", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Preconnected hot water with dependent heating. The orifices of the hot-water part and of the
    // bypass have the key "read" and so are only shown, while those of the heating part are edited
    // under Drossel.
    case 9:
        ConsumerSystem(cols, "GVSpredZSOSource", "Dat_Potr_GVSpredZSO_",
                       {CONSUMER_TRIPLE("NagrGVS", "NagrGVS_ES", "NagrGVS_Koef", "Расчетная тепловая нагрузка ГВС, ", "Договорная нагрузка ГВС, ",
                                        "Коэффициент нагрузки ГВС", "Teplo"),
                        {"Расчетная темп. горячей воды, °С", "TempGVS", T::tpFloat, "Teplo"},
                        {"Степень недогрева, °С", "StepNedogrev", T::tpFloat, "Teplo"},
                        {"Расчетные потери напора, м", "SoprGVS", T::tpFloat, "Sopr"},
                        {"Количество шайб ГВС", "KolGVS", T::tpInt, "read"},
                        {"Диаметр шайб, мм", "DiamGVS", T::tpFloat, "read"},
                        {"Количество шайб Байпасс", "KolBypass", T::tpInt, "read"},
                        {"Диаметр шайб Байпасс, мм", "DiamShBypass", T::tpFloat, "read"},
                        CONSUMER_TRIPLE("NagrO", "NagrO_ES", "NagrO_Koef", "Нагрузка отоп., ", "Договорная нагрузка отоп., ",
                                        "Коэффициент нагрузки отоп.", "Teplo"),
                        {"Требуемая температура, °С", "TempO", T::tpFloat, "Teplo"},
                        {"Внутр. сопрот., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Тип присоединения", "Sposob", T::tpArrStr, "Drossel", ccList, kSposob},
                        {"Количество шайб", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Номер элеватора", "NumElev", T::tpInt, "Drossel"},
                        {"Диаметр кам. элев., мм", "DiamKam", T::tpFloat, "Drossel"},
                        {"Диаметр сопла, мм", "Soplo", T::tpFloat, "Drossel"},
                        {"Объем системы, м3", "ObemIspDoc", T::tpFloat, "Teplo"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // Serial hot water with independent heating. It has two degrees of underheating, one for each
    // heat exchanger, and the design temperatures Tau1 and Tau2 as in case 0; connection type and
    // elevator columns are left out.
    case 10:
        ConsumerSystem(cols, "GVSposlNSOSource", "Dat_Potr_GVSposlNSO_",
                       {CONSUMER_TRIPLE("NagrGVS_R", "NagrGVS_ES", "NagrGVS_Koef", "Нагрузка ГВС, ", "Договорная нагрузка ГВС, ",
                                        "Коэффициент нагрузки", "Teplo"),
                        {"Темп. горячей воды, °С", "TempGVS_R", T::tpFloat, "Teplo"},
                        {"Степень недогрева СО, °С", "StepNedogrev", T::tpFloat, "Teplo"},
                        {"Потери напора в 1-й ступ., м", "Sopr1", T::tpFloat, "Sopr"},
                        {"Потери напора во 2-й ступ., м", "Sopr2", T::tpFloat, "Sopr"},
                        {"Степень недогрева ГВС, °С", "StepNedogrevGVS", T::tpFloat, "Teplo"},
                        {"Темпер. на выходе из подог-ля, °С", "TempObr", T::tpFloat, "Teplo"},
                        CONSUMER_TRIPLE("NagrO_R", "NagrO_ES", "NagrO_Koef", "Нагрузка отоп., ", "Договорная нагрузка отоп., ",
                                        "Коэффициент нагрузки отоп.", "Teplo"),
                        {"Темпер. в помещении, °С", "TempO_R", T::tpFloat, "Teplo"},
                        {"Внутр. сопр., м", "Sopr", T::tpFloat, "Sopr"},
                        {"Расчетная темпер., под., °С", "Tau1", T::tpFloat, "Teplo"},
                        {"Расчетная темпер., обр., °С", "Tau2", T::tpFloat, "Teplo"},
                        {"Количество шайб, шт.", "Kol", T::tpInt, "Drossel"},
                        {"Диаметр шайб, мм", "Diam", T::tpFloat, "Drossel"},
                        {"Теплообменные приборы", "TeploPribor", T::tpLink, "Teplo", ccPribor},
                        {"Наличие регулятора", "UseRegul", T::tpBool, "Regul"}});
        break;
    // A code without a list adds no columns at all, not even the three common ones, because
    // ConsumerHead is called only from ConsumerSystem.
    default: break;
    }
}
#undef CONSUMER_TRIPLE

// The consumer's name, then its subscriber number: the first two columns of tables 12, 13, 300.
void ConsumerNameAndAbon(TColsBuilder &b)
{
    b.Name("Наименование", "");
    b.Add("Абонентский номер", "AbonNumber", TFType::tpString, "read");
}

// Columns of table 12. The fields with the PNS_ prefix describe the consumer's own booster pumps
// much as table 173 describes a station, and have a key apart from that of the flow.
void ColdWaterConsumers(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("HVS_Source"));
    ConsumerNameAndAbon(b);
    b.Add("Расход, т/ч", "Rashod", TFType::tpFloat, "Dat_PotrHydro_Main").inParent = true;
    b.Add("Напор на холостом ходу,м", "PNS_Napor", TFType::tpFloat, "Dat_PotrHydro_Nasos");
    b.Add("Сопротивление рабочего колеса, м*ч2/т2", "PNS_Sopr", TFType::tpFloat, "Dat_PotrHydro_Nasos");
    b.Add("Количество насосов", "PNS_Kol", TFType::tpFloat, "Dat_PotrHydro_Nasos");
    b.List("Схема включения", "PNS_Schem", "Dat_PotrHydro_Nasos", {"ПАР", "ПОСЛ"});
    b.Add("Изменение приходящего напора", "PNS_IsDopNapor", TFType::tpBool, "Dat_PotrHydro_Nasos");
    b.Add("Изменение приходящего напора, м", "PNS_DopNapor", TFType::tpFloat, "Dat_PotrHydro_Nasos");
}

// Columns of table 13. Floors and height are in VvodInfo, the builder's own table, so they need no
// further settings here; table 300 shows the same two fields from another starting point.
void ConsumerInlets(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("VvodInfo"));
    ConsumerNameAndAbon(b);
    b.Geo("Dat_Potr_VvodInfo");
    b.Add("Этажность", "Etazh", TFType::tpInt, "Dat_Potr_VvodInfo");
    b.Add("Высота, м", "Visota", TFType::tpFloat, "Dat_Potr_VvodInfo");
}

// Columns of table 300. The rows belong to Drain_Source, but floors, height and outlet depth are
// kept in other tables and are found through the parent's id.
void DrainageOutlets(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Drain_Source"));
    ConsumerNameAndAbon(b);
    b.Geo("Dat_Potr_VvodInfo");
    // Table and IsParentId must be set together: a foreign table without the parent mark would be
    // searched by the wrong id. The helper works directly on the reference that Add returns,
    // before another column is added.
    const auto parent = [](TColCapField &c, const char *table) {
        c.Table = QString::fromLatin1(table);
        c.IsParentId = true;
    };
    parent(b.Add("Этажность", "Etazh", TFType::tpInt, "Dat_Potr_VvodInfo"), "VvodInfo");
    parent(b.Add("Высота, м", "Visota", TFType::tpFloat, "Dat_Potr_VvodInfo"), "VvodInfo");
    // The flow is a field of Drain_Source itself, so it keeps the builder's table and gets
    // inParent, which is another flag than the IsParentId set by the helper.
    b.Add("Расход, л/с", "Rashod", TFType::tpFloat, "Dat_Potr_VvodInfo").inParent = true;
    parent(b.Add("Глубина выпуска, м", "GlubinaIn", TFType::tpFloat, "Dat_Potr_VvodInfo"), "DrainGlubins");
}

// Columns of table 1000, the data of a building as a whole and not of one of its systems. All
// columns after the name share one key, so they are shown or hidden together.
void Buildings(TColsArr &cols)
{
    const char *key = "Dat_Potr_DopInfo";
    TColsBuilder b(cols, QStringLiteral("BuildingInfo"));
    b.Name("Наименование", "");
    b.Link("Назначение", "Nazn", key, "NaznCap", TLinkList::Nazn);
    b.Add("Год постройки", "God", TFType::tpString, key);
    b.Add("Объем, м3", "Obem", TFType::tpFloat, key);
    b.Add("Площадь, м2", "Area", TFType::tpFloat, key);
    b.Add("Дата включения", "DateVkl", TFType::tpDate, key);
    b.Add("Номер договора", "Dogovor", TFType::tpString, key);
    b.Add("Количество человек", "KolChel", TFType::tpInt, key);
    b.Link("Принадлежность", "Prin", key, "PrinCap", TLinkList::Organizations);
    b.Add("Кадастровый участок", "Kadastr", TFType::tpString, key);
    b.Add("Коэффициент тепловой аккумуляции", "KoefAkum", TFType::tpFloat, key);
}

// Life periods: the element's name and kind (made by the window), its dates in its record.
void LifePeriods(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Schem"));
    b.Name("Наименование", "");
    // Name is used a second time only for its settings: the kind is also a read-only text column,
    // 160 wide and marked inParent.
    b.Name("Тип", "");
    // Both dates are in Schem, the builder's table, and share one key, so a period is edited as a
    // pair of fields of the element's record.
    b.Add("Начало периода", "DateB", TFType::tpDate, "Dat_Pasports");
    b.Add("Конец периода", "DateE", TFType::tpDate, "Dat_Pasports");
}

// Overhead (310) and cable (311) line sections: their ends, line, brand, length, date and checks.
void LineSections(TColsArr &cols, bool Overhead)
{
    // The two kinds of line differ in key, table and brand list, and overhead lines have four more
    // columns. That gives 11 columns for table 310 and 7 for table 311.
    const char *key = Overhead ? "Dat_ELECTRO_AirLine" : "Dat_ELECTRO_KabLine";
    TColsBuilder b(cols, Overhead ? QStringLiteral("ElG_AirLine_Table") : QStringLiteral("ElG_KabLine_Table"));
    NodeColumns(b);
    b.Link("Электролиния", "IdLine", key, "LineCap", TLinkList::ELines).ColWidth = 200;
    // Both kinds use the field IdMarka, but its ids point into different lists, wires or cables.
    // An id from one table means nothing in the other.
    if (Overhead)
        b.Link("Марка провода", "IdMarka", key, "MarkaCap", TLinkList::Provoda);
    else
        b.Link("Марка кабеля", "IdMarka", key, "MarkaCap", TLinkList::Kabeli);
    b.Add("Длина, м", "Dlina", TFType::tpFloat, key).inParent = true;
    b.Add("Дата ввода", "DateVvod", TFType::tpDate, key);
    // The flags tell which phases and whether the neutral wire are present. A cable line has no
    // such choice here.
    if (Overhead) {
        b.Add("Фаза А", "IsA", TFType::tpBool, key);
        b.Add("Фаза B", "IsB", TFType::tpBool, key);
        b.Add("Фаза C", "IsC", TFType::tpBool, key);
        b.Add("Ноль", "IsZ", TFType::tpBool, key);
    }
    b.Add("Проверен", "IsCheck", TFType::tpBool, key);
}

// Elements of internal schemes (503 valves, 504 regulators, 505 pipes, 506 orifices, 507 pumps,
// 621 boilers): every change under the one key of the schemes.
constexpr const char *kSchemKey = "Dat_TK_Schem";

// The element's caption in its scheme record, the first column of the point elements.
void SchemElemName(TColsBuilder &b)
{
    // Caption and table differ from what TColsBuilder::Name gives, so the column is made by hand.
    // The name is in TK_Schem, while the element's own data are in the table of its kind.
    TColCapField &c = b.Add("Наименование", "Caption", TFType::tpString, "read");
    c.Table = QStringLiteral("TK_Schem");
    c.inParent = true;
    c.ColWidth = 120;
}

// Columns of table 503. A valve in a scheme has a single set of fields, where table 110 has one
// for each line.
void SchemValves(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Kam_Zads"));
    SchemElemName(b);
    b.Add("Рабочая", "IsWork", TFType::tpBool, kSchemKey);
    b.Add("Диаметр, мм", "Diam", TFType::tpFloat, kSchemKey);
    b.Add("Дата установки", "DataSetup", TFType::tpDate, kSchemKey);
    b.List("Присоединение", "Prisoed", kSchemKey, {"???", "фланц", "муфтовое", "приварное"});
    TColCapField &step = b.Add("Степень открытия, доля", "Step", TFType::tpFloat, kSchemKey);
    Limits01(step);
    // The first argument marks the event as one from a scheme. There is no supply or return field
    // in this table, so the line number passed is 0.
    if (IsARMJournal)
        step.AfterUpdateTrigger = ArmSwitchRoutine(true, 0);
}

// Columns of table 504. There is one outlet head, where the regulators of table 111 have a head
// for each line.
void SchemRegulators(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Kam_Reguls"));
    SchemElemName(b);
    b.Add("Напор на выходе, м", "FixNapor", TFType::tpFloat, kSchemKey);
    b.Add("Марка", "Marka", TFType::tpString, kSchemKey);
    b.Add("Дата установки", "Data", TFType::tpDate, kSchemKey);
    b.Add("Дата посл. ремонта", "DataRem", TFType::tpDate, kSchemKey);
}

void SchemPipes(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Kam_Pipes"));
    // The first letter of the field picks the caption: NuselCap gives the start node and KuselCap
    // the end node. Unlike NodeColumns, the names come from real fields of the pipe's data. A
    // renamed field must keep its first letter or the test must change with it.
    for (const char *field : {"NuselCap", "KuselCap"}) {
        TColCapField &c = b.Add(field[0] == 'N' ? "Начальный узел" : "Конечный узел", field, TFType::tpString, "read");
        c.inParent = true;
        c.ColWidth = 160;
    }
    b.Add("Подающий", "Pod", TFType::tpBool, kSchemKey);
    // The same field name goes to the material column and to the diameter column below, so a
    // change of material clears exactly the diameter that is shown.
    MaterialAndDiameter(b, "Материал трубы", "IdDiamTab", "MatCap", "IdDiam", true, kSchemKey);
    DiameterColumn(b, ", мм", "IdDiam", "", "IdDiamTab", kSchemKey, true);
    b.Add("Длина, м", "Dlina", TFType::tpFloat, kSchemKey).inParent = true;
    b.Add("Шероховатость, мм", "Sher", TFType::tpFloat, kSchemKey);
    b.Add("СКМС, мм", "Sopr", TFType::tpFloat, kSchemKey);
    b.Add("Доля потерь", "Dol", TFType::tpFloat, kSchemKey);
}

// Columns of table 506. There is no place of installation as in table 112, only the name, the
// diameter and the date.
void SchemOrifices(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Kam_Shaibs"));
    SchemElemName(b);
    b.Add("Диаметр, мм", "Diam", TFType::tpFloat, kSchemKey);
    b.Add("Дата установки", "Data", TFType::tpDate, kSchemKey);
}

// Columns of table 507, a shorter form of table 173: the pump curve, the nominal flow and the
// change of the incoming head, without the connection scheme and the regulator.
void SchemPumps(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Kam_PNS"));
    SchemElemName(b);
    b.Add("Напор на холостом ходу, м", "Napor", TFType::tpFloat, kSchemKey);
    b.Add("Сопротивление рабочего колеса, м*ч2/т2", "Sopr", TFType::tpFloat, kSchemKey);
    b.Add("Номинальный расход, т/ч", "MaxRashod", TFType::tpFloat, kSchemKey);
    b.Add("Изменение приходящего напора", "IsDopNapor", TFType::tpBool, kSchemKey);
    b.Add("Изменение приходящего напора, м", "DopNapor", TFType::tpFloat, kSchemKey);
}

// Columns of table 621. The flow limit is a pair of switch and value, and the texts for brand and
// numbers are read only, while the other data use the key of the schemes.
void SchemBoilers(TColsArr &cols)
{
    TColsBuilder b(cols, QStringLiteral("Ist_Kotel"));
    SchemElemName(b);
    b.Add("Сопротивление, м", "Sopr", TFType::tpFloat, kSchemKey);
    b.Add("Максимальный расход, т/ч", "Rashod_R", TFType::tpFloat, kSchemKey);
    const int unit = ParamSet.Tables.EdIzm;
    // Actual and nominal power differ only in caption and field. Writing std::pair on both entries
    // makes the string literals decay to pointers, so both have the same type, which the braced
    // list of the loop requires.
    for (const auto &[cap, field] : {std::pair{"Факт. мощность, ", "Power"}, std::pair{"Номинальная мощность, ", "NomPower"}}) {
        const QByteArray head = (QString::fromUtf8(cap) + EdIzmCaps(unit)).toUtf8();
        // Unit text and coefficient come from the same setting as the loads in ConsumerSystem, so
        // boiler power and consumer loads are shown in the same unit.
        b.Add(head.constData(), field, TFType::tpFloat, kSchemKey).Koef = EdIzmKoefs(unit);
    }
    b.Add("Ограничивать расход", "UseSetRashod", TFType::tpBool, kSchemKey);
    b.Add("Ограничивать расход, т/ч", "SetRashod", TFType::tpFloat, kSchemKey);
    b.Add("Марка", "Marka", TFType::tpString, "read").ColWidth = 120;
    b.Add("Дата изготовления", "DataIzg", TFType::tpDate, kSchemKey);
    b.Add("Станционный номер", "StanNumber", TFType::tpString, "read").ColWidth = 100;
    b.Add("Регистрационный №", "RegNumber", TFType::tpString, "read").ColWidth = 100;
}

} // namespace

// Fills Cols with the columns of one table and then applies the user's rights. The former content
// is lost, and so are references to its elements. Rights and settings are read now, so call it
// again after either has changed.
void SetVLTableType(int TableType, TColsArr &Cols)
{
    // The builders only append, so without this line the columns of the former table would stay in
    // front. It also means that an unknown code ends with an empty array.
    Cols.clear();
    switch (TableType) {
    case 103: Chambers(Cols); break;
    case 104: Nodes(Cols); break;
    case 110: Valves(Cols); break;
    case 111: PressureRegulators(Cols); break;
    case 112: Orifices(Cols); break;
    case 113: Bridges(Cols); break;
    case 114: Meters(Cols); break;
    case 115: Wells(Cols); break;
    case 117: DiffRegulators(Cols); break;
    case 173: PumpingStations(Cols); break;
    case 700: Sources(Cols); break;
    case 301: Substations(Cols); break;
    case 303: Supports(Cols); break;
    case 304: Couplings(Cols); break;
    case 305: CableDucts(Cols); break;
    case 306: SwitchingDevices(Cols); break;
    case 307: Switchgear(Cols); break;
    case 100: HeatingLaying(Cols); break;
    case 200: HeatingHydraulics(Cols); break;
    case 201: OneLinePipes(Cols, false); break;
    case 202: OneLinePipes(Cols, true); break;
    case 1101: DropWells(Cols); break;
    case 1103: InspectionWells(Cols); break;
    // These codes share one function, which switches on the code again. A new consumer system must
    // be added here and in ConsumerSystems, or it would get no columns.
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10: ConsumerSystems(TableType, Cols); break;
    case 12: ColdWaterConsumers(Cols); break;
    case 13: ConsumerInlets(Cols); break;
    case 300: DrainageOutlets(Cols); break;
    case 1000: Buildings(Cols); break;
    case 10000: LifePeriods(Cols); break;
    case 310: LineSections(Cols, true); break;
    case 311: LineSections(Cols, false); break;
    case 503: SchemValves(Cols); break;
    case 504: SchemRegulators(Cols); break;
    case 505: SchemPipes(Cols); break;
    case 506: SchemOrifices(Cols); break;
    case 507: SchemPumps(Cols); break;
    case 621: SchemBoilers(Cols); break;
    default: break;
    }
    // Runs after the builder so that every column is tested, whoever added it. Hidden columns stay
    // in the array, so positions and the count given in VLTableIndex do not depend on the user's
    // rights. The test can only hide: a column that is invisible by its defaults stays so, and the
    // key "write" passes without an access type.
    for (TColCapField &c : Cols)
        c.isVisible = c.isVisible && (GetAccType(c.Access, 0) != 0 || c.Access == QLatin1String("write"));
}
