#pragma once
// "Исходные данные - ЦТП - показания приборов": the metered readings of the substations.
#include "calc/DispReadingsForm.h"

class TSourceCTPDispForm : public TDispReadingsForm
{
    Q_OBJECT
public:
    explicit TSourceCTPDispForm(QWidget *Owner = nullptr);
};
