-- The water volume of a consumer's heating and ventilation systems, m3, where it is known; the
-- normative losses estimate a missing one from the load.
ALTER TABLE ZavisimSource ADD COLUMN Obem REAL;
ALTER TABLE VentNVSource ADD COLUMN Obem REAL;
ALTER TABLE VentVVSource ADD COLUMN Obem REAL;
