/*
 * Describes two reference books as data: the contacts to be notified and the reasons for switching
 * shut-off valves. Each function fills a TRefBookDef with the server method, its modes, the access
 * key, the grid columns and the dialog fields, then hands it to RegisterRefBook. A column and a
 * field belong together by the dataset field they name, not by caption or position.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

namespace {
void RegisterDispOrgsBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TDispOrgsForm");
    d.ListCaption = QStringLiteral("Контакты для оповещения");
    d.DialogCaption = QStringLiteral("Редактирование записи");
    d.Method = QStringLiteral("DispOrgs");
    // The DispOrgs method takes a constant 0 between the id and the mode: Id 5 with mode 2 is
    // called as {5, 0, 2}. The reasons book sets no Args and keeps the default argument list.
    d.Args = [](int Id, int Mode) { return QVariantList{Id, 0, Mode}; };
    // The mode numbers go by position and differ between the books: 0, 1, 2, 4 here, but 0, 2, 1,
    // 3 for the reasons. The last item names the dataset.
    d.Modes = {0, 1, 2, 4, QStringLiteral("cdsSpisok")};
    d.AccessKey = QStringLiteral("Spravochnik_DispOrgs");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.DeleteButton = QStringLiteral("Удаление");
    // One list serves both the grid's code column and the dialog's choice, so a stored Sposob
    // reads the same in both. Its order is part of the stored data's meaning: moving a caption
    // changes what existing rows show.
    const QStringList methods{QStringLiteral("все"), QStringLiteral("голосовое сообщение"), QStringLiteral("факс"),
                              QStringLiteral("электронная почта"), QStringLiteral("смс")};
    d.Columns = {{QStringLiteral("Организация"), 160, QStringLiteral("Caption")},
                 {QStringLiteral("Контактное лицо"), 130, QStringLiteral("FIO")},
                 {QStringLiteral("Должность"), 110, QStringLiteral("Status")},
                 {QStringLiteral("Телефон"), 110, QStringLiteral("GPhones")},
                 {QStringLiteral("Мобильный"), 110, QStringLiteral("MPhones")},
                 {QStringLiteral("Факс"), 100, QStringLiteral("Faxes")},
                 {QStringLiteral("Почта"), 120, QStringLiteral("Mailes")},
                 {QStringLiteral("Способ оповещения"), 110, QStringLiteral("Sposob"), TRefColKind::Code, methods},
                 {QStringLiteral("Обязательный"), 80, QStringLiteral("IsAlways"), TRefColKind::Mark}};
    d.Fields = {{QStringLiteral("Организация"), QStringLiteral("Caption")},
                {QStringLiteral("Контактное лицо"), QStringLiteral("FIO")},
                {QStringLiteral("Должность"), QStringLiteral("Status")},
                {QStringLiteral("Способ оповещения"), QStringLiteral("Sposob"), TRefFieldKind::Choice, methods},
                {QStringLiteral("обязательный"), QStringLiteral("IsAlways"), TRefFieldKind::Check},
                {QStringLiteral("Городской телефон"), QStringLiteral("GPhones"), TRefFieldKind::ListMemo},
                {QStringLiteral("Мобильный номер"), QStringLiteral("MPhones"), TRefFieldKind::ListMemo},
                {QStringLiteral("Факс"), QStringLiteral("Faxes"), TRefFieldKind::ListMemo},
                {QStringLiteral("Электронная почта"), QStringLiteral("Mailes"), TRefFieldKind::ListMemo}};
    RegisterRefBook(d);
}

void RegisterReasonsBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TArmSwitchReasonsForm");
    d.ListCaption = QStringLiteral("Причины переключения запорной арматуры");
    d.DialogCaption = QStringLiteral("Редактирование текущей записи");
    d.Method = QStringLiteral("ArmSwitchReasons");
    d.Modes = {0, 2, 1, 3, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_ArmSwitchesReasons");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.DeleteButton = QStringLiteral("Удаление");
    // The text for a reason that the journal still uses and that therefore stays.
    d.DeleteRefusedMessage = QStringLiteral("Данная запись используется в журнале!");
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения!");
    d.Columns = {{QStringLiteral("Наименование"), 240, QStringLiteral("Caption")},
                 {QStringLiteral("Примечание"), 240, QStringLiteral("DopInfo")}};
    // Built apart from the list below because it needs a message for a blank name; the note has
    // none and may stay empty.
    TRefField name{QStringLiteral("Название"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Не указано название причины!");
    d.Fields = {name, {QStringLiteral("Примечание"), QStringLiteral("DopInfo")}};
    RegisterRefBook(d);
}
} // namespace

// The only way in from outside, since both functions above are local to this file.
void RegisterDispOrgsReasonsBooks()
{
    RegisterDispOrgsBook();
    RegisterReasonsBook();
}
