#include "print/PrintInstall.h"
#include "print/TableReport.h"
#include "print/report/ReportDesignForm.h"
#include "print/report/VLReportTextObject.h"
#include "shell/MainHooks.h"
#include <QApplication>
#include <QInputDialog>

void InstallPrint()
{
    MainHooks.PrintTable = PreviewTableReport;
    // "Отчеты" opens a new report template in the designer.
    MainHooks.Actions[QStringLiteral("acReports")] = [] {
        auto *form = new TReportDesignForm(QApplication::activeWindow(), Qt::Window);
        form->show();
        form->activateWindow();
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
