-- Imports write the values of user-defined parameters as new rows of DopParamsValues.
UPDATE ClientTables SET AccKey = 'fn_Edit', Writable = 'sValue,nValue' WHERE Name = 'DopParamsValues';
