-- Point symbols by element type (0: general symbols), line styles and fill styles. WhenUpdated
-- (UTC, milliseconds) follows every change, so that Synhro can answer what changed since a time.
CREATE TABLE IF NOT EXISTS Symbols (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ObjType INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  IsScale BOOLEAN NOT NULL DEFAULT 1,
  BaseScale INTEGER NOT NULL DEFAULT 0,
  Params TEXT NOT NULL DEFAULT '',
  Pic BLOB,
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS Symbols_Type ON Symbols (ObjType, Id);
CREATE INDEX IF NOT EXISTS Symbols_Updated ON Symbols (WhenUpdated);
CREATE TRIGGER IF NOT EXISTS Symbols_Touch AFTER UPDATE ON Symbols
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE Symbols SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;

CREATE TABLE IF NOT EXISTS LineStyles (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  DopInfo TEXT NOT NULL DEFAULT '',
  Layers TEXT NOT NULL DEFAULT '',
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS LineStyles_Updated ON LineStyles (WhenUpdated);
CREATE TRIGGER IF NOT EXISTS LineStyles_Touch AFTER UPDATE ON LineStyles
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE LineStyles SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;

CREATE TABLE IF NOT EXISTS FillStyles (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  IsTransparent BOOLEAN NOT NULL DEFAULT 0,
  TranspColor INTEGER NOT NULL DEFAULT 16777215,
  UseFon BOOLEAN NOT NULL DEFAULT 0,
  Pic BLOB,
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS FillStyles_Updated ON FillStyles (WhenUpdated);
CREATE TRIGGER IF NOT EXISTS FillStyles_Touch AFTER UPDATE ON FillStyles
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE FillStyles SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
