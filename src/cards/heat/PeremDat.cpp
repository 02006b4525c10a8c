/*
 * Adds the state, hydraulic values and optional flow regulator to the common pipe equipment card.
 * The constructor binds its fields to the Info data, and loading, access and the regulator tick
 * all meet in IsRegulCBClick, which alone decides whether the flow can be edited. ApplyAccessOwn
 * lowers access where a right is below 2, and PrintTexts takes the printout's texts from the
 * controls.
 */
#include "cards/heat/PeremDat.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TPeremDatForm::TPeremDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obPeremuchka)
{
    resize(520, 560);
    SostCBox = new QComboBox(MainPage);
    SostCBox->setObjectName(QStringLiteral("SostCBox"));
    SostCBox->addItem(QStringLiteral("Откр"), 0);
    SostCBox->addItem(QStringLiteral("Закр"), 1);
    auto number = [this](const char *Name) {
        auto *e = new QLineEdit(MainPage);
        e->setObjectName(QString::fromLatin1(Name));
        FloatField(e);
        return e;
    };
    // The numbers in the names do not follow the fields: DBEdit2 is bound to Diam, DBEdit1 to
    // Dlina, DBEdit5 to Sher, DBEdit6 to SKMS and DBEdit3 to Rashod.
    DBEdit2 = number("DBEdit2");
    DBEdit1 = number("DBEdit1");
    DBEdit5 = number("DBEdit5");
    DBEdit6 = number("DBEdit6");
    DBEdit3 = number("DBEdit3");
    IsRegulCB = new QCheckBox(QStringLiteral("Регулятор"), MainPage);
    IsRegulCB->setObjectName(QStringLiteral("IsRegulCB"));
    Label3 = new QLabel(QStringLiteral("Расход, т/ч"), MainPage);
    DBMemo1 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Состояние"), SostCBox);
    MainLayout->addRow(QStringLiteral("Диаметр, мм "), DBEdit2);
    MainLayout->addRow(QStringLiteral("Длина, м"), DBEdit1);
    MainLayout->addRow(QStringLiteral("Шерох., мм"), DBEdit5);
    MainLayout->addRow(QStringLiteral("СКМС"), DBEdit6);
    MainLayout->addRow(IsRegulCB);
    MainLayout->addRow(Label3, DBEdit3);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    // Matches the box, which starts unticked: toggled fires only on a change, so nothing else
    // would grey the flow out at the start.
    Label3->setEnabled(false);
    DBEdit3->setEnabled(false);
    Bind(DBEdit2, TCardData::Info, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit1, TCardData::Info, QStringLiteral("Dlina"), TCardFieldKind::Float, QStringLiteral("Длина, м"));
    Bind(DBEdit5, TCardData::Info, QStringLiteral("Sher"), TCardFieldKind::Float, QStringLiteral("Шерох., мм"));
    Bind(DBEdit6, TCardData::Info, QStringLiteral("SKMS"), TCardFieldKind::Float, QStringLiteral("СКМС"));
    Bind(DBEdit3, TCardData::Info, QStringLiteral("Rashod"), TCardFieldKind::Float, QStringLiteral("Расход, т/ч"));
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    Bind(IsRegulCB, TCardData::Info, QStringLiteral("IsRegul"), TCardFieldKind::Check, QStringLiteral("Регулятор"));
    Bind(SostCBox, TCardData::Info, QStringLiteral("InWork"), TCardFieldKind::List, QStringLiteral("Состояние"));
    // Only a choice of the user recolours the list.
    connect(SostCBox, &QComboBox::activated, this, [this] { SostCBoxChange(); });
    connect(IsRegulCB, &QCheckBox::toggled, this, [this] { IsRegulCBClick(); });
}

void TPeremDatForm::SostCBoxChange()
{
    QPalette pal = SostCBox->palette();
    // Green for "Откр" at index 0, red for anything else.
    const QColor c = SostCBox->currentIndex() == 0 ? QColor(0, 0x80, 0) : QColor(255, 0, 0);
    // Widget styles differ in the palette role they draw a list's text with, so all three text
    // roles get the colour.
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    pal.setColor(QPalette::WindowText, c);
    SostCBox->setPalette(pal);
}

void TPeremDatForm::IsRegulCBClick()
{
    Label3->setEnabled(IsRegulCB->isChecked());
    // Needs both the tick and the right: a ticked regulator must not open the flow to a user who
    // may not change it. The label follows the tick alone.
    DBEdit3->setEnabled(IsRegulCB->isChecked() && !AccessDenied(DBEdit3));
}

void TPeremDatForm::LoadOwn()
{
    // Brings the flow field in line with the loaded record even when the tick did not change and
    // no signal came.
    IsRegulCBClick();
}

void TPeremDatForm::ApplyAccessOwn()
{
    const int cap = GetAccType(QStringLiteral("Dat_Perem_Cap"), IdKontur);
    const int gidr = GetAccType(QStringLiteral("Dat_Perem_Gidr"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_Perem_DopInfo"), IdKontur);
    // Level 2 leaves the controls as the window made them.
    if (cap < 2)
        SetAccess({NameEdit}, cap);
    // The edits take the level itself, but the state list and the regulator box go to 0 for both
    // lower levels: at level 1 the edits get 1 and these two get 0.
    if (gidr < 2) {
        SetAccess({GeoEdit, DBEdit2, DBEdit1, DBEdit5, DBEdit6, DBEdit3}, gidr);
        SetAccess({SostCBox, IsRegulCB}, 0);
    }
    if (dop < 2)
        SetAccess({DBMemo1}, dop);
    // Dates and address need both rights, so the lower one counts: cap 2 with dop 1 gives 1.
    const int addr = std::min(cap, dop);
    if (addr < 2)
        SetAccess({DateBEdit, DateEEdit, AddressBtn, DelAddressSB}, addr);
    // Runs last because SetAccess may have changed the access of DBEdit3, which IsRegulCBClick
    // combines with the tick.
    IsRegulCBClick();
}

// The keys name the printout's fields, and the values are the texts shown now, saved or not; the
// state is printed as its caption and not as its number.
QMap<QString, QString> TPeremDatForm::PrintTexts() const
{
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},     {QStringLiteral("IsRegul"), YesNo(IsRegulCB->isChecked())},
            {QStringLiteral("Rashod"), DBEdit3->text()},      {QStringLiteral("DopInfo"), DBMemo1->toPlainText()},
            {QStringLiteral("Address"), AddressEdit->text()}, {QStringLiteral("Diam"), DBEdit2->text()},
            {QStringLiteral("Dlina"), DBEdit1->text()},       {QStringLiteral("Sher"), DBEdit5->text()},
            {QStringLiteral("SKMS"), DBEdit6->text()},        {QStringLiteral("Sost"), SostCBox->currentText()}};
}
