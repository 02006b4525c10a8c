/*
 * Fills and reads the list of chosen organisations: AddPrinToFilter asks PrinFilterIds for the Ids
 * already listed, so a repeated choice is dropped by Id, not by caption.
 */
#include "PrinFilter.h"
#include <QComboBox>
#include <QListWidget>

void AddPrinToFilter(const QComboBox *Combo, QListWidget *List)
{
    if (Combo->currentIndex() < 0)
        return;
    const int id = Combo->currentData().toInt();
    if (PrinFilterIds(List).contains(id))
        return;
    auto *item = new QListWidgetItem(Combo->currentText(), List);
    item->setData(Qt::UserRole, id);
}

QSet<int> PrinFilterIds(const QListWidget *List)
{
    QSet<int> ids;
    for (int i = 0; i < List->count(); ++i)
        ids.insert(List->item(i)->data(Qt::UserRole).toInt());
    return ids;
}
