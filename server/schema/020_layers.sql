-- Layer trees of the network objects and the stored layer templates.
CREATE TABLE IF NOT EXISTS SchemLayers (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdFrom INTEGER NOT NULL DEFAULT 0,
  Tip INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  IsVisible INTEGER NOT NULL DEFAULT 1,
  IsLocked INTEGER NOT NULL DEFAULT 0,
  MinScale INTEGER NOT NULL DEFAULT 0,
  MaxScale INTEGER NOT NULL DEFAULT 0,
  Params TEXT NOT NULL DEFAULT '',
  Ord INTEGER NOT NULL DEFAULT 0,
  WhenUpdated DATETIME
);
CREATE INDEX IF NOT EXISTS SchemLayersByParent ON SchemLayers (IdObject, IdFrom, Ord);
CREATE TABLE IF NOT EXISTS LayerPresets (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Tip INTEGER NOT NULL,
  Caption TEXT NOT NULL DEFAULT '',
  Params TEXT NOT NULL DEFAULT '',
  MinScale INTEGER NOT NULL DEFAULT 0,
  MaxScale INTEGER NOT NULL DEFAULT 0
);

-- Every layer with each of its ancestors.
CREATE VIEW IF NOT EXISTS SchemLayerAncestors AS
  WITH RECURSIVE a(Id, Anc) AS (
    SELECT Id, IdFrom FROM SchemLayers WHERE IdFrom <> 0
    UNION
    SELECT a.Id, l.IdFrom FROM a JOIN SchemLayers l ON l.Id = a.Anc WHERE l.IdFrom <> 0)
  SELECT Id, Anc FROM a;

-- A new parent is a layer of the same object, and never the layer itself or one below it.
CREATE TRIGGER IF NOT EXISTS SchemLayersParentCheck BEFORE UPDATE OF IdFrom ON SchemLayers
WHEN NEW.IdFrom <> 0 AND (NEW.IdFrom = NEW.Id
  OR NOT EXISTS (SELECT 1 FROM SchemLayers p WHERE p.Id = NEW.IdFrom AND p.IdObject = NEW.IdObject)
  OR EXISTS (SELECT 1 FROM SchemLayerAncestors s WHERE s.Id = NEW.IdFrom AND s.Anc = NEW.Id))
BEGIN
  SELECT RAISE(ABORT, 'Слой нельзя вложить в этот слой');
END;

-- A layer moved under another parent comes last among its new siblings.
CREATE TRIGGER IF NOT EXISTS SchemLayersMovedLast AFTER UPDATE OF IdFrom ON SchemLayers
WHEN NEW.IdFrom IS NOT OLD.IdFrom
BEGIN
  UPDATE SchemLayers SET Ord = (SELECT COALESCE(MAX(s.Ord), -1) + 1 FROM SchemLayers s
                                WHERE s.IdObject = NEW.IdObject AND s.IdFrom = NEW.IdFrom AND s.Id <> NEW.Id)
  WHERE Id = NEW.Id;
END;

-- Every change is stamped (UTC, as the synchronisation marks) for the other users' synchronisation.
DROP TRIGGER IF EXISTS SchemLayersStampInsert;
CREATE TRIGGER SchemLayersStampInsert AFTER INSERT ON SchemLayers
BEGIN
  UPDATE SchemLayers SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
DROP TRIGGER IF EXISTS SchemLayersStampUpdate;
CREATE TRIGGER SchemLayersStampUpdate AFTER UPDATE ON SchemLayers
BEGIN
  UPDATE SchemLayers SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
CREATE INDEX IF NOT EXISTS SchemLayersByUpdate ON SchemLayers (IdObject, WhenUpdated);

-- Upgrade steps that run once per database, by name.
CREATE TABLE IF NOT EXISTS SchemaSteps (Name TEXT PRIMARY KEY);

-- Storing layer templates needs the templates' own reference-book key: a database of earlier
-- scripts gives it once to the roles that edit the symbols.
INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType)
  SELECT r.IdRole, 'Spravochnik_LayerPresets', 0, MAX(r.AccessType) FROM AccRules r
  WHERE r.ObjName = 'Spravochnik_Symbols' COLLATE NOCASE
    AND NOT EXISTS (SELECT 1 FROM SchemaSteps WHERE Name = 'LayerPresetsKey')
    AND NOT EXISTS (SELECT 1 FROM AccRules k WHERE k.IdRole = r.IdRole AND k.ObjName = 'Spravochnik_LayerPresets' COLLATE NOCASE)
  GROUP BY r.IdRole;
INSERT OR IGNORE INTO SchemaSteps (Name) VALUES ('LayerPresetsKey');
