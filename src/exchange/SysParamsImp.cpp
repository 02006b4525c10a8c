/*
 * Turns one workbook row into an SQL UPDATE for a chosen kind of consumer system. A fixed table
 * describes the kinds; FillParams copies one of them into the object, the caller then ticks
 * parameters through isCheck, and GenerateSQL reads the ticked cells and writes the statement.
 * FillParams therefore has to run before GenerateSQL, and it resets the ticks. The caption list
 * and FillParams use the same table, so a position in the list is the kind's index.
 */
#include "exchange/SysParamsImp.h"
#include "exchange/ExcelImport.h"
#include "exchange/WorkbookReader.h"
#include "shell/settings/TextHelpers.h"

#include <QStringList>

namespace {

// One system kind; the names are UTF-8 literals decoded when they are copied out. codSize is used
// as the start position in SUBSTRING, not as a length.
struct TKind
{
    const char *caption;
    const char *table;
    int fieldId, codSize;
    std::initializer_list<std::pair<const char *, const char *>> params; // columns from 3 on
};

// The order matters twice: a kind's position is the index given to FillParams, and a parameter's
// position decides its workbook column. Inserting a parameter in the middle shifts the columns of
// those after it.
const TKind kKinds[] = {
    {"Зависимая система отопления", "ZavisimSource", 14, 5,
     {{"Расчетная тепловая нагрузка, МКал/ч", "Nagr"}, {"Договор. тепловая нагрузка, МКал/ч", "Nagr_ES"}, {"Требуемая температура, °С", "Temper"},
      {"Внутреннее сопротивление, м", "Sopr"}, {"Тип присоединения", "Sposob"}, {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"},
      {"Номер элеватора", "NumElev"}, {"Диам. камеры смеш. элев., мм", "DiamKam"}, {"Диаметр сопла, мм", "Soplo"}, {"Высота, м", "Visota"}}},
    {"ГВС - параллельная", "GVSParSource", 8, 8,
     {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура горячей воды, °С", "Temper"}, {"Внутреннее сопротивление, м", "Sopr"},
      {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"}}},
    {"ГВС - 2-ступ. смешанная", "GVS2StupSource", 9, 8,
     {{"Тепловая нагрузка, МКал/ч", "RNagr"}, {"Совмещ. тепловая нагрузка, МКал/ч", "SNagr"}, {"Температура горячей воды, °С", "Temper"},
      {"Внутреннее сопротивление, м", "Sopr"}, {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"}}},
    {"ГВС - дроссель-открытая", "GVSElevSource", 16, 7,
     {{"Тепловая нагрузка, МКал/ч", "NagrGVS"}, {"Температура горячей воды, °С", "TempGVS"}, {"Наличие циркуляции", "UseCirkLine"},
      {"Коэф. п/сушителя, Доля", "KoefPSush"}, {"Температура в помещении, °С", "TempVoz"}, {"Внутреннее сопротивление, м", "Sopr"},
      {"Расход по", "TipRashod"}, {"Доля от расхода ГВС", "DolRashodCirk"}, {"Величина падения температуры, °С", "DeltaTemp"},
      {"Количество циркуляц. шайб, шт.", "KolShaib"}, {"Диаметр циркуляционных шайб, мм.", "DiamShaib"},
      {"Количество подпорных шайб, шт.", "KolShaib_2"}, {"Диаметр подпорных шайб, мм.", "DiamShaib_2"}}},
    {"ГВС - 2-ступ. послед. + ЗСО", "GVSPoslZSOSource", 17, 7,
     {{"Нагрузка ГВС, МКал/ч", "NagrGVS_R"}, {"Температура горячей воды, °С", "TempGVS_R"}, {"Потери напора в 1-й ступени, м", "Sopr1"},
      {"Потери напора во 2-й ступени, м", "Sopr2"}, {"Нагрузка отопления, МКал/ч", "NagrO_R"}, {"Температура в помещении, °С", "TempO_R"},
      {"Внутреннее сопротивление, м", "Sopr"}, {"Тип присоединения", "Sposob"}, {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"},
      {"Номер элеватора", "NumElev"}, {"Диаметр камеры смеш. элев., мм", "DiamKam"}, {"Диаметр сопла, мм", "Soplo"}, {"Высота, м", "Visota"}}},
    {"ГВС - 1-ступ. пред. + ЗСО", "GVSPredZSOSource", 20, 7,
     {{"Расчетная тепловая нагрузка, МКал/ч", "NagrGVS"}, {"Расчетная температура горячей воды, °С", "TempGVS"},
      {"Расчетные потери напора, м", "SoprGVS"}, {"Количество шайб ГВС", "KolGVS"}, {"Диаметр шайб, мм", "DiamGVS"},
      {"Количество шайб Байпасс", "KolBypass"}, {"Диаметр шайб Байпасс, мм", "DiamShBypass"}, {"Нагрузка, МКал/ч", "NagrO"},
      {"Высота здания, м", "Visota"}, {"Требуемая температура, °С", "TempO"}, {"Внутреннее сопротивление, м", "Sopr"},
      {"Тип присоединения", "Sposob"}, {"Количество шайб", "Kol"}, {"Диаметр шайб, мм", "Diam"}, {"Номер элеватора", "NumElev"},
      {"Диаметр камеры элеватора, мм", "DiamKam"}, {"Диаметр сопла, мм", "Soplo"}}},
    {"ГВС - открытая", "GVSOtkrSource", 6, 7,
     {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура горячей воды, °С", "Temper"}, {"Способ водоразбора", "Razbor"}}},
    {"Вентиляция НВ", "VentNVSource", 8, 5,
     {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура, °С", "Temper"}, {"Внутреннее сопротивление, м", "Sopr"},
      {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"}}},
    {"Вентиляция ВВ", "VentVVSource", 10, 5,
     {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Производительность, м3/ч", "Proizv"}, {"Температура на входе, °С", "Temp_Vh"},
      {"Температура на выходе, °С", "Temp_Vih"}, {"Внутреннее сопротивление, м", "Sopr"}, {"Количество шайб, шт.", "Kol"},
      {"Диаметр шайб, мм", "Diam"}}},
};

// A cell as a number literal: empty is NULL.
bool CellLiteral(const QString &cell, QString &sql)
{
    // A blank cell of a ticked parameter clears the database field instead of leaving its old
    // value.
    if (cell.trimmed().isEmpty()) {
        sql = QStringLiteral("NULL");
        return true;
    }
    return NumberLiteral(cell, sql);
}

} // namespace

QStringList SystemKindCaptions()
{
    QStringList out;
    for (const TKind &k : kKinds)
        out << QString::fromUtf8(k.caption);
    return out;
}

void TTeploSystems::FillParams(int Ind)
{
    // An index out of range leaves the list empty while NameTable, FieldId and CodSize keep their
    // former values; GenerateSQL then returns false because nothing is ticked.
    ParsArray.clear();
    if (Ind < 0 || Ind >= int(std::size(kKinds)))
        return;
    const TKind &k = kKinds[Ind];
    NameTable = QString::fromLatin1(k.table);
    FieldId = k.fieldId;
    CodSize = k.codSize;
    // Columns are numbered in table order: for kind 6 Nagr gets 3, Temper 4 and Razbor 5.
    int col = 3;
    for (const auto &[name, field] : k.params)
        ParsArray.append({false, QString::fromUtf8(name), QString::fromLatin1(field), col++});
}

// Sql may be used only after a true return, since the statement is assembled in steps and a late
// refusal leaves it incomplete.
bool TTeploSystems::GenerateSQL(const TWorkbookSheet &Sheet, int NRow, int Min, bool ByAbonNumber, int IdColumn, QString &Sql) const
{
    QStringList sets;
    for (const TParOpt &p : ParsArray) {
        if (!p.isCheck)
            continue;
        QString value;
        // Min shifts the parameter columns left: with Min = 1 the parameter numbered 3 is read
        // from column 2.
        if (!CellLiteral(Sheet.Cell(NRow, p.NumInExcel - Min), value))
            return false;
        sets << p.NameInBase + QLatin1Char('=') + value;
    }
    if (sets.isEmpty())
        return false;
    Sql = QStringLiteral("UPDATE ") + NameTable + QStringLiteral(" SET ") + sets.join(QLatin1Char(','));
    if (ByAbonNumber) {
        // CodSize 5 gives SUBSTRING(Cod,5,60), which skips the first four characters of Cod and
        // compares the rest with the consumer ids. One row can update several systems, because all
        // consumers with this subscriber number match.
        Sql += QStringLiteral(" WHERE SUBSTRING(Cod,%1,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber=").arg(CodSize)
            + QuoteSQLText(Sheet.Cell(NRow, 2)) + QLatin1Char(')');
        return true;
    }
    bool ok = false;
    const qlonglong id = Sheet.Cell(NRow, IdColumn).trimmed().toLongLong(&ok);
    if (IdColumn <= 0 || !ok)
        return false;
    // The identifier is printed back from the parsed number, so a cell " 0012 " gives Id=12 and no
    // cell text reaches the statement.
    Sql += QStringLiteral(" WHERE Id=") + QString::number(id);
    return true;
}
