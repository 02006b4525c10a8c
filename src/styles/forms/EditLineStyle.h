#pragma once
// The line-style editor "Стиль линии": caption, description, the layers with their offsets,
// solid line, width and colour, the elements of the selected layer with their parameters, and a
// live preview; it stores the style on the server.
#include "styles/LineStylesClasses.h"
#include "styles/forms/StyleDialog.h"
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TColorSwatch;

class TEditLineStyleForm : public TStyleDialog
{
    Q_OBJECT
public:
    explicit TEditLineStyleForm(QWidget *parent = nullptr);

    // The working copy, and the style's id (-1 for a new style).
    TLineStyle LineStyle;
    int Id = -1;

    QLineEdit *CaptionEdit;
    QPlainTextEdit *DescriptMemo;
    QListWidget *LayersListBox;
    QPushButton *AddLayerBtn;
    QPushButton *DelLayer;
    QWidget *LayerParamsPanel;
    QLineEdit *Layer_X_Edit;
    QLineEdit *Layer_Y_Edit;
    QCheckBox *IsOneLineCB;
    QLineEdit *Layer_Width_Edit;
    QCheckBox *Layer_Color_CB;
    TColorSwatch *Layer_Color_Shape;

    QListWidget *ElementsLB;
    QToolButton *AddDashBtn;
    QToolButton *AddDotBtn;
    QToolButton *AddSpaceBtn;
    QToolButton *AddLineBtn;
    QToolButton *AddTextBtn;
    QToolButton *DelElementBtn;

    QStackedWidget *ParamsPC;
    QWidget *DashTS;
    QWidget *DotTS;
    QWidget *SpaceTS;
    QWidget *LineTS;
    QWidget *TextTS;
    QWidget *NoneTS;
    QLineEdit *Dash_Length_Edit;
    QLineEdit *Dash_Width_Edit;
    QLineEdit *Dash_X_Edit;
    QLineEdit *Dash_Y_Edit;
    QCheckBox *Dash_Color_CB;
    TColorSwatch *Dash_Color_Shape;
    QLineEdit *Dot_X_Edit;
    QLineEdit *Dot_Y_Edit;
    QCheckBox *Dot_Color_CB;
    TColorSwatch *Dot_Color_Shape;
    QLineEdit *Space_Length_Edit;
    QLineEdit *Line_Length_Edit;
    QLineEdit *Line_Width_Edit;
    QLineEdit *Line_X_Edit;
    QLineEdit *Line_Y_Edit;
    QLineEdit *Line_Angle_Edit;
    QCheckBox *Line_Color_CB;
    TColorSwatch *Line_Color_Shape;
    QLineEdit *Txt_Text_Edit;
    QLineEdit *Txt_Size_Edit;
    QLineEdit *Txt_X_Edit;
    QLineEdit *Txt_Y_Edit;
    QCheckBox *Txt_Color_CB;
    TColorSwatch *Txt_Color_Shape;

    QWidget *PreviewPB;
    QPushButton *CancelBtn;
    QPushButton *OkBtn;

    // The colour dialog, preset to Color; false when cancelled. Tests replace it.
    std::function<bool(int &Color)> PickColor;

    // Reads the style (Id > 0) into the working copy; a style that cannot be read closes the
    // editor without storing anything.
    void FormShow() override;
    // Stores the style and tells the library; a refused save keeps the editor open with its
    // edits.
    void OkBtnClick();
    void CancelBtnClick();
    void AddLayerBtnClick();
    void DelLayerClick();
    // Adds a default element of that kind to the selected layer.
    void AddElement(int Kind);
    void DelElementBtnClick();

    // The selected layer and element, or none.
    TLineStyleLayer *CurrentLayer() const;
    TStyleElement *CurrentElement() const;

    void FillLayersList();
    void FillElementsList();
    void ShowLayerParams();
    void ShowElementParams();
    void RepaintPreviews();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void ConnectEdits();
    void PreviewPBPaint();
    // A "Цвет" check box of a layer or element and its swatch.
    void ColorCBClick(QCheckBox *CB, TColorSwatch *Shape, int *Color);
    void ColorShapeMouseDown(QCheckBox *CB, TColorSwatch *Shape, int *Color);
    void ShowColor(QCheckBox *CB, TColorSwatch *Shape, int Color);
    // The colour field of the selected element (none for a space) or of the selected layer.
    int *ElementColor() const;
    int *LayerColor() const;

    bool fWasNew = true;
};
