-- Objects and variants: the no-delete mark ("запрет редактирования в списке") and the server's
-- attribute value of a row, passed to the client and never interpreted.
ALTER TABLE Objects ADD COLUMN IsNoDelete INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Objects ADD COLUMN Atribut INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS ObjectsByParent ON Objects (IdFrom);
CREATE INDEX IF NOT EXISTS KontursByObject ON Konturs (IdObject, IdFrom);

-- Every object with each of its ancestors; every contour likewise.
CREATE VIEW IF NOT EXISTS ObjectAncestors AS
  WITH RECURSIVE a(Id, Anc) AS (
    SELECT Id, IdFrom FROM Objects WHERE IdFrom <> 0
    UNION
    SELECT a.Id, o.IdFrom FROM a JOIN Objects o ON o.Id = a.Anc WHERE o.IdFrom <> 0)
  SELECT Id, Anc FROM a;
CREATE VIEW IF NOT EXISTS KonturAncestors AS
  WITH RECURSIVE a(Id, Anc) AS (
    SELECT Id, IdFrom FROM Konturs WHERE IdFrom <> 0
    UNION
    SELECT a.Id, k.IdFrom FROM a JOIN Konturs k ON k.Id = a.Anc WHERE k.IdFrom <> 0)
  SELECT Id, Anc FROM a;

-- An object's parent is another object, never the object itself or one of its variants.
CREATE TRIGGER IF NOT EXISTS ObjectsParentCheck BEFORE UPDATE OF IdFrom ON Objects
WHEN NEW.IdFrom <> 0 AND (NEW.IdFrom = NEW.Id
  OR NOT EXISTS (SELECT 1 FROM Objects p WHERE p.Id = NEW.IdFrom)
  OR EXISTS (SELECT 1 FROM ObjectAncestors s WHERE s.Id = NEW.IdFrom AND s.Anc = NEW.Id))
BEGIN
  SELECT RAISE(ABORT, 'Объект нельзя перенести в этот объект');
END;

-- A contour's parent is a contour of the same object, never the contour itself or one below it.
CREATE TRIGGER IF NOT EXISTS KontursParentCheck BEFORE UPDATE OF IdFrom ON Konturs
WHEN NEW.IdFrom <> 0 AND (NEW.IdFrom = NEW.Id
  OR NOT EXISTS (SELECT 1 FROM Konturs p WHERE p.Id = NEW.IdFrom AND p.IdObject = NEW.IdObject)
  OR EXISTS (SELECT 1 FROM KonturAncestors s WHERE s.Id = NEW.IdFrom AND s.Anc = NEW.Id))
BEGIN
  SELECT RAISE(ABORT, 'Контур нельзя вложить в этот контур');
END;
CREATE TRIGGER IF NOT EXISTS KontursParentOnInsert BEFORE INSERT ON Konturs
WHEN NEW.IdFrom <> 0 AND NOT EXISTS (SELECT 1 FROM Konturs p WHERE p.Id = NEW.IdFrom AND p.IdObject = NEW.IdObject)
BEGIN
  SELECT RAISE(ABORT, 'Родительский контур не найден');
END;

-- A contour's layer of new elements is one of its object's layers (0: none).
CREATE TRIGGER IF NOT EXISTS KontursLayerCheck BEFORE UPDATE OF IdLayer ON Konturs
WHEN NEW.IdLayer > 0 AND NOT EXISTS (SELECT 1 FROM SchemLayers l WHERE l.Id = NEW.IdLayer AND l.IdObject = NEW.IdObject)
BEGIN
  SELECT RAISE(ABORT, 'Слой не принадлежит объекту контура');
END;

-- Bookmarks: saved views of an object's schematic (offsets, scale denominator) with the contour
-- active when each was made.
CREATE TABLE IF NOT EXISTS HotPoints (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Caption TEXT NOT NULL DEFAULT '',
  dX INTEGER NOT NULL DEFAULT 0,
  dY INTEGER NOT NULL DEFAULT 0,
  Scale INTEGER NOT NULL DEFAULT 0,
  IdKontur INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS HotPointsByObject ON HotPoints (IdObject, Id);
CREATE TRIGGER IF NOT EXISTS HotPointsKonturCheck BEFORE UPDATE OF IdKontur ON HotPoints
WHEN NEW.IdKontur > 0 AND NOT EXISTS (SELECT 1 FROM Konturs k WHERE k.Id = NEW.IdKontur AND k.IdObject = NEW.IdObject)
BEGIN
  SELECT RAISE(ABORT, 'Контур закладки не принадлежит ее объекту');
END;
CREATE TRIGGER IF NOT EXISTS HotPointsForgetKontur AFTER DELETE ON Konturs
BEGIN
  UPDATE HotPoints SET IdKontur = 0 WHERE IdKontur = OLD.Id;
END;
