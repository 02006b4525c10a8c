-- The own-needs norm documents of a heat source: the scalar figures in columns, the periods and
-- the equipment they name as one JSON text in Data.
CREATE TABLE IF NOT EXISTS IstokNUR (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  Caption TEXT, Year INTEGER, Temp REAL, GeoPlace INTEGER, IsPodogrSV INTEGER, IsOhlVupar INTEGER, IsBakVzruh INTEGER,
  I_Vipar REAL, I_IshVoda REAL, I_par REAL, I_pitvoda REAL, TW_BefBak REAL, TW_AftBak REAL, K_HVO REAL, DutiePercent REAL,
  HBN_PersonalCount INTEGER, HBN_DushCount INTEGER, HBN_Kdush REAL, HBN_Alfa REAL, HBN_Tgv REAL, DopInfo TEXT, Data TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS IstokNUR_Istok ON IstokNUR (IdObject, IdIstok);
-- The documents follow their source.
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokNUR', 'IdIstok', '');
