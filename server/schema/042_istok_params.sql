-- The temperature schedule of a heat source (Schem Tip 71, 72) of an object, per network.
CREATE TABLE IF NOT EXISTS IstokParams (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  Tnvoz REAL,
  Tnvoz_ns REAL,
  T1 REAL,
  T2 REAL,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork)
);

-- Rows of earlier databases go to every object that has a source of that id (a row no source
-- owns could not be reached).
INSERT OR IGNORE INTO IstokParams (IdObject, IdIstok, IdNetwork, Tnvoz, Tnvoz_ns, T1, T2)
  SELECT s.IdObject, p.IdIstok, p.IdNetwork, p.Tnvoz, p.Tnvoz_ns, p.T1, p.T2
  FROM IstokNetworkParams p JOIN Schem s ON s.Id = p.IdIstok AND s.Tip IN (71, 72);
DELETE FROM IstokNetworkParams;
