#pragma once
// The main window's commands of the workbook imports ("acImportExcel", "acImpSystemsParams") and
// of the shapefile and MapInfo windows ("acExport_Shape", "acExport_MapInfo", ...).
void InstallExchangeForms();
