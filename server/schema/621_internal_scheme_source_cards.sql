-- The equipment cards of heat source schemes: the common tab (factory number, responsible
-- person of the source register, repair note), the boiler's type, flow, powers (Mcal/h) and
-- numbers, the heat exchanger's sections and tubes, the sensor's type and limit bands, the
-- tank's volume and material, the cold water inlet's make-up.
ALTER TABLE ElemsSchemsState ADD COLUMN ZavNumber TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN Otvet INTEGER;
ALTER TABLE ElemsSchemsState ADD COLUMN RemInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN IstTip INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN Rashod_R REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Power REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN NomPower REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN UseSetRashod BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN SetRashod REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN StanNumber TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN RegNumber TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN DataIzg DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN KolSek INTEGER;
ALTER TABLE ElemsSchemsState ADD COLUMN DiamSekNaruzh REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN DlinaSek REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN KolTrub INTEGER;
ALTER TABLE ElemsSchemsState ADD COLUMN KolZaglush INTEGER;
ALTER TABLE ElemsSchemsState ADD COLUMN DataZaglush DATETIME;
ALTER TABLE ElemsSchemsState ADD COLUMN MassaSek REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Zona2Min REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Zona1Min REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Zona1Max REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Zona2Max REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Volume REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN Material TEXT NOT NULL DEFAULT '';
ALTER TABLE ElemsSchemsState ADD COLUMN MaxPodpitka REAL;
ALTER TABLE ElemsSchemsState ADD COLUMN UseFixPodpitka BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE ElemsSchemsState ADD COLUMN FixPodpitka REAL;
