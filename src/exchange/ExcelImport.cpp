/*
 * Turns one workbook row into SQL UPDATE texts; nothing here runs them. MakeImpElements builds the
 * descriptions, with the object and network ids already written into the table conditions.
 * ImpRowStatements takes one description, has ImpCellValue convert each mapped cell, groups the
 * assignments by target table and then fills the placeholders left in the conditions. A parameter
 * is tied to its table by position in the element's own list, so the tables and the parameter
 * numbers have to be changed together.
 */
#include "exchange/ExcelImport.h"
#include "exchange/WorkbookReader.h"
#include "shell/settings/TextHelpers.h"

#include <cmath>

namespace {

// The caption is read as UTF-8 because it is Cyrillic, the field name as Latin-1 because it is
// plain ASCII. The table argument is a zero-based index into the IspTables of the same element.
TVLField NumField(const char *cap, const char *field, int table)
{
    return {QString::fromUtf8(cap), QString::fromLatin1(field), table, QString(), TType::tpNumber};
}
// A text parameter: its value is written quoted even when it looks like a number, which suits
// house numbers with letters.
TVLField Str(const char *cap, const char *field, int table)
{
    return {QString::fromUtf8(cap), QString::fromLatin1(field), table, QString(), TType::tpString};
}
// The sub-select is stored with its #VALUE# still open; ImpCellValue fills it for each cell.
TVLField Ref(const char *cap, const char *field, int table, const char *sql)
{
    return {QString::fromUtf8(cap), QString::fromLatin1(field), table, QString::fromLatin1(sql), TType::tpSubTable};
}

// These look up a directory row by its visible text and give its id. The outer brackets let the
// select stand to the right of "=" in a SET list, and TOP 1 keeps it to a single value when
// several rows share the text. When no row matches, the select yields NULL.
const char *const kElevType = "(SELECT TOP 1 El.[ID] FROM spr_ElevTypes El WHERE El.Caption=#VALUE#)";
const char *const kStreet = "(SELECT TOP 1 Str.[ID] FROM Streets Str WHERE Cap=#VALUE#)";
const char *const kOrg = "(SELECT TOP 1 Org.[ID] FROM spr_Organizations Org WHERE Cap=#VALUE#)";
const char *const kNazn = "(SELECT TOP 1 N.[ID] FROM spr_Nazn N WHERE Cap=#VALUE#)";
const char *const kOtvet = "(SELECT TOP 1 Otv.[ID] FROM spr_OtvetTable Otv WHERE FIO=#VALUE#)";

} // namespace

// The ids are fixed at the time of the call, so the list has to be built again when the active
// object or network changes.
QVector<TImpElement> MakeImpElements(int IdObject, int IdNetwork)
{
    const QString id = QString::number(IdObject), net = QString::number(IdNetwork);
    const QString obj = QStringLiteral("IdObject=") + id;
    // Two ways to find a consumer. The first puts a sub-select in place of #IdSQL#, and that
    // sub-select brings its own #COD# for the subscriber number. The second puts a bare #COD#
    // there, so the key itself is the id; this exact text is what makes IsIdentifier() true.
    const QVector<TCodField> consumerKeys = {
        {QStringLiteral("Абонентский номер"), QStringLiteral("SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=") + id + QStringLiteral(" AND AbonNumber=#COD#")},
        {QStringLiteral("Идентификатор"), QStringLiteral("#COD#")}};
    // IdSQL stays empty since the conditions used with this key compare COD with #COD# directly
    // and hold no #IdSQL#. The key may therefore be any text.
    const QVector<TCodField> codKey = {{QStringLiteral("Код"), QString()}};
    // A consumer system's table, its Cod compared from the given position.
    const auto system = [&](const char *table, int from, const char *extra = "") {
        const QString t = QString::fromLatin1(table);
        // SubString counts from 1, so position 5 skips the first four characters of COD and
        // compares up to 60 characters after them. With ZavisimSource and 5 the text is
        // "SubString(ZavisimSource.COD,5,60) IN (#IdSQL#)". The extra text is appended as it
        // stands and must bring its own " AND ".
        return TIspTable{t, obj + QStringLiteral(" AND SubString(%1.COD,%2,60) IN (#IdSQL#)").arg(t).arg(from) + QString::fromLatin1(extra)};
    };
    const auto pipesIn = [&](const char *cod) {
        // These rows are reached through ParentId, and the fixed Cod picks the ones that belong to
        // the given kind of system.
        return TIspTable{QStringLiteral("PipesIn"), obj + QStringLiteral(" AND Cod=") + QuoteSQLText(QString::fromLatin1(cod)) + QStringLiteral(" AND ParentId IN (#IdSQL#)")};
    };
    // An element of the schematic by type and code, and a table of its data.
    const auto schem = [&](const char *tip) {
        // The argument carries the comparison sign as well as the number: "=71" gives " AND
        // Tip=71".
        return TIspTable{QStringLiteral("Schem"), obj + QStringLiteral(" AND Tip") + QString::fromLatin1(tip) + QStringLiteral(" AND COD=#COD#")};
    };
    const auto data = [&](const char *table, const char *tip, bool withNetwork = false) {
        // The data tables are matched by Id, while the workbook gives a code, so the code is first
        // resolved through Schem with the same type. The network condition is added just for
        // Istochnik.
        return TIspTable{QString::fromLatin1(table),
                         obj + (withNetwork ? QStringLiteral(" AND IdNetwork=") + net : QString())
                             + QStringLiteral(" AND [Id] IN (SELECT S.[Id] FROM Schem S WHERE IdObject=") + id + QStringLiteral(" AND Tip")
                             + QString::fromLatin1(tip) + QStringLiteral(" AND COD=#COD#)")};
    };
    using E = TElemType;
    QVector<TImpElement> out;
    // Geo goes to Schem (index 1), the other two to VvodInfo (index 0). A row that feeds both
    // becomes two statements, VvodInfo first.
    out.append({E::etPotr, QStringLiteral("Потребители"),
                {{QStringLiteral("VvodInfo"), obj + QStringLiteral(" AND [ID] IN (#IdSQL#)")},
                 {QStringLiteral("Schem"), obj + QStringLiteral(" AND TIP=1 AND [ID] IN (#IdSQL#)")}},
                {NumField("Геодезия, м", "Geo", 1), NumField("Этажность", "Etazh", 0), NumField("Высота, м", "Visota", 0)},
                consumerKeys});
    // DiamPodpor has index 1 and so goes to the PipesIn row with Cod "Zav"; the remaining
    // parameters go to ZavisimSource.
    out.append({E::etZSO, QStringLiteral("Зависимая система отопления"), {system("ZavisimSource", 5), pipesIn("Zav")},
                {NumField("Нагрузка, МКал/ч", "Nagr", 0), NumField("Нагрузка договорная, МКал/ч", "Nagr_ES", 0),
                 NumField("Требуемая темп-ра внутр. воздуха, °С", "Temper", 0), NumField("Внутреннее сопротивление, м", "Sopr", 0),
                 Ref("Тип элеватора", "ElevType", 0, kElevType), NumField("Номер элеватора", "NumElev", 0), NumField("Диаметр сопла, мм", "Soplo", 0),
                 NumField("Диаметр камеры, мм", "DiamKam", 0), NumField("Количество шайб", "Kol", 0), NumField("Диаметр шайб, мм", "Diam", 0),
                 NumField("Диаметр подпорной шайбы, мм", "DiamPodpor", 1)},
                consumerKeys});
    out.append({E::etNSO, QStringLiteral("Независимая система отопления"), {system("NezavisimSource", 5)},
                {NumField("Нагрузка, МКал/ч", "Nagr", 0), NumField("Нагрузка договорная, МКал/ч", "Nagr_ES", 0),
                 NumField("Температура внутри помещения,°С", "Temper", 0), NumField("Внутр. сопрот., м", "Sopr", 0), NumField("Количество шайб", "Kol", 0),
                 NumField("Диаметр шайб, мм", "Diam", 0)},
                consumerKeys});
    // The id starts at position 8 of COD here, not at 5 as in the heating tables, so the number
    // must match the code prefix of each table.
    out.append({E::etGvsPar, QStringLiteral("ГВС парал. включения"), {system("GVSparSource", 8)},
                {NumField("Нагрузка, МКал/ч", "Nagr", 0), NumField("Температура горячей воды,°С", "Temper", 0), NumField("Внутреннее сопротивление, м", "Sopr", 0),
                 NumField("Температура обрат.,°С", "TempObr", 0), NumField("Количество шайб", "Kol", 0), NumField("Диаметр шайб, мм", "Diam", 0)},
                consumerKeys});
    out.append({E::etGvsSmesh, QStringLiteral("ГВС 2-ступ.смешанная"), {system("GVS2StupSource", 8)},
                {NumField("Нагрузка, МКал/ч", "RNagr", 0), NumField("Совмещенная расчетная тепловая нагрузка, МКал/ч", "SNagr", 0),
                 NumField("Температура горячей воды,°С", "Temper", 0), NumField("Внутреннее сопротивление, м", "Sopr", 0), NumField("Количество шайб", "Kol", 0),
                 NumField("Диаметр шайб, мм", "Diam", 0)},
                consumerKeys});
    // The two pairs of washer count and diameter are separate fields: the plain names serve the
    // circulation washers, the names ending in _2 the backing ones.
    out.append({E::etGvsElev, QStringLiteral("ГВС дроссель-открытая"), {system("GVSelevSource", 7)},
                {NumField("Нагрузка ГВС, МКал/ч", "NagrGVS", 0), NumField("Температура горячей воды,°С", "TempGVS", 0),
                 NumField("Внутреннее сопротивление, м", "Sopr", 0), NumField("Количество шайб (цирк.)", "KolShaib", 0),
                 NumField("Диаметр шайб (цирк.), мм", "DiamShaib", 0), NumField("Количество шайб (подпор.)", "KolShaib_2", 0),
                 NumField("Диаметр шайб (подпор.), мм", "DiamShaib_2", 0), NumField("Коэффициент нагрузки п/сушителя", "KoefPSush", 0),
                 NumField("Температура в помещении,°С", "TempVoz", 0), NumField("Доля от расхода ГВС", "DolRashodCirk", 0),
                 NumField("Величина падения температуры", "DeltaTemp", 0), NumField("Номер элеватора", "NumElev", 0), NumField("Диаметр сопла, мм", "Soplo", 0),
                 NumField("Диаметр камеры, мм", "DiamKam", 0), NumField("Темпер. смешения, °С", "Tsmesh", 0)},
                consumerKeys});
    // Uses PipesIn like the dependent heating system, but under Cod "GVSsp", so the two do not
    // touch each other's rows.
    out.append({E::etGvsPosl, QStringLiteral("ГВС 2-ступ.послед.+ЗСО"), {system("GVSPoslZSOSource", 7), pipesIn("GVSsp")},
                {NumField("Расчетная нагрузка, МКал/ч", "NagrGVS_R", 0), NumField("Расчетная температура горячей воды,°С", "TempGVS_R", 0),
                 NumField("Нагрузка(сист. отоп.), МКал/ч", "NagrO_R", 0), NumField("Температура(сист. отоп.),°С", "TempO_R", 0),
                 NumField("Внутреннее сопротивление, м", "Sopr", 0), Ref("Тип элеватора", "ElevType", 0, kElevType),
                 NumField("Номер элеватора", "NumElev", 0), NumField("Диаметр сопла, мм", "Soplo", 0), NumField("Диаметр камеры, мм", "DiamKam", 0),
                 NumField("Количество шайб", "Kol", 0), NumField("Диаметр шайб, мм", "Diam", 0), NumField("Диаметр подпорной шайбы, мм", "DiamPodpor", 1)},
                consumerKeys});
    out.append({E::etVentNV, QStringLiteral("Вентиляция наружного воздуха"), {system("VentNVSource", 5)},
                {NumField("Нагрузка, МКал/ч", "Nagr", 0), NumField("Температура,°С", "Temper", 0), NumField("Внутреннее сопротивление, м", "Sopr", 0),
                 NumField("Количество шайб", "Kol", 0), NumField("Диаметр шайб, мм", "Diam", 0)},
                consumerKeys});
    out.append({E::etVentVV, QStringLiteral("Вентиляция внутреннего воздуха"), {system("VentVVSource", 5)},
                {NumField("Нагрузка, МКал/ч", "Nagr", 0), NumField("Производительность, м3/ч", "Proizv", 0), NumField("Температура на входе,°С", "Temp_vh", 0),
                 NumField("Температура на выходе,°С", "Temp_vih", 0), NumField("Внутреннее сопротивление, м", "Sopr", 0), NumField("Количество шайб", "Kol", 0),
                 NumField("Диаметр шайб, мм", "Diam", 0)},
                consumerKeys});
    // The extra condition limits the update to the rows of period 0; rows of other periods keep
    // their values.
    out.append({E::etHVS, QStringLiteral("Холодное водоснабжение"), {system("HVS_Source", 5, " AND IdPeriod=0")},
                {NumField("Расход, т/ч", "Rashod", 0), NumField("Напор на холостом ходу,м", "PNS_Napor", 0),
                 NumField("Сопротивление рабочего колеса, м*ч2/т2", "PNS_Sopr", 0), NumField("Количество насосов", "PNS_Kol", 0),
                 NumField("Изменение приходящего напора, м", "PNS_DopNapor", 0)},
                consumerKeys});
    out.append({E::etDrain, QStringLiteral("Строения - Водоотведение"), {system("Drain_Source", 7)},
                {NumField("Расход, л/с", "Rashod", 0), NumField("Глубина выпуска, м", "Glubina", 0)}, consumerKeys});
    // Istochnik occupies index 1, so the address parameters for IstokInfo carry index 2.
    out.append({E::etKot, QStringLiteral("Котельные"), {schem("=71"), data("Istochnik", "=71", true), data("IstokInfo", "=71")},
                {NumField("Геодезия, м", "Geo", 0), Ref("Улица", "Street", 2, kStreet), Str("Дом", "Home", 2)}, codKey});
    // Numbered like the boiler houses: Geo goes to Schem, the parameters with index 2 to CTPInfo.
    // Street, owner and purpose arrive as text and are stored as directory ids.
    out.append({E::etCTP, QStringLiteral("ЦТП"), {schem("=72"), data("Istochnik", "=72", true), data("CTPInfo", "=72")},
                {NumField("Геодезия, м", "Geo", 0), Ref("Улица", "Street", 2, kStreet), Str("Дом", "Home", 2), Ref("Принадлежность", "Prin", 2, kOrg),
                 Ref("Назначение", "Nazn", 2, kNazn), NumField("Год постройки", "God", 2), NumField("Длина, м", "Dlina", 2), NumField("Ширина, м", "Shirina", 2),
                 NumField("Высота, м", "Visota", 2)},
                codKey});
    // There are just two tables here, so the pump parameters use index 1, not 2.
    out.append({E::etPNS, QStringLiteral("ПНС"), {schem("=73"), data("PNSTable", "=73")},
                {NumField("Геодезия, м", "Geo", 0), NumField("Напор на холостом ходу, м", "Napor", 1), NumField("Сопротивление рабочего колеса", "Sopr", 1),
                 NumField("Количество насосов", "Kol", 1), NumField("Изменение приходящего напора(величина), м", "DopNapor", 1)},
                codKey});
    // The spaces in " = 3" make no difference to SQL; the condition reads " AND Tip = 3".
    out.append({E::etTkUz, QStringLiteral("Тепловые камеры"), {schem(" = 3"), data("TkInfo", " = 3")},
                {NumField("Геодезия, м", "Geo", 0), Ref("Улица", "Street", 1, kStreet), NumField("Длина, м", "Dlina", 1), NumField("Ширина, м", "Shirina", 1),
                 NumField("Высота, м", "Visota", 1), NumField("Толщина стенок, м", "TolSten", 1), NumField("Высота над уровнем земли, м", "NadZem", 1),
                 NumField("Количество люков", "KolLukov", 1), NumField("Залитие водами", "Zalitie", 1), NumField("Загазованность", "Zagaz", 1),
                 NumField("Год постройки", "God", 1), Ref("Принадлежность", "Prin", 1, kOrg), Ref("Ответственный", "Otvet", 1, kOtvet)},
                codKey});
    out.append({E::etReg, QStringLiteral("Регуляторы"), {schem("=11"), data("RegulInfo", "=11"), {}},
                {NumField("Геодезия, м", "Geo", 0), NumField("Напор в подающей, м", "FixNaporP", 1), NumField("Напор в обратной, м", "FixNaporO", 1)}, codKey});
    out.append({E::etShaib, QStringLiteral("Магистральные шайбы"), {schem("=12"), data("ShaibaTable", "=12"), {}},
                {NumField("Геодезия, м", "Geo", 0), NumField("Диаметр, мм", "DiamSh", 1)}, codKey});
    out.append({E::etPerem, QStringLiteral("Перемычки"), {schem("=13"), data("PeremTable", "=13"), {}},
                {NumField("Геодезия, м", "Geo", 0), NumField("Длина, м", "Dlina", 1), NumField("Диаметр, мм", "Diam", 1), NumField("Шероховатость, мм", "Sher", 1),
                 NumField("СКМС", "SKMS", 1), NumField("Расход, т/ч", "Rashod", 1)},
                codKey});
    // Find an entry by its aType, not by its position: the list does not follow the enum. etKot,
    // for instance, has the value 12 but stands at position 11, and etShaib comes before etPerem.
    return out;
}

// The text goes through a double and is written anew, so none of the cell's own characters reach
// the statement. Sql is left untouched on false.
bool NumberLiteral(const QString &Text, QString &Sql)
{
    QString n = Text.trimmed();
    // "12,5" becomes "12.5". A second separator stays in place and makes the conversion fail:
    // "1,234.5" turns into "1.234.5" and is refused instead of being misread.
    if (const qsizetype comma = n.indexOf(QLatin1Char(',')); comma >= 0)
        n[comma] = QLatin1Char('.');
    bool ok = false;
    const double v = n.toDouble(&ok);
    // The finite check is needed beside ok, since Qt also accepts texts such as "nan" and "inf",
    // which are no SQL numbers.
    if (!ok || !std::isfinite(v))
        return false;
    Sql = TWorkbookSheet::NumberText(v);
    return true;
}

bool ImpCellValue(const TVLField &P, const QString &Cell, QString &Sql)
{
    const QString t = Cell.trimmed();
    // Only the bare "0" counts as nothing. "0,0" is kept as it is in a text column and goes
    // through NumberLiteral in a number column.
    const bool none = t.isEmpty() || t == QLatin1String("0");
    switch (P.aType) {
    case TType::tpString:
        // The untrimmed cell is quoted, so blanks around a real text are kept; trimming serves
        // only the test for emptiness.
        Sql = QuoteSQLText(none ? QString() : Cell);
        return true;
    case TType::tpNumber: {
        if (none) {
            Sql = QStringLiteral("0");
            return true;
        }
        return NumberLiteral(t, Sql);
    }
    case TType::tpSubTable: {
        // Only the sub-select's own placeholder is filled: a cell text never becomes SQL.
        Sql = P.SQLValue;
        // The replacement does not look again at what it has inserted, so a cell that itself
        // contains #VALUE# does no harm to the select. An empty cell has no special case here: it
        // is looked up as an empty text.
        Sql.replace(QStringLiteral("#VALUE#"), QuoteSQLText(Cell), Qt::CaseInsensitive);
        return true;
    }
    // Booleans and dates are quoted exactly as the cell gives them, without a check of their form.
    case TType::tpBool:
    case TType::tpDate:
        Sql = QuoteSQLText(Cell);
        return true;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new type is added without a case.
    return false;
}

// Works in two passes: first all cells are converted and sorted by table, then the statements are
// built. A refusal can happen only in the first pass, so a row never yields part of its
// statements.
bool ImpRowStatements(const TImpElement &E, const TCodField &Key, const QString &KeyText, const QVector<TImpCell> &Cells,
                      QStringList &Statements)
{
    // Cleared before any check, so a refused row does not leave the previous row's statements with
    // the caller.
    Statements.clear();
    QString key = KeyText;
    // An identifier must be a whole number: " 15 " is accepted and trimmed to "15", while "15.0"
    // and an empty key fail the row. Other keys are used with their blanks.
    if (Key.IsIdentifier()) {
        bool ok = false;
        (void)key.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        key = key.trimmed();
    }
    // One list of assignments per table, at the same index as in IspTables.
    QVector<QStringList> clauses(E.IspTables.size());
    for (const TImpCell &c : Cells) {
        // A column mapped to no known parameter is passed over and does not fail the row.
        if (c.Param < 0 || c.Param >= E.ImpParams.size())
            continue;
        const TVLField &p = E.ImpParams[c.Param];
        QString value;
        if (!ImpCellValue(p, c.Text, value))
            return false;
        // Assignments keep the order of the cells. For etPotr an empty Etazh and a Visota of "0"
        // give the list "Etazh=0" and "Visota=0" for VvodInfo.
        if (p.IdTable >= 0 && p.IdTable < clauses.size())
            clauses[p.IdTable] << p.Field + QLatin1Char('=') + value;
    }
    for (int t = 0; t < clauses.size(); ++t) {
        // Without an assignment the statement would have an empty SET list. A table without a name
        // is a mere place holder in the numbering, as the third one of etReg.
        if (clauses[t].isEmpty() || E.IspTables[t].Cap.isEmpty())
            continue;
        // The placeholders are filled in the condition only, #IdSQL# first: a key field's text
        // may itself hold #COD#.
        QString where = E.IspTables[t].Where;
        where.replace(QStringLiteral("#IdSQL#"), Key.IdSQL, Qt::CaseInsensitive);
        where.replace(QStringLiteral("#COD#"), QuoteSQLText(key), Qt::CaseInsensitive);
        // The SET part is joined in after the placeholders are filled, so a cell text that
        // contains #COD# is stored literally.
        Statements << QStringLiteral("UPDATE ") + E.IspTables[t].Cap + QStringLiteral(" SET ") + clauses[t].join(QLatin1Char(','))
                + QStringLiteral(" WHERE ") + where;
    }
    // True does not promise a statement: a row with no usable mapped cell succeeds with an empty
    // list.
    return true;
}
