#pragma once
// Workbooks for the tests of the readers: cells written by libxlsxwriter into an .xlsx, the same
// workbook converted to .xls and to CSV by LibreOffice headless when it is present.
#include "ExternalTool.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <optional>
#include <xlsxwriter.h>

// Writes an .xlsx whose first sheet the callback fills; false when libxlsxwriter fails.
inline bool WriteXlsxFixture(const QString &Path, const std::function<void(lxw_workbook *, lxw_worksheet *)> &Fill)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(Path).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    Fill(wb, ws);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Cells of the rows, texts as UTF-8; a text that reads as a number is written as a number.
inline bool WriteXlsxRows(const QString &Path, const QList<QStringList> &Rows)
{
    return WriteXlsxFixture(Path, [&](lxw_workbook *, lxw_worksheet *ws) {
        for (int r = 0; r < Rows.size(); ++r)
            for (int c = 0; c < Rows[r].size(); ++c) {
                const QString &t = Rows[r][c];
                bool number = false;
                const double v = t.toDouble(&number);
                if (t.isEmpty())
                    continue;
                if (number)
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), t.toUtf8().constData(), nullptr);
            }
    });
}

inline QString LibreOfficeProgram()
{
    for (const char *name : {"soffice", "libreoffice"})
        if (const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name)); !exe.isEmpty())
            return exe;
    return QString();
}

// The file converted by LibreOffice headless into Dir ("xls" or a CSV filter); the new file's
// path, empty when LibreOffice is absent or fails.
inline QString ConvertWithLibreOffice(const QString &Path, const QString &Filter, const QString &Ext, const QString &Dir)
{
    const QString exe = LibreOfficeProgram();
    if (exe.isEmpty())
        return QString();
    QTemporaryDir profile;
    const auto r = RunExternalToolFull(exe, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                                             QStringLiteral("--headless"), QStringLiteral("--convert-to"), Filter,
                                             QStringLiteral("--outdir"), Dir, Path},
                                       QString(), ExternalToolTimeoutMs);
    const QString out = QDir(Dir).filePath(QFileInfo(Path).completeBaseName() + QLatin1Char('.') + Ext);
    return r && QFileInfo::exists(out) ? out : QString();
}

// The fields of a CSV line (commas, double quotes doubled inside quoted fields).
inline QStringList CsvFields(const QString &Line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < Line.size(); ++i) {
        const QChar ch = Line[i];
        if (quoted) {
            if (ch == QLatin1Char('"') && i + 1 < Line.size() && Line[i + 1] == QLatin1Char('"'))
                cur += ch, ++i;
            else if (ch == QLatin1Char('"'))
                quoted = false;
            else
                cur += ch;
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else if (ch != QLatin1Char('\r')) {
            cur += ch;
        }
    }
    out << cur;
    return out;
}
