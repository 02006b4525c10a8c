-- The stored data of the elements, as the element metadata document (the client's resource
-- META_ELEMS_XML) names its tables and columns: one data-card table per element kind (one row per
-- element of an object), per-user calculation results, the dictionaries that data fields refer
-- to, the address register, and the user-defined parameters with their values. Document and
-- schema are kept one by a test.

-- The height mark of a node is a column of the element row.
ALTER TABLE Schem ADD COLUMN Geo REAL;

-- Address register: address elements (region ... street) and houses.
CREATE TABLE IF NOT EXISTS AddrObjs (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentId INTEGER NOT NULL DEFAULT 0,
  Level INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  ShortCap TEXT NOT NULL DEFAULT '',
  TypeCaption TEXT NOT NULL DEFAULT '',
  FIAS_ID TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS Houses (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentId INTEGER NOT NULL DEFAULT 0,
  Number TEXT NOT NULL DEFAULT '',
  Block TEXT NOT NULL DEFAULT '',
  Structure TEXT NOT NULL DEFAULT '',
  PostalCode TEXT NOT NULL DEFAULT '',
  FIAS_ID TEXT NOT NULL DEFAULT ''
);

-- Accidents of pipe sections.
CREATE TABLE IF NOT EXISTS Avarii (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUch INTEGER NOT NULL,
  DateAv DATETIME
);
CREATE INDEX IF NOT EXISTS AvariiByPipe ON Avarii (IdObject, IdUch);

-- Elements of the internal schemes (heat sources, chambers, substations) and their data.
CREATE TABLE IF NOT EXISTS ElemsSchemsContent (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdSchem INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Tip INTEGER NOT NULL DEFAULT 0,
  Caption TEXT NOT NULL DEFAULT '',
  XY BLOB,
  PRIMARY KEY (IdObject, Id)
);
CREATE INDEX IF NOT EXISTS ElemsSchemsContentBySchem ON ElemsSchemsContent (IdObject, IdSchem);
CREATE TABLE IF NOT EXISTS ElemsSchemsInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Diam REAL,
  State INTEGER,
  PRIMARY KEY (IdObject, Id)
);

-- User-defined parameters of the element types (ObjType: the server's type code) and their
-- values per element. aType: 0 text (sValue), 1 number, 2 date, 3 boolean, 4 list index (nValue).
CREATE TABLE IF NOT EXISTS DopParams (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ObjType INTEGER NOT NULL,
  Cap TEXT NOT NULL DEFAULT '',
  aType INTEGER NOT NULL DEFAULT 0,
  OrderNum INTEGER NOT NULL DEFAULT 0,
  ListValues TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS DopParamsByType ON DopParams (ObjType, OrderNum, Id);
CREATE TABLE IF NOT EXISTS DopParamsValues (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdParam INTEGER NOT NULL REFERENCES DopParams(Id) ON DELETE CASCADE,
  sValue TEXT,
  nValue REAL,
  PRIMARY KEY (IdObject, Id, IdParam)
);

-- Data-card tables, calculation results and dictionaries.
CREATE TABLE IF NOT EXISTS BuildingInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdAddr INTEGER,
  Nazn INTEGER,
  Etazh INTEGER,
  God INTEGER,
  Volume REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS spr_Nazn (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE spr_Nazn ADD COLUMN Cap TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS PotrInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdOtvet INTEGER,
  IdPrin INTEGER,
  AbonNumber TEXT,
  Qdog REAL,
  IsOff INTEGER,
  DateCon DATETIME,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS PotrElectroInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdU INTEGER,
  P REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Otvet (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Otvet ADD COLUMN FIO TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS Prin (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Prin ADD COLUMN ShortCap TEXT NOT NULL DEFAULT '';
ALTER TABLE Prin ADD COLUMN Cap TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS RezPotr (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  G REAL,
  dH REAL,
  Qot REAL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
CREATE TABLE IF NOT EXISTS ZavisimSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Q REAL,
  Sposob INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS NezavisimSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Q REAL,
  T2 REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS GVSSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Q REAL,
  FromPod INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS VentSource (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Q REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS PotrDrainInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Qst REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS PotrHydroInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Qhv REAL,
  People INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS UClasses (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE UClasses ADD COLUMN U TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS PotrSchetInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Number TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS UchInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMater INTEGER,
  IdOtvet INTEGER,
  Dlina REAL,
  DiamP REAL,
  DiamO REAL,
  ProklType INTEGER,
  God INTEGER,
  LineStyle INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Materials (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Materials ADD COLUMN Cap TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS RezUch (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  G1 REAL,
  V1 REAL,
  dH REAL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
CREATE TABLE IF NOT EXISTS UchPoteri (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KoefNormPoteriP REAL,
  KoefNormPoteriO REAL,
  TolIzol REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS UchHydroInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMater INTEGER,
  Dlina REAL,
  Diam REAL,
  Sher REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS RezUchHydro (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  G REAL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
CREATE TABLE IF NOT EXISTS UchDrainInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMater INTEGER,
  Dlina REAL,
  Diam REAL,
  Uklon REAL,
  IsNapor INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IstInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdPrin INTEGER,
  IdToplivo INTEGER,
  Qust REAL,
  Hpod REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Toplivo (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Toplivo ADD COLUMN Cap TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS RezIst (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  Q REAL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
CREATE TABLE IF NOT EXISTS IstKotly (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KolKotl INTEGER,
  Qkotl REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS CTPInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Number TEXT,
  Q REAL,
  Pumps INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS CTPSarz (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KolSarz INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS PNSInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  HasRegul INTEGER,
  Hnas REAL,
  KolNas INTEGER,
  RegulType INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TkInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdType INTEGER,
  Dlina REAL,
  Shirina REAL,
  Visota REAL,
  GeoVisota REAL,
  KolLukov INTEGER,
  Drenazh INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS TKTypes (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE TKTypes ADD COLUMN Caption TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS TkArmat (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KolZad INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS RegulInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Hust REAL,
  RegType INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS RegulDHInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  dHust REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS PeremInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Diam REAL,
  IsOpen INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS ShaibaInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Diam REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS BackKlapanInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Diam REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS SchetchikInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Number TEXT,
  DatePov DATETIME,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS SchetPribory (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KolPrib INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS KolodecInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Glub REAL,
  HasGidrant INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS ReservInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Volume REAL,
  Hdna REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrKolodecInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Glub REAL,
  Perepad REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrClearInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Proizv REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS DrSeeWellInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Glub REAL,
  Hlotka REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS LineInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Note TEXT,
  Color INTEGER,
  ColorBorder INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS IsolineInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Geo REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS KadastrInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KadNum TEXT,
  Area REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS GeoLabInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Lat REAL,
  Lon REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS RoadInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  StreetCap TEXT,
  Pokr INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS SymbolInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Descr TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_TPInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdU INTEGER,
  DispNum TEXT,
  Strans REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS RezEL (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUser INTEGER NOT NULL,
  Id INTEGER NOT NULL,
  P REAL,
  I REAL,
  PRIMARY KEY (IdObject, IdUser, Id)
);
CREATE TABLE IF NOT EXISTS EL_Journal (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  KolOtkl INTEGER,
  KolDef INTEGER,
  KolPovr INTEGER,
  KolIsp INTEGER,
  KolRem INTEGER,
  KolZayav INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_OporaInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Number TEXT,
  Height REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_MuftaInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMarka INTEGER,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Muftu (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Muftu ADD COLUMN Name TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS EL_TrubaInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Diam REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_VRUInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Number TEXT,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_ComAppInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  State INTEGER,
  Inom REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_RZA (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  Ustavka REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS EL_KabLineInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMarka INTEGER,
  Dlina REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Kabeli (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Kabeli ADD COLUMN Cap TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS EL_AirLineInfo (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  Id INTEGER NOT NULL,
  IdMarka INTEGER,
  Dlina REAL,
  PRIMARY KEY (IdObject, Id)
);
CREATE TABLE IF NOT EXISTS Provoda (Id INTEGER PRIMARY KEY AUTOINCREMENT);
ALTER TABLE Provoda ADD COLUMN Cap TEXT NOT NULL DEFAULT '';

-- The tables that client queries (ClientQuery) may read: Kind 0 holds rows of network objects
-- (read only for the objects open to the session's role), Kind 1 is shared (a dictionary or
-- the address register). A dictionary with an access key takes new rows through TableQuery
-- from a role that may edit that key.
CREATE TABLE IF NOT EXISTS ClientTables (
  Name TEXT PRIMARY KEY COLLATE NOCASE,
  Kind INTEGER NOT NULL,
  AccKey TEXT NOT NULL DEFAULT ''
);
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES
  ('BuildingInfo', 0, ''),
  ('PotrInfo', 0, ''),
  ('PotrElectroInfo', 0, ''),
  ('RezPotr', 0, ''),
  ('ZavisimSource', 0, ''),
  ('NezavisimSource', 0, ''),
  ('GVSSource', 0, ''),
  ('VentSource', 0, ''),
  ('PotrDrainInfo', 0, ''),
  ('PotrHydroInfo', 0, ''),
  ('PotrSchetInfo', 0, ''),
  ('UchInfo', 0, ''),
  ('RezUch', 0, ''),
  ('UchPoteri', 0, ''),
  ('UchHydroInfo', 0, ''),
  ('RezUchHydro', 0, ''),
  ('UchDrainInfo', 0, ''),
  ('IstInfo', 0, ''),
  ('RezIst', 0, ''),
  ('IstKotly', 0, ''),
  ('CTPInfo', 0, ''),
  ('CTPSarz', 0, ''),
  ('PNSInfo', 0, ''),
  ('TkInfo', 0, ''),
  ('TkArmat', 0, ''),
  ('RegulInfo', 0, ''),
  ('RegulDHInfo', 0, ''),
  ('PeremInfo', 0, ''),
  ('ShaibaInfo', 0, ''),
  ('BackKlapanInfo', 0, ''),
  ('SchetchikInfo', 0, ''),
  ('SchetPribory', 0, ''),
  ('KolodecInfo', 0, ''),
  ('ReservInfo', 0, ''),
  ('DrKolodecInfo', 0, ''),
  ('DrClearInfo', 0, ''),
  ('DrSeeWellInfo', 0, ''),
  ('LineInfo', 0, ''),
  ('IsolineInfo', 0, ''),
  ('KadastrInfo', 0, ''),
  ('GeoLabInfo', 0, ''),
  ('RoadInfo', 0, ''),
  ('SymbolInfo', 0, ''),
  ('EL_TPInfo', 0, ''),
  ('RezEL', 0, ''),
  ('EL_Journal', 0, ''),
  ('EL_OporaInfo', 0, ''),
  ('EL_MuftaInfo', 0, ''),
  ('EL_TrubaInfo', 0, ''),
  ('EL_VRUInfo', 0, ''),
  ('EL_ComAppInfo', 0, ''),
  ('EL_RZA', 0, ''),
  ('EL_KabLineInfo', 0, ''),
  ('EL_AirLineInfo', 0, ''),
  ('Avarii', 0, ''),
  ('DopParamsValues', 0, ''),
  ('ElemsSchemsContent', 0, ''),
  ('ElemsSchemsInfo', 0, ''),
  ('spr_Nazn', 1, 'Spravochnik_Nazn'),
  ('Otvet', 1, 'Spravochnik_Otvet'),
  ('Prin', 1, 'Spravochnik_Prin'),
  ('UClasses', 1, 'Spravochnik_UClasses'),
  ('Materials', 1, 'Spravochnik_Diams'),
  ('Toplivo', 1, 'Spravochnik_Toplivo'),
  ('TKTypes', 1, 'Spravochnik_TKTypes'),
  ('Muftu', 1, 'Spravochnik_Muftu'),
  ('Kabeli', 1, 'Spravochnik_Kabeli'),
  ('Provoda', 1, 'Spravochnik_Provoda'),
  ('Houses', 1, ''),
  ('AddrObjs', 1, ''),
  ('DopParams', 1, '');

-- Every table above with rows of elements (accidents by their pipe; the rows of internal schemes
-- by their scheme, and their data by their row).
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES
  ('Avarii', 'IdUch', ''),
  ('ElemsSchemsContent', 'IdSchem', 'ElemSchems'),
  ('ElemsSchemsInfo', 'Id', 'ElemsSchemsContent'),
  ('DopParamsValues', 'Id', ''),
  ('BuildingInfo', 'Id', ''),
  ('PotrInfo', 'Id', ''),
  ('PotrElectroInfo', 'Id', ''),
  ('RezPotr', 'Id', ''),
  ('ZavisimSource', 'Id', ''),
  ('NezavisimSource', 'Id', ''),
  ('GVSSource', 'Id', ''),
  ('VentSource', 'Id', ''),
  ('PotrDrainInfo', 'Id', ''),
  ('PotrHydroInfo', 'Id', ''),
  ('PotrSchetInfo', 'Id', ''),
  ('UchInfo', 'Id', ''),
  ('RezUch', 'Id', ''),
  ('UchPoteri', 'Id', ''),
  ('UchHydroInfo', 'Id', ''),
  ('RezUchHydro', 'Id', ''),
  ('UchDrainInfo', 'Id', ''),
  ('IstInfo', 'Id', ''),
  ('RezIst', 'Id', ''),
  ('IstKotly', 'Id', ''),
  ('CTPInfo', 'Id', ''),
  ('CTPSarz', 'Id', ''),
  ('PNSInfo', 'Id', ''),
  ('TkInfo', 'Id', ''),
  ('TkArmat', 'Id', ''),
  ('RegulInfo', 'Id', ''),
  ('RegulDHInfo', 'Id', ''),
  ('PeremInfo', 'Id', ''),
  ('ShaibaInfo', 'Id', ''),
  ('BackKlapanInfo', 'Id', ''),
  ('SchetchikInfo', 'Id', ''),
  ('SchetPribory', 'Id', ''),
  ('KolodecInfo', 'Id', ''),
  ('ReservInfo', 'Id', ''),
  ('DrKolodecInfo', 'Id', ''),
  ('DrClearInfo', 'Id', ''),
  ('DrSeeWellInfo', 'Id', ''),
  ('LineInfo', 'Id', ''),
  ('IsolineInfo', 'Id', ''),
  ('KadastrInfo', 'Id', ''),
  ('GeoLabInfo', 'Id', ''),
  ('RoadInfo', 'Id', ''),
  ('SymbolInfo', 'Id', ''),
  ('EL_TPInfo', 'Id', ''),
  ('RezEL', 'Id', ''),
  ('EL_Journal', 'Id', ''),
  ('EL_OporaInfo', 'Id', ''),
  ('EL_MuftaInfo', 'Id', ''),
  ('EL_TrubaInfo', 'Id', ''),
  ('EL_VRUInfo', 'Id', ''),
  ('EL_ComAppInfo', 'Id', ''),
  ('EL_RZA', 'Id', ''),
  ('EL_KabLineInfo', 'Id', ''),
  ('EL_AirLineInfo', 'Id', '');
UPDATE ElemTables SET Kind = 'systems' WHERE Name IN ('ZavisimSource', 'NezavisimSource', 'GVSSource', 'VentSource');
UPDATE ElemTables SET Kind = 'result' WHERE Name IN ('RezPotr', 'RezUch', 'RezUchHydro', 'RezIst', 'RezEL');
