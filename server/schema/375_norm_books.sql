-- Normative temperatures: period groups (one of them active), their periods (month 13 is the
-- annual-average row), network purposes and the temperature regimes of a purpose in a period.
CREATE TABLE IF NOT EXISTS NormPeriodGroups (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Prim TEXT NOT NULL DEFAULT '',
  IsActive BOOLEAN NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS NormPeriods (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdGroup INTEGER NOT NULL,
  Month INTEGER NOT NULL DEFAULT 0,
  Period TEXT NOT NULL DEFAULT '',
  Temp_Grunt REAL NOT NULL DEFAULT 0,
  Temp_Voz REAL NOT NULL DEFAULT 0,
  TempHolodVoda REAL NOT NULL DEFAULT 0,
  KolChasov INTEGER NOT NULL DEFAULT 0,
  Ispitanie BOOLEAN NOT NULL DEFAULT 0,
  Zapolnenie BOOLEAN NOT NULL DEFAULT 0,
  IsOtop BOOLEAN NOT NULL DEFAULT 0,
  SredneGod BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS NormPeriodsByGroup ON NormPeriods (IdGroup);
CREATE TABLE IF NOT EXISTS NormNetPurposes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Prim TEXT NOT NULL DEFAULT '',
  Base INTEGER NOT NULL DEFAULT 0,
  NetType INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS NormRegimes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdNazn INTEGER NOT NULL,
  IdPeriod INTEGER NOT NULL,
  RezhimText TEXT NOT NULL DEFAULT '',
  Rezhim_Pod REAL,
  Rezhim_Obr REAL,
  Temp_Pod REAL NOT NULL DEFAULT 0,
  Temp_Obr REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS NormRegimesByPair ON NormRegimes (IdNazn, IdPeriod);
CREATE INDEX IF NOT EXISTS NormRegimesByPeriod ON NormRegimes (IdPeriod);

-- Automatic regulation devices with their normative discharge.
CREATE TABLE IF NOT EXISTS SARZ (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Rashod REAL NOT NULL DEFAULT 0,
  KolChasov INTEGER NOT NULL DEFAULT 0,
  Prim TEXT NOT NULL DEFAULT ''
);

-- Density of water by temperature, one row per whole degree.
CREATE TABLE IF NOT EXISTS PlotnostVoda (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Temper REAL NOT NULL DEFAULT 0,
  Plotnost REAL NOT NULL DEFAULT 0
);

-- Elevator types carry a note.
ALTER TABLE spr_ElevTypes ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';

-- Daily profiles of water consumption (Kind 0) and drainage (Kind 1) per object, day type
-- (0 weekday, 1 Saturday, 2 Sunday, 3 holiday) and building purpose.
CREATE TABLE IF NOT EXISTS NormsHVS (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL,
  Kind INTEGER NOT NULL,
  DayType INTEGER NOT NULL,
  IdNazn INTEGER NOT NULL,
  Q1 REAL, Q2 REAL, Q3 REAL, Q4 REAL, Q5 REAL, Q6 REAL, Q7 REAL, Q8 REAL,
  Q9 REAL, Q10 REAL, Q11 REAL, Q12 REAL, Q13 REAL, Q14 REAL, Q15 REAL, Q16 REAL,
  Q17 REAL, Q18 REAL, Q19 REAL, Q20 REAL, Q21 REAL, Q22 REAL, Q23 REAL, Q24 REAL
);
CREATE UNIQUE INDEX IF NOT EXISTS NormsHVSByKeys ON NormsHVS (IdObject, Kind, DayType, IdNazn);

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('NormPeriodGroups', 1, 'Spravochnik_NormTempTepl'),
  ('NormPeriods', 1, 'Spravochnik_NormTempTepl'),
  ('NormNetPurposes', 1, 'Spravochnik_NormTempTepl'),
  ('NormRegimes', 1, 'Spravochnik_NormTempTepl'),
  ('SARZ', 1, 'Spravochnik_SARZ'),
  ('PlotnostVoda', 1, 'Spravochnik_Plotnost');
