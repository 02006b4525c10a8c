/*
 * Builds the water regulator's card on top of the shared pipe equipment card and recolours the
 * regulator on the scheme. The constructor passes the base class a row describing the member, adds
 * the regulator's own inputs and binds them to info fields, so no load or save code is needed
 * here. The text of the set head also feeds the colouring and the printout. The refresh, access
 * and print overrides work on these same widgets, which exist from construction on.
 */
#include "cards/water/RegulHydroDat.h"
#include "model/SchemObjects.h"
#include "model/elements/ElemSupport.h"
#include "shell/access/AccRules.h"
#include "viewmodes/ViewModes.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

const TPipeEquipMember &RegulHydroMember()
{
    // The row is copied once, on the first call, from the general obRegul row, and only the window
    // name and caption are replaced. The general row must exist, since its pointer is dereferenced
    // at once. The static keeps the returned reference valid for later calls.
    static const TPipeEquipMember m = [] {
        TPipeEquipMember r = *PipeEquipMember(obRegul);
        r.FormName = QStringLiteral("TRegulHydroDatForm");
        r.Caption = QStringLiteral("Паспорт: Регулятор");
        return r;
    }();
    return m;
}

TRegulHydroDatForm::TRegulHydroDatForm(QWidget *Owner) : TPipeEquipCard(Owner, RegulHydroMember())
{
    resize(500, 560);
    auto *group = new QGroupBox(QStringLiteral(" Задание регулятора "), MainPage);
    auto *g = new QFormLayout(group);
    DBEdit3 = new QLineEdit(group);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    FloatField(DBEdit3);
    DBCheckBox1 = new QCheckBox(QStringLiteral("До себя"), group);
    g->addRow(QStringLiteral("Напор на выходе, м"), DBEdit3);
    g->addRow(QString(), DBCheckBox1);
    MainLayout->addRow(group);
    DiamEdit = new QLineEdit(MainPage);
    FloatField(DiamEdit);
    DBEdit5 = new QLineEdit(MainPage);
    DBEdit6 = new QLineEdit(MainPage);
    DBEdit7 = new QLineEdit(MainPage);
    CardDateEdit(DBEdit6);
    CardDateEdit(DBEdit7);
    DBMemo2 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    MainLayout->addRow(QStringLiteral("Марка"), DBEdit5);
    MainLayout->addRow(QStringLiteral("Дата установки"), DBEdit6);
    MainLayout->addRow(QStringLiteral("Дата посл. ремонта"), DBEdit7);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo2);
    Bind(DBEdit3, TCardData::Info, QStringLiteral("FixNaporP"), TCardFieldKind::Float, QStringLiteral("Напор на выходе, м"));
    Bind(DBCheckBox1, TCardData::Info, QStringLiteral("IsBeforeP"), TCardFieldKind::Check, QStringLiteral("До себя"));
    Bind(DiamEdit, TCardData::Info, QStringLiteral("DiamP"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit5, TCardData::Info, QStringLiteral("MarkaP"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit6, TCardData::Info, QStringLiteral("DataP"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit7, TCardData::Info, QStringLiteral("DataRemP"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(DBMemo2, TCardData::Info, QStringLiteral("DopInfoP"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
}

// The test is on text, not on a number: "" and " 0 " give "RegInfo", while "35" and also "0,0"
// give "RegBgnd".
const char *TRegulHydroDatForm::FillKey(const QString &HeadText)
{
    const QString t = HeadText.trimmed();
    return t.isEmpty() || t == QLatin1String("0") ? "RegInfo" : "RegBgnd";
}

void TRegulHydroDatForm::RefreshOwn()
{
    // Without a scheme element, or in a view mode outside RegModes, the colours belong to
    // something else and stay as they are.
    if (!Element || !RegModes.Contains(rInf))
        return;
    Element->SetColBorder(KeyColor(cgReg, "RegBorder"));
    // The fill follows the text now in the edit, so no field has to be read again.
    Element->SetColBgnd(KeyColor(cgReg, FillKey(DBEdit3->text())));
}

void TRegulHydroDatForm::ApplyAccessOwn()
{
    // Three separate rights, each looked up for the card's contour: the name, the set head and the
    // remaining data.
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_Reg_Cap"), IdKontur));
    SetAccess({DBEdit3}, GetAccType(QStringLiteral("Dat_Reg_Napor"), IdKontur));
    SetAccess({DBEdit6, DBEdit5, DBEdit7, DBMemo2, GeoEdit, DiamEdit}, GetAccType(QStringLiteral("Dat_Reg_DopInfo"), IdKontur));
}

QMap<QString, QString> TRegulHydroDatForm::PrintTexts() const
{
    // The keys name places in the print form. Values come from the widgets, so edits not yet saved
    // are printed too; the dates use displayText, the text as the user sees it.
    return {{QStringLiteral("Address"), AddressEdit->text()}, {QStringLiteral("GeoMemo"), GeoEdit->text()},
            {QStringLiteral("DiamMemo"), DiamEdit->text()},   {QStringLiteral("AbsPMemo"), DBEdit3->text()},
            {QStringLiteral("MarkaP"), DBEdit5->text()},      {QStringLiteral("DateSetupP"), DBEdit6->displayText()},
            {QStringLiteral("DateRemP"), DBEdit7->displayText()}, {QStringLiteral("DopInfoP"), DBMemo2->toPlainText()}};
}
