// "Выделяемые элементы": the marked types, the contour switch, and the three selections.
#include "SchemWindowTestKit.h"
#include "schematic/SelObj.h"
#include <QCheckBox>
#include <QListWidget>

namespace {

// Two elements of different types in different contours, A in 5 and B in 6, with every type
// marked. The marks and the contour switch are program-wide, so they are saved before each test
// and put back after it.
struct SelObjFixture : SchemWindowFixture
{
    void SetUp() override
    {
        SchemWindowFixture::SetUp();
        // Copied before the loop below marks every row; later, the original marks would be lost.
        fRows = SelObjects;
        fInKontur = SelectInKonturOnly;
        for (TSelObjects &r : SelObjects)
            r.IsSelected = true;
        A = Make(obTKam, 1, 10, 10);
        B = Make(obUsel, 2, 30, 10);
        A->SetIdKontur(5);
        B->SetIdKontur(6);
    }
    void TearDown() override
    {
        SelObjects = fRows;
        SelectInKonturOnly = fInKontur;
        SchemWindowFixture::TearDown();
    }
    int Row(TObjType t) const
    {
        // Only the index is wanted here; the returned value, which the tests read as the type's
        // mark, is dropped.
        int i = 0;
        GetSelObjectsRow(t, &i);
        return i;
    }
    TSchemObject *A = nullptr;
    TSchemObject *B = nullptr;
    QVector<TSelObjects> fRows;
    bool fInKontur = false;
};

using SelObjDialog = SelObjFixture;

} // namespace

TEST_F(SelObjDialog, UncheckingOneTypeUnselectsItsElementsAndUncheckingAllUnselectsNothing)
{
    TSelObjForm f;
    f.FormShow();
    // Rows of the list and of SelObjects are addressed by the same index below, so a differing
    // count must stop the test.
    ASSERT_EQ(f.SelObjCLB->count(), SelObjects.size());
    A->SetIsSelected(true);
    B->SetIsSelected(true);
    // No handler is called: changing the item's check state must alone update the mark and
    // unselect A.
    f.SelObjCLB->item(Row(obTKam))->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(SelObjects[Row(obTKam)].IsSelected);
    EXPECT_FALSE(A->IsSelected());
    EXPECT_TRUE(B->IsSelected());
    f.UnCheckAllSBClick();
    EXPECT_FALSE(GetSelObjectsRow(obUsel));
    EXPECT_TRUE(B->IsSelected()) << "unchecking all leaves the selection";
    f.CheckAllSBClick();
    EXPECT_TRUE(GetSelObjectsRow(obTKam));
}

TEST_F(SelObjDialog, TheSelectionsKeepToTheMarkedTypesAndNeedTheirContourOrLayer)
{
    struct Case
    {
        const char *Button;
        int Kontur;
        bool TKamMarked;
        bool A, B;
    } cases[] = {
        {"Контур", 5, true, true, false},
        {"Контур", 0, true, false, false}, // outside every contour: only cleared
        {"Контур", 5, false, false, false},
        {"Все", 5, true, false, false},    // no active layer: only cleared
    };
    for (const Case &c : cases) {
        TSelObjForm f;
        f.FormShow();
        // Set after the form is filled and past its list, so the buttons have to go by the
        // program-wide marks.
        SelObjects[Row(obTKam)].IsSelected = c.TKamMarked;
        Man().ActiveKontur.Id = c.Kontur;
        // Selected beforehand, so that finding B unselected proves the button cleared the old
        // selection.
        B->SetIsSelected(true);
        if (QString::fromUtf8(c.Button) == QStringLiteral("Контур"))
            f.SelKonturBtnClick();
        else
            f.SelectAllBtnClick();
        EXPECT_EQ(A->IsSelected(), c.A) << c.Button << " " << c.Kontur << " " << c.TKamMarked;
        EXPECT_EQ(B->IsSelected(), c.B) << c.Button << " " << c.Kontur << " " << c.TKamMarked;
        A->SetIsSelected(false);
    }
}

TEST_F(SelObjDialog, TheContourSwitchShowsAndSetsTheProgramWideValue)
{
    SelectInKonturOnly = true;
    TSelObjForm f;
    f.FormShow();
    EXPECT_TRUE(f.CurKontCB->isChecked());
    f.CurKontCB->setChecked(false);
    // In Qt setChecked does not emit clicked, so the handler is called by hand.
    f.CurKontCBClick();
    EXPECT_FALSE(SelectInKonturOnly);
    // the rectangle keeps to the active contour when it is set
    SelectInKonturOnly = true;
    // The rectangle covers both A at (10, 10) and B at (30, 10); only the contour can keep A out.
    Man().ActiveKontur.Id = 6;
    Man().MakeObjSelection({0, 0}, {50, 50});
    EXPECT_FALSE(A->IsSelected());
    EXPECT_TRUE(B->IsSelected());
}
