#pragma once
// The element types of the internal schemes, one catalogue per kind of scheme, as the internal
// schemes register them. Until they do, every catalogue is empty.
#include <QString>
#include <QVector>
#include <functional>

class TSOTextStyle;

enum class TInternalSchemeKind { Electro, Istok, TKam, ElectroOL };
inline constexpr int InternalSchemeKindsCount = 4;

// A catalogue row: its caption and its caption style (owned by the catalogue).
struct TGostObjTypeRow
{
    QString Cap;
    TSOTextStyle *FontStyle = nullptr;
};

// Name of a kind as the settings show it: "Электроснабжение", "Источник", "Тепловые камеры",
// "Электроснабжение ОЛ".
QString InternalSchemeKindName(TInternalSchemeKind Kind);

// The rows of a kind's catalogue (entries without a style are left out by the readers).
extern std::function<QVector<TGostObjTypeRow>(TInternalSchemeKind Kind)> InternalSchemeTypes;
QVector<TGostObjTypeRow> InternalSchemeTypesOf(TInternalSchemeKind Kind);
