-- Energy-efficiency conditions: a stored snapshot of one heat source and one network of an
-- object, owned by a user and role, with its access code (0 the owner, 1 and 2 the owner's role
-- reads / changes, 3 and 4 everybody reads / changes) and note.
CREATE TABLE IF NOT EXISTS EnergyCond (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  IdUser INTEGER NOT NULL,
  IdRole INTEGER NOT NULL,
  Access INTEGER NOT NULL DEFAULT 0,
  Prim TEXT,
  FullCap TEXT,
  BaseNet INTEGER NOT NULL DEFAULT 0,
  KPDIst REAL, KPDNas REAL, KolChasov INTEGER, PriceToplivo REAL, PriceEnergy REAL,
  Tvod_p REAL, Tvod_o REAL, Tvod_vhod REAL, Tvod_ns REAL, Tvod_vs REAL, Tnvoz REAL, Tvvoz REAL,
  UseTfact INTEGER NOT NULL DEFAULT 0, Tfact REAL, Tnfact REAL,
  Perepad REAL, Rashod REAL,
  Q_Zav_P REAL, Q_Zav_F REAL, Q_NSO_P REAL, Q_NSO_F REAL, Q_GVSpar_P REAL, Q_GVSpar_F REAL,
  Q_GVS2s_P REAL, Q_GVS2s_F REAL, Q_GVSo_P REAL, Q_GVSo_F REAL, Q_GVS2sp_P REAL, Q_GVS2sp_F REAL,
  Q_GVS2spNSO_P REAL, Q_GVS2spNSO_F REAL, Q_GVSpred_P REAL, Q_GVSpred_F REAL,
  Q_Vnv_P REAL, Q_Vnv_F REAL, Q_Vvv_P REAL, Q_Vvv_F REAL
);
CREATE INDEX IF NOT EXISTS EnergyCond_Object ON EnergyCond (IdObject, IdNetwork, IdIstok);
