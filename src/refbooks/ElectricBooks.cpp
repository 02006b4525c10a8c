// The electric dictionaries: voltage classes, consumer types, meters, installation places and
// calculation methods of metering points, switching device, drive and transformer types, wire, cable, duct-pipe and coupling brands (one preset of the family), and the twin
// books of repair and maintenance kinds of substations and lines.
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "platform/ClientDataSet.h"

namespace {
// The conventions the electric books share: cdsDop, delete asks only with a focused row, the
// list fills and then attaches the search, Ctrl+H from every control, "Ошибка сохранения!".
TRefBookDef ElectricBook(const char *Name, const char *List, const char *Dialog, const char *Method, const char *Key, int Base)
{
    // Only a starting point: the callers add columns and fields, override what differs and then
    // register the result themselves.
    TRefBookDef d;
    d.Name = QString::fromLatin1(Name);
    // Captions hold Cyrillic text as UTF-8, which fromLatin1 would garble; it is used just for the
    // plain ASCII names.
    d.ListCaption = QString::fromUtf8(List);
    d.DialogCaption = QString::fromUtf8(Dialog);
    d.Method = QString::fromLatin1(Method);
    // Four modes counted from Base, with the second and third crossed: Base 20 gives 20, 22, 21,
    // 23. The base keeps books on one server method apart: EL_PriborUchet serves bases 0 to 50 in
    // tens, Kabeli 0, 10 and 20. A new book on either method needs a range that none of these use.
    d.Modes = {Base, Base + 2, Base + 1, Base + 3, QStringLiteral("cdsDop")};
    d.AccessKey = QString::fromLatin1(Key);
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.SearchKey = TSearchKey::Window;
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения!");
    d.EditHint = QStringLiteral("Редактировать выбранную запись");
    d.DeleteHint = QStringLiteral("Удалить выбранную запись");
    return d;
}

// Bound to DopInfo whatever the caption, so a dataset without that field cannot use it.
TRefField ElMemo(const char *Caption = "Описание")
{
    return {QString::fromUtf8(Caption), QStringLiteral("DopInfo"), TRefFieldKind::Memo};
}

// Beside is passed as true by the cable book alone, for the second field of each pair there.
TRefField ElNumber(const char *Caption, const char *Field, bool Beside = false)
{
    TRefField f{QString::fromUtf8(Caption), QString::fromLatin1(Field), TRefFieldKind::Number};
    f.Beside = Beside;
    return f;
}

// Carries no code list; a Code column gets its Codes assigned afterwards, as the meters do.
TRefColumn ElCol(const char *Caption, int Width, const char *Field, TRefColKind Kind = TRefColKind::Text)
{
    return {QString::fromUtf8(Caption), Width, QString::fromLatin1(Field), Kind};
}

void RegisterUClasses()
{
    TRefBookDef d = ElectricBook("TElectricUClassesForm", "Классы напряжения", "Класс напряжения", "EL_UClasses", "Spravochnik_UClasses", 0);
    // The column and the edit of one value have matching kinds, here and in the books below: Float
    // with Number, Integer with Digits, Colour with Colour.
    d.Columns = {ElCol("Напряжение, кВ", 489, "U", TRefColKind::Float), ElCol("Цвет", 80, "Color", TRefColKind::Colour)};
    d.Fields = {ElNumber("Напряжение, кВ", "U"), {QStringLiteral("Цвет"), QStringLiteral("Color"), TRefFieldKind::Colour}};
    RegisterRefBook(d);
}

void RegisterPotrTypes()
{
    TRefBookDef d = ElectricBook("TElectricPotrTypesForm", "Типы потребителей", "Тип потребителя", "PotrElectroTypes",
                                 "Spravochnik_ElectroPotr", 0);
    TRefColumn shem = ElCol("Схема замещения", 200, "SchemaTip");
    // Works out the text itself, because a scheme may be unset. A missing or null field counts as
    // -1, and so does not pass for 0, the serial scheme; anything but 0 and 1 reads "Не задана".
    shem.Value = [](TClientDataSet &Row) {
        TField *f = Row.FindField(QStringLiteral("SchemaTip"));
        const int tip = f && !f->IsNull() ? f->AsInteger() : -1;
        return QVariant(tip == 0 ? QStringLiteral("Последовательная") : tip == 1 ? QStringLiteral("Параллельная") : QStringLiteral("Не задана"));
    };
    d.Columns = {ElCol("Наименование", 253, "Caption"), shem, ElCol("Описание", 250, "DopInfo")};
    // The choices stand in the order of the codes tested above: serial 0, parallel 1. Swapping
    // them would make the dialog store the opposite of what the grid shows.
    TRefField scheme{QStringLiteral("Схема замещения"), QStringLiteral("SchemaTip"), TRefFieldKind::Choice,
                     {QStringLiteral("последовательная"), QStringLiteral("параллельная")}};
    // With nothing chosen -1 is stored, which the column shows as "Не задана".
    scheme.NoneWritesMinusOne = true;
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")}, scheme, ElMemo()};
    RegisterRefBook(d);
}

void RegisterPriborMethods()
{
    // Shares its server method with the meters and places but is not built by MeteringBook. The
    // four texts below repeat the ones set there, so a change to them has to be made in both. The
    // name has no message for a blank.
    TRefBookDef d = ElectricBook("TElectricPriborMethodsForm", "Методы расчета узлов учета", "Метод расчета", "EL_PriborUchet",
                                 "Spravochnik_ELPribor_Method", 20);
    d.DeleteButton = QStringLiteral("Удаление");
    d.EditHint = QStringLiteral("Редактировать текущую запись");
    d.DeleteHint = QStringLiteral("Удалить текущую запись");
    d.DeleteRefusedMessage = QStringLiteral("Данная запись используется!");
    d.Columns = {ElCol("Наименование", 311, "Caption"), ElCol("Примечание", 300, "DopInfo")};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")}, ElMemo()};
    RegisterRefBook(d);
}

// Meters and installation places: "Удаление", no double click, nothing without a focused row, a
// row still in use stays ("Данная запись используется!"), else the list is read again.
TRefBookDef MeteringBook(const char *Name, const char *List, const char *Dialog, const char *Key, int Base)
{
    // Comes first, since the lines below replace the hints that ElectricBook has just set.
    TRefBookDef d = ElectricBook(Name, List, Dialog, "EL_PriborUchet", Key, Base);
    d.DeleteButton = QStringLiteral("Удаление");
    d.EditHint = QStringLiteral("Редактировать текущую запись");
    d.DeleteHint = QStringLiteral("Удалить текущую запись");
    d.DeleteRefusedMessage = QStringLiteral("Данная запись используется!");
    return d;
}

const char *const kBlankName = "Не задано наименование!";

// The caption may vary, as with "Марка" for the meters, but the dataset field is Caption in each
// case. A book whose name may stay blank writes the plain field instead.
TRefField NameField(const char *Caption = "Наименование")
{
    TRefField f{QString::fromUtf8(Caption), QStringLiteral("Caption")};
    f.RequiredMessage = QString::fromUtf8(kBlankName);
    return f;
}

void RegisterPribors()
{
    TRefBookDef d = MeteringBook("TsElectricPriborsForm", "Приборы учета ЭЭ", "Прибор учета", "Spravochnik_ELPribor", 0);
    TRefColumn koef = ElCol("Коэффициент трансформации", 110, "Koef", TRefColKind::Float);
    TRefColumn tip = ElCol("Тип включения", 140, "TipSwitch", TRefColKind::Code);
    // The same order as the dialog's choice below, which words it differently: 0 is a direct
    // connection, 1 one through transformers.
    tip.Codes = {QStringLiteral("Прямое"), QStringLiteral("Через трансформаторы")};
    d.Columns = {ElCol("Марка", 150, "Caption"),   ElCol("Производитель", 150, "Producer"),
                 ElCol("АСКУЭ", 50, "ASCUE", TRefColKind::Mark), koef, tip,
                 ElCol("Класс точности", 90, "ClassToch"), ElCol("Примечание", 200, "DopInfo")};
    TRefField k = ElNumber("Коэф. трансформации", "Koef");
    // A new meter starts with 0, and an emptied edit counts as 0 as well, so the message below is
    // left for texts that are not numbers.
    k.Initial = QStringLiteral("0");
    k.ZeroWhenEmptied = true;
    k.NumberMessage = QStringLiteral("Некорректное значение коэффициента!");
    TRefField ascue{QStringLiteral("АСКУЭ"), QStringLiteral("ASCUE"), TRefFieldKind::Check};
    TRefField sw{QStringLiteral("Тип включения"), QStringLiteral("TipSwitch"), TRefFieldKind::Choice,
                 {QStringLiteral("прямое"), QStringLiteral("трансформаторы")}};
    // No choice is stored as -1, which is neither of the two codes.
    sw.NoneWritesMinusOne = true;
    d.Fields = {NameField("Марка"), {QStringLiteral("Производитель"), QStringLiteral("Producer")}, k, ascue, sw,
                {QStringLiteral("Класс точности"), QStringLiteral("ClassToch")}, ElMemo()};
    RegisterRefBook(d);
}

void RegisterPriborPlaces()
{
    // Base 10 makes the modes 10, 12, 11, 13 of the method that the meters call with 0, 2, 1, 3.
    TRefBookDef d = MeteringBook("TElectricPriborPlacesForm", "Места установки узлов учета", "Место установки",
                                 "Spravochnik_ELPribor_Place", 10);
    d.Columns = {ElCol("Наименование", 311, "Caption"), ElCol("Примечание", 300, "DopInfo")};
    d.Fields = {NameField(), ElMemo()};
    RegisterRefBook(d);
}

// Switching device, drive and transformer types: a double click edits, a row without a name is
// not edited, a blank name is not stored.
void RegisterNamedType(const char *Name, const char *List, const char *Dialog, const char *Key, int Base, bool RemovesRow)
{
    // One body for three books that differ in their texts, access key, base and RemovesRow; a
    // change here reaches all of them.
    TRefBookDef d = ElectricBook(Name, List, Dialog, "EL_PriborUchet", Key, Base);
    d.DblClickEdits = true;
    // Goes with the message on the next line, shown when the row has no name to edit by.
    d.EditNeedsCaption = true;
    d.EditRefusedMessage = QStringLiteral("Не выбрана редактируемая запись!");
    // True for the switching devices and their drives, whose deleted row is taken out of the grid
    // by itself; the transformer types pass false.
    d.DeleteRemovesNode = RemovesRow;
    d.Columns = {ElCol("Наименование", 311, "Caption"), ElCol("Примечание", 300, "DopInfo")};
    d.Fields = {NameField(), ElMemo()};
    RegisterRefBook(d);
}

void RegisterProvoda()
{
    // Has a server method of its own, so base 0 collides with no other book.
    TRefBookDef d = ElectricBook("TElectricProvodaForm", "Марки проводов", "Марка провода", "Provoda", "Spravochnik_Provoda", 0);
    // The number of cores and the permissible load are whole numbers in the grid and take digits
    // only in the dialog; section, diameter and resistance may have a fraction.
    d.Columns = {ElCol("Марка", 145, "Caption"),
                 ElCol("Сечение, мм2", 70, "S", TRefColKind::Float),
                 ElCol("Диаметр, мм", 70, "D", TRefColKind::Float),
                 ElCol("Число жил", 70, "Gilu", TRefColKind::Integer),
                 ElCol("Сопротивление при 20 °С, Ом/км", 110, "Ro", TRefColKind::Float),
                 ElCol("Допускаемая длительная нагрузка при 25 °С, А", 150, "I", TRefColKind::Integer),
                 ElCol("Описание", 200, "DopInfo")};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")},
                ElNumber("Сечение, мм2", "S"),
                ElNumber("Диаметр, мм", "D"),
                {QStringLiteral("Число жил"), QStringLiteral("Gilu"), TRefFieldKind::Digits},
                ElNumber("Сопротивление при 20 °С, Ом/км", "Ro"),
                {QStringLiteral("Доп-ая длительная нагр. при 25 °С, А "), QStringLiteral("I"), TRefFieldKind::Digits},
                ElMemo()};
    RegisterRefBook(d);
}

void RegisterKabeli()
{
    TRefBookDef d = ElectricBook("TElectricKabeliForm", "Марки кабелей", "Марка кабеля", "Kabeli", "Spravochnik_Kabeli", 0);
    // These three are followed by the twelve doubles from the table. DopInfo is not among the
    // columns, so a cable's description is seen only in the dialog.
    d.Columns = {ElCol("Марка", 165, "Caption"),
                 ElCol("Кол-во жил", 70, "Gilu", TRefColKind::Integer),
                 ElCol("Номинальное напряжение, кВ", 90, "Un", TRefColKind::Integer)};
    // The doubles, captions in Latin letters.
    const char *const doubles[][2] = {{"Fn, мм2", "Fn"},     {"Ff, мм2", "Ff"},       {"Td, °С", "Td"},        {"Tm, °С", "Tm"},
                                      {"IdTr, A", "IdTr"},   {"IdV, A", "IdV"},       {"Rf, Ом/км", "Rf"},     {"Xf, Ом/км", "Xf"},
                                      {"Ro, Ом/км", "Ro"},   {"Xo, Ом/км", "Xo"},     {"Vc, мкСм/км", "Vc"},   {"Ic, A/км", "Ic"}};
    // Each pair is a caption and its field. The width test compares the text of the field name,
    // not the pointers, and makes just the last column, Ic, 60 wide instead of 70.
    for (const auto &c : doubles)
        d.Columns << ElCol(c[0], QLatin1String(c[1]) == QLatin1String("Ic") ? 60 : 70, c[1], TRefColKind::Float);
    // The dialog has its own captions and order: Ff comes before Fn here and after it in the grid.
    // What ties an edit to its column is the field name, so "Fн, мм2" and "Fn, мм2" are both Fn.
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")},
                {QStringLiteral("Номинальное напряжение, кВ"), QStringLiteral("Un"), TRefFieldKind::Digits},
                ElNumber("Fф, мм2", "Ff"),
                {QStringLiteral("Число жил"), QStringLiteral("Gilu"), TRefFieldKind::Digits},
                ElNumber("Fн, мм2", "Fn", true),
                ElNumber("Tд, °С", "Td"),
                ElNumber("Tм, °С", "Tm", true),
                ElNumber("IдTр, A", "IdTr"),
                ElNumber("IдВ, A", "IdV", true),
                ElNumber("Rф, Ом/км", "Rf"),
                ElNumber("Хф, Ом/км", "Xf", true),
                ElNumber("Rо, Ом/км", "Ro"),
                ElNumber("Хо, Ом/км", "Xo", true),
                ElNumber("Вс, мкСм/км", "Vc"),
                ElNumber("Ic, А/км", "Ic", true),
                ElMemo()};
    RegisterRefBook(d);
}

void RegisterTrubu()
{
    // Pipes go through the cable method Kabeli with modes 10, 12, 11, 13; the access key is their
    // own.
    TRefBookDef d = ElectricBook("TElectricTrubuForm", "Марки труб", "Марка трубы", "Kabeli", "Spravochnik_Trubu", 10);
    d.Columns = {ElCol("Марка", 214, "Caption"), ElCol("Материал", 170, "Material"), ElCol("Диаметр, мм", 100, "Diam", TRefColKind::Float),
                 ElCol("Примечание", 250, "DopInfo")};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")},
                {QStringLiteral("Материал"), QStringLiteral("Material")},
                ElNumber("Диаметр, мм", "Diam"),
                ElMemo()};
    RegisterRefBook(d);
}

void RegisterMuftu()
{
    // The third book on Kabeli, with modes 20, 22, 21, 23.
    TRefBookDef d = ElectricBook("TElectricMuftuForm", "Марки муфт", "Марка муфты", "Kabeli", "Spravochnik_Muftu", 20);
    d.Columns = {ElCol("Марка", 271, "Caption"), ElCol("Примечание", 300, "DopInfo")};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Caption")}, ElMemo()};
    RegisterRefBook(d);
}

// Repair and maintenance kinds: EL_Passp_Remonts(Id, Filter, Mode), the lists of both types.
void RegisterRemonts(const char *Name, const char *List, const char *Dialog, const char *Key, int Base)
{
    // Starts from a bare TRefBookDef, not from ElectricBook, so the search settings and the save
    // message stay at their defaults and changes to ElectricBook do not reach these two books.
    TRefBookDef d;
    d.Name = QString::fromLatin1(Name);
    d.ListCaption = QString::fromUtf8(List);
    d.DialogCaption = QString::fromUtf8(Dialog);
    d.Method = QStringLiteral("EL_Passp_Remonts");
    // The list mode asks for both types with filter -1, the other modes pass 0: with Base 30, mode
    // 31 gives {Id, -1, 31} and mode 33 gives {Id, 0, 33}. Base is captured by value because the
    // function is called long after this one has returned.
    d.Args = [Base](int Id, int Mode) { return QVariantList{Id, Mode == Base + 1 ? -1 : 0, Mode}; };
    // Unlike ElectricBook, counting starts at Base + 1 and skips Base + 4: Base 30 gives 31, 33,
    // 32, 35. The first number must stay the one that Args tests for.
    d.Modes = {Base + 1, Base + 3, Base + 2, Base + 5, QStringLiteral("cdsDop")};
    d.AccessKey = QString::fromLatin1(Key);
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.AddHint = d.EditHint = d.DeleteHint = QString();
    const QStringList types{QStringLiteral("Ремонт"), QStringLiteral("Техобслуживание")};
    // The type is kept in one byte.
    TRefColumn tip{QStringLiteral("Тип"), 180, QStringLiteral("Tip"), TRefColKind::Code, types};
    tip.ByCode = true;
    // Cuts the number to its low byte, so an unset type stored as -1 comes out as 255, whether the
    // server returns -1 or 255. Either way it matches neither caption, while 0 and 1 pass
    // unchanged.
    tip.Value = [](TClientDataSet &Row) { return QVariant(int(quint8(Row.FieldByName(QStringLiteral("Tip")).AsInteger()))); };
    d.Columns = {ElCol("Наименование", 547, "Cap"), tip};
    TRefField type{QStringLiteral("Тип"), QStringLiteral("Tip"), TRefFieldKind::Choice, types};
    type.NoneWritesMinusOne = true;
    // The name is in the field Cap here, not Caption, so NameField does not fit.
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Cap")}, type};
    RegisterRefBook(d);
}
} // namespace

// Makes fourteen books known by name; the functions above are local to this file, so a new one has
// to be called from here to be registered at all.
void RegisterElectricBooks()
{
    RegisterUClasses();
    RegisterPotrTypes();
    RegisterPriborMethods();
    RegisterPribors();
    RegisterPriborPlaces();
    // The number is the base within EL_PriborUchet, following 0, 10 and 20 of the three books
    // before; the flag is RemovesRow.
    RegisterNamedType("TElectricCommAppForm", "Типы коммутационных аппаратов", "Тип коммутационного аппарата",
                      "Spravochnik_ComAppTypes", 30, true);
    RegisterNamedType("TElectricCommAppPrivodsForm", "Типы приводов коммутационных аппаратов", "Тип привода коммутационного аппарата",
                      "Spravochnik_ComPrivods", 40, true);
    RegisterNamedType("TElectricTransfTypesForm", "Типы трансформаторов", "Тип трансформатора", "Spravochnik_Transformators", 50, false);
    RegisterProvoda();
    RegisterKabeli();
    RegisterTrubu();
    RegisterMuftu();
    // Both books call EL_Passp_Remonts; bases 0 and 30 separate substations (modes 1, 3, 2, 5)
    // from lines (31, 33, 32, 35), and each has its own access key.
    RegisterRemonts("TEL_TP_RemontsForm", "Виды ремонта и техобслуживания трансформаторных подстанций", "Ремонт",
                    "Spravochnik_TP_Remonts", 0);
    RegisterRemonts("TEL_ELine_RemontsForm", "Виды ремонта и техобслуживания электролиний", "Ремонт/ТО", "Spravochnik_ELine_Remonts", 30);
}
