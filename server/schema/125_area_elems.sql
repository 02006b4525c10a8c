-- The style of a free line or polygon kept in its row: closed and filled, round ends and joins,
-- the outline scaled with the view, the dash type.
ALTER TABLE Schem ADD COLUMN IsPolygon INTEGER NOT NULL DEFAULT 1;
ALTER TABLE Schem ADD COLUMN IsRound INTEGER NOT NULL DEFAULT 1;
ALTER TABLE Schem ADD COLUMN ScaleBorder INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN LineType INTEGER NOT NULL DEFAULT 0;

-- A building's address (its card row) comes with its element row, as a consumer's does; only
-- rows whose address differs are touched, so the others keep their change stamps.
UPDATE Schem SET IdAddr = IFNULL((SELECT b.IdAddr FROM BuildingInfo b WHERE b.IdObject = Schem.IdObject AND b.Id = Schem.Id), 0)
  WHERE Tip = 5
    AND IdAddr IS NOT IFNULL((SELECT b.IdAddr FROM BuildingInfo b WHERE b.IdObject = Schem.IdObject AND b.Id = Schem.Id), 0);
CREATE TRIGGER IF NOT EXISTS BuildingInfoAddrInsert AFTER INSERT ON BuildingInfo
BEGIN
  UPDATE Schem SET IdAddr = IFNULL(NEW.IdAddr, 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id AND Tip = 5;
END;
CREATE TRIGGER IF NOT EXISTS BuildingInfoAddrUpdate AFTER UPDATE OF IdAddr ON BuildingInfo
BEGIN
  UPDATE Schem SET IdAddr = IFNULL(NEW.IdAddr, 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id AND Tip = 5;
END;

-- The supply radii of the sources in a network (kilometres): by hydraulics and by load.
CREATE TABLE IF NOT EXISTS IstokRadius (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL DEFAULT 0,
  RadiusG REAL NOT NULL DEFAULT 0,
  RadiusQ REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, Id, IdNetwork)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn) VALUES ('IstokRadius', 'Id');
