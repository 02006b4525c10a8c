-- The networks of a source by layer: the purpose (NormNetPurposes, the key of the normative
-- temperatures) and the system's operating hours a year.
CREATE TABLE IF NOT EXISTS IstokNetworks (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  TipSetei INTEGER NOT NULL DEFAULT 0,
  KolChasov INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, TipSetei)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokNetworks', 'IdIstok', '');

-- The air of an object's rooms and basements for the normative losses, C.
CREATE TABLE IF NOT EXISTS ObjectAirTemps (
  IdObject INTEGER PRIMARY KEY REFERENCES Objects(Id) ON DELETE CASCADE,
  TempPomesch REAL NOT NULL DEFAULT 20,
  TempPodval REAL NOT NULL DEFAULT 5
);

-- Regulation devices (SARZ) installed at a substation, and how many.
CREATE TABLE IF NOT EXISTS SarzUstanovki (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdElem INTEGER NOT NULL,
  IdSARZ INTEGER NOT NULL,
  Kol INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (IdObject, IdElem, IdSARZ)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('SarzUstanovki', 'IdElem', '');
