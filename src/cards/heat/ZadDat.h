#pragma once
// The valve's data card: the geodetic height, whether the valve is informational and its two
// sides (supply and return) with their state and catalogue type; recoloured after a save while
// the valve colouring mode is on.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class TValveSideFrame;

class TZadDatForm : public TPipeEquipCard
{
public:
    explicit TZadDatForm(QWidget *Owner);

    // The catalogue book; the selections come back by id.
    void SpeedButton5Click();
    // The side toggles.
    void PodCheckClick();
    void ObrCBoxClick();

    QCheckBox *InfoZadCBox;        // "Информация"
    QTabWidget *POPageControl;
    TValveSideFrame *Pod, *Obr;    // "На подающей", "На обратной"

    // The values a save writes for a side: its state and, when no valve is installed on a
    // valve that is not informational, diameter 1500 and state 0.
    struct TSideSave
    {
        bool WritesDiam = false;
        double Diam = 0;
        int Step = 0;
    };
    static TSideSave SideSave(bool Informational, bool Installed, int StateIndex);

protected:
    void LoadOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void SaveOwn() override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;

private:
    bool CatalogueAllowed() const;
    // The stored states the view mode reads.
    bool fInfo = false;
    int fStepP = 0, fStepO = 0;
    int fLoadedStateP = -1, fLoadedStateO = -1;
    int fLoadedMarkaP = 0, fLoadedMarkaO = 0;
    bool fLoadedInfo = false, fLoadedPod = false, fLoadedObr = false;
    // Computed by OwnWrites for SaveOwn.
    int fNextStepP = 0, fNextStepO = 0;
};
