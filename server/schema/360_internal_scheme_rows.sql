-- The common row of an internal-scheme element: its turn (degrees), mirroring, layer, symbol or
-- line style, and its geometry "XY" (little-endian, millimetres).
ALTER TABLE ElemsSchemsContent ADD COLUMN Angle REAL NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsContent ADD COLUMN MirrorH BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsContent ADD COLUMN MirrorV BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsContent ADD COLUMN IdLayer INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsContent ADD COLUMN Vid INTEGER NOT NULL DEFAULT 0;

-- The layers of each internal scheme.
CREATE TABLE IF NOT EXISTS ElemsSchemsLayers (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdSchem INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Caption TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS ElemsSchemsLayersBySchem ON ElemsSchemsLayers (IdObject, IdSchem);

-- The ends of connecting lines: the elements (and their pivot codes) they are bound to.
CREATE TABLE IF NOT EXISTS ElemsSchemsLines (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Nusel INTEGER NOT NULL DEFAULT 0,
  Kusel INTEGER NOT NULL DEFAULT 0,
  NuselCod TEXT NOT NULL DEFAULT '',
  KuselCod TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);

-- Elements placed on a pipe of the scheme.
CREATE TABLE IF NOT EXISTS ElemsSchemsOnLine (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdPipe INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, Id)
);

INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('ElemsSchemsLayers', 'IdSchem', 'ElemSchems'),
  ('ElemsSchemsLines', 'Id', 'ElemsSchemsContent'),
  ('ElemsSchemsOnLine', 'Id', 'ElemsSchemsContent');
