/*
 * Holds the fixed knowledge about normative heat-loss tables: the names behind their codes and the
 * shape of their rows. NormRowLayout turns a table's two codes into a layout, and the other layout
 * functions derive the server argument, the field names and the grid columns from it. The
 * functions keep no changing state; the name lists are built once and then shared by reference.
 */
#include "heatlosses/NormPoteriData.h"
#include "platform/TreeGrid.h"

// The position in the list is the code, so the order must not change: code 2 is "Воздушная". The
// static list is built on the first call, and the returned reference stays valid afterwards.
const QStringList &NormProklNames()
{
    static const QStringList n{QStringLiteral("Не задано"),    QStringLiteral("Канальная"), QStringLiteral("Воздушная"),
                               QStringLiteral("Бесканальная"), QStringLiteral("Тоннель"),   QStringLiteral("Помещение")};
    return n;
}

const QStringList &NormTipTemperNames()
{
    static const QStringList n{QStringLiteral("Среднегод. темп. теплонос-я"), QStringLiteral("Среднегод. разница теплонос-я и среды")};
    return n;
}

const QStringList &NormTipTableNames()
{
    static const QStringList n{QStringLiteral("Однотрубная"), QStringLiteral("Двухтрубная")};
    return n;
}

const QStringList &NormTipPoteriNames()
{
    static const QStringList n{QStringLiteral("Суммарные"), QStringLiteral("Разделенные")};
    return n;
}

// The loss kind decides first: with TipPoteri 0 the table type is ignored. So (0, 1) gives Summed,
// (1, 1) gives TwoPipe and (1, 2) gives None.
TNormRowLayout NormRowLayout(int TipPoteri, int TipTable)
{
    if (TipPoteri == 0)
        return TNormRowLayout::Summed;
    switch (TipTable) {
    case 0: return TNormRowLayout::OnePipe;
    case 1: return TNormRowLayout::TwoPipe;
    default: return TNormRowLayout::None;
    }
}

// None falls into the 1 branch as well, so a caller that must not query for it has to test the
// layout first.
int NormServerLayout(TNormRowLayout Layout)
{
    return Layout == TNormRowLayout::OnePipe ? 0 : 1;
}

// The fields stand in the order of the captions in NormRowColumns; change both together, or values
// appear under the wrong heading.
QStringList NormRowFields(TNormRowLayout Layout)
{
    switch (Layout) {
    case TNormRowLayout::Summed: return {QStringLiteral("Diam"), QStringLiteral("TempP"), QStringLiteral("TempO"), QStringLiteral("PoteriP")};
    case TNormRowLayout::OnePipe: return {QStringLiteral("Diam"), QStringLiteral("Temp"), QStringLiteral("Poteri")};
    case TNormRowLayout::TwoPipe:
        return {QStringLiteral("Diam"), QStringLiteral("TempP"), QStringLiteral("PoteriP"), QStringLiteral("TempO"), QStringLiteral("PoteriO")};
    case TNormRowLayout::None: break;
    }
    return {};
}

QVector<TGridColumn> NormRowColumns(TNormRowLayout Layout, int Width)
{
    QStringList caps;
    switch (Layout) {
    case TNormRowLayout::Summed:
        caps = {QStringLiteral("Диаметр, мм"), QStringLiteral("Темп. под., °С"), QStringLiteral("Темп. обр., °С"), QStringLiteral("Т/потери сумм., ккал/(м*ч)")};
        break;
    case TNormRowLayout::OnePipe: caps = {QStringLiteral("Диаметр, мм"), QStringLiteral("Темп., °С"), QStringLiteral("Т/потери, ккал/(м*ч)")}; break;
    case TNormRowLayout::TwoPipe:
        caps = {QStringLiteral("Диаметр, мм"), QStringLiteral("Темп. под., °С"), QStringLiteral("Т/потери под., ккал/(м*ч)"), QStringLiteral("Темп. обр., °С"),
                QStringLiteral("Т/потери обр., ккал/(м*ч)")};
        break;
    case TNormRowLayout::None: break;
    }
    QVector<TGridColumn> out;
    for (const QString &c : caps)
        out.push_back({c, Width, TGridColumnType::Float, Qt::AlignRight | Qt::AlignVCenter});
    return out;
}

// Integer division drops the remainder: a width of 412 with 5 columns gives (412 - 16) / 5 = 79,
// leaving 1 pixel unused. The Count test avoids dividing by zero for a layout without columns.
int NormRowColumnWidth(int GridWidth, int Count)
{
    return Count > 0 ? (GridWidth - 4 * (Count - 1)) / Count : 0;
}
