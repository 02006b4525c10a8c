-- only when: SELECT 1 FROM sqlite_master WHERE name = 'ElG_Kabeli' AND type = 'table'
-- The input tables' cable, wire and duct lists read the brand books the electric calculation
-- reads, so a brand added or renamed there is offered at once under the same id.
DROP TABLE IF EXISTS ElG_Kabeli;
CREATE VIEW IF NOT EXISTS ElG_Kabeli AS SELECT Id, Cap AS Caption FROM Kabeli;
DROP TABLE IF EXISTS ElG_Provoda;
CREATE VIEW IF NOT EXISTS ElG_Provoda AS SELECT Id, Cap AS Caption FROM Provoda;
DROP TABLE IF EXISTS ElG_Trubu;
CREATE VIEW IF NOT EXISTS ElG_Trubu AS SELECT Id, Caption FROM EL_Trubu;
