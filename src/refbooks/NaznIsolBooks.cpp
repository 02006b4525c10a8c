/*
 * Defines two unrelated reference books, the purposes and the insulation types, and registers both
 * through RegisterNaznIsolBooks. Each is only a description: server method and modes, list
 * columns, dialog fields and the messages shown when a required or numeric value is not
 * acceptable.
 */
#include "platform/ClientDataSet.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

namespace {
void RegisterNaznBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TNaznForm");
    d.ListCaption = QStringLiteral("Список назначений");
    d.DialogCaption = QStringLiteral("Список назначений - Редактирование");
    d.Method = QStringLiteral("Nazn");
    // The fourth mode is 5 here, not 4 as in the meter books, and mode 6 serves the category
    // lookup below, so these numbers cannot be copied between books.
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_Nazn");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Cap")},
                 {QStringLiteral("Примечание"), 200, QStringLiteral("DopInfo")},
                 {QStringLiteral("Цвет"), 50, QStringLiteral("Color"), TRefColKind::Colour}};
    // The categories come from Nazn mode 6; saving needs one (without one the server gave none).
    TRefField type{QStringLiteral("Категория"), QStringLiteral("Tip"), TRefFieldKind::Lookup};
    // The lookup calls the book's own server method; the 6 in Args is the mode that lists the
    // categories.
    type.Lookup.Method = QStringLiteral("Nazn");
    type.Lookup.Args = {0, 6};
    type.RequiredMessage = QStringLiteral("Не выбрана категория (поле \"Категория\")!");
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Cap")},
                type,
                {QStringLiteral("Цвет"), QStringLiteral("Color"), TRefFieldKind::Colour},
                {QStringLiteral("Примечание"), QStringLiteral("DopInfo")}};
    RegisterRefBook(d);
}

void RegisterIsolBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TIsolForm");
    d.ListCaption = QStringLiteral("Типы изоляционных покрытий");
    d.DialogCaption = QStringLiteral("Тип изоляции - Редактирование");
    d.Method = QStringLiteral("Isolations");
    // This book names a second dataset after the main one, which the purposes' book leaves out.
    d.Modes = {0, 101, 102, 104, QStringLiteral("cdsSpisok"), QStringLiteral("cdsIst_Spisok")};
    d.AccessKey = QStringLiteral("Spravochnik_Isolation");
    d.SearchKey = TSearchKey::None;
    // The three texts of the K_325 column must stay in the same order as the choices of the K_325
    // field below, or list and dialog would give one stored code different names.
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Cap")},
                 {QStringLiteral("Коэфф. теплопроводности"), 110, QStringLiteral("Koef"), TRefColKind::Float},
                 {QStringLiteral("Классификатор для приказа №325"), 150, QStringLiteral("K_325"), TRefColKind::Code,
                  {QStringLiteral("Не определен"), QStringLiteral("Пенополиуретан"), QStringLiteral("Полимербетон")}},
                 {QStringLiteral("Примечание"), 160, QStringLiteral("Prim")}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Cap")};
    name.RequiredMessage = QStringLiteral("Не указано наименование!");
    // The coefficient is a Number with its own message, while the name is guarded by
    // RequiredMessage.
    TRefField koef{QStringLiteral("Коэф. т/провод-ти"), QStringLiteral("Koef"), TRefFieldKind::Number};
    koef.NumberMessage = QStringLiteral("Некорректное значение коэф-та теплопроводности!");
    d.Fields = {name,
                koef,
                {QStringLiteral("Классификатор для приказа №325"), QStringLiteral("K_325"), TRefFieldKind::Choice,
                 {QStringLiteral("не определен"), QStringLiteral("пенополиуретан"), QStringLiteral("полимербетон")}},
                {QStringLiteral("Примечание"), QStringLiteral("Prim")}};
    RegisterRefBook(d);
}
} // namespace

void RegisterNaznIsolBooks()
{
    RegisterNaznBook();
    RegisterIsolBook();
}
