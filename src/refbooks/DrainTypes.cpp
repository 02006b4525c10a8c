/*
 * Turns a drainage type id into its caption by position in a fixed list.
 */
#include "refbooks/DrainTypes.h"
#include <QStringList>

QString DrainTypeCaption(int Id)
{
    // The order is the id numbering: 1 gives the first caption, 7 the last, 0 or 8 the unknown
    // text. Inserting a caption in the middle would rename the types after it.
    static const QStringList captions{QStringLiteral("Бытовая"),
                                      QStringLiteral("Дождевая"),
                                      QStringLiteral("Общесплавная"),
                                      QStringLiteral("Осветленная/биоочищенная"),
                                      QStringLiteral("Производственно-бытовая"),
                                      QStringLiteral("Производственная загрязненных вод"),
                                      QStringLiteral("Производственная незагрязненных вод")};
    return Id >= 1 && Id <= captions.size() ? captions[Id - 1] : QStringLiteral("Не известный тип");
}
