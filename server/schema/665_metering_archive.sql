-- The stand-in of the outside metering system: hourly readings of consumers and substations
-- (GetDispValuesTable), derived once per object (DispArchiveMade: the hours [DateB, DateE)).
CREATE TABLE IF NOT EXISTS DispArchive (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  At TEXT NOT NULL,
  P_otop_pod REAL, P_otop_obr REAL, P_GVS_pod REAL, P_GVS_obr REAL,
  T_otop_pod REAL, T_otop_obr REAL, T_gvs_pod REAL, T_gvs_obr REAL,
  G_otop_pod REAL, G_gvs_pod REAL, T_voz REAL,
  PRIMARY KEY (IdObject, Id, At)
);
CREATE TABLE IF NOT EXISTS DispArchiveMade (
  IdObject INTEGER PRIMARY KEY REFERENCES Objects(Id) ON DELETE CASCADE,
  DateB TEXT NOT NULL,
  DateE TEXT NOT NULL
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('DispArchive', 'Id', '');
UPDATE ElemTables SET Kind = 'outside' WHERE Name = 'DispArchive';
