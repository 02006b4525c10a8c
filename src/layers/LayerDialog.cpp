/*
 * Creates the two buttons in the constructor and leaves the layout to SetBody, which a derived
 * constructor calls once with its own controls. The first show centres the dialog and runs the
 * derived FormShow; the OK button runs the derived OkBtnClick, which has to call done itself to
 * close the dialog.
 */
#include "layers/LayerDialog.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TLayerDialog::TLayerDialog(QWidget *parent, const QString &Name, const QString &Caption) : QDialog(parent)
{
    setObjectName(Name);
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setDefault(true);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(); }); });
}

void TLayerDialog::SetBody(QLayout *Body)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(Body);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

void TLayerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    // Set before FormShow runs, so a fill that failed is not tried again at a later show.
    fShown = true;
    CenterOnScreen(this);
    RunShowingErrors([this] { FormShow(); });
}
