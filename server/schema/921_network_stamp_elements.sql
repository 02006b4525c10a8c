-- The element triggers of the network stamp under names of their own: the names the stamp's
-- script gave them were taken already by the triggers that keep WhenUpdated, so an inserted
-- element, or one given another type, code or network, left the stamp as it was.
CREATE TRIGGER IF NOT EXISTS SchemNetworkStampInsert AFTER INSERT ON Schem
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemNetworkStampUpdate AFTER UPDATE OF IdObject, Id, Tip, Cod, IdNetwork ON Schem
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Tip IS NOT OLD.Tip OR NEW.Cod IS NOT OLD.Cod OR NEW.IdNetwork IS NOT OLD.IdNetwork
BEGIN
  UPDATE NetworkStamp SET Stamp = random() WHERE Id = 1;
END;
