#pragma once
// "Паспорт: Потребитель": the heat consumer's card (heating networks, bases 0 and 1): the inlet
// fields, the summary of its design loads in the user's unit, its installed systems with the
// inlet diagram, the building and tenants of its address, documents and user parameters.
#include "cards/common/PotrCardForm.h"

class QGroupBox;
class TLoadsSummary;
class TSystemsScheme;

class TPotrForm : public TPotrCardForm
{
public:
    explicit TPotrForm(QWidget *Owner);
    // Sends ahead what the card reads first at opening the element of those ids.
    static void SendReadsAhead(const TCardIds &Ids);

    // The loads summary (CTPDat mode 3) in the user's unit: heating, hot water, ventilation and
    // their sum; "0" in all four when the read fails.
    void UpdateLoads();
    int OtopSystem() const;
    int GVSSystem() const;
    std::unique_ptr<TReportShablon> Report() override;

    TSystemsScheme *Scheme;
    TLoadsSummary *Summary;
    QGroupBox *SumNagrsGB;   // the summary, named as well
    QLineEdit *OtopNagrEdit, *GVSNagrEdit, *VentNagrEdit, *SumNagrEdit;
    int SystemsAcc = 0;   // the level of "Dat_Potr_Systems"

protected:
    void FormShow() override;
    void LoadOwn() override;
    void OpeningReadsAhead(QVector<TAheadRead> &Reads) override;
    void ShownReadsAhead(QVector<TAheadRead> &Reads) override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// Registers the heat consumer's card under "TPotrForm" and its system cards.
void InstallHeatConsumerCards();
