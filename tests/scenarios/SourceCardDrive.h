#pragma once
// The card of the demo's Котельная №1 as a user opens it: "Инфо", then a click on the source.
#include "ScenarioKit.h"
#include "cards/heat/IstKotel.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"

inline TIstKotelDatForm *OpenBoilerHouseCard(TScenario &S)
{
    if (!S.ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")))
        return nullptr;
    TSchemObjectsArr *arr = ObjectsManadger->Objects(obKotel);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == QStringLiteral("Котельная №1")) {
            S.Click(S.CentreOfElem((*arr)[i]));
            return dynamic_cast<TIstKotelDatForm *>(S.WindowCaptioned(QStringLiteral("Паспорт: Источник теплоснабжения")));
        }
    return nullptr;
}
