#pragma once
// The valve card "Запорная арматура" of valves on a pipe, standing valves and air vents of
// internal schemes: working flag, opening in per cent (track bar and edit coupled), valve type of
// the book with its properties, diameter, set-up date and connection. With the object's
// switching journal on, a changed opening is stored only after its switching event was recorded.
#include "internal_schemes/cards/BasePassports.h"

class QCheckBox;
class QLineEdit;
class QSlider;
class TValveSideFrame;

class TTKS_ZadForm : public TGostBasePassportForm
{
public:
    TTKS_ZadForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    // The track bar position of an opening text: empty or no number 0, above 100 100.
    static int StepOf(const QString &Text);
    // "Редактирование перечня арматуры": the book, then the type chosen again by id.
    void MarkaBtnClick();

    QCheckBox *IsWorkPCB;
    QSlider *StepPTB;
    QLineEdit *StepPEdit;
    TValveSideFrame *Side;
    // The opening as loaded or last stored.
    int OldStep = 0;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    bool CheckOwn() override;
    void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) override;
    void SavedOwn() override;
    void UpdateElement() override;
};
