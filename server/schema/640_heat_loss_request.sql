-- The sections' shared results of the heat-loss request beside the normative and calculated
-- losses: the normative leaks of the lines (m3/h) and the heat they carry away (Mcal/h), the same
-- of the systems of the consumer at the section's end, and for a request of one month its hours
-- (UsedChasi set, ReqHours the month's hours the read multiplies every shared value by).
ALTER TABLE UchPoteri ADD COLUMN NormUtechP REAL;
ALTER TABLE UchPoteri ADD COLUMN NormUtechO REAL;
ALTER TABLE UchPoteri ADD COLUMN NormUtechTP REAL;
ALTER TABLE UchPoteri ADD COLUMN NormUtechTO REAL;
ALTER TABLE UchPoteri ADD COLUMN SysUtech REAL;
ALTER TABLE UchPoteri ADD COLUMN SysUtechT REAL;
ALTER TABLE UchPoteri ADD COLUMN UsedChasi INTEGER NOT NULL DEFAULT 0;
ALTER TABLE UchPoteri ADD COLUMN ReqHours REAL;
