// The waste dictionaries: container types and waste types ("Добавить" stores the entry at once,
// the dialog edits that row through bound controls, Cancel removes a new one), operators. A
// confirmed waste type recolours the loaded routes of that type.
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/TKOElems.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"

namespace {
// What the three waste lists share.
TRefBookDef WasteBook(const char *Name, const char *List, const char *Dialog, const char *Method, const char *Key)
{
    // Captions are Cyrillic and go through fromUtf8, while names, methods and keys are ASCII and
    // go through fromLatin1; swapping the two would garble the captions. Everything set here is
    // only a starting value, so a register function must make its own changes after this call.
    TRefBookDef d;
    d.Name = QString::fromLatin1(Name);
    d.ListCaption = QString::fromUtf8(List);
    d.DialogCaption = QString::fromUtf8(Dialog);
    d.Method = QString::fromLatin1(Method);
    // Puts a constant 0 between the id and the mode, so id 7 with mode 3 is sent as (7, 0, 3).
    // Operators drop this builder.
    d.Args = [](int Id, int Mode) { return QVariantList{Id, 0, Mode}; };
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsDop")};
    d.AccessKey = QString::fromLatin1(Key);
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchKey = TSearchKey::NoPreview;
    d.EditRefusedMessage = QStringLiteral("Не выбрана редактируемая запись!");
    d.DblClickEdits = true;
    d.DeleteRemovesNode = true;
    return d;
}

// Builds a plain column. Extras such as ByCode or a Value function have to be set on the result or
// on a separate TRefColumn, as the container types do.
TRefColumn WasteCol(const char *Caption, int Width, const char *Name, TRefColKind Kind = TRefColKind::Text)
{
    return {QString::fromUtf8(Caption), Width, QString::fromLatin1(Name), Kind};
}

// The dialog counterpart of WasteCol. The name is the dataset field the control works on, so it
// has to match the column name for the list and the dialog to show the same value.
TRefField WasteField(const char *Caption, const char *Name, TRefFieldKind Kind = TRefFieldKind::Edit)
{
    return {QString::fromUtf8(Caption), QString::fromLatin1(Name), Kind};
}

// Container types use CreateFirst, so the row already exists when the dialog opens on it. Only the
// name has a required message; the other fields may stay empty as far as this definition goes.
void RegisterKonteinerTypes()
{
    TRefBookDef d = WasteBook("TTKOKonteinerTypesForm", "Типы контейнеров для отходов", "Тип контейнера для отходов",
                              "TKO_KonteinerTypes", "Spravochnik_TKO_Konteiners");
    d.Flow = TRefEditFlow::CreateFirst;
    d.SaveFailedMessage = QStringLiteral("Ошибка записи в БД!");
    // The order of these texts carries the meaning of the stored code. The dialog choice below
    // lists the same three in the same order, and changing one list alone would make the grid and
    // the dialog disagree about one row.
    const QStringList loading{QStringLiteral("любая"), QStringLiteral("задняя"), QStringLiteral("боковая")};
    TRefColumn zagruzka{QStringLiteral("Тип загрузки"), 145, QStringLiteral("Zagruzka"), TRefColKind::Code, loading};
    zagruzka.ByCode = true;
    TRefColumn lid{QStringLiteral("Наличие Крышки"), 142, QStringLiteral("HazLid"), TRefColKind::Code, {QString(), QStringLiteral("+")}};
    lid.ByCode = true;
    // HazLid is a boolean, so it is turned into 1 or 0 to pick from the two texts above: a row
    // with a lid shows "+", one without shows an empty cell.
    lid.Value = [](TClientDataSet &Row) { return QVariant(Row.FieldByName(QStringLiteral("HazLid")).AsBoolean() ? 1 : 0); };
    d.Columns = {WasteCol("Наименование", 154, "Caption"),       WasteCol("Производитель", 150, "Producer"),
                 WasteCol("Материал", 150, "Material"),          WasteCol("Объём, м3", 100, "Volume", TRefColKind::Float),
                 WasteCol("Длина, мм", 100, "Length", TRefColKind::Float), WasteCol("Ширина, мм", 100, "Width", TRefColKind::Float),
                 WasteCol("Высота, мм", 100, "Height", TRefColKind::Float), zagruzka, lid};
    // The name is taken out of the list below because the required message has to be set before
    // the field is placed in Fields.
    TRefField name = WasteField("Наименование", "Caption");
    name.RequiredMessage = QStringLiteral("Не задано наименование!");
    TRefField side{QStringLiteral("Тип загрузки"), QStringLiteral("Zagruzka"), TRefFieldKind::Choice,
                   {QStringLiteral("Любая"), QStringLiteral("Задняя"), QStringLiteral("Боковая")}};
    d.Fields = {name,
                WasteField("Материал", "Material"),
                WasteField("Производитель", "Producer"),
                side,
                WasteField("Наличие крышки", "HazLid", TRefFieldKind::Check),
                WasteField("Объем, м3", "Volume", TRefFieldKind::Number),
                WasteField("Длина, мм", "Length", TRefFieldKind::Number),
                WasteField("Ширина, мм", "Width", TRefFieldKind::Number),
                WasteField("Высота, мм", "Height", TRefFieldKind::Number)};
    RegisterRefBook(d);
}

// The loaded waste routes of a type take its colour; the schematic windows are repainted.
void RecolourRoutes(int IdType, int Colour)
{
    // Without an objects manager no schematic is loaded, so there is nothing to recolour or
    // repaint.
    if (!ObjectsManadger)
        return;
    if (TSchemObjectsArr *routes = ObjectsManadger->Objects(obTKORoad))
        for (int i = 0; i < routes->Count(); ++i) {
            // The cast also yields null for an empty slot, so one test skips missing elements,
            // elements of another class and routes of other waste types.
            auto *r = dynamic_cast<TTKORoad *>(routes->Elements(i));
            if (!r || r->SubType() != IdType)
                continue;
            r->SetColBgnd(Colour);
            r->SetColBorder(Colour); // the colour a route is drawn with
        }
    // Called once after the loop, so many recoloured routes cost one repaint request. It also runs
    // when no route matched.
    CallHook(MainServices.UpdateSchemWindows);
}

void RegisterTKOTypes()
{
    TRefBookDef d = WasteBook("TTKOTypesForm", "Типы отходов", "Тип отходов", "TKO_Types", "Spravochnik_TKO_Types");
    d.Flow = TRefEditFlow::CreateFirst;
    d.SaveFailedMessage = QStringLiteral("Ошибка записи в БД!");
    // Counting from 0, column 1 is "Наименование"; the code stands before it in column 0.
    // Reordering Columns means changing this number too.
    d.CaptionColumn = 1;
    d.Columns = {WasteCol("Код ФККО", 200, "Cod"), WasteCol("Наименование", 202, "Caption"), WasteCol("Класс", 200, "Class", TRefColKind::Integer),
                 WasteCol("Примечание", 200, "DopInfo"), WasteCol("Цвет", 58, "Color", TRefColKind::Colour)};
    TRefField cls{QStringLiteral("Класс"), QStringLiteral("Class"), TRefFieldKind::Choice,
                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}};
    // The items start at class 1, not 0: with base 1 the first item stands for 1 and the fifth for
    // 5.
    cls.ChoiceBase = 1;
    cls.RequiredMessage = QStringLiteral("Не задан класс отходов!");
    d.Fields = {WasteField("Наименование", "Caption"), WasteField("Код ФККО", "Cod"), cls, WasteField("Примечание", "DopInfo", TRefFieldKind::Memo),
                WasteField("Цвет", "Color", TRefFieldKind::Colour)};
    // Takes the colour from the saved row itself, so the loaded routes follow the stored value
    // without being read again.
    d.AfterSave = [](int Id, TClientDataSet &Row) { RecolourRoutes(Id, Row.FieldByName(QStringLiteral("Color")).AsInteger()); };
    RegisterRefBook(d);
}

// Operators keep the default edit flow, as no Flow is set here. They also set no AfterSave, so a
// changed operator colour does not reach the loaded routes.
void RegisterOperators()
{
    TRefBookDef d = WasteBook("TTKO_OperatorsForm", "Список операторов", "Оператор", "TKO_Operators", "Spravochnik_TKO_Operators");
    // Replaces the builder from WasteBook, which would otherwise send the extra 0 to a method
    // called with two arguments.
    d.Args = nullptr; // (Id, Mode)
    d.SearchKey = TSearchKey::Window;
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения!");
    // Empties the three hints, which the other two waste lists leave at their defaults.
    d.AddHint = d.EditHint = d.DeleteHint = QString();
    d.Columns = {WasteCol("Наименование", 152, "Cap"), WasteCol("Адрес", 148, "Adres"), WasteCol("Лицо для контакта", 148, "Contact"),
                 WasteCol("Телефон", 148, "Phone"), WasteCol("Примечание", 148, "DopInfo"), WasteCol("Цвет", 60, "Color", TRefColKind::Colour)};
    d.Fields = {WasteField("Наименование", "Cap"),       WasteField("Адрес", "Adres"),        WasteField("Лицо для контактов", "Contact"),
                WasteField("Телефон", "Phone"),          WasteField("Примечание", "DopInfo"), WasteField("Цвет", "Color", TRefFieldKind::Colour)};
    RegisterRefBook(d);
}
} // namespace

// The one entry point of these books, as the functions above are local to this unit. A new waste
// book has to be called from here to be registered.
void RegisterWasteBooks()
{
    RegisterKonteinerTypes();
    RegisterTKOTypes();
    RegisterOperators();
}
