#pragma once
// The template chooser "Создание из шаблона": lists the stored layer templates and gives the id of
// the chosen one.
#include <QDialog>

class QComboBox;
class QPushButton;

class TLayerFromPresetForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TLayerFromPresetForm(QWidget *parent = nullptr);

    int Id = 0; // the chosen template; 0 until one is chosen

    QComboBox *PresetCB;
    QPushButton *CancelBtn;
    QPushButton *OkBtn;

    // Lists the templates.
    void FormShow();
    // Nothing while no template is chosen; else takes its id and closes with mrOk.
    void OkBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};
