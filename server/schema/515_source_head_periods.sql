-- only when: SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info('IstokNapor') WHERE name = 'IdPeriod')
-- The heads store of a source per network becomes its periods: the open-ended current row
-- (IdPeriod 0, from 1900-01-01 on) and dated rows from DateB to DateE, each with the source's
-- flows, make-up, capacities and energy-efficiency figures. A new period has no dates until its
-- creator sets them.
CREATE TABLE IstokNaporNew (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  IdPeriod INTEGER NOT NULL DEFAULT 0,
  DateB TEXT DEFAULT '1900-01-01',
  DateE TEXT,
  NaporP REAL,
  NaporO REAL,
  InWork INTEGER NOT NULL DEFAULT 1,
  TipSetei INTEGER,
  UseNaporP INTEGER NOT NULL DEFAULT 1,
  UseNaporO INTEGER NOT NULL DEFAULT 1,
  UseFixRashod INTEGER NOT NULL DEFAULT 0,
  FixRashod REAL,
  MaxRashod REAL,
  UseFixPodpitka INTEGER NOT NULL DEFAULT 0,
  FixPodpitka REAL,
  MaxPodpitka REAL,
  SetupQ REAL,
  RaspQ REAL,
  Nugdu REAL,
  KPDist REAL,
  KPDnas REAL,
  KolChasov REAL,
  PriceToplivo REAL,
  PriceEnergy REAL,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, IdPeriod),
  UNIQUE (IdObject, IdIstok, IdNetwork, DateB)
);
-- The earliest row of each source and network becomes the current one, the later ones dated
-- periods that end where the next begins.
INSERT INTO IstokNaporNew (IdObject, IdIstok, IdNetwork, IdPeriod, DateB, DateE, NaporP, NaporO)
  SELECT IdObject, IdIstok, IdNetwork,
         (SELECT COUNT(*) FROM IstokNapor e WHERE e.IdObject = n.IdObject AND e.IdIstok = n.IdIstok AND e.IdNetwork = n.IdNetwork AND e.DateB < n.DateB),
         CASE WHEN EXISTS (SELECT 1 FROM IstokNapor e WHERE e.IdObject = n.IdObject AND e.IdIstok = n.IdIstok AND e.IdNetwork = n.IdNetwork AND e.DateB < n.DateB)
              THEN n.DateB ELSE '1900-01-01' END,
         (SELECT date(MIN(e.DateB), '-1 day') FROM IstokNapor e WHERE e.IdObject = n.IdObject AND e.IdIstok = n.IdIstok AND e.IdNetwork = n.IdNetwork
            AND e.DateB > n.DateB AND EXISTS (SELECT 1 FROM IstokNapor f WHERE f.IdObject = n.IdObject AND f.IdIstok = n.IdIstok
            AND f.IdNetwork = n.IdNetwork AND f.DateB < n.DateB)),
         NaporP, NaporO
  FROM IstokNapor n;
DROP TABLE IstokNapor;
ALTER TABLE IstokNaporNew RENAME TO IstokNapor;
