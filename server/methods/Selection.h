#pragma once
// The selection templates of Labels (modes 10 to 13), registered with the method's other modes.
#include <QVariant>

class MethodContext;

enum { kLabelsShablonList = 10, kLabelsShablonNew = 11, kLabelsShablonRecord = 12, kLabelsShablonDelete = 13 };

// Labels(Id, '', Mode) for the template modes.
QVariant SelectionShablons(MethodContext &c, int Mode);
