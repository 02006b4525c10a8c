-- The consumer cards of the water and drainage networks and the building card: the consumer's
-- own columns, the systems of kinds 9 to 12 (keyed by the kind's code prefix and the element id
-- in Cod, as the workbook import keys them), the building row of an address, its tenants and the
-- device readings of the integration bus.
ALTER TABLE PotrInfo ADD COLUMN Etazh INTEGER;
ALTER TABLE PotrInfo ADD COLUMN DopInfo TEXT;

ALTER TABLE HVS_Source ADD COLUMN IsGColonka INTEGER NOT NULL DEFAULT 0;
ALTER TABLE HVS_Source ADD COLUMN PNS_Schem INTEGER NOT NULL DEFAULT -1;
ALTER TABLE HVS_Source ADD COLUMN PNS_IsDopNapor INTEGER NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS TKO_Source (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Cod TEXT,
  Rashod REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Electro_Source (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Cod TEXT,
  Rashod REAL,
  PRIMARY KEY (IdObject, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('TKO_Source', 'Id', ''), ('Electro_Source', 'Id', '');
UPDATE ElemTables SET Kind = 'systems' WHERE Name IN ('HVS_Source', 'Drain_Source', 'TKO_Source', 'Electro_Source');

ALTER TABLE BuildingInfo ADD COLUMN Area REAL;
ALTER TABLE BuildingInfo ADD COLUMN DateVkl DATETIME;
ALTER TABLE BuildingInfo ADD COLUMN Dogovor TEXT;
ALTER TABLE BuildingInfo ADD COLUMN KolChel INTEGER;
ALTER TABLE BuildingInfo ADD COLUMN Kadastr TEXT;
ALTER TABLE BuildingInfo ADD COLUMN DopInfo TEXT;
ALTER TABLE BuildingInfo ADD COLUMN KoefAkum REAL;
-- The identifier (MUID) of the building on the integration bus.
ALTER TABLE BuildingInfo ADD COLUMN Ident TEXT;

-- Tenants of a building, by address of the register (as its contacts); loads in Mcal/h,
-- cold-water flow in t/h.
CREATE TABLE IF NOT EXISTS Arendators (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdAddr INTEGER NOT NULL,
  Cap TEXT NOT NULL DEFAULT '',
  Dogovor TEXT NOT NULL DEFAULT '',
  Dogovor_Data DATETIME,
  Otvet TEXT NOT NULL DEFAULT '',
  Phone TEXT NOT NULL DEFAULT '',
  RashodHVS REAL NOT NULL DEFAULT 0,
  Nagr_Otop REAL NOT NULL DEFAULT 0,
  Nagr_Gvs REAL NOT NULL DEFAULT 0,
  Nagr_Vent REAL NOT NULL DEFAULT 0,
  DopInfo TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ArendatorsByAddr ON Arendators (IdAddr);

-- Device readings the integration bus answers, by identifier and hour.
CREATE TABLE IF NOT EXISTS DispValues (
  Ident TEXT NOT NULL,
  Moment TEXT NOT NULL,
  Agregat INTEGER NOT NULL DEFAULT 0,
  p_Otop_pod REAL, p_Otop_obr REAL, p_GVS_pod REAL, p_GVS_obr REAL,
  t_Otop_pod REAL, t_Otop_obr REAL, t_GVS_pod REAL, t_GVS_obr REAL,
  g_Otop_pod REAL, g_GVS_pod REAL,
  PRIMARY KEY (Ident, Moment)
);
