#pragma once
// "Экспорт в DXF": the file, the element types to export as DXF layers with their names,
// colours and fills, the export area, the DXF version, layer colouring, a scale and an offset.
#include <QDialog>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

class TExportAutoCadForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExportAutoCadForm(QWidget *parent = nullptr);

    QLineEdit *FileEdit;
    QToolButton *FileBroseSB;
    QListWidget *LayersCLB;
    QToolButton *CheckAllSB, *UnCheckAllSB;
    QLineEdit *NameEdit;
    QFrame *ColorShape;
    QCheckBox *FillCB;
    QRadioButton *AreaAllRB, *AreaKonturRB, *AreaSelectedRB;
    QCheckBox *R14CB;
    QCheckBox *LayerColorCB;
    QCheckBox *CurrentFileCB;
    QLineEdit *ScaleEdit;
    QCheckBox *AutoOffsetCB;
    QGroupBox *OffsetGB;
    QLineEdit *XEdit, *YEdit;
    QPushButton *ExportBtn;

    // The save dialog (a file name, empty on cancel) and the colour dialog (false on cancel);
    // tests put their own answers here.
    std::function<QString(const QString &Start)> GetSaveFileName;
    std::function<bool(int &Color)> PickColor;

    void FormShow();
    void FileBroseSBClick();
    void ExportBtnClick();
    void LayersCLBClick();
    void LayersCLBClickCheck(int Row);
    void NameEditChange();
    void FillCBClick();
    void ColorShapeMouseUp();
    void CheckAllSBClick();
    void UnCheckAllSBClick();
    void AutoOffsetCBClick();
    // Number boxes: "," and "." become the decimal separator; digits, "-" and backspace pass;
    // other characters are dropped (true: the key was handled here).
    bool ScaleEditKeyPress(QLineEdit *Edit, QKeyEvent *Key);

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int CurrentLayer() const;
    void ShowLayerDetails();
    void SetAllChecked(bool Checked);
    // The number of a box in the application's format; false with a message when it is none.
    bool ReadNumber(QLineEdit *Edit, const QString &Caption, double &Value);
    bool fShown = false;
};
