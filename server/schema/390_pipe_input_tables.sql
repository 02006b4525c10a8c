-- The input-data tables of pipe sections: heating hydraulics (200), water pipes (201), drainage
-- pipes (202) and the laying of heating pipes (100). Their rows are the sections (Schem) with the
-- stored records of UchInfo, UchHydroInfo, UchDrainInfo, Uchastki and UchPoteri.

-- The chosen diameter record of a water and a drainage pipe; the inner diameter Diam follows it.
ALTER TABLE UchHydroInfo ADD COLUMN IdDiam INTEGER;
ALTER TABLE UchHydroInfo ADD COLUMN Sopr REAL;
ALTER TABLE UchDrainInfo ADD COLUMN IdDiam INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN Sher REAL;
ALTER TABLE UchDrainInfo ADD COLUMN UchType INTEGER;
ALTER TABLE UchDrainInfo ADD COLUMN IsPipe INTEGER NOT NULL DEFAULT 1;
CREATE TRIGGER IF NOT EXISTS UchHydroInfoDiam AFTER UPDATE OF IdDiam ON UchHydroInfo WHEN NEW.IdDiam IS NOT OLD.IdDiam
BEGIN
  UPDATE UchHydroInfo SET Diam = IFNULL((SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiam), 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS UchDrainInfoDiam AFTER UPDATE OF IdDiam ON UchDrainInfo WHEN NEW.IdDiam IS NOT OLD.IdDiam
BEGIN
  UPDATE UchDrainInfo SET Diam = IFNULL((SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiam), 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
-- A heating line without a diameter record has diameter 0.
DROP TRIGGER IF EXISTS UchInfoDiamP;
DROP TRIGGER IF EXISTS UchInfoDiamO;
CREATE TRIGGER IF NOT EXISTS UchInfoDiamP AFTER UPDATE OF IdDiamP ON UchInfo WHEN NEW.IdDiamP IS NOT OLD.IdDiamP
BEGIN
  UPDATE UchInfo SET DiamP = IFNULL((SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiamP), 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;
CREATE TRIGGER IF NOT EXISTS UchInfoDiamO AFTER UPDATE OF IdDiamO ON UchInfo WHEN NEW.IdDiamO IS NOT OLD.IdDiamO
BEGIN
  UPDATE UchInfo SET DiamO = IFNULL((SELECT DiamV FROM Diametrs WHERE Id = NEW.IdDiamO), 0) WHERE IdObject = NEW.IdObject AND Id = NEW.Id;
END;

-- A field kept under another column name (the supply material is UchInfo.IdMater ...); empty: the
-- field's own name. A caption field holding '#' takes the diameter kind's letter (V, U, N).
ALTER TABLE InputFields ADD COLUMN StoredColumn TEXT NOT NULL DEFAULT '';
-- Rows of the pipe tables: the sections' network kind.
ALTER TABLE InputTables ADD COLUMN IsPipe INTEGER NOT NULL DEFAULT 0;

INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('Uchastki', 0, '');

INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent, IsPipe) VALUES
  (100, '2', '', '', 1), (200, '2', '', '', 1), (201, '22', '', '', 1), (202, '23', '', '', 1);

INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, StoredColumn) VALUES
  (200, 'PipesOut', 'Prin', 'UchInfo', 'Dat_Uch_DopInfo', 0, 'PrinCap', 'spr_Organizations', 'Cap', 'IdPrin'),
  (200, 'PipesOut', 'IdDiamTabP', 'UchInfo', 'Dat_Uch_HydroParams', 0, 'MatCapP', 'Materials', 'Cap', 'IdMater'),
  (200, 'PipesOut', 'IdDiamTabO', 'UchInfo', 'Dat_Uch_HydroParams', 0, 'MatCapO', 'Materials', 'Cap', ''),
  (200, 'PipesOut', 'IdDiamP', 'UchInfo', 'Dat_Uch_HydroParams', 0, 'Diam#P', 'Diametrs', 'Diam#', ''),
  (200, 'PipesOut', 'IdDiamO', 'UchInfo', 'Dat_Uch_HydroParams', 0, 'Diam#O', 'Diametrs', 'Diam#', ''),
  (200, 'PipesOut', 'DlinaP', 'Uchastki', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'DlinaO', 'Uchastki', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'SherP', 'UchInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'SherO', 'UchInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'SoprP', 'Uchastki', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'SoprO', 'Uchastki', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'DolP', 'UchInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'DolO', 'UchInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (200, 'PipesOut', 'IsPipeP', 'UchInfo', 'Dat_Uch_Zad', 0, '', '', '', ''),
  (200, 'PipesOut', 'IsPipeO', 'UchInfo', 'Dat_Uch_Zad', 0, '', '', '', ''),
  (200, 'PipesOut', 'DataVvoda', 'Uchastki', 'Dat_Uch_DopInfo', 0, '', '', '', ''),
  (200, 'PipesOut', 'UchType', 'Uchastki', 'Dat_Uch_DopInfo', 0, '', '', '', ''),
  (201, 'HVSPipesOut', 'Prin', 'UchHydroInfo', 'Dat_Uch_DopInfo', 0, 'PrinCap', 'spr_Organizations', 'Cap', 'IdPrin'),
  (201, 'HVSPipesOut', 'IdDiamTab', 'UchHydroInfo', 'Dat_Uch_HydroParams', 0, 'MatCap', 'Materials', 'Cap', 'IdMater'),
  (201, 'HVSPipesOut', 'IdDiam', 'UchHydroInfo', 'Dat_Uch_HydroParams', 0, 'Diam#P', 'Diametrs', 'Diam#', ''),
  (201, 'HVSPipesOut', 'Dlina', 'Uchastki', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (201, 'HVSPipesOut', 'Sher', 'UchHydroInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (201, 'HVSPipesOut', 'Sopr', 'UchHydroInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (201, 'HVSPipesOut', 'Dol', 'UchHydroInfo', 'Dat_Uch_HydroParams', 0, '', '', '', ''),
  (201, 'HVSPipesOut', 'IsPipe', 'UchHydroInfo', 'Dat_Uch_Zad', 0, '', '', '', ''),
  (202, 'DrainPipesOut', 'Prin', 'UchDrainInfo', 'Dat_Uch_DopInfo', 0, 'PrinCap', 'spr_Organizations', 'Cap', 'IdPrin'),
  (202, 'DrainPipesOut', 'IdDiamTab', 'UchDrainInfo', 'Dat_Uch_DrainParams', 0, 'MatCap', 'Materials', 'Cap', 'IdMater'),
  (202, 'DrainPipesOut', 'IdDiam', 'UchDrainInfo', 'Dat_Uch_DrainParams', 0, 'Diam#P', 'Diametrs', 'Diam#', ''),
  (202, 'DrainPipesOut', 'Dlina', 'Uchastki', 'Dat_Uch_DrainParams', 0, '', '', '', ''),
  (202, 'DrainPipesOut', 'Sher', 'UchDrainInfo', 'Dat_Uch_DrainParams', 0, '', '', '', ''),
  (202, 'DrainPipesOut', 'UchType', 'UchDrainInfo', 'Dat_Uch_DrainParams', 0, '', '', '', ''),
  (202, 'DrainPipesOut', 'IsPipe', 'UchDrainInfo', 'Dat_Uch_Zad', 0, '', '', '', ''),
  (202, 'DrainPipesOut', 'FUklon', 'UchDrainInfo', 'read', 0, '', '', '', 'Uklon'),
  (100, 'PipesOut', 'Prokladka', 'UchInfo', 'Dat_Uch_Prokl', 0, '', '', '', 'ProklType'),
  (100, 'PipesOut', 'DataVvoda', 'Uchastki', 'Dat_Uch_DopInfo', 0, '', '', '', ''),
  (100, 'PipesOut', 'UchType', 'Uchastki', 'Dat_Uch_DopInfo', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'DlinaP', 'Uchastki', 'read', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'DlinaO', 'Uchastki', 'read', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'P_Armatura', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'O_Armatura', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'P_Stepen', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'O_Stepen', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'P_TolIzol', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'O_TolIzol', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'IdDiamP', 'UchInfo', 'read', 0, 'Diam#P', 'Diametrs', 'Diam#', ''),
  (100, 'PipeProkladParams', 'IdDiamO', 'UchInfo', 'read', 0, 'Diam#O', 'Diametrs', 'Diam#', ''),
  (100, 'PipeProkladParams', 'KoefNormPoteriP', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'KoefNormPoteriO', 'UchPoteri', 'Dat_Uch_Prokl', 0, '', '', '', ''),
  (100, 'PipeProkladParams', 'P_TipIzol', 'UchPoteri', 'Dat_Uch_Prokl', 0, 'PIzolCap', 'spr_IsolTypes', 'Cap', ''),
  (100, 'PipeProkladParams', 'O_TipIzol', 'UchPoteri', 'Dat_Uch_Prokl', 0, 'OIzolCap', 'spr_IsolTypes', 'Cap', '');
