-- Virtual networks of the heat losses: pipes not drawn on the schematic, entered in groups, each
-- group bound to a source (-1: none), a network type and its own hours and temperatures.
CREATE TABLE IF NOT EXISTS VirtualTPGroups (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Caption TEXT NOT NULL CHECK (trim(Caption) <> ''),
  IdIstok INTEGER NOT NULL DEFAULT -1,
  IdNetwork INTEGER NOT NULL DEFAULT 0,
  TipSeti INTEGER NOT NULL DEFAULT 0 CHECK (TipSeti BETWEEN 0 AND 2),
  Hours INTEGER,
  TempG REAL,
  KGrunt REAL,
  TempHV REAL,
  TempPom REAL,
  TempTon REAL,
  DopInfo TEXT
);
CREATE INDEX IF NOT EXISTS VirtualTPGroupsByObject ON VirtualTPGroups (IdObject);
CREATE TABLE IF NOT EXISTS VirtualTPPipes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdGroup INTEGER NOT NULL REFERENCES VirtualTPGroups(Id) ON DELETE CASCADE,
  NuselCap TEXT,
  KuselCap TEXT,
  Prokladka INTEGER NOT NULL DEFAULT 0 CHECK (Prokladka BETWEEN 0 AND 5),
  UchType INTEGER NOT NULL DEFAULT 0 CHECK (UchType BETWEEN 0 AND 2),
  Year INTEGER,
  DiamP REAL,
  DiamO REAL,
  DlinaP REAL,
  DlinaO REAL,
  KoefNormPoteriP REAL,
  KoefNormPoteriO REAL,
  IsolP INTEGER NOT NULL DEFAULT 0,
  IsolO INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS VirtualTPPipesByGroup ON VirtualTPPipes (IdGroup);
-- The stored losses of virtual pipes from loss requests that took the virtual networks in: a
-- group or pipe named here is in use and is not deleted.
CREATE TABLE IF NOT EXISTS VirtualTPResults (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdGroup INTEGER NOT NULL,
  IdPipe INTEGER NOT NULL,
  NormTeploPoteriP REAL NOT NULL DEFAULT 0,
  NormTeploPoteriO REAL NOT NULL DEFAULT 0,
  Stamp REAL NOT NULL,
  PRIMARY KEY (IdObject, IdPipe)
);
