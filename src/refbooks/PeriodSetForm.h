#pragma once
// Laying periods ("Настройки периодов"): ranges of laying years with their colours, stored
// through UchZakladkaColors, which refuses a range sharing a year with another. No search frame;
// four glyph buttons with hints. Editing at full access of "Spravochnik_Periods".
#include <QDialog>

class QPushButton;
class TTreeGrid;

class TPeriodSetForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPeriodSetForm(QWidget *Owner);

    TTreeGrid *VirtualTree;
    QPushButton *AddBtn, *EditBtn, *DelBtn, *SpRefreshSB;

    void FormShow();
    void FillGrid();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};

// UchZakladkaColors(Id, GodMin, GodMax, Color, Mode) with cdsDop closed first; the first four
// but Color by reference. The answer read as a Boolean (a store: false when the years overlap).
bool CallUchZakladkaColors(int &Id, int &GodMin, int &GodMax, int Color, int Mode);
