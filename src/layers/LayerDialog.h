#pragma once
// The small modal dialogs of the layers panel: fixed size, centred on the screen, "Отмена" and
// "Готово" at the bottom right. FormShow runs once, when the dialog is first shown; a failure in
// it or in OkBtnClick is shown to the user and the dialog stays.
#include <QDialog>

class QLayout;
class QPushButton;

class TLayerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrYes = 6;

    TLayerDialog(QWidget *parent, const QString &Name, const QString &Caption);

    QPushButton *CancelBtn;
    QPushButton *OkBtn;

    virtual void FormShow() = 0;
    virtual void OkBtnClick() = 0;

protected:
    // Puts Body above the buttons.
    void SetBody(QLayout *Body);
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};
