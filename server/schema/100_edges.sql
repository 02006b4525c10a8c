-- Network edges: the data-card row of an edge (its start and end nodes, stored lengths, kind),
-- the heat-loss data of a pipe, and the valves standing in chambers at pipe ends.

-- Node numbers: 0 or null none; n the node with id n; a negative number the outlet side of a
-- node with an inlet and an outlet.
CREATE TABLE IF NOT EXISTS Uchastki (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Nusel INTEGER,
  Kusel INTEGER,
  Dlina REAL,
  DlinaP REAL,
  DlinaO REAL,
  UchType INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS UchastkiByNusel ON Uchastki (IdObject, Nusel);
CREATE INDEX IF NOT EXISTS UchastkiByKusel ON Uchastki (IdObject, Kusel);

-- Heat losses of a pipe, supply (P_) and return (O_) line.
ALTER TABLE UchPoteri ADD COLUMN P_Stepen REAL;
ALTER TABLE UchPoteri ADD COLUMN O_Stepen REAL;
ALTER TABLE UchPoteri ADD COLUMN P_Armatura REAL;
ALTER TABLE UchPoteri ADD COLUMN O_Armatura REAL;
ALTER TABLE UchPoteri ADD COLUMN P_TolIzol REAL;
ALTER TABLE UchPoteri ADD COLUMN O_TolIzol REAL;
ALTER TABLE UchPoteri ADD COLUMN P_TipIzol INTEGER;
ALTER TABLE UchPoteri ADD COLUMN O_TipIzol INTEGER;

-- A valve in chamber IdTK on the end of pipe IdPipe: Pod / Obr whether the supply / return line
-- has a valve, StepP / StepO its opening (0 shut).
CREATE TABLE IF NOT EXISTS Zadvizhki (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdTK INTEGER NOT NULL,
  IdPipe INTEGER NOT NULL,
  Pod INTEGER NOT NULL DEFAULT 1,
  StepP REAL NOT NULL DEFAULT 1,
  Obr INTEGER NOT NULL DEFAULT 1,
  StepO REAL NOT NULL DEFAULT 1,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS ZadvizhkiByPipe ON Zadvizhki (IdObject, IdPipe);
CREATE INDEX IF NOT EXISTS ZadvizhkiByTK ON Zadvizhki (IdObject, IdTK);

-- The element row carries its edge's node numbers as well, so that loading and synchronising
-- the schematic bring them; the card row is where they are written.
ALTER TABLE Schem ADD COLUMN Nusel INTEGER;
ALTER TABLE Schem ADD COLUMN Kusel INTEGER;
CREATE TRIGGER IF NOT EXISTS UchastkiNodesInsert AFTER INSERT ON Uchastki
BEGIN
  UPDATE Schem SET Nusel = NEW.Nusel, Kusel = NEW.Kusel WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiNodesUpdate AFTER UPDATE OF Nusel, Kusel ON Uchastki
  WHEN NEW.Nusel IS NOT OLD.Nusel OR NEW.Kusel IS NOT OLD.Kusel
BEGIN
  UPDATE Schem SET Nusel = NEW.Nusel, Kusel = NEW.Kusel WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;

-- A valve goes with the pipe it stands on.
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('Uchastki', 'Id', ''), ('Zadvizhki', 'IdPipe', ''),
  ('IstokParams', 'IdIstok', '');
UPDATE ElemTables SET Kind = 'valves' WHERE Name = 'Zadvizhki';
