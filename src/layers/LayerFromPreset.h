#pragma once
// The template chooser "Создание из шаблона": lists the stored layer templates and gives the id of
// the chosen one.
#include "layers/LayerDialog.h"

class QComboBox;

class TLayerFromPresetForm : public TLayerDialog
{
    Q_OBJECT
public:
    explicit TLayerFromPresetForm(QWidget *parent = nullptr);

    int Id = 0; // the chosen template; 0 until one is chosen

    QComboBox *PresetCB;

    // Lists the templates.
    void FormShow() override;
    // Nothing while no template is chosen; else takes its id and closes with mrOk.
    void OkBtnClick() override;
};
