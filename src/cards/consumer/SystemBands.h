#pragma once
// The printed sections of a consumer's (or substation's) internal systems: one report band per
// system kind in a fixed order (heating, ventilation "НВ", "ВВ", hot water), each a detail band
// over a source of its own that holds one row when that system is installed and none otherwise,
// so a removed system leaves no band. The row's values are the band's named objects, read from
// the server at print time: loads in the user's unit, the inlet pipe, orifices, regulator,
// devices, water heaters, the elevator or direct connection and the back-pressure orifice.
#include "print/report/VLReportDataSource.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

// The element whose systems print, and the ones installed: heating code (0 none, 1 dependent,
// 2 independent), the two ventilations, the hot-water code (0 none, 1 to 6).
struct TSystemBandsOf
{
    int Id = 0, IdObject = 0, IdKontur = 0;
    int Otop = 0, Gvs = 0;
    bool VentNV = false, VentVV = false;
};

// The band sources named as their bands ("ZSOChild" … "GPoslNSOChild"), every one of them fed:
// the installed systems' with their one row. Raises when the server refuses a read.
QMap<QString, std::shared_ptr<TReportRowFeed>> SystemBandFeeds(const TSystemBandsOf &Of);
// The kinds installed, in the order their bands print, and a kind's band.
QList<int> InstalledSystemKinds(const TSystemBandsOf &Of);
QString SystemBandName(int Kind);
// Every band, in the order they print.
QStringList SystemBandNames();
// One system's objects and texts (Kind as the system cards number them).
QMap<QString, QString> SystemBandTexts(const TSystemBandsOf &Of, int Kind);
