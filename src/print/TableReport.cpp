/*
 * Turns a table of captions and text rows into a printable report by composing a template as JSON
 * and loading it into a report template object. BuildTableReport works out the column widths,
 * places the title, header and row cells by them, loads the result and then attaches the rows as
 * the feed of the data source. The preview functions build into a local template, which is gone
 * once the preview returns.
 */
#include "print/TableReport.h"
#include "print/ReportJson.h"
#include "print/report/VLReportDataSource.h"
#include "print/report/VLReportShablon.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

constexpr double kLongSide = 297, kShortSide = 210, kMargin = kReportMargin;
const QString kSource = QStringLiteral("Таблица");

// Field codes are letters and digits only: "c0", "c1", ...
QString FieldCode(int Column)
{
    return QStringLiteral("c%1").arg(Column);
}

} // namespace

void BuildTableReport(TReportShablon &rs, const TMainHooks::TTableReport &Table, bool Portrait, const QString &Subtitle)
{
    const double kPageWidth = Portrait ? kShortSide : kLongSide;
    const double kWidth = kPageWidth - 2 * kMargin;
    const int n = int(Table.Captions.size());
    // The first column as wide as on the screen, the others sharing the rest of the line.
    QVector<double> widths;
    if (n > 0) {
        // FirstWidth is in screen pixels at 96 per inch, so 192 becomes 50.8 mm; a wider column is
        // cut to the line. A single column takes the whole line whatever its screen width.
        const double first = std::min(kWidth, Table.FirstWidth * 25.4 / 96);
        widths << (n == 1 ? kWidth : first);
        for (int i = 1; i < n; ++i)
            widths << (kWidth - first) / (n - 1);
    }
    QJsonArray header, line;
    QStringList fields;
    double x = 0;
    for (int i = 0; i < n; ++i) {
        header.append(ReportTextJson(QString(), x, 0, widths[i], 8, Table.Captions[i], 9, true, 1, true, true));
        // The row cell holds a reference, "[#Таблица.c0]" for column 0, not a text. The same code
        // goes into fields, which names the columns in the source and in the feed, so all three
        // must keep one order.
        line.append(ReportTextJson(QString(), x, 0, widths[i], 6, QStringLiteral("[#%1.%2]").arg(kSource, FieldCode(i)), 9, false, 0, true));
        fields << FieldCode(i);
        x += widths[i];
    }
    QJsonObject o = ReportPageJson(Portrait);
    o.insert(QStringLiteral("BottomMargin"), Table.BottomMargin);
    QJsonArray title{ReportTextJson(QStringLiteral("Заголовок"), 0, 2, kWidth, 9, Table.Title, 14, true, 1, false)};
    // A subtitle takes 7 mm: the printing date moves from 13 to 20 and the band grows from 22 to
    // 29, which keeps the date below the subtitle's 12 to 18.
    const double sub = Subtitle.isEmpty() ? 0 : 7;
    if (sub > 0)
        title.append(ReportTextJson(QStringLiteral("Подзаголовок"), 0, 12, kWidth, 6, Subtitle, 10, false, 1, false));
    title.append(ReportTextJson(QStringLiteral("Распечатано"), 0, 13 + sub, kWidth, 6, QStringLiteral("Распечатано [$дата]"), 9, false, 2, false));
    o.insert(QStringLiteral("reportTitleBand"), ReportBandJson(0, kWidth, 22 + sub, title));
    o.insert(QStringLiteral("pageTitleBand"), ReportBandJson(2, kWidth, 8, header));
    o.insert(QStringLiteral("pageFooterBand"), ReportFooterBandJson(kWidth));
    o.insert(QStringLiteral("bands"), QJsonArray{ReportBandJson(4, kWidth, 6, line, kSource)});
    o.insert(QStringLiteral("ds"), QJsonArray{QJsonObject{{QStringLiteral("Name"), kSource},
                                                          {QStringLiteral("Obj"), -1},
                                                          {QStringLiteral("Net"), 0},
                                                          {QStringLiteral("Area"), 0},
                                                          {QStringLiteral("Fields"), fields.join(QLatin1Char('#'))},
                                                          {QStringLiteral("Konturs"), QString()},
                                                          {QStringLiteral("Where"), QString()}}});
    rs.ClearShablon();
    rs.FromJSON(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    rs.SetCaption(Table.Title);
    rs.UpdateBandsPositions();
    // The feed can be attached only after FromJSON, since the source is looked up by the name
    // given in the "ds" array.
    if (TReportDataSource *ds = rs.FindDataSource(kSource))
        ds->Feed = ReportTableFeed(fields, Table.Rows);
}

void PreviewTableReport(const TMainHooks::TTableReport &Table)
{
    PreviewOrientedTableReport(Table, false);
}

void PreviewOrientedTableReport(const TMainHooks::TTableReport &Table, bool Portrait)
{
    TReportShablon rs;
    BuildTableReport(rs, Table, Portrait);
    rs.Preview();
}

void PreviewSubtitledTableReport(const TMainHooks::TTableReport &Table, const QString &Subtitle)
{
    TReportShablon rs;
    BuildTableReport(rs, Table, false, Subtitle);
    rs.Preview();
}
