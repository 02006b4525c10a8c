#pragma once
// The dialog "Резервуар хранения": name, fuel and cooling coefficient of a delivery tank.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TNURTankDelivery;

class TNURTankDeliveryForm : public QDialog
{
public:
    explicit TNURTankDeliveryForm(QWidget *Parent = nullptr);
    TNURTankDelivery *TankDelivery = nullptr; // not owned; set before showing
    QLineEdit *CapEdit;
    QComboBox *ToplivoCB;
    QLineEdit *KEdit;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void OkBtnClick();
};
