-- The address register is matched by the national address database's identifiers on import.
CREATE INDEX IF NOT EXISTS AddrObjsByFias ON AddrObjs (FIAS_ID);
CREATE INDEX IF NOT EXISTS AddrObjsByParent ON AddrObjs (ParentId);
CREATE INDEX IF NOT EXISTS HousesByFias ON Houses (FIAS_ID);
CREATE INDEX IF NOT EXISTS HousesByParent ON Houses (ParentId);
CREATE INDEX IF NOT EXISTS BuildingInfoByAddr ON BuildingInfo (IdAddr);
