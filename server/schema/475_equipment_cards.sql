-- The data cards of a jumper (its row is the input table's PeremTable), a differential-pressure
-- regulator, a check valve and a metering node with its instruments and metered consumers.
ALTER TABLE PeremTable ADD COLUMN DopInfo TEXT;
ALTER TABLE RegulDHInfo ADD COLUMN Marka TEXT;
ALTER TABLE RegulDHInfo ADD COLUMN Data DATETIME;
ALTER TABLE RegulDHInfo ADD COLUMN DataRem DATETIME;
ALTER TABLE RegulDHInfo ADD COLUMN DopInfo TEXT;
-- Place 0 supply, 1 return; Tip 0 "клапан", 1 "затвор"; Vid 0 straight-through, 1 angle;
-- Material: an id of KamMaterials (0 none).
ALTER TABLE BackKlapanInfo ADD COLUMN Place INTEGER;
ALTER TABLE BackKlapanInfo ADD COLUMN Tip INTEGER;
ALTER TABLE BackKlapanInfo ADD COLUMN Vid INTEGER;
ALTER TABLE BackKlapanInfo ADD COLUMN Material INTEGER;
ALTER TABLE BackKlapanInfo ADD COLUMN Marka TEXT;
ALTER TABLE BackKlapanInfo ADD COLUMN DateSetup DATETIME;
ALTER TABLE BackKlapanInfo ADD COLUMN DopInfo TEXT;
-- CalcPribor: an id of the calculators' book spr_DatchikCalcs (0 none).
ALTER TABLE SchetchikInfo ADD COLUMN CalcPribor INTEGER;
ALTER TABLE SchetchikInfo ADD COLUMN DopInfo TEXT;
-- IdMarka: an id of the kind's book (Tip 0 flow, 1 pressure, 2 temperature); Otvet: a person.
ALTER TABLE SchetchikPribors ADD COLUMN IdMarka INTEGER;
ALTER TABLE SchetchikPribors ADD COLUMN Otvet INTEGER;
ALTER TABLE SchetchikPribors ADD COLUMN Dlina REAL;
ALTER TABLE SchetchikPribors ADD COLUMN Invent TEXT;
ALTER TABLE SchetchikPribors ADD COLUMN DopInfo TEXT;
-- The consumers and substations a metering node meters.
CREATE TABLE IF NOT EXISTS SchetchikPotrs (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdSchet INTEGER NOT NULL,
  IdPotr INTEGER NOT NULL,
  PRIMARY KEY (IdObject, IdSchet, IdPotr)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('SchetchikPotrs', 'IdSchet', '');
