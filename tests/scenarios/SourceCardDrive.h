#pragma once
// The card of the demo's Котельная №1 as a user opens it: "Инфо", then a click on the source.
#include "ScenarioKit.h"
#include "cards/heat/IstKotel.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include <QListWidget>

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

// Clicks the first marked row of the card's network list, as the user picks a fed network.
inline bool ClickFedRow(QListWidget *List)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked) {
            const QRect r = List->visualItemRect(List->item(i));
            QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(r.center().x() + 20, r.center().y()));
            return true;
        }
    return false;
}
