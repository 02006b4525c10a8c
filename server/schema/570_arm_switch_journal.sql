-- The valve switching journal: one event per change of a valve's opening. Dates are day numbers
-- (days since 30.12.1899, the time as the fraction): aDate when the dispatcher recorded it,
-- DateFact when the valve was actually switched (0: not given). Openings are fractions 0..1.
-- InSchem: the valve is an element of the chamber's internal scheme (IdArm an element id),
-- else a valve record of Zadvizhki; IsPod: its supply line. Params keeps the event's JSON text.
ALTER TABLE ArmSwitchJournal ADD COLUMN IdObject INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN IdArm INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN IdTK INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN IdUser INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN aDate REAL NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN DateFact REAL NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN OldSost REAL NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN NewSost REAL NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN InSchem INTEGER NOT NULL DEFAULT 0;
ALTER TABLE ArmSwitchJournal ADD COLUMN IsPod INTEGER NOT NULL DEFAULT 1;
ALTER TABLE ArmSwitchJournal ADD COLUMN DopInfo TEXT NOT NULL DEFAULT '';
ALTER TABLE ArmSwitchJournal ADD COLUMN FIOFact TEXT NOT NULL DEFAULT '';
ALTER TABLE ArmSwitchJournal ADD COLUMN Params TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS ArmSwitchJournalByObject ON ArmSwitchJournal (IdObject, aDate);
