-- The equipment of a heat source, one table per kind, rows numbered per object.
CREATE TABLE IF NOT EXISTS IstOborKotel (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  ZavNum TEXT, Marka TEXT, StanNum TEXT, Tip INTEGER, RegNum TEXT, IdToplivo INTEGER, ForsTip INTEGER, ProduvType INTEGER,
  DataIzg TEXT, DataNVO TEXT, DataGI TEXT, RDo12_O REAL, RDo12_N REAL, RPosle12_O REAL, RPosle12_N REAL, Q5 REAL, Proizv REAL,
  DataRem TEXT, RemInfo TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IstOborRoom (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  Name TEXT, WithPerson INTEGER, Temp REAL, Vol REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IstOborBak (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  Name TEXT, q REAL, F REAL, Tg REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IstOborTankStor (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  Name TEXT, Tip INTEGER, IdToplivo INTEGER, F REAL, V REAL, K REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IstOborMazProv (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdIstok INTEGER NOT NULL,
  Name TEXT, Prokladka INTEGER, L REAL, D REAL, q REAL,
  PRIMARY KEY (IdObject, Id)
);
-- The rows follow their source.
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('IstOborKotel', 'IdIstok', ''), ('IstOborRoom', 'IdIstok', ''), ('IstOborBak', 'IdIstok', ''),
  ('IstOborTankStor', 'IdIstok', ''), ('IstOborMazProv', 'IdIstok', '');
