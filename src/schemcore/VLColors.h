#pragma once
// The program's named colours: 46 groups, one per element kind plus the general colours of the
// schematic window. Filled with the defaults at start and overwritten by the user's stored
// colours (one JSON object, member per key, colour as an integer). Colours are Windows colour
// numbers, red in the low byte ($BBGGRR).
#include "schemcore/ObjTypeParams.h"
#include "platform/ColorPick.h"
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>

using TColor = std::int32_t;

enum TObjPaintMode : std::uint8_t { opmScreen, opmScreenBW, opmPrint, opmPrintBW, opmNavigation };
// Black-and-white painting, on the screen or in print.
inline bool IsBW(TObjPaintMode m) { return m == opmScreenBW || m == opmPrintBW; }

enum ColorGroups : std::uint8_t {
    cgBuild, cgPotr, cgPipe, cgHVSPipe, cgIstok, cgCTP, cgPNS, cgReservuar, cgTKUz, cgZad, cgShaib,
    cgPerem, cgSchetchik, cgBackKlapan, cgLine, cgRoad, cgIsoline, cgText, cgGidrant, cgPodl, cgReg,
    cgRegDH, cgGeoLab, cgDistance, cgSymbol, cgKadastr, cgDrKolodec, cgDrClear, cgDrSeeWell, cgDrPipe,
    cgTKORoad, cgTKOKonteiner, cgTKOImport, cgTKOKeeper, cgTKONeutralizer, cgTKOUtiler, cgEL_TP,
    cgEL_IST, cgEL_Opora, cgEL_Mufta, cgEL_Truba, cgEL_KomApp, cgEL_VRU, cgEL_AirLine, cgEL_KabLine,
    cgEvery
};
constexpr int ColorGroupsCount = int(cgEvery) + 1; // 46

struct TParColor
{
    QString Cap;     // caption in the settings dialog
    QString LogName; // storage key
    TColor Color = 0;
    // Key that older stored texts used for this colour (shared with another group); read when
    // LogName is absent.
    QString OldName;
};

struct TColElement
{
    QString Cap;
    QVector<TParColor> ColorsArr;

    void Init(const QString &_Cap);
    void AddParam(const QString &_Cap, TColor _Color, const QString &_LogName, const QString &_OldName = QString());
};

extern std::array<TColElement, ColorGroupsCount> ColorsTable;

// Colour Item of a group; 0 for an item the group does not have.
TColor GroupColor(ColorGroups Group, int Item);
// Colour of a group by its storage key ("WorkPlace"); Default when the group has no such key.
TColor GroupColor(ColorGroups Group, const QString &LogName, TColor Default);

// The groups with their default colours.
void FillColorsTable();
// Stored text -> table: every key present takes its integer value; absent keys, and members that
// are not whole numbers in the colour range, keep their value. A text that is not a JSON object
// restores the defaults, says so on the message line and gives false.
bool ApplyColorsJson(const QString &text);
// Table -> stored text: every colour under its key.
QString ColorsJsonText();

// The logged-in user's colours from the server (field "ColorsParams" of the user's row).
void LoadColorsParams();
// Stores the whole table for the user; a failed write shows "Ошибка при записи настроек цветов!".
void SaveColorsParams();

// Which group items become the border and fill colours of the loaded elements of a type.
struct TElemColors
{
    TObjType ObjType;
    ColorGroups Group;
    int BorderItem;
    int FillItem;
};
extern const std::array<TElemColors, 39> ElemColorsMap;
// Applies the table's colours to the loaded elements of every type in ElemColorsMap, through the
// object arrays (UpdateElemsColorsHook: type, border, fill).
extern std::function<void(TObjType, TColor, TColor)> UpdateElemsColorsHook;
void UpdateElemsColors();
