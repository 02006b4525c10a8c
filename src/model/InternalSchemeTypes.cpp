/*
 * Gives the display name of each kind of internal scheme and reads its catalogue through a
 * replaceable function. While that function is not set, the answer is an empty list; calling an
 * empty std::function would throw.
 */
#include "model/InternalSchemeTypes.h"

std::function<QVector<TGostObjTypeRow>(TInternalSchemeKind Kind)> InternalSchemeTypes;

QString InternalSchemeKindName(TInternalSchemeKind Kind)
{
    switch (Kind) {
    case TInternalSchemeKind::Electro:
        return QStringLiteral("Электроснабжение");
    case TInternalSchemeKind::Istok:
        return QStringLiteral("Источник");
    case TInternalSchemeKind::TKam:
        return QStringLiteral("Тепловые камеры");
    case TInternalSchemeKind::ElectroOL:
        return QStringLiteral("Электроснабжение ОЛ");
    }
    return QString();
}

QVector<TGostObjTypeRow> InternalSchemeTypesOf(TInternalSchemeKind Kind)
{
    return InternalSchemeTypes ? InternalSchemeTypes(Kind) : QVector<TGostObjTypeRow>{};
}
