-- Supply radius records of a heat chamber: for a network, a feeding source and a year, the load to
-- connect at the chamber with the price book, pipe material, laying type (1 to 5), period group
-- of normative temperatures and the allowed heat (%) and hydraulic (mm/m) losses; R the radius,
-- km, and DiamsR the table {"Diams":[{"V": radius, km, "R": load, Gcal/h}, ...]} the server
-- computes from them; Color the radius' colour on the schematic. IdMater is the pipe material
-- (Materials), which the client reads as IdMaterial.
CREATE TABLE IF NOT EXISTS TKRadius (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdTK INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL DEFAULT 0,
  IdPrice INTEGER NOT NULL DEFAULT 0,
  aYear INTEGER NOT NULL DEFAULT 2000,
  Q REAL NOT NULL DEFAULT 0,
  IdMater INTEGER NOT NULL DEFAULT 0,
  ProklType INTEGER NOT NULL DEFAULT 1,
  DopuskTP REAL NOT NULL DEFAULT 0,
  DopuskGP REAL NOT NULL DEFAULT 0,
  IdPeriod INTEGER NOT NULL DEFAULT 0,
  R REAL NOT NULL DEFAULT 0,
  Color INTEGER NOT NULL DEFAULT 65408,
  DiamsR TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS TKRadiusByTK ON TKRadius (IdObject, IdTK);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('TKRadius', 'IdTK', '');
