-- The data cards of electric scheme elements keep their columns in the element's state row,
-- named apart from the heat cards' columns and shown to the cards under their own names: the
-- make, rated values, dates of setting up and checking, who did it, the owner organisation and
-- the book ids of the type and place (-1: none chosen), a router's type and place as text.
ALTER TABLE ElemsSchemsState ADD COLUMN ElMarka TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN ElUnom REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN ElInom REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN ElIvnom REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN ElInnom REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN ElDateSetup DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN ElDatePoverka DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN ElDateNextPoverka DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN ElExecutor TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN ElPrin INTEGER NOT NULL DEFAULT -1;
ALTER TABLE ElemsSchemsState ADD COLUMN ElPrim TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN ElTip INTEGER NOT NULL DEFAULT -1;
ALTER TABLE ElemsSchemsState ADD COLUMN ElPlaceSetup INTEGER NOT NULL DEFAULT -1;
ALTER TABLE ElemsSchemsState ADD COLUMN ElIsASCUE BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN ElTipText TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN ElPlaceText TEXT NOT NULL DEFAULT '';
