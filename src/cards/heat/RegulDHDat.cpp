/*
 * Builds the card of the differential-pressure regulator on top of the common equipment card. The
 * constructor creates the fields and binds them to the card row, which leaves their loading and
 * saving to the base. The overrides add what is special here: a label refresh after saving, access
 * levels by group of fields, and the texts for the printout.
 */
#include "cards/heat/RegulDHDat.h"
#include "model/SchemObjectLinks.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TRegulDHDatForm::TRegulDHDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obRegulDH)
{
    resize(520, 560);
    PerepadEdit = new QLineEdit(MainPage);
    PerepadEdit->setObjectName(QStringLiteral("PerepadEdit"));
    FloatField(PerepadEdit);
    PlaceCB = new QComboBox(MainPage);
    PlaceCB->setObjectName(QStringLiteral("PlaceCB"));
    // The item data equals the item's index, 0 and 1; keep the two in step when adding an item.
    PlaceCB->addItem(QStringLiteral("подающий"), 0);
    PlaceCB->addItem(QStringLiteral("обратный"), 1);
    DiamEdit = new QLineEdit(MainPage);
    DiamEdit->setObjectName(QStringLiteral("DiamEdit"));
    FloatField(DiamEdit);
    DBEdit5 = new QLineEdit(MainPage);
    DBEdit6 = new QLineEdit(MainPage);
    DBEdit7 = new QLineEdit(MainPage);
    CardDateEdit(DBEdit6);
    CardDateEdit(DBEdit7);
    DBMemo2 = new QPlainTextEdit(MainPage);
    // Inserted at row 1, above the geodesy that the base constructor had put there. The other
    // fields follow at the end.
    MainLayout->insertRow(1, QStringLiteral("Перепад, м"), PerepadEdit);
    MainLayout->addRow(QStringLiteral("Расположение"), PlaceCB);
    MainLayout->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    MainLayout->addRow(QStringLiteral("Марка"), DBEdit5);
    MainLayout->addRow(QStringLiteral("Дата установки"), DBEdit6);
    MainLayout->addRow(QStringLiteral("Дата посл. ремонта"), DBEdit7);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo2);
    Bind(PlaceCB, TCardData::Info, QStringLiteral("Place"), TCardFieldKind::List, QStringLiteral("Расположение"));
    Bind(PerepadEdit, TCardData::Info, QStringLiteral("Perepad"), TCardFieldKind::Float, QStringLiteral("Перепад, м"));
    Bind(DiamEdit, TCardData::Info, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit5, TCardData::Info, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit6, TCardData::Info, QStringLiteral("Data"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit7, TCardData::Info, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(DBMemo2, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
}

// Acts only when no element is bound, the kind carries labels and the refresh hook has been set;
// the hook is tested because calling an empty one would fail.
void TRegulDHDatForm::SaveOwn()
{
    // A bound element's label is refreshed by the element's refresh; an unbound card asks for it
    // here (the repaint of the windows follows in either case).
    if (!Element && ObjTypes()[ObjType].isLabled && SchemObjectLinks.UpdateElemLabel)
        SchemObjectLinks.UpdateElemLabel(fId, ObjTypes()[ObjType].TypeInd);
}

// Three access keys, looked up for the card's IdKontur, govern three groups: the name, the
// regulator's settings, and everything else including the geodesy and the address buttons.
void TRegulDHDatForm::ApplyAccessOwn()
{
    const int cap = GetAccType(QStringLiteral("Dat_RegDH_Cap"), IdKontur);
    const int params = GetAccType(QStringLiteral("Dat_RegDH_Params"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_RegDH_DopInfo"), IdKontur);
    SetAccess({NameEdit}, cap);
    // At level 2 the head difference and the pipe stay as the window made them.
    if (params < 2) {
        SetAccess({PerepadEdit}, params);
        // The list gets level 0 for every level below 2, while the edit above gets the level
        // itself.
        SetAccess({PlaceCB}, 0);
    }
    SetAccess({GeoEdit, DiamEdit, DBEdit5, DBEdit6, DBEdit7, DBMemo2, DateBEdit, DateEEdit, AddressBtn, DelAddressSB}, dop);
}

// The keys are the names of the printout's objects. Title and name are missing because Report()
// adds them. Dates use displayText(), which is the text as the edit shows it.
QMap<QString, QString> TRegulDHDatForm::PrintTexts() const
{
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},        {QStringLiteral("Place"), PlaceCB->currentText()},
            {QStringLiteral("Perepad"), PerepadEdit->text()},    {QStringLiteral("Address"), AddressEdit->text()},
            {QStringLiteral("Marka"), DBEdit5->text()},          {QStringLiteral("DateSetup"), DBEdit6->displayText()},
            {QStringLiteral("DateRem"), DBEdit7->displayText()}, {QStringLiteral("DopInfo"), DBMemo2->toPlainText()},
            {QStringLiteral("Diam"), DiamEdit->text()}};
}
