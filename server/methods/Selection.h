#pragma once
// The selection templates of Labels (modes 10 to 13), registered with the method's other modes.
#include <QVariant>

class MethodContext;

enum { kLabelsShablonList = 10, kLabelsShablonNew = 11, kLabelsShablonRecord = 12, kLabelsShablonDelete = 13 };

// Labels(Id, '', Mode) for the template modes.
QVariant SelectionShablons(MethodContext &c, int Mode);

// The label sets of Labels (modes 0, 1, 2, 3 and 5), registered with the method's other modes.
enum { kLabelSetList = 0, kLabelSetNew = 1, kLabelSetRecord = 2, kLabelSetDelete = 3, kLabelSetElements = 5 };
// The label sets of internal-scheme element types: list, new, one, the element rows of a scheme.
enum { kGostLabelList = 30, kGostLabelNew = 31, kGostLabelRecord = 32, kGostLabelElements = 35 };
QVariant LabelSets(MethodContext &c, int Mode);

// The SQL condition on Schem.IdKontur of an element query: the contours open to the session's
// role, only those of the subtree from Top when Top is positive.
QString ElementKonturCondition(MethodContext &c, int Top);

// The element rows of a metadata query in cdsLoadSchem: by the contours from the top contour
// A (0 all open ones), or by the request {"Ids"|"Istok", "Network", "Query"}.
void LabelElements(MethodContext &c);
QVariant ElementQuery(MethodContext &c);
