/*
 * Turns a tree grid into a workbook and saves it under a name the user picks. The name is asked
 * first, so a cancelled dialog costs no filling; then the tree is written node by node and the
 * book is saved. Cell texts that look numeric pass through a strict parser, so that a sheet gets
 * real numbers while codes and mixed texts stay as they are.
 */
#include "schematic/widgets/ExportVSTToExcel.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/TextHelpers.h"

#include <QApplication>
#include <QFileDialog>
#include <charconv>
#include <cmath>

std::function<QString(QWidget *, const QString &)> AskExcelFileName = [](QWidget *Parent, const QString &Filter) {
    return QFileDialog::getSaveFileName(Parent ? Parent : QApplication::activeWindow(), QString(), QString(), Filter);
};

namespace {

// A number in the system's notation: sign, digits, at most one system separator, an optional
// exponent; nothing else.
bool ToSystemNumber(QStringView S, QChar Sep, double &Value)
{
    // The text is rewritten with a point as decimal mark because from_chars ignores the locale.
    // With a comma as system separator, "+1,5e3" becomes "1.5e3" and gives 1500.
    QVarLengthArray<char, 64> buf;
    bool sepSeen = false, digits = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits = true;
            buf.append(char(c));
        } else if (c == Sep.unicode() && !sepSeen) {
            sepSeen = true;
            buf.append('.');
        } else if ((c == u'-' || c == u'+') && i == 0) {
            // A plus is dropped, since from_chars does not accept a leading one.
            if (c == u'-')
                buf.append('-');
        } else if ((c == u'e' || c == u'E') && digits) {
            buf.append('e');
            if (i + 1 < S.size() && (S[i + 1] == u'-' || S[i + 1] == u'+'))
                buf.append(char(S[++i].unicode()));
            const qsizetype start = buf.size();
            for (++i; i < S.size(); ++i) {
                const char16_t d = S[i].unicode();
                if (d < u'0' || d > u'9')
                    return false;
                buf.append(char(d));
            }
            // An exponent needs a digit of its own: "2e" and "2e-" are not numbers.
            if (buf.size() == start)
                return false;
            break;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    const char *end = buf.data() + buf.size();
    const auto r = std::from_chars(buf.data(), end, Value);
    // The whole buffer must be consumed, and a value beyond double, such as 1e999, counts as no
    // number.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(Value);
}

} // namespace

void SetExcelCellValue(TWorkbook &Sheet, int Col, int Row, const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Sheet.SetEmpty(Col, Row);
        return;
    }
    double v = 0;
    if (ToSystemNumber(FixDecimalSeparator(t, false), GetDecimalSeparator(), v))
        Sheet.SetNumber(Col, Row, v);
    else
        Sheet.SetText(Col, Row, t);
}

void FillWorkbookFromTree(TWorkbook &Book, const TTreeGrid &Tree, const QVector<int> &AutoSizeCols, bool WithId,
                          bool ShadeGroups)
{
    const int n = Tree.ColumnCount();
    Book.SetRowWrap(0, true);
    for (int c = 0; c < n; ++c)
        Book.SetText(c, 0, Tree.Column(c).Caption);
    if (WithId)
        Book.SetText(n, 0, QStringLiteral("Идентификатор"));
    Book.SetRowBold(0, true);
    int row = 1;
    for (TTreeNode *node : Tree.Nodes()) {
        for (int c = 0; c < n; ++c) {
            const QString t = Tree.Text(node, c).trimmed();
            const QChar first = t.isEmpty() ? QChar() : t.front();
            // Other texts skip the number parser, so "+7" stays text here although
            // SetExcelCellValue would convert it.
            if (first == u'-' || (first >= u'0' && first <= u'9'))
                SetExcelCellValue(Book, c, row, t);
            else
                Book.SetText(c, row, t);
        }
        if (WithId)
            Book.SetText(n, row, QString::number(node->Id));
        if (ShadeGroups && !node->Parent()) {
            Book.SetRowFill(row, kExcelGroupShade);
            Book.SetRowBold(row, false);
        }
        ++row;
    }
    // Fitted last, when the columns already hold their texts.
    for (int c = 0; c < n; ++c)
        if (AutoSizeCols.contains(c))
            Book.FitColumn(c);
}

bool SaveWorkbookShowingErrors(TWorkbook &Book, QString &FileName)
{
    const TWorkbookFormat format = TWorkbook::FormatOfName(FileName);
    bool saved = false;
    {
        // The inner block ends the wait scope before a message can be shown.
        TWaitScope wait;
        saved = Book.Save(FileName, format);
    }
    if (!saved)
        ShowMessage(Book.ErrorText());
    return saved;
}

void ExportVSTToExcel(TTreeGrid *Tree, const QVector<int> &AutoSizeCols, bool WithId, bool ShadeGroups)
{
    if (!Tree)
        return;
    QString name = AskExcelFileName(Tree->window(), kExcelFilter);
    if (name.isEmpty())
        return;
    TWorkbook book;
    {
        // Covers the filling only; saving opens a wait scope of its own.
        TWaitScope wait;
        FillWorkbookFromTree(book, *Tree, AutoSizeCols, WithId, ShadeGroups);
    }
    SaveWorkbookShowingErrors(book, name);
}
