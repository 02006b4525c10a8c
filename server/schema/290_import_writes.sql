-- Imports write the values of user-defined parameters as new rows of DopParamsValues.
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'sValue,nValue' WHERE Name = 'DopParamsValues';
-- The data-card columns of buildings and consumers that imports fill.
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'Nazn,Etazh,God,Volume' WHERE Name = 'BuildingInfo';
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'AbonNumber,Qdog,IdOtvet,IdPrin,IsOff,DateCon' WHERE Name = 'PotrInfo';
