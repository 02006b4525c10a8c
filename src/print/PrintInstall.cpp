#include "print/PrintInstall.h"
#include "print/TableReport.h"
#include "print/report/VLReportDataSourceEdit.h"
#include "print/report/VLReportShablonsTable.h"
#include "print/report/VLReportTextEditor.h"
#include "print/report/VLReportTextObject.h"
#include "print/template/forms/TsPrintTemplateForm.h"
#include "shell/MainHooks.h"
#include <QApplication>

void InstallPrint(const TOpenMDIFormFunc &OpenMDIForm)
{
    MainHooks.PrintTable = PreviewTableReport;
    // "Отчеты" opens the list of report templates, one window of it.
    MainHooks.Actions[QStringLiteral("acReports")] = [OpenMDIForm] {
        if (OpenMDIForm)
            OpenMDIForm(QStringLiteral("ReportShablonsForm"), [](QWidget *Owner) -> QWidget * { return new TReportShablonsForm(Owner); });
    };
    // "Шаблоны печати" opens the print template designer over the active schematic window.
    PrintTemplateOpener = OpenMDIForm;
    MainHooks.Actions[QStringLiteral("acPrintPresets")] = [] { OpenPrintTemplateForm(); };
    // The data sources are edited in their own dialog.
    if (!ReportDataSourceEditor)
        ReportDataSourceEditor = [](TReportDataSource &DS) { return TReportDSEditForm::Execute(DS); };
    // A double click on a text object opens the text editor.
    if (!ReportTextEditor)
        ReportTextEditor = [](TReportTextObject *Obj, QString &Text) {
            TReportTextEditForm form(QApplication::activeWindow());
            form.report = Obj->rs;
            form.setObj(Obj);
            if (form.exec() != QDialog::Accepted)
                return false;
            Text = form.text();
            return true;
        };
}
