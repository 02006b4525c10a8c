-- Schematic elements of every network object: one row per element, its geometry in "Shape" (the
-- SQL Server geometry serialisation of the client's blob codec), its validity period in DateB and
-- DateE (stored date-time text, as bound), its bounding box, and who changed it last and when.
-- An element's Id is unique within its object. Client queries name the rows of object N as
-- "Schem_N" and the free lines and polygons (Tip 6) as "SchemPolygons".
CREATE TABLE IF NOT EXISTS Schem (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Tip INTEGER NOT NULL,
  zBuf INTEGER NOT NULL DEFAULT 0,
  IdKontur INTEGER NOT NULL DEFAULT 0,
  IdLayer INTEGER NOT NULL DEFAULT 0,
  IdNetwork INTEGER NOT NULL DEFAULT 0,
  DateB DATETIME,
  DateE DATETIME,
  Cod TEXT NOT NULL DEFAULT '',
  Shape BLOB,
  XMin INTEGER,
  XMax INTEGER,
  YMin INTEGER,
  YMax INTEGER,
  WhenUpdated TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  WhoUpdated INTEGER NOT NULL DEFAULT 0,
  Vid INTEGER NOT NULL DEFAULT 0,
  Angle REAL NOT NULL DEFAULT 0,
  Symbol INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS SchemById ON Schem (IdObject, Id);
CREATE INDEX IF NOT EXISTS SchemByKontur ON Schem (IdObject, IdKontur);
CREATE INDEX IF NOT EXISTS SchemByUpdate ON Schem (IdObject, WhenUpdated);

-- The tables that hold rows of an object's elements (data cards, results, valves, internal
-- schemes ...), each with the column that names the element; the script that makes such a table
-- declares it here. With Parent set, the column names a row of that table instead (the rows of
-- an element's internal scheme). A variant copies the rows of the elements it copies from each.
-- Kind says what the rows are: '' the element's own data (cards, user parameters, internal
-- schemes), 'systems' a consumer's heat-consumption systems, 'result' calculation results,
-- 'graph' the source graph, 'outside' identifiers given outside, 'valves' the valves of a pipe's
-- ends (they follow the nodes the pipe's copy ends at). A copy of an element takes the rows of
-- kind '' and, when asked, 'systems'.
CREATE TABLE IF NOT EXISTS ElemTables (
  Name TEXT PRIMARY KEY COLLATE NOCASE,
  ElemColumn TEXT NOT NULL,
  Parent TEXT NOT NULL DEFAULT '',
  Kind TEXT NOT NULL DEFAULT ''
);
ALTER TABLE ElemTables ADD COLUMN Kind TEXT NOT NULL DEFAULT '';

-- Elements deleted from an object, for the other users' synchronisation.
CREATE TABLE IF NOT EXISTS SchemDeleted (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Tip INTEGER NOT NULL,
  WhenDeleted TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE INDEX IF NOT EXISTS SchemDeletedByTime ON SchemDeleted (IdObject, WhenDeleted);

-- Every change is stamped (UTC with milliseconds, the synchronisation's time base) unless the
-- writer stamped it itself; every deletion is recorded.
CREATE TRIGGER IF NOT EXISTS SchemTouch AFTER UPDATE ON Schem
  WHEN NEW.WhenUpdated IS OLD.WhenUpdated
BEGIN
  UPDATE Schem SET WhenUpdated = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER IF NOT EXISTS SchemDeletedRecord AFTER DELETE ON Schem
  WHEN EXISTS (SELECT 1 FROM Objects o WHERE o.Id = OLD.IdObject)
BEGIN
  INSERT INTO SchemDeleted (IdObject, Id, Tip) VALUES (OLD.IdObject, OLD.Id, OLD.Tip);
END;
