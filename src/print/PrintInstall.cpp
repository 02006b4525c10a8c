#include "print/PrintInstall.h"
#include "print/report/VLReportShablonsTable.h"
#include "print/report/VLReportTextObject.h"
#include "shell/MainHooks.h"
#include <QApplication>
#include <QInputDialog>

void InstallPrint(const TOpenMDIFormFunc &OpenMDIForm)
{
    // "Отчеты" opens the list of report templates, one window of it.
    MainHooks.Actions[QStringLiteral("acReports")] = [OpenMDIForm] {
        if (OpenMDIForm)
            OpenMDIForm(QStringLiteral("ReportShablonsForm"), [](QWidget *Owner) -> QWidget * { return new TReportShablonsForm(Owner); });
    };
    // Until the report text editor comes, a text object's text is edited in a plain text box.
    if (!ReportTextEditor)
        ReportTextEditor = [](TReportTextObject *Obj, QString &Text) {
            bool ok = false;
            const QString t = QInputDialog::getMultiLineText(QApplication::activeWindow(), QStringLiteral("Текст"),
                                                             Obj->GetCaption(), Text, &ok);
            if (ok)
                Text = t;
            return ok;
        };
}
