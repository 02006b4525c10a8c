/*
 * Provides the shared base of the technical condition dialogs and the main condition's own dialog.
 * The base builds the server arguments from the record, the parent and IdTab, and can place, load
 * and store a grid kept as JSON in one field. The main dialog adds the voltage class and the
 * connection points to its table of controls. Both are remembered at load and written back when
 * they differ or the record is new.
 */
#include "cards/electric/journals/EL_EditTU.h"
#include "cards/electric/journals/ElJsonGrid.h"
#include "cards/electric/lines/ElectricLineTypes.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFields.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TElTURecordDialog::TElTURecordDialog(QWidget *Parent, const QString &Caption, int Base, const QVector<TElControl> &Controls)
    : TElRecordDialog(Parent, Caption, Controls), fBase(Base)
{
}

QVector<TServerArg> TElTURecordDialog::Args(int RecId, int Mode) const
{
    // The delete names the record and its substation alone.
    return {RecId, IdParent, Mode == DeleteMode() ? 0 : IdTab, Mode};
}

// Reading passes 0 in place of the parent: record 7 under IdTab 4 is asked for with {7, 0, 4,
// ReadMode()}.
QVector<TServerArg> TElTURecordDialog::ReadArgs() const
{
    return {Id, 0, IdTab, ReadMode()};
}

// Adding the grid to the box's layout makes the box its parent; the box becomes the last row of
// the form, so call this after the rows that belong above it.
void TElTURecordDialog::PlaceGrid(TElJsonGrid *Grid, const QString &Group)
{
    auto *box = new QGroupBox(Group, this);
    auto *v = new QVBoxLayout(box);
    v->addWidget(Grid);
    fForm->addRow(box);
}

void TElTURecordDialog::LoadGrid(TElJsonGrid *Grid, TClientDataSet &Set, const char *Field)
{
    if (Id > 0)
        Grid->FromJson(Set.FieldByName(QLatin1String(Field)).AsString());
    // The snapshot is the grid's own output, not the stored string, so a mere difference in JSON
    // formatting doesn't count as an edit. There is one snapshot per dialog: a second grid loaded
    // this way would overwrite it.
    fLoadedJson = Grid->ToJson();
}

void TElTURecordDialog::WriteGrid(TElJsonGrid *Grid, TClientDataSet &Set, const char *Field, bool New)
{
    const QString json = Grid->ToJson();
    // An untouched grid leaves the stored string exactly as it was; a new record gets the JSON
    // even of an empty grid.
    if (New || json != fLoadedJson)
        Set.FieldByName(QLatin1String(Field)).SetAsString(json);
}

TEl_EditTUForm::TEl_EditTUForm(QWidget *Parent)
    : TElTURecordDialog(Parent, QStringLiteral("Паспорт: Технические условия"), 0,
                        {{"Дата/время", "DateDTP", TElCtl::DateTime, "aDate"},
                         {"Выполнено", "IsReadyCB", TElCtl::Check, "IsReady"},
                         {"Сетевая организация", "OrgEdit", TElCtl::Edit, "Organisation"},
                         {"Заявитель", "DeclarerEdit", TElCtl::Edit, "Declarer"},
                         {"Номер тех. условий", "NumberEdit", TElCtl::Edit, "Number"},
                         {"Максимальная мощность, МВт", "MaxPowerEdit", TElCtl::Edit, "MaxPower"},
                         {"Категория надежности", "CategoryCB", TElCtl::Choice, "NadCat", {QStringLiteral("первая"), QStringLiteral("вторая"), QStringLiteral("третья")}},
                         {"Год ввода в эксплуатацию", "YearEdit", TElCtl::Edit, "YearIn"},
                         {"Основной источник питания", "MainIstEdit", TElCtl::Edit, "MainIst"},
                         {"Резервный источник питания", "ReservIstEdit", TElCtl::Edit, "ReservIst"},
                         {"Срок действия тех условий, лет", "SrokYearsEdit", TElCtl::Edit, "SrokTU"},
                         {"Исполнитель", "ExecutorEdit", TElCtl::Edit, "Executor"},
                         {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"},
                         {"Наименование энергопринимающих устройств заявителя", "DeclarerObjectsMemo", TElCtl::Memo, "GearsName"},
                         {"Наименование и местонахождения объектов", "ObjectsMemo", TElCtl::Memo, "ObjectsName"},
                         {"Работы, выполняемые сетевой организацией", "OrgWorksMemo", TElCtl::Memo, "WorkSet"},
                         {"Работы, выполняемые Заявителем", "DeclarerWorksMemo", TElCtl::Memo, "WorkZayav"}})
{
    setObjectName(QStringLiteral("El_EditTUForm"));
    // These casts are unchecked: the three names must stay Edit rows in the table above, and
    // "CategoryCB" a Choice row.
    MakeFloatField(static_cast<QLineEdit *>(Control(QStringLiteral("MaxPowerEdit"))));
    MakeDigitsField(static_cast<QLineEdit *>(Control(QStringLiteral("YearEdit"))));
    MakeDigitsField(static_cast<QLineEdit *>(Control(QStringLiteral("SrokYearsEdit"))));
    // Gives a new condition the first category as its starting choice.
    static_cast<QComboBox *>(Control(QStringLiteral("CategoryCB")))->setCurrentIndex(0);
    ClassesCB = new QComboBox(this);
    ClassesCB->setObjectName(QStringLiteral("ClassesCB"));
    // Seven table rows, 0 to 6, end with the reliability category, so index 7 puts the voltage
    // class between it and the year.
    fForm->insertRow(7, QStringLiteral("Класс напряжения"), ClassesCB);
    PivotsGrid = new TElJsonGrid(this, QStringLiteral("Pivots"), {{"Наименование", "Name", 130}, {"Макс. мощность", "Power", 118, true}},
                                 QStringLiteral("Добавить точку присоединения"), QStringLiteral("Удалить выбранную точку присоединения"));
    PlaceGrid(PivotsGrid, QStringLiteral("Точки присоединения"));
    resize(631, 491);
}

void TEl_EditTUForm::LoadOwn(TClientDataSet &Set)
{
    // The classes come in cdsDop; the record's set stays open.
    ClassesCB->clear();
    // The list has to be filled before the selection below, since findData searches only the items
    // already present.
    AddUClassItems(ClassesCB);
    if (Id > 0) {
        // A class that is gone shows none and stays stored until one is chosen.
        const TField &u = Set.FieldByName("UClass");
        ClassesCB->setCurrentIndex(u.IsNull() ? -1 : ClassesCB->findData(u.AsInteger()));
    } else {
        // A new condition starts with the first class, or with none when the list came back empty.
        ClassesCB->setCurrentIndex(ClassesCB->count() > 0 ? 0 : -1);
    }
    // With nothing selected this is an invalid QVariant. If stored class 5 is gone, the save
    // compares invalid with invalid and 5 stays; choosing class 3 makes them differ and 3 is
    // written.
    fLoadedClass = ClassesCB->currentData();
    LoadGrid(PivotsGrid, Set, "Pivots");
}

void TEl_EditTUForm::WriteOwn(TClientDataSet &Set, bool New)
{
    const QVariant cls = ClassesCB->currentData();
    // -1 is stored when no class is selected, as for a new record made while the class list is
    // empty.
    if (New || cls != fLoadedClass)
        Set.FieldByName("UClass").SetAsInteger(cls.isValid() ? cls.toInt() : -1);
    WriteGrid(PivotsGrid, Set, "Pivots", New);
}
