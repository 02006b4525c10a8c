-- Normative heat-loss tables as their reference book keeps them: a table per laying type
-- (TipProkl), laying years GodMin..GodMax and operating hours KolChasovMin..KolChasovMax; the
-- kind of its temperature (TipTemper 0 the coolant's, 1 its difference from the surroundings),
-- of its rows (TipTable 0 one-pipe, 1 two-pipe) and of its losses (TipPoteri 0 summed over both
-- lines, 1 separated). Rows: Diam (mm), TempP (the one-pipe row's Temp), TempO, PoteriP (the
-- one-pipe row's Poteri, the summed row's sum), PoteriO, kcal/(m h).
CREATE TABLE IF NOT EXISTS NormUchTeploPoteriList (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  TipProkl INTEGER NOT NULL DEFAULT 0,
  GodMin INTEGER NOT NULL DEFAULT 0,
  GodMax INTEGER NOT NULL DEFAULT 9999,
  KolChasovMin INTEGER NOT NULL DEFAULT 0,
  KolChasovMax INTEGER NOT NULL DEFAULT 8784,
  TemperOkrSreda REAL NOT NULL DEFAULT 0,
  DopInfo TEXT NOT NULL DEFAULT '',
  TipTemper INTEGER NOT NULL DEFAULT 0,
  TipTable INTEGER NOT NULL DEFAULT 0,
  TipPoteri INTEGER NOT NULL DEFAULT 1,
  Koef REAL NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS NormUchTeploPoteri (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdTable INTEGER NOT NULL REFERENCES NormUchTeploPoteriList(Id) ON DELETE CASCADE,
  Diam REAL NOT NULL DEFAULT 0,
  TempP REAL NOT NULL DEFAULT 0,
  TempO REAL,
  PoteriP REAL NOT NULL DEFAULT 0,
  PoteriO REAL
);
CREATE INDEX IF NOT EXISTS NormUchTeploPoteriByTable ON NormUchTeploPoteri (IdTable);

-- The earlier store of the pipe card's tables moves into these (one-pipe rows; summed at the
-- lines' mean temperature) and goes.
INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, GodMin, GodMax, KolChasovMin, KolChasovMax, TipTable, TipPoteri)
  SELECT Id, Caption, ProklType, YearFrom, YearTo, HoursFrom, HoursTo, 0, CASE WHEN Summed <> 0 THEN 0 ELSE 1 END
  FROM NormPoteriTables WHERE Id NOT IN (SELECT Id FROM NormUchTeploPoteriList);
INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, TempO, PoteriP)
  SELECT IdTable, DiamU, Temp, Temp, Q FROM NormPoteriRows;
DROP TABLE IF EXISTS NormPoteriRows;
DROP TABLE IF EXISTS NormPoteriTables;

-- The last time the shared normative losses of a section were computed (julian day).
ALTER TABLE UchPoteri ADD COLUMN NormStamp REAL;

-- A user's own normative losses of the sections of a source and layer, from the heat-loss
-- calculator's runs; newer rows than the shared ones are the ones read back.
CREATE TABLE IF NOT EXISTS UchNormPoteriUser (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  NormTeploPoteriP REAL NOT NULL DEFAULT 0,
  NormTeploPoteriO REAL NOT NULL DEFAULT 0,
  TempP REAL,
  TempO REAL,
  Code INTEGER NOT NULL DEFAULT 0,
  Stamp REAL NOT NULL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent, Kind) VALUES ('UchNormPoteriUser', 'Id', '', 'result');
