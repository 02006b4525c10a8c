-- The fields the one-stage serial and the open hot-water system cards keep beyond the workbook
-- import's and the input tables' columns: the elevator type of both, the one-stage system's
-- supply temperature, regulator description and water heater.
ALTER TABLE GVSPredZSOSource ADD COLUMN ElevType INTEGER;
ALTER TABLE GVSPredZSOSource ADD COLUMN Tau1 REAL;
ALTER TABLE GVSPredZSOSource ADD COLUMN RegulInfo TEXT;
ALTER TABLE GVSPredZSOSource ADD COLUMN IdVodPod1 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSelevSource ADD COLUMN ElevType INTEGER;
