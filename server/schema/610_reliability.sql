-- Reliability indicators of a heating network, per user, source and network: each pipe's two
-- lines (failure rate, 1/(km h); failure flow, 1/h; restoration time, h; probability of the
-- network state with the line failed) and each consumer's or substation's probability of
-- failure-free supply P, readiness factor K and heat undersupply, Gcal.
CREATE TABLE IF NOT EXISTS ReliabilityUch (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  WorkYears INTEGER NOT NULL DEFAULT 0,
  DlinaP REAL, DiamP REAL, IntOtkazP REAL, PotokOtkazP REAL, TimeZP REAL, VerSostP REAL,
  DlinaO REAL, DiamO REAL, IntOtkazO REAL, PotokOtkazO REAL, TimeZO REAL, VerSostO REAL,
  PRIMARY KEY (IdObject, IdUser, IdIstok, IdNetwork, Id)
);
CREATE TABLE IF NOT EXISTS ReliabilityPotr (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Tip INTEGER NOT NULL,
  Nagr REAL, KoefAkum REAL, Tmin REAL, P REAL, K REAL, Nedootpusk REAL,
  PRIMARY KEY (IdObject, IdUser, IdIstok, IdNetwork, Id)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('ReliabilityUch', 'Id', ''), ('ReliabilityPotr', 'Id', '');
UPDATE ElemTables SET Kind = 'result' WHERE Name IN ('ReliabilityUch', 'ReliabilityPotr');

-- The lowest indoor temperature a building may cool down to while its supply is restored, °C.
ALTER TABLE BuildingInfo ADD COLUMN Tmin REAL;
