/*
 * Keeps the program's colour table, grouped by kind of element, and stores the user's changes as
 * JSON text in the user's database row. FillColorsTable builds the groups from the constant tables
 * below and has to run before anything is loaded, because loading only overwrites the colours of
 * items that already exist. ApplyColorsJson and ColorsJsonText translate between the table and the
 * text, while LoadColorsParams and SaveColorsParams move that text from and to the server. Drawing
 * code reads single colours through GroupColor, and UpdateElemsColors hands border and fill
 * colours to the elements through a hook.
 */
#include "schemcore/VLColors.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "schemcore/ModelMessages.h"
#include "platform/MessageBox.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcColors, "velmor.colors")

std::array<TColElement, ColorGroupsCount> ColorsTable;
// Receives an element type, its border colour and its fill colour, in that order. While it is
// empty, UpdateElemsColors returns without doing anything, so the table can be used before any
// elements exist.
std::function<void(TObjType, TColor, TColor)> UpdateElemsColorsHook;

// Drops the old items along with setting the caption. This lets FillColorsTable run again on a
// filled table, as it does after unreadable JSON, without doubling the items and shifting their
// numbers.
void TColElement::Init(const QString &_Cap)
{
    Cap = _Cap;
    ColorsArr.clear();
}

// The item's number is its place in the order of these calls, counted from 0, and GroupColor with
// an index depends on it. An empty _OldName means that the item has no fallback key.
void TColElement::AddParam(const QString &_Cap, TColor _Color, const QString &_LogName, const QString &_OldName)
{
    // The fields are filled by position, and their order differs from the parameters: the key
    // comes before the colour here.
    ColorsArr.append({_Cap, _LogName, _Color, _OldName});
}

// Finds a colour by its place in the group. A group past the end, an item outside the list or a
// table not yet filled gives 0, which is also a real colour of many borders, so the caller cannot
// tell the two apart. For example, cgPipe has items 0 to 3, so item 3 gives PipeDamage and item 4
// gives 0.
TColor GroupColor(ColorGroups Group, int Item)
{
    if (int(Group) >= ColorGroupsCount)
        return 0;
    const QVector<TParColor> &items = ColorsTable[Group].ColorsArr;
    return Item >= 0 && Item < items.size() ? items[Item].Color : 0;
}

// Finds a colour by its key, which does not depend on the order of the items. The comparison is
// exact, including letter case, and looks only at current keys, not at the fallback ones. The
// caller picks the value for a missing key, so it can choose one that no real item uses.
TColor GroupColor(ColorGroups Group, const QString &LogName, TColor Default)
{
    if (int(Group) >= ColorGroupsCount)
        return Default;
    // The const view keeps the loop from detaching the list: a range loop over a non-const Qt
    // container may copy its data when that is shared.
    for (const TParColor &c : std::as_const(ColorsTable[Group].ColorsArr))
        if (c.LogName == LogName)
            return c.Color;
    return Default;
}

namespace {
// One constant row of the default table. Plain character pointers keep the table free of QString
// construction until FillColorsTable converts the rows. The order of the rows of one group sets
// the item numbers that ElemColorsMap and the callers of GroupColor use, so a new colour belongs
// after the existing rows of its group; one put in front would shift the numbers of the rest.
struct ColorDef
{
    ColorGroups group;
    const char *cap;
    // Also the member name in the stored JSON, so its exact spelling matters, down to mixed
    // endings such as TKBorderBW beside TKBgndBw. A renamed key no longer finds the values users
    // have saved, unless the former name is given as oldKey.
    const char *key;
    TColor color;
    // Last and defaulted to null, so that rows without a fallback key can leave it out.
    const char *oldKey = nullptr;
};
// The position in this list is the group's number, so its order must follow the ColorGroups
// enumeration. A list that is too long does not compile, but one that is too short does: the
// remaining pointers are null and their groups get an empty caption.
const char *const kGroupCaps[ColorGroupsCount] = {
    "Строения", // cgBuild
    "Потребитель", // cgPotr
    "Трубопроводы", // cgPipe
    "Трубопроводы ХВС", // cgHVSPipe
    "Источник", // cgIstok
    "ЦТП", // cgCTP
    "ПНС", // cgPNS
    "Резервуар", // cgReservuar
    "Тепловые камеры и узлы", // cgTKUz
    "Задвижки", // cgZad
    "Шайбы", // cgShaib
    "Перемычка", // cgPerem
    "Узел учета", // cgSchetchik
    "Обратный клапан", // cgBackKlapan
    "Линии и полигоны", // cgLine
    "Дороги", // cgRoad
    "Изолинии", // cgIsoline
    "Надписи", // cgText
    "Вод. колодец", // cgGidrant
    "Подложка", // cgPodl
    "Регуляторы давления", // cgReg
    "Регуляторы перепада давления", // cgRegDH
    "Географическая точка", // cgGeoLab
    "Измерительные отрезки", // cgDistance
    "Символ", // cgSymbol
    "Кадастровые участки", // cgKadastr
    "Перепадные колодцы", // cgDrKolodec
    "Очистные сооружения", // cgDrClear
    "Смотровой колодец", // cgDrSeeWell
    "Трубопроводы (водоотведение)", // cgDrPipe
    "Маршрут - отходы", // cgTKORoad
    "Контейнерная площадка", // cgTKOKonteiner
    "Импорт отходов", // cgTKOImport
    "Размещение отходов", // cgTKOKeeper
    "Обезвреживание отходов", // cgTKONeutralizer
    "Утилизация отходов", // cgTKOUtiler
    "Трансформаторная подстанция", // cgEL_TP
    "Источник питания", // cgEL_IST
    "Опора ЛЭП", // cgEL_Opora
    "Кабельная муфта", // cgEL_Mufta
    "Кабельная труба", // cgEL_Truba
    "Коммутационный аппарат", // cgEL_KomApp
    "Вводно-распределительное устройство", // cgEL_VRU
    "Воздушная ЛЭ", // cgEL_AirLine
    "Кабельная ЛЭ", // cgEL_KabLine
    "Общие", // cgEvery
};

// Colours in group and item order. The waste import group once stored its colours under the keys
// of the container group; they are its fallback keys now.
const ColorDef kColors[] = {
    {cgBuild, "Граница", "BuildBorder", 0x000000},
    {cgBuild, "Заливка", "BuildBgnd", 0xADB316},
    {cgBuild, "Редактирование - граница", "BuildBorderEdit", 0x000000},
    {cgBuild, "Редактирование - заливка", "BuildBgndEdit", 0xDCF00A},
    {cgBuild, "Граница(Ч/Б)", "BuildBorderBW", 0x000000},
    {cgBuild, "Заливка(Ч/Б)", "BuildBgndBW", 0xD2D2D2},
    {cgPotr, "Граница", "PotrBorder", 0x000000},
    {cgPotr, "Заливка", "PotrBgnd", 0xADB316},
    {cgPotr, "Редактирование - граница", "PotrBorderEdit", 0x000000},
    {cgPotr, "Редактирование - заливка", "PotrBgndEdit", 0xDCF00A},
    {cgPotr, "Граница(Ч/Б)", "PotrBorderBW", 0x000000},
    {cgPotr, "Заливка(Ч/Б)", "PotrBgndBW", 0xD2D2D2},
    {cgPipe, "Основной", "PipeMain", 0x6464FF},
    {cgPipe, "Редактирование", "PipeEdit", 0xDC8C0A},
    {cgPipe, "Черно-белый", "PipeBW", 0x000000},
    {cgPipe, "Авария", "PipeDamage", 0x00FF00},
    {cgHVSPipe, "Основной", "HVSPipeMain", 0x6464FF},
    {cgHVSPipe, "Редактирование", "HVSPipeEdit", 0xDC8C0A},
    {cgHVSPipe, "Черно-белый", "HVSPipeBW", 0x000000},
    {cgHVSPipe, "Авария", "HVSPipeDamage", 0x00FF00},
    {cgIstok, "Граница", "IstBorder", 0x000000},
    {cgIstok, "Заливка", "IstBgnd", 0x00376E},
    {cgIstok, "Редактирование - граница", "IstBorderEdit", 0x000000},
    {cgIstok, "Редактирование - заливка", "IstBgndEdit", 0xDCF00A},
    {cgIstok, "Граница(Ч/Б)", "IstBorderBW", 0x000000},
    {cgIstok, "Заливка(Ч/Б)", "IstBgndBW", 0xD2D2D2},
    {cgIstok, "Гидравлический радиус", "IstRadiusG", 0xFF0000},
    {cgIstok, "Радиус по нагрузке", "IstRadiusQ", 0x00FF00},
    {cgCTP, "Граница", "CTPBorder", 0x000000},
    {cgCTP, "Заливка", "CTPBgnd", 0x00376E},
    {cgCTP, "Редактирование - граница", "CTPBorderEdit", 0x000000},
    {cgCTP, "Редактирование - заливка", "CTPBgndEdit", 0xDCF00A},
    {cgCTP, "Граница(Ч/Б)", "CTPBorderBW", 0x000000},
    {cgCTP, "Заливка(Ч/Б)", "CTPBgndBW", 0xD2D2D2},
    {cgCTP, "Гидравлический радиус", "CTPRadiusG", 0xFF0000},
    {cgCTP, "Радиус по нагрузке", "CTPRadiusQ", 0x00FF00},
    {cgPNS, "Граница", "PNSBorder", 0x000000},
    {cgPNS, "Заливка", "PNSBgnd", 0x00376E},
    {cgPNS, "Редактирование - граница", "PNSBorderEdit", 0x000000},
    {cgPNS, "Редактирование - заливка", "PNSBgndEdit", 0xDCF00A},
    {cgPNS, "Граница(Ч/Б)", "PNSBorderBW", 0x000000},
    {cgPNS, "Заливка(Ч/Б)", "PNSBgndBW", 0xD2D2D2},
    {cgReservuar, "Граница", "ReservuarBorder", 0x000000},
    {cgReservuar, "Заливка", "ReservuarBgnd", 0x00376E},
    {cgReservuar, "Редактирование - граница", "ReservuarBorderEdit", 0x000000},
    {cgReservuar, "Редактирование - заливка", "ReservuarBgndEdit", 0xDCF00A},
    {cgReservuar, "Граница(Ч/Б)", "ReservuarBorderBW", 0x000000},
    {cgReservuar, "Заливка(Ч/Б)", "ReservuarBgndBW", 0xD2D2D2},
    {cgTKUz, "Граница", "TKBorder", 0x000000},
    {cgTKUz, "Заливка", "TKBgnd", 0xE6AA0A},
    {cgTKUz, "Редактирование - граница", "TKBorderEdit", 0x000000},
    {cgTKUz, "Редактирование - заливка", "TKBgndEdit", 0xE6AA0A},
    {cgTKUz, "Граница(Ч/Б)", "TKBorderBW", 0x000000},
    {cgTKUz, "Заливка(Ч/Б)", "TKBgndBw", 0xFAFAFA},
    {cgZad, "Граница", "ZadBorder", 0x000000},
    {cgZad, "Заливка", "ZadBgnd", 0x000000},
    {cgZad, "Редактирование - граница", "ZadBorderEdit", 0x008000},
    {cgZad, "Редактирование - заливка", "ZadBgndEdit", 0xDCF00A},
    {cgZad, "Информационная", "ZadInfo", 0x9B9B9B},
    {cgZad, "Закрытая", "ZadClose", 0x00008A},
    {cgZad, "Открытая", "ZadOpen", 0x24711C},
    {cgZad, "Полуоткрытая", "ZadOpenClose", 0x005271},
    {cgZad, "Граница(Ч/Б)", "ZadBorderBW", 0x000000},
    {cgZad, "Заливка(Ч/Б)", "ZadBgndBw", 0x000000},
    {cgShaib, "Граница", "ShaibaBorder", 0x000000},
    {cgShaib, "Заливка", "ShaibaBgnd", 0xFFFFFF},
    {cgShaib, "Редактирование - граница", "ShaibaBorderEdit", 0x008000},
    {cgShaib, "Редактирование - заливка", "ShaibaBgndEdit", 0xDCF00A},
    {cgShaib, "Граница(Ч/Б)", "ShaibBorderBw", 0x000000},
    {cgShaib, "Заливка(Ч/Б)", "ShaibBgndBw", 0xFAFAFA},
    {cgPerem, "Граница", "PeremBorder", 0x000000},
    {cgPerem, "Заливка", "PeremBgnd", 0xE6AA0A},
    {cgPerem, "Редактирование - граница", "PeremBorderEdit", 0x000000},
    {cgPerem, "Редактирование - заливка", "PeremBgndEdit", 0xE6AA0A},
    {cgPerem, "Граница(Ч/Б)", "PeremBorderBW", 0x000000},
    {cgPerem, "Заливка(Ч/Б)", "PeremBgndBw", 0xFAFAFA},
    {cgSchetchik, "Граница", "SchetBorder", 0x0F4E05},
    {cgSchetchik, "Заливка", "SchetBgnd", 0x8CF77D},
    {cgSchetchik, "Редактирование - граница", "SchetBorderEdit", 0x000000},
    {cgSchetchik, "Редактирование - заливка", "SchetBgndEdit", 0x00FFFF},
    {cgSchetchik, "Граница(Ч/Б)", "SchetBorderBW", 0x000000},
    {cgSchetchik, "Заливка(Ч/Б)", "SchetBgndBw", 0xFFFFFF},
    {cgBackKlapan, "Граница", "BackKalapanBorder", 0x000000},
    {cgBackKlapan, "Заливка", "BackKalapanBgnd", 0xFF0000},
    {cgBackKlapan, "Редактирование - граница", "BackKalapanBorderEdit", 0x008000},
    {cgBackKlapan, "Редактирование - заливка", "BackKalapanBgndEdit", 0xDCF00A},
    {cgBackKlapan, "Граница(Ч/Б)", "BackKalapanBorderBw", 0x000000},
    {cgBackKlapan, "Заливка(Ч/Б)", "BackKalapanBgndBw", 0xFAFAFA},
    {cgLine, "Граница", "LineBorder", 0x808080},
    {cgLine, "Заливка", "LineBgnd", 0xC0C0C0},
    {cgLine, "Редактирование - граница", "LineBorderEdit", 0xDCF00A},
    {cgLine, "Редактирование - заливка", "LineBgndEdit", 0x00FFFF},
    {cgLine, "Граница(Ч/Б)", "LineBorderBW", 0x000000},
    {cgLine, "Заливка(Ч/Б)", "LineBgndBw", 0xD2D2D2},
    {cgRoad, "Основной", "RoadBorder", 0x808080},
    {cgRoad, "Редактирование", "RoadBorderEdit", 0xDCF00A},
    {cgRoad, "Черно-белый", "RoadBorderBW", 0x000000},
    {cgIsoline, "Основной", "IsolBorder", 0x808080},
    {cgIsoline, "Редактирование", "IsolBorderEdit", 0xDCF00A},
    {cgIsoline, "Черно-белый", "IsolBorderBW", 0x000000},
    {cgText, "Основной", "TextMain", 0x000000},
    {cgText, "Редактирование", "TextEdit", 0xC0C0C0},
    {cgText, "Черно-белый", "TextBW", 0x000000},
    {cgGidrant, "Граница", "GidrantBorder", 0x000000},
    {cgGidrant, "Заливка", "GidrantBgnd", 0xE6AA0A},
    {cgGidrant, "Редактирование - граница", "GidrantBorderEdit", 0x000000},
    {cgGidrant, "Редактирование - заливка", "GidrantBgndEdit", 0xE6AA0A},
    {cgGidrant, "Граница(Ч/Б)", "GidrantBorderBW", 0x000000},
    {cgGidrant, "Заливка(Ч/Б)", "GidrantBgndBw", 0xFAFAFA},
    {cgPodl, "Участки", "PodlUch", 0xADB316},
    {cgPodl, "Строения", "PodlKvart", 0xBDB238},
    {cgPodl, "Дороги", "PodlDorogi", 0xC8C8C8},
    {cgPodl, "Водоемы", "PodlVoda", 0xEAA251},
    {cgPodl, "Кварталы", "PodlRaion", 0xFFC896},
    {cgPodl, "Растительность", "PodlGreen", 0x54BA40},
    {cgReg, "Граница", "RegBorder", 0x000000},
    {cgReg, "Заливка", "RegBgnd", 0xFFFFFF},
    {cgReg, "Редактирование - граница", "RegBorderEdit", 0x008000},
    {cgReg, "Редактирование - заливка", "RegBgndEdit", 0xDCF00A},
    {cgReg, "Символ", "RegZnak", 0x000000},
    {cgReg, "Информационный", "RegInfo", 0x9B9B9B},
    {cgReg, "Граница(Ч/Б)", "RegBorderBW", 0x000000},
    {cgReg, "Заливка(Ч/Б)", "RegBgndBw", 0xFFFFFF},
    {cgRegDH, "Граница", "RegDHBorder", 0x000000},
    {cgRegDH, "Заливка", "RegDHBgnd", 0xFFFFFF},
    {cgRegDH, "Редактирование - граница", "RegDHBorderEdit", 0x008000},
    {cgRegDH, "Редактирование - заливка", "RegDHBgndEdit", 0xDCF00A},
    {cgRegDH, "Символ", "RegDHZnak", 0x000000},
    {cgRegDH, "Информационный", "RegDHInfo", 0x9B9B9B},
    {cgRegDH, "Граница(Ч/Б)", "RegDHBorderBW", 0x000000},
    {cgRegDH, "Заливка(Ч/Б)", "RegDHBgndBw", 0xFFFFFF},
    {cgGeoLab, "Граница", "GeoBorder", 0x000000},
    {cgGeoLab, "Заливка", "GeoBgnd", 0xE6AA0A},
    {cgGeoLab, "Редактирование - граница", "GeoBorderEdit", 0x000000},
    {cgGeoLab, "Редактирование - заливка", "GeoBgndEdit", 0xE6AA0A},
    {cgGeoLab, "Граница(Ч/Б)", "GeoBorderBW", 0x000000},
    {cgGeoLab, "Заливка(Ч/Б)", "GeoBgndBw", 0xFAFAFA},
    {cgDistance, "Основной", "DistanceMain", 0x646464},
    {cgDistance, "Редактирование", "DistanceEdit", 0xDC8C0A},
    {cgDistance, "Черно-белый", "DistanceBW", 0x000000},
    {cgSymbol, "Граница", "SymbolBorder", 0x000000},
    {cgSymbol, "Заливка", "SymbolBgnd", 0xE6AA0A},
    {cgSymbol, "Редактирование - граница", "SymbolBorderEdit", 0x000000},
    {cgSymbol, "Редактирование - заливка", "SymbolBgndEdit", 0xE6AA0A},
    {cgSymbol, "Граница(Ч/Б)", "SymbolBorderBW", 0x000000},
    {cgSymbol, "Заливка(Ч/Б)", "SymbolBgndBw", 0xFAFAFA},
    {cgKadastr, "Обводка", "KadastrBorder", 0xE6AA0A},
    {cgKadastr, "Редактирование - обводка", "KadastrBorderEdit", 0x000000},
    {cgKadastr, "Обводка(Ч/Б)", "KadastrBorderBW", 0x000000},
    {cgDrKolodec, "Граница", "DrKolodecBorder", 0x000000},
    {cgDrKolodec, "Заливка", "DrKolodecBgnd", 0xE6AA0A},
    {cgDrKolodec, "Редактирование - граница", "DrKolodecBorderEdit", 0x000000},
    {cgDrKolodec, "Редактирование - заливка", "DrKolodecBgndEdit", 0xE6AA0A},
    {cgDrKolodec, "Граница(Ч/Б)", "DrKolodecBorderBW", 0x000000},
    {cgDrKolodec, "Заливка(Ч/Б)", "DrKolodecBgndBw", 0xFAFAFA},
    {cgDrClear, "Граница", "DrClearBorder", 0x000000},
    {cgDrClear, "Заливка", "DrClearBgnd", 0x00376E},
    {cgDrClear, "Редактирование - граница", "DrClearBorderEdit", 0x000000},
    {cgDrClear, "Редактирование - заливка", "DrClearBgndEdit", 0xDCF00A},
    {cgDrClear, "Граница(Ч/Б)", "DrClearBorderBW", 0x000000},
    {cgDrClear, "Заливка(Ч/Б)", "DrClearBgndBW", 0xD2D2D2},
    {cgDrSeeWell, "Граница", "DrSeeWellBorder", 0x000000},
    {cgDrSeeWell, "Заливка", "DrSeeWellBgnd", 0xE6AA0A},
    {cgDrSeeWell, "Редактирование - граница", "DrSeeWellBorderEdit", 0x000000},
    {cgDrSeeWell, "Редактирование - заливка", "DrSeeWellBgndEdit", 0xE6AA0A},
    {cgDrSeeWell, "Граница(Ч/Б)", "DrSeeWellBorderBW", 0x000000},
    {cgDrSeeWell, "Заливка(Ч/Б)", "DrSeeWellBgndBw", 0xFAFAFA},
    {cgDrPipe, "Основной", "DrPipeMain", 0x6464FF},
    {cgDrPipe, "Редактирование", "DrPipeEdit", 0xDC8C0A},
    {cgDrPipe, "Черно-белый", "DrPipeBW", 0x000000},
    {cgTKORoad, "Основной", "TKORoadMain", 0x6464FF},
    {cgTKORoad, "Редактирование", "TKORoadEdit", 0xDC8C0A},
    {cgTKORoad, "Черно-белый", "TKORoadBW", 0x000000},
    {cgTKORoad, "Авария", "TKORoadDamage", 0x00FF00},
    {cgTKOKonteiner, "Граница", "TKOKonteinerBorder", 0x000000},
    {cgTKOKonteiner, "Заливка", "TKOKonteinerBgnd", 0xFFFFFF},
    {cgTKOKonteiner, "Редактирование - граница", "TKOKonteinerBorderEdit", 0x008000},
    {cgTKOKonteiner, "Редактирование - заливка", "TKOKonteinerBgndEdit", 0xDCF00A},
    {cgTKOKonteiner, "Граница(Ч/Б)", "TKOKonteinerBorderBw", 0x000000},
    {cgTKOKonteiner, "Заливка(Ч/Б)", "TKOKonteinerBgndBw", 0xFAFAFA},
    {cgTKOImport, "Граница", "TKOImportBorder", 0x000000, "TKOKonteinerBorder"},
    {cgTKOImport, "Заливка", "TKOImportBgnd", 0xFFFFFF, "TKOKonteinerBgnd"},
    {cgTKOImport, "Редактирование - граница", "TKOImportBorderEdit", 0x008000, "TKOKonteinerBorderEdit"},
    {cgTKOImport, "Редактирование - заливка", "TKOImportBgndEdit", 0xDCF00A, "TKOKonteinerBgndEdit"},
    {cgTKOImport, "Граница(Ч/Б)", "TKOImportBorderBw", 0x000000, "TKOKonteinerBorderBw"},
    {cgTKOImport, "Заливка(Ч/Б)", "TKOImportBgndBw", 0xFAFAFA, "TKOKonteinerBgndBw"},
    {cgTKOKeeper, "Граница", "TKOKeeperBorder", 0x000000},
    {cgTKOKeeper, "Заливка", "TKOKeeperBgnd", 0x00376E},
    {cgTKOKeeper, "Редактирование - граница", "TKOKeeperBorderEdit", 0x008000},
    {cgTKOKeeper, "Редактирование - заливка", "TKOKeeperBgndEdit", 0xDCF00A},
    {cgTKOKeeper, "Граница(Ч/Б)", "TKOKeeperBorderBw", 0x000000},
    {cgTKOKeeper, "Заливка(Ч/Б)", "TKOKeeperBgndBw", 0xFAFAFA},
    {cgTKONeutralizer, "Граница", "TKONeutralizerBorder", 0x000000},
    {cgTKONeutralizer, "Заливка", "TKONeutralizerBgnd", 0x00376E},
    {cgTKONeutralizer, "Редактирование - граница", "TKONeutralizerBorderEdit", 0x008000},
    {cgTKONeutralizer, "Редактирование - заливка", "TKONeutralizerBgndEdit", 0xDCF00A},
    {cgTKONeutralizer, "Граница(Ч/Б)", "TKONeutralizerBorderBw", 0x000000},
    {cgTKONeutralizer, "Заливка(Ч/Б)", "TKONeutralizerBgndBw", 0xFAFAFA},
    {cgTKOUtiler, "Граница", "TKOUtilerBorder", 0x000000},
    {cgTKOUtiler, "Заливка", "TKOUtilerBgnd", 0x00376E},
    {cgTKOUtiler, "Редактирование - граница", "TKOUtilerBorderEdit", 0x008000},
    {cgTKOUtiler, "Редактирование - заливка", "TKOUtilerBgndEdit", 0xDCF00A},
    {cgTKOUtiler, "Граница(Ч/Б)", "TKOUtilerBorderBw", 0x000000},
    {cgTKOUtiler, "Заливка(Ч/Б)", "TKOUtilerBgndBw", 0xFAFAFA},
    {cgEL_TP, "Граница", "EL_TPBorder", 0x000000},
    {cgEL_TP, "Заливка", "EL_TPBgnd", 0x00376E},
    {cgEL_TP, "Редактирование - граница", "EL_TPBorderEdit", 0x008000},
    {cgEL_TP, "Редактирование - заливка", "EL_TPBgndEdit", 0xDCF00A},
    {cgEL_TP, "Граница(Ч/Б)", "EL_TPBorderBw", 0x000000},
    {cgEL_TP, "Заливка(Ч/Б)", "EL_TPBgndBw", 0xFAFAFA},
    {cgEL_IST, "Граница", "EL_ISTBorder", 0x000000},
    {cgEL_IST, "Заливка", "EL_ISTBgnd", 0xE6E6E6},
    {cgEL_IST, "Редактирование - граница", "EL_ISTBorderEdit", 0x008000},
    {cgEL_IST, "Редактирование - заливка", "EL_ISTBgndEdit", 0xDCF00A},
    {cgEL_IST, "Граница(Ч/Б)", "EL_ISTBorderBw", 0x000000},
    {cgEL_IST, "Заливка(Ч/Б)", "EL_ISTBgndBw", 0xFAFAFA},
    {cgEL_Opora, "Граница", "EL_OporaBorder", 0x000000},
    {cgEL_Opora, "Заливка", "EL_OporaBgnd", 0xFFFFFF},
    {cgEL_Opora, "Редактирование - граница", "EL_OporaBorderEdit", 0x008000},
    {cgEL_Opora, "Редактирование - заливка", "EL_OporaBgndEdit", 0xDCF00A},
    {cgEL_Opora, "Граница(Ч/Б)", "EL_OporaBorderBw", 0x000000},
    {cgEL_Opora, "Заливка(Ч/Б)", "EL_OporaBgndBw", 0xFFFFFF},
    {cgEL_Mufta, "Граница", "EL_MuftaBorder", 0x000000},
    {cgEL_Mufta, "Заливка", "EL_MuftaBgnd", 0xFFFFFF},
    {cgEL_Mufta, "Редактирование - граница", "EL_MuftaBorderEdit", 0x008000},
    {cgEL_Mufta, "Редактирование - заливка", "EL_MuftaBgndEdit", 0xDCF00A},
    {cgEL_Mufta, "Граница(Ч/Б)", "EL_MuftaBorderBw", 0x000000},
    {cgEL_Mufta, "Заливка(Ч/Б)", "EL_MuftaBgndBw", 0xFFFFFF},
    {cgEL_Truba, "Основной", "EL_TrubaMain", 0x64FF64},
    {cgEL_Truba, "Редактирование", "EL_TrubaEdit", 0xDC8C0A},
    {cgEL_Truba, "Черно-белый", "EL_TrubaBW", 0x000000},
    {cgEL_KomApp, "Граница", "EL_KomAppBorder", 0x000000},
    {cgEL_KomApp, "Заливка", "EL_KomAppBgnd", 0xFFFFFF},
    {cgEL_KomApp, "Редактирование - граница", "EL_KomAppBorderEdit", 0x008000},
    {cgEL_KomApp, "Редактирование - заливка", "EL_KomAppBgndEdit", 0xDCF00A},
    {cgEL_KomApp, "Граница(Ч/Б)", "EL_KomAppBorderBw", 0x000000},
    {cgEL_KomApp, "Заливка(Ч/Б)", "EL_KomAppBgndBw", 0xFFFFFF},
    {cgEL_VRU, "Граница", "EL_VRUBorder", 0x000000},
    {cgEL_VRU, "Заливка", "EL_VRUBgnd", 0xFFFFFF},
    {cgEL_VRU, "Редактирование - граница", "EL_VRUBorderEdit", 0x008000},
    {cgEL_VRU, "Редактирование - заливка", "EL_VRUBgndEdit", 0xDCF00A},
    {cgEL_VRU, "Граница(Ч/Б)", "EL_VRUBorderBw", 0x000000},
    {cgEL_VRU, "Заливка(Ч/Б)", "EL_VRUBgndBw", 0xFFFFFF},
    {cgEL_AirLine, "Основной", "EL_AirLineMain", 0x6464FF},
    {cgEL_AirLine, "Редактирование", "EL_AirLineEdit", 0xDC8C0A},
    {cgEL_AirLine, "Черно-белый", "EL_AirLineBW", 0x000000},
    {cgEL_KabLine, "Основной", "EL_KabLineMain", 0xFF6464},
    {cgEL_KabLine, "Редактирование", "EL_KabLineEdit", 0xDC8C0A},
    {cgEL_KabLine, "Черно-белый", "EL_KabLineBW", 0x000000},
    {cgEvery, "Граница (вне контура)", "EveryOutKontBorder", 0x969696},
    {cgEvery, "Заливка (вне контура)", "EveryOutKontBgnd", 0xD2D2D2},
    {cgEvery, "Выделенный (граница)", "EverySelBorder", 0xFF0000},
    {cgEvery, "Выделенный (заливка)", "EverySelBgnd", 0xF0CAA6},
    {cgEvery, "Рабочее поле", "WorkPlace", 0xFFFFFF},
    {cgEvery, "Разметка линеек", "RazmGrid", 0x000000},
    {cgEvery, "Фон линеек", "FonGrid", 0xF0F0F0},
    {cgEvery, "Шрифт линеек", "FontGrid", 0x000000},
    {cgEvery, "Сетка", "LinesGrid", 0xC0C0C0},
    {cgEvery, "Вне периода", "NoPeriod", 0xE1FBAC},
    {cgEvery, "Редактирование растра", "RastrPoints", 0x000000},
    {cgEvery, "Привязки", "Privyazka", 0x00FF00},
    {cgEvery, "Информер", "Informer", 0x000000},
    {cgEvery, "Маршрут", "Path", 0x000000},
};


// Loading and saving share this field name, so both work on the same column of the user's row.
const QString kColorsField = QStringLiteral("ColorsParams");

// A member value usable as a colour: a whole number within the 32-bit range.
bool ColorValue(const QJsonValue &v, TColor &out)
{
    // A number written as a string, such as "255", is refused here; the caller then keeps the
    // colour it has.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range has to be tested before the cast below, because converting a double that does not
    // fit the integer type is undefined behaviour. So 16711680 and -1 pass, while 1.5 fails on the
    // fraction and 3000000000 fails on the upper limit. On refusal the output argument is left
    // untouched.
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    out = TColor(d);
    return true;
}

// Positions cdsPotrSystem on the logged-in user's row.
TClientDataSet &OpenUserRow()
{
    // The dataset belongs to the shared data module and is returned open. Whoever calls this has
    // to close it when finished, as both the load and the save routine do.
    TClientDataSet &ds = DM->cdsPotrSystem;
    int id = CurrUserId;
    DM->AppServerThenOpen(QStringLiteral("EditUser"), {VarRef(id), 0, 0, 0}, {&ds});
    return ds;
}
} // namespace

// Resets the whole table to the built-in defaults, dropping any colours changed since. It serves
// as the first filling and also as the recovery step of ApplyColorsJson.
void FillColorsTable()
{
    // All groups are set up before the first colour is added, since Init empties the list of its
    // group.
    for (int g = 0; g < ColorGroupsCount; ++g)
        ColorsTable[g].Init(QString::fromUtf8(kGroupCaps[g]));
    // Captions contain Cyrillic text and are read as UTF-8, the keys are plain Latin text. A null
    // oldKey becomes an empty string, which ApplyColorsJson takes as having no fallback.
    for (const ColorDef &c : kColors)
        ColorsTable[c.group].AddParam(QString::fromUtf8(c.cap), c.color, QString::fromLatin1(c.key),
                                      c.oldKey ? QString::fromLatin1(c.oldKey) : QString());
}

// Overlays the stored colours on the table. Items that the text does not mention keep the colour
// they have at that moment, which is the default only if the table was freshly filled; unknown
// members are ignored. Returns false only when the text is neither blank nor a JSON object, and
// then the table holds the defaults.
bool ApplyColorsJson(const QString &text)
{
    QJsonObject obj;
    // Blank text is the normal state of a user who has not saved any colours: the object stays
    // empty, the loop below changes nothing and the result is true.
    if (!text.trimmed().isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        // Well-formed JSON of another kind, such as an array, parses without an error, so the
        // object test is needed as well. In that case the parser has no error text to offer, and
        // the log line uses a fixed phrase instead.
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            FillColorsTable();
            qCWarning(lcColors) << "stored colours are not a JSON object:"
                                << (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("another JSON value"));
            AddMessageLine(QStringLiteral("Сохранённые настройки цветов не прочитаны (текст не является объектом JSON), "
                                          "восстановлены цвета по умолчанию"));
            return false;
        }
        obj = doc.object();
    }
    for (TColElement &e : ColorsTable)
        for (TParColor &c : e.ColorsArr) {
            auto it = obj.constFind(c.LogName);
            // The old key counts only when the current one is absent. With a stored text of
            // {"TKOKonteinerBgnd":255} the container fill takes 255 by its own key, and the import
            // fill, finding no TKOImportBgnd, takes 255 too. A current key with an unusable value
            // does not lead to the old one; the item then keeps its colour.
            if (it == obj.constEnd() && !c.OldName.isEmpty())
                it = obj.constFind(c.OldName);
            TColor value;
            // The value is read only after ColorValue has returned true, since it is not set
            // otherwise. One bad member therefore costs just its own colour, and the other items
            // are still applied.
            if (it != obj.constEnd() && ColorValue(*it, value))
                c.Color = value;
        }
    return true;
}

// Writes every item, including those still at their defaults, so a later change of a default does
// not reach a user who has saved. Fallback keys are not written as such: after the first save the
// import group has its own members and no longer follows the container group.
QString ColorsJsonText()
{
    QJsonObject obj;
    for (const TColElement &e : ColorsTable)
        for (const TParColor &c : e.ColorsArr)
            obj.insert(c.LogName, c.Color);
    return QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

// Reads the user's text and overlays it on the table, which must already be filled. A failure to
// parse is reported inside ApplyColorsJson, so its result is not needed here. The element colours
// are not refreshed by this; that takes a call of UpdateElemsColors.
void LoadColorsParams()
{
    TClientDataSet &ds = OpenUserRow();
    // A user without a row is treated like one without saved colours: the empty text leaves the
    // table as it is.
    const QString text = ds.IsEmpty() ? QString() : ds.FieldByName(kColorsField).AsString();
    // The text has been copied out by now, so the shared dataset can be released before the
    // colours are applied and a message is possibly added.
    ds.Close();
    ApplyColorsJson(text);
}

// Stores the complete table as one text that replaces the previous one in the user's row; nothing
// is merged with what was stored before.
void SaveColorsParams()
{
    const QString text = ColorsJsonText();
    TClientDataSet &ds = OpenUserRow();
    // The field can be set only between Edit and Post, and the posted change has to exist before
    // the updates are applied with the error text for the user.
    ds.Edit();
    ds.FieldByName(kColorsField).SetAsString(text);
    ds.Post();
    ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка при записи настроек цветов!"));
    ds.Close();
}

// Each row gives a type, its group and the item numbers of border and fill. In groups with a
// separate fill these are 0 and 1; in line-like groups item 1 is the editing colour, so both
// numbers are 0. Chambers and nodes share cgTKUz. Types such as obLine, obTxt and obSymbol have no
// row and get no call from UpdateElemsColors. The array size must change with the rows, as missing
// ones would be filled with default rows and walked too.
const std::array<TElemColors, 39> ElemColorsMap = {{
    {obBuild, cgBuild, 0, 1}, {obPotr, cgPotr, 0, 1},
    {obKotel, cgIstok, 0, 1}, {obCTP, cgCTP, 0, 1}, {obPNS, cgPNS, 0, 1}, {obReservuar, cgReservuar, 0, 1},
    {obTruba, cgPipe, 0, 0}, {obHVSTruba, cgHVSPipe, 0, 0},
    {obTKam, cgTKUz, 0, 1}, {obUsel, cgTKUz, 0, 1},
    {obZad, cgZad, 0, 1}, {obRegul, cgReg, 0, 1}, {obRegulDH, cgRegDH, 0, 1}, {obShaiba, cgShaib, 0, 1},
    {obBackKlapan, cgBackKlapan, 0, 1}, {obPeremuchka, cgPerem, 0, 1}, {obSchetchik, cgSchetchik, 0, 1},
    {obPozhGidr, cgGidrant, 0, 1}, {obGeoLab, cgGeoLab, 0, 1},
    {obDistance, cgDistance, 0, 0}, {obKadastr, cgKadastr, 0, 0},
    {obDrKolodec, cgDrKolodec, 0, 1}, {obDrSeeWell, cgDrSeeWell, 0, 1}, {obDrClear, cgDrClear, 0, 1},
    {obDrTruba, cgDrPipe, 0, 0},
    {obTKOKonteiner, cgTKOKonteiner, 0, 1}, {obTKOImport, cgTKOImport, 0, 1}, {obTKOKeeper, cgTKOKeeper, 0, 1},
    {obTKONeutralizer, cgTKONeutralizer, 0, 1}, {obTKOUtiler, cgTKOUtiler, 0, 1},
    {obEL_AirLine, cgEL_AirLine, 0, 0}, {obEL_KabLine, cgEL_KabLine, 0, 0}, {obEL_Truba, cgEL_Truba, 0, 0},
    {obEL_TP, cgEL_TP, 0, 1}, {obEL_IST, cgEL_IST, 0, 1}, {obEL_Opora, cgEL_Opora, 0, 1}, {obEL_VRU, cgEL_VRU, 0, 1},
    {obEL_Mufta, cgEL_Mufta, 0, 1}, {obEL_ComApparat, cgEL_KomApp, 0, 1},
}};

// Pushes the current table to the elements, one hook call per row of the map. Changing the table
// does not do this by itself, so call it after loading or editing colours. With the default table
// obBuild receives border 0x000000 and fill 0xADB316, while obTruba receives 0x6464FF for both.
void UpdateElemsColors()
{
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // loop.
    if (!UpdateElemsColorsHook)
        return;
    for (const TElemColors &m : ElemColorsMap)
        UpdateElemsColorsHook(m.ObjType, GroupColor(m.Group, m.BorderItem), GroupColor(m.Group, m.FillItem));
}
