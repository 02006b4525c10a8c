#pragma once
// "Точка входа/выхода": the data card of a substation scheme's entry/exit point: three phases of
// seven values each (kept as typed), the extra information and the direction, a section of the
// main schematic ending at the scheme's owner named by its line or its far node ("Не задано"
// for none). Choosing a direction copies its text into the name and selects the section on the
// main schematic; the point refuses an apostrophe in the name with its own text.
#include "internal_schemes/cards/BasePassports.h"

class QComboBox;

class TEl_Point_Passport : public TGostBasePassportForm
{
public:
    TEl_Point_Passport(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QComboBox *LinesCB; // "Направление"
    // The phase edits in the order "P", "Q", "S", "cosF", "IP", "IQ", "I" of the phases A, B, C.
    QLineEdit *PhaseEdits[3][7];

    // Lists "Не задано" and the owner's sections (ElemsSchems op 41) and chooses SelId ("Не
    // задано" when no section has it).
    void FillLinesList(int SelId);
    // Clears the main schematic's selection and selects the chosen section on it.
    void HighlightLine();
    // The user chose a direction: its text becomes the name.
    void LinesCBChange();
    // The chosen section's id; 0 for "Не задано".
    int ChosenPipe() const;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) override;
    void SavedOwn() override;

private:
    int fLoadedPipe = 0;
};
