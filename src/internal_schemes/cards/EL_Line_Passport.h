#pragma once
// "Участок электролинии": the data card of a section of a one-line scheme: the electric line it
// belongs to, chosen in the lines book or cleared (-1). What is on the screen stays across hiding
// and showing the card; the element itself is not changed by a save.
#include "internal_schemes/cards/BasePassports.h"

class QToolButton;

class TEl_Line_PasspForm : public TGostBasePassportForm
{
public:
    TEl_Line_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QLineEdit *LineEdit;     // "Электролиния", read only
    QToolButton *GetLineBtn; // the lines book as a picker
    QToolButton *DelLineSB;  // no line
    // The chosen line's id, -1 for none.
    int LineId() const { return fLineId; }

    void GetLineBtnClick();
    void DelLineSBClick();

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) override;
    void SavedOwn() override;

private:
    int fLineId = -1;
    int fLoadedLineId = -1;
};
