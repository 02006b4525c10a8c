#pragma once
// The rows the water and drainage cards have beside the common ones.
class MethodContext;

// Adds to Passport: for a drop well, an inspection well, a treatment facility or a node of a
// drainage network dspUchastki on its depth row (GlubinaIn, GlubinaOut of DrainGlubins); for a
// reservoir dspPotrSystem on its hydraulic row (ReservHydro). Nothing for another element. The
// rows are made when missing for a user with the kind's key at full level in the contour, who
// alone may change them; another user reads the stored row or one of nulls.
void PositionWaterCardRows(MethodContext &c, int idObject, int id, int tip, int kontur);
class SqlDb;
// The demo treatment facility's ground level, depth and note, a drainage node (id 12400) south of
// the first inspection well without a depth, the reservoir's heads and hydraulic data.
void SeedDemoWaterCards(SqlDb &db, int idObject);
