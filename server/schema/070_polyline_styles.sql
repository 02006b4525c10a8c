-- Drawing parameters of linear and area elements: the composite line style and the fill style
-- of every polyline and polygon kind (ids in their libraries, 0 for none), and the fill and
-- border colours of the free lines and polygons (0x00BBGGRR).
ALTER TABLE Schem ADD COLUMN LineStyle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN FillStyle INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN Color INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Schem ADD COLUMN ColorBorder INTEGER NOT NULL DEFAULT 0;
