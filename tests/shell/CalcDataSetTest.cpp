// Formulas of a dataset's records evaluated by the calculator, the dataset returning to its record.
#include "shell/CalcDataSet.h"

#include "formula/Calculator.h"
#include "platform/ClientDataSet.h"

#include <gtest/gtest.h>

using vlproto::FieldType;

namespace {

// Each formula becomes one record whose Result starts as a null string, so a record the
// calculation never reached can be told from one that got a value.
void Fill(TClientDataSet &ds, const QStringList &formulas)
{
    QVector<vlproto::Row> rows;
    for (const QString &f : formulas)
        rows.push_back({f, QString()});
    ds.CreateDataSet({{QStringLiteral("Formula"), FieldType::String}, {QStringLiteral("Result"), FieldType::String}},
                     rows);
}

// Walks from the first record to Eof and so moves the cursor. Tests must check RecNo before
// calling this.
QStringList Results(TClientDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QStringLiteral("Result")).AsString();
    return out;
}

} // namespace

TEST(CalcDataSet, EveryRecordGetsItsValueAndTheCursorReturns)
{
    formula::TCalculator c;
    TClientDataSet ds(QStringLiteral("cds"));
    Fill(ds, {QStringLiteral("1+1"), QStringLiteral("Sqrt 16"), QStringLiteral("7 div 2")});
    // Record 2 of 3 is neither where a full pass starts nor where it ends, so RecNo can be 2
    // afterwards only if the cursor was put back.
    ds.SetRecNo(2);
    ASSERT_TRUE(CalcDataSet(c, ds, QStringLiteral("Formula"), QStringLiteral("Result")));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Results(ds), (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
}

TEST(CalcDataSet, AFailingFormulaLeavesTheCursorWhereItWas)
{
    formula::TCalculator c;
    TClientDataSet ds(QStringLiteral("cds"));
    Fill(ds, {QStringLiteral("2*3"), QStringLiteral("1 +"), QStringLiteral("5")});
    ds.SetRecNo(3);
    EXPECT_THROW(CalcDataSet(c, ds, QStringLiteral("Formula"), QStringLiteral("Result")), formula::Exception);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    // Values stored before the failure stay: record 1 holds 6, "1 +" throws in record 2, and
    // record 3 is not reached although its formula is valid.
    EXPECT_EQ(Results(ds), (QStringList{QStringLiteral("6"), QString(), QString()}));
}

TEST(CalcDataSet, NothingRunsWithoutARecordOrWhileThreadsRun)
{
    formula::TCalculator c;
    TClientDataSet closed(QStringLiteral("closed"));
    EXPECT_FALSE(CalcDataSet(c, closed, QStringLiteral("Formula"), QStringLiteral("Result")));
    TClientDataSet empty(QStringLiteral("empty"));
    Fill(empty, {});
    EXPECT_FALSE(CalcDataSet(c, empty, QStringLiteral("Formula"), QStringLiteral("Result")));

    TClientDataSet ds(QStringLiteral("cds"));
    Fill(ds, {QStringLiteral("1")});
    // The dataset is ready here, so the refusal comes from the open BeginUpdate alone. The same
    // call succeeds once EndUpdate has closed it.
    c.Thread()->BeginUpdate();
    EXPECT_FALSE(CalcDataSet(c, ds, QStringLiteral("Formula"), QStringLiteral("Result")));
    c.Thread()->EndUpdate();
    EXPECT_TRUE(CalcDataSet(c, ds, QStringLiteral("Formula"), QStringLiteral("Result")));
}
