-- The input-data tables of internal-scheme elements: one row per element of the scheme of a
-- chamber or a heat source (the owner element, ParId), of the table's element kind (RowTips);
-- a change goes into the element's state row.
CREATE VIEW IF NOT EXISTS SchemElemRows AS
SELECT c.IdObject AS IdObject, c.Id AS Id, es.IdElem AS ParId, c.Tip AS Tip, c.Caption AS Caption,
       IFNULL(n.Caption, '') AS NuselCap, IFNULL(k.Caption, '') AS KuselCap
FROM ElemsSchemsContent c
JOIN ElemSchems es ON es.IdObject = c.IdObject AND es.Id = c.IdSchem
LEFT JOIN ElemsSchemsLines l ON l.IdObject = c.IdObject AND l.Id = c.Id
LEFT JOIN ElemsSchemsContent n ON n.IdObject = l.IdObject AND n.Id = l.Nusel
LEFT JOIN ElemsSchemsContent k ON k.IdObject = l.IdObject AND k.Id = l.Kusel;
INSERT OR IGNORE INTO ClientTables (Name, Kind, AccKey) VALUES ('SchemElemRows', 0, '');

ALTER TABLE InputTables ADD COLUMN RowTips TEXT NOT NULL DEFAULT '';

INSERT OR IGNORE INTO InputTables (TableType, Tips, RowTable, RowParent, RowTips) VALUES
  (503, '3,71', 'SchemElemRows', 'ParId', '503'),
  (504, '3,71', 'SchemElemRows', 'ParId', '504'),
  (505, '3,71', 'SchemElemRows', 'ParId', '505'),
  (506, '3,71', 'SchemElemRows', 'ParId', '506'),
  (507, '3,71', 'SchemElemRows', 'ParId', '507'),
  (621, '3,71', 'SchemElemRows', 'ParId', '621');

INSERT OR IGNORE INTO InputFields (TableType, CatTable, Field, StoredTable, AccKey, IsParent, CapField, CapTable, CapColumn, StoredColumn) VALUES
  (503, 'TK_Schem', 'Caption', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (503, 'Kam_Zads', 'IsWork', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (503, 'Kam_Zads', 'Diam', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (503, 'Kam_Zads', 'DataSetup', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (503, 'Kam_Zads', 'Prisoed', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (503, 'Kam_Zads', 'Step', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (504, 'TK_Schem', 'Caption', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (504, 'Kam_Reguls', 'FixNapor', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (504, 'Kam_Reguls', 'Marka', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', 'MarkaText'),
  (504, 'Kam_Reguls', 'Data', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (504, 'Kam_Reguls', 'DataRem', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'NuselCap', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'KuselCap', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'Pod', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'IdDiamTab', 'ElemsSchemsState', 'Dat_TK_Schem', 0, 'MatCap', 'Materials', 'Cap', ''),
  (505, 'Kam_Pipes', 'IdDiam', 'ElemsSchemsState', 'Dat_TK_Schem', 0, 'Diam#', 'Diametrs', 'Diam#', ''),
  (505, 'Kam_Pipes', 'Dlina', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'Sher', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'Sopr', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (505, 'Kam_Pipes', 'Dol', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (506, 'TK_Schem', 'Caption', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (506, 'Kam_Shaibs', 'Diam', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (506, 'Kam_Shaibs', 'Data', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (507, 'TK_Schem', 'Caption', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (507, 'Kam_PNS', 'Napor', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (507, 'Kam_PNS', 'Sopr', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (507, 'Kam_PNS', 'MaxRashod', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (507, 'Kam_PNS', 'IsDopNapor', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (507, 'Kam_PNS', 'DopNapor', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'TK_Schem', 'Caption', 'SchemElemRows', 'read', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'Sopr', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'Rashod_R', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'Power', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'NomPower', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'UseSetRashod', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'SetRashod', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'Marka', 'ElemsSchemsState', 'read', 0, '', '', '', 'MarkaText'),
  (621, 'Ist_Kotel', 'DataIzg', 'ElemsSchemsState', 'Dat_TK_Schem', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'StanNumber', 'ElemsSchemsState', 'read', 0, '', '', '', ''),
  (621, 'Ist_Kotel', 'RegNumber', 'ElemsSchemsState', 'read', 0, '', '', '', '');
