#pragma once
// "Паспорт: Водопроводный колодец": the water well's kind, head and flow of a hydrant or
// standpipe, owner, material, marks, state, commissioning date and note, and the page
// "Запорная арматура" with the valves on the pipe ends at the well (each written at once through
// the chamber valve card).
#include "cards/common/ElemCardForm.h"
#include "cards/heat/TkDat.h"
#include <QVector>
#include <memory>

class TReportShablon;

class QComboBox;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;

class THydroKolodecForm : public TElemCardForm
{
public:
    explicit THydroKolodecForm(QWidget *Owner);

    // Head and flow shown only for a well with a fire hydrant (2) or a standpipe (3).
    void TypeCBoxClick();
    static bool RashodShown(int TypeIndex);
    void PrinBtnClick();
    void MaterBtnClick();
    // The valves: a new one on a pipe end without one, the valve's card, its deletion after the
    // user's yes (stored at once); each reloads the list and marks the pipes' valves for reloading.
    void NewZBtnClick();
    void EditZBtnClick();
    void DelZBtnClick();
    void ArmatVSTFocusChanged(TTreeNode *Node);
    void LoadArmat();
    // The sort key of a cell: the direction, the diameter, the opening negated (the state column
    // sorts against the other two).
    static QVariant ArmatSortValue(const TArmatNode &Row, int Column);
    void PrintBtnClick() override;
    // The printout's template filled from what the card shows (the date as typed).
    std::unique_ptr<TReportShablon> Report();

    QComboBox *TypeCBox, *PrinCBox, *MatCBox, *SostCBox;
    QToolButton *PrinBtn, *MaterBtn;
    QWidget *RashodPanel;
    QLineEdit *DBEdit4, *DBEdit6, *DBEdit2, *DBEdit3, *DBEdit11, *DBEdit16;
    QPlainTextEdit *DBMemo3;
    QWidget *ZaporTS;
    TTreeGrid *ArmatVST;
    QPushButton *NewZBtn, *EditZBtn, *DelZBtn;
    bool NeedUpdateZads = false;

protected:
    void FormShow() override;
    void LoadOwn() override;
    bool CheckOwn() override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;

private:
    const TArmatNode *FocusedArmat() const;
    void UpdateArmatButtons();
    QVector<TArmatNode> fArmat;
    int fArmatLevel = 2;
};

// Registers the water network's equipment cards: the regulator, the valve, the well and the
// chamber valve card of a well.
void InstallWaterEquipCards();
