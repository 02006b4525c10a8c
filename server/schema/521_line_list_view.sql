-- only when: SELECT 1 FROM sqlite_master WHERE name = 'ElG_Lines_Spr' AND type = 'table'
-- The electric lines the line sections' tables offer are the object's electric lines (ELines), the
-- ones the line journal links the sections to: one store for a section's line.
DROP TABLE IF EXISTS ElG_Lines_Spr;
CREATE VIEW IF NOT EXISTS ElG_Lines_Spr AS SELECT Id, Caption FROM ELines;
