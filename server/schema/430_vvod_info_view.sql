-- only when: SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'VvodInfo'
-- The consumer's card row is one store: the rows the workbook import wrote to VvodInfo move into
-- PotrInfo (a value the card row lacks is taken), and VvodInfo becomes a view of PotrInfo that
-- the import, the card, the labels and the colouring all read and write.
INSERT INTO PotrInfo (IdObject, Id, AbonNumber, Etazh, Visota)
  SELECT IdObject, Id, AbonNumber, Etazh, Visota FROM VvodInfo WHERE true
  ON CONFLICT (IdObject, Id) DO UPDATE SET AbonNumber = COALESCE(PotrInfo.AbonNumber, excluded.AbonNumber),
    Etazh = COALESCE(PotrInfo.Etazh, excluded.Etazh), Visota = COALESCE(PotrInfo.Visota, excluded.Visota);
DROP TABLE VvodInfo;
CREATE VIEW IF NOT EXISTS VvodInfo AS SELECT IdObject, Id, AbonNumber, Etazh, Visota FROM PotrInfo;
-- An insert fills the values it names on the card row and clears none it leaves out.
CREATE TRIGGER IF NOT EXISTS VvodInfoInsert INSTEAD OF INSERT ON VvodInfo BEGIN
  INSERT INTO PotrInfo (IdObject, Id, AbonNumber, Etazh, Visota) VALUES (NEW.IdObject, NEW.Id, NEW.AbonNumber, NEW.Etazh, NEW.Visota)
  ON CONFLICT (IdObject, Id) DO UPDATE SET AbonNumber = COALESCE(excluded.AbonNumber, PotrInfo.AbonNumber),
    Etazh = COALESCE(excluded.Etazh, PotrInfo.Etazh), Visota = COALESCE(excluded.Visota, PotrInfo.Visota);
END;
CREATE TRIGGER IF NOT EXISTS VvodInfoUpdate INSTEAD OF UPDATE ON VvodInfo BEGIN
  UPDATE PotrInfo SET AbonNumber = NEW.AbonNumber, Etazh = NEW.Etazh, Visota = NEW.Visota WHERE IdObject = OLD.IdObject AND Id = OLD.Id;
END;
CREATE TRIGGER IF NOT EXISTS VvodInfoDelete INSTEAD OF DELETE ON VvodInfo BEGIN
  UPDATE PotrInfo SET AbonNumber = NULL, Etazh = NULL, Visota = NULL WHERE IdObject = OLD.IdObject AND Id = OLD.Id;
END;
DELETE FROM ElemTables WHERE Name = 'VvodInfo';
