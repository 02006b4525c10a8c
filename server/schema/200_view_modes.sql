-- The data the colouring modes of the schematic read: the colours of the owners, social purposes,
-- voltage classes, laying periods and balance statuses; the owner, purpose, main-line, balance
-- and year columns of the cards; valve states, drain-well flows, waste balances and the elements
-- the integration bus marks as dispatched.
ALTER TABLE Prin ADD COLUMN Color INTEGER NOT NULL DEFAULT 0;
ALTER TABLE spr_Nazn ADD COLUMN Color INTEGER NOT NULL DEFAULT 0;
ALTER TABLE UClasses ADD COLUMN Color INTEGER NOT NULL DEFAULT 0;
ALTER TABLE PotrInfo ADD COLUMN IdNazn INTEGER;
ALTER TABLE BuildingInfo ADD COLUMN IdPrin INTEGER;
ALTER TABLE UchInfo ADD COLUMN IdPrin INTEGER;
ALTER TABLE UchInfo ADD COLUMN Highway INTEGER NOT NULL DEFAULT 0;
ALTER TABLE UchInfo ADD COLUMN IdBalType INTEGER;
ALTER TABLE UchHydroInfo ADD COLUMN IdPrin INTEGER;
ALTER TABLE UchHydroInfo ADD COLUMN God INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN IdPrin INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN God INTEGER;
ALTER TABLE CTPInfo ADD COLUMN IdBalType INTEGER;
ALTER TABLE EL_AirLineInfo ADD COLUMN IdU INTEGER;
ALTER TABLE EL_KabLineInfo ADD COLUMN IdU INTEGER;
ALTER TABLE DrKolodecInfo ADD COLUMN RashodK REAL;
ALTER TABLE DrKolodecInfo ADD COLUMN RashodN REAL;

-- Laying periods: the pipes laid from GodMin to GodMax (years, both included).
CREATE TABLE IF NOT EXISTS UchPeriods (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  GodMin INTEGER NOT NULL,
  GodMax INTEGER NOT NULL,
  Color INTEGER NOT NULL DEFAULT 0
);
-- Balance statuses of substations and pipes.
CREATE TABLE IF NOT EXISTS BalTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Color INTEGER NOT NULL DEFAULT 0
);
-- The state of a valve element: InfoZad an information valve, StepP / StepO the closing steps of
-- the supply and return side (0 open).
CREATE TABLE IF NOT EXISTS ZadInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  InfoZad INTEGER NOT NULL DEFAULT 0,
  StepP INTEGER NOT NULL DEFAULT 0,
  StepO INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, Id)
);
-- The capacity of a waste facility and its inflow.
CREATE TABLE IF NOT EXISTS TKOBalances (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Balance REAL NOT NULL DEFAULT 0,
  Prihod REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, Id)
);
-- Elements the integration bus confirms as dispatched.
CREATE TABLE IF NOT EXISTS NSI_MUID (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('ZadInfo', 'Id', ''), ('TKOBalances', 'Id', ''),
  ('NSI_MUID', 'Id', '');
UPDATE ElemTables SET Kind = 'outside' WHERE Name = 'NSI_MUID';
