/*
 * Checks how a spreadsheet row becomes SQL, by comparing the statements as text; no database is
 * opened. A table of importable types, built once for object 7, gives each type its key fields,
 * target tables and parameters. ImpRowStatements takes one type, a key field, the key's text and
 * the mapped cells, and fills a list of UPDATE statements, while ImpCellValue turns a single cell
 * into a literal. The tests address types by position, so the order checked first is what the
 * numbers in the later tests rest on.
 */
#include "exchange/ExcelImport.h"

#include <gtest/gtest.h>

namespace {

// The table is built on first use and lives until the program ends, so the tests may hold
// references to its entries.
const QVector<TImpElement> &Table()
{
    static const QVector<TImpElement> t = MakeImpElements(7, 3);
    return t;
}

// Finds a parameter's position from its caption, because a mapped cell names its parameter by
// index within the entry. An unknown caption records a failure and returns -1, which is no valid
// index.
int Param(int entry, const char *cap)
{
    const auto &ps = Table()[entry].ImpParams;
    for (int i = 0; i < ps.size(); ++i)
        if (ps[i].Cap == QString::fromUtf8(cap))
            return i;
    ADD_FAILURE() << "no parameter " << cap << " in entry " << entry;
    return -1;
}

// Puts each statement on its own line, so a mismatch is printed as readable text.
QString Join(const QStringList &l) { return l.join(QStringLiteral("\n")); }

} // namespace

// An inserted or moved type would shift the numbers used by the tests below, for example 0 for
// consumers and 14 for heat chambers; this comparison shows such a shift directly.
TEST(ExcelImport, TheTableHoldsEighteenTypesInOrder)
{
    QStringList caps;
    for (const TImpElement &e : Table())
        caps << e.Cap;
    EXPECT_EQ(caps, (QStringList{"Потребители", "Зависимая система отопления", "Независимая система отопления", "ГВС парал. включения",
                                 "ГВС 2-ступ.смешанная", "ГВС дроссель-открытая", "ГВС 2-ступ.послед.+ЗСО", "Вентиляция наружного воздуха",
                                 "Вентиляция внутреннего воздуха", "Холодное водоснабжение", "Строения - Водоотведение", "Котельные", "ЦТП",
                                 "ПНС", "Тепловые камеры", "Регуляторы", "Магистральные шайбы", "Перемычки"}));
}

// Every entry: a row with one mapped parameter per target table, under each key field it offers.
TEST(ExcelImport, EveryEntryComposesItsStatements)
{
    // What a subscriber number turns into: a query for the matching identifiers of object 7. It
    // replaces #S# in the expected statements below, so the long text is written once.
    const QString abon = QStringLiteral("SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=7 AND AbonNumber='123'");
    const struct
    {
        // Position in the table, counted from 0.
        int entry;
        QVector<std::pair<const char *, const char *>> cells; // parameter caption, cell text
        // Entries 0 to 10 use this one text under both of their key fields, so there it must also
        // pass as a whole number.
        const char *key;
        // One statement is expected per target table that has a mapped cell, and columns of the
        // same table share it: in entry 11 the street and the house are set together, the geodesy
        // apart. The statements follow the order of the tables and not of the cells, as entry 17
        // shows: its cells start with СКМС, yet the Schem update comes first.
        QStringList byAbon;   // under "Абонентский номер" (or "Код"); #S# stands for the key's sub-select
        // Left empty where the statements differ from byAbon only in what replaces #S#.
        QStringList byId;     // under "Идентификатор"
    } cases[] = {
        {0, {{"Этажность", "5"}, {"Геодезия, м", "152,4"}}, "123",
         {"UPDATE VvodInfo SET Etazh=5 WHERE IdObject=7 AND [ID] IN (#S#)", "UPDATE Schem SET Geo=152.4 WHERE IdObject=7 AND TIP=1 AND [ID] IN (#S#)"},
         {"UPDATE VvodInfo SET Etazh=5 WHERE IdObject=7 AND [ID] IN ('123')", "UPDATE Schem SET Geo=152.4 WHERE IdObject=7 AND TIP=1 AND [ID] IN ('123')"}},
        {1, {{"Тип элеватора", "ЭВ-1"}, {"Диаметр подпорной шайбы, мм", "8"}}, "123",
         {"UPDATE ZavisimSource SET ElevType=(SELECT TOP 1 El.[ID] FROM spr_ElevTypes El WHERE El.Caption='ЭВ-1') WHERE IdObject=7 AND SubString(ZavisimSource.COD,5,60) IN (#S#)",
          "UPDATE PipesIn SET DiamPodpor=8 WHERE IdObject=7 AND Cod='Zav' AND ParentId IN (#S#)"},
         {}},
        {2, {{"Внутр. сопрот., м", "3"}}, "123", {"UPDATE NezavisimSource SET Sopr=3 WHERE IdObject=7 AND SubString(NezavisimSource.COD,5,60) IN (#S#)"}, {}},
        {3, {{"Температура обрат.,°С", "40"}}, "123", {"UPDATE GVSparSource SET TempObr=40 WHERE IdObject=7 AND SubString(GVSparSource.COD,8,60) IN (#S#)"}, {}},
        {4, {{"Совмещенная расчетная тепловая нагрузка, МКал/ч", "0,25"}}, "123",
         {"UPDATE GVS2StupSource SET SNagr=0.25 WHERE IdObject=7 AND SubString(GVS2StupSource.COD,8,60) IN (#S#)"}, {}},
        {5, {{"Темпер. смешения, °С", "55"}}, "123", {"UPDATE GVSelevSource SET Tsmesh=55 WHERE IdObject=7 AND SubString(GVSelevSource.COD,7,60) IN (#S#)"}, {}},
        {6, {{"Нагрузка(сист. отоп.), МКал/ч", "1"}, {"Диаметр подпорной шайбы, мм", "6"}}, "123",
         {"UPDATE GVSPoslZSOSource SET NagrO_R=1 WHERE IdObject=7 AND SubString(GVSPoslZSOSource.COD,7,60) IN (#S#)",
          "UPDATE PipesIn SET DiamPodpor=6 WHERE IdObject=7 AND Cod='GVSsp' AND ParentId IN (#S#)"},
         {}},
        {7, {{"Температура,°С", "-28"}}, "123", {"UPDATE VentNVSource SET Temper=-28 WHERE IdObject=7 AND SubString(VentNVSource.COD,5,60) IN (#S#)"}, {}},
        {8, {{"Производительность, м3/ч", "1200"}}, "123", {"UPDATE VentVVSource SET Proizv=1200 WHERE IdObject=7 AND SubString(VentVVSource.COD,5,60) IN (#S#)"}, {}},
        {9, {{"Количество насосов", "2"}}, "123",
         {"UPDATE HVS_Source SET PNS_Kol=2 WHERE IdObject=7 AND SubString(HVS_Source.COD,5,60) IN (#S#) AND IdPeriod=0"}, {}},
        {10, {{"Глубина выпуска, м", "1.8"}}, "123", {"UPDATE Drain_Source SET Glubina=1.8 WHERE IdObject=7 AND SubString(Drain_Source.COD,7,60) IN (#S#)"}, {}},
        {11, {{"Геодезия, м", "150"}, {"Улица", "Северная"}, {"Дом", "Д'Артаньяна"}}, "Котельная №1",
         {"UPDATE Schem SET Geo=150 WHERE IdObject=7 AND Tip=71 AND COD='Котельная №1'",
          "UPDATE IstokInfo SET Street=(SELECT TOP 1 Str.[ID] FROM Streets Str WHERE Cap='Северная'),Home='Д''Артаньяна' WHERE IdObject=7 AND [Id] IN "
          "(SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=71 AND COD='Котельная №1')"},
         {}},
        {12, {{"Геодезия, м", "0"}, {"Назначение", "Жилое"}}, "ЦТП-1",
         {"UPDATE Schem SET Geo=0 WHERE IdObject=7 AND Tip=72 AND COD='ЦТП-1'",
          "UPDATE CTPInfo SET Nazn=(SELECT TOP 1 N.[ID] FROM spr_Nazn N WHERE Cap='Жилое') WHERE IdObject=7 AND [Id] IN "
          "(SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=72 AND COD='ЦТП-1')"},
         {}},
        {13, {{"Геодезия, м", ""}, {"Напор на холостом ходу, м", "32"}}, "ПНС-1",
         {"UPDATE Schem SET Geo=0 WHERE IdObject=7 AND Tip=73 AND COD='ПНС-1'",
          "UPDATE PNSTable SET Napor=32 WHERE IdObject=7 AND [Id] IN (SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=73 AND COD='ПНС-1')"},
         {}},
        {14, {{"Принадлежность", "ООО «Велмортеплосеть»"}, {"Ответственный", "Иванов И. И."}}, "15",
         {"UPDATE TkInfo SET Prin=(SELECT TOP 1 Org.[ID] FROM spr_Organizations Org WHERE Cap='ООО «Велмортеплосеть»'),"
          "Otvet=(SELECT TOP 1 Otv.[ID] FROM spr_OtvetTable Otv WHERE FIO='Иванов И. И.') WHERE IdObject=7 AND [Id] IN "
          "(SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip = 3 AND COD='15')"},
         {}},
        {15, {{"Геодезия, м", "1"}, {"Напор в обратной, м", "25"}}, "РД-1",
         {"UPDATE Schem SET Geo=1 WHERE IdObject=7 AND Tip=11 AND COD='РД-1'",
          "UPDATE RegulInfo SET FixNaporO=25 WHERE IdObject=7 AND [Id] IN (SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=11 AND COD='РД-1')"},
         {}},
        {16, {{"Диаметр, мм", "40"}}, "Ш-1",
         {"UPDATE ShaibaTable SET DiamSh=40 WHERE IdObject=7 AND [Id] IN (SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=12 AND COD='Ш-1')"}, {}},
        {17, {{"СКМС", "0.5"}, {"Геодезия, м", "2"}}, "П-1",
         {"UPDATE Schem SET Geo=2 WHERE IdObject=7 AND Tip=13 AND COD='П-1'",
          "UPDATE PeremTable SET SKMS=0.5 WHERE IdObject=7 AND [Id] IN (SELECT S.[Id] FROM Schem S WHERE IdObject=7 AND Tip=13 AND COD='П-1')"},
         {}},
    };
    // Each case runs the composer once or twice: under the first key field, and for entries 0 to
    // 10 under the identifier as well.
    for (const auto &c : cases) {
        const TImpElement &e = Table()[c.entry];
        QVector<TImpCell> cells;
        // Captions are resolved to indexes here, so a renamed caption fails by name and doesn't
        // silently pick another column.
        for (const auto &[cap, text] : c.cells)
            cells.append({Param(c.entry, cap), QString::fromUtf8(text)});
        QStringList got;
        ASSERT_TRUE(ImpRowStatements(e, e.CodField[0], QString::fromUtf8(c.key), cells, got)) << c.entry;
        QStringList want = c.byAbon;
        // Entries 11 to 17 have no #S# in their expected text, as their key is compared directly
        // with COD; for them this changes nothing.
        want.replaceInStrings(QStringLiteral("#S#"), abon);
        EXPECT_EQ(Join(got), Join(want)) << "entry " << c.entry;
        // The first eleven types can be found by number or by identifier, the rest by code alone.
        if (c.entry <= 10) {
            ASSERT_EQ(e.CodField.size(), 2);
            // The list from the first call is passed in again; the comparison below holds only if
            // the call replaces its contents and does not append.
            ASSERT_TRUE(ImpRowStatements(e, e.CodField[1], QString::fromUtf8(c.key), cells, got));
            QStringList byId = c.byId.isEmpty() ? c.byAbon : c.byId;
            // An identifier goes in as a quoted literal, with no sub-select around it.
            byId.replaceInStrings(QStringLiteral("#S#"), QStringLiteral("'123'"));
            EXPECT_EQ(Join(got), Join(byId)) << "entry " << c.entry << " by identifier";
        } else {
            EXPECT_EQ(e.CodField.size(), 1);
        }
    }
    // The empty third tables of the last entries are never used.
    for (int entry : {15, 16, 17}) {
        // value(2) yields a default element when there is no third table, so a missing table
        // passes as well as one without a caption.
        EXPECT_TRUE(Table()[entry].IspTables.value(2).Cap.isEmpty());
        for (const TVLField &p : Table()[entry].ImpParams)
            EXPECT_LT(p.IdTable, 2);
    }
}

// A cell's literal by the parameter's kind; refused cells fail the row.
TEST(ExcelImport, CellsBecomeLiteralsOfTheirKind)
{
    // One field of each kind. The reference kind carries its own sub-select, in which #VALUE#
    // marks the place of the quoted cell text.
    const TVLField number{"n", "N", 0, {}, TType::tpNumber}, text{"t", "T", 0, {}, TType::tpString},
        ref{"r", "R", 0, QStringLiteral("(SELECT TOP 1 Org.[ID] FROM spr_Organizations Org WHERE Cap=#VALUE#)"), TType::tpSubTable};
    const struct
    {
        // The same text is read as all three kinds. A decimal comma becomes a point for numbers
        // only, and a blank number cell gives 0. As plain text, "0" and blanks become an empty
        // literal, while a reference keeps them as typed. "inf" must be refused even though Qt's
        // own conversion would take it for a number.
        const char *cell;
        const char *asNumber; // nullptr: refused
        const char *asText;
        const char *asRef;    // the quoted value in the sub-select
    } cases[] = {
        {"12,5", "12.5", "'12,5'", "'12,5'"},
        {"12.5", "12.5", "'12.5'", "'12.5'"},
        {"1,2,3", nullptr, "'1,2,3'", "'1,2,3'"},
        {"0", "0", "''", "'0'"},
        {"", "0", "''", "''"},
        {"   ", "0", "''", "'   '"},
        {"слово", nullptr, "'слово'", "'слово'"},
        {"Д'Артаньяна", nullptr, "'Д''Артаньяна'", "'Д''Артаньяна'"},
        {"15.03.2023", nullptr, "'15.03.2023'", "'15.03.2023'"},
        {"123", "123", "'123'", "'123'"},
        {"5); DROP TABLE Schem; --", nullptr, "'5); DROP TABLE Schem; --'", "'5); DROP TABLE Schem; --'"},
        {"#VALUE#", nullptr, "'#VALUE#'", "'#VALUE#'"},
        {"inf", nullptr, "'inf'", "'inf'"},
    };
    for (const auto &c : cases) {
        const QString cell = QString::fromUtf8(c.cell);
        QString sql;
        // Only a number can be refused; the literal is compared just for accepted cells, so its
        // content after a refusal is left open.
        EXPECT_EQ(ImpCellValue(number, cell, sql), c.asNumber != nullptr) << c.cell;
        if (c.asNumber)
            EXPECT_EQ(sql, QString::fromUtf8(c.asNumber)) << c.cell;
        ASSERT_TRUE(ImpCellValue(text, cell, sql));
        EXPECT_EQ(sql, QString::fromUtf8(c.asText)) << c.cell;
        ASSERT_TRUE(ImpCellValue(ref, cell, sql));
        // For the cell "#VALUE#" this also shows that the inserted text is not searched for the
        // mark again.
        EXPECT_EQ(sql, QStringLiteral("(SELECT TOP 1 Org.[ID] FROM spr_Organizations Org WHERE Cap=%1)").arg(QString::fromUtf8(c.asRef))) << c.cell;
    }
}

// Keys: an identifier must be a whole number; a code is any text, quoted.
TEST(ExcelImport, KeysThatDoNotFitFailTheRow)
{
    // The two entries stand for the two ways of finding an object: consumers offer a number and an
    // identifier, chambers only a code.
    const TImpElement &potr = Table()[0], &tk = Table()[14];
    const QVector<TImpCell> cells = {{Param(0, "Этажность"), QStringLiteral("5")}};
    const struct
    {
        const TImpElement *e;
        // Index into the entry's CodField: for consumers 0 is the subscriber number and 1 the
        // identifier.
        int keyField;
        const char *key;
        bool ok;
    } cases[] = {
        {&potr, 1, "12", true}, {&potr, 1, " 12 ", true}, {&potr, 1, "12а", false}, {&potr, 1, "1) OR (1=1", false},
        {&potr, 0, "Л/С 12", true}, {&tk, 0, "ТК-1' OR '1'='1", true},
    };
    for (const auto &c : cases) {
        QStringList st;
        // Parameter indexes count within one entry, so the chamber needs a cell of its own; the
        // consumer's index would point at some other column there.
        const QVector<TImpCell> use = c.e == &tk ? QVector<TImpCell>{{Param(14, "Длина, м"), QStringLiteral("2")}} : cells;
        EXPECT_EQ(ImpRowStatements(*c.e, c.e->CodField[c.keyField], QString::fromUtf8(c.key), use, st), c.ok) << c.key;
        // A refused key must leave no statement behind, so a caller can't run part of a row.
        EXPECT_EQ(st.isEmpty(), !c.ok) << c.key;
    }
    QStringList st;
    ASSERT_TRUE(ImpRowStatements(tk, tk.CodField[0], QStringLiteral("ТК-1' OR '1'='1"), {{Param(14, "Длина, м"), QStringLiteral("2")}}, st));
    // Each of the four quotes inside the key is doubled, so the whole text stays a single literal
    // compared with COD.
    EXPECT_TRUE(st.value(0).endsWith(QStringLiteral("COD='ТК-1'' OR ''1''=''1')"))) << st.value(0).toStdString();
    // A cell refused by its kind fails the whole row: no statement for the other tables either.
    EXPECT_FALSE(ImpRowStatements(potr, potr.CodField[1], QStringLiteral("12"),
                                  {{Param(0, "Геодезия, м"), QStringLiteral("10")}, {Param(0, "Этажность"), QStringLiteral("пять")}}, st));
    // The geodesy cell is valid and belongs to another table than the storeys, yet its statement
    // is withheld too. The list still held the chamber's statement before this call, so being
    // empty also proves that a refusal clears it.
    EXPECT_TRUE(st.isEmpty());
}
