#pragma once
// The types of electric lines (a line's Tip), indexed 0 to 4.
#include <QString>
#include <QStringList>

class QComboBox;

// "Не задано", "КЛ", "ВЛ", "КВЛ", "ВЛИ".
const QStringList &ElectricLineTypes();
// The caption of a type; empty for an index outside 0..4.
QString ElectricLineTypeCaption(int Tip);
// Adds the voltage classes (EL_UClasses (0, 0): text U in the locale's format, object Id) to a
// combo box, under the wait window.
void AddUClassItems(QComboBox *Combo);
