-- The electric dictionaries: consumer types, calculation methods of metering points (named by
-- the consumer cards), wire and cable brands with their data (the calculation's R0 and X0 are
-- the wire's resistance and the cable's phase resistance and reactance), duct-pipe brands,
-- coupling brands, repair and maintenance kinds of substations (Kind 0) and lines (Kind 1).
CREATE TABLE IF NOT EXISTS PotrElectroTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  SchemaTip INTEGER NOT NULL DEFAULT 0,
  DopInfo TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS EL_PriborMethods (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);
ALTER TABLE PotrElectroInfo ADD COLUMN IdPriborMethod INTEGER;
ALTER TABLE Provoda ADD COLUMN S REAL;
ALTER TABLE Provoda ADD COLUMN D REAL;
ALTER TABLE Provoda ADD COLUMN Gilu INTEGER;
ALTER TABLE Provoda ADD COLUMN I INTEGER;
ALTER TABLE Provoda ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE Kabeli ADD COLUMN Un INTEGER;
ALTER TABLE Kabeli ADD COLUMN Gilu INTEGER;
ALTER TABLE Kabeli ADD COLUMN Fn REAL;
ALTER TABLE Kabeli ADD COLUMN Ff REAL;
ALTER TABLE Kabeli ADD COLUMN Td REAL;
ALTER TABLE Kabeli ADD COLUMN Tm REAL;
ALTER TABLE Kabeli ADD COLUMN IdTr REAL;
ALTER TABLE Kabeli ADD COLUMN IdV REAL;
ALTER TABLE Kabeli ADD COLUMN Ro REAL;
ALTER TABLE Kabeli ADD COLUMN Xo REAL;
ALTER TABLE Kabeli ADD COLUMN Vc REAL;
ALTER TABLE Kabeli ADD COLUMN Ic REAL;
ALTER TABLE Kabeli ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS EL_Trubu (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Material TEXT NOT NULL DEFAULT '',
  Diam REAL,
  DopInfo TEXT NOT NULL DEFAULT ''
);
ALTER TABLE Muftu ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS EL_Remonts (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Kind INTEGER NOT NULL DEFAULT 0,
  Cap TEXT NOT NULL DEFAULT '',
  Tip INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('PotrElectroTypes', 1, 'Spravochnik_ElectroPotr'),
  ('EL_PriborMethods', 1, 'Spravochnik_ELPribor_Method'),
  ('EL_Trubu', 1, 'Spravochnik_Trubu'),
  ('EL_Remonts', 1, 'Spravochnik_TP_Remonts');
