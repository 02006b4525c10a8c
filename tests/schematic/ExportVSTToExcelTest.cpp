/*
 * Checks the export of a tree grid to Excel step by step: one text turned into a cell, a whole
 * tree turned into a workbook, and the finished file read back from disk. FillTree() supplies the
 * same small tree to most of the tests. The full export asks for its file name through the global
 * AskExcelFileName, which TAnswerSaveDialog replaces for a scope, and its messages are collected
 * by TUserTalk. TLocaleScope switches the default locale, because the decimal mark must not change
 * the result.
 */
#include "UserTalk.h"
#include "WorkbookReadBack.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/dialogs/WaitForm.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The save dialog answers Name (recording that it was asked) for the length of a scope.
struct TAnswerSaveDialog
{
    int Asked = 0;
    explicit TAnswerSaveDialog(const QString &Name)
    {
        // The hook captures this object's address, so the object has to stay in place until its
        // destructor clears the hook.
        AskExcelFileName = [this, Name](QWidget *, const QString &Filter) {
            ++Asked;
            EXPECT_EQ(Filter, QStringLiteral("MS Excel |*.xls;*.xlsx"));
            return Name;
        };
    }
    // The hook becomes null and not what it was before, so two of these objects must not be
    // nested.
    ~TAnswerSaveDialog() { AskExcelFileName = nullptr; }
};

struct TLocaleScope
{
    // A default-constructed QLocale takes the current default, and members are initialised before
    // the constructor body, so this holds the locale from before the switch.
    QLocale Saved;
    explicit TLocaleScope(const QLocale &L) { QLocale::setDefault(L); }
    ~TLocaleScope() { QLocale::setDefault(Saved); }
};

// Two groups, one collapsed, a hidden column with a blank caption.
void FillTree(TTreeGrid &t)
{
    t.SetColumns({{QStringLiteral("Наименование")}, {QStringLiteral("Значение")}, {QString()}});
    t.setColumnHidden(2, true);
    auto row = [&](TTreeNode *parent, int id, const QString &a, const QString &b, const QString &c) {
        TTreeNode *n = t.AddChild(parent, id);
        t.SetValue(n, 0, a);
        t.SetValue(n, 1, b);
        t.SetValue(n, 2, c);
        return n;
    };
    TTreeNode *g1 = row(nullptr, 10, QStringLiteral("Группа 1"), QStringLiteral("12.5"), QStringLiteral("скрыто"));
    // The padding must not reach the sheet: the workbook test expects the bare word.
    row(g1, 11, QStringLiteral("  Точка  "), QStringLiteral("12,5"), QString());
    TTreeNode *g2 = row(nullptr, 20, QStringLiteral("Группа 2"), QStringLiteral("-3"), QString());
    row(g2, 21, QStringLiteral("abc12"), QStringLiteral("12.05.2020"), QStringLiteral("7"));
    t.SetExpanded(g1, true);
    // A walk over the visible rows alone would lose this group's child, which the export has to
    // keep.
    t.SetExpanded(g2, false);
}

TEST(ExportVSTToExcel, CellValueTakesEitherDecimalMark)
{
    struct Case
    {
        const char *Text;
        bool Number;
        double Value;
        // The text expected when Number is false; for numbers it is not looked at.
        const char *Kept;
    } cases[] = {
        {"12.5", true, 12.5, ""},   {"12,5", true, 12.5, ""},  {"-3", true, -3, ""},
        {" 7 ", true, 7, ""},       {"1e3", true, 1000, ""},   {"abc12", false, 0, "abc12"},
        {"12.05.2020", false, 0, "12.05.2020"}, {"12,5,1", false, 0, "12,5,1"}, {"-", false, 0, "-"},
        {"1 000", false, 0, "1 000"}, {"-inf", false, 0, "-inf"}, {"", false, 0, ""},
    };
    // One locale writes decimals with a comma, the other with a point; each text must give the
    // same cell under both.
    for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        TLocaleScope scope(l);
        for (const Case &c : cases) {
            TWorkbook b;
            // Column first, then row, as in the workbook's getters. The sheet read back in
            // FilesReadBack is keyed the other way, row first.
            SetExcelCellValue(b, 1, 2, QString::fromUtf8(c.Text));
            SCOPED_TRACE(QStringLiteral("%1 under %2").arg(QString::fromUtf8(c.Text), l.name()).toStdString());
            EXPECT_EQ(b.IsNumber(1, 2), c.Number);
            if (c.Number)
                EXPECT_DOUBLE_EQ(b.Number(1, 2), c.Value);
            else
                EXPECT_EQ(b.Text(1, 2), QString::fromUtf8(c.Kept));
        }
    }
}

TEST(ExportVSTToExcel, WorkbookOfATree)
{
    TTreeGrid t;
    FillTree(t);
    for (bool withId : {false, true}) {
        TWorkbook b;
        FillWorkbookFromTree(b, t, {0}, withId, true);
        SCOPED_TRACE(withId);
        // The header and four nodes; the id option adds a column, not a row.
        ASSERT_EQ(b.RowCount(), 5);
        EXPECT_EQ(b.ColCount(), withId ? 4 : 3);
        EXPECT_EQ(b.Text(0, 0), QStringLiteral("Наименование"));
        EXPECT_EQ(b.Text(2, 0), QString());
        EXPECT_EQ(b.Text(3, 0), withId ? QStringLiteral("Идентификатор") : QString());
        EXPECT_TRUE(b.RowStyle(0).Bold);
        EXPECT_TRUE(b.RowStyle(0).Wrap);
        // Depth first, the collapsed group's child in place, hidden column included.
        const QStringList names{QStringLiteral("Группа 1"), QStringLiteral("Точка"), QStringLiteral("Группа 2"), QStringLiteral("abc12")};
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(b.Text(0, r), names[r - 1]);
            // Rows 1 and 3 are the two top-level groups, which the level list {0} shades; their
            // children stay unfilled.
            EXPECT_EQ(b.RowStyle(r).HasFill, r == 1 || r == 3) << r;
            EXPECT_FALSE(b.RowStyle(r).Bold);
        }
        EXPECT_EQ(b.RowStyle(1).Fill, kExcelGroupShade);
        EXPECT_EQ(b.Text(2, 1), QStringLiteral("скрыто"));
        // Column 2 is hidden in the grid, yet its "7" still becomes a number.
        EXPECT_TRUE(b.IsNumber(2, 4));
        EXPECT_EQ(b.Text(1, 4), QStringLiteral("12.05.2020"));
        if (withId) {
            EXPECT_EQ(b.Text(3, 2), QStringLiteral("11"));
            EXPECT_FALSE(b.IsNumber(3, 2)); // the id is written as text
        }
    }
    TWorkbook plain;
    // With no levels listed and the last flag off, the workbook gets neither shading nor column
    // widths.
    FillWorkbookFromTree(plain, t, {}, false, false);
    EXPECT_FALSE(plain.RowStyle(1).HasFill);
    EXPECT_TRUE(plain.ColumnWidths().empty());
}

TEST(ExportVSTToExcel, EmptyTreeGivesTheHeaderOnly)
{
    TTreeGrid t;
    t.SetColumns({{QStringLiteral("А")}, {QStringLiteral("Б")}});
    TWorkbook b;
    FillWorkbookFromTree(b, t, {0}, true, true);
    EXPECT_EQ(b.RowCount(), 1);
    // The id caption follows the grid's own two columns, hence index 2.
    EXPECT_EQ(b.Text(2, 0), QStringLiteral("Идентификатор"));
}

// The whole export under both separators, each file read back.
TEST(ExportVSTToExcel, FilesReadBack)
{
    if (!HasSystemPythonModule("openpyxl") || !HasSystemPythonModule("xlrd"))
        GTEST_SKIP() << "python3-openpyxl or python3-xlrd is not installed";
    for (const QLocale &l : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        TLocaleScope scope(l);
        for (const char *typed : {"t.xlsx", "t.xls", "t"}) {
            // A new folder for each name, so a file from an earlier pass cannot be read by
            // mistake.
            QTemporaryDir dir;
            TTreeGrid t;
            FillTree(t);
            TAnswerSaveDialog dialog(dir.filePath(QString::fromLatin1(typed)));
            TUserTalk talk;
            ExportVSTToExcel(&t, {0}, true, true);
            EXPECT_EQ(dialog.Asked, 1);
            EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'\n').toStdString();
            QString written = dir.filePath(QString::fromLatin1(typed));
            // A name typed without an extension is saved as .xls: "t" becomes "t.xls". The test
            // also matches ".xlsx", which is kept.
            if (!written.contains(QLatin1String(".xls")))
                written += QStringLiteral(".xls");
            SCOPED_TRACE(written.toStdString() + " " + l.name().toStdString());
            QString error;
            const auto s = ReadBackWorkbook(written, &error);
            ASSERT_TRUE(s) << error.toStdString();
            EXPECT_EQ(s->value({0, 3}).Value, QVariant(QStringLiteral("Идентификатор")));
            EXPECT_TRUE(s->value({0, 0}).Bold);
            // "12.5" in row 1 and "12,5" in row 2 must both come back as the number 12.5.
            EXPECT_EQ(s->value({1, 1}).Value, QVariant(12.5));
            EXPECT_EQ(s->value({2, 1}).Value, QVariant(12.5));
            EXPECT_EQ(s->value({3, 1}).Value, QVariant(-3.0));
            EXPECT_EQ(s->value({4, 0}).Value, QVariant(QStringLiteral("abc12")));
            EXPECT_EQ(s->value({4, 1}).Value, QVariant(QStringLiteral("12.05.2020")));
            EXPECT_EQ(s->value({2, 3}).Value, QVariant(QStringLiteral("11")));
            for (int r = 1; r <= 4; ++r) {
                EXPECT_EQ(s->value({r, 0}).Fill, (r == 1 || r == 3) ? QStringLiteral("D3E2DD") : QString()) << r;
                EXPECT_FALSE(s->value({r, 0}).Bold) << r;
            }
        }
    }
}

TEST(ExportVSTToExcel, CancelWritesNothing)
{
    TTreeGrid t;
    FillTree(t);
    // An empty name is how the dialog reports a cancel.
    TAnswerSaveDialog dialog{QString()};
    TUserTalk talk;
    ExportVSTToExcel(&t, {0}, false, true);
    EXPECT_EQ(dialog.Asked, 1);
    EXPECT_TRUE(talk.Boxes.isEmpty());
    EXPECT_TRUE(WaitForm.isNull());
}

TEST(ExportVSTToExcel, WriteFailureIsToldAndLeavesNoFile)
{
    QTemporaryDir dir;
    // A folder already holding the chosen name makes the write fail.
    QDir(dir.path()).mkdir(QStringLiteral("busy.xlsx"));
    TTreeGrid t;
    FillTree(t);
    TAnswerSaveDialog dialog(dir.filePath(QStringLiteral("busy.xlsx")));
    TUserTalk talk;
    ExportVSTToExcel(&t, {0}, false, true);
    // Stops the test here on a wrong count, since the next line reads the first message.
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Не удалось записать файл «"))) << talk.Boxes[0].toStdString();
    EXPECT_TRUE(WaitForm.isNull() || !WaitForm->isVisible());
    // The filter leaves out the folder made above but includes hidden files, so a leftover
    // temporary file would fail the check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
