// The input-data tables without a server: typed cells per kind, the column record's field
// description (checked against python3's json), rows' access and names, the catalogue's index
// and column sets, the link lists, the routines run after a save.
#include "ExternalTool.h"
#include "UserTalk.h"
#include "calc/VLTables.h"
#include "calc/VLTablesCatalogue.h"
#include "calc/SourceDat.h"
#include "calc/VLTablesGrid.h"
#include "cards/common/MeterResistance.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <QMenu>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The locale pinned to a comma separator; the settings, rules and hooks put back.
struct InputCells : ::testing::Test
{
    // The saved copies are taken by the member initialisers, which run before SetUp for each test;
    // a default-constructed QLocale holds the default locale in force at that moment.
    QLocale savedLocale;
    TParamSet savedParams = ParamSet;
    QVector<TAccRules> savedRules = AccRules;
    bool savedJournal = IsARMJournal;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // TearDown also runs after an ASSERT has left the test body early. The switching hook is
    // cleared and not restored, because the lambda a test puts there refers to that test's local
    // variables and must not outlive them.
    void TearDown() override
    {
        QLocale::setDefault(savedLocale);
        ParamSet = savedParams;
        AccRules = savedRules;
        IsARMJournal = savedJournal;
        ArmSwitchEvent = nullptr;
    }
    // Rules: every key named, full access unless given otherwise.
    static void GiveRules(const QStringList &keys, quint8 level = 2)
    {
        // The rules are stored in lower case and sorted by name. Tests that append a rule
        // afterwards write its name in lower case and sort again, so the list keeps this form for
        // the lookups.
        AccRules.clear();
        for (const QString &k : keys)
            AccRules.append({k.toLower(), level, false});
        std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    }
    // Koef is the factor from the stored value to the shown one, so with 0.001 a stored 3000 is
    // shown as 3. The overrides follow SetDefault, which fills the record first.
    static TColCapField Column(TFType t, double koef = 1.0)
    {
        TColCapField c;
        c.SetDefault(QStringLiteral("T"));
        c.fType = t;
        c.Koef = koef;
        c.Field = QStringLiteral("F");
        return c;
    }
};

} // namespace

// Each case makes one cell of the given kind, feeds it a typed text and checks two things apart:
// the caption shown in the grid and the value that would be saved. They differ when a unit factor,
// a list or a link is involved.
TEST_F(InputCells, TakingTypedValuesPerKind)
{
    struct Row
    {
        TFType type;
        double koef;
        bool isMin, isMax;
        double min, max;
        const char *typed;
        const char *caption;    // the caption afterwards, or the error's start
        const char *valueText;  // ValueAsString afterwards
        bool fails;
    };
    // Typed 3 with the factor 0.001 is stored as 3 / 0.001 = 3000. Limits replace the input
    // instead of refusing it: 150 with a maximum of 100 becomes 100, in the caption too. With
    // minimum 5 and maximum 1 a typed 3 ends at 5. A date is stored as a day number, 43631 for
    // 15.06.2019.
    const Row rows[] = {
        {TFType::tpInt, 1, false, false, 0, 0, "42", "42", "42", false},
        {TFType::tpInt, 1, false, false, 0, 0, "-", "7", "7", true},
        {TFType::tpInt, 1, false, false, 0, 0, "", "7", "7", true},
        {TFType::tpFloat, 0.001, false, false, 0, 0, "3", "3", "3000", false},
        {TFType::tpFloat, 1, false, false, 0, 0, "2,5", "2,5", "2,5", false},
        {TFType::tpFloat, 1, true, false, 0, 0, "-5", "0", "0", false},
        {TFType::tpFloat, 1, false, true, 0, 100, "150", "100", "100", false},
        {TFType::tpFloat, 1, true, true, 0, 1, "1,5", "1", "1", false},
        // the minimum wins over the maximum, a value equal to a limit stays
        {TFType::tpFloat, 1, true, true, 5, 1, "3", "5", "5", false},
        {TFType::tpFloat, 1, true, true, 0, 1, "1", "1", "1", false},
        {TFType::tpFloat, 1, false, false, 0, 0, "1.2.3", "7", "7", true},
        {TFType::tpBool, 1, false, false, 0, 0, "+", "+", "1", false},
        {TFType::tpBool, 1, false, false, 0, 0, "", "", "0", false},
        {TFType::tpArrStr, 1, false, false, 0, 0, "2", "работает", "2", false},
        {TFType::tpLink, 1, false, false, 0, 0, "12", "ООО Тепло", "12", false},
        {TFType::tpDate, 1, false, false, 0, 0, "15.06.2019", "15.06.2019", "43631", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " kind " + std::to_string(int(r.type)));
        TColCapField c = Column(r.type, r.koef);
        c.IsMin = r.isMin;
        c.IsMax = r.isMax;
        c.MinValue = r.min;
        c.MaxValue = r.max;
        c.strValues = QStringList{QStringLiteral("не известно"), QStringLiteral("отсутствует"), QStringLiteral("работает")};
        TIshNode row;
        row.CreateValue(0, c, nullptr);
        TIshValue &v = *row.Values[0];
        // The failing cases first store a good 7. The second call must throw before it changes
        // either the value or the caption, so 7 is still found in both afterwards.
        if (r.fails) {
            // a conversion failure keeps the caption and the value
            v.FromString(QStringLiteral("7"), c, QStringLiteral("7"));
            EXPECT_THROW(v.FromString(IshValueText(QString::fromUtf8(r.typed)), c, QString::fromUtf8(r.typed)), ETextError);
        } else {
            // For a list or a link the typed text is a position or an id, so the caller has to
            // hand over the caption separately: 2 goes with the list's text and 12 with the name
            // of the linked record. The other kinds get their typed text as caption, which the
            // limits may then overwrite.
            const QString cap = r.type == TFType::tpArrStr ? QStringLiteral("работает") : r.type == TFType::tpLink ? QStringLiteral("ООО Тепло") : QString::fromUtf8(r.typed);
            v.FromString(IshValueText(QString::fromUtf8(r.typed)), c, cap);
        }
        EXPECT_EQ(v.CapValue, QString::fromUtf8(r.caption));
        EXPECT_EQ(v.ValueAsString(), QString::fromUtf8(r.valueText));
    }
}

TEST_F(InputCells, StringsKeepTheirCaseAndCompareWithLatinFolding)
{
    TColCapField c = Column(TFType::tpString);
    TIshNode row;
    row.CreateValue(0, c, nullptr);
    // The stored value loses the spaces at both ends while the caption keeps them, so the user
    // goes on seeing exactly what was typed.
    row.Values[0]->FromString(IshValueText(QStringLiteral(" ПНС-2B ")), c, QStringLiteral(" ПНС-2B "));
    EXPECT_EQ(row.Values[0]->ValueAsString(), QStringLiteral("ПНС-2B"));
    EXPECT_EQ(row.Values[0]->CapValue, QStringLiteral(" ПНС-2B "));
    struct Pair
    {
        const char *a, *b;
        bool equal;
        int sign;
    };
    // Only Latin letters are folded. By raw character codes B comes before a, and the folding
    // turns that pair round to a before b. Cyrillic letters keep their case, so the capital А,
    // with the lower code, sorts first and the two words are not equal.
    const Pair pairs[] = {{"Abc", "abc", true, 0}, {"Абв", "абв", false, -1}, {"a", "B", false, -1}, {"ab", "a", false, 1}};
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.a);
        TIshValue_String x(nullptr), y(nullptr);
        x.Value = QString::fromUtf8(p.a);
        y.Value = QString::fromUtf8(p.b);
        EXPECT_EQ(x.IsEqual(y), p.equal);
        const int s = x.Compare(y);
        // Compare promises only a sign, not a size, so the result is reduced to -1, 0 or 1 before
        // it is checked.
        EXPECT_EQ((s > 0) - (s < 0), p.sign);
    }
}

TEST_F(InputCells, LinksCompareIdsForEqualityAndCaptionsForOrder)
{
    TIshValue_Link a(nullptr), b(nullptr);
    // Both links point at id 5, and that alone makes them equal, although their captions differ in
    // case.
    a.Value = b.Value = 5;
    a.CapValue = QStringLiteral("Сталь");
    b.CapValue = QStringLiteral("сталь");
    EXPECT_TRUE(a.IsEqual(b));
    // The same two captions order differently by sub-kind: as numbers 100 is greater than 20, as
    // text the character 1 comes before 2. Only a's sub-kind is changed between the checks, so the
    // left operand decides how both captions are read.
    a.CapValue = QStringLiteral("100");
    b.CapValue = QStringLiteral("20");
    a.SubType = stpFloat;
    EXPECT_EQ(a.Compare(b), 1);
    a.SubType = stpString;
    EXPECT_EQ(a.Compare(b), -1);
    a.SubType = stpInt;
    // A caption of spaces cannot be read as an integer. The comparison must not fail on it, and it
    // has to rank below 100.
    b.CapValue = QStringLiteral("  ");
    EXPECT_EQ(a.Compare(b), 1);
    // copying keeps the sub-kind of the copy
    TIshValue_Link c(nullptr);
    c.SubType = stpInt;
    c.CopyValue(a);
    EXPECT_EQ(c.SubType, stpInt);
    EXPECT_EQ(c.Value, 5);
}

TEST_F(InputCells, ListIndexOutsideTheListShowsTheNumberAndDatesShowTheirDayAndTime)
{
    TColCapField list = Column(TFType::tpArrStr);
    list.strValues = QStringList{QStringLiteral("подающая"), QStringLiteral("обратная")};
    TIshValue_ArrStr l(nullptr), m(nullptr);
    // Position 7 lies past the two entries of the list. Compare receives no column and so cannot
    // look up the texts, which leaves 7 against 1.
    l.Value = 7;
    m.Value = 1;
    EXPECT_EQ(l.Compare(m), 1); // by index
    TIshValue_Date d(nullptr);
    EXPECT_EQ(d.ValueAsString(), QStringLiteral("0"));
    // A moment is stored as whole days plus the fraction of the day: 12:30 is 12.5 / 24 = 0.5208,
    // giving 43891.5208. A date typed without a time gives the whole number 43891 below.
    const double noon = DateTimeToSerial(QDateTime(QDate(2020, 3, 1), QTime(12, 30)));
    EXPECT_EQ(QString::number(noon, 'f', 4), QStringLiteral("43891.5208"));
    TColCapField date = Column(TFType::tpDate);
    d.FromString(QStringLiteral("01.03.2020"), date, QStringLiteral("01.03.2020"));
    EXPECT_EQ(d.ValueAsString(), QStringLiteral("43891"));
}

TEST_F(InputCells, SumsInTheDisplayUnit)
{
    const TColCapField c = Column(TFType::tpFloat, 0.001);
    TIshValue_Float total(nullptr), a(nullptr), b(nullptr);
    a.Value = 1500;
    b.Value = 1000;
    // The total is led in the shown unit: 1500 * 0.001 + 1000 * 0.001 gives 2,5, and taking away
    // the first 1,5 leaves 1. IncValue and DecValue have to refresh the caption themselves,
    // because nothing else is called between the steps.
    total.IncValue(a, c);
    total.IncValue(b, c);
    EXPECT_EQ(total.CapValue, QStringLiteral("2,5"));
    total.DecValue(a, c);
    EXPECT_EQ(total.CapValue, QStringLiteral("1"));
    TIshValue_Bool yes(nullptr), sum(nullptr);
    yes.Value = true;
    // Flags cannot be summed, so adding a true one leaves the total false.
    sum.IncValue(yes, c);
    EXPECT_FALSE(sum.Value);
}

// The expected text is not typed in by hand: python builds the same object and serialises it, so
// quotes inside names and Cyrillic letters are escaped by an independent implementation. The order
// of the keys counts, because the results are compared as text.
TEST_F(InputCells, FieldDescriptionIsPythonsCompactJson)
{
    struct Row
    {
        const char *table, *idField, *field, *whereId;
        bool parent;
        QStringList binds;
        const char *python; // the object as python3 builds it
    };
    const Row rows[] = {
        {"TkInfo", "Id", "Dlina", "", false, {}, "{'Table':'TkInfo','IdField':'Id','Field':'Dlina','WhereId':'Id','IsParentId':False}"},
        {"PotrInfo", "Id", "Nagr_ES", "", false, {QStringLiteral("Nagr"), QStringLiteral("Nagr_Koef")},
         "{'Table':'PotrInfo','IdField':'Id','Field':'Nagr_ES','WhereId':'Id','IsParentId':False,'Binds':[{'Field':'Nagr'},{'Field':'Nagr_Koef'}]}"},
        {"PipesIn", "Id", "DiamPodpor", "Cod='Zav' AND ParentId", true, {},
         "{'Table':'PipesIn','IdField':'Id','Field':'DiamPodpor','WhereId':\"Cod='Zav' AND ParentId\",'IsParentId':True}"},
        {"Схема \"А\"", "Id", "Geo", "", false, {}, "{'Table':'Схема \"А\"','IdField':'Id','Field':'Geo','WhereId':'Id','IsParentId':False}"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.field);
        TColCapField c;
        c.SetDefault(QString::fromUtf8(r.table));
        c.IdField = QString::fromUtf8(r.idField);
        c.Field = QString::fromUtf8(r.field);
        c.WhereId = QString::fromUtf8(r.whereId);
        c.IsParentId = r.parent;
        c.AddBinds(r.binds);
        // Compact separators match the client's output, and ensure_ascii=False leaves Cyrillic
        // letters unescaped. Writing bytes to stdout.buffer avoids both the console encoding and
        // the line end print would add, either of which would break the exact comparison.
        const auto py = RunExternalToolFull(
            QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import json,sys; sys.stdout.buffer.write(json.dumps(%1, separators=(',',':'), ensure_ascii=False).encode())")
                                       .arg(QString::fromUtf8(r.python))});
        // A skip leaves the whole test, not just this case. A python that starts but fails is
        // skipped as well.
        if (!py || py->ExitCode != 0)
            GTEST_SKIP() << "python3 is not available";
        EXPECT_EQ(c.GetFieldForQuery(), py->Out);
    }
}

TEST_F(InputCells, RowsNamesAccessAndSaveLookups)
{
    GiveRules({QStringLiteral("Dat_TK_Datas")});
    // Two levels are now in the list, 2 for the data key and 1 for the parameters key, and the
    // append makes a new sort necessary.
    AccRules.append({QStringLiteral("dat_tk_params"), 1, false});
    std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    TColsArr cols(4);
    // The four columns cover the ways a key turns into a level: the word write gives 2, the word
    // read gives 1, a rule's name gives the level of that rule, and a name without a rule gives 0.
    const char *access[] = {"write", "read", "Dat_TK_Datas", "Нет_такого"};
    for (int i = 0; i < 4; ++i) {
        cols[i].SetDefault(QStringLiteral("T"));
        cols[i].Access = QString::fromUtf8(access[i]);
        cols[i].Field = QStringLiteral("F%1").arg(i);
        cols[i].fType = TFType::tpLink;
    }
    cols[2].Field = QStringLiteral("IdDiamTabP");
    TIshNode row;
    for (int i = 0; i < 4; ++i)
        row.CreateValue(i, cols[i], nullptr);
    // The cast is valid only because the loop above made all four columns links.
    static_cast<TIshValue_Link &>(*row.Values[2]).Value = 17;
    row.UpdateAccess(cols);
    EXPECT_EQ(row.Values[0]->Access, 2);
    EXPECT_EQ(row.Values[1]->Access, 1);
    EXPECT_EQ(row.Values[2]->Access, 2);
    EXPECT_EQ(row.Values[3]->Access, 0);
    // The two lookups treat case differently: GetValueByName finds the field in capitals too,
    // while FindColumnByField wants the exact spelling and answers -1 otherwise. Swapping one for
    // the other would silently lose matches.
    EXPECT_EQ(row.GetValueByName(cols, QStringLiteral("IDDIAMTABP")), QStringLiteral("17"));
    EXPECT_EQ(row.GetValueByName(cols, QStringLiteral("nothing")), QString());
    EXPECT_EQ(FindColumnByField(QStringLiteral("IdDiamTabP"), cols), 2);
    EXPECT_EQ(FindColumnByField(QStringLiteral("iddiamtabp"), cols), -1);
    // a view-only contour lowers full access to read
    AccRules = {{QStringLiteral("dat_tk_datas"), 2, true}};
    VeiwKonturs.items = {5};
    row.IdKontur = 5;
    // A value keeps the level worked out by the last UpdateAccess, so a change of the rules or of
    // the contour list shows only after another call.
    row.UpdateAccess(cols);
    EXPECT_EQ(row.Values[2]->Access, 1);
    // The contour list is global and TearDown does not put it back, so the test empties it itself.
    VeiwKonturs.items.clear();
    struct Cap
    {
        int code;
        const char *name;
    };
    const Cap caps[] = {{103, "Камеры"}, {110, "Запорная арматура"}, {173, "ПНС"}, {1103, "Смотровые колодцы"},
                        {505, ""}, {621, ""}, {10000, ""}, {201, "Трубопроводы"}, {6, ""}};
    for (const Cap &c : caps)
        EXPECT_EQ(GetTableCaption(c.code), QString::fromUtf8(c.name)) << c.code;
}

TEST_F(InputCells, CatalogueIndexAndPointColumnSets)
{
    // A column whose key has no rule is hidden, so the visibility check further down needs a rule
    // for each key these tables use.
    GiveRules({QStringLiteral("Dat_TK_Params"), QStringLiteral("Dat_TK_Datas"), QStringLiteral("Dat_TK_Cap"), QStringLiteral("Dat_Zad_Techn"),
               QStringLiteral("Dat_Zad_DopInfo"), QStringLiteral("Dat_Reg_Napor"), QStringLiteral("Dat_Reg_DopInfo"),
               QStringLiteral("Dat_Shaiba_Techn"), QStringLiteral("Dat_Perem_Gidr"), QStringLiteral("Dat_Schetchik_Tehn"),
               QStringLiteral("Dat_HydroKolodec_Main"), QStringLiteral("Dat_RegDH_Params"), QStringLiteral("Dat_RegDH_DopInfo"),
               QStringLiteral("Dat_PNS_Tehn"), QStringLiteral("Dat_DrKolodec_Tehn"), QStringLiteral("Dat_DrSeeWell_Tehn"),
               QStringLiteral("Dat_CTP_Napor"), QStringLiteral("TempRezhim")});
    ASSERT_EQ(VLTableIndex().size(), 46);
    QSet<int> codes;
    // A code entered twice would leave the index at 46 entries but shrink the set, so the two size
    // checks together prove the codes distinct.
    for (const TVLTableIndexEntry &e : VLTableIndex())
        codes.insert(e.Code);
    EXPECT_EQ(codes.size(), 46);
    EXPECT_EQ(QString::fromUtf8(FindVLTable(113)->Action), QStringLiteral("acSource_Peremuchka"));
    EXPECT_EQ(FindVLTable(9999), nullptr);
    TColsArr cols;
    // An unknown code, and the two known here to have no columns of their own, give an empty set
    // and no error.
    for (int code : {6, 11, 9999}) {
        SetVLTableType(code, cols);
        EXPECT_TRUE(cols.isEmpty()) << code;
    }
    struct Set
    {
        int code;
        const char *first, *last;
    };
    const Set sets[] = {{103, "Наименование", "Cхема участвует в расчете"}, {104, "Наименование", "Геодезия, м"},
                        {110, "Наименование камеры", "Степень открытия обр., доля"}, {111, "Наименование", "Диаметр обратной, мм"},
                        {112, "Наименование", "Место установки"}, {113, "Наименование", "Расход регулятора, т/ч"},
                        {114, "Узел учета", "Дата поверки"}, {115, "Наименование", "Состояние"},
                        {117, "Наименование", "Диаметр, мм"}, {173, "Наименование", "Регулятор до себя"},
                        {1101, "Наименование", "ПНС напор, м"}, {1103, "Наименование", "Люк"},
                        {700, "Наименование", "Температура сетевой воды на верхней срезке температурного режима, °С"}};
    for (const Set &s : sets) {
        SCOPED_TRACE(s.code);
        SetVLTableType(s.code, cols);
        // The column count kept in the index must follow the set that is really built. This is an
        // ASSERT because first and last below may not be called on an empty list.
        ASSERT_EQ(cols.size(), FindVLTable(s.code)->Columns);
        EXPECT_EQ(cols.first().ColCap, QString::fromUtf8(s.first));
        EXPECT_EQ(cols.last().ColCap, QString::fromUtf8(s.last));
        EXPECT_EQ(cols.first().ColWidth, 160);
        EXPECT_TRUE(cols.first().inParent);
        for (const TColCapField &c : cols)
            EXPECT_TRUE(c.isVisible) << c.ColCap.toStdString();
    }
    SetVLTableType(110, cols);
    EXPECT_EQ(cols[9].Field, QStringLiteral("StepP"));
    // The opening is a share between 0 and 1, so 1,5 typed there is cut to 1; the switching events
    // below depend on this.
    EXPECT_TRUE(cols[9].IsMin && cols[9].IsMax && cols[9].MaxValue == 1);
    EXPECT_TRUE(cols[1].IsParentId);
    EXPECT_EQ(cols[1].Table, QStringLiteral("Schem"));
    EXPECT_FALSE(cols[9].AfterUpdateTrigger); // no journal kept
    SetVLTableType(173, cols);
    EXPECT_EQ(cols[5].strValues.indexOf(QStringLiteral("из обратной в подающую")), 2);
    EXPECT_EQ(cols[6].strValues.indexOf(QStringLiteral("ПАР")), 0);
    SetVLTableType(115, cols);
    EXPECT_EQ(cols[2].Table, QStringLiteral("Schem"));
    EXPECT_EQ(cols[3].Table, QStringLiteral("WellsSource"));
    // without a rule for the schedule key its seven columns are hidden; read rights show them
    AccRules.erase(std::remove_if(AccRules.begin(), AccRules.end(), [](const TAccRules &r) { return r.RuleName == QLatin1String("temprezhim"); }),
                   AccRules.end());
    // Visibility is decided while the set is built, so after each change of the rules the set has
    // to be built again before it is looked at.
    SetVLTableType(700, cols);
    int hidden = 0;
    for (const TColCapField &c : cols)
        hidden += c.isVisible ? 0 : 1;
    EXPECT_EQ(hidden, 7);
    AccRules.append({QStringLiteral("temprezhim"), 1, false});
    std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    SetVLTableType(700, cols);
    EXPECT_TRUE(cols[4].isVisible);
    TIshNode row;
    row.CreateValue(4, cols[4], nullptr);
    // The row needs one slot per column, since UpdateAccess goes through values and columns by the
    // same index.
    row.Values.resize(size_t(cols.size()));
    for (int i = 0; i < cols.size(); ++i)
        row.CreateValue(i, cols[i], nullptr);
    row.UpdateAccess(cols);
    EXPECT_EQ(row.Values[4]->Access, 1);
}

TEST_F(InputCells, LoadUnitDiameterListsAndMeterResistance)
{
    EXPECT_EQ(EdIzmCaps(1), QStringLiteral("ГКал/ч"));
    EXPECT_EQ(EdIzmKoefs(1), 0.001);
    EXPECT_EQ(EdIzmCaps(0), QStringLiteral("МКал/ч"));
    // a stored 1500 in a load column of the second unit shows 1.5
    TColCapField load;
    load.SetDefault(QStringLiteral("PotrInfo"));
    // The factor belongs to the column and not to the value: the stored 1500 stays as it is, and
    // only the caption becomes 1500 * 0.001 = 1,5.
    load.Koef = EdIzmKoefs(1);
    TIshValue_Float v(nullptr);
    v.Value = 1500;
    TIshValue_Float zero(nullptr);
    zero.IncValue(v, load);
    EXPECT_EQ(zero.CapValue, QStringLiteral("1,5"));
    const char *kinds[] = {"DiamV", "DiamU", "DiamN"};
    for (int k = 0; k < 3; ++k) {
        // The setting picks the value column of the list: 0 gives DiamV, 1 DiamU and 2 DiamN. A
        // number beyond these, such as the 7 below, gives no query at all.
        ParamSet.Tables.IspDiam = k;
        EXPECT_EQ(LinkListSql(TLinkList::Diameters, QStringLiteral("4")),
                  QStringLiteral("SELECT Id, %1 as Caption FROM UchDiamsValues WHERE IdTab=4 ORDER by Caption").arg(QLatin1String(kinds[k])));
    }
    ParamSet.Tables.IspDiam = 7;
    EXPECT_EQ(LinkListSql(TLinkList::Diameters, QStringLiteral("4")), QString());
    // Back to 0, because the query expected further down names DiamV.
    ParamSet.Tables.IspDiam = 0;
    // a row without a material offers no diameters
    TColsArr cols(1);
    cols[0].SetDefault(QStringLiteral("UchInfo"));
    cols[0].Field = QStringLiteral("IdDiamTabP");
    cols[0].fType = TFType::tpLink;
    TIshNode row;
    row.CreateValue(0, cols[0], nullptr);
    // A new link holds id 0, which means that no material is chosen. LinkQuery returns a function
    // that reads the named column from the row at the time of the call, so the same expression
    // gives a query once the id is 3.
    EXPECT_EQ(LinkQuery(TLinkList::Diameters, QStringLiteral("IdDiamTabP"))(row, cols), QString());
    static_cast<TIshValue_Link &>(*row.Values[0]).Value = 3;
    EXPECT_EQ(LinkQuery(TLinkList::Diameters, QStringLiteral("IdDiamTabP"))(row, cols),
              QStringLiteral("SELECT Id, DiamV as Caption FROM UchDiamsValues WHERE IdTab=3 ORDER by Caption"));
    // the resistance against python3's arithmetic
    for (double d : {100.0, 25.0, 0.0, -10.0}) {
        SCOPED_TRACE(d);
        const auto py = RunExternalToolFull(
            QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import math; d=%1/1000\nprint(repr(0.0 if d<=0 else 0.15/(1.14+2*math.log10(d/0.001))**2/156.86/975/975/d**5))")
                                       .arg(d)});
        if (!py || py->ExitCode != 0)
            GTEST_SKIP() << "python3 is not available";
        const double expected = py->Out.trimmed().toDouble();
        // The tolerance is relative, so for an expected 0 it is 0 as well and the result must be
        // exactly 0.
        EXPECT_NEAR(CalcSopr(d), expected, std::fabs(expected) * 1e-12);
    }
}

TEST_F(InputCells, SwitchingEventsOfValveOpenings)
{
    // The journal flag has to be set before the column set is built, because that is when the
    // trigger is attached to the opening columns.
    IsARMJournal = true;
    GiveRules({QStringLiteral("Dat_Zad_Techn")});
    TColsArr cols;
    SetVLTableType(110, cols);
    ASSERT_TRUE(cols[9].AfterUpdateTrigger);
    QVector<TArmSwitchEvent> events;
    bool save = true;
    // The hook stands in for the dialog: it records the event and answers with save, which the end
    // of the test turns to false to play a user who did not save.
    ArmSwitchEvent = [&](const TArmSwitchEvent &e) {
        events << e;
        return save;
    };
    TIshNode row;
    // The two ids differ so that a mix-up would show: the parent's 7 must arrive as IdTK and the
    // element's own 70 as IdArm.
    row.ParId = 7;
    row.ElemId = 70;
    for (int i = 0; i < cols.size(); ++i)
        row.CreateValue(i, cols[i], nullptr);
    TClientDataSet ds;
    struct Case
    {
        int col;
        const char *typed;
        int isPod, oldS, newS;
    };
    // Column 9 is the supply side and 17 the return side. An opening is reported in percent, 0,35
    // as 35 and 0,125 as 12, after the limits have made 0 of -0,2 and 1 of 1,5. The old state is
    // not the previous value: it is 100 when the new one is 0 and 0 otherwise, as the fourth case
    // shows, where 0,125 stood before.
    const Case cases[] = {{9, "0", 1, 100, 0}, {9, "0,35", 1, 0, 35}, {17, "0,125", 0, 0, 12}, {17, "-0,2", 0, 100, 0}, {9, "1,5", 1, 0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        row.Values[size_t(c.col)]->FromString(QString::fromUtf8(c.typed), cols[c.col], QString::fromUtf8(c.typed));
        events.clear();
        // True lets the save go on; a refusal comes as an exception and not as false.
        EXPECT_TRUE(cols[c.col].AfterUpdateTrigger(ds, *row.Values[size_t(c.col)]));
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].IdArm, 70);
        EXPECT_EQ(events[0].IdTK, 7);
        EXPECT_EQ(events[0].IsPod, c.isPod);
        EXPECT_FALSE(events[0].InSchem);
        EXPECT_EQ(events[0].OldSost, c.oldS);
        EXPECT_EQ(events[0].NewSost, c.newS);
    }
    // an event the user did not save, or no dialog at all, refuses the save
    save = false;
    EXPECT_THROW(cols[9].AfterUpdateTrigger(ds, *row.Values[9]), ETextError);
    // The missing dialog is tested separately, because calling an empty std::function would raise
    // a different exception than the ETextError expected here.
    ArmSwitchEvent = nullptr;
    EXPECT_THROW(cols[9].AfterUpdateTrigger(ds, *row.Values[9]), ETextError);
}

TEST_F(InputCells, PipeColumnSetsWithTheirDiameterKinds)
{
    GiveRules({QStringLiteral("Dat_Uch_Prokl"), QStringLiteral("Dat_Uch_DopInfo"), QStringLiteral("Dat_Uch_HydroParams"), QStringLiteral("Dat_Uch_Zad"),
               QStringLiteral("Dat_Uch_DrainParams")});
    // code, header, field, kind, access key, list (first|last) for every column of the four sets
    struct Col
    {
        int code, index;
        const char *cap, *field;
        TFType kind;
        const char *key;
    };
    // A few columns of each set are checked by position, mainly where the four sets differ.
    // Lengths and diameters are read only in set 100, while set 200 puts the diameters under a key
    // of their own.
    const Col expected[] = {
        {100, 0, "Начальный узел", "", TFType::tpString, "read"},
        {100, 2, "Тип прокладки", "Prokladka", TFType::tpArrStr, "Dat_Uch_Prokl"},
        {100, 6, "Длина (обр.), м", "DlinaO", TFType::tpFloat, "read"},
        {100, 15, "Диаметр внутренний под., мм", "IdDiamP", TFType::tpLink, "read"},
        {100, 20, "Изоляция (обр.)", "O_TipIzol", TFType::tpLink, "Dat_Uch_Prokl"},
        {200, 1, "Конечный узел", "", TFType::tpString, "read"},
        {200, 3, "Материал труб под.", "IdDiamTabP", TFType::tpLink, "Dat_Uch_HydroParams"},
        {200, 5, "Диаметр внутренний под., мм", "IdDiamP", TFType::tpLink, "Dat_Uch_HydroParams"},
        {200, 6, "Диаметр внутренний обр., мм", "IdDiamO", TFType::tpLink, "Dat_Uch_HydroParams"},
        {200, 15, "Наличие под.", "IsPipeP", TFType::tpBool, "Dat_Uch_Zad"},
        {200, 18, "Режим работы", "UchType", TFType::tpArrStr, "Dat_Uch_DopInfo"},
        {201, 3, "Материал трубы", "IdDiamTab", TFType::tpLink, "Dat_Uch_HydroParams"},
        {201, 4, "Диаметр внутренний, мм", "IdDiam", TFType::tpLink, "Dat_Uch_HydroParams"},
        {201, 9, "Состояние", "IsPipe", TFType::tpBool, "Dat_Uch_Zad"},
        {202, 4, "Диаметр внутренний, мм", "IdDiam", TFType::tpLink, "Dat_Uch_DrainParams"},
        {202, 7, "Тип", "UchType", TFType::tpArrStr, "Dat_Uch_DrainParams"},
        {202, 9, "Факт. уклон", "FUklon", TFType::tpFloat, "read"},
    };
    TColsArr cols;
    for (const Col &e : expected) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(e.code).arg(e.index).toStdString());
        SetVLTableType(e.code, cols);
        // The length is checked first so that the index of the expected column is valid.
        ASSERT_EQ(cols.size(), FindVLTable(e.code)->Columns);
        const TColCapField &c = cols[e.index];
        EXPECT_EQ(c.ColCap, QString::fromUtf8(e.cap));
        EXPECT_EQ(c.Field, QString::fromUtf8(e.field));
        EXPECT_EQ(c.fType, e.kind);
        EXPECT_EQ(c.Access, QString::fromUtf8(e.key));
        // the node columns: in parent, 160 wide, read only
        EXPECT_TRUE(cols[0].inParent && cols[1].inParent && cols[0].ColWidth == 160 && cols[1].ColWidth == 160);
    }
    // the drainage kinds stored by their codes, 0 "не указано"
    SetVLTableType(202, cols);
    EXPECT_EQ(cols[7].strValues.size(), 8);
    EXPECT_EQ(cols[7].strValues.indexOf(QStringLiteral("Дождевая")), 2);
    EXPECT_EQ(cols[7].strValues.first(), QStringLiteral("не указано"));
    // a material binds and resets its own line's diameter (integer 0 heating, number 0 one line)
    SetVLTableType(200, cols);
    EXPECT_EQ(cols[3].Binds, QStringList{QStringLiteral("IdDiamP")});
    EXPECT_EQ(cols[4].Binds, QStringList{QStringLiteral("IdDiamO")});
    TClientDataSet ds;
    // One row with different values in the two fields, 7 and 8, shows which of them the trigger
    // resets.
    ds.CreateDataSet({{QStringLiteral("IdDiamP"), vlproto::FieldType::Integer}, {QStringLiteral("IdDiamO"), vlproto::FieldType::Integer}},
                     {{7, 8}});
    ds.First();
    // The trigger writes into the current record, so the data set has to stand on a row and be in
    // edit state before the call.
    ds.Edit();
    TIshNode row;
    auto v = TIshValue::Create(TFType::tpLink, &row);
    // The trigger returns false here and has still changed the data set. It may touch only the
    // supply line's diameter, so the return line keeps its 8.
    EXPECT_FALSE(cols[3].AfterUpdateTrigger(ds, *v));
    EXPECT_EQ(ds.FieldByName("IdDiamP").AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("IdDiamO").AsInteger(), 8);
    // the diameter kind: header word, caption field, the list's value column
    const char *words[] = {"внутренний", "условный", "наружный"};
    const char *letters[] = {"V", "U", "N"};
    for (int k = 0; k < 3; ++k) {
        // The setting comes before SetVLTableType, because the header and the caption field are
        // composed while the set is built. With 0 the header has the first word and the field is
        // DiamVP.
        ParamSet.Tables.IspDiam = k;
        SetVLTableType(201, cols);
        EXPECT_EQ(cols[4].ColCap, QStringLiteral("Диаметр %1, мм").arg(QString::fromUtf8(words[k])));
        EXPECT_EQ(cols[4].FieldCap, QStringLiteral("Diam%1P").arg(QLatin1String(letters[k])));
        EXPECT_EQ(cols[4].fSubType, stpFloat);
        // The old values were made for the previous column set, so the row is emptied and filled
        // anew for each diameter kind.
        row.Values.clear();
        row.Values.resize(size_t(cols.size()));
        for (int i = 0; i < cols.size(); ++i)
            row.CreateValue(i, cols[i], nullptr);
        // Column 3 is the material, and the diameter's list is narrowed by its id, so 102 must
        // turn up in the query of column 4.
        static_cast<TIshValue_Link &>(*row.Values[3]).Value = 102;
        EXPECT_EQ(cols[4].GetLinkQuery(row, cols),
                  QStringLiteral("SELECT Id, Diam%1 as Caption FROM UchDiamsValues WHERE IdTab=102 ORDER by Caption").arg(QLatin1String(letters[k])));
    }
    // a kind outside 0..2: no caption field, no list
    ParamSet.Tables.IspDiam = 5;
    SetVLTableType(200, cols);
    EXPECT_EQ(cols[5].FieldCap, QString());
}

// The electric point tables as the catalogue gives them: header, kind and key of every column
// ("r" read, "K" the table's key), the lists with positions from 0, the link lists, and a user
// who may only read the switching devices' key sees all their columns and may change none.
TEST_F(InputCells, ElectricPointColumnSets)
{
    GiveRules({QStringLiteral("Dat_ELECTRO_TP"), QStringLiteral("Dat_ELECTRO_Opora"), QStringLiteral("Dat_ELECTRO_Mufta"),
               QStringLiteral("Dat_ELECTRO_KabTruba"), QStringLiteral("Dat_ELECTRO_VRU")});
    AccRules.append({QStringLiteral("dat_electro_comapp"), 1, false});
    std::sort(AccRules.begin(), AccRules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    struct Set
    {
        int code;
        const char *table, *key;
        const char *columns; // "header:kind:key" separated by '|'
    };
    // Each set is written as one string, so a column that is missing, added, moved or given
    // another kind shows up in a single comparison with its neighbours around it.
    const Set sets[] = {
        {301, "ElG_TP_Table", "Dat_ELECTRO_TP",
         "Наименование:S:r|Принадлежность:L:K|Тип:S:K|Район:S:K|Инвент. номер:S:K|Год монтажа:I:K|Год начала эксплуатации:I:K|"
         "Процент загрузки:F:K|Дата капремонта:D:K|Дата след. капремонта:D:K|Дата ликвидации:D:K|Присутствует схема:B:r|"
         "Нагрузка (активная), А:F:r|Нагрузка (реактивная), А:F:r"},
        {303, "ElG_Opora_Table", "Dat_ELECTRO_Opora",
         "Наименование:S:r|Тип:A:K|Материал:L:K|Принадлежность:L:K|Траверсы количество:I:K|Траверсы тип:S:K|Изоляторы количество:I:K|"
         "Изоляторы тип:S:K|Грозозащита:B:K|Заземляющий спуск:B:K|Совместная подвеска:B:K|Дата установки:D:K|Количество стоек:I:K|"
         "Долгота:F:K|Широта:F:K"},
        {304, "ElG_Mufta_Table", "Dat_ELECTRO_Mufta",
         "Наименование:S:r|Марка:L:K|Глубина залегания, м:F:K|Состояние жил концевых муфт:A:K|Дата монтажа:D:K|Темпер воздуха (монтаж):F:K|"
         "Монтаж произвел:S:K|Место установки:S:K|Причина установки:S:K"},
        {305, "ElG_Truba_Table", "Dat_ELECTRO_KabTruba", "Наименование:S:r|Марка:L:K|Длина, м:F:K"},
        {306, "ELG_ComApparat_Table", "Dat_ELECTRO_ComApp",
         "Наименование:S:r|Марка:S:K|Включен:B:K|Тип:L:K|Принадлежность:L:K|Uн, кВ:F:K|Iн, A:F:K|Uрабочее, кВ:F:K|Iдинам., A:F:K|"
         "Iкз, A:F:K|Завод изготовитель:S:K|Заводской номер:S:K|Год выпуска:I:K|Тип привода:L:K|Дата установки:D:K|Дата демонтажа:D:K|"
         "Дата посл. ремонта:D:K|Дата посл. испытания:D:K|Исполнитель:S:K"},
        {307, "ELG_VRU_Table", "Dat_ELECTRO_VRU", "Наименование:S:r|Принадлежность:L:K|Количество секций:I:K"},
    };
    // The letters are those used in the strings above. A kind not handled by the switch gives an
    // empty text and so fails the comparison.
    const auto kind = [](TFType t) {
        switch (t) {
        case TFType::tpInt: return QStringLiteral("I");
        case TFType::tpFloat: return QStringLiteral("F");
        case TFType::tpBool: return QStringLiteral("B");
        case TFType::tpDate: return QStringLiteral("D");
        case TFType::tpString: return QStringLiteral("S");
        case TFType::tpArrStr: return QStringLiteral("A");
        case TFType::tpLink: return QStringLiteral("L");
        }
        return QString();
    };
    TColsArr cols;
    for (const Set &s : sets) {
        SCOPED_TRACE(s.code);
        SetVLTableType(s.code, cols);
        ASSERT_EQ(cols.size(), FindVLTable(s.code)->Columns);
        QStringList got;
        for (const TColCapField &c : cols) {
            // A key that is neither read nor the table's own is passed on in full, so a column
            // with a wrong key shows that key in the failure message.
            const QString key = c.Access == QLatin1String("read") ? QStringLiteral("r") : c.Access == QLatin1String(s.key) ? QStringLiteral("K") : c.Access;
            got << c.ColCap + u':' + kind(c.fType) + u':' + key;
            EXPECT_EQ(c.Table, QString::fromLatin1(s.table)) << c.ColCap.toStdString();
            EXPECT_TRUE(c.isVisible) << c.ColCap.toStdString();
        }
        EXPECT_EQ(got.join(u'|'), QString::fromUtf8(s.columns));
        EXPECT_EQ(cols.first().Field, QStringLiteral("Cod"));
        EXPECT_TRUE(cols.first().inParent);
        EXPECT_EQ(cols.first().ColWidth, 160);
    }
    // lists store positions from 0
    SetVLTableType(303, cols);
    EXPECT_EQ(cols[1].strValues, (QStringList{QStringLiteral("промежуточная"), QStringLiteral("концевая"), QStringLiteral("анкерная"), QStringLiteral("угловая")}));
    SetVLTableType(304, cols);
    EXPECT_EQ(cols[3].strValues.indexOf(QStringLiteral("закорочены")), 2);
    // An empty row is enough here, since this list does not depend on the other cells, unlike the
    // diameters, which need the row's material.
    EXPECT_EQ(cols[1].GetLinkQuery(TIshNode(), cols), LinkListSql(TLinkList::Kabeli));
    SetVLTableType(305, cols);
    EXPECT_EQ(cols[1].GetLinkQuery(TIshNode(), cols), LinkListSql(TLinkList::Trubu));
    EXPECT_TRUE(cols[2].inParent);
    SetVLTableType(301, cols);
    // The two load columns are read only and have to be flagged as belonging to the parent, like
    // the name column.
    EXPECT_TRUE(cols[12].inParent && cols[13].inParent);
    // read rights on the switching devices' key: every column shown, none editable
    SetVLTableType(306, cols);
    EXPECT_EQ(cols[13].GetLinkQuery(TIshNode(), cols), LinkListSql(TLinkList::ComPrivods));
    TIshNode row;
    row.Values.resize(size_t(cols.size()));
    for (int i = 0; i < cols.size(); ++i)
        row.CreateValue(i, cols[i], nullptr);
    row.UpdateAccess(cols);
    for (int i = 0; i < cols.size(); ++i) {
        EXPECT_TRUE(cols[i].isVisible) << i;
        // Level 1 allows reading and 2 editing, so anything below 2 keeps the cell closed to
        // changes.
        EXPECT_LT(row.Values[size_t(i)]->Access, 2) << i;
    }
}

// "равные" over a link column checks the rows of the same id (a caption alone is not the same
// link); the column menu lists only the columns whose key the user has a rule for.
TEST_F(InputCells, EqualLinksCheckTheirRowsAndTheColumnMenuLeavesOutKeysTheUserLacks)
{
    // Only Dat_A gets a rule, which leaves the middle column, with the key Dat_B, outside the
    // user's rights.
    GiveRules({QStringLiteral("Dat_A")});
    TColsArr cols(3);
    const struct
    {
        const char *cap, *field, *key;
        TFType type;
    } defs[] = {{"Принадлежность", "Prin", "Dat_A", TFType::tpLink}, {"Длина", "Dlina", "Dat_B", TFType::tpFloat}, {"Тип", "Tip", "Dat_A", TFType::tpString}};
    for (int i = 0; i < 3; ++i) {
        cols[i].SetDefault(QStringLiteral("T"));
        cols[i].ColCap = QString::fromUtf8(defs[i].cap);
        cols[i].Field = QString::fromLatin1(defs[i].field);
        cols[i].Access = QString::fromLatin1(defs[i].key);
        cols[i].fType = defs[i].type;
    }
    TIshTree tree;
    SetGridColumns(tree, cols);
    // Rows 0 and 2 share id 5. Row 1 has the same caption under id 7 and must stay unchecked, and
    // row 3 is a link with nothing chosen.
    const std::pair<int, const char *> links[] = {{5, "Горэнерго"}, {7, "Горэнерго"}, {5, "Горэнерго"}, {0, ""}};
    QVector<TTreeNode *> nodes;
    for (const auto &[id, cap] : links) {
        auto r = std::make_unique<TIshNode>();
        r->Values.resize(3);
        for (int i = 0; i < 3; ++i)
            r->Values[size_t(i)] = TIshValue::Create(cols[i].fType, r.get());
        auto &link = static_cast<TIshValue_Link &>(*r->Values[0]);
        link.Value = id;
        link.CapValue = QString::fromUtf8(cap);
        // The row is finished, with values and access levels set, before it is moved into the
        // tree; after AddRow it is reached through the node only.
        r->UpdateAccess(cols);
        TTreeNode *n = tree.AddRow(nullptr, std::move(r));
        n->Checkable = true;
        nodes << n;
    }
    // The focused cell supplies both the column and the value to compare with, here the link with
    // id 5 in row 0.
    tree.setCurrentIndex(tree.IndexOf(nodes[0], 0));
    // The count includes the focused row itself, so rows 0 and 2 give 2.
    EXPECT_EQ(CheckEqualRows(tree, cols), 2);
    const bool expected[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(nodes[i]->Checked, expected[i]) << i;
        // The check mark of the node and the selection flag of the row behind it are two separate
        // fields and have to change together.
        EXPECT_EQ(TIshTree::Row(nodes[i])->isSel, expected[i]) << i;
    }
    // no focused element row: nothing changes
    tree.setCurrentIndex(QModelIndex());
    EXPECT_EQ(CheckEqualRows(tree, cols), 0);
    EXPECT_TRUE(nodes[0]->Checked);

    QMenu *menu = ShowColumnsMenu(tree, cols, QPoint(0, 0));
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Принадлежность"), QStringLiteral("Тип")}));
    // a column switched off in the menu is hidden in the grid
    menu->actions()[1]->trigger();
    // The second menu entry belongs to column 2, because the column without a rule was left out.
    // The action therefore has to remember its column and may not use its position in the menu,
    // which would hide the wrong one.
    EXPECT_FALSE(cols[2].isVisible);
    EXPECT_TRUE(tree.isColumnHidden(2));
    menu->close();
}

// The input window's monitor and stay-on-top settings: a monitor of its own makes it a window of
// its own centred there; a monitor that does not exist leaves it a child; stay-on-top as set.
TEST_F(InputCells, TheWindowTakesItsMonitorAndStaysOnTopAsSet)
{
    const TWindMonitors saved = ParamSet.WindMonitors;
    // Monitors are numbered from 1 in the settings and 0 means none chosen, so monitor 1 is the
    // first screen of Qt's list.
    const QRect screen = QGuiApplication::screens().first()->geometry();
    struct Case
    {
        int monitor;
        bool onTop, window;
    };
    // The last case takes the number of screens plus one, a monitor that is missing on whatever
    // machine runs the test.
    const Case cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, true}, {int(QGuiApplication::screens().size()) + 1, false, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.monitor);
        // The settings have to be in place before the window is made, since the checks follow its
        // construction directly.
        ParamSet.WindMonitors.Ish = k.monitor;
        ParamSet.WindMonitors.stIsh = k.onTop;
        QWidget owner;
        auto *w = new TSourceDatForm(&owner);
        EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), k.onTop);
        EXPECT_EQ(w->isWindow(), k.window);
        if (k.window) {
            // With a screen 1000 wide starting at 0 and a window 600 wide, the left edge is (1000
            // - 600) / 2 = 200. Adding screen.left() keeps this right for a screen that does not
            // start at 0.
            EXPECT_EQ(w->x(), screen.left() + (screen.width() - w->width()) / 2);
            EXPECT_EQ(w->y(), screen.top() + (screen.height() - w->height()) / 2);
        }
        // The window is deleted before owner goes out of scope. Qt takes a deleted child off its
        // parent's list, so owner does not delete it a second time.
        delete w;
    }
    ParamSet.WindMonitors = saved;
}
