-- The electric books of metering and switching: meters, installation places of metering points,
-- switching device types, their drive types and transformer types; the consumer's meter and its
-- installation place. The switching device and drive types are the tables the switching apparatus
-- rows name.
CREATE TABLE IF NOT EXISTS EL_Pribors (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Producer TEXT NOT NULL DEFAULT '',
  ASCUE BOOLEAN NOT NULL DEFAULT 0,
  Koef REAL,
  TipSwitch INTEGER,
  ClassToch TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS EL_PriborPlaces (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);
ALTER TABLE ELG_ComAppTypes_Spr ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE ELG_ComPrivods_Spr ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS EL_TransfTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT ''
);
ALTER TABLE PotrElectroInfo ADD COLUMN IdPribor INTEGER;
ALTER TABLE PotrElectroInfo ADD COLUMN IdPlace INTEGER;
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('EL_Pribors', 1, 'Spravochnik_ELPribor'),
  ('EL_PriborPlaces', 1, 'Spravochnik_ELPribor_Place'),
  ('EL_TransfTypes', 1, 'Spravochnik_Transformators');
UPDATE ClientTables SET AccKey = 'Spravochnik_ComAppTypes' WHERE Name = 'ELG_ComAppTypes_Spr';
UPDATE ClientTables SET AccKey = 'Spravochnik_ComPrivods' WHERE Name = 'ELG_ComPrivods_Spr';
