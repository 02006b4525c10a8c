-- The water and drainage pipe cards: the responsible person of a section, and the local
-- resistance and loss share of a drainage section (the water section has them already).
ALTER TABLE UchHydroInfo ADD COLUMN IdOtvet INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN IdOtvet INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN Sopr REAL;
ALTER TABLE UchDrainInfo ADD COLUMN Dol REAL;
