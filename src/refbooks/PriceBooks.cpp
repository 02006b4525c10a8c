/*
 * Describes the price lists as a TRefBookDef value and registers it. Its own behaviour is one
 * button that opens TPriceValuesForm for the focused list, handing over the list's id and two
 * multipliers.
 */
#include "platform/TreeGrid.h"
#include "refbooks/PriceValuesForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"

void RegisterPriceBooks()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TPrisesListsForm");
    d.ListCaption = QStringLiteral("Стоимости строительства и реконструкций теплотрасс");
    d.Method = QStringLiteral("Prices");
    // The three zeros stand where CallPrices passes the material, diameter and laying, which play
    // no part for the list itself.
    d.Args = [](int Id, int Mode) { return QVariantList{Id, 0, 0, 0, Mode}; };
    // The order is list, read, new, delete: reading is mode 2 and adding mode 1, the reverse of
    // the TRefBookModes defaults.
    d.Modes = {0, 2, 1, 3, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_Prices");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.Search = false;
    d.SearchKey = TSearchKey::None;
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения!");
    d.Columns = {{QStringLiteral("Наименование"), 260, QStringLiteral("Cap")},
                 {QStringLiteral("Индекс-дефлятор, %"), 110, QStringLiteral("IndDef"), TRefColKind::Float},
                 {QStringLiteral("Региональный коэффициент"), 110, QStringLiteral("RegKoef"), TRefColKind::Float},
                 {QStringLiteral("Примечание"), 200, QStringLiteral("Prim")}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Cap")};
    name.RequiredMessage = QStringLiteral("Не указано наименование!");
    TRefField index{QStringLiteral("Индекс-дефлятор, %"), QStringLiteral("IndDef"), TRefFieldKind::Number};
    index.NumberMessage = QStringLiteral("Неверное значение параметра!");
    // NumberMessage refuses an empty text too, so a new entry starts with a number that can be
    // saved untouched.
    index.Initial = QStringLiteral("0");
    TRefField koef{QStringLiteral("Региональный коэф-т"), QStringLiteral("RegKoef"), TRefFieldKind::Number};
    koef.NumberMessage = index.NumberMessage;
    koef.Initial = QStringLiteral("0");
    d.Fields = {name, index, koef, {QStringLiteral("Примечание"), QStringLiteral("Prim")}};
    // "Значения": the values of the focused price list.
    d.Buttons = {{QStringLiteral("Значения"), QStringLiteral("Открыть выбранный справочник для просмотра/редактирования"),
                  QStringLiteral("ValuesBtn"), [](QWidget *List, TTreeNode *Row) {
                      // The button stays enabled with nothing focused, and Row is then null.
                      if (!Row)
                          return;
                      TPriceValuesForm f(List);
                      f.IdPrice = Row->Id;
                      // Value takes a position in d.Columns, so moving the columns breaks this
                      // line and the next. The index is a percentage: 12 gives 1.12, and 0 gives
                      // 1.
                      f.IndDef = Row->Value(1).toDouble() / 100 + 1;
                      f.RegKoef = Row->Value(2).toDouble();
                      // The three fields must be set by now, because the form reads its rows when
                      // it is first shown.
                      f.exec();
                  }}};
    RegisterRefBook(d);
}
