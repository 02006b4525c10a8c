#pragma once
// The ownership filter of the heat-loss windows: a combo of organisations (item data its Id) and
// the list of those chosen (item data Qt::UserRole its Id).
#include <QSet>

class QComboBox;
class QListWidget;

// Adds the combo's selected organisation to the list unless the list holds its Id already;
// nothing without a selection.
void AddPrinToFilter(const QComboBox *Combo, QListWidget *List);
// The Ids of the list's organisations.
QSet<int> PrinFilterIds(const QListWidget *List);
