-- The input-data tables of electric point elements (substations, supports, couplings, ducts,
-- switching devices, switchgear): their columns on the tables of each element kind, and the rows
-- of the server's table of what a save may change. A switching device's "Включен" is the state
-- the electric calculation reads.

ALTER TABLE EL_TPInfo ADD COLUMN Prin INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN Tip TEXT;
ALTER TABLE EL_TPInfo ADD COLUMN Rayon TEXT;
ALTER TABLE EL_TPInfo ADD COLUMN InventNubmer TEXT;
ALTER TABLE EL_TPInfo ADD COLUMN GodM INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN GodE INTEGER;
ALTER TABLE EL_TPInfo ADD COLUMN LoadPercent REAL;
ALTER TABLE EL_TPInfo ADD COLUMN DateLastRemont DATETIME;
ALTER TABLE EL_TPInfo ADD COLUMN DateNextRemont DATETIME;
ALTER TABLE EL_TPInfo ADD COLUMN DateDestroy DATETIME;
ALTER TABLE EL_TPInfo ADD COLUMN HasSchem INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_TPInfo ADD COLUMN Ip REAL;
ALTER TABLE EL_TPInfo ADD COLUMN Iq REAL;
ALTER TABLE EL_OporaInfo ADD COLUMN Tip INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN Material INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN Prin INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN TraversQ INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN TraversType TEXT;
ALTER TABLE EL_OporaInfo ADD COLUMN IsolQ INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN IsolType TEXT;
ALTER TABLE EL_OporaInfo ADD COLUMN HasDefense INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN HasVuvod INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN IsPodveska INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN DateSetup DATETIME;
ALTER TABLE EL_OporaInfo ADD COLUMN Stoiki INTEGER;
ALTER TABLE EL_OporaInfo ADD COLUMN Lon REAL;
ALTER TABLE EL_OporaInfo ADD COLUMN Lat REAL;
ALTER TABLE EL_MuftaInfo ADD COLUMN Tip INTEGER;
ALTER TABLE EL_MuftaInfo ADD COLUMN Glubina REAL;
ALTER TABLE EL_MuftaInfo ADD COLUMN GiluSost INTEGER;
ALTER TABLE EL_MuftaInfo ADD COLUMN DateSetup DATETIME;
ALTER TABLE EL_MuftaInfo ADD COLUMN Temper REAL;
ALTER TABLE EL_MuftaInfo ADD COLUMN WhoSetup TEXT;
ALTER TABLE EL_MuftaInfo ADD COLUMN Place TEXT;
ALTER TABLE EL_MuftaInfo ADD COLUMN ReasonSetup TEXT;
ALTER TABLE EL_TrubaInfo ADD COLUMN Marka INTEGER;
ALTER TABLE EL_TrubaInfo ADD COLUMN Dlina REAL;
ALTER TABLE EL_ComAppInfo ADD COLUMN Marka TEXT;
ALTER TABLE EL_ComAppInfo ADD COLUMN Tip INTEGER;
ALTER TABLE EL_ComAppInfo ADD COLUMN Prin INTEGER;
ALTER TABLE EL_ComAppInfo ADD COLUMN Unom REAL;
ALTER TABLE EL_ComAppInfo ADD COLUMN Ur REAL;
ALTER TABLE EL_ComAppInfo ADD COLUMN Idin REAL;
ALTER TABLE EL_ComAppInfo ADD COLUMN Ikz REAL;
ALTER TABLE EL_ComAppInfo ADD COLUMN Zavod TEXT;
ALTER TABLE EL_ComAppInfo ADD COLUMN ZavNumber TEXT;
ALTER TABLE EL_ComAppInfo ADD COLUMN YearVupusk INTEGER;
ALTER TABLE EL_ComAppInfo ADD COLUMN TipPrivod INTEGER;
ALTER TABLE EL_ComAppInfo ADD COLUMN DateSetup DATETIME;
ALTER TABLE EL_ComAppInfo ADD COLUMN DateDemontag DATETIME;
ALTER TABLE EL_ComAppInfo ADD COLUMN DateRemont DATETIME;
ALTER TABLE EL_ComAppInfo ADD COLUMN DateTest DATETIME;
ALTER TABLE EL_ComAppInfo ADD COLUMN Executor TEXT;
ALTER TABLE EL_VRUInfo ADD COLUMN Prin INTEGER;
ALTER TABLE EL_VRUInfo ADD COLUMN KolSec INTEGER;

INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent) VALUES
  (301, '301', '', ''), (303, '303', '', ''), (304, '304', '', ''), (305, '305', '', ''), (306, '306', '', ''), (307, '307', '', '');

INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, StoredColumn) VALUES
  (301, 'ElG_TP_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'Prin', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, 'PrinCap', 'spr_Organizations', 'Cap', ''),
  (301, 'ElG_TP_Table', 'Tip', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'Rayon', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'InventNubmer', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'GodM', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'GodE', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'LoadPercent', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'DateLastRemont', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'DateNextRemont', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'DateDestroy', 'EL_TPInfo', 'Dat_ELECTRO_TP', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'HasSchem', 'EL_TPInfo', 'read', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'Ip', 'EL_TPInfo', 'read', 0, '', '', '', ''),
  (301, 'ElG_TP_Table', 'Iq', 'EL_TPInfo', 'read', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Tip', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Material', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, 'MatCap', 'spr_Materials', 'Cap', ''),
  (303, 'ElG_Opora_Table', 'Prin', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, 'PrinCap', 'spr_Organizations', 'Cap', ''),
  (303, 'ElG_Opora_Table', 'TraversQ', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'TraversType', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'IsolQ', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'IsolType', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'HasDefense', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'HasVuvod', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'IsPodveska', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'DateSetup', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Stoiki', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Lon', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (303, 'ElG_Opora_Table', 'Lat', 'EL_OporaInfo', 'Dat_ELECTRO_Opora', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'Tip', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, 'MarkaCap', 'Kabeli', 'Cap', ''),
  (304, 'ElG_Mufta_Table', 'Glubina', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'GiluSost', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'DateSetup', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'Temper', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'WhoSetup', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'Place', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (304, 'ElG_Mufta_Table', 'ReasonSetup', 'EL_MuftaInfo', 'Dat_ELECTRO_Mufta', 0, '', '', '', ''),
  (305, 'ElG_Truba_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (305, 'ElG_Truba_Table', 'Marka', 'EL_TrubaInfo', 'Dat_ELECTRO_KabTruba', 0, 'MarkaCap', 'EL_Trubu', 'Caption', ''),
  (305, 'ElG_Truba_Table', 'Dlina', 'EL_TrubaInfo', 'Dat_ELECTRO_KabTruba', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Marka', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'IsSwitch', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', 'State'),
  (306, 'ELG_ComApparat_Table', 'Tip', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, 'TipCap', 'ELG_ComAppTypes_Spr', 'Caption', ''),
  (306, 'ELG_ComApparat_Table', 'Prin', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, 'PrinCap', 'spr_Organizations', 'Cap', ''),
  (306, 'ELG_ComApparat_Table', 'Unom', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Inom', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Ur', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Idin', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Ikz', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Zavod', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'ZavNumber', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'YearVupusk', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'TipPrivod', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, 'PrivodCap', 'ELG_ComPrivods_Spr', 'Caption', ''),
  (306, 'ELG_ComApparat_Table', 'DateSetup', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'DateDemontag', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'DateRemont', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'DateTest', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (306, 'ELG_ComApparat_Table', 'Executor', 'EL_ComAppInfo', 'Dat_ELECTRO_ComApp', 0, '', '', '', ''),
  (307, 'ELG_VRU_Table', 'Cod', 'Schem', 'read', 0, '', '', '', ''),
  (307, 'ELG_VRU_Table', 'Prin', 'EL_VRUInfo', 'Dat_ELECTRO_VRU', 0, 'PrinCap', 'spr_Organizations', 'Cap', ''),
  (307, 'ELG_VRU_Table', 'KolSec', 'EL_VRUInfo', 'Dat_ELECTRO_VRU', 0, '', '', '', '');
