-- The damage record of a cut-off task window: the source, loss estimates, the damaged line, the
-- drained volumes, the valve and building documents (JSON texts) and the notification state.
ALTER TABLE UchDam ADD COLUMN IdIstok INTEGER;
ALTER TABLE UchDam ADD COLUMN PoteriR REAL;
ALTER TABLE UchDam ADD COLUMN PoteriT REAL;
ALTER TABLE UchDam ADD COLUMN PipeType INTEGER;
ALTER TABLE UchDam ADD COLUMN SlivP REAL;
ALTER TABLE UchDam ADD COLUMN SlivO REAL;
ALTER TABLE UchDam ADD COLUMN SlivZads TEXT NOT NULL DEFAULT '';
ALTER TABLE UchDam ADD COLUMN Zads TEXT NOT NULL DEFAULT '';
ALTER TABLE UchDam ADD COLUMN Potrs TEXT NOT NULL DEFAULT '';
ALTER TABLE UchDam ADD COLUMN CallStatus INTEGER NOT NULL DEFAULT 0;

-- The accidents the element metadata counts follow the damage records (DateAv is Data).
ALTER TABLE Avarii ADD COLUMN IdDam INTEGER;
CREATE INDEX IF NOT EXISTS AvariiByDam ON Avarii (IdObject, IdDam);
INSERT INTO Avarii (IdObject, IdUch, DateAv, IdDam)
  SELECT d.IdObject, d.IdPipe, d.Data, d.Id FROM UchDam d
  WHERE NOT EXISTS (SELECT 1 FROM Avarii a WHERE a.IdObject = d.IdObject AND a.IdDam = d.Id);
CREATE TRIGGER IF NOT EXISTS UchDamAvariiInsert AFTER INSERT ON UchDam
BEGIN
  INSERT INTO Avarii (IdObject, IdUch, DateAv, IdDam) VALUES (NEW.IdObject, NEW.IdPipe, NEW.Data, NEW.Id);
END;
CREATE TRIGGER IF NOT EXISTS UchDamAvariiUpdate AFTER UPDATE OF IdPipe, Data ON UchDam
BEGIN
  UPDATE Avarii SET IdUch = NEW.IdPipe, DateAv = NEW.Data WHERE IdObject = NEW.IdObject AND IdDam = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS UchDamAvariiDelete AFTER DELETE ON UchDam
BEGIN
  DELETE FROM Avarii WHERE IdObject = OLD.IdObject AND IdDam = OLD.Id;
END;

-- What a cut-off task tells of a building: supply category, residents and the heat storage
-- factor (hours; unset: 40) of consumers and central substations.
ALTER TABLE PotrInfo ADD COLUMN Category INTEGER;
ALTER TABLE PotrInfo ADD COLUMN People INTEGER;
ALTER TABLE PotrInfo ADD COLUMN KoefZ REAL;
ALTER TABLE CTPInfo ADD COLUMN Category INTEGER;
ALTER TABLE CTPInfo ADD COLUMN People INTEGER;
ALTER TABLE CTPInfo ADD COLUMN KoefZ REAL;
