-- The valve of a pipe end in its chamber, the first by id: the schematic's valve read takes it
-- for every pipe from this index instead of walking the object's valves in id order.
CREATE INDEX IF NOT EXISTS ZadvizhkiByPipeTK ON Zadvizhki (IdObject, IdPipe, IdTK, Id);
