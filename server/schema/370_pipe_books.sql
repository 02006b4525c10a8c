-- The pipe materials' hydraulic properties and the diameter rows' further sizes, mm (the
-- clear cross-section in m²).
ALTER TABLE Materials ADD COLUMN ShortCap TEXT NOT NULL DEFAULT '';
ALTER TABLE Materials ADD COLUMN MaxTemp REAL NOT NULL DEFAULT 0;
ALTER TABLE Materials ADD COLUMN A2 REAL NOT NULL DEFAULT 0;
ALTER TABLE Materials ADD COLUMN KorVelocity REAL NOT NULL DEFAULT 0;
ALTER TABLE Materials ADD COLUMN Prim TEXT NOT NULL DEFAULT '';
ALTER TABLE Diametrs ADD COLUMN DiamE REAL NOT NULL DEFAULT 0;
ALTER TABLE Diametrs ADD COLUMN Sechenie REAL NOT NULL DEFAULT 0;
ALTER TABLE Diametrs ADD COLUMN HD REAL NOT NULL DEFAULT 0;

-- Planning periods of the development plans.
CREATE TABLE IF NOT EXISTS PerspPeriods (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  DateB DATETIME,
  DateE DATETIME
);

-- Suspended particles of each drainage type.
CREATE TABLE IF NOT EXISTS DrainChasti (
  Id INTEGER PRIMARY KEY,
  Value INTEGER NOT NULL DEFAULT 0
);

-- Flow velocity limits of a diameter row for a drainage type, m/s.
CREATE TABLE IF NOT EXISTS PipesVelocity (
  IdDiam INTEGER NOT NULL,
  IdType INTEGER NOT NULL,
  VelocityMin REAL NOT NULL DEFAULT 0,
  VelocityMax REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdDiam, IdType)
);

-- Construction and repair price lists and their rows per diameter and laying method (1…5).
CREATE TABLE IF NOT EXISTS PriceLists (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Cap TEXT NOT NULL DEFAULT '',
  IndDef REAL NOT NULL DEFAULT 0,
  RegKoef REAL NOT NULL DEFAULT 0,
  Prim TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS PriceValues (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdPrice INTEGER NOT NULL,
  IdDiam INTEGER NOT NULL,
  Laying INTEGER NOT NULL,
  NewBuild REAL NOT NULL DEFAULT 0,
  KapRemP REAL NOT NULL DEFAULT 0,
  TekRemP REAL NOT NULL DEFAULT 0,
  RekonstrP REAL NOT NULL DEFAULT 0,
  KapRemK REAL NOT NULL DEFAULT 0,
  TekRemK REAL NOT NULL DEFAULT 0,
  RekonstrK REAL NOT NULL DEFAULT 0,
  WorkYears INTEGER NOT NULL DEFAULT 20,
  UNIQUE (IdPrice, IdDiam, Laying)
);
