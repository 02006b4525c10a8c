-- only when: SELECT 1 FROM pragma_table_info('UClasses') WHERE name = 'U' AND type <> 'REAL'
-- The nominal voltage of a voltage class becomes a number (kV): a text such as '0,4 кВ' keeps
-- its leading number, an empty text becomes null.
ALTER TABLE UClasses RENAME COLUMN U TO UText;
ALTER TABLE UClasses ADD COLUMN U REAL;
UPDATE UClasses SET U = CASE WHEN TRIM(UText) = '' THEN NULL ELSE CAST(REPLACE(TRIM(UText), ',', '.') AS REAL) END;
ALTER TABLE UClasses DROP COLUMN UText;
