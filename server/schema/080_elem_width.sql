-- The line width of linear and area elements, as the group save writes it (roads, isolines,
-- cadastral plots and electric cable ducts keep their width in "Angle" instead).
ALTER TABLE Schem ADD COLUMN Tol REAL NOT NULL DEFAULT 1;
