-- The data cards of internal-scheme elements keep their columns in the element's state row:
-- a valve's working flag, diameter, set-up date, connection and type, and every card's note.
ALTER TABLE ElemsSchemsState ADD COLUMN IsWork BOOLEAN NOT NULL DEFAULT 1;
ALTER TABLE ElemsSchemsState ADD COLUMN Diam REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN DataSetup DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN Prisoed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN Marka INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
-- An orifice's set-up date, a cap's date.
ALTER TABLE ElemsSchemsState ADD COLUMN Data DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN Date DATETIME;
