/*
 * Generates the pages of a report from its template, paints them and evaluates their texts.
 * BuildPages lets the builder copy template bands into pages from top to bottom, each data band
 * tied to its row, and only then has the pages evaluate their texts, because a text may ask for
 * the total page count. The copies hold plain pointers into the rows of dsValues, so they can be
 * evaluated only while those rows are held. EvaluateReportText cuts out the formulas, fills in
 * system and data values, and calculates last.
 */
#include "print/report/VLReportPage.h"
#include "formula/Calculator.h"
#include "platform/ColorPick.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/SchemViewParams.h"
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

TReportBand *TReportPage::AddBand(const TReportBand *Band)
{
    auto copy = std::make_unique<TReportBand>(rs, Band->bandType());
    copy->Assign(Band);
    bands.push_back(std::move(copy));
    // The page owns the copy. The pointer survives later additions, since the vector moves only
    // the unique_ptr, but not the removal of the band.
    return bands.back().get();
}

void TReportPage::UpdateForPrint()
{
    for (const auto &b : bands)
        b->UpdateForPrint(this);
}

namespace {
void DrawClientArea(const TReportShablon &rs, const TSchemViewParams &View)
{
    QPainter &cnv = *View.Cnv;
    const TPoint c1 = View.LocalToScreen(rs.LeftMargin, rs.TopMargin).AsPoint();
    const TPoint c2 = View.LocalToScreen(rs.PageWidth - rs.RightMargin, rs.PageHeight - rs.BottomMargin).AsPoint();
    cnv.fillRect(QRect(QPoint(c1.X, c1.Y), QPoint(c2.X, c2.Y)), ColorToQColor(rs.Color));
    rs.Frame.Draw(View, c1, c2);
}
} // namespace

void TReportPage::Draw(const TSchemViewParams &_ViewParams)
{
    if (!_ViewParams.Cnv)
        return;
    QPainter &cnv = *_ViewParams.Cnv;
    const TPoint p1 = _ViewParams.LocalToScreen(0, 0).AsPoint();
    const TPoint p2 = _ViewParams.LocalToScreen(rs->PageWidth, rs->PageHeight).AsPoint();
    cnv.save();
    cnv.setPen(QPen(Qt::black, 2));
    cnv.setBrush(Qt::white);
    cnv.drawRect(QRect(QPoint(p1.X, p1.Y), QPoint(p2.X, p2.Y)));
    cnv.restore();
    // Print paints over the sheet, so the sheet has to be drawn first.
    Print(_ViewParams);
}

void TReportPage::Print(const TSchemViewParams &_ViewParams)
{
    if (!_ViewParams.Cnv)
        return;
    _ViewParams.Cnv->save();
    DrawClientArea(*rs, _ViewParams);
    _ViewParams.Cnv->restore();
    for (const auto &b : bands)
        b->Draw(_ViewParams, true);
}

// ---------------------------------------------------------------------------------------------
// Generation

namespace {

// Bands are placed at whole coordinates, so each height is rounded once and neighbouring bands
// meet without gaps.
int RoundH(double H)
{
    return RoundToInt(H);
}

// Lays out the bands in a single pass. Footers are placed as soon as a page opens, so the builder
// must know by then whether that page is the last. The totals remaining and pendingBreaks, counted
// up by Run and down by PlaceBand, answer that. They are not reset, so a builder serves one Run.
class TPageBuilder
{
public:
    explicit TPageBuilder(TReportShablon &Rs) : rs(Rs) {}

    void Run()
    {
        hRT = rs.reportTitleBand ? RoundH(rs.reportTitleBand->GetHeight()) : 0;
        hPT = rs.pageTitleBand ? RoundH(rs.pageTitleBand->GetHeight()) : 0;
        hPF = rs.pageFooterBand ? RoundH(rs.pageFooterBand->GetHeight()) : 0;
        hRF = rs.reportFooterBand ? RoundH(rs.reportFooterBand->GetHeight()) : 0;
        // The count passes down the chain until a child has fetched rows of its own. With 10 rows,
        // a parent 20 high and a child 5 high without a source, the sum is 10 * 20 + 10 * 5 = 250.
        for (const auto &b : rs.bands) {
            int count = 1;
            for (const TReportBand *c = b.get(); c; c = ChildOf(c)) {
                if (c->HasDataSource())
                    if (const TReportDataSource *ds = rs.FindDataSource(c->dataSource()); ds && rs.dsValues.GetDSRows(ds))
                        count = rs.dsValues.DSRowsCount(ds);
                remaining += c->GetHeight() * count;
                if (c->newPage())
                    pendingBreaks += count;
            }
        }
        // With a client height of 1000, titles of 100 and 50 and footers of 50 and 60, the first
        // page is also the last if the bands need at most 740.
        const bool firstIsLast = rs.PageClientHeight() - hRT - hPT - hPF - hRF >= remaining;
        OpenPage(firstIsLast);
        for (const auto &b : rs.bands)
            Fill(b.get(), nullptr, 0, nullptr, nullptr);
        if (!isLast)
            FinishWithoutLastPage();
    }

private:
    static const TReportBand *ChildOf(const TReportBand *B)
    {
        const auto *d = dynamic_cast<const TReportDetailBand *>(B);
        return d ? d->Child() : nullptr;
    }

    // For titles and footers, which stand outside the flow of data bands: curY and freeHeight stay
    // as they are, and OpenPage moves them on for the titles.
    void Place(TReportPage &Page, const TReportBand *Band, int Top)
    {
        TReportBand *copy = Page.AddBand(Band);
        copy->Rect.Top = Top;
        copy->Rect.Bottom = Top + RoundH(Band->GetHeight());
    }

    void OpenPage(bool Last)
    {
        isLast = Last;
        rs.pages.push_back(std::make_unique<TReportPage>(&rs, ++pageCounter));
        page = rs.pages.back().get();
        // The footers are not taken off here; each later check of the free height subtracts them
        // itself.
        freeHeight = RoundH(rs.PageClientHeight());
        curY = RoundH(rs.TopMargin);
        if (pageCounter == 1 && rs.reportTitleBand) {
            Place(*page, rs.reportTitleBand.get(), curY);
            curY += hRT;
            freeHeight -= hRT;
        }
        if (rs.pageTitleBand) {
            Place(*page, rs.pageTitleBand.get(), curY);
            curY += hPT;
            freeHeight -= hPT;
        }
        PlaceFooters();
    }

    // With the bottom edge at 1000, a page footer of 50 and a report footer of 60, the last page
    // has them at 890 and 940; on other pages the page footer stands at 950.
    void PlaceFooters()
    {
        const double bottom = rs.PageHeight - rs.BottomMargin;
        if (isLast) {
            if (rs.pageFooterBand)
                Place(*page, rs.pageFooterBand.get(), RoundH(bottom - (hPF + hRF)));
            if (rs.reportFooterBand)
                Place(*page, rs.reportFooterBand.get(), RoundH(bottom - hRF));
        } else if (rs.pageFooterBand) {
            Place(*page, rs.pageFooterBand.get(), RoundH(bottom - hPF));
        }
    }

    // No page got marked last: the last page takes the report footer when it fits above the
    // page footer, else a new last page carries both.
    void FinishWithoutLastPage()
    {
        // With 120 free and footers of 50 and 60, both fit and the current page becomes the last;
        // with 100 free a new page is opened.
        if (freeHeight - hPF - hRF >= 0) {
            auto &b = page->bands;
            // This page's footer already sits at the bottom edge. It must go before PlaceFooters
            // adds it again, higher up, to make room for the report footer.
            b.erase(std::remove_if(b.begin(), b.end(), [](const auto &c) { return c->bandType() == rbtPageFooter; }), b.end());
            isLast = true;
            PlaceFooters();
        } else {
            OpenPage(true);
        }
    }

    // Places a band once for each of its rows and, after each row, the whole child chain for that
    // row. Two parent rows with three child rows each give P c c c P c c c. A source with zero
    // rows places neither the band nor its children.
    void Fill(const TReportBand *Band, const TReportDSRows *ParentRows, int ParentIndex, PReportDSRow ParentRow,
              const TReportDSRows *ParentRowsOfRow)
    {
        const TReportDSRows *rows = nullptr;
        if (Band->HasDataSource()) {
            // Under a parent with rows, the rows are asked for by the parent's row index;
            // otherwise they come straight from dsValues.
            if (const TReportDataSource *ds = rs.FindDataSource(Band->dataSource()))
                rows = ParentRows ? ParentRows->GetDSRows(ds, ParentIndex) : rs.dsValues.GetDSRows(ds);
        }
        const TReportBand *child = ChildOf(Band);
        if (!rows) {
            // No source, an unknown one or rows not fetched: once, without a row.
            PlaceBand(Band, nullptr, nullptr, ParentRow, ParentRowsOfRow);
            // A band without rows hands on the row it was given, so its child can still show
            // values of the band above.
            if (child)
                Fill(child, nullptr, 0, ParentRow, ParentRowsOfRow);
            return;
        }
        for (int i = 0; i < rows->RowsCount(); ++i) {
            PReportDSRow row = const_cast<TReportDSRow *>(rows->GetRowPoint(i));
            PlaceBand(Band, rows, row, ParentRow, ParentRowsOfRow);
            if (child)
                Fill(child, rows, i, row, rows);
        }
    }

    void PlaceBand(const TReportBand *Band, const TReportDSRows *Rows, PReportDSRow Row, PReportDSRow ParentRow,
                   const TReportDSRows *ParentRows)
    {
        // Counted down before the test below, so that the page opened by the final break can
        // already be marked last.
        if (Band->newPage())
            --pendingBreaks;
        const int h = RoundH(Band->GetHeight());
        // With 100 free and a page footer of 30, a band of 70 stays and one of 71 opens a page.
        // Here remaining still includes this band, which is right because it goes onto the new
        // page. Once a page is marked last, no band opens another, so its footers keep their
        // place.
        if (!isLast && (h > freeHeight - hPF || Band->newPage()))
            OpenPage(pendingBreaks <= 0 && remaining <= rs.PageClientHeight() - hPT - hPF - hRF);
        TReportBand *copy = page->AddBand(Band);
        copy->DSRow = Row;
        copy->DSRows = Rows;
        copy->ParentDSRow = ParentRow;
        copy->ParentDSRows = ParentRows;
        copy->Rect.Top = curY;
        copy->Rect.Bottom = curY + h;
        curY += h;
        freeHeight -= h;
        // Subtracts the unrounded height, the same value that Run added.
        remaining -= Band->GetHeight();
    }

    TReportShablon &rs;
    int hRT = 0, hPT = 0, hPF = 0, hRF = 0;
    double remaining = 0;
    int pendingBreaks = 0;
    bool isLast = false;
    int pageCounter = 0;
    TReportPage *page = nullptr;
    int freeHeight = 0;
    int curY = 0;
};

} // namespace

TReportPage *TReportShablon::GetPage(int Index) const
{
    return Index >= 0 && Index < pagesCount() ? pages[Index].get() : nullptr;
}

void TReportShablon::ClearPages()
{
    pages.clear();
}

void TReportShablon::BuildPages()
{
    // Taken once per build, so that times and dates agree on all pages.
    PrintTime = QDateTime::currentDateTime();
    pages.clear();
    TPageBuilder(*this).Run();
    for (const auto &p : pages)
        p->UpdateForPrint();
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace {

// Names match in any letter case. A page or row value is empty when there is no page or row, and
// an unknown name comes back as it was written.
QString SystemValue(const QString &Name, const TReportShablon *rs, const TReportPage *Page, const TReportBand *Band)
{
    const QString n = Name.toLower();
    const QDateTime t = rs ? rs->PrintTime : QDateTime();
    const QLocale ru(QLocale::Russian);
    if (n == QStringLiteral("дата"))
        return t.toString(QStringLiteral("dd.MM.yyyy"));
    if (n == QStringLiteral("год"))
        return t.toString(QStringLiteral("yyyy"));
    if (n == QStringLiteral("месяц"))
        return t.toString(QStringLiteral("MM"));
    if (n == QStringLiteral("месяцимя"))
        return ru.standaloneMonthName(t.date().month(), QLocale::LongFormat);
    if (n == QStringLiteral("день"))
        return t.toString(QStringLiteral("dd"));
    if (n == QStringLiteral("деньимя"))
        return ru.dayName(t.date().dayOfWeek(), QLocale::LongFormat);
    if (n == QStringLiteral("время"))
        return t.toString(QStringLiteral("HH:mm:ss"));
    if (n == QStringLiteral("час"))
        return t.toString(QStringLiteral("HH"));
    if (n == QStringLiteral("мин"))
        return t.toString(QStringLiteral("mm"));
    if (n == QStringLiteral("сек"))
        return t.toString(QStringLiteral("ss"));
    if (n == QStringLiteral("страница"))
        return Page ? QString::number(Page->number()) : QString();
    if (n == QStringLiteral("колстраниц"))
        return rs ? QString::number(rs->pagesCount()) : QString();
    // Row indexes start at 0, so index 0 prints as 1.
    if (n == QStringLiteral("строка"))
        return Band && Band->DSRow ? QString::number(Band->DSRow->Index + 1) : QString();
    if (n == QStringLiteral("колстрок"))
        return Band && Band->DSRows ? QString::number(Band->DSRows->RowsCount()) : QString();
    const bool active = n == QStringLiteral("объект") || n == QStringLiteral("контур") || n == QStringLiteral("источник") ||
                        n == QStringLiteral("сеть") || n == QStringLiteral("период");
    if (active) {
        const TReportActiveState s = ReportActiveState();
        if (n == QStringLiteral("объект"))
            return s.Object;
        if (n == QStringLiteral("контур"))
            return s.Kontur;
        if (n == QStringLiteral("источник"))
            return s.Istok;
        if (n == QStringLiteral("сеть"))
            return s.Network;
        return s.Period;
    }
    return Name;
}

// Finds a field only in the band's own row or its parent's, own row first; other sources give an
// empty text. The first dot separates the two names, so "a.b.c" means field "b.c" of source "a". A
// reference without a dot is returned unchanged.
QString DataValue(const QString &Ref, const TReportShablon *rs, const TReportBand *Band)
{
    const QString lower = Ref.toLower();
    const int dot = lower.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return Ref;
    if (!rs || !Band)
        return {};
    const TReportDataSource *ds = rs->FindDataSource(lower.left(dot));
    if (!ds)
        return {};
    const QString field = lower.mid(dot + 1);
    if (Band->DSRows && Band->DSRows->DS == ds)
        return ds->FindValue(Band->DSRow, field);
    if (Band->ParentDSRows && Band->ParentDSRows->DS == ds)
        return ds->FindValue(Band->ParentDSRow, field);
    return {};
}

// The bracket pass over a piece of text.
QString Substitute(const QString &Text, const TReportShablon *rs, const TReportPage *Page, const TReportBand *Band)
{
    QString out;
    out.reserve(Text.size());
    int i = 0;
    const int n = int(Text.size());
    while (i < n) {
        const QChar c = Text[i];
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        const int close = int(Text.indexOf(QLatin1Char(']'), i + 1));
        const QChar kind = i + 1 < n ? Text[i + 1] : QChar();
        // Other brackets and unclosed ones are ordinary text: only this one character is copied,
        // and the scan goes on right behind it.
        if (close < 0 || (kind != QLatin1Char('$') && kind != QLatin1Char('#'))) {
            out += c;
            ++i;
            continue;
        }
        // For "[$abc]" at i = 0 the closing bracket is at 5, so three characters from position 2
        // are taken: "abc".
        const QString inner = Text.mid(i + 2, close - i - 2);
        out += kind == QLatin1Char('$') ? SystemValue(inner, rs, Page, Band) : DataValue(inner, rs, Band);
        // The scan resumes behind the placeholder, so brackets inside an inserted value are not
        // expanded again.
        i = close + 1;
    }
    return out;
}

} // namespace

// The angle brackets are located in the template text before any value is inserted, which is why a
// "<" in the data cannot start a formula. In "S = <[#t.a]*2>" with a value of 3, "S = " is copied
// and "3*2" goes to the calculator.
QString EvaluateReportText(const QString &Text, const TReportShablon *Shablon, const TReportPage *Page, const TReportBand *Band)
{
    QString out;
    int i = 0;
    const int n = int(Text.size());
    while (i < n) {
        const int lt = int(Text.indexOf(QLatin1Char('<'), i));
        const int gt = lt < 0 ? -1 : int(Text.indexOf(QLatin1Char('>'), lt + 1));
        // Without a complete pair the rest is plain text, a lone "<" included, though its
        // placeholders are still filled in.
        if (gt < 0) {
            out += Substitute(Text.mid(i), Shablon, Page, Band);
            break;
        }
        out += Substitute(Text.mid(i, lt - i), Shablon, Page, Band);
        QString formula = Substitute(Text.mid(lt + 1, gt - lt - 1), Shablon, Page, Band);
        // A value brought in may not close the formula early.
        if (formula.contains(QLatin1Char('>')) || formula.contains(QLatin1Char('<')))
            out += QStringLiteral("!ОШИБКА");
        else
            out += formula::CalculateTextParts(formula::Calculator(), QLatin1Char('<') + formula + QLatin1Char('>'), formula::tpReal);
        i = gt + 1;
    }
    return out;
}
