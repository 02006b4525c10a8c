/*
 * Defines the reference books of network types and of heat chamber types, and supplies the names
 * of the base networks. NetworkBaseName turns a stored base number into text for the list column,
 * for the dialog's choices and for the material dialog's network list. The network types also
 * carry hooks that keep NetworksManadger in step with the book after a save or a delete; the
 * chamber types need none.
 */
#include "model/NetworksManadger.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

QString NetworkBaseName(int IdBase)
{
    // The position in this list is the stored IdBase, so reordering the names would relabel
    // existing networks.
    static const QStringList names{QStringLiteral("Центральное отопление"), QStringLiteral("Горячее водоснабжение"),
                                   QStringLiteral("Холодное водоснабжение"), QStringLiteral("Водоотведение"),
                                   QStringLiteral("Отходы"), QStringLiteral("Электроснабжение")};
    // A number outside 0 to 5 gives an empty string instead of an index error: 1 gives "Горячее
    // водоснабжение", 6 gives nothing.
    return IdBase >= 0 && IdBase < names.size() ? names[IdBase] : QString();
}

namespace {
QStringList BaseNames()
{
    QStringList out;
    // The bound repeats the number of names above. A larger one would add empty choices, a smaller
    // one would drop bases from the dialog.
    for (int i = 0; i < 6; ++i)
        out << NetworkBaseName(i);
    return out;
}

void RegisterNetworkTypesBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TNetWorkTypesForm");
    d.ListCaption = QStringLiteral("Коммуникационные сети");
    d.DialogCaption = QStringLiteral("Тип сети");
    d.Method = QStringLiteral("NetWorkTypes");
    d.Modes = {0, 2, 1, 3, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_Networks");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.SearchKey = TSearchKey::None;
    d.DeleteButton = QStringLiteral("удалить");
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения параметров!");
    d.DeleteRefusedMessage = QStringLiteral("Удаление не возможно! Есть элементы принадлежащие данной сети!");
    TRefColumn base{QStringLiteral("Базовый"), 150};
    // Computed column: the row stores only the number, and the list shows its name.
    base.Value = [](TClientDataSet &Row) { return QVariant(NetworkBaseName(Row.FieldByName(QStringLiteral("IdBase")).AsInteger())); };
    TRefColumn global{QStringLiteral("Во всех типах сетей"), 90};
    global.Value = [](TClientDataSet &Row) {
        return QVariant(Row.FieldByName(QStringLiteral("InGlobal")).AsBoolean() ? QStringLiteral("+") : QString());
    };
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")},
                 base,
                 {QStringLiteral("Доп. инфо"), 160, QStringLiteral("DopInfo")},
                 {QStringLiteral("Обозначение"), 90, QStringLiteral("cSign")},
                 global};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Не все параметры указаны!");
    TRefField idBase{QStringLiteral("Базовый"), QStringLiteral("IdBase"), TRefFieldKind::Choice, BaseNames()};
    // Covers a stored IdBase that matches none of the choices.
    idBase.FirstWhenUnknown = true;
    d.Fields = {name,
                idBase,
                {QStringLiteral("Обозначение"), QStringLiteral("cSign")},
                {QStringLiteral("отображать во всех типах сетей"), QStringLiteral("InGlobal"), TRefFieldKind::Check},
                {QStringLiteral("Доп. инфо"), QStringLiteral("DopInfo"), TRefFieldKind::Memo}};
    // The objects manager and the ribbon's "Сеть" box follow at once.
    d.AfterSave = [](int Id, TClientDataSet &Row) {
        // Row is the saved record, so the manager gets the values as stored rather than the
        // dialog's text.
        const QString caption = Row.FieldByName(QStringLiteral("Caption")).AsString();
        // The hook is not told whether Id is new, so Add runs after edits as well and has to cope
        // with an Id it already knows.
        TNetworkRec *n = NetworksManadger.Add(Id);
        n->Base = Row.FieldByName(QStringLiteral("IdBase")).AsInteger();
        n->Caption = caption;
        n->InGlobal = Row.FieldByName(QStringLiteral("InGlobal")).AsBoolean();
        // Comes last, once the record holds its new base, caption and flag.
        NetworksManadger.UpdateInList(Id, caption);
    };
    d.AfterDelete = [](int Id) { NetworksManadger.Del(Id); };
    RegisterRefBook(d);
}

void RegisterTkTypesBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TTKtypesForm");
    d.ListCaption = QStringLiteral("Типы тепловых камер");
    d.DialogCaption = QStringLiteral("Тип камеры");
    d.Method = QStringLiteral("TKTypes");
    // The same mode numbers as for the network types, but for another server method, TKTypes.
    d.Modes = {0, 2, 1, 3, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_TKTypes");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchBeforeFill = false;
    d.SearchKey = TSearchKey::None;
    d.CheckThenSaveFailed = true;
    d.Columns = {{QStringLiteral("Наименование"), 260, QStringLiteral("Caption")}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Не указано наименование!");
    d.Fields = {name};
    RegisterRefBook(d);
}
} // namespace

void RegisterNetworkTkBooks()
{
    RegisterNetworkTypesBook();
    RegisterTkTypesBook();
}
