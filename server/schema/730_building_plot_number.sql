-- A building row keeps its cadastral plot as the plot's number (its cadastral number, else its
-- name), whichever card or command wrote it. Rows of earlier scripts where the water consumer
-- card or the plot assignment named the plot by its element id take that plot's number, once.
UPDATE BuildingInfo SET Kadastr = (
    SELECT IFNULL(NULLIF(TRIM(k.KadNum), ''), IFNULL(p.Cod, '')) FROM Schem p
    LEFT JOIN KadastrInfo k ON k.IdObject = p.IdObject AND k.Id = p.Id
    WHERE p.IdObject = BuildingInfo.IdObject AND p.Tip = 60 AND p.Id = CAST(TRIM(BuildingInfo.Kadastr) AS INTEGER))
WHERE NOT EXISTS (SELECT 1 FROM SchemaSteps WHERE Name = 'BuildingPlotNumber')
  AND TRIM(IFNULL(Kadastr, '')) <> '' AND TRIM(Kadastr) NOT GLOB '*[^0-9]*'
  AND EXISTS (SELECT 1 FROM Schem p WHERE p.IdObject = BuildingInfo.IdObject AND p.Tip = 60
              AND p.Id = CAST(TRIM(BuildingInfo.Kadastr) AS INTEGER));
INSERT OR IGNORE INTO SchemaSteps (Name) VALUES ('BuildingPlotNumber');
