-- only when: SELECT 1 FROM sqlite_master WHERE name = 'UchDiamsValues' AND type = 'table'
-- The input-data lists read the pipe materials and their diameter rows under these names.
DROP TABLE IF EXISTS UchDiamsValues;
CREATE VIEW IF NOT EXISTS UchDiamsValues AS
  SELECT Id, IdMater AS IdTab, DiamV, DiamU, DiamN, DiamE, DiamIsol, Stenka, Sechenie, HD FROM Diametrs;
DROP TABLE IF EXISTS UchDiamsList;
CREATE VIEW IF NOT EXISTS UchDiamsList AS SELECT Id, Cap AS Caption FROM Materials;
