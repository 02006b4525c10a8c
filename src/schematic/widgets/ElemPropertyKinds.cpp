/*
 * Turns inspector values into cell text and matches a chosen text back to its index.
 */
#include "schematic/widgets/ElemPropertyKinds.h"

void TGroupProperty::Update()
{
    for (const auto &c : fChilds)
        c->Update();
}

QString TArrayProperty::ToString(int) const
{
    if (fValue >= 0 && fValue < Values.size())
        return Values[fValue];
    // With an empty list, value(0) gives an empty string.
    return Values.value(0);
}

void TArrayProperty::FromString(int, const QString &Value)
{
    const int i = int(Values.indexOf(Value));
    if (i >= 0)
        fValue = i;
}

QString TPictureProperty::ToString(int) const
{
    return fValue.isNull() ? QStringLiteral("(Не задано)") : QStringLiteral("(Изображение)");
}
