/*
 * Describes three books that differ mostly in data and hands them to RegisterRefBook. ValuesBook
 * supplies the shared settings, and each registering function then overrides what differs and adds
 * its columns, fields and StoreArgs. StoreArgs takes the dialog's values by field name and puts
 * them in the order its server method expects, so a name changed in Fields must be changed there
 * too.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

namespace {
// A book of the kind whose dialog takes the listed row and stores by one call with the values:
// list 1, update 2, new 3, delete 4; the focused row is tested before the delete question.
TRefBookDef ValuesBook(const QString &Name, const QString &List, const QString &Dialog, const QString &Method, const QString &Key)
{
    TRefBookDef d;
    d.Name = Name;
    d.ListCaption = List;
    d.DialogCaption = Dialog;
    d.Method = Method;
    // The last item is the dataset that receives the list; RegisterElevatorsBook replaces just
    // that one and keeps the four mode numbers.
    d.Modes = {1, 2, 3, 4, QStringLiteral("cdsSpisok")};
    d.AccessKey = Key;
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.DeleteButton = QStringLiteral("Удаление");
    return d;
}

TRefField StartsZero(TRefField F)
{
    F.Initial = QStringLiteral("0");
    F.ZeroWhenEmptied = true;
    return F;
}

void RegisterSarzBook()
{
    TRefBookDef d = ValuesBook(QStringLiteral("TSARZForm"), QStringLiteral("САРЗ"), QStringLiteral("Редактирование записи"),
                               QStringLiteral("SARZ"), QStringLiteral("Spravochnik_SARZ"));
    d.SearchKey = TSearchKey::None;
    d.SearchBeforeFill = false;
    d.CheckThenSaveFailed = true;
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")},
                 {QStringLiteral("Нормативный слив, м3/ч"), 110, QStringLiteral("Rashod"), TRefColKind::Float},
                 {QStringLiteral("Среднегодовое кол-во часов работы, ч"), 130, QStringLiteral("KolChasov"), TRefColKind::Integer},
                 {QStringLiteral("Примечание"), 160, QStringLiteral("Prim")}};
    // Built apart from the list because the required message is set by name, after the braced
    // part.
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Не указано наименование!");
    d.Fields = {name, StartsZero({QStringLiteral("Нормативный слив, м3/ч"), QStringLiteral("Rashod"), TRefFieldKind::Number}),
                StartsZero({QStringLiteral("Среднегодовое кол-во часов работы, ч"), QStringLiteral("KolChasov"), TRefFieldKind::Digits}),
                {QStringLiteral("Примечание"), QStringLiteral("Prim"), TRefFieldKind::Memo}};
    // The ten values are positional, and the hours come before the discharge, the reverse of the
    // dialog's order. Updating record 7 with name A, discharge 1.5, 8400 hours and note B gives 7,
    // 0, 0, 0, A, 8400, 1.5, B, 0, 2. A name absent from the map yields an invalid QVariant, which
    // becomes 0 in the numeric places, so a misspelt key raises no error.
    d.StoreArgs = [](int Id, int Mode, const QVariantMap &v) -> QVariantList {
        return {Id, 0, 0, 0, v.value(QStringLiteral("Caption")), v.value(QStringLiteral("KolChasov")).toInt(),
                v.value(QStringLiteral("Rashod")).toDouble(), v.value(QStringLiteral("Prim")), 0, Mode};
    };
    RegisterRefBook(d);
}

void RegisterPlotnostBook()
{
    TRefBookDef d = ValuesBook(QStringLiteral("TPlotnostForm"), QStringLiteral("Плотность воды"),
                               QStringLiteral("Редактирование текущей записи"), QStringLiteral("PlotnostVoda"),
                               QStringLiteral("Spravochnik_Plotnost"));
    d.SearchKey = TSearchKey::None;
    d.SearchBeforeFill = true;
    d.Columns = {{QStringLiteral("Температура, °C"), 110, QStringLiteral("Temper"), TRefColKind::Float},
                 {QStringLiteral("Плотность, кг/м3"), 110, QStringLiteral("Plotnost"), TRefColKind::Float}};
    TRefField temper = StartsZero({QStringLiteral("Температура,  С"), QStringLiteral("Temper"), TRefFieldKind::Number});
    // The temperature is sent through toInt below, so a fractional part could not be kept.
    temper.WholeNumber = true;
    d.Fields = {temper, StartsZero({QStringLiteral("Плотность, кг/м³"), QStringLiteral("Plotnost"), TRefFieldKind::Number})};
    // Updating record 3 to 20 degrees and 998.2 sends 3, 20, 998.2, 2: a whole temperature, a
    // fractional density and the mode last.
    d.StoreArgs = [](int Id, int Mode, const QVariantMap &v) -> QVariantList {
        return {Id, v.value(QStringLiteral("Temper")).toInt(), v.value(QStringLiteral("Plotnost")).toDouble(), Mode};
    };
    RegisterRefBook(d);
}

void RegisterElevatorsBook()
{
    TRefBookDef d = ValuesBook(QStringLiteral("TElevatorsForm"), QStringLiteral("Типы элеваторов"), QStringLiteral("Редактирование элеватора"),
                               QStringLiteral("ElevTypes"), QStringLiteral("Spravochnik_Elevators"));
    // Has to come after ValuesBook, which has already set cdsSpisok here.
    d.Modes.Dataset = QStringLiteral("cdsDop");
    d.DeleteButton = QStringLiteral("Удалить");
    d.SearchKey = TSearchKey::Window;
    d.SearchBeforeFill = false;
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")}, {QStringLiteral("Примечание"), 200, QStringLiteral("DopInfo")}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Укажите наименование!");
    d.Fields = {name, {QStringLiteral("Примечание"), QStringLiteral("DopInfo"), TRefFieldKind::Memo}};
    d.StoreArgs = [](int Id, int Mode, const QVariantMap &v) -> QVariantList {
        return {Id, v.value(QStringLiteral("Caption")), v.value(QStringLiteral("DopInfo")), Mode};
    };
    // An answer of 1 means that the name is taken and yields the message. Any other answer,
    // including one that does not convert to a number, gives a null string.
    d.StoreRefusal = [](const QVariant &Answer) {
        return Answer.toInt() == 1 ? QStringLiteral("Запись с таким наименованием уже существует!") : QString();
    };
    RegisterRefBook(d);
}
} // namespace

void RegisterSarzPlotnostElevBooks()
{
    RegisterSarzBook();
    RegisterPlotnostBook();
    RegisterElevatorsBook();
}
