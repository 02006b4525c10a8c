/*
 * Lets the user edit the leak settings held in the global ParamSet.Raschet. Showing the dialog
 * copies them into the controls, and OK parses them and writes them back before closing. The
 * hydrants box and the Koef group take no part in that exchange: their state stays in the
 * controls.
 */
#include "calc/HVSCalcParamsForm.h"
#include "platform/MessageBox.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

THVSCalcParamsForm::THVSCalcParamsForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("HVSCalcParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    Koef = MakeKoefGroup(QStringLiteral("Коэффициенты водопотребления"));
    WithPGidrCB = new QCheckBox(QStringLiteral("с учетом гидрантов"));
    IsCalcRUtechCB = new QCheckBox(QStringLiteral("учитывать нормативные утечки с коэффициентом"));
    UtechKoefEdit = new QLineEdit(QStringLiteral("0"));
    UtechKoefEdit->setAlignment(Qt::AlignRight);
    const TCalcButtons buttons = MakeCalcButtons();
    CanselBtn = buttons.CanselBtn;
    OkBtn = buttons.OkBtn;
    auto *leaks = new QHBoxLayout;
    leaks->addWidget(IsCalcRUtechCB);
    leaks->addWidget(UtechKoefEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Koef.KoefGB);
    lay->addWidget(WithPGidrCB);
    lay->addLayout(leaks);
    lay->addLayout(buttons.Row);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CanselBtn, &QPushButton::clicked, this, [this] { done(2); });
}

void THVSCalcParamsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void THVSCalcParamsForm::FormShow()
{
    IsCalcRUtechCB->setChecked(ParamSet.Raschet.IsCalcRUtech);
    // Written with the same default locale that OkBtnClick parses with, so under a decimal comma
    // 1.5 appears as "1,5" and reads back as 1.5.
    UtechKoefEdit->setText(QLocale().toString(ParamSet.Raschet.UtechKoef, 'g', 15));
}

void THVSCalcParamsForm::OkBtnClick()
{
    bool ok = false;
    const double koef = QLocale().toDouble(UtechKoefEdit->text().trimmed(), &ok);
    // Parsing comes before either setting is written, so bad or empty text leaves both as they
    // were.
    if (!ok) {
        ShowMessage(QStringLiteral("\"%1\" не является числом").arg(UtechKoefEdit->text()));
        return;
    }
    ParamSet.Raschet.IsCalcRUtech = IsCalcRUtechCB->isChecked();
    ParamSet.Raschet.UtechKoef = koef;
    done(1);
}
