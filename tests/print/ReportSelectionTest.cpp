// The report template's commands from the structure tree, the pop-up menus and the alignment bar:
// deleting with the band question, the group from several nodes, moves within a band, group
// alignment and text styles over the selection.
#include "PrintTestKit.h"
#include "../common/UserTalk.h"
#include "print/report/VLReportTextObject.h"

namespace {

class ReportSelectionTest : public ::testing::Test
{
protected:
    ReportSelectionTest() : pin(96), rs(&owner) {}
    void SetUp() override
    {
        band = static_cast<TReportDetailBand *>(rs.CreateBand(rbtDetail));
        for (int i = 0; i < 3; ++i) {
            texts[i] = static_cast<TReportTextObject *>(band->CreateObject(rbotText, {10.0 * i, 5.0 * i}, {10.0 * i + 20 + i, 5.0 * i + 8}));
            texts[i]->SetCaption(QStringLiteral("t%1").arg(i));
        }
        rs.SetActiveObject(nullptr);
    }
    QString Order() const
    {
        QString s;
        for (int i = 0; i < band->Count(); ++i)
            s += band->GetObject(i)->GetCaption();
        return s;
    }
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TUserTalk talk;
    TReportDetailBand *band = nullptr;
    TReportTextObject *texts[3] = {};
};

TEST_F(ReportSelectionTest, DeletingAsksOnlyAboutABand)
{
    // One object: gone without a question, the tree refilled.
    rs.DoActiveObject(texts[0]);
    const int fills = owner.StructFills;
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(band->Count(), 2);
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_GT(owner.StructFills, fills);
    // The group of the rest.
    rs.SetGroupFromStructure({band, texts[1], texts[2]});
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_EQ(rs.Group.Count(), 2) << "the band is skipped";
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(band->Count(), 0);
    EXPECT_EQ(rs.Group.Count(), 0);
    // The band: asked; "Нет" keeps it, "Да" deletes it.
    talk.Answers = {false, true};
    rs.DoActiveObject(band);
    EXPECT_FALSE(rs.DeleteObject());
    EXPECT_EQ(rs.bandsCount(), 1);
    EXPECT_TRUE(rs.DeleteObject());
    EXPECT_EQ(rs.bandsCount(), 0);
    EXPECT_EQ(talk.Questions, QStringList(2, QStringLiteral("Удаление текущей полосы. Продолжить?")));
    // Nothing selected: nothing to delete.
    EXPECT_FALSE(rs.DeleteObject());
}

TEST_F(ReportSelectionTest, MovesWithinTheBandFollowTheDocumentOrder)
{
    struct Step
    {
        int active;
        bool (TReportShablon::*op)();
        bool result;
        const char *after;
    };
    const Step steps[] = {
        {0, &TReportShablon::DownStructure, false, "t0t1t2"},
        {0, &TReportShablon::UpStructure, true, "t1t0t2"},
        {2, &TReportShablon::DoFirstStructure, true, "t2t1t0"},
        {2, &TReportShablon::DoLastStructure, true, "t1t0t2"},
        {2, &TReportShablon::UpStructure, false, "t1t0t2"},
    };
    for (const Step &s : steps) {
        rs.DoActiveObject(texts[s.active]);
        const int fills = owner.StructFills;
        EXPECT_EQ((rs.*s.op)(), s.result) << s.after;
        EXPECT_EQ(Order(), QString::fromLatin1(s.after));
        EXPECT_EQ(owner.StructFills, fills) << "the tree moves its own nodes";
    }
    // The menu's forms refill the tree when something moved.
    rs.DoActiveObject(texts[0]);
    const int fills = owner.StructFills;
    EXPECT_TRUE(rs.DownObject());
    EXPECT_GT(owner.StructFills, fills);
}

TEST_F(ReportSelectionTest, GroupAlignmentTakesTheFirstMemberAsReference)
{
    // One member: nothing moves.
    rs.SetGroupFromStructure({texts[1]});
    const TRealRect before = texts[1]->Rect;
    rs.AlignGroup(vlgaLeft);
    EXPECT_EQ(texts[1]->Rect.Left, before.Left);

    rs.SetGroupFromStructure({texts[2], texts[0], texts[1]});
    rs.AlignGroup(vlgaLeft);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->Rect.Left, texts[2]->Rect.Left);
    rs.AlignGroup(vlgaWidth);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->GetWidth(), texts[2]->GetWidth());
    rs.AlignGroup(vlgaHorz);
    for (TReportTextObject *t : texts)
        EXPECT_DOUBLE_EQ(t->Rect.Top + t->Rect.Bottom, texts[2]->Rect.Top + texts[2]->Rect.Bottom);

    // A style over the group reaches every text, in one repaint.
    const int repaints = owner.Repaints;
    rs.UpdateTextObjects([](TReportTextObject &t) { t.SetIsBold(true); });
    for (TReportTextObject *t : texts)
        EXPECT_TRUE(t->IsBold());
    EXPECT_EQ(owner.Repaints, repaints + 1);
}

} // namespace
