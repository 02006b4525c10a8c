/*
 * Describes the reference books of metering equipment (meters, calculators and the sensors of
 * temperature, flow and pressure) as TRefBookDef values and hands each to RegisterRefBook. No form
 * is built here: a definition only names the server method, its modes, the list columns and the
 * dialog fields. DeviceBook sets what the books have in common, and each register function adds
 * its own columns and fields before registering. The three sensor books are cut from one table,
 * kSensorFields, by a flag per sensor kind. RegisterMeterBooks is the entry point that runs them
 * all.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

namespace {
// Builds a field that holds "0" at the start and again once it is emptied. Kind and Keys are
// separate arguments, so a field can be stored as text (Edit) and still accept only number keys,
// or be a Number that lets any key through.
TRefField MeterNumber(const QString &Caption, const QString &Field, TRefFieldKind Kind, TRefKeys Keys)
{
    TRefField f{Caption, Field, Kind};
    f.Keys = Keys;
    f.Initial = QStringLiteral("0");
    f.ZeroWhenEmptied = true;
    return f;
}

// Returns a definition that still has no columns and no fields; the caller must add both before
// RegisterRefBook.
TRefBookDef DeviceBook(const QString &Name, const QString &List, const QString &Dialog, const TRefBookModes &Modes, const QString &Key)
{
    TRefBookDef d;
    d.Name = Name;
    d.ListCaption = List;
    d.DialogCaption = Dialog;
    // The books share one server method, so only the mode numbers tell the devices apart: meters
    // use 1 to 4, calculators 10 to 14, the sensors the twenties, thirties and forties.
    d.Method = QStringLiteral("Schetchik");
    d.Modes = Modes;
    d.AccessKey = Key;
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.SearchKey = TSearchKey::None;
    return d;
}

void RegisterMeterBook()
{
    // The modes are positional and not in rising order: 3 stands before 2, and the other books
    // here follow the same pattern. Sorting them would swap two server operations.
    TRefBookDef d = DeviceBook(QStringLiteral("TSchetForm"), QStringLiteral("Счетчики"), QStringLiteral("Прибор учета"),
                               {1, 3, 2, 4, QStringLiteral("cdsSpisok")}, QStringLiteral("Spravochnik_Schet"));
    // Bores, flows, lengths, pressure and losses are texts, sorted as texts.
    d.Columns = {{QStringLiteral("Марка"), 110, QStringLiteral("Marka")},
                 {QStringLiteral("Тип"), 100, QStringLiteral("Tip")},
                 {QStringLiteral("Межповерочный интервал, лет"), 90, QStringLiteral("PoverochInterval"), TRefColKind::Float},
                 {QStringLiteral("Тип преобразователя расхода"), 110, QStringLiteral("TipPreobr")},
                 {QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду) (от)"), 50, QStringLiteral("DiamMin")},
                 {QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду) (до)"), 50, QStringLiteral("DiamMax")},
                 {QStringLiteral("Диапазон измерений расхода, м3/ч (Gmin)"), 55, QStringLiteral("Gmin")},
                 {QStringLiteral("Диапазон измерений расхода, м3/ч (Gmax)"), 55, QStringLiteral("Gmax")},
                 {QStringLiteral("Длина прямых участков Ду (до)"), 50, QStringLiteral("DlinaDo")},
                 {QStringLiteral("Длина прямых участков Ду (после)"), 50, QStringLiteral("DlinaPosle")},
                 {QStringLiteral("Макс. рабочее давление теплоносителя"), 90, QStringLiteral("Pmax")},
                 {QStringLiteral("Диапазон температур теплоносителя, °C (tmin)"), 50, QStringLiteral("Tmin"), TRefColKind::Float},
                 {QStringLiteral("Диапазон температур теплоносителя, °C (tmax)"), 50, QStringLiteral("Tmax"), TRefColKind::Float},
                 {QStringLiteral("Потери давления, не более кПа"), 80, QStringLiteral("Poteri")}};
    // A band gives its first column, counted from 0, and the number of columns it spans. The first
    // one, 4 and 2, covers DiamMin and DiamMax, after Marka, Tip, PoverochInterval and TipPreobr
    // at 0 to 3. Inserting or moving a column means shifting these numbers as well.
    d.Bands = {{QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду)"), 4, 2, {QStringLiteral("от"), QStringLiteral("до")}},
               {QStringLiteral("Диапазон измерений расхода, м3/ч"), 6, 2, {QStringLiteral("Gmin"), QStringLiteral("Gmax")}},
               {QStringLiteral("Длина прямых участков Ду"), 8, 2, {QStringLiteral("до"), QStringLiteral("после")}},
               {QStringLiteral("Диапазон температур теплоносителя, °C"), 11, 2, {QStringLiteral("tmin"), QStringLiteral("tmax")}}};
    // The eleven number edits start with "0" and become "0" when emptied; the temperatures take
    // any key and are checked when saving, the texts keep the number filter.
    const auto text = [](const QString &c, const QString &f) { return MeterNumber(c, f, TRefFieldKind::Edit, TRefKeys::Number); };
    // The kinds follow the columns above: a value listed as Float is a Number here, and one listed
    // as text goes through text(), for example Gmin. DopInfo appears only in the dialog, not in
    // the list.
    d.Fields = {{QStringLiteral("Марка:"), QStringLiteral("Marka")},
                {QStringLiteral("Тип:"), QStringLiteral("Tip")},
                MeterNumber(QStringLiteral("Межповерочный интервал, лет:"), QStringLiteral("PoverochInterval"), TRefFieldKind::Number, TRefKeys::Number),
                {QStringLiteral("Тип преобразователя расхода:"), QStringLiteral("TipPreobr")},
                text(QStringLiteral("Макс. рабочее давление теплоносителя:"), QStringLiteral("Pmax")),
                text(QStringLiteral("Потери давления, не более кПа:"), QStringLiteral("Poteri")),
                text(QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду): от"), QStringLiteral("DiamMin")),
                text(QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду): до"), QStringLiteral("DiamMax")),
                text(QStringLiteral("Диапазоны измерений расхода, м3/ч: Gmin"), QStringLiteral("Gmin")),
                text(QStringLiteral("Диапазоны измерений расхода, м3/ч: Gmax"), QStringLiteral("Gmax")),
                text(QStringLiteral("Длина прямых участков Ду: до"), QStringLiteral("DlinaDo")),
                text(QStringLiteral("Длина прямых участков Ду: после"), QStringLiteral("DlinaPosle")),
                MeterNumber(QStringLiteral("Диапазон температур теплоносителя, °C: tmin"), QStringLiteral("Tmin"), TRefFieldKind::Number, TRefKeys::Any),
                MeterNumber(QStringLiteral("Диапазон температур теплоносителя, °C: tmax"), QStringLiteral("Tmax"), TRefFieldKind::Number, TRefKeys::Any),
                {QStringLiteral("Доп. инфо:"), QStringLiteral("DopInfo"), TRefFieldKind::Memo}};
    RegisterRefBook(d);
}

void RegisterCalcBook()
{
    // The modes repeat the meters' pattern one decade up, with 10 in place of 1: 10, 13, 12, 14.
    // RegisterSensorBook derives the same pattern from its Tens argument.
    TRefBookDef d = DeviceBook(QStringLiteral("Tspr_DatchikCalcsForm"), QStringLiteral("Вычислители"), QStringLiteral("Вычислитель"),
                               {10, 13, 12, 14, QStringLiteral("cdsSpisok")}, QStringLiteral("Spravochnik_DatchikCalcs"));
    // The list shows only the brand; the remaining values are seen in the dialog.
    d.Columns = {{QStringLiteral("Марка"), 240, QStringLiteral("Marka")}};
    // Fields are grouped by the page text they carry, so both texts are kept in constants: a
    // spelling that differed in one row would name another page.
    const QString data = QStringLiteral("Данные"), props = QStringLiteral("Характеристики");
    // Number fields start with "0" and the other kinds start empty. Unlike MeterNumber, this
    // leaves ZeroWhenEmptied and the key filter at their defaults.
    const auto field = [](const QString &c, const QString &f, TRefFieldKind k, const QString &page) {
        TRefField r{c, f, k};
        r.Page = page;
        if (k == TRefFieldKind::Number)
            r.Initial = QStringLiteral("0");
        return r;
    };
    // Short names for the three kinds used in the table below: measuring ranges are free text (t),
    // errors and service lives are numbers (n), and the long descriptions are memos (m).
    const TRefFieldKind t = TRefFieldKind::Edit, n = TRefFieldKind::Number, m = TRefFieldKind::Memo;
    // The memos make up the whole "Характеристики" page; the texts and numbers all go to "Данные".
    d.Fields = {field(QStringLiteral("Марка"), QStringLiteral("Marka"), t, data),
                field(QStringLiteral("Диапазон измерения: давление"), QStringLiteral("md_Presure"), t, data),
                field(QStringLiteral("Диапазон измерения: расход"), QStringLiteral("md_Rashod"), t, data),
                field(QStringLiteral("Диапазон измерения: температура"), QStringLiteral("md_Temp"), t, data),
                field(QStringLiteral("Диапазон измерения: разность температур"), QStringLiteral("md_DeltaTemp"), t, data),
                field(QStringLiteral("Диапазон измерения: объем"), QStringLiteral("md_Volume"), t, data),
                field(QStringLiteral("Диапазон измерения: время"), QStringLiteral("md_Time"), t, data),
                field(QStringLiteral("Погрешность расхода (относительная), %"), QStringLiteral("d_Rashod_O"), n, data),
                field(QStringLiteral("Погрешность давления (приведенная), %"), QStringLiteral("d_Rashod_N"), n, data),
                field(QStringLiteral("Погрешность температуры (абсолютная), °С"), QStringLiteral("d_Temper_A"), n, data),
                field(QStringLiteral("Погрешность разности температур (абсолютная), °С"), QStringLiteral("d_DeltaTemp_A"), n, data),
                field(QStringLiteral("Погрешность тепловой энергии (относительная), %"), QStringLiteral("d_QM_O"), n, data),
                field(QStringLiteral("Погрешность средних значений (относительная), %"), QStringLiteral("d_Temper_O"), n, data),
                field(QStringLiteral("Погрешность объема (относительная), %"), QStringLiteral("d_Volume_O"), n, data),
                field(QStringLiteral("Погрешность времени (относительная), %"), QStringLiteral("d_Time_O"), n, data),
                field(QStringLiteral("Средний срок службы, год"), QStringLiteral("YearsWork"), n, data),
                field(QStringLiteral("Гарантийный срок эксплуатации, год"), QStringLiteral("YearsGarant"), n, data),
                field(QStringLiteral("Средняя наработка на отказ, час"), QStringLiteral("Hours"), n, data),
                field(QStringLiteral("Условия эксплуатации"), QStringLiteral("Ekspl"), m, props),
                field(QStringLiteral("Механические параметры"), QStringLiteral("MechParams"), m, props),
                field(QStringLiteral("Параметры электропитания"), QStringLiteral("ElectroParams"), m, props),
                field(QStringLiteral("Способы и протокол передачи данных"), QStringLiteral("DataOutput"), m, props),
                field(QStringLiteral("Конструкция"), QStringLiteral("Design"), m, props),
                field(QStringLiteral("Выходной сигнал"), QStringLiteral("OutSign"), m, props)};
    RegisterRefBook(d);
}

// The sensors' dialog fields: one table of captions, fields and kinds, marked per sensor kind.
struct TSensorField
{
    // Plain pointers to string literals, which live as long as the program, so the table owns
    // nothing. Caption is Cyrillic and Field plain Latin, and RegisterSensorBook converts them
    // differently for that reason.
    const char *Caption, *Field;
    // Says which sensor books get the field. RegisterSensorBook picks one of these through a
    // pointer to member, so a further sensor kind needs another bool here and a value for it in
    // each row.
    bool Temp, Flow, Pressure;
    TRefFieldKind Kind;
};
// The order of the rows is the order of the fields in each book. Rows marked for all three kinds,
// such as "Marka", appear everywhere; "Inert" (true, false, false) goes only to the temperature
// sensors, and "MinTemp" (false, true, true) to flow and pressure. This gives 13 fields for
// temperature, 16 for flow and 14 for pressure, so changing a shared row alters several dialogs at
// once.
const TSensorField kSensorFields[] = {
    {"Марка", "Marka", true, true, true, TRefFieldKind::Edit},
    {"Класс точности", "Class", true, true, true, TRefFieldKind::Edit},
    {"Показатель тепловой инерции, с", "Inert", true, false, false, TRefFieldKind::Number},
    {"Номинальный диаметр, мм", "NDiam", false, true, false, TRefFieldKind::Number},
    {"Наибольший измеряемый средний объемный расход жидкости, м3/ч", "Qv", false, true, false, TRefFieldKind::Number},
    {"Макс давление в трубопроводе, МПа", "MaxPres", false, true, false, TRefFieldKind::Number},
    {"Мин. длина прямолинейных участков до и после", "PipesLen", false, true, false, TRefFieldKind::Edit},
    {"Диапазон температуры жидкости, °С: от", "MinTemp", false, true, true, TRefFieldKind::Number},
    {"Диапазон температуры жидкости, °С: до", "MaxTemp", false, true, true, TRefFieldKind::Number},
    {"Выходной сигнал", "OutSign", true, false, true, TRefFieldKind::Edit},
    {"Степень защиты", "Defense", true, true, true, TRefFieldKind::Edit},
    {"Напряжение питания, В", "U", true, true, true, TRefFieldKind::Number},
    {"Потребляемая мощность, Вт", "Power", true, true, true, TRefFieldKind::Number},
    {"Погрешность измерения", "MeasDelta", true, true, true, TRefFieldKind::Memo},
    {"Диапазон измерения", "MeasRange", true, false, true, TRefFieldKind::Memo},
    {"Межповерочный интервал, год", "Poverka", true, true, true, TRefFieldKind::Number},
    {"Средняя наработка на отказ, час", "Hours", true, true, true, TRefFieldKind::Number},
    {"Гарантийный срок эксплуатации, год", "YearsGarant", true, true, true, TRefFieldKind::Number},
    {"Средний срок службы, год", "YearsWork", true, true, true, TRefFieldKind::Number},
};

// Builds one sensor book from the shared table. Tens is the first server mode of the book's
// decade, and Kind points to the flag of TSensorField that selects its fields.
void RegisterSensorBook(const QString &Name, const QString &List, const QString &Dialog, int Tens, const QString &Key,
                        bool TSensorField::*Kind)
{
    // With Tens 20 the modes become 20, 23, 22 and 24, in the same positions as in the other
    // device books.
    TRefBookDef d = DeviceBook(Name, List, Dialog, {Tens, Tens + 3, Tens + 2, Tens + 4, QStringLiteral("cdsSpisok")}, Key);
    d.Columns = {{QStringLiteral("Марка"), 240, QStringLiteral("Marka")}};
    for (const TSensorField &s : kSensorFields) {
        // Reads the flag Kind points to: with &TSensorField::Flow this is s.Flow, so "Inert" is
        // skipped and "NDiam" is kept.
        if (!(s.*Kind))
            continue;
        // The captions need fromUtf8, since fromLatin1 would turn each byte of a Cyrillic letter
        // into a character of its own.
        TRefField f{QString::fromUtf8(s.Caption), QString::fromLatin1(s.Field), s.Kind};
        // As in the calculators' book, only numbers start with "0"; texts and memos start empty.
        if (s.Kind == TRefFieldKind::Number)
            f.Initial = QStringLiteral("0");
        d.Fields << f;
    }
    RegisterRefBook(d);
}
} // namespace

// The one function here visible outside; the rest sits in the unnamed namespace.
void RegisterMeterBooks()
{
    RegisterMeterBook();
    RegisterCalcBook();
    // The decade and the flag must belong to the same sensor kind: 20 goes with Temp, 30 with Flow
    // and 40 with Pressure. A mixed pair would show one sensor's fields over another sensor's
    // server modes.
    RegisterSensorBook(QStringLiteral("Tspr_DatchikTempForm"), QStringLiteral("Датчики температуры"), QStringLiteral("Датчик температуры"),
                       20, QStringLiteral("Spravochnik_DatchikTemper"), &TSensorField::Temp);
    RegisterSensorBook(QStringLiteral("Tspr_DatchikRashodForm"), QStringLiteral("Датчики расхода"), QStringLiteral("Датчик расхода"),
                       30, QStringLiteral("Spravochnik_DatchikRashod"), &TSensorField::Flow);
    RegisterSensorBook(QStringLiteral("Tspr_DatchikPresureForm"), QStringLiteral("Датчики давления"), QStringLiteral("Датчик давления"),
                       40, QStringLiteral("Spravochnik_DatchikPresure"), &TSensorField::Pressure);
}
