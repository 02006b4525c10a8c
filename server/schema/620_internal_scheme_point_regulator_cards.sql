-- The entry/exit point and regulator cards of internal schemes: a regulator's outlet head or
-- differential, its reversed direction and last repair date, and the free-text make that the
-- regulators and the source equipment keep (the valves' "Marka" is a valve type id).
ALTER TABLE ElemsSchemsState ADD COLUMN FixNapor REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Perepad REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN IsInvert BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN DataRem DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN MarkaText TEXT NOT NULL DEFAULT '';
