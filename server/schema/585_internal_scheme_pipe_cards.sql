-- The pipe card of internal schemes keeps its hydraulic data in the element's state row: length,
-- roughness, local resistance coefficient, local-loss share (%), the material and diameter
-- records of the pipe book (-1 none).
ALTER TABLE ElemsSchemsState ADD COLUMN Dlina REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Sher REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Sopr REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Dol REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN IdDiamTab INTEGER NOT NULL DEFAULT -1;
ALTER TABLE ElemsSchemsState ADD COLUMN IdDiam INTEGER NOT NULL DEFAULT -1;
-- The network pipe an entry/exit point enters the chamber through (0 none).
ALTER TABLE ElemsSchemsState ADD COLUMN IdPipe INTEGER NOT NULL DEFAULT 0;
