#include "model/EdgeObject.h"

TSchemObject *EdgeStartNode = nullptr;
TSchemObject *EdgeEndNode = nullptr;
int EdgeStartSign = 1;
int EdgeEndSign = 1;
