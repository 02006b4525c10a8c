#pragma once
// The cold water inlet card "Вход холодной воды" of heat source schemes: head, maximum flow and
// the make-up water system (its capacity, and the flow limit with its flag). No tabs; the name
// refuses an apostrophe.
#include "internal_schemes/cards/BasePassports.h"

class QCheckBox;
class QGroupBox;

class TESP_IST_HolVodaForm : public TGostBasePassportForm
{
public:
    TESP_IST_HolVodaForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    QLineEdit *NaporEdit;           // "Напор, м"
    QLineEdit *MaxRashodEdit;       // "Максимальный расход, т/ч"
    QGroupBox *HVPGB;               // "Характеристики системы ХВП"
    QLineEdit *MaxPodpitkaEdit;     // "Макс. производительность, т/ч"
    QCheckBox *FixPodpitkaCB;       // "Ограничивать расход, т/ч"
    QLineEdit *FixPodpitkaEdit;
};
