-- Kind-specific columns of point element rows: the number of regulators and pumping stations in
-- a heat chamber and whether it takes part in the calculation, the pump of a drop well, the
-- geodetic elevation of a geographic point (metres).
ALTER TABLE Schem ADD COLUMN REG_Count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN PNS_Count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN InCalc INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN IsNas INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN Geo REAL NOT NULL DEFAULT 0;

-- Internal schemes of elements (one per element), their contents in ElemsSchemsContent.
CREATE TABLE IF NOT EXISTS ElemSchems (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdElem INTEGER NOT NULL,
  Caption TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);
CREATE UNIQUE INDEX IF NOT EXISTS ElemSchemsByElem ON ElemSchems (IdObject, IdElem);

-- Longitude and latitude of geographic points, written by the client after a save (degrees as
-- text with eight decimals).
CREATE TABLE IF NOT EXISTS GeoLabelsInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Lon TEXT NOT NULL DEFAULT '',
  Lat TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (IdObject, Id)
);

INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('ElemSchems', 'IdElem', ''), ('GeoLabelsInfo', 'Id', '');
