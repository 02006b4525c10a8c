-- The fields the independent heating and the two ventilation system cards keep beyond the
-- workbook import's columns: second-circuit temperatures and the expansion tank; the system
-- temperatures, device, regulator, volume, date, presenter and notes of the ventilation systems.
ALTER TABLE NezavisimSource ADD COLUMN Tau1 REAL;
ALTER TABLE NezavisimSource ADD COLUMN Tau2 REAL;
ALTER TABLE NezavisimSource ADD COLUMN Bak INTEGER NOT NULL DEFAULT 0;

ALTER TABLE VentNVSource ADD COLUMN Tau1 REAL;
ALTER TABLE VentNVSource ADD COLUMN Tau2 REAL;
ALTER TABLE VentNVSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE VentNVSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE VentNVSource ADD COLUMN RegulInfo TEXT;
ALTER TABLE VentNVSource ADD COLUMN ObemIspDoc REAL;
ALTER TABLE VentNVSource ADD COLUMN Data DATETIME;
ALTER TABLE VentNVSource ADD COLUMN Pred TEXT;
ALTER TABLE VentNVSource ADD COLUMN DopInfo TEXT;

ALTER TABLE VentVVSource ADD COLUMN Tau1 REAL;
ALTER TABLE VentVVSource ADD COLUMN Tau2 REAL;
ALTER TABLE VentVVSource ADD COLUMN TeploPribor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE VentVVSource ADD COLUMN UseRegul INTEGER NOT NULL DEFAULT 0;
ALTER TABLE VentVVSource ADD COLUMN RegulInfo TEXT;
ALTER TABLE VentVVSource ADD COLUMN ObemIspDoc REAL;
ALTER TABLE VentVVSource ADD COLUMN Data DATETIME;
ALTER TABLE VentVVSource ADD COLUMN Pred TEXT;
ALTER TABLE VentVVSource ADD COLUMN DopInfo TEXT;
