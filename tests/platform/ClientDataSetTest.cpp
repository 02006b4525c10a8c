// The client dataset over rows held in memory: filters and edits that move the cursor.
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

using vlproto::FieldDef;
using vlproto::FieldType;

namespace {

void Fill(TClientDataSet &ds)
{
    ds.CreateDataSet({{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("Caption"), FieldType::String}},
                     {{1, QStringLiteral("один")}, {2, QStringLiteral("два")}, {3, QStringLiteral("три")}});
}

QStringList Captions(TClientDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("Caption").AsString();
    return out;
}

} // namespace

TEST(ClientDataSet, CreateDataSetKeepsTheActiveFilter)
{
    TClientDataSet ds(QStringLiteral("cds"));
    ds.SetFilter(QStringLiteral("Id > 1"));
    ds.SetFiltered(true);
    Fill(ds);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(Captions(ds), (QStringList{"два", "три"}));
}
