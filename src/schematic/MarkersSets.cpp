/*
 * Supplies the shared sets window with what makes it work for markers: its texts and two callbacks
 * that turn the current marks into JSON text and back.
 */
#include "schematic/MarkersSets.h"
#include "model/ObjectsManadger.h"

TElemsSetKind MarkersSetKind()
{
    return {QStringLiteral("Набор маркеров"),
            10,
            QStringLiteral("Нет отмеченных элементов!"),
            QStringLiteral("Сохранить отмеченные элементы в набор"),
            QStringLiteral("Отметить"),
            QStringLiteral("Отметить элементы из выбранного набора"),
            [] { return ObjectsManadger ? ObjectsManadger->MarkersManadger.ToJSON() : QString(); },
            [](const QString &Elems) {
                // With no object manager, applying a set does nothing and saving gives an empty
                // string.
                if (ObjectsManadger)
                    ObjectsManadger->MarkersManadger.FromJSON(Elems);
            }};
}

TSelectionSetsForm *ShowMarkersSetsForm(QWidget *Owner)
{
    return ShowElemsSetsForm(Owner, QStringLiteral("MarkersSetsForm"), MarkersSetKind());
}
