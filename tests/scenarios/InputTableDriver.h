#pragma once
// The input-data windows as scenarios drive them: a column by its field, the element rows, the
// editor of a cell opened by Enter, a key as the platform delivers it.
#include "ScenarioKit.h"
#include "calc/SourceDat.h"
#include "calc/VLTablesGrid.h"
#include "TypeText.h"
#include "ServerEngine.h"
#include "ExternalTool.h"
#include "WorkbookReadBack.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <optional>

inline int ColumnOf(const TSourceDatForm &w, const char *field)
{
    return FindColumnByField(QString::fromLatin1(field), w.ColArray);
}

// A key without a character, pressed and released as the platform delivers it.
inline void PressKey(QWidget *w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

inline QVector<TTreeNode *> ElementRows(TSourceDatForm &w)
{
    QVector<TTreeNode *> out;
    for (TTreeNode *n : w.IshVST->Nodes())
        if (const TIshNode *r = TIshTree::Row(n); r && !r->isKont)
            out << n;
    return out;
}

// The editor over a cell, opened by Enter on the focused cell; none when the cell may not be
// edited.
template <class Editor>
Editor *OpenEditor(TSourceDatForm &w, TTreeNode *row, int column)
{
    // the editors closed before are gone
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.IshVST->setFocus();
    w.IshVST->setCurrentIndex(w.IshVST->IndexOf(row, column));
    QTest::keyClick(w.IshVST, Qt::Key_Return);
    TScenario::Idle(10);
    return w.IshVST->viewport()->findChild<Editor *>();
}

// Types a text into the cell and presses Enter.
inline bool TypeIntoCell(TSourceDatForm &w, TTreeNode *row, int column, const QString &text)
{
    auto *e = OpenEditor<QLineEdit>(w, row, column);
    if (!e)
        return false;
    e->selectAll();
    TypeText(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    TScenario::Idle(10);
    return true;
}

// The arguments of the newest logged call of an input-table method in a mode (its fifth argument
// for SourceDat, else the fourth), as the stand-in logged them: method first; empty when none.
inline QStringList LastInputCall(TScenario &s, const char *method, int mode)
{
    QStringList calls;
    s.Server().Run([&](ServerEngine &e) { calls = e.InputCalls(); });
    const int modeAt = QLatin1String(method) == QLatin1String("SourceDat") ? 5 : 4;
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        const QStringList call = it->split(QLatin1Char('|'));
        if (call.size() > modeAt && call[0] == QLatin1String(method) && call[modeAt] == QString::number(mode))
            return call;
    }
    return {};
}

// The table's printout saved as PDF from its preview by the user's "PDF" button, read by
// pdftotext: none without the tool, empty when no file was saved. Seen gets the class names of
// the modal windows the print button showed.
inline std::optional<QString> PrintedTableText(TSourceDatForm &w, QByteArray *Seen = nullptr)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    const TExportFileDialog savedDialog = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    {
        ModalDriver driver([&](QWidget *m) {
            auto *f = qobject_cast<TReportPreviewForm *>(m);
            if (!f) {
                m->close();
                return;
            }
            auto *bar = f->findChild<QToolBar *>();
            QTest::mouseClick(bar->widgetForAction(f->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
            f->close();
        });
        QTest::mouseClick(w.PrintBtn, Qt::LeftButton);
        if (Seen)
            *Seen = driver.seen;
    }
    ExportFileDialog = savedDialog;
    if (!QFile::exists(pdf))
        return QString();
    const auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    return text ? std::optional<QString>(text->Out) : std::nullopt;
}

// The table saved by the user's "экспорт" button into an .xlsx workbook and read back by
// openpyxl; none (Error says why) when it could not be read.
inline std::optional<TReadSheet> ExportedSheet(TSourceDatForm &w, QString *Error)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.xlsx"));
    AskExcelFileName = [&](QWidget *, const QString &) { return file; };
    QTest::mouseClick(w.ExcelBtn, Qt::LeftButton);
    AskExcelFileName = nullptr;
    return ReadBackWorkbook(file, Error);
}
