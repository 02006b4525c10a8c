-- A consumer's address (a house of the address register) and the type code of the element it
-- is linked to (with the linked element's id in Vid).
ALTER TABLE Schem ADD COLUMN IdAddr INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN LTip INTEGER NOT NULL DEFAULT 0;

-- A waste route's waste type and that type's colour come with its element row, kept by the card
-- row and the type list.
ALTER TABLE Schem ADD COLUMN UchType INTEGER;
ALTER TABLE Schem ADD COLUMN NetColor INTEGER;
CREATE TRIGGER IF NOT EXISTS UchastkiTypeInsert AFTER INSERT ON Uchastki
BEGIN
  UPDATE Schem SET UchType = NEW.UchType, NetColor = (SELECT Color FROM TKO_Types WHERE Id = NEW.UchType)
    WHERE IdObject = NEW.IdObject AND Id = NEW.Id AND Tip = 210;
END;
CREATE TRIGGER IF NOT EXISTS UchastkiTypeUpdate AFTER UPDATE OF UchType ON Uchastki
  WHEN NEW.UchType IS NOT OLD.UchType
BEGIN
  UPDATE Schem SET UchType = NEW.UchType, NetColor = (SELECT Color FROM TKO_Types WHERE Id = NEW.UchType)
    WHERE IdObject = NEW.IdObject AND Id = NEW.Id AND Tip = 210;
END;
CREATE TRIGGER IF NOT EXISTS TKOTypeColor AFTER UPDATE OF Color ON TKO_Types
BEGIN
  UPDATE Schem SET NetColor = NEW.Color WHERE Tip = 210 AND UchType = NEW.Id;
END;
