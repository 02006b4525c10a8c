/*
 * Describes the reference book of responsible persons as data, from captions and server modes to
 * columns and dialog fields, and hands it to RegisterRefBook.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

void RegisterOtvetBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TOtvetForm");
    d.ListCaption = QStringLiteral("Список ответственных лиц");
    d.DialogCaption = QStringLiteral("Редактирование текущей записи");
    d.Method = QStringLiteral("Otvet");
    d.Modes = {0, 1, 2, 4, QStringLiteral("cdsSpisok")};
    // Variant 111 works with modes 100 higher than the ordinary ones and with its own dataset,
    // cdsIst_Spisok in place of cdsSpisok.
    d.Variants.insert(111, {100, 101, 102, 104, QStringLiteral("cdsIst_Spisok")});
    d.AccessKey = QStringLiteral("Spravochnik_Otvet");
    d.DeleteButton = QStringLiteral("Удаление");
    d.Columns = {{QStringLiteral("Фамилия, имя, отчество"), 180, QStringLiteral("FIO")},
                 {QStringLiteral("Должность"), 120, QStringLiteral("Dolzhnost")},
                 {QStringLiteral("Адрес"), 120, QStringLiteral("Adres")},
                 {QStringLiteral("Телефон"), 120, QStringLiteral("Phone")},
                 {QStringLiteral("Примечание"), 180, QStringLiteral("DopInfo")}};
    // The dialog edits the same five dataset fields that the columns show, so a renamed field has
    // to change in both lists.
    d.Fields = {{QStringLiteral("Фамилия, имя, отчество"), QStringLiteral("FIO")},
                {QStringLiteral("Должность"), QStringLiteral("Dolzhnost")},
                {QStringLiteral("Адрес"), QStringLiteral("Adres")},
                {QStringLiteral("Телефон"), QStringLiteral("Phone")},
                {QStringLiteral("Примечание"), QStringLiteral("DopInfo")}};
    RegisterRefBook(d);
}
