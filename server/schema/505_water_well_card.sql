-- The water well's card: the cover and pipe-top marks, the material and a note beside what the
-- input table keeps of a well.
ALTER TABLE WellsSource ADD COLUMN VerhKrishki REAL;
ALTER TABLE WellsSource ADD COLUMN VerhTrubi REAL;
ALTER TABLE WellsSource ADD COLUMN Material INTEGER;
ALTER TABLE WellsSource ADD COLUMN DopInfo TEXT;
