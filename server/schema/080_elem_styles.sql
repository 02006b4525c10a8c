-- Drawing attributes of element rows that the element classes and the group save write: the line
-- width of linear and area elements, their composite line and fill styles, and the border and
-- fill colours of free lines and polygons. Roads, isolines, cadastral plots and electric cable
-- ducts keep their width in "Angle" instead.
ALTER TABLE Schem ADD COLUMN Tol REAL NOT NULL DEFAULT 1;
ALTER TABLE Schem ADD COLUMN LineStyle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN FillStyle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN Color INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN ColorBorder INTEGER NOT NULL DEFAULT 0;
