-- One-line schemes of the electric networks live beside the element schemes: a scheme of a
-- network (IdNetwork), listed under another (IdFrom, 0 at the top). One without an owning element
-- keeps IdElem = -Id, so that the one-scheme-per-element index still holds.
ALTER TABLE ElemSchems ADD COLUMN IdFrom INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ElemSchems ADD COLUMN IdNetwork INTEGER NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS ElemSchemsByNetwork ON ElemSchems (IdObject, IdNetwork, IdFrom);
