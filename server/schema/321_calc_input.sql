-- Input of the network calculations missing from the card tables, under the catalogue's names:
-- pipe roughness (mm), local-loss shares (%), which lines a section has; the water pipe's
-- local-loss share and line; the heat source's temperature schedule per network; the heads a
-- source keeps, per period from DateB on.
ALTER TABLE UchInfo ADD COLUMN SherP REAL;
ALTER TABLE UchInfo ADD COLUMN SherO REAL;
ALTER TABLE UchInfo ADD COLUMN DolP REAL;
ALTER TABLE UchInfo ADD COLUMN DolO REAL;
ALTER TABLE UchInfo ADD COLUMN IsPipeP INTEGER NOT NULL DEFAULT 1;
ALTER TABLE UchInfo ADD COLUMN IsPipeO INTEGER NOT NULL DEFAULT 1;
ALTER TABLE UchHydroInfo ADD COLUMN Dol REAL;
ALTER TABLE UchHydroInfo ADD COLUMN IsPipe INTEGER NOT NULL DEFAULT 1;

ALTER TABLE IstokParams ADD COLUMN Tvvoz REAL;
ALTER TABLE IstokParams ADD COLUMN Tvod_p REAL;
ALTER TABLE IstokParams ADD COLUMN Tvod_o REAL;
ALTER TABLE IstokParams ADD COLUMN Tvod_vhod REAL;
ALTER TABLE IstokParams ADD COLUMN Tvod_ns REAL;
ALTER TABLE IstokParams ADD COLUMN Tvod_vs REAL;
ALTER TABLE IstokParams ADD COLUMN UseTfact INTEGER NOT NULL DEFAULT 0;
ALTER TABLE IstokParams ADD COLUMN Tfact REAL;
ALTER TABLE IstokParams ADD COLUMN Tnfact REAL;
ALTER TABLE IstokParams ADD COLUMN Tnvoz_vs REAL;
ALTER TABLE IstokParams ADD COLUMN Temps TEXT;

CREATE TABLE IF NOT EXISTS IstokNapor (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  DateB TEXT NOT NULL DEFAULT '1900-01-01',
  NaporP REAL,
  NaporO REAL,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, DateB)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokNapor', 'IdIstok', '');

-- Results of the heating calculation beyond the colouring modes' columns: the orifice of an
-- adjustment, the consumer's supply and return temperatures; per pipe the temperatures at its
-- ends, the velocities, the heads at its ends and the heat lost by each line (W).
ALTER TABLE RezPotr ADD COLUMN Shaiba REAL;
ALTER TABLE RezPotr ADD COLUMN Tau1 REAL;
ALTER TABLE RezPotr ADD COLUMN Tau2 REAL;
ALTER TABLE RezUch ADD COLUMN TauPN REAL;
ALTER TABLE RezUch ADD COLUMN TauPK REAL;
ALTER TABLE RezUch ADD COLUMN TauON REAL;
ALTER TABLE RezUch ADD COLUMN TauOK REAL;
ALTER TABLE RezUch ADD COLUMN VelP REAL;
ALTER TABLE RezUch ADD COLUMN VelO REAL;
ALTER TABLE RezUch ADD COLUMN HPN REAL;
ALTER TABLE RezUch ADD COLUMN HPK REAL;
ALTER TABLE RezUch ADD COLUMN HON REAL;
ALTER TABLE RezUch ADD COLUMN HOK REAL;
ALTER TABLE RezUch ADD COLUMN QPotP REAL;
ALTER TABLE RezUch ADD COLUMN QPotO REAL;
