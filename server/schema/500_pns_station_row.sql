-- The pumping station keeps one row, PNSTable: its card, the view modes, the workbook import and
-- the metadata document read the same columns. The values of the former second row move over.
ALTER TABLE PNSTable ADD COLUMN DopInfo TEXT;
ALTER TABLE PNSTable ADD COLUMN RegulType INTEGER;
ALTER TABLE PNSTable ADD COLUMN EasuCod TEXT;
INSERT OR IGNORE INTO PNSTable (IdObject, Id) SELECT IdObject, Id FROM PNSInfo;
UPDATE PNSTable SET
  Napor = COALESCE(Napor, (SELECT Hnas FROM PNSInfo i WHERE i.IdObject = PNSTable.IdObject AND i.Id = PNSTable.Id)),
  Kol = COALESCE(Kol, (SELECT KolNas FROM PNSInfo i WHERE i.IdObject = PNSTable.IdObject AND i.Id = PNSTable.Id)),
  HasRegul = COALESCE(HasRegul, (SELECT HasRegul FROM PNSInfo i WHERE i.IdObject = PNSTable.IdObject AND i.Id = PNSTable.Id)),
  RegulType = COALESCE(RegulType, (SELECT RegulType FROM PNSInfo i WHERE i.IdObject = PNSTable.IdObject AND i.Id = PNSTable.Id));
