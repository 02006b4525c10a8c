-- The temperature schedule of a source per network gets its periods: the IstokParams row is the
-- open period (IdPeriod 0), dated periods keep their own copy of the schedule from DateB to DateE.
-- Each keeps its actual (measured) points as JSON text and whether they are used; the source's
-- climate data for heat losses stay on the open row.
ALTER TABLE IstokParams ADD COLUMN UseFact INTEGER NOT NULL DEFAULT 0;
ALTER TABLE IstokParams ADD COLUMN FactChart TEXT;
ALTER TABLE IstokParams ADD COLUMN Veter REAL;
ALTER TABLE IstokParams ADD COLUMN KoefGrunt REAL;
ALTER TABLE IstokParams ADD COLUMN TempGrunt REAL;
ALTER TABLE IstokParams ADD COLUMN TempHV REAL;

CREATE TABLE IF NOT EXISTS IstokParamPeriods (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  IdPeriod INTEGER NOT NULL,
  DateB TEXT,
  DateE TEXT,
  Tnvoz REAL,
  Tnvoz_ns REAL,
  Tnvoz_vs REAL,
  Tvvoz REAL,
  Tvod_p REAL,
  Tvod_o REAL,
  Tvod_vhod REAL,
  Tvod_ns REAL,
  Tvod_vs REAL,
  UseTfact INTEGER NOT NULL DEFAULT 0,
  Tfact REAL,
  Tnfact REAL,
  UseFact INTEGER NOT NULL DEFAULT 0,
  FactChart TEXT,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, IdPeriod)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokParamPeriods', 'IdIstok', '');
