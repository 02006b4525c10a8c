#pragma once
// The main window's commands of the workbook imports ("acImportExcel", "acImpSystemsParams").
void InstallExchangeForms();
