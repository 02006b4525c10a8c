#pragma once
// "Параметры триангуляции": how the relief layer's surface is drawn, building it from the height
// data of the open object, and storing it.
#include "layers/LayerDialog.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class TDelaunayTriangle;
class TReliefBackground;

class TTriangulateParamsForm : public TLayerDialog
{
    Q_OBJECT
public:
    explicit TTriangulateParamsForm(QWidget *parent = nullptr);

    // The layer's background and its model (not owned).
    TReliefBackground *Background = nullptr;
    TDelaunayTriangle *Triangulate() const;

    QGroupBox *ViewGroup;
    QLineEdit *EdgeWidthEdit;
    QFrame *EdgeColorShape;
    QCheckBox *IsFillCB;
    QFrame *FillColorShape;
    QCheckBox *FixEdgesCB;
    QFrame *FixEdgesColorShape;
    QCheckBox *IsLightCB;
    QGroupBox *BuildGroup;
    QCheckBox *IsGeoPointCB;
    QCheckBox *IsIsolineCB;
    QPushButton *CreateBtn;

    void FormShow() override;
    // Applies the settings and stores the model; a width outside 0..255 is refused.
    void OkBtnClick() override;
    // Builds the surface from the chosen input; without any input point the model stays.
    void CreateBtnClick();
};
