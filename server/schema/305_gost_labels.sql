-- Label sets of internal-scheme element types are kept beside the others, told apart by IsGost;
-- they have no network and no condition.
ALTER TABLE Labels ADD COLUMN IsGost INTEGER NOT NULL DEFAULT 0;
