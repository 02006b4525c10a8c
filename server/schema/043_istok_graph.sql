-- The elements a source feeds in a network, as the last network determination (UpdateGraph)
-- found them: read by the statistics and the selection by sources.
CREATE TABLE IF NOT EXISTS IstokGraph (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdIstok INTEGER NOT NULL,
  IdNetwork INTEGER NOT NULL,
  IdElem INTEGER NOT NULL,
  PRIMARY KEY (IdObject, IdIstok, IdNetwork, IdElem)
);
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('IstokGraph', 'IdIstok', '');
UPDATE ElemTables SET Kind = 'graph' WHERE Name = 'IstokGraph';
