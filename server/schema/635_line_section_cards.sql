-- The overhead and cable line section cards: the state of the connection at each end of a
-- section (0 connected, 1 disconnected, 2 short-circuited) and the poles, couplings and ducts
-- attached to a section (Tip the element's type code: 303, 304 or 305).
ALTER TABLE EL_AirLineInfo ADD COLUMN NUselSost INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_AirLineInfo ADD COLUMN KUselSost INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_KabLineInfo ADD COLUMN NUselSost INTEGER NOT NULL DEFAULT 0;
ALTER TABLE EL_KabLineInfo ADD COLUMN KUselSost INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS EL_UchElems (
  IdObject INTEGER NOT NULL REFERENCES Objects(Id) ON DELETE CASCADE,
  IdUch INTEGER NOT NULL,
  IdElem INTEGER NOT NULL,
  Tip INTEGER NOT NULL,
  PRIMARY KEY (IdObject, IdUch, IdElem)
);
CREATE INDEX IF NOT EXISTS EL_UchElemsByElem ON EL_UchElems (IdObject, IdElem);
-- Its rows go with their section (the element ids of the attached ones are kept, as a span's poles).
INSERT OR IGNORE INTO ElemTables (Name, ElemColumn, Parent) VALUES ('EL_UchElems', 'IdUch', '');
