/*
 * Holds the fixed catalogue of electrical tests: one table names the kinds of test with the object
 * type they belong to, the other lists the measurement inputs of each kind. The two are tied
 * together only by the numeric code, so a new kind needs an entry in both under the same number.
 * TestKindCaption and TestPageOf search these tables by code and return an empty result for one
 * they do not hold. Nothing here changes after the tables are built.
 */
#include "cards/electric/journals/TestKinds.h"

// The table is built on the first call and then shared by reference, so callers pay for no copy
// and may keep the reference. Initialisation of a local static is thread-safe in C++.
const QVector<TTestKind> &TestKinds()
{
    // Codes are not positions: 0 to 6 belong to obEL_TP and 10 to 15 to obEL_AirLine, with 7 to 9
    // unused, so code 10 stands at index 7. Indexing the vector by code would give the wrong kind
    // from there on. Code 14 is filed under obEL_AirLine too, although its page is named
    // KabLineTS. The captions are plain char literals holding Cyrillic text, so the compiler must
    // keep them as UTF-8 for fromUtf8 to read them.
    static const QVector<TTestKind> kinds = {
        {0, obEL_TP, "Замер сопротивления изоляции сборных шин 0,4кВ"},
        {1, obEL_TP, "Испытание изоляции РУ-6кВ повышенным напряжением"},
        {2, obEL_TP, "Измерение сопротивления постоянному току контактной системы разъединителей и выключателей нагрузки"},
        {3, obEL_TP, "Измерение сопротивления заземляющего устройства"},
        {4, obEL_TP, "Измерение переходного сопротивления между заземляющим устройством, и заземляемыми элементами"},
        {5, obEL_TP, "Измерение сопротивления постоянному току рабочих контактов МВ/ВВ"},
        {6, obEL_TP, "Измерение скорости движения подвижных частей масляного выключателя"},
        {10, obEL_AirLine, "Измерение сопротивления заземляющего устройства контуров повторного заземления нулевого провода ВЛ 0,4кВ"},
        {11, obEL_AirLine, "Измерение переходного сопротивления между заземляющим устройством и заземляемыми элементами ВЛ"},
        {12, obEL_AirLine, "Измерение сопротивления контура заземления разрядников"},
        {13, obEL_AirLine, "Измерение загнивания древесины для деревянных опор"},
        {14, obEL_AirLine, "Испытание КЛ"},
        {15, obEL_AirLine, "Замер петли \"фаза-нуль\""},
    };
    return kinds;
}

QString TestKindCaption(int Code)
{
    // A linear search is enough for so short a table. The first match wins, so a code entered
    // twice would hide the later caption; code 10 is found after passing the seven obEL_TP rows.
    for (const TTestKind &k : TestKinds())
        if (k.Code == Code)
            return QString::fromUtf8(k.Caption);
    // An unknown code, such as 7, gives a null string, which also tests as empty; a caller that
    // needs a visible text must supply its own.
    return QString();
}

// Returns the pages in the order of TestKinds, one per code. The reference and the addresses of
// its elements stay valid because the vector is constant and never grows, which TestPageOf relies
// on.
const QVector<TTestPage> &TestPages()
{
    using K = TMeasureKind;
    // A row gives the label, the control name, the kind of input and the field name. Control names
    // differ across all pages, while field names repeat, so a field means something only together
    // with its page: Vlaga is a Number on pages 0 to 2 but Text on 10 and 12, and the device type
    // is PriborType on 3 and 4 but PriborTip from 10 on. Units differ too: page 4 asks for the
    // transition resistance in мкОм, page 11 in Ом. The trailing true marks just the first two
    // rows, device type and number, of pages 10 to 15; other rows leave it at its default.
    static const QVector<TTestPage> pages = {
        {0, "Isol04TS",
         {{"Температура воздуха, C", "I04TempEdit", K::Number, "TempV"},
          {"Влажность, %", "I04AquaEdit", K::Number, "Vlaga"},
          {"Атмосферное давление", "I04PreasureEdit", K::Number, "Preashure"},
          {"Сопротивление изоляции A-PEN, мкОм", "I04APenEdit", K::Digits, "ASopr"},
          {"Сопротивление изоляции B-PEN, мкОм", "I04BPenEdit", K::Digits, "BSopr"},
          {"Сопротивление изоляции C-PEN, мкОм", "I04CPenEdit", K::Digits, "CSopr"}}},
        {1, "Isol6TS",
         {{"Температура воздуха, C", "I6tempEdit", K::Number, "TempV"},
          {"Влажность, %", "I6AquaEdit", K::Number, "Vlaga"},
          {"Атмосферное давление", "I6PreasureEdit", K::Number, "Preashure"},
          {"Номинальное напряжение, В", "I6NomUEdit", K::Number, "UNominal"},
          {"Испытательное напряжение, В", "I6TestUEdit", K::Number, "UIsput"},
          {"Продолжительность испытания, ч", "I6AlongEdit", K::Number, "Along"}}},
        {2, "SwitchesTS",
         {{"Температура воздуха, C", "SwitchTempEdit", K::Number, "TempV"},
          {"Влажность, %", "SwitchAquaEdit", K::Number, "Vlaga"},
          {"Атмосферное давление", "SwitchPreasureEdit", K::Number, "Preashure"},
          {"Место установки коммут. аппарата", "SwitchAPlaceEdit", K::Text, "KomAppPlace"},
          {"Тип коммутационного аппарата", "SwitchATipEdit", K::Text, "KomAppType"},
          {"Номинальное напряжение, В", "SwitchNomUEdit", K::Number, "UNominal"},
          {"Номинальный ток, А", "SwitchNomIEdit", K::Number, "INominal"},
          {"Сопр. постоянному току контактов А, мкОм ", "SwitchSoprAEdit", K::Digits, "ASopr"},
          {"Сопр. постоянному току контактов B, мкОм ", "SwitchSoprBEdit", K::Digits, "BSopr"},
          {"Сопр. постоянному току контактов C, мкОм ", "SwitchSoprCEdit", K::Digits, "CSopr"}}},
        {3, "ZemlyaTS",
         {{"Состояние грунта", "ZemlyaGruntEdit", K::Text, "Grunt"},
          {"Прибор: тип", "ZemlyaPriborTipEdit", K::Text, "PriborType"},
          {"Прибор: номер", "ZemlyaPriborNumberEdit", K::Text, "PriborNumber"},
          {"Измеренное сопротивление, мкОм", "ZemlyaIzmSoprEdit", K::Digits, "SoprFact"},
          {"Допустимая величина сопротивления, мкОм", "ZemlyaDopuskSoprEdit", K::Digits, "SoprDopusk"}}},
        {4, "PerehodSoprTS",
         {{"Прибор: тип", "PerehodPriborTipEdit", K::Text, "PriborType"},
          {"Прибор: номер", "PerehodPriborNumberEdit", K::Text, "PriborNumber"},
          {"Величина переходного сопротивления, мкОм", "PerehodSoprEdit", K::Digits, "SoprPer"}}},
        {5, "SoprMVTS",
         {{"Присоединение", "MVPrisoedEdit", K::Text, "Prisoed"},
          {"Тип выключателя", "MVSwitchEdit", K::Text, "SwitchType"},
          {"Номинальное напряжение, В", "MVNomUEdit", K::Number, "UNominal"},
          {"Номинальный ток, А", "MVNomIEdit", K::Number, "INominal"},
          {"Сопр. контактов токовед. контр. полюс А, мкОм", "MVPolusAEdit", K::Digits, "SoprPolusA"},
          {"Сопр. контактов токовед. контр. полюс B, мкОм", "MVPolusBEdit", K::Digits, "SoprPolusB"},
          {"Сопр. контактов токовед. контр. полюс C, мкОм", "MVPolusCEdit", K::Digits, "SoprPolusC"},
          {"Сопр. контактов токовед. контр. токосъемка А, мкОм", "MVSemAEdit", K::Digits, "SoprSemkaA"},
          {"Сопр. контактов токовед. контр. токосъемка B, мкОм", "MVSemBEdit", K::Digits, "SoprSemkaB"},
          {"Сопр. контактов токовед. контр. токосъемка C, мкОм", "MVSemCEdit", K::Digits, "SoprSemkaC"},
          {"Сопр. контактов токовед. контр. стержень-розетка А, мкОм", "MVRozetkaAEdit", K::Digits, "SoprRozetkaA"},
          {"Сопр. контактов токовед. контр. стержень-розетка B, мкОм", "MVRozetkaBEdit", K::Digits, "SoprRozetkaB"},
          {"Сопр. контактов токовед. контр. стержень-розетка C, мкОм", "MVRozetkaCEdit", K::Digits, "SoprRozetkaC"}}},
        {6, "OilSwitchTS",
         {{"Присоединение", "OilPrisoedEdit", K::Text, "Prisoed"},
          {"Тип выключателя", "OilSwitchTipEdit", K::Text, "SwitchType"},
          {"Тип привода", "OilPrivodTipEdit", K::Text, "PrivodType"},
          {"Скорость движения подвижных контактов при включении в момент смыкания или размыкания контактов, м/с",
           "OilVelocityOnEdit", K::Number, "VelocityOn"},
          {"Скорость движения подвижных контактов при отключении в момент смыкания или размыкания контактов, м/с",
           "OilVelocityOffEdit", K::Number, "VelocityOff"},
          {"Максимальная скорость движения подвижных контактов при включении, м/с", "OilMaxVelocityOnEdit", K::Number, "MaxVelocityOn"},
          {"Максимальная скорость движения подвижных контактов при отключении, м/с", "OilMaxVelocityOffEdit", K::Number,
           "MaxVelocityOff"}}},
        {10, "SoprZemlyaZeroTS",
         {{"Тип", "SoprZemlyaZeroPriborTipEdit", K::Text, "PriborTip", true},
          {"Номер", "SoprZemlyaZeroPriborNumberEdit", K::Text, "PriborNumber", true},
          {"Влажность грунта", "SoprZemlyaZeroVlagaEdit", K::Text, "Vlaga"},
          {"Номер опоры", "SoprZemlyaZeroOporaEdit", K::Text, "Opora"},
          {"Измеренное сопротивление, Ом", "SoprZemlyaZeroSizmEdit", K::Text, "ISopr"},
          {"Допустимое сопротивление, Ом", "SoprZemlyaZeroSdopEdit", K::Digits, "DSopr"}}},
        {11, "SoprZemlyaElemsTS",
         {{"Тип", "SoprZemlyaElemsPriborTipEdit", K::Text, "PriborTip", true},
          {"Номер", "SoprZemlyaElemsPriborNumberEdit", K::Text, "PriborNumber", true},
          {"Номер опоры", "SoprZemlyaElemsOporaEdit", K::Text, "Opora"},
          {"Величина переходного сопротивления, Ом", "SoprZemlyaElemsSoprEdit", K::Text, "Sopr"}}},
        {12, "SoprZemlyaRazryadTS",
         {{"Тип", "SoprZemlyaRazryadPriborTipEdit", K::Text, "PriborTip", true},
          {"Номер", "SoprZemlyaRazryadPriborNumberEdit", K::Text, "PriborNumber", true},
          {"Влажность грунта", "SoprZemlyaRazryadVlagaEdit", K::Text, "Vlaga"},
          {"Номер опоры", "SoprZemlyaRazryadOporaEdit", K::Text, "Opora"},
          {"Измеренное сопротивление, Ом", "SoprZemlyaRazryadSizmEdit", K::Text, "ISopr"},
          {"Допустимое сопротивление, Ом", "SoprZemlyaRazryadSdopEdit", K::Digits, "DSopr"}}},
        {13, "WoodDecayTS",
         {{"Тип", "WoodDecayPribTipEdit", K::Text, "PriborTip", true},
          {"Номер", "WoodDecayPribNumberEdit", K::Text, "PriborNumber", true},
          {"Номер опоры", "WoodDecayOporaEdit", K::Text, "Opora"},
          {"Деталь опоры", "WoodDecayOporaDetailEdit", K::Text, "OporaDetail"},
          {"Диаметр здоровой части, мм", "WoodDecayDgoodEdit", K::Text, "DiamGood"},
          {"Диаметр в опасном сечении, мм", "WoodDecayDbadEdit", K::Digits, "DiamBad"},
          {"Измерение 1", "WoodDecayIzm1Edit", K::Digits, "Izm1"},
          {"Измерение 2", "WoodDecayIzm2Edit", K::Digits, "Izm2"},
          {"Измерение 3", "WoodDecayIzm3Edit", K::Digits, "Izm3"},
          {"Допустимое значение, мм", "WoodDecayDnomEdit", K::Digits, "DiamNom"}}},
        {14, "KabLineTS",
         {{"Тип", "KLPriborTipEdit", K::Text, "PriborTip", true},
          {"Номер", "KLPriborNumberEdit", K::Text, "PriborNumber", true},
          {"Испытательное напряжение, кВ", "KLUispEdit", K::Text, "Uisp"},
          {"Ток утечки, А", "KLIutEdit", K::Text, "Iutech"},
          {"Продолжительность испытания", "KLHoursEdit", K::Text, "Hours"},
          {"Сопротивление изоляции по всем фазам до, мкОм", "KLSoprBeforeEdit", K::Digits, "SoprBefore"},
          {"Сопротивление изоляции по всем фазам после, мкОм", "KLSoprAfterEdit", K::Digits, "SoprAfter"}}},
        {15, "FazaZeroTS",
         {{"Тип", "FazaZeroPriborTipEdit", K::Text, "PriborTip", true},
          {"Номер", "FazaZeroPriborNumberEdit", K::Text, "PriborNumber", true},
          {"Измеренное сопротивление, Ом", "FazaZeroPriborSoprEdit", K::Text, "Sopr"},
          {"Измеренный ток, А", "FazaZeroPriborIEdit", K::Text, "Ikz"}}},
    };
    return pages;
}

// Gives the page itself and not a copy: the pointer leads into the static table, so the caller
// must not delete it and may keep it.
const TTestPage *TestPageOf(int Code)
{
    // The loop variable has to be a reference. With a copy, the returned address would point to a
    // local that ends with the loop.
    for (const TTestPage &p : TestPages())
        if (p.Code == Code)
            return &p;
    // Codes without a page, such as 7 to 9 or a negative one, end here, so the result must be
    // checked before it is used.
    return nullptr;
}
