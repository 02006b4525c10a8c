#pragma once
// "Tile сервер": the settings of a tile layer in its row's "Params" (modal).
#include "layers/LayerDialog.h"
#include <QJsonObject>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

class TEditTileLayerForm : public TLayerDialog
{
    Q_OBJECT
public:
    explicit TEditTileLayerForm(QWidget *Owner);

    int Id = 0; // the layer's id
    // Replaced by tests: the coordinate-system chooser.
    std::function<bool(int &Id, QString &Cap)> ChooseProjection;

    QLineEdit *TilePathEdit;
    QLineEdit *ParamsShablonEdit;
    QCheckBox *SetExtCB;
    QComboBox *FileExtCB;
    QComboBox *LatOrientCB;
    QComboBox *MinZCB;
    QComboBox *MaxZCB;
    QLineEdit *ProjectEdit;
    int ProjectId = 0; // the system edit's tag
    QToolButton *SetProjectBtn;

    void FormShow() override;
    void OkBtnClick() override;
    void SetProjectBtnClick();
    // The nine keys from the controls / the controls from them.
    QJsonObject ParamsFromControls() const;
    void ControlsFromParams(const QJsonObject &o);
};

// Stores the settings of a web layer in its row's "Params"; false after "Проблемы при сохранении!"
// when the server refuses them.
bool StoreLayerParams(int Id, const QJsonObject &Params);
