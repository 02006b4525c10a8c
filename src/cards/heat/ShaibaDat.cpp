/*
 * Extends the pipe equipment card for obShaiba with a diameter, a place of installation, dates, a
 * note and calculation settings. The constructor creates the controls and binds each one to a
 * field of the info data, after which the bindings tie the controls to the card's data.
 * ApplyAccessOwn sets the rights in three groups that also cover the inherited controls, and
 * PrintTexts collects the printed values from both the inherited and the own controls.
 */
#include "cards/heat/ShaibaDat.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TShaibaDatForm::TShaibaDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obShaiba)
{
    resize(520, 520);
    InNaladkaCB = new QCheckBox(QStringLiteral("Учитывать в наладке"), MainPage);
    DiamSEdit = new QLineEdit(MainPage);
    DiamSEdit->setObjectName(QStringLiteral("DiamSEdit"));
    FloatField(DiamSEdit);
    PlaceCBox = new QComboBox(MainPage);
    // The item data is the number behind the word: 0 is supply and 1 is return. The metering
    // node's instrument grid counts the other way, with non-zero as supply, so the two codes must
    // not be mixed.
    PlaceCBox->addItem(QStringLiteral("подающая"), 0);
    PlaceCBox->addItem(QStringLiteral("обратная"), 1);
    // The check box and its head edit share this widget as their parent, so they form one row and
    // can be hidden together.
    auto *calc = new QWidget(MainPage);
    auto *calcRow = new QHBoxLayout(calc);
    calcRow->setContentsMargins(0, 0, 0, 0);
    CalcDiamCB = new QCheckBox(QStringLiteral("Расчет диаметра шайбы под перепад, м"), calc);
    PerepadEdit = new QLineEdit(calc);
    FloatField(PerepadEdit);
    calcRow->addWidget(CalcDiamCB);
    calcRow->addWidget(PerepadEdit);
    DBEdit6 = new QLineEdit(MainPage);
    DBEdit7 = new QLineEdit(MainPage);
    CardDateEdit(DBEdit6);
    CardDateEdit(DBEdit7);
    DBMemo2 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(InNaladkaCB);
    MainLayout->addRow(QStringLiteral("Диаметр, мм"), DiamSEdit);
    MainLayout->addRow(QStringLiteral("Место установки"), PlaceCBox);
    MainLayout->addRow(calc);
    MainLayout->addRow(QStringLiteral("Дата установки"), DBEdit6);
    MainLayout->addRow(QStringLiteral("Дата посл. ремонта"), DBEdit7);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo2);
    Bind(DiamSEdit, TCardData::Info, QStringLiteral("DiamSh"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(InNaladkaCB, TCardData::Info, QStringLiteral("IsNaladka"), TCardFieldKind::Check, QStringLiteral("Учитывать в наладке"));
    Bind(DBEdit6, TCardData::Info, QStringLiteral("DataUst"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit7, TCardData::Info, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(DBMemo2, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    Bind(PlaceCBox, TCardData::Info, QStringLiteral("PlaceSetup"), TCardFieldKind::List, QStringLiteral("Место установки"));
    Bind(CalcDiamCB, TCardData::Info, QStringLiteral("IsCalcDiam"), TCardFieldKind::Check, QStringLiteral("Расчет диаметра шайбы под перепад, м"));
    Bind(PerepadEdit, TCardData::Info, QStringLiteral("Perepad"), TCardFieldKind::Float, QStringLiteral("Перепад, м"));
}

void TShaibaDatForm::ApplyAccessOwn()
{
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_Shaiba_Cap"), IdKontur));
    SetAccess({DBEdit6, DBEdit7, DBMemo2, DateBEdit, DateEEdit, AddressBtn, DelAddressSB}, GetAccType(QStringLiteral("Dat_Shaiba_DopInfo"), IdKontur));
    SetAccess({DiamSEdit, GeoEdit, PerepadEdit, PlaceCBox, InNaladkaCB, CalcDiamCB}, GetAccType(QStringLiteral("Dat_Shaiba_Techn"), IdKontur));
    // Hides the calculation row at each access level. The check box's parent is the row widget
    // made in the constructor, so the edit disappears with it while both stay bound to their
    // fields.
    CalcDiamCB->parentWidget()->setVisible(false);
}

QMap<QString, QString> TShaibaDatForm::PrintTexts() const
{
    // The place is printed as its word, not its number, and the dates as their edits display them.
    // The values are read from the controls at the time of the call, so unsaved changes are
    // included.
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},       {QStringLiteral("DiamMemo"), DiamSEdit->text()},
            {QStringLiteral("PlaceMemo"), PlaceCBox->currentText()}, {QStringLiteral("DateSetup"), DBEdit6->displayText()},
            {QStringLiteral("DateRem"), DBEdit7->displayText()},  {QStringLiteral("DopInfo"), DBMemo2->toPlainText()},
            {QStringLiteral("Address"), AddressEdit->text()}};
}
