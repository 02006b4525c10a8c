-- Report templates: one JSON text each, owned by a user, shared with everybody when global.
CREATE TABLE IF NOT EXISTS ReportShablons (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL DEFAULT '',
  IsGlobal INTEGER NOT NULL DEFAULT 0,
  IdUser INTEGER NOT NULL DEFAULT 0,
  Params TEXT NOT NULL DEFAULT '',
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS ReportShablonsByUser ON ReportShablons (IdUser);
CREATE TRIGGER IF NOT EXISTS ReportShablonsUpdated AFTER UPDATE ON ReportShablons
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE ReportShablons SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE Id = NEW.Id;
END;
