#pragma once
// The repair and maintenance records of substations (EL_Passp_Remonts 20..23) and of electric
// lines (10..13): modes of the repair-kinds book method, run through its table.
#include "MethodRegistry.h"

struct TBookMethod;

// Runs a record mode of EL_Passp_Remonts (Id, IdParent, Mode): 10..13 lines, 20..23 substations.
QVariant RemontRecordMode(MethodContext &c, const TBookMethod &Book, int Mode);
