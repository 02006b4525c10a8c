#pragma once
// The modal editor "Слои" of a scheme's layers: the server's layers listed with their visibility
// and lock (a double click on either picture toggles it), names edited in place, a layer added or
// deleted (not the only one, nor one that holds elements). Every change goes to the layer
// manager, and through it to the server, at once.
#include <QDialog>
#include <QIcon>

class TGostLayerManager;
class TTreeGrid;
class TTreeNode;
class QPushButton;

// The layers' pictures: 0 unlocked, 1 locked, 2 visible, 3 hidden.
QIcon LayersImage(int Index);

class TGostLayersEditForm : public QDialog
{
    Q_OBJECT
public:
    TGostLayersEditForm(QWidget *AOwner, TGostLayerManager *_LM);
    // Reads the server's layers: one missing in the manager is added to it, visible and unlocked;
    // a manager's caption follows the server's.
    void LoadLayers();
    // After the editor closed: the first layer becomes current when none is; true when none was.
    bool UploadLayers();
    void NewLayerBtnClick();
    void DelLayerSbClick();
    // A double click on a cell: the visibility or lock column toggles that flag.
    void ToggleCell(TTreeNode *Node, int Column);

    TTreeGrid *LayersVST;
    QPushButton *NewLayerBtn;
    QPushButton *DelLayerSb;

private:
    TGostLayerManager *fLayerManager;
};
