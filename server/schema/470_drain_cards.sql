-- The drainage cards: the treatment facility's note beside its capacity; the depths of the
-- drainage points (wells, treatment facility, nodes) in DrainGlubins.
ALTER TABLE DrClearInfo ADD COLUMN DopInfo TEXT;
