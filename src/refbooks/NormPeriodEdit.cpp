/*
 * Collects one period's fields and turns them into the numbered parameters of a NormTempers call.
 * The caller sets Tag, and for an existing period Id and the field values, before exec(). OK hands
 * SaveData to NormSaveOrSay; SaveData checks the month, the temperatures and the hours in that
 * order and stops at the first failure, so the call is made with complete values or not at all.
 */
#include "refbooks/NormPeriodEdit.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/NormTempers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TNormPeriodEditForm::TNormPeriodEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("NormPeriodEditForm"));
    setWindowTitle(QStringLiteral("Редактирование периода"));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    MonthCB = new QComboBox(this);
    MonthCB->setObjectName(QStringLiteral("MonthCB"));
    // Items go in by ascending code, so sorting or inserting items would change the code that
    // SaveData stores as parameter 3.
    for (int m = 0; m <= 13; ++m)
        MonthCB->addItem(NormMonthText(m));
    // Index -1 means no choice and SaveData refuses it, while index 0, the empty text, passes as a
    // valid choice.
    MonthCB->setCurrentIndex(-1);
    GruntEdit = MakeNormNumberEdit(this, "GruntEdit");
    VozdEdit = MakeNormNumberEdit(this, "VozdEdit");
    TempHolEdit = MakeNormNumberEdit(this, "TempHolEdit");
    KolChasovEdit = new QLineEdit(QStringLiteral("0"), this);
    KolChasovEdit->setObjectName(QStringLiteral("KolChasovEdit"));
    MakeDigitsField(KolChasovEdit);
    // An emptied field becomes "0" again, which SaveData can convert. setText fires textChanged
    // once more, but with "0", so the handler ends there.
    connect(KolChasovEdit, &QLineEdit::textChanged, KolChasovEdit, [this](const QString &t) {
        if (t.isEmpty())
            KolChasovEdit->setText(QStringLiteral("0"));
    });
    IsputanieCB = new QCheckBox(QStringLiteral("Испытание системы"), this);
    ZapolnenieCB = new QCheckBox(QStringLiteral("Заполнение системы"), this);
    IsOtopCB = new QCheckBox(QStringLiteral("Отопительный"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), NameEdit);
    form->addRow(QStringLiteral("Месяц"), MonthCB);
    form->addRow(QStringLiteral("Температура грунта, °С"), GruntEdit);
    form->addRow(QStringLiteral("Температура воздуха, °С"), VozdEdit);
    form->addRow(QStringLiteral("Температура холодной воды, °С"), TempHolEdit);
    form->addRow(QStringLiteral("Количество часов работы"), KolChasovEdit);
    for (QCheckBox *c : {IsputanieCB, ZapolnenieCB, IsOtopCB})
        form->addRow(QString(), c);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(380, sizeHint().height());
}

bool TNormPeriodEditForm::SaveData()
{
    if (MonthCB->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не выбран месяц!"));
        MonthCB->setFocus();
        return false;
    }
    double grunt = 0, voz = 0, voda = 0;
    // The || chain stops at the first field that fails, so the later ones are not converted.
    if (!NormEditNumber(GruntEdit, QStringLiteral("Температура грунта, °С"), grunt)
        || !NormEditNumber(VozdEdit, QStringLiteral("Температура воздуха, °С"), voz)
        || !NormEditNumber(TempHolEdit, QStringLiteral("Температура холодной воды, °С"), voda))
        return false;
    bool ok = false;
    const int hours = KolChasovEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Поле \"Количество часов работы\": введено не целое число."));
        KolChasovEdit->setFocus();
        return false;
    }
    QMap<int, QVariant> v{{2, Tag},      {3, MonthCB->currentIndex()}, {4, NameEdit->text()},     {7, grunt},
                          {8, voz},      {9, IsputanieCB->isChecked()}, {10, ZapolnenieCB->isChecked()},
                          {11, hours},   {13, IsOtopCB->isChecked()},  {14, voda}};
    // Parameter 1 is the key of an existing period; a new one is sent without it, in mode 3.
    if (Id != 0)
        v.insert(1, Id);
    CallNormTempers(Id != 0 ? 4 : 3, v);
    return true;
}

void TNormPeriodEditForm::btnOkClick()
{
    NormSaveOrSay(this, [this] { return SaveData(); });
}
