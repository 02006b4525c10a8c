#pragma once
// "Паспорт: Ремонт/ТО": a repair or maintenance record (EL_Passp_Remonts, cdsSpisok; kinds in
// cdsDop) of a substation (modes 20..23, kinds 1) or of an electric line (10..13, kinds 31).
// The kinds are refilled when the type changes, with "не задано" chosen; a stored kind that is
// no longer listed shows "не задано" and a save that leaves type and kind alone keeps it.
#include "cards/electric/journals/ElRecordDialog.h"

class QButtonGroup;
class QComboBox;
class QRadioButton;

class TEl_EditRemontForm : public TElRecordDialog
{
public:
    explicit TEl_EditRemontForm(QWidget *Parent, bool Line = false);

    QRadioButton *RepairRB; // "Ремонт"
    QRadioButton *ToRB;     // "ТО"
    QComboBox *VidCB;

    int Tip() const { return fTip; }
    // The type (0 repair, 1 maintenance): selects it and refills the kinds when it changes.
    void SetTip(int Value);
    // Fills the kinds of the chosen type; IdVid chosen, "не задано" when not listed.
    void FillVidList(int IdVid);
    // How many times the kinds were read (tests).
    int Fills() const { return fFills; }

protected:
    QString Method() const override { return QStringLiteral("EL_Passp_Remonts"); }
    QVector<TServerArg> Args(int RecId, int Mode) const override;
    QVector<TServerArg> ReadArgs() const override;
    int ReadMode() const override { return fBase + 2; }
    int EditMode() const override { return fBase + 2; }
    int NewMode() const override { return fBase + 1; }
    int DeleteMode() const override { return fBase + 3; }
    void LoadOwn(TClientDataSet &Set) override;
    void WriteOwn(TClientDataSet &Set, bool New) override;

private:
    int TipIndex() const;
    int fBase;     // 10 lines, 20 substations
    int fKinds;    // 31 lines, 1 substations
    int fTip = 1;
    int fFills = 0;
    int fLoadedTip = -1;
    int fLoadedVid = 0;   // as stored
    int fLoadedIndex = -1; // the item the load chose
    QButtonGroup *fTipGroup;
};

// The same dialog in the modes of electric lines.
class TEl_EditRemontELineForm : public TEl_EditRemontForm
{
public:
    explicit TEl_EditRemontELineForm(QWidget *Parent) : TEl_EditRemontForm(Parent, true) {}
};
