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

// Moving the cursor while a record is being edited posts that record first.
TEST(ClientDataSet, CursorMovesDuringAnEditPostTheEditedRecord)
{
    const struct { const char *name; std::function<void(TClientDataSet &)> move; QStringList visible; } cases[] = {
        {"First", [](TClientDataSet &ds) { ds.First(); }, {"один", "изменён"}},
        {"SetFilter", [](TClientDataSet &ds) { ds.SetFilter(QStringLiteral("Id <> 3")); }, {"один", "изменён"}},
        {"filter hides all", [](TClientDataSet &ds) { ds.SetFilter(QStringLiteral("Id > 100")); }, {}},
        {"SetFiltered", [](TClientDataSet &ds) { ds.SetFiltered(true); }, {"один", "изменён"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds(QStringLiteral("cds"));
        ds.SetFilter(QStringLiteral("Id < 3"));
        Fill(ds);
        ds.SetFiltered(std::string(c.name) != "SetFiltered");
        ASSERT_TRUE(ds.Locate("Id", 2));
        ds.Edit();
        ds.FieldByName("Caption").SetAsString(QStringLiteral("изменён"));
        c.move(ds);
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ds.ChangeCount(), 1);
        EXPECT_EQ(Captions(ds), c.visible);
        ds.SetFiltered(false);
        EXPECT_EQ(Captions(ds), (QStringList{"один", "изменён", "три"}));
    }
}

// An edited record stays visible until the filter is applied again; deleting another record
// must not drop it and move the cursor past the next one.
TEST(ClientDataSet, DeleteUnderAFilterMovesToTheNextRecord)
{
    TClientDataSet ds(QStringLiteral("cds"));
    ds.SetFilter(QStringLiteral("Id < 10"));
    ds.SetFiltered(true);
    Fill(ds);
    ds.First();
    ds.Edit();
    ds.FieldByName("Id").SetAsInteger(11);
    ds.Post();
    ds.Next();
    ASSERT_EQ(ds.FieldByName("Caption").AsString(), QStringLiteral("два"));
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("Caption").AsString(), QStringLiteral("три"));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(Captions(ds), (QStringList{"один", "три"}));
}

// Deleting the last record leaves an empty dataset with both ends reached.
TEST(ClientDataSet, DeletingEveryRecordSetsBofAndEof)
{
    TClientDataSet ds(QStringLiteral("cds"));
    Fill(ds);
    ds.Last();
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 0);
}

// The records handed to another dataset keep their numbers and values; a dataset whose visible
// records differ from its stored ones keeps them and raises.
TEST(ClientDataSet, RecordsMoveToAnotherDatasetOnlyAsTheyAreStored)
{
    TClientDataSet from, into;
    Fill(from);
    from.Next();
    ASSERT_TRUE(from.RecordsMovable());
    from.MoveRecordsTo(into);
    EXPECT_FALSE(from.Active());
    EXPECT_EQ(into.RecordCount(), 3);
    EXPECT_EQ(into.RecNo(), 1);
    into.SetRecNo(3);
    EXPECT_EQ(into.FieldByName("Id").AsInteger(), 3);
    EXPECT_EQ(Captions(into), (QStringList{"один", "два", "три"}));

    const struct { const char *name; std::function<void(TClientDataSet &)> change; } cases[] = {
        {"filtered", [](TClientDataSet &ds) { ds.SetFilter(QStringLiteral("Id > 1")); ds.SetFiltered(true); }},
        {"edited", [](TClientDataSet &ds) { ds.Edit(); ds.FieldByName("Caption").SetAsString(QStringLiteral("иной")); ds.Post(); }},
        {"deleted", [](TClientDataSet &ds) { ds.Delete(); }},
        {"closed", [](TClientDataSet &ds) { ds.Close(); }},
    };
    for (const auto &c : cases) {
        TClientDataSet ds, other;
        Fill(ds);
        c.change(ds);
        EXPECT_FALSE(ds.RecordsMovable()) << c.name;
        EXPECT_THROW(ds.MoveRecordsTo(other), EDatabaseError) << c.name;
        EXPECT_FALSE(other.Active()) << c.name;
    }
}
