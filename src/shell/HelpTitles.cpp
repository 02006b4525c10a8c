/*
 * Supplies the fixed, ordered list of help titles.
 */
#include "shell/HelpTitles.h"

const QStringList &HelpTitles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers share one list.
    static const QStringList titles = {
        QStringLiteral("Паспортизация - Отопление и ГВС"),
        QStringLiteral("Расчеты - Отопление и ГВС"),
        QStringLiteral("Паспортизация - ХВС"),
        QStringLiteral("Расчеты - ХВС"),
        QStringLiteral("Паспортизация - Водоотведение"),
        QStringLiteral("Тепловые потери"),
        QStringLiteral("Диспетчер"),
        QStringLiteral("Расчет надежности сетей теплоснабжения"),
    };
    return titles;
}
