-- A stamp of the heating network's tables: the elements, their sections and valves as the
-- network reads take them. Triggers give it a new random value on every change of those rows,
-- whoever writes them (this server or another process), so a read of the network kept in
-- memory is good while the stamp is the one it was made at. Writes to other tables (calculation
-- results, loss rows) keep it.
CREATE TABLE IF NOT EXISTS NetworkStamp (
  Id INTEGER PRIMARY KEY CHECK (Id = 1),
  Stamp INTEGER NOT NULL
);
INSERT OR IGNORE INTO NetworkStamp (Id, Stamp) VALUES (1, random());

-- Named apart from SchemStampInsert and SchemStampUpdate, the triggers that keep WhenUpdated.
CREATE TRIGGER IF NOT EXISTS SchemNetworkStampInsert AFTER INSERT ON Schem
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemNetworkStampUpdate AFTER UPDATE OF IdObject, Id, Tip, Cod, IdNetwork ON Schem
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Tip IS NOT OLD.Tip OR NEW.Cod IS NOT OLD.Cod OR NEW.IdNetwork IS NOT OLD.IdNetwork
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemStampDelete AFTER DELETE ON Schem
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchastkiStampInsert AFTER INSERT ON Uchastki
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiStampUpdate AFTER UPDATE OF IdObject, Id, Nusel, Kusel, Dlina ON Uchastki
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Nusel IS NOT OLD.Nusel OR NEW.Kusel IS NOT OLD.Kusel OR NEW.Dlina IS NOT OLD.Dlina
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiStampDelete AFTER DELETE ON Uchastki
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchInfoStampInsert AFTER INSERT ON UchInfo
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoStampUpdate AFTER UPDATE OF IdObject, Id, Dlina, DiamP, DiamO, SherP, SherO, DolP, DolO,
  IsPipeP, IsPipeO ON UchInfo
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Dlina IS NOT OLD.Dlina OR NEW.DiamP IS NOT OLD.DiamP OR NEW.DiamO IS NOT OLD.DiamO OR NEW.SherP IS NOT OLD.SherP
    OR NEW.SherO IS NOT OLD.SherO OR NEW.DolP IS NOT OLD.DolP OR NEW.DolO IS NOT OLD.DolO OR NEW.IsPipeP IS NOT OLD.IsPipeP OR NEW.IsPipeO IS NOT OLD.IsPipeO
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoStampDelete AFTER DELETE ON UchInfo
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS ZadvizhkiStampInsert AFTER INSERT ON Zadvizhki
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS ZadvizhkiStampUpdate AFTER UPDATE OF IdObject, Id, IdPipe, Pod, StepP, Obr, StepO ON Zadvizhki
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.IdPipe IS NOT OLD.IdPipe OR NEW.Pod IS NOT OLD.Pod OR NEW.StepP IS NOT OLD.StepP OR NEW.Obr IS NOT OLD.Obr OR NEW.StepO IS NOT OLD.StepO
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS ZadvizhkiStampDelete AFTER DELETE ON Zadvizhki
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
