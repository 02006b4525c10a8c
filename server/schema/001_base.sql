-- Base tables of the stand-in server.
CREATE TABLE IF NOT EXISTS SchemaVersion (Version INTEGER NOT NULL);
