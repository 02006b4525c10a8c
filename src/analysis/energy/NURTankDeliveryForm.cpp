// The dialog "Резервуар хранения".
#include "analysis/energy/NURTankDeliveryForm.h"
#include "analysis/energy/IstokNURData.h"
#include "analysis/energy/NURPeriodForm.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNURTankDeliveryForm::TNURTankDeliveryForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Резервуар хранения"));
    auto *form = new QFormLayout;
    CapEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    ToplivoCB = new QComboBox(this);
    form->addRow(QStringLiteral("Топливо"), ToplivoCB);
    KEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Коэффициент охлаждения, ккал/(м3*ч*°C)"), KEdit);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    // This call creates OkBtn, which the connect below needs.
    main->addLayout(NURDialogButtons(this, OkBtn, CancelBtn));
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TNURTankDeliveryForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!TankDelivery)
        return;
    // The list is rebuilt on each show, so without clearing it the fuels would appear twice the
    // second time.
    ToplivoCB->clear();
    // Index 0 with id 0 stands for no fuel; the search below relies on it and starts at 1.
    ToplivoCB->addItem(QStringLiteral("Не задано"), 0);
    TClientDataSet &ds = DM->cdsDop;
    {
        // The inner braces end the guard's life once the fuels are read. The data set belongs to
        // DM, not to this form, so it should not be held longer than the loop needs.
        TCloseOnExit close{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("Toplivo"), {0, 1});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            ToplivoCB->addItem(ds.FieldByName("Caption").AsString(), ds.FieldByName("Id").AsInteger());
    }
    // Stays 0 when the tank's fuel id matches no item, so "Не задано" is then shown.
    int chosen = 0;
    for (int i = 1; i < ToplivoCB->count(); ++i)
        if (ToplivoCB->itemData(i).toInt() == TankDelivery->IdToplivo)
            chosen = i;
    ToplivoCB->setCurrentIndex(chosen);
    CapEdit->setText(TankDelivery->Name);
    KEdit->setText(NURFloatText(TankDelivery->K));
}

void TNURTankDeliveryForm::keyPressEvent(QKeyEvent *Event)
{
    if (!NURDialogKey(this, OkBtn, Event))
        QDialog::keyPressEvent(Event);
}

// As in the period dialog, accept() is reached only after the number has converted; a bad
// coefficient keeps the window open and takes the focus.
void TNURTankDeliveryForm::OkBtnClick()
{
    if (!TankDelivery)
        return;
    TankDelivery->Name = CapEdit->text();
    // The item data holds the fuel's database id, which is unrelated to its position in the list;
    // "Не задано" gives 0.
    TankDelivery->IdToplivo = ToplivoCB->currentData().toInt();
    if (!NURTextToFloat(KEdit->text(), TankDelivery->K)) {
        KEdit->setFocus();
        return;
    }
    accept();
}
