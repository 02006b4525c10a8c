#pragma once
// The modal card of one valve record at a water well ("Паспорт: Задвижка"): the chamber valve card
// with its supply side alone on the page "Параметры" ("Код", "Рабочая", "Установлена", the opening
// in per cent, the type, diameter, connection, dates and note).
#include "cards/heat/TKZadDat.h"

class TTKHydroZadDatForm : public TTKZadDatForm
{
public:
    explicit TTKHydroZadDatForm(QWidget *Owner);

protected:
    QString RefusalText() const override;
};

// Takes EdgeLinks.ShowZadPassport for water networks (kind 2); other kinds go to the hook
// installed before.
void InstallWaterChamberValveCard();
