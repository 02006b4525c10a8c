-- Print templates (one JSON text per page) and single stored blocks of the print template designer.
CREATE TABLE IF NOT EXISTS PrintShablons (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Params TEXT NOT NULL DEFAULT '',
  IdUser INTEGER NOT NULL DEFAULT 0,
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TRIGGER IF NOT EXISTS PrintShablonsUpdated AFTER UPDATE ON PrintShablons
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE PrintShablons SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
CREATE TABLE IF NOT EXISTS PrintBlocks (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  Tip INTEGER NOT NULL DEFAULT 0,
  Params TEXT NOT NULL DEFAULT '',
  IdUser INTEGER NOT NULL DEFAULT 0,
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TRIGGER IF NOT EXISTS PrintBlocksUpdated AFTER UPDATE ON PrintBlocks
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE PrintBlocks SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
