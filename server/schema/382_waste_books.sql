-- The waste dictionaries: container types, the classification code, class and note of the
-- waste types, operators.
CREATE TABLE IF NOT EXISTS TKO_KonteinerTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Producer TEXT NOT NULL DEFAULT '',
  Material TEXT NOT NULL DEFAULT '',
  Volume REAL,
  Length REAL,
  Width REAL,
  Height REAL,
  Zagruzka INTEGER NOT NULL DEFAULT 0,
  HazLid BOOLEAN NOT NULL DEFAULT 0
);
ALTER TABLE TKO_Types ADD COLUMN Cod TEXT NOT NULL DEFAULT '';
ALTER TABLE TKO_Types ADD COLUMN Class INTEGER NOT NULL DEFAULT 0;
ALTER TABLE TKO_Types ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS TKO_Operators (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  Adres TEXT NOT NULL DEFAULT '',
  Contact TEXT NOT NULL DEFAULT '',
  Phone TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT '',
  Color INTEGER NOT NULL DEFAULT 16777215
);
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('TKO_KonteinerTypes', 1, 'Spravochnik_TKO_Konteiners'),
  ('TKO_Types', 1, 'Spravochnik_TKO_Types'),
  ('TKO_Operators', 1, 'Spravochnik_TKO_Operators');
