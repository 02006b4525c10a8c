-- The substation card's own row: zero geodesy, wall material, the two pump marks ("???" 0,
-- "нет" 1, "есть" 2), the electric inputs and the notes.
ALTER TABLE CTPInfo ADD COLUMN IsZeroGeo INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Material INTEGER;
ALTER TABLE CTPInfo ADD COLUMN PNasos INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Nasos INTEGER;
ALTER TABLE CTPInfo ADD COLUMN KolE INTEGER;
ALTER TABLE CTPInfo ADD COLUMN KolEwork INTEGER;
ALTER TABLE CTPInfo ADD COLUMN Info TEXT;
