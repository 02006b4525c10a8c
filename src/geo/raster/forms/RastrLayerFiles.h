#pragma once
// "Растры": the images of a raster layer; add, edit (the georeferencing dialog), delete, and
// move every image to another folder. Modeless and on top; frees itself when closed.
#include <QWidget>
#include <functional>

class QToolButton;
class TRastrBGND;
class TTreeGrid;
class TTreeNode;
class TVLLayer;
class TEditRastrForm;

class TRastrLayerFilesForm : public QWidget
{
    Q_OBJECT
public:
    explicit TRastrLayerFilesForm(QWidget *Owner);
    ~TRastrLayerFilesForm() override;

    TVLLayer *Layer = nullptr;
    TRastrBGND *rastr_BGND = nullptr;
    // Replaced by tests: the folder chooser; and what each opened georeferencing dialog is told.
    std::function<QString()> ChooseFolder;
    std::function<void(TEditRastrForm *)> OnEditorOpened;

    TTreeGrid *FilesVST;
    QToolButton *AddFileBtn, *EditFileBtn, *DelFileBtn, *ChangeDirBtn;

    void FillFiles();
    void AddFileBtnClick();
    void EditFileBtnClick();
    void DelFileBtnClick();
    void ChangeDirBtnClick();
    // The image index of a node; -1 when none.
    int IndexOf(TTreeNode *Node) const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    TEditRastrForm *OpenEditor(int Index, bool IsNew);
    bool fShown = false;
};
