/*
 * Describes and registers two reference books, one for water heaters and one for fuels, as data
 * rather than as window classes. NumbersBook builds the shared shape: a name, a coded kind, a run
 * of numeric fields from a TNumberDef table and a closing note. The two register functions supply
 * the captions, method name, access key, kinds and table, and hand the result to RegisterRefBook.
 * RegisterHeaterFuelBooks is the entry point outside the unnamed namespace.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

namespace {
// One numeric field of a book. Listed gives it a list column besides its dialog input; Filtered
// picks the number key filter for that input, otherwise TRefKeys::Any applies.
struct TNumberDef
{
    // Captions are decoded as UTF-8 and Field as Latin-1, so Russian text belongs in the captions
    // alone and field names stay plain ASCII.
    const char *ListCaption, *DialogCaption, *Field;
    bool Listed, Filtered;
};

// A list-and-dialog book of numbers: name, a kind by code, the numbers, a note.
TRefBookDef NumbersBook(const QString &Name, const QString &List, const QString &Dialog, const QString &Method, const QString &Key,
                        const QString &KindCaption, const QStringList &Kinds, std::initializer_list<TNumberDef> Numbers)
{
    TRefBookDef d;
    d.Name = Name;
    d.ListCaption = List;
    d.DialogCaption = Dialog;
    d.Method = Method;
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsDop")};
    d.AccessKey = Key;
    d.KeepOpen = true;
    d.SearchKey = TSearchKey::None;
    // The column and the dialog choice below get the same Kinds list, so the names of the kinds
    // cannot drift apart between list and dialog.
    TRefColumn kind{QStringLiteral("Тип"), 110, QStringLiteral("Tip"), TRefColKind::Code, Kinds};
    kind.ByCode = true;
    d.Columns = {{QStringLiteral("Наименование"), 180, QStringLiteral("Caption")}, kind};
    TRefField tip{KindCaption, QStringLiteral("Tip"), TRefFieldKind::Choice, Kinds};
    tip.FirstWhenUnknown = true;
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")}, tip};
    // Table order becomes the order of both columns and fields. An unlisted number skips the
    // columns but still gets its dialog field.
    for (const TNumberDef &n : Numbers) {
        if (n.Listed)
            d.Columns << TRefColumn{QString::fromUtf8(n.ListCaption), 90, QString::fromLatin1(n.Field), TRefColKind::Float};
        TRefField f{QString::fromUtf8(n.DialogCaption), QString::fromLatin1(n.Field), TRefFieldKind::Number};
        f.Keys = n.Filtered ? TRefKeys::Number : TRefKeys::Any;
        d.Fields << f;
    }
    // Appended after the loop, so the note stays the last field however many numbers the table
    // holds.
    d.Fields << TRefField{QStringLiteral("Примечание"), QStringLiteral("DopInfo"), TRefFieldKind::Memo};
    return d;
}

void RegisterHeaterBook()
{
    // The number filter stands on the two pressures only; the other numbers are checked when saving.
    RegisterRefBook(NumbersBook(
        QStringLiteral("Tspr_VodopodogrevForm"), QStringLiteral("Водоподогреватели"), QStringLiteral("Водоподогреватель"),
        QStringLiteral("Vodopodogrev"), QStringLiteral("Spravochnik_Vodopodogrev"), QStringLiteral("Тип присоединения"),
        {QStringLiteral("пластинчатый"), QStringLiteral("кожухотрубчатый")},
        {{"Диаметр соединений, мм", "Диаметр соединений, мм", "DiamS", true, false},
         {"Диаметр кожуха, мм/Длина секции, м", "Диаметр кожуха, мм/Длина секции, м", "Diam", true, false},
         {"Масса нетто, кг", "Масса нетто, кг", "Massa", true, false},
         {"Давление макс, бар", "Максимальное давление, бар", "Hmax", true, true},
         {"Расчетное давление, бар", "Расчетное давление, бар", "Hr", true, true},
         {"Температура мин, °С", "Минимальная температура, °С ", "Tmin", true, false},
         {"Температура макс, °С", "Максимальная температура, °С ", "Tmax", true, false},
         {"Площадь теплообмена, м2", "Площадь теплообмена, м2", "S", true, false},
         {"Тепловая нагрузка, мКал", "Тепловая нагрузка, МКал", "Q", true, false},
         {"Объемый расход жидкости, м³/час", "Объемый расход жидкости, м³/час", "G", true, false}}));
}

// The last four numbers are dialog-only, hence their empty list captions: the book gets 2 + 6 = 8
// columns but 2 + 10 + 1 = 13 fields.
void RegisterFuelBook()
{
    RegisterRefBook(NumbersBook(
        QStringLiteral("Tspr_ToplivoForm"), QStringLiteral("Топливо"), QStringLiteral("Топливо"), QStringLiteral("Toplivo"),
        QStringLiteral("Spravochnik_Toplivo"), QStringLiteral("Тип"), {QStringLiteral("Мазут"), QStringLiteral("Уголь"), QStringLiteral("Газ")},
        {{"Теплота сгорания исп. натур-го топлива, Ккал/кг", "Теплота сгорания используемого натурального топлива, ккал/кг", "Qr", true, true},
         {"Конечная температура для слива мазута, °С", "Конечная температура для слива мазута, °С ", "Tk_sliv", true, true},
         {"Температура хранения, °С", "Температура хранения, °С ", "T_hran", true, true},
         {"Время слива в тепловое время года, ч", "Время слива в тепловое время года, ч", "R_teplo", true, true},
         {"Время слива в холодное время года, ч", "Время слива в холодное время года, ч", "R_holod", true, true},
         {"Плотность, кг/м3", "Плотность, кг/м3", "Plot", true, true},
         {"", "Удельный расход пара на распыливание, кг/кг мазута", "Qmr", false, true},
         {"", "Удельный расход пара на подогрев мазута, кг/т: паровые", "Qmp_par", false, true},
         {"", "Удельный расход пара на подогрев мазута, кг/т: паромеханические", "Qmp_meh", false, true},
         {"", "Удельный расход пара на подогрев мазута, кг/т: воздушные", "Qmp_voz", false, true}}));
}
} // namespace

void RegisterHeaterFuelBooks()
{
    RegisterHeaterBook();
    RegisterFuelBook();
}
