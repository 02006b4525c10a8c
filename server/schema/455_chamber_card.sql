-- The chamber card's note and the valve records' catalogue types and notes.
ALTER TABLE TkInfo ADD COLUMN DopInfo TEXT;
ALTER TABLE Zadvizhki ADD COLUMN MarkaP INTEGER;
ALTER TABLE Zadvizhki ADD COLUMN MarkaO INTEGER;
ALTER TABLE Zadvizhki ADD COLUMN InfoP TEXT;
ALTER TABLE Zadvizhki ADD COLUMN InfoO TEXT;
