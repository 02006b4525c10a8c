-- only when: SELECT 1 FROM pragma_table_info('Schem') WHERE name IN ('XMin', 'XMax', 'YMin', 'YMax') AND type <> 'INTEGER'
-- Databases made when the bounding box of an element row was REAL: its four columns become
-- INTEGER, each value rounded to the nearest integer, halves to even. The change-stamp triggers
-- are dropped first, so that every element keeps its stamp; the element scripts after this one
-- put them back.
DROP TRIGGER IF EXISTS SchemTouch;
DROP TRIGGER IF EXISTS SchemStampUpdate;
ALTER TABLE Schem RENAME COLUMN XMin TO RealXMin;
ALTER TABLE Schem RENAME COLUMN XMax TO RealXMax;
ALTER TABLE Schem RENAME COLUMN YMin TO RealYMin;
ALTER TABLE Schem RENAME COLUMN YMax TO RealYMax;
ALTER TABLE Schem ADD COLUMN XMin INTEGER;
ALTER TABLE Schem ADD COLUMN XMax INTEGER;
ALTER TABLE Schem ADD COLUMN YMin INTEGER;
ALTER TABLE Schem ADD COLUMN YMax INTEGER;
-- Each side rounded: its truncated value T, one more (one less below zero) when the rest F is
-- above one half, or exactly one half with T odd.
WITH Sides(Row, Side, V) AS (
  SELECT rowid, 1, RealXMin FROM Schem UNION ALL
  SELECT rowid, 2, RealXMax FROM Schem UNION ALL
  SELECT rowid, 3, RealYMin FROM Schem UNION ALL
  SELECT rowid, 4, RealYMax FROM Schem),
Parts(Row, Side, T, F) AS (SELECT Row, Side, CAST(V AS INTEGER), V - CAST(V AS INTEGER) FROM Sides),
Rounded(Row, Side, R) AS (
  SELECT Row, Side, T + (F > 0.5 OR (F = 0.5 AND T % 2 <> 0)) - (F < -0.5 OR (F = -0.5 AND T % 2 <> 0)) FROM Parts)
UPDATE Schem SET XMin = r.XMin, XMax = r.XMax, YMin = r.YMin, YMax = r.YMax
FROM (SELECT Row, max(R) FILTER (WHERE Side = 1) AS XMin, max(R) FILTER (WHERE Side = 2) AS XMax,
             max(R) FILTER (WHERE Side = 3) AS YMin, max(R) FILTER (WHERE Side = 4) AS YMax
      FROM Rounded GROUP BY Row) r
WHERE Schem.rowid = r.Row;
ALTER TABLE Schem DROP COLUMN RealXMin;
ALTER TABLE Schem DROP COLUMN RealXMax;
ALTER TABLE Schem DROP COLUMN RealYMin;
ALTER TABLE Schem DROP COLUMN RealYMax;
