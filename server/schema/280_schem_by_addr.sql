-- Consumers and buildings found by their address (the buildings' networks read at loading).
CREATE INDEX IF NOT EXISTS SchemByAddr ON Schem (IdObject, IdAddr);
