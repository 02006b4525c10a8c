#pragma once
// "Векторный файл": the settings window of a vector background. It edits the layer's live
// background (the schematic follows the typing); "Готово" stores it, "Отмена" reads the stored
// settings back. Modeless and on top; frees itself when closed.
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TVectPodl;

class TEditVectorLayerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEditVectorLayerForm(QWidget *Owner);
    ~TEditVectorLayerForm() override;

    int Id = 0;
    TVectPodl *VectPodl = nullptr; // not owned
    // Replaced by tests: the file dialog; an empty text when nothing was chosen.
    std::function<QString()> ChooseFile;

    QLineEdit *PathFileEd, *ScaleEd, *XOffSetEdit, *YOffSetEdit, *AngleEdit;
    QToolButton *FileBroseSB;
    TTreeGrid *LayersVST;
    QPushButton *CancelBtn, *OkBtn;

    void FillLayers();
    void FileBroseSBClick();
    void OkBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Whether the layer still holds the background; VectPodl is dropped when not.
    bool Alive();
    void EditChanged(QLineEdit *Edit);
    void Repaint();
    bool fFilling = false;
    bool fShown = false;
};

// Installs the vector background: the layer kind's maker and its settings window.
void InstallVectPodl();
