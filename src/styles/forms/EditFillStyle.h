#pragma once
// The fill-style editor "Стиль заливки": caption, picture, transparent colour and background
// flag with a preview; it stores the style on the server.
#include "styles/FillStylesClasses.h"
#include "styles/forms/StyleDialog.h"
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TColorSwatch;

class TEditFillStyleForm : public TStyleDialog
{
    Q_OBJECT
public:
    explicit TEditFillStyleForm(QWidget *parent = nullptr);

    // The working copy, and the style's id (-1 for a new style).
    TFillStyle FillStyle;
    int Id = -1;

    QLabel *PicImage;
    QToolButton *FileBroseSB;
    QLineEdit *CaptionEdit;
    QCheckBox *IsTransparentCB;
    TColorSwatch *Layer_Color_Shape;
    QCheckBox *UseFonCB;
    QWidget *PreviewPB;
    QPushButton *CancelBtn;
    QPushButton *OkBtn;

    // The file-open dialog ("Bitmap|*.bmp"; empty when cancelled) and the colour dialog (preset
    // to Color; false when cancelled). Tests replace them.
    std::function<QString()> ChooseBitmap;
    std::function<bool(int &Color)> PickColor;

    // Reads the style (Id > 0); a style that cannot be read closes the editor.
    void FormShow() override;
    // Stores the style and tells the library; a refused save keeps the editor open.
    void OkBtnClick();
    void CancelBtnClick();
    // A picture that cannot be read leaves the previous one, with a message.
    void FileBroseSBClick();
    void IsTransparentCBClick();
    void UseFonCBClick();
    void Layer_Color_ShapeMouseDown();
    void ShowStyle();
    void RepaintPreview();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PreviewPBPaint();
    void ShowPicture();
    bool fWasNew = true;
};
