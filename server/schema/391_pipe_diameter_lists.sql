-- only when: SELECT 1 FROM sqlite_master WHERE type = 'table' AND name IN ('UchDiamsList', 'UchDiamsValues')
-- The link lists of pipe materials and their diameters read the book of Materials and Diametrs.
DROP TABLE IF EXISTS UchDiamsList;
DROP TABLE IF EXISTS UchDiamsValues;
CREATE VIEW UchDiamsList AS SELECT Id, Cap AS Caption FROM Materials;
CREATE VIEW UchDiamsValues AS SELECT Id, IdMater AS IdTab, DiamV, DiamU, DiamN FROM Diametrs;
