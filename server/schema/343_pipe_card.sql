-- The heating pipe section's card: its lines, owner, dates and laying (Uchastki), its material and
-- diameter records (UchInfo, beside the columns the colouring modes read), its stored heat losses
-- (UchPoteri); the books of pipe diameters and local resistances, the normative heat-loss tables
-- and the accidents of a section.
ALTER TABLE Uchastki ADD COLUMN IsTransit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Uchastki ADD COLUMN SoprP REAL;
ALTER TABLE Uchastki ADD COLUMN SoprO REAL;
ALTER TABLE Uchastki ADD COLUMN SKMS_P TEXT;
ALTER TABLE Uchastki ADD COLUMN SKMS_O TEXT;
ALTER TABLE Uchastki ADD COLUMN RasReg REAL;
ALTER TABLE Uchastki ADD COLUMN TipReg INTEGER;
ALTER TABLE Uchastki ADD COLUMN Drenazh INTEGER;
ALTER TABLE Uchastki ADD COLUMN Street INTEGER;
ALTER TABLE Uchastki ADD COLUMN DataVvoda DATETIME;
ALTER TABLE Uchastki ADD COLUMN DataRem DATETIME;
ALTER TABLE Uchastki ADD COLUMN DopInfo TEXT;
-- Laying values: air temperature of a basement or room, depth, channel height and width, the
-- distance between the lines' centres (the laying type is UchInfo.ProklType).
ALTER TABLE Uchastki ADD COLUMN Veter REAL;
ALTER TABLE Uchastki ADD COLUMN Glubina REAL;
ALTER TABLE Uchastki ADD COLUMN Visota REAL;
ALTER TABLE Uchastki ADD COLUMN Rasstoyanie REAL;
ALTER TABLE Uchastki ADD COLUMN Shirina REAL;

-- The return line's material (the supply line's is IdMater) and the diameter record of each line;
-- the inner diameters DiamP / DiamO follow the records.
ALTER TABLE UchInfo ADD COLUMN IdDiamTabO INTEGER;
ALTER TABLE UchInfo ADD COLUMN IdDiamP INTEGER;
ALTER TABLE UchInfo ADD COLUMN IdDiamO INTEGER;

ALTER TABLE UchPoteri ADD COLUMN TeploPoteriP REAL;
ALTER TABLE UchPoteri ADD COLUMN TeploPoteriO REAL;
ALTER TABLE UchPoteri ADD COLUMN NormTeploPoteriP REAL;
ALTER TABLE UchPoteri ADD COLUMN NormTeploPoteriO REAL;

-- Ground conductivity around a source's pipes, W/(m K) (none: 1.74).
ALTER TABLE IstokInfo ADD COLUMN KoefGrunt REAL;

-- Pipe materials: network bases they are meant for ("#0#1#"; empty or "##" every base) and
-- their roughness, mm; the diameters of each material, mm.
ALTER TABLE Materials ADD COLUMN FavNets TEXT NOT NULL DEFAULT '';
ALTER TABLE Materials ADD COLUMN Sher REAL NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS Diametrs (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdMater INTEGER NOT NULL,
  DiamV INTEGER NOT NULL DEFAULT 0,
  DiamU INTEGER NOT NULL DEFAULT 0,
  DiamN INTEGER NOT NULL DEFAULT 0,
  Stenka REAL NOT NULL DEFAULT 0,
  DiamIsol INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS DiametrsByMater ON Diametrs (IdMater);

CREATE TRIGGER IF NOT EXISTS UchInfoDiamP AFTER UPDATE OF IdDiamP ON UchInfo WHEN NEW.IdDiamP IS NOT OLD.IdDiamP
BEGIN
  UPDATE UchInfo SET DiamP = (SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiamP) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoDiamO AFTER UPDATE OF IdDiamO ON UchInfo WHEN NEW.IdDiamO IS NOT OLD.IdDiamO
BEGIN
  UPDATE UchInfo SET DiamO = (SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiamO) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;

-- The shared list of local resistances: caption and coefficient as typed.
CREATE TABLE IF NOT EXISTS SKMS (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  KMS TEXT NOT NULL DEFAULT '0'
);

-- Normative heat losses: a table per laying type (UchInfo.ProklType) holding the sections laid
-- in its years and worked its hours a year; its rows give q, kcal/(m h), by nominal diameter and
-- line temperature (Summed: q of both lines together at their mean temperature).
CREATE TABLE IF NOT EXISTS NormPoteriTables (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  ProklType INTEGER NOT NULL,
  YearFrom INTEGER NOT NULL DEFAULT 0,
  YearTo INTEGER NOT NULL DEFAULT 9999,
  HoursFrom INTEGER NOT NULL DEFAULT 0,
  HoursTo INTEGER NOT NULL DEFAULT 8784,
  Summed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS NormPoteriRows (
  IdTable INTEGER NOT NULL REFERENCES NormPoteriTables(Id) ON DELETE CASCADE,
  DiamU REAL NOT NULL,
  Temp REAL NOT NULL,
  Q REAL NOT NULL,
  PRIMARY KEY (IdTable, DiamU, Temp)
);

-- Accidents and repairs of a pipe section; FromPassport: entered from a card.
CREATE TABLE IF NOT EXISTS UchDam (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdPipe INTEGER NOT NULL,
  Data DATETIME,
  DateEnd DATETIME,
  HoursR REAL,
  Dlina REAL,
  Temp REAL,
  Harakter INTEGER,
  Vid INTEGER,
  Sposob INTEGER,
  Potr1 INTEGER,
  Potr2 INTEGER,
  Potr3 INTEGER,
  People INTEGER,
  Adres TEXT NOT NULL DEFAULT '',
  Opisanie TEXT NOT NULL DEFAULT '',
  Prichina TEXT NOT NULL DEFAULT '',
  Prim TEXT NOT NULL DEFAULT '',
  FromPassport INTEGER NOT NULL DEFAULT 0,
  IsClosed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS UchDamByPipe ON UchDam (IdObject, IdPipe);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('UchDam', 'IdPipe', '');
