#pragma once
// "Набор маркеров": the marker-set parameters of the sets window (SelectionSets.h).
#include "schematic/SelectionSets.h"

// Shows the owner's "MarkersSetsForm", made when there is none (acMarkersSets).
TSelectionSetsForm *ShowMarkersSetsForm(QWidget *Owner);
