#pragma once
// The poles, couplings and ducts attached to the overhead and cable line sections
// (ElectroLines modes 0-4 poles, 30-34 couplings, 40-43 ducts) and the rows of the line section
// cards (Passport of types 310 and 311).
#include <QVariant>
#include <vector>

class MethodContext;
class SqlDb;
class MethodAccess;

// Whether ElectroLines serves the mode here.
bool IsSectionElemsMode(int mode);
// ElectroLines(IdA, IdB, Text, Mode) of those modes on the session's object.
QVariant SectionElemsMode(MethodContext &c, int mode);
// The modes served here.
std::vector<int> SectionElemsModes();
// Passport of an overhead (310) or cable (311) section: dspUchastki as the other edge cards
// (section row with its node captions) and dspUchInfo, the section's electric row with the line's
// caption (LineCap); changes need the card's key at full level in the section's contour. False
// for another type.
bool PositionLineSectionCardRows(MethodContext &c, int idObject, int id, int tip, int kontur);
// Attaches the demo poles, coupling and duct to the demo sections.
void SeedDemoSectionElems(SqlDb &db, int object);
