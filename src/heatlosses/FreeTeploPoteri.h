#pragma once
// The window "Тепловые потери - виртуальные сети": the groups of virtual heat-network pipes of
// the open object (upper grid) and the pipes of the focused group (lower grid), with their
// dialogs for new and edited records and the deletes. One such MDI window at a time.
#include <QWidget>

class QGroupBox;
class QPushButton;
class TTreeGrid;
class TTreeNode;

class TFreeTeploPoteriForm : public QWidget
{
    Q_OBJECT
public:
    explicit TFreeTeploPoteriForm(QWidget *Owner);

    TTreeGrid *GroupsVST, *PipesVST;
    QGroupBox *ParamsGBox;
    QPushButton *RefreshTypesBtn, *AddTypeBtn, *EditTypeBtn, *DeleteTypeBtn;
    QPushButton *ParamsRefreshSB, *AddParamBtn, *EditParamBtn, *DeleteParamBtn;

    // The group whose pipes are shown (the pipe grid's Tag); 0 before any group was focused.
    int GroupTag = 0;

    void LoadGroups();
    void LoadPipes();
    void GroupFocused();
    void AddTypeBtnClick();
    void EditTypeBtnClick();
    void DeleteTypeBtnClick();
    void AddParamBtnClick();
    void EditParamBtnClick();
    void DeleteParamBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
    bool fLoading = false; // the groups are being reloaded
};

// Registers the window's maker for its table command.
void InstallVirtualTeploPoteri();
