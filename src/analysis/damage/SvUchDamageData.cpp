/*
 * Turns a damage record into the cell texts and sort order of a summary grid, and supplies the
 * captions. The heating column number is the common key: a water column first goes through
 * SvDamHeatColumn, and the translated number then picks the text, the sort kind and the sort
 * value. Stored codes become names through SvDamCodeName. A change of column order therefore has
 * to be carried through the captions, the cell switch, the kinds and the sort values together.
 */
#include "analysis/damage/SvUchDamageData.h"
#include "platform/GridCompare.h"

int SvDamHeatColumn(int Column, bool Water)
{
    if (!Water || Column <= 6)
        return Column;
    // Heating columns 7 (laying) and 21 (second loss estimate) have no water counterpart: water 19
    // gives 20, and water 20 steps over 21 to 22.
    return Column == 20 ? 22 : Column + 1;
}

QStringList SvDamColumnCaptions(bool Water, const QString &Unit)
{
    const QString tail = Unit.isEmpty() ? QString() : QStringLiteral(", ") + Unit;
    QStringList heat{QStringLiteral("начальный узел"), QStringLiteral("конечный узел"), QStringLiteral("Дата и время обнаружения"),
                     QStringLiteral("Дата и время ликвидации"), QStringLiteral("Длина, м"), QStringLiteral("Внутр. диаметр, мм"),
                     QStringLiteral("Год ввода"), QStringLiteral("Прокладка"), QStringLiteral("Темп-ра нар. воздуха"),
                     QStringLiteral("Характер нарушения"), QStringLiteral("Адрес объекта"), QStringLiteral("Описание нарушения"),
                     QStringLiteral("Вид отключения"), QStringLiteral("Отключено потребителей 1-й категории"),
                     QStringLiteral("Отключено потребителей 2-й категории"), QStringLiteral("Отключено потребителей 3-й категории"),
                     QStringLiteral("Отключено жителей"), QStringLiteral("Способ выполнения работ"), QStringLiteral("Продолжительность работ, ч"),
                     QStringLiteral("Причина повреждения"), QStringLiteral("Оценка потерь (расч.)") + tail,
                     QStringLiteral("Оценка потерь (тек.)") + tail, QStringLiteral("Объём слитой воды, м3"), QStringLiteral("Состояние оповещения")};
    if (!Water)
        return heat;
    QStringList water;
    // Picking by the same mapping as the cells keeps header and content in step; 21 is also the
    // column limit in SvDamCellText.
    for (int c = 0; c < 21; ++c)
        water << heat.at(SvDamHeatColumn(c, true));
    // Water 19 is heating 20, whose caption carries the heat unit, so it gets its own fixed unit.
    water[19] = QStringLiteral("Оценка потерь, т/ч");
    return water;
}

QString SvDamCodeName(int Table, int Code)
{
    // A name's position is its stored code, so entries must not be reordered. The last table
    // starts with an empty name because its codes begin at 1.
    static const QStringList tables[] = {
        {QStringLiteral("авария"), QStringLiteral("технический отказ"), QStringLiteral("плановый ремонт"), QStringLiteral("капитальный ремонт")},
        {QStringLiteral("отопление"), QStringLiteral("ГВС"), QStringLiteral("ХВС")},
        {QStringLiteral("хоз. способ"), QStringLiteral("подряд")},
        {QStringLiteral("нет оповещения"), QStringLiteral("создано оповещение"), QStringLiteral("все оповещены"), QStringLiteral("есть неоповещенные")},
        {QString(), QStringLiteral("Канальная"), QStringLiteral("Воздушная"), QStringLiteral("Бесканальная"), QStringLiteral("В подвале"),
         QStringLiteral("В помещении")}};
    // The default code -1 of a fresh record ends here as an empty text. The 4 is the last table
    // index and has to grow with the array.
    if (Table < 0 || Table > 4 || Code < 0 || Code >= tables[Table].size())
        return QString();
    return tables[Table].at(Code);
}

double SvDamSliv(int PipeType, double SlivP, double SlivO)
{
    // With 3 in the supply and 2 in the return, the types 0, 1 and 2 give 3, 2 and 5.
    switch (PipeType) {
    case 0: return SlivP;
    case 1: return SlivO;
    case 2: return SlivP + SlivO;
    default: return 0;
    }
}

namespace {

QString SvDamFixed(double V, int Decimals)
{
    return QString::number(V, 'f', Decimals);
}

QString SvDamDate(const QDateTime &D)
{
    return D.isValid() ? D.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

// 0 text, 1 integer, 2 swapped number or date.
int SvDamColumnKind(int HeatColumn)
{
    // The diameter (5) is a string and sorts as text. Coded columns such as 9 or 12 fall to kind
    // 1, so they sort by code, not by the name shown.
    switch (HeatColumn) {
    case 0: case 1: case 5: case 10: case 11: case 19: return 0;
    case 2: case 3: case 4: case 8: case 18: case 20: case 21: case 22: return 2;
    default: return 1;
    }
}

// The value a column sorts by: integers and numbers.
double SvDamNumber(const TSvDamRow &R, int HeatColumn)
{
    switch (HeatColumn) {
    // A missing date counts as far earlier than a real one; as dates compare swapped, an ascending
    // sort puts such rows last.
    case 2: return R.DateB.isValid() ? double(R.DateB.toMSecsSinceEpoch()) : -1e300;
    case 3: return R.DateE.isValid() ? double(R.DateE.toMSecsSinceEpoch()) : -1e300;
    case 4: return R.Dlina;
    case 6: return R.God;
    case 7: return R.Prokladka;
    case 8: return R.Temp;
    case 9: return R.Harakter;
    case 12: return R.Vid;
    case 13: return R.Potr1;
    case 14: return R.Potr2;
    case 15: return R.Potr3;
    case 16: return R.People;
    case 17: return R.Sposob;
    case 18: return R.RHours;
    case 20: return R.PoteriR;
    case 21: return R.PoteriT;
    case 22: return R.Sliv;
    case 23: return R.CallStatus;
    default: return 0;
    }
}

} // namespace

QString SvDamCellText(const TSvDamRow &R, int Column, bool Water, int Decimals)
{
    if (R.isKont)
        return Column == 0 ? R.CapN : QString();
    // Without this limit water column 21 would translate to 22 and show the drained volume a
    // second time.
    if (Column < 0 || Column >= (Water ? 21 : 24))
        return QString();
    switch (SvDamHeatColumn(Column, Water)) {
    case 0: return R.CapN;
    case 1: return R.CapK;
    case 2: return SvDamDate(R.DateB);
    case 3: return SvDamDate(R.DateE);
    case 4: return SvDamFixed(R.Dlina, 2);
    case 5: return R.Diam;
    case 6: return QString::number(R.God);
    case 7: return SvDamCodeName(4, R.Prokladka);
    case 8: return SvDamFixed(R.Temp, 2);
    case 9: return SvDamCodeName(0, R.Harakter);
    case 10: return R.Adres;
    case 11: return R.Opisanie;
    case 12: return SvDamCodeName(1, R.Vid);
    case 13: return QString::number(R.Potr1);
    case 14: return QString::number(R.Potr2);
    case 15: return QString::number(R.Potr3);
    case 16: return QString::number(R.People);
    case 17: return SvDamCodeName(2, R.Sposob);
    case 18: return SvDamFixed(R.RHours, 2);
    case 19: return R.Prichina;
    case 20: return SvDamFixed(R.PoteriR, Decimals);
    case 21: return SvDamFixed(R.PoteriT, Decimals);
    case 22: return SvDamFixed(R.Sliv, 2);
    case 23: return SvDamCodeName(3, R.CallStatus);
    default: return QString();
    }
}

int SvDamCompare(const TSvDamRow &A, const TSvDamRow &B, int Column, bool Water)
{
    const int c = SvDamHeatColumn(Column, Water);
    switch (SvDamColumnKind(c)) {
    case 0: return CompareStrValues(SvDamCellText(A, Column, Water, 2), SvDamCellText(B, Column, Water, 2));
    case 1: return CompareIntValues(int(SvDamNumber(A, c)), int(SvDamNumber(B, c)));
    // Lengths 12 and 40 are handed over as 40 and 12, which puts the 40 m row first.
    default: return CompareFloatValues(SvDamNumber(B, c), SvDamNumber(A, c));
    }
}
