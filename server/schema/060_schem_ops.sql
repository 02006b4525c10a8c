-- What the element operations keep beside the element rows: the placement of an element's
-- caption, the ids handed to new elements, the server's own change stamps and the per-user
-- defaults of new elements.

-- Caption of an element: offset from its anchor, angle, visibility and text style.
ALTER TABLE Schem ADD COLUMN Xcap REAL NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN Ycap REAL NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN CapAng REAL NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN IsCapVisible INTEGER NOT NULL DEFAULT 1;
ALTER TABLE Schem ADD COLUMN Style TEXT NOT NULL DEFAULT '';

-- The last id handed to a new element of each object: an id is never given twice, even when the
-- element it was meant for was never stored.
CREATE TABLE IF NOT EXISTS SchemIdSeq (
  IdObject INTEGER PRIMARY KEY REFERENCES Objects(Id) ON DELETE CASCADE,
  LastId INTEGER NOT NULL DEFAULT 0
);

-- A writer's own change stamp is replaced by the server's clock (UTC with milliseconds, the time
-- base of synchronisation): an inserted row always, an updated one when the stamp was written.
CREATE TRIGGER IF NOT EXISTS SchemStampInsert AFTER INSERT ON Schem
  WHEN NEW.WhenUpdated IS NOT strftime('%Y-%m-%d %H:%M:%f', 'now')
BEGIN
  UPDATE Schem SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER IF NOT EXISTS SchemStampUpdate AFTER UPDATE OF WhenUpdated ON Schem
  WHEN NEW.WhenUpdated IS NOT OLD.WhenUpdated AND NEW.WhenUpdated IS NOT strftime('%Y-%m-%d %H:%M:%f', 'now')
BEGIN
  UPDATE Schem SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid;
END;

-- Defaults of new elements per element type (captions, symbols, styles, sizes): one JSON object.
ALTER TABLE Users ADD COLUMN DefCaps TEXT NOT NULL DEFAULT '';
