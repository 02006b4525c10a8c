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
// The water network's demo equipment: regulators РВ-1 (a set head) and РВ-2 (none), valve З-В1
// (closed), well ВК-4 (id 13104) with pipe 13103 from ВК-2 (ВК-2's one pipe end without a valve),
// ВК-2's card data.
void SeedDemoWaterEquipment(SqlDb &db, int idObject);
