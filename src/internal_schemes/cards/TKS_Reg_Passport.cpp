/*
 * Builds one form in two variants and hands the regulator's side on to the drawn element. The flag
 * of the protected constructor selects the title, the head caption, the bound column and whether
 * the side check box exists at all; the remaining fields are common. Loading and storing go
 * through the bindings made here, so the only hand-written step after construction is the update
 * of the drawing.
 */
#include "internal_schemes/cards/TKS_Reg_Passport.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "platform/NumberFields.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TTKS_RegForm::TTKS_RegForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TTKS_RegForm(Owner, AParent, _ViewMode, false)
{
}

TTKS_RegForm::TTKS_RegForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode, bool Differential)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(Differential ? QStringLiteral("Регулятор перепада давления") : QStringLiteral("Регулятор давления"));
    const QString head = Differential ? QStringLiteral("Перепад, м") : QStringLiteral("Напор на выходе, м");
    DBEdit3 = new QLineEdit(MainPanel);
    MakeFloatField(DBEdit3);
    MainLayout->addRow(head, DBEdit3);
    // Caption and column switch together: the same edit holds Perepad on the differential card and
    // FixNapor on the other, so neither card binds the other's column.
    Bind(DBEdit3, false, Differential ? QStringLiteral("Perepad") : QStringLiteral("FixNapor"), TCardFieldKind::Float, head);
    // Null marks the differential card; UpdateElement tests it before use.
    IsBeforeCB = nullptr;
    if (!Differential) {
        IsBeforeCB = new QCheckBox(QStringLiteral("До себя"), MainPanel);
        MainLayout->addRow(QString(), IsBeforeCB);
        Bind(IsBeforeCB, false, QStringLiteral("IsBefore"), TCardFieldKind::Check, QStringLiteral("До себя"));
    }
    IsInvertCB = new QCheckBox(QStringLiteral("Обратное направление "), MainPanel);
    MainLayout->addRow(QString(), IsInvertCB);
    DiamEdit = new QLineEdit(MainPanel);
    MakeFloatField(DiamEdit);
    DBEdit5 = new QLineEdit(MainPanel);
    DBEdit6 = new QLineEdit(MainPanel);
    DBEdit7 = new QLineEdit(MainPanel);
    CardDateEdit(DBEdit6);
    CardDateEdit(DBEdit7);
    MainLayout->addRow(QStringLiteral("Диаметр, мм"), DiamEdit);
    MainLayout->addRow(QStringLiteral("Марка"), DBEdit5);
    MainLayout->addRow(QStringLiteral("Дата установки"), DBEdit6);
    MainLayout->addRow(QStringLiteral("Дата посл. ремонта"), DBEdit7);
    Bind(IsInvertCB, false, QStringLiteral("IsInvert"), TCardFieldKind::Check, QStringLiteral("Обратное направление"));
    Bind(DiamEdit, false, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(DBEdit5, false, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit6, false, QStringLiteral("Data"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit7, false, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
}

void TTKS_RegForm::UpdateElement()
{
    // Both tests are needed: Element may be of another class, and the differential card has no
    // check box to read.
    if (auto *r = dynamic_cast<TIstok_RegulObj *>(Element); r && IsBeforeCB)
        r->SetIsBefore(IsBeforeCB->isChecked());
}
