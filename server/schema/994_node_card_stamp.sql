-- A stamp of what the loss summary's rows read of the elements at the ends of the sections: which
-- elements end them, the elements' type, name and address, the houses and streets of the
-- addresses, the consumers' subscriber numbers and the volumes of their systems. Triggers give it
-- a new random value on every change of those columns, whoever writes them, so the ends of a
-- network kept in memory are good while the stamp is the one they were read at.
CREATE TABLE IF NOT EXISTS NodeCardStamp (
  Id INTEGER PRIMARY KEY CHECK (Id = 1),
  Stamp INTEGER NOT NULL
);
INSERT OR IGNORE INTO NodeCardStamp (Id, Stamp) VALUES (1, random());

CREATE TRIGGER IF NOT EXISTS SchemNodeCardInsert AFTER INSERT ON Schem
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemNodeCardUpdate AFTER UPDATE OF IdObject, Id, Tip, Cod, IdAddr ON Schem
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Tip IS NOT OLD.Tip OR NEW.Cod IS NOT OLD.Cod OR NEW.IdAddr IS NOT OLD.IdAddr
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS SchemNodeCardDelete AFTER DELETE ON Schem
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS UchastkiNodeCardInsert AFTER INSERT ON Uchastki
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiNodeCardUpdate AFTER UPDATE OF IdObject, Id, Nusel, Kusel ON Uchastki
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Nusel IS NOT OLD.Nusel OR NEW.Kusel IS NOT OLD.Kusel
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiNodeCardDelete AFTER DELETE ON Uchastki
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS HousesNodeCardInsert AFTER INSERT ON Houses
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS HousesNodeCardUpdate AFTER UPDATE OF Id, ParentId, Number, Block, Structure ON Houses
  WHEN NEW.Id IS NOT OLD.Id OR NEW.ParentId IS NOT OLD.ParentId OR NEW.Number IS NOT OLD.Number OR NEW.Block IS NOT OLD.Block OR NEW.Structure IS NOT OLD.Structure
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS HousesNodeCardDelete AFTER DELETE ON Houses
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS AddrObjsNodeCardInsert AFTER INSERT ON AddrObjs
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS AddrObjsNodeCardUpdate AFTER UPDATE OF Id, ShortCap ON AddrObjs
  WHEN NEW.Id IS NOT OLD.Id OR NEW.ShortCap IS NOT OLD.ShortCap
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS AddrObjsNodeCardDelete AFTER DELETE ON AddrObjs
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS PotrInfoNodeCardInsert AFTER INSERT ON PotrInfo
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS PotrInfoNodeCardUpdate AFTER UPDATE OF IdObject, Id, AbonNumber ON PotrInfo
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.AbonNumber IS NOT OLD.AbonNumber
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS PotrInfoNodeCardDelete AFTER DELETE ON PotrInfo
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS ZavisimSourceNodeCardInsert AFTER INSERT ON ZavisimSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS ZavisimSourceNodeCardUpdate AFTER UPDATE OF IdObject, Id, Obem, Nagr ON ZavisimSource
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Obem IS NOT OLD.Obem OR NEW.Nagr IS NOT OLD.Nagr
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS ZavisimSourceNodeCardDelete AFTER DELETE ON ZavisimSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS VentNVSourceNodeCardInsert AFTER INSERT ON VentNVSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS VentNVSourceNodeCardUpdate AFTER UPDATE OF IdObject, Id, Obem, Nagr ON VentNVSource
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Obem IS NOT OLD.Obem OR NEW.Nagr IS NOT OLD.Nagr
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS VentNVSourceNodeCardDelete AFTER DELETE ON VentNVSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;

CREATE TRIGGER IF NOT EXISTS VentVVSourceNodeCardInsert AFTER INSERT ON VentVVSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS VentVVSourceNodeCardUpdate AFTER UPDATE OF IdObject, Id, Obem, Nagr ON VentVVSource
  WHEN NEW.IdObject IS NOT OLD.IdObject OR NEW.Id IS NOT OLD.Id OR NEW.Obem IS NOT OLD.Obem OR NEW.Nagr IS NOT OLD.Nagr
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
CREATE TRIGGER IF NOT EXISTS VentVVSourceNodeCardDelete AFTER DELETE ON VentVVSource
BEGIN
  UPDATE NodeCardStamp SET Stamp = random() WHERE Id = 1;
END;
