#pragma once
// The depth row of the drainage points' cards.
class MethodContext;

// Positions dspUchastki on the depth row (GlubinaIn, GlubinaOut of DrainGlubins) of a drop well,
// an inspection well, a treatment facility or a node of a drainage network; nothing for another
// element. The row is made when missing for a user with the kind's parameter key at full level in
// the contour, who alone may change it; another user reads the stored row or an empty one.
void PositionDrainDepths(MethodContext &c, int idObject, int id, int tip, int kontur);
class SqlDb;
// The demo treatment facility's ground level, depth and note, and a drainage node (id 12400)
// south of the first inspection well, without a depth.
void SeedDemoDrainCards(SqlDb &db, int idObject);
