#pragma once
// The small chamber cards: "Обратный клапан" (the valve card without the working flag and the
// opening), "Шайба дроссельная" (diameter and set-up date), "Заглушка" (set-up date).
#include "internal_schemes/cards/TKS_Zad_Passport.h"

class TTKS_BackKlapanForm : public TTKS_ZadForm
{
public:
    TTKS_BackKlapanForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
};

class TTKS_ShaibaForm : public TGostBasePassportForm
{
public:
    TTKS_ShaibaForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *DiamEdit;
    QLineEdit *DBEdit6;     // "Дата установки"
};

class TTKS_CapHoleForm : public TGostBasePassportForm
{
public:
    TTKS_CapHoleForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *DateEdit;    // "Дата установки"
};
