-- The fields the parallel hot-water system card keeps beyond the workbook import's columns: the
-- contract load and coefficient, the degree of under-heating, the water heater and the regulator.
ALTER TABLE GVSparSource ADD COLUMN Nagr_ES REAL;
ALTER TABLE GVSparSource ADD COLUMN Nagr_Koef REAL;
ALTER TABLE GVSparSource ADD COLUMN StepNedogrev REAL;
ALTER TABLE GVSparSource ADD COLUMN IdVodPod INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSparSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE GVSparSource ADD COLUMN RegulInfo TEXT;
