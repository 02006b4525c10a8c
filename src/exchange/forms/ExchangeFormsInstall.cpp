#include "exchange/forms/ExchangeFormsInstall.h"
#include "exchange/forms/ExcelImportForm.h"
#include "exchange/forms/ExportMapInfoForm.h"
#include "exchange/forms/ExportShapeForm.h"
#include "exchange/forms/ImportMapInfoForm.h"
#include "exchange/forms/ImportMarvost.h"
#include "exchange/forms/ImportShapeForm.h"
#include "exchange/forms/SysParamsImpForm.h"
#include "platform/WindowPlace.h"
#include "shell/settings/VLSettings.h"
#include "shell/MainHooks.h"

#include <QApplication>

void InstallExchangeForms()
{
    // The workbook reader is built in: no spreadsheet program has to be installed.
    MainHooks.Actions[QStringLiteral("acImportExcel")] = [] {
        TExcelImportForm form(QApplication::activeWindow());
        form.exec();
    };
    MainHooks.Actions[QStringLiteral("acImpSystemsParams")] = [] {
        TSysParamsImpForm form(QApplication::activeWindow());
        CenterOnMonitor(&form, ParamSet.WindMonitors.Ish);
        form.exec();
    };
    // The per-type exports stay open beside the schematic and free themselves when closed.
    MainHooks.Actions[QStringLiteral("acExport_Shape")] = [] { (new TExportShapeForm(QApplication::activeWindow()))->show(); };
    MainHooks.Actions[QStringLiteral("acExport_MapInfo")] = [] { (new TExportMapInfoForm(QApplication::activeWindow()))->show(); };
    // The imports stay open beside the schematic too, their files kept until closed.
    MainHooks.Actions[QStringLiteral("acImportShape")] = [] { (new TImportShapeForm(QApplication::activeWindow()))->show(); };
    MainHooks.Actions[QStringLiteral("acImportMapInfo")] = [] { (new TImportMapInfoForm(QApplication::activeWindow()))->show(); };
    // The service panel's "Имп Марвост" (no action of that name: the button calls the entry).
    MainHooks.Actions[QStringLiteral("ImpMarvostBtn")] = [] {
        TImportMarvostForm form(QApplication::activeWindow());
        form.exec();
    };
}
