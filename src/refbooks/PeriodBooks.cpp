/*
 * Registers two period windows: one with a form class of its own, and one, the planning periods,
 * described by a TRefBookDef. The description treats the begin and end dates as one custom field
 * whose hooks create, preset, load, check and save a pair of date pickers. The hooks share no
 * variables; they find the pickers again by object name.
 */
#include "platform/ClientDataSet.h"
#include "refbooks/PeriodSetForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include <QDateEdit>
#include <QFormLayout>
#include <QWidget>

namespace {
// The planning period's two date pickers in one control: "Начало периода", "Конец периода".
QWidget *MakePeriodDates(QWidget *Parent)
{
    auto *w = new QWidget(Parent);
    auto *form = new QFormLayout(w);
    form->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"BeginDTP", "EndDTP"}) {
        auto *d = new QDateEdit(QDate::currentDate(), w);
        // These object names are the keys that Picker searches by, so they must match the names
        // used in the hooks below.
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // QLatin1String compares the characters, where a plain == on the two pointers would
        // compare addresses.
        form->addRow(QLatin1String(name) == QLatin1String("BeginDTP") ? QStringLiteral("Начало периода") : QStringLiteral("Конец периода"), d);
    }
    return w;
}

// Gives null for an unknown name, and the hooks use the result without a check.
QDateEdit *Picker(QWidget *Dates, const char *Name)
{
    return Dates->findChild<QDateEdit *>(QString::fromLatin1(Name));
}

void RegisterPlanningPeriodsBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TPeriodsForm");
    d.ListCaption = QStringLiteral("Периоды перспективы");
    d.DialogCaption = QStringLiteral("Период - редактирование");
    d.NewCaption = QStringLiteral("Период - создание");
    d.Method = QStringLiteral("SetPeriod");
    // The method takes six positional arguments, of which only the third and the last vary: Id 5
    // with mode 13 gives 0, 0, 5, 0, 0, 13.
    d.Args = [](int Id, int Mode) { return QVariantList{0, 0, Id, 0, 0, Mode}; };
    d.Modes = {10, 12, 11, 13, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_Perspectiva");
    d.SearchBeforeFill = false;
    d.SearchKey = TSearchKey::None;
    d.CheckThenSaveFailed = true;
    d.Columns = {{QStringLiteral("Наименование"), 220, QStringLiteral("Cap")},
                 {QStringLiteral("Начало"), 100, QStringLiteral("DateB"), TRefColKind::Date},
                 {QStringLiteral("Окончание"), 100, QStringLiteral("DateE"), TRefColKind::Date}};
    TRefField name{QStringLiteral("Наименование"), QStringLiteral("Cap")};
    name.RequiredMessage = QStringLiteral("Не задано наименование!");
    name.Initial = QStringLiteral("Новый период");
    // The dataset field name stays empty because this one control serves two fields, DateB and
    // DateE, which its hooks read and write themselves.
    TRefField dates{QStringLiteral("Период"), QString(), TRefFieldKind::Custom};
    dates.Create = MakePeriodDates;
    dates.InitNew = [](QWidget *w) {
        Picker(w, "BeginDTP")->setDate(QDate::currentDate());
        Picker(w, "EndDTP")->setDate(QDate::currentDate());
    };
    dates.Load = [](QWidget *w, TClientDataSet &Row) {
        Picker(w, "BeginDTP")->setDate(Row.FieldByName(QStringLiteral("DateB")).AsDateTime().date());
        Picker(w, "EndDTP")->setDate(Row.FieldByName(QStringLiteral("DateE")).AsDateTime().date());
    };
    // An empty text means that the dates pass. Equal dates pass as well, so a period may be a
    // single day.
    dates.Check = [](QWidget *w) {
        return Picker(w, "BeginDTP")->date() > Picker(w, "EndDTP")->date() ? QStringLiteral("Окончание периода должно быть больше начала!")
                                                                            : QString();
    };
    // Stores the start of each chosen day; the pickers hold no time, and Load drops any time of
    // day it reads.
    dates.Save = [](QWidget *w, TClientDataSet &Row) {
        Row.FieldByName(QStringLiteral("DateB")).SetAsDateTime(Picker(w, "BeginDTP")->date().startOfDay());
        Row.FieldByName(QStringLiteral("DateE")).SetAsDateTime(Picker(w, "EndDTP")->date().startOfDay());
    };
    // The list takes copies of both fields, so all their hooks and messages must be set before
    // this line.
    d.Fields = {name, dates};
    RegisterRefBook(d);
}
} // namespace

void RegisterPeriodBooks()
{
    RegisterRefBookWindow(QStringLiteral("TPeriodSetForm"), [](QWidget *Owner, int) -> QDialog * { return new TPeriodSetForm(Owner); });
    RegisterPlanningPeriodsBook();
}
