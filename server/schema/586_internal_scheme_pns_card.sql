-- The pumping station card of internal schemes: idle head, impeller resistance, nominal flow and
-- the change of the incoming head (with its flag) in the element's state row.
ALTER TABLE ElemsSchemsState ADD COLUMN Napor REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN MaxRashod REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN IsDopNapor BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN DopNapor REAL;
