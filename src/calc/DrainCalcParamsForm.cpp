/*
 * Builds the dialog from the shared coefficient group and button row, and leaves the entered
 * values in the public Koef controls.
 */
#include "calc/DrainCalcParamsForm.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDrainCalcParamsForm::TDrainCalcParamsForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("DrainCalcParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    Koef = MakeKoefGroup(QStringLiteral("Коэффициенты водоотведения"));
    const TCalcButtons buttons = MakeCalcButtons();
    CanselBtn = buttons.CanselBtn;
    OkBtn = buttons.OkBtn;
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Koef.KoefGB);
    lay->addLayout(buttons.Row);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    // Esc or the window's close button ends the dialog with QDialog's own 0, so only 1 means OK.
    connect(CanselBtn, &QPushButton::clicked, this, [this] { done(2); });
}
