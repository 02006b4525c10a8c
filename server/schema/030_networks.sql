-- Network types ("Коммуникационные сети") and the networks of each object. IdBase is the network
-- kind: 0 and 1 heating, 2 water supply, 3 drainage, 4 solid waste, 5 electric.
CREATE TABLE IF NOT EXISTS NetworkTypes (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Caption TEXT NOT NULL,
  IdBase INTEGER NOT NULL DEFAULT 0,
  InGlobal INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS ObjectNetworks (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdNetwork INTEGER NOT NULL REFERENCES NetworkTypes(Id) ON DELETE CASCADE,
  PRIMARY KEY (IdObject, IdNetwork)
);
