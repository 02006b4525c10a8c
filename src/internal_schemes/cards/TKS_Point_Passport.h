#pragma once
// The entry/exit point card "Точка входа/выхода" of chamber schemes: the network pipe through
// which the chamber is entered (the pipes ending at the chamber, each named by its far node with
// the network's sign) and supply or return. The chosen pipe is selected on the main schematic;
// the wheel does not turn the closed list.
#include "internal_schemes/cards/BasePassports.h"
#include <memory>

class QComboBox;
class TGostPodChoice;

class TTKS_PointForm : public TGostBasePassportForm
{
public:
    TTKS_PointForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    ~TTKS_PointForm() override;

    // The list text of a pipe row: the far node's caption (seen from the chamber IdTK), after
    // "[sign] " when the network has a sign.
    static QString PipeText(TClientDataSet &Row, int IdTK);
    // The chosen pipe selected on the main schematic (none chosen: nothing selected).
    void HighlightPipe();

    QComboBox *PipesCB;     // "Направление"
    TGostPodChoice *PipeType() const { return fPod.get(); }

protected:
    void LoadData() override;
    void LoadOwn(TClientDataSet &Kind) override;
    void UpdateElement() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // "Не задано", then the network pipes of op 41.
    void FillPipes();
    std::unique_ptr<TGostPodChoice> fPod;
};
