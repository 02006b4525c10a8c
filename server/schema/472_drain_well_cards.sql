-- The drainage wells' cards: the drop well's pump model and note, the inspection well's note; the
-- drop well's booster station mark kept in its element row, which the schematic draws from.
ALTER TABLE DrainKolodec ADD COLUMN MarkaNas TEXT;
ALTER TABLE DrainKolodec ADD COLUMN DopInfo TEXT;
ALTER TABLE DrainSeeWell ADD COLUMN DopInfo TEXT;
CREATE TRIGGER IF NOT EXISTS DrainKolodecIsNasToSchem AFTER UPDATE OF IsNas ON DrainKolodec
BEGIN
  UPDATE Schem SET IsNas = IFNULL(NEW.IsNas, 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS DrainKolodecIsNasToSchemNew AFTER INSERT ON DrainKolodec
BEGIN
  UPDATE Schem SET IsNas = IFNULL(NEW.IsNas, 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id AND NEW.IsNas IS NOT NULL;
END;
