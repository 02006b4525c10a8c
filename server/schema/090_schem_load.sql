-- The packets of a schematic load ask for the elements of one object by type, in id order.
CREATE INDEX IF NOT EXISTS SchemByTip ON Schem (IdObject, Tip, Id);
