#include "exchange/forms/ExchangeFormsInstall.h"
#include "exchange/forms/ExcelImportForm.h"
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
}
