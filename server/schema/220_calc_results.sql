-- The results of the last hydraulic calculation, one row per element and user, as the colouring
-- modes read them: per consumer system the disregulation coefficient (Sys: the system's code of
-- the coefficient modes) with the circulation of open hot water; per consumer the inlet drop, the
-- heads and the reliability indicators; per pipe the flows, lengths and head losses of its lines,
-- the lines present, the velocities and whether the section is closed.
CREATE TABLE IF NOT EXISTS RezPotrSys (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Sys INTEGER NOT NULL,
  Koef REAL,
  IsCirc INTEGER NOT NULL DEFAULT 0,
  RashodC REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdUser, Id, Sys)
);
ALTER TABLE RezPotr ADD COLUMN Sposob INTEGER NOT NULL DEFAULT 0;
ALTER TABLE RezPotr ADD COLUMN Napor REAL;
ALTER TABLE RezPotr ADD COLUMN Sopr REAL;
ALTER TABLE RezPotr ADD COLUMN PerepadElev REAL;
ALTER TABLE RezPotr ADD COLUMN NaporN REAL;
ALTER TABLE RezPotr ADD COLUMN NaporK REAL;
ALTER TABLE RezPotr ADD COLUMN Rashod REAL;
ALTER TABLE RezPotr ADD COLUMN P REAL;
ALTER TABLE RezPotr ADD COLUMN K REAL;
-- Card data the head modes compare with: the building's height, the standpipe mark.
ALTER TABLE PotrInfo ADD COLUMN Visota REAL;
ALTER TABLE PotrHydroInfo ADD COLUMN IsGColonka INTEGER NOT NULL DEFAULT 0;

ALTER TABLE RezUch ADD COLUMN RashodP REAL;
ALTER TABLE RezUch ADD COLUMN DlinaP REAL;
ALTER TABLE RezUch ADD COLUMN PoteriP REAL;
ALTER TABLE RezUch ADD COLUMN RashodO REAL;
ALTER TABLE RezUch ADD COLUMN DlinaO REAL;
ALTER TABLE RezUch ADD COLUMN PoteriO REAL;
ALTER TABLE RezUch ADD COLUMN IsPipeP INTEGER NOT NULL DEFAULT 1;
ALTER TABLE RezUch ADD COLUMN IsPipeO INTEGER NOT NULL DEFAULT 1;
ALTER TABLE RezUch ADD COLUMN IsClosed INTEGER NOT NULL DEFAULT 0;

ALTER TABLE RezUchHydro ADD COLUMN Rashod REAL;
ALTER TABLE RezUchHydro ADD COLUMN Dlina REAL;
ALTER TABLE RezUchHydro ADD COLUMN Poteri REAL;
ALTER TABLE RezUchHydro ADD COLUMN IsPipe INTEGER NOT NULL DEFAULT 1;
ALTER TABLE RezUchHydro ADD COLUMN IsClosed INTEGER NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS RezUchDrain (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Rashod REAL,
  IsPipe INTEGER NOT NULL DEFAULT 1,
  Velocity REAL,
  VelocityMin REAL,
  VelocityMax REAL,
  IsClosed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdUser, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('RezPotrSys', 'Id', ''),
  ('RezUchDrain', 'Id', '');
UPDATE ElemTables SET Kind = 'result' WHERE Name IN ('RezPotrSys', 'RezUchDrain');
