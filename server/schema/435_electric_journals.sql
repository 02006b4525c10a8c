-- The journals of electric elements and lines (damages, defects, switchings, service, tests with
-- their measurements in the test's row, repairs and maintenance), the electric lines, the spans of
-- overhead sections and the line a section belongs to. Each journal keeps the records of
-- schematic and internal-scheme elements (EL_*) apart from those of lines (EL_Line*), so that
-- copying elements never takes a line's records.
CREATE TABLE IF NOT EXISTS EL_Damages (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  Date DATETIME,
  DateEnd DATETIME,
  Founder TEXT,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_DamagesByParent ON EL_Damages (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineDamages (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  Date DATETIME,
  DateEnd DATETIME,
  Founder TEXT,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineDamagesByParent ON EL_LineDamages (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_Defects (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  DateOpen DATETIME,
  DateClose DATETIME,
  Defect TEXT,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_DefectsByParent ON EL_Defects (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineDefects (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  DateOpen DATETIME,
  DateClose DATETIME,
  Defect TEXT,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineDefectsByParent ON EL_LineDefects (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_Switches (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  DateOff DATETIME,
  DateOn DATETIME,
  DateU DATETIME,
  APV BOOLEAN NOT NULL DEFAULT 0,
  AVR BOOLEAN NOT NULL DEFAULT 0,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_SwitchesByParent ON EL_Switches (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineSwitches (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  DateOff DATETIME,
  DateOn DATETIME,
  DateU DATETIME,
  APV BOOLEAN NOT NULL DEFAULT 0,
  AVR BOOLEAN NOT NULL DEFAULT 0,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineSwitchesByParent ON EL_LineSwitches (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_Servise (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  Date DATETIME,
  Vid INTEGER NOT NULL DEFAULT -1,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_ServiseByParent ON EL_Servise (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineServise (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  Date DATETIME,
  Vid INTEGER NOT NULL DEFAULT -1,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineServiseByParent ON EL_LineServise (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_Tests (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  IdSchem INTEGER NOT NULL DEFAULT 0,
  aDate DATETIME,
  Tip INTEGER NOT NULL DEFAULT 0,
  Executor TEXT,
  Prepare TEXT,
  Info TEXT,
  DopInfo TEXT,
  TempV TEXT,
  Vlaga TEXT,
  Preashure TEXT,
  ASopr TEXT,
  BSopr TEXT,
  CSopr TEXT,
  UNominal TEXT,
  UIsput TEXT,
  Along TEXT,
  KomAppPlace TEXT,
  KomAppType TEXT,
  INominal TEXT,
  Grunt TEXT,
  PriborType TEXT,
  PriborNumber TEXT,
  SoprFact TEXT,
  SoprDopusk TEXT,
  SoprPer TEXT,
  Prisoed TEXT,
  SwitchType TEXT,
  SoprPolusA TEXT,
  SoprPolusB TEXT,
  SoprPolusC TEXT,
  SoprSemkaA TEXT,
  SoprSemkaB TEXT,
  SoprSemkaC TEXT,
  SoprRozetkaA TEXT,
  SoprRozetkaB TEXT,
  SoprRozetkaC TEXT,
  PrivodType TEXT,
  VelocityOn TEXT,
  VelocityOff TEXT,
  MaxVelocityOn TEXT,
  MaxVelocityOff TEXT,
  PriborTip TEXT,
  Opora TEXT,
  ISopr TEXT,
  DSopr TEXT,
  Sopr TEXT,
  OporaDetail TEXT,
  DiamGood TEXT,
  DiamBad TEXT,
  Izm1 TEXT,
  Izm2 TEXT,
  Izm3 TEXT,
  DiamNom TEXT,
  Uisp TEXT,
  Iutech TEXT,
  Hours TEXT,
  SoprBefore TEXT,
  SoprAfter TEXT,
  Ikz TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_TestsByParent ON EL_Tests (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineTests (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  aDate DATETIME,
  Tip INTEGER NOT NULL DEFAULT 0,
  Executor TEXT,
  Prepare TEXT,
  Info TEXT,
  DopInfo TEXT,
  TempV TEXT,
  Vlaga TEXT,
  Preashure TEXT,
  ASopr TEXT,
  BSopr TEXT,
  CSopr TEXT,
  UNominal TEXT,
  UIsput TEXT,
  Along TEXT,
  KomAppPlace TEXT,
  KomAppType TEXT,
  INominal TEXT,
  Grunt TEXT,
  PriborType TEXT,
  PriborNumber TEXT,
  SoprFact TEXT,
  SoprDopusk TEXT,
  SoprPer TEXT,
  Prisoed TEXT,
  SwitchType TEXT,
  SoprPolusA TEXT,
  SoprPolusB TEXT,
  SoprPolusC TEXT,
  SoprSemkaA TEXT,
  SoprSemkaB TEXT,
  SoprSemkaC TEXT,
  SoprRozetkaA TEXT,
  SoprRozetkaB TEXT,
  SoprRozetkaC TEXT,
  PrivodType TEXT,
  VelocityOn TEXT,
  VelocityOff TEXT,
  MaxVelocityOn TEXT,
  MaxVelocityOff TEXT,
  PriborTip TEXT,
  Opora TEXT,
  ISopr TEXT,
  DSopr TEXT,
  Sopr TEXT,
  OporaDetail TEXT,
  DiamGood TEXT,
  DiamBad TEXT,
  Izm1 TEXT,
  Izm2 TEXT,
  Izm3 TEXT,
  DiamNom TEXT,
  Uisp TEXT,
  Iutech TEXT,
  Hours TEXT,
  SoprBefore TEXT,
  SoprAfter TEXT,
  Ikz TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineTestsByParent ON EL_LineTests (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_TPRemontRecs (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  aDate DATETIME,
  Tip INTEGER NOT NULL DEFAULT 0,
  Vid INTEGER NOT NULL DEFAULT 0,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_TPRemontRecsByParent ON EL_TPRemontRecs (IdObject, IdParent);
CREATE TABLE IF NOT EXISTS EL_LineRemontRecs (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParent INTEGER NOT NULL,
  aDate DATETIME,
  Tip INTEGER NOT NULL DEFAULT 0,
  Vid INTEGER NOT NULL DEFAULT 0,
  Executor TEXT,
  Info TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_LineRemontRecsByParent ON EL_LineRemontRecs (IdObject, IdParent);

-- Electric lines of an object: a line has no geometry; its sections name it by IdLine.
CREATE TABLE IF NOT EXISTS ELines (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Caption TEXT NOT NULL DEFAULT '',
  UClass INTEGER NOT NULL DEFAULT -1,
  Tip INTEGER NOT NULL DEFAULT -1,
  InvNumber TEXT NOT NULL DEFAULT '',
  YearVvod INTEGER NOT NULL DEFAULT 0,
  Dlina REAL NOT NULL DEFAULT 0,
  Prin INTEGER NOT NULL DEFAULT -1,
  DateRem DATETIME,
  PodveskaCap TEXT NOT NULL DEFAULT '',
  PodveskaOwner TEXT NOT NULL DEFAULT '',
  PodveskaNumbers TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE EL_AirLineInfo ADD COLUMN IdLine INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_KabLineInfo ADD COLUMN IdLine INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS EL_AirLineInfoByLine ON EL_AirLineInfo (IdObject, IdLine);
CREATE INDEX IF NOT EXISTS EL_KabLineInfoByLine ON EL_KabLineInfo (IdObject, IdLine);

-- Spans of an overhead section between two of its poles (0: none), length in metres.
CREATE TABLE IF NOT EXISTS EL_Prolets (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdAirLine INTEGER NOT NULL,
  OporaN INTEGER NOT NULL DEFAULT 0,
  OporaK INTEGER NOT NULL DEFAULT 0,
  Dlina REAL NOT NULL DEFAULT 0,
  DopInfo TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS EL_ProletsBySection ON EL_Prolets (IdObject, IdAirLine);

-- The tables with rows of elements: the element journals by their owner, spans by their section.
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('EL_Damages', 'IdParent', ''), ('EL_Defects', 'IdParent', ''), ('EL_Switches', 'IdParent', ''),
  ('EL_Servise', 'IdParent', ''), ('EL_Tests', 'IdParent', ''), ('EL_TPRemontRecs', 'IdParent', ''),
  ('EL_Prolets', 'IdAirLine', '');
-- A whole variant takes the object's lines with their records; copies of single elements leave
-- them (kind 'lines').
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent, Kind) VALUES
  ('ELines', 'Id', '', 'lines'),
  ('EL_LineDamages', 'IdParent', 'ELines', 'lines'), ('EL_LineDefects', 'IdParent', 'ELines', 'lines'),
  ('EL_LineSwitches', 'IdParent', 'ELines', 'lines'), ('EL_LineServise', 'IdParent', 'ELines', 'lines'),
  ('EL_LineTests', 'IdParent', 'ELines', 'lines'), ('EL_LineRemontRecs', 'IdParent', 'ELines', 'lines');
