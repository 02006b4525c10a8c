-- The rows of the three waste facility cards: placement (with its area, years of operation and
-- descriptive texts), neutralisation and utilisation; the method as its list index.
CREATE TABLE IF NOT EXISTS TKO_KeeperInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Place TEXT,
  Sposob INTEGER NOT NULL DEFAULT 0,
  Area REAL,
  YearB INTEGER,
  YearE INTEGER,
  DocsInfo TEXT,
  ObjectsInfo TEXT,
  MonitorInfo TEXT,
  Haracteristika TEXT,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TKO_NeutralizerInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Place TEXT,
  Sposob INTEGER NOT NULL DEFAULT 0,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TKO_UtilerInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Place TEXT,
  Sposob INTEGER NOT NULL DEFAULT 0,
  DopInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('TKO_KeeperInfo', 'Id', ''), ('TKO_NeutralizerInfo', 'Id', ''),
  ('TKO_UtilerInfo', 'Id', '');
