-- The heat consumer's internal systems as the consumer card and the system cards edit them: the
-- per-kind tables of the workbook import (keyed by the kind's code prefix and the element id in
-- Cod), one more for the two-stage serial hot water with independent heating, and the inlet
-- section of each system in PipesIn (ParentId the element, Cod the kind's type text).
ALTER TABLE PipesIn ADD COLUMN IdDiamTab INTEGER NOT NULL DEFAULT -1;
ALTER TABLE PipesIn ADD COLUMN IdDiamP INTEGER NOT NULL DEFAULT -1;
ALTER TABLE PipesIn ADD COLUMN IdDiamO INTEGER NOT NULL DEFAULT -1;
ALTER TABLE PipesIn ADD COLUMN DlinaP REAL;
ALTER TABLE PipesIn ADD COLUMN DlinaO REAL;
ALTER TABLE PipesIn ADD COLUMN SherP REAL;
ALTER TABLE PipesIn ADD COLUMN SherO REAL;
ALTER TABLE PipesIn ADD COLUMN SoprP REAL;
ALTER TABLE PipesIn ADD COLUMN SoprO REAL;
ALTER TABLE PipesIn ADD COLUMN DolP REAL;
ALTER TABLE PipesIn ADD COLUMN DolO REAL;
ALTER TABLE PipesIn ADD COLUMN IsPipeP INTEGER NOT NULL DEFAULT 1;
ALTER TABLE PipesIn ADD COLUMN IsPipeO INTEGER NOT NULL DEFAULT 1;
ALTER TABLE PipesIn ADD COLUMN Podpor INTEGER NOT NULL DEFAULT 0;

ALTER TABLE ZavisimSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE ZavisimSource ADD COLUMN Tau1 REAL;
ALTER TABLE ZavisimSource ADD COLUMN Tau2 REAL;
ALTER TABLE ZavisimSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ZavisimSource ADD COLUMN ObemIspDoc REAL;
ALTER TABLE ZavisimSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ZavisimSource ADD COLUMN RegulInfo TEXT;
ALTER TABLE NezavisimSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE NezavisimSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE NezavisimSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE NezavisimSource ADD COLUMN RegulInfo TEXT;
ALTER TABLE GVSelevSource ADD COLUMN SmesType INTEGER NOT NULL DEFAULT 0;
ALTER TABLE VentNVSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE VentNVSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE VentVVSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE VentVVSource ADD COLUMN Nagr_Koef REAL;

CREATE TABLE IF NOT EXISTS GVSPoslNSOSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  PRIMARY KEY (IdObject, Id)
);
ALTER TABLE GVSPoslNSOSource ADD COLUMN Cod TEXT;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrGVS_R REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN TempGVS_R REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN NagrO_R REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN TempO_R REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Sopr REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Sopr1 REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Sopr2 REAL;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Kol INTEGER;
ALTER TABLE GVSPoslNSOSource ADD COLUMN Diam REAL;
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('GVSPoslNSOSource', 'Id', ''), ('ZavisimSource', 'Id', ''),
  ('NezavisimSource', 'Id', '');
UPDATE ElemTables SET Kind = 'systems' WHERE Name IN ('ZavisimSource', 'NezavisimSource', 'GVSparSource', 'GVS2StupSource', 'GVSelevSource',
  'GVSPoslZSOSource', 'GVSPredZSOSource', 'VentNVSource', 'VentVVSource', 'GVSPoslNSOSource', 'PipesIn');
