/*
 * Edits one temperature regime and sends it to NormTempers under its purpose (Tag) and period
 * (Tag2). The caller sets these keys, and Id for an existing regime, before exec(); SaveData then
 * picks the mode by Id.
 */
#include "refbooks/NormPeriodValuesEdit.h"
#include "platform/MessageBox.h"
#include "refbooks/NormTempers.h"
#include "schemcore/ObjTypeParams.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TPeriodValuesForm::TPeriodValuesForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("PeriodValuesForm"));
    setWindowTitle(QStringLiteral("Редактирование"));
    RegimPodEdit = MakeNormNumberEdit(this, "RegimPodEdit");
    RegimObrEdit = MakeNormNumberEdit(this, "RegimObrEdit");
    // Start value for a new regime; FormShow may replace it, and the caller overwrites it when
    // editing.
    RegimObrEdit->setText(QStringLiteral("70"));
    TPodEdit = MakeNormNumberEdit(this, "TPodEdit");
    TObrEdit = MakeNormNumberEdit(this, "TObrEdit");
    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Температурный режим, °С:"), this));
    form->addRow(QStringLiteral("под.:"), RegimPodEdit);
    form->addRow(QStringLiteral("обр.:"), RegimObrEdit);
    form->addRow(QStringLiteral("Температура в под., °С:"), TPodEdit);
    form->addRow(QStringLiteral("Температура в обр., °С:"), TObrEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(320, sizeHint().height());
}

void TPeriodValuesForm::FormShow()
{
    // The Id test protects the return value that the caller has filled in for an existing regime.
    if (Id == 0 && ActiveNetworkBase() == 1)
        RegimObrEdit->setText(QStringLiteral("50"));
}

bool TPeriodValuesForm::SaveData()
{
    double pod = 0, obr = 0, tPod = 0, tObr = 0;
    if (!NormEditNumber(RegimPodEdit, QStringLiteral("Температурный режим, под."), pod)
        || !NormEditNumber(RegimObrEdit, QStringLiteral("Температурный режим, обр."), obr)
        || !NormEditNumber(TPodEdit, QStringLiteral("Температура в под., °С"), tPod)
        || !NormEditNumber(TObrEdit, QStringLiteral("Температура в обр., °С"), tObr))
        return false;
    // The supply schedule value goes twice: as typed in 4 and as a number in 5.
    QMap<int, QVariant> v{{2, Tag}, {3, Tag2}, {4, RegimPodEdit->text()}, {5, pod}, {6, obr}, {7, tPod}, {8, tObr}};
    if (Id != 0)
        v.insert(1, Id);
    CallNormTempers(Id != 0 ? 14 : 13, v);
    return true;
}

void TPeriodValuesForm::btnOkClick()
{
    // ok turns true only when SaveData returns true, so an exception or a refused field leaves the
    // dialog open.
    bool ok = false;
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}
