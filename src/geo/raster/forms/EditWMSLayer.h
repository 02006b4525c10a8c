#pragma once
// "WMS сервер": the address, picture format, tile size, system, transparent colour and the chosen
// service layers of a WMS layer, read from the service's capabilities (modal).
#include "geo/raster/RastrTile.h"
#include "layers/LayerDialog.h"
#include <QJsonObject>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

struct TWMSServerParams
{
    QString Version;
};
// The version the dialog stores: the stored one when a layer is shown, the service's after a read.
extern TWMSServerParams WMSServerParams;

class TEditWMSLayerForm : public TLayerDialog
{
    Q_OBJECT
public:
    explicit TEditWMSLayerForm(QWidget *Owner);

    int Id = 0; // the layer's id
    // Replaced by tests: the system chooser and the colour dialog.
    std::function<bool(int &Id, QString &Cap)> ChooseProjection;
    std::function<bool(int &Color)> ChooseColor;

    QLineEdit *UrlEdit;
    QToolButton *WMSGetLayersBtn;
    QTreeWidget *WMSLayersVST;
    QListWidget *UseLayersLB;
    QToolButton *WMSAddLayerBtn;
    QToolButton *WMSDelLayerBtn;
    QToolButton *WMSUpLayerBtn;
    QToolButton *WMSDownLayerBtn;
    QComboBox *FormatCB;
    QLineEdit *SizeEdit;
    QLineEdit *ProjectEdit;
    int ProjectId = 0;
    QToolButton *WMSSetProjectBtn;
    QCheckBox *TranspCB;
    QToolButton *TranspColorShape;
    int TranspColor = 0xFFFFFF;

    void FormShow() override;
    // The controls, the service's layers and the chosen ones from a stored "Params" text (the
    // defaults for an empty one).
    void ShowParams(const QString &Params);
    void OkBtnClick() override;
    // Reads the capabilities of Url into the tree; false (after the message) when they cannot be.
    bool WMSGetLayers(const QString &Url);
    void WMSAddLayerBtnClick();
    void WMSDelLayerBtnClick();
    void WMSUpLayerBtnClick();
    void WMSDownLayerBtnClick();
    void WMSSetProjectBtnClick();
    void TranspColorShapeMouseDown();
    // The stored keys from the controls / the controls from them.
    QJsonObject ParamsFromControls() const;
    void ControlsFromParams(const QJsonObject &o);
    // The first node of the tree, depth first, with that name; none when missing.
    QTreeWidgetItem *FindNode(const QString &Name) const;

private:
    void AddChosen(const QString &Title, const QString &Name, const QString &Style);
    void ShowColor();
};
