/*
 * Describes the book of heat-consumption coefficient sets, each a required name and eleven
 * numbers. One table yields both the list columns and the dialog fields, so the two keep the same
 * field names and order. The server arguments include CurrObjectId, read whenever Args is called
 * and not at registration, so one registration serves whichever object is open.
 */
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/Globals.h"

void RegisterTeploKoefBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TPeriodForm");
    d.ListCaption = QStringLiteral("Коэффициенты теплопотребления");
    d.DialogCaption = QStringLiteral("Режим -> Новый");
    // Copies the caption set just above, so it has to follow that line.
    d.NewCaption = d.DialogCaption;
    d.Method = QStringLiteral("TeploKoef");
    // The sets of the open object: TeploKoef(IdObject, Mode, Id); mode 0 lists (Id 0) or reads.
    d.Args = [](int Id, int Mode) { return QVariantList{CurrObjectId, Mode, Id}; };
    // Listing and reading share mode 0 and differ only in the Id. For object 12, the list is asked
    // for with 12, 0, 0, set 5 is read with 12, 0, 5 and deleted with 12, 3, 5.
    d.Modes = {0, 0, 1, 3, QStringLiteral("cdsSpisok")};
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchKey = TSearchKey::NoPreview;
    d.AddButton = QStringLiteral("Новый");
    d.DeleteQuestion = QStringLiteral("Удаление текущего набора коэффициентов теплопотребления! Продолжить?");
    d.SaveFailedMessage = QStringLiteral("Ошибка при сохранении параметров");
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Caption")}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Caption")};
    name.RequiredMessage = QStringLiteral("Не задано наименование!");
    d.Fields = {name};
    struct TKoef
    {
        const char *Column, *Edit, *Field;
    };
    // A new row here adds a grid column and a dialog field at once. The first two strings are
    // labels and go through fromUtf8; the third is the data field's name and must stay within
    // Latin-1.
    static const TKoef list[] = {{"ЗСО", "Зависимая СО", "ZSO"},
                                 {"НСО", "Независимая СО", "NSO"},
                                 {"ГВС пар", "ГВС параллельная", "GVSpar"},
                                 {"ГВС 2-ступ. смеш.", "ГВС 2-ступ. смеш.", "GVSsm"},
                                 {"ГВС 2ст. посл. + ЗСО", "ГВС послед. + ЗСО", "GVSposl"},
                                 {"ГВС 2ст. посл. + НСО", "ГВС послед. + НСО", "GVSposlNSO"},
                                 {"ГВС открытая", "ГВС открытая", "GVSoDros"},
                                 {"ГВС открытая п/суш", "ГВС открытая п/суш", "GVSops"},
                                 {"ГВС 1ступ. пред. + ЗСО", "ГВС 1-ступ. пред. + ЗСО", "GVSpred"},
                                 {"Вент. НВ", "Вентиляция НВ", "VentNV"},
                                 {"Вент. ВВ", "Вентиляция ВВ", "VentVV"}};
    for (const TKoef &k : list) {
        TRefColumn c{QString::fromUtf8(k.Column), 70, QString::fromLatin1(k.Field), TRefColKind::Float};
        c.Align = Qt::AlignRight | Qt::AlignVCenter;
        d.Columns << c;
        TRefField f{QString::fromUtf8(k.Edit), QString::fromLatin1(k.Field), TRefFieldKind::Number};
        // Every coefficient of a new set starts at 1, unlike the zero start that StartsZero gives.
        f.Initial = QStringLiteral("1");
        f.Align = Qt::AlignRight;
        d.Fields << f;
    }
    RegisterRefBook(d);
}
