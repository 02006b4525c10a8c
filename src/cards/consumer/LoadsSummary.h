#pragma once
// The group "Нагрузки, <unit>" of the consumer and substation cards: the design loads of the
// element's systems (CTPDat mode 3) in the user's unit: heating, hot water, ventilation and
// their sum, read-only.
#include "platform/RowRunTabs.h"

class QLineEdit;

class TLoadsSummary : public TRowRunGroupBox
{
public:
    explicit TLoadsSummary(QWidget *Parent);

    // Reads the element's loads; "0" in all four when the read fails (nothing told).
    void Update(int Id);

    QLineEdit *OtopNagrEdit, *GVSNagrEdit, *VentNagrEdit, *SumNagrEdit;
};
