// The input-data window's grid pinned: the texts every row shows, the sums of the group and
// totals rows and the order after header sorts, over a small fixture and over generated rows
// (digests taken from the grid as it was before its cells and number texts were made faster),
// and the number text of a cell against the locale's fifteen-digit form over a table of values.
#include "InputTableRows.h"
#include "calc/SourceDat.h"
#include "calc/VLTables.h"
#include "calc/VLTablesGrid.h"
#include "platform/ClientDataSet.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <gtest/gtest.h>

namespace {

struct InputGridPin : ::testing::Test
{
    QLocale savedLocale;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(savedLocale); }
};

// Eight columns of the seven kinds; the second float shows its value in thousandths.
TColsArr PinColumns()
{
    struct C
    {
        const char *cap, *field;
        TFType type;
        double koef;
    };
    const C cols[] = {{"Наименование", "Cod", TFType::tpString, 1},  {"Длина, м", "Dlina", TFType::tpFloat, 1},
                      {"Нагрузка", "Nagr", TFType::tpFloat, 0.001},  {"Люков", "KolLukov", TFType::tpInt, 1},
                      {"Дренаж", "Drenazh", TFType::tpArrStr, 1},   {"Тип", "IdType", TFType::tpLink, 1},
                      {"Рабочая", "IsWork", TFType::tpBool, 1},     {"Ремонт", "DataRem", TFType::tpDate, 1}};
    TColsArr out;
    for (const C &c : cols) {
        TColCapField f = InputColumn(c.cap, c.field, c.type, out.isEmpty());
        f.Koef = c.koef;
        f.IsSumm = c.type == TFType::tpFloat || c.type == TFType::tpInt;
        out << f;
    }
    return out;
}

// The rows of one group as the server sends them; Value(g, i, col) gives the float columns.
template <class FloatOf>
void PinGroupRows(int g, int count, const TColsArr &cols, TClientDataSet &ds, FloatOf Value)
{
    const QVector<vlproto::FieldDef> defs = InputRowFields(cols);
    QVector<vlproto::Row> rows;
    for (int i = 0; i < count; ++i) {
        const int id = g * 1000 + i + 1;
        vlproto::Row r{id, id, g + 1, 3};
        for (int col = 0; col < cols.size(); ++col) {
            switch (cols[col].fType) {
            case TFType::tpString: r << QStringLiteral("ТК-%1").arg((id * 7919) % 1009); break;
            case TFType::tpFloat: r << Value(g, i, col); break;
            case TFType::tpInt: r << (id * 31) % 13 - 4; break;
            case TFType::tpBool: r << bool(id % 2); break;
            case TFType::tpDate: r << QDateTime(QDate(2000 + id % 20, 1 + id % 12, 1 + id % 28), QTime(id % 3 == 0 ? 0 : id % 24, 0)); break;
            case TFType::tpArrStr: r << id % 4; break; // 3 lies outside the list
            case TFType::tpLink: r << id % 50 << QStringLiteral("Справочник %1").arg((id * 13) % 50); break;
            }
        }
        rows << r;
    }
    ds.CreateDataSet(defs, rows);
}

struct TPinForm
{
    TSourceDatForm form;
    TClientDataSet ds;
    // Filtered (every record passes) the datasets' records cannot be kept: every row is made.
    template <class FloatOf>
    TPinForm(int groups, int perGroup, FloatOf Value, bool Filtered = false)
    {
        form.ColArray = PinColumns();
        SetGridColumns(*form.IshVST, form.ColArray);
        form.FillRows(
            [groups](TIstsList &list) {
                for (int g = 0; g < groups; ++g)
                    list.append({g + 1, QStringLiteral("Контур %1").arg(g + 1)});
            },
            [&](const TIstokRec &e, TClientDataSet &d) {
                PinGroupRows(e.Id - 1, perGroup, form.ColArray, d, Value);
                if (Filtered) {
                    d.SetFilter(QStringLiteral("Id>0"));
                    d.SetFiltered(true);
                }
            },
            ds);
    }
    // Every row's texts in the grid's order, one line a row.
    QStringList Lines() const
    {
        QStringList out;
        for (TTreeNode *n : form.IshVST->Nodes()) {
            QStringList line;
            for (int c = 0; c < form.ColArray.size(); ++c)
                line << form.IshVST->Text(n, c);
            out << line.join(u'|');
        }
        return out;
    }
    std::string Digest() const { return QCryptographicHash::hash(Lines().join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex().toStdString(); }
};

TEST_F(InputGridPin, ASmallTableShowsItsTextsSumsAndOrder)
{
    const double values[] = {1.5, -0.25, 1.0 / 3, 1234567.125, 0.0001, 2.5e-7};
    TPinForm f(2, 3, [&](int g, int i, int col) { return values[(g * 3 + i + col) % 6] * (col == 2 ? 1000 : 1); });
    const QStringList expected{
        "Контур 1|1234567,20833333|1234567,45843333|5||||",
        "ТК-550|1234567,125|0,0001|-2|3|Справочник 39|+|04.04.2003",
        "ТК-703|0,333333333333333|1234567,125|6|работает|Справочник 26||03.03.2002 02:00:00",
        "ТК-856|-0,25|0,333333333333333|1|отсутствует|Справочник 13|+|02.02.2001 01:00:00",
        "Контур 2|1,50010025|1,25000025|3||||",
        "ТК-215|0,0001|2,5E-07|-4|отсутствует|Справочник 13|+|22.06.2001 17:00:00",
        "ТК-62|2,5E-07|1,5|1|работает|Справочник 26||23.07.2002",
        "ТК-918|1,5|-0,25|6|3|Справочник 39|+|24.08.2003 19:00:00",
        "ИТОГО:|1234568,70843358|1234568,70843358|8||||",
    };
    EXPECT_EQ(f.Lines(), expected) << f.Lines().join(u'\n').toStdString();
}

TEST_F(InputGridPin, GeneratedRowsShowTheSameTextsSumsAndOrderAsBefore)
{
    // Values of many magnitudes and signs, repeating thirds, halves at the sixteenth digit.
    TPinForm f(12, 150, [](int g, int i, int col) {
        const int id = g * 1000 + i + 1;
        switch ((id + col) % 6) {
        case 0: return double(id % 997) * 0.25;
        case 1: return -double(id) / 7.0;
        case 2: return double(id) * 1e9 + 0.5;
        case 3: return double(id) * 1e-6 / 3.0;
        case 4: return 300165464055718.5 + double(id % 3);
        default: return std::ldexp(double(id), id % 60 - 30);
        }
    });
    EXPECT_EQ(ElementRowCount(*f.form.IshVST), 1800);
    const std::string filled = f.Digest();
    f.form.SortGrid(1, Qt::AscendingOrder);
    const std::string byLength = f.Digest();
    f.form.SortGrid(2, Qt::DescendingOrder);
    const std::string byLoad = f.Digest();
    f.form.SortGrid(0, Qt::DescendingOrder);
    const std::string byName = f.Digest();
    f.form.SortGrid(5, Qt::AscendingOrder);
    const std::string byLink = f.Digest();
    EXPECT_EQ(f.Lines().last().section(u'|', 0, 0), QStringLiteral("ИТОГО:"));
    EXPECT_EQ(filled, "ccc88804f40610765d0605e39cefb52858f3c465");
    EXPECT_EQ(byLength, "4f920ffbf46c9449f942386960ae31adce2083c3");
    EXPECT_EQ(byLoad, "7177f6c6185dbc77d3e21df62b5bb0f588376c51");
    EXPECT_EQ(byName, "5194f2e1ebdd2cde5cc63afa390c562e8ee1f5c1");
    EXPECT_EQ(byLink, "246295ffcb35b6ee22da2fe9214da3a7b48f6533");
}

// The same rows filled twice: from datasets whose records the rows keep (cells made when first
// used) and from filtered ones, whose rows get every cell at the fill as before.
struct TKeptAndMadeForms
{
    TPinForm kept, made;
    template <class FloatOf>
    TKeptAndMadeForms(int groups, int perGroup, FloatOf Value) : kept(groups, perGroup, Value, false), made(groups, perGroup, Value, true)
    {
    }
    // The rows' ids in the grid's order.
    static QVector<int> Order(const TPinForm &f)
    {
        QVector<int> out;
        for (TTreeNode *node : f.form.IshVST->Nodes())
            if (const TIshNode *r = TIshTree::Row(node))
                out << (r->isKont ? -r->ParId : r->ElemId);
        return out;
    }
    // Rows whose cells are made, element rows only.
    static int MadeRows(const TPinForm &f)
    {
        int n = 0;
        for (TTreeNode *node : f.form.IshVST->Nodes())
            if (const TIshNode *r = TIshTree::Row(node); r && !r->isKont && r->Values.IsMade())
                ++n;
        return n;
    }
};

double SpreadValue(int g, int i, int col)
{
    const int id = g * 1000 + i + 1;
    switch ((id + col) % 4) {
    case 0: return double(id % 997) * 0.25;
    case 1: return -double(id) / 7.0;
    case 2: return double(id) * 1e-6 / 3.0;
    default: return 300165464055718.5 + double(id % 3);
    }
}

TEST_F(InputGridPin, RowsKeptInTheirRecordsShowTheSameTextsSumsAndOrdersAsMadeRows)
{
    TKeptAndMadeForms f(5, 40, SpreadValue);
    // only the first row of each contour is made at the fill (its cells' rights are worked out)
    EXPECT_EQ(TKeptAndMadeForms::MadeRows(f.kept), 5);
    EXPECT_EQ(TKeptAndMadeForms::MadeRows(f.made), 200);
    // every column of the seven kinds sorted both ways, the totals row last
    struct Case
    {
        int column;
        Qt::SortOrder order;
    };
    const Case cases[] = {{0, Qt::AscendingOrder},  {1, Qt::DescendingOrder}, {2, Qt::AscendingOrder}, {3, Qt::DescendingOrder},
                          {4, Qt::AscendingOrder},  {5, Qt::DescendingOrder}, {6, Qt::AscendingOrder}, {7, Qt::DescendingOrder},
                          {5, Qt::AscendingOrder},  {0, Qt::DescendingOrder}};
    for (const Case &c : cases) {
        f.kept.form.SortGrid(c.column, c.order);
        f.made.form.SortGrid(c.column, c.order);
        // sorting makes no row's cells
        EXPECT_EQ(TKeptAndMadeForms::MadeRows(f.kept), 5) << "column " << c.column;
        ASSERT_EQ(TKeptAndMadeForms::Order(f.kept), TKeptAndMadeForms::Order(f.made)) << "column " << c.column << " order " << int(c.order);
    }
    // the texts read (as the grid paints them) make the rows' cells: the same texts and sums
    EXPECT_EQ(f.kept.Lines(), f.made.Lines());
    EXPECT_EQ(TKeptAndMadeForms::MadeRows(f.kept), 200);
    EXPECT_EQ(f.kept.Lines().last().section(u'|', 0, 0), QStringLiteral("ИТОГО:"));
}

TEST_F(InputGridPin, EditsOfKeptRowsShowAndSumAsEditsOfMadeRows)
{
    TKeptAndMadeForms f(3, 30, SpreadValue);
    // an edited cell per kind in a row whose cells wait, its sums made again, then sorted by it
    struct Case
    {
        int row, column;
        const char *text;
    };
    const Case cases[] = {{7, 1, "12,5"}, {40, 2, "-3"}, {61, 3, "42"}, {15, 0, "ПНС-2B"}, {70, 4, "1"}, {33, 6, "+"}, {52, 7, "05.06.2021"}};
    for (const Case &c : cases) {
        for (TPinForm *form : {&f.kept, &f.made}) {
            QVector<TTreeNode *> elements;
            for (TTreeNode *n : form->form.IshVST->Nodes())
                if (const TIshNode *r = TIshTree::Row(n); r && !r->isKont)
                    elements << n;
            ASSERT_GT(elements.size(), c.row);
            TIshNode &row = *TIshTree::Row(elements[c.row]);
            TIshValue &cell = *row.Values[size_t(c.column)];
            const QString text = QString::fromUtf8(c.text);
            cell.FromString(text, form->form.ColArray[c.column], text);
            CalcColumnSumm(c.column, *form->form.IshVST, form->form.ColArray[c.column]);
            form->form.SortGrid(c.column, Qt::AscendingOrder);
        }
        ASSERT_EQ(f.kept.Lines(), f.made.Lines()) << "column " << c.column;
    }
}

// The form the number texts had: the locale's 'g' form of fifteen digits without grouping.
QString LocaleFifteenDigits(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'g', 15);
}

TEST_F(InputGridPin, NumberTextsEqualTheLocalesFifteenDigitForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double table[] = {0.0, -0.0, 1, -1, 0.5, 0.1, 0.2 + 0.1, 1.0 / 3, -2.0 / 3, 10, 100, 1e5, 1e6, 1.2e6, 123456789012345.0,
                            999999999999999.0, 999999999999999.5, 1e15, 1e15 + 2, 1.5e15, 1234567890123456.0, 1e16, 1e21, 1e300,
                            0.001, 0.0001, 0.00012, 0.000099999999999999991, 1e-5, 1.2345e-5, 1e-300, 5e-324, 2.2250738585072014e-308,
                            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 300165464055718.5,
                            -686408524968520.5, 25485588494210.25, 0.1234567890123455, 2.675, 1.005, 0.15, 1234.5678, -0.0001,
                            inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    const QLocale locales[] = {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::Arabic, QLocale::Egypt)};
    for (const QLocale &l : locales) {
        QLocale::setDefault(l);
        for (double v : table)
            EXPECT_EQ(IshFloatToStr(v), LocaleFifteenDigits(v)) << l.name().toStdString() << ' ' << v;
    }
    // Random doubles of every magnitude, whole numbers, and numbers of a few decimals.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::mt19937_64 rng(20261216);
    int failed = 0;
    for (int i = 0; i < 300000 && failed < 5; ++i) {
        const quint64 x = rng();
        double v;
        switch (i % 4) {
        case 0: std::memcpy(&v, &x, sizeof v); break;
        case 1: v = double(qint64(x % 2000000) - 1000000) / double(1 << (x % 12)); break;
        case 2: v = double(x % 100000000) * std::pow(10.0, int(x % 40) - 20); break;
        default: v = double(qint64(x % 100000) - 50000) / 100.0; break;
        }
        if (IshFloatToStr(v) != LocaleFifteenDigits(v)) {
            ++failed;
            ADD_FAILURE() << "value " << v << ": " << IshFloatToStr(v).toStdString() << " vs " << LocaleFifteenDigits(v).toStdString();
        }
    }
}

} // namespace
