// The overhead and cable line section cards against the stand-in server: the ends, line, brand
// and lists loaded; attaching only on the server's 1, attaching all with nothing offered sending
// nothing, deleting from its own list; a brand the book lacks kept by an untouched save; the ends
// exchanged once stored with the drawing reversed, twice nothing reversed; an unloaded section
// without candidates or length message; spans in numeric order of length; the access below full
// level; the printouts read by pdftotext.
#include "CardKit.h"
#include "UserTalk.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/electric/EL_LineDat.h"
#include "model/EdgeObject.h"
#include "model/blob/GeomSQL.h"
#include "model/elements/ElectroLines.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBookBooks.h"
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Runs the section cards over a scheme loaded afresh for each test. A test opens a card with Open,
// works its widgets as a user would, then compares three places: the widgets, the server tables
// through Scalar, and the loaded elements in Man(). A change in one of them says nothing about the
// others, so a saving test has to look at the tables as well.
class ElectricLineCard : public CardFixture
{
protected:
    // The base fixture comes first, since the steps below and the queries in the tests rely on
    // what it sets up. The scheme is cleared before loading, so no elements of an earlier test
    // remain.
    void SetUp() override
    {
        CardFixture::SetUp();
        RegisterRefBooks();
        InstallElectroLineClasses();
        Man().ClearSchem();
        Man().LoadSchem(0);
        LogCalls({{"ElectroLines", 3}});
        // Reading the log also empties it. The result is dropped here so that a later Log() shows
        // just the calls made by the test itself.
        Log();
    }
    void TearDown() override
    {
        // A card that a test has already deleted leaves a null QPointer, and deleting null does
        // nothing, so no card is destroyed twice. The cards go before the base fixture is torn
        // down.
        for (QPointer<TEL_LineDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    // MIN(Id) makes the choice definite when several sections share a Tip. With none, the query
    // gives NULL and the result is 0.
    int Section(int Tip) { return Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {Tip}).toInt(); }
    // The card of the demo section of that kind, bound to its loaded element when there is one.
    TEL_LineDatForm *Open(const TElLineKind &K)
    {
        // Any kind other than the air line is looked up as Tip 311, so a third kind would need its
        // own branch here.
        const int id = Section(K.Type == obEL_AirLine ? 310 : 311);
        auto *card = new TEL_LineDatForm(nullptr, K);
        // Registered before Init, so TearDown also frees a card whose loading stops the test
        // early.
        fOwn << card;
        // Objects may return null, and Find may miss. Both cases lead to the Init by id, which is
        // how the tests reach a section that is not loaded.
        TSchemObjectsArr *arr = Man().Objects(K.Type);
        if (TSchemObject *e = arr ? arr->Find(id) : nullptr)
            card->Init(e);
        else
            card->Init(id, 1, 6, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), K.Type);
        return card;
    }
    static QStringList Items(const QListWidget *L)
    {
        QStringList out;
        for (int i = 0; i < L->count(); ++i)
            out << L->item(i)->text();
        return out;
    }
    static QStringList Items(const QComboBox *C)
    {
        QStringList out;
        for (int i = 0; i < C->count(); ++i)
            out << C->itemText(i);
        return out;
    }
    // Counts the rows in the table rather than the list items, so a test can tell a real
    // attachment from a mere change on screen. Inside this method the parameter hides the Section
    // method.
    int Attached(int Section, int Tip)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_UchElems WHERE IdObject = 1 AND IdUch = ? AND Tip = ?"), {Section, Tip}).toInt();
    }
    // Decodes the drawing from the Schem row, independent of the points held by the loaded
    // element.
    TRealPointsArr StoredPoints(int Id)
    {
        TRealPointsArr pts;
        ReadPolylineFromBytes(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {Id}).toByteArray(), pts);
        return pts;
    }
    // Compares point by point in order, with a tolerance of 1e-6 for each coordinate. Order
    // matters: (0,0),(1,0) against (1,0),(0,0) already differs by 1 at the first point, which is
    // what lets the exchange test notice a reversal.
    static bool Same(const TRealPointsArr &A, const TRealPointsArr &B)
    {
        if (A.size() != B.size())
            return false;
        for (size_t i = 0; i < A.size(); ++i)
            if (std::abs(A[i].X - B[i].X) > 1e-6 || std::abs(A[i].Y - B[i].Y) > 1e-6)
                return false;
        return true;
    }
    // QPointer, because a test may delete its card itself before TearDown.
    QList<QPointer<TEL_LineDatForm>> fOwn;
};

TEST_F(ElectricLineCard, LoadsTheEndsLineBrandListsAndSpans)
{
    TEL_LineDatForm *card = Open(AirLineKind());
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Участок воздушной линии"));
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("ТП-1"));
    EXPECT_EQ(card->Nodes->KuselEdit->text(), QStringLiteral("Оп-2"));
    EXPECT_EQ(card->LineEdit->text(), QStringLiteral("ВЛ-0,4 кВ Ф-1"));
    EXPECT_EQ(card->LineEdit->property("Tag").toInt(), 1);
    // Entry 0 is the "not set" one, so an index of 1 or more means the stored brand was found in
    // the book.
    EXPECT_GE(card->MarkaCBox->currentIndex(), 1);
    EXPECT_EQ(card->MarkaCBox->itemText(0), QStringLiteral("Не задано"));
    ASSERT_EQ(card->Lists.size(), 1);
    EXPECT_EQ(Items(card->Lists[0].LB), QStringList{QStringLiteral("Оп-1")});
    EXPECT_EQ(Items(card->Lists[0].CB), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")})) << "the poles at the ends";
    EXPECT_EQ(card->Lists[0].CB->currentIndex(), 0);
    ASSERT_NE(card->ProletsVST, nullptr);
    EXPECT_EQ(card->ProletsVST->TopCount(), 2);
    QStringList tabs;
    for (int i = 0; i < card->PageControl->count(); ++i)
        tabs << card->PageControl->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Параметры"), QStringLiteral("Опоры"), QStringLiteral("Пролеты"), QStringLiteral("Документация"),
                                 QStringLiteral("Пользовательские"), QStringLiteral("Уточнения")}));

    TEL_LineDatForm *kab = Open(KabLineKind());
    ASSERT_EQ(kab->Lists.size(), 2);
    EXPECT_EQ(Items(kab->Lists[0].LB), QStringList{QStringLiteral("М-1")});
    EXPECT_EQ(Items(kab->Lists[1].LB), QStringList{QStringLiteral("КК-1")});
    // The button pointer is null for such a list, so code going through Lists must check it before
    // use. The same holds for ProletsVST on the cable card.
    EXPECT_EQ(kab->Lists[1].AddAllBtn, nullptr) << "ducts have no add-all";
    EXPECT_EQ(kab->ProletsVST, nullptr);
}

TEST_F(ElectricLineCard, ListsChangeOnlyWhatTheServerDid)
{
    TUserTalk talk;
    TEL_LineDatForm *card = Open(AirLineKind());
    const int air = Section(310);
    // A reference into the card's own Lists, valid only while the card lives and Lists is not
    // resized.
    TEL_LineDatForm::TListTab &poles = card->Lists[0];
    // Оп-1 is attached already: the server answers 0 and the list stays.
    poles.CB->setCurrentIndex(0);
    QTest::mouseClick(poles.AddBtn, Qt::LeftButton);
    EXPECT_EQ(Items(poles.LB), QStringList{QStringLiteral("Оп-1")});
    poles.CB->setCurrentIndex(1);
    QTest::mouseClick(poles.AddBtn, Qt::LeftButton);
    EXPECT_EQ(Items(poles.LB), (QStringList{QStringLiteral("Оп-1"), QStringLiteral("Оп-2")}));
    // The list shows two poles and the table holds two rows, so the screen and the server agree.
    EXPECT_EQ(Attached(air, 303), 2);
    // Nothing offered: attaching all asks and sends nothing.
    Log();
    poles.CB->clear();
    QTest::mouseClick(poles.AddAllBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Добавить все опоры из списка. Продолжить?")});
    EXPECT_TRUE(Log().isEmpty());
    // Open of an element that is not loaded does nothing.
    Man().Objects(obEL_Opora)->Del(Man().Objects(obEL_Opora)->Find(ElemId("Оп-2")));
    // Row 1 is Оп-2, the pole just taken out of the loaded elements.
    poles.LB->setCurrentRow(1);
    QTest::mouseClick(poles.OpenBtn, Qt::LeftButton);
    // The one passport counted is the section card itself.
    EXPECT_EQ(Man().PassportsCount(), 1);

    // The duct deleted from its own list, the coupling list untouched.
    TEL_LineDatForm *kab = Open(KabLineKind());
    const int cable = Section(311);
    // Both lists get a current row, so a delete button wired to the wrong list would remove М-1
    // and be noticed.
    kab->Lists[0].LB->setCurrentRow(0);
    kab->Lists[1].LB->setCurrentRow(0);
    talk.Clear();
    // No answer is prepared in talk, and the question then counts as accepted: the row does go
    // away.
    QTest::mouseClick(kab->Lists[1].DelBtn, Qt::LeftButton);
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущей записи из списка. Продолжить?")});
    EXPECT_TRUE(Items(kab->Lists[1].LB).isEmpty());
    EXPECT_EQ(Items(kab->Lists[0].LB), QStringList{QStringLiteral("М-1")});
    EXPECT_EQ(Attached(cable, 305), 0);
    EXPECT_EQ(Attached(cable, 304), 1);
}

TEST_F(ElectricLineCard, ABrandTheBookLacksIsKeptByAnUntouchedSave)
{
    const int air = Section(310);
    srv.Exec(QStringLiteral("UPDATE EL_AirLineInfo SET IdMarka = 9999 WHERE IdObject = 1 AND Id = ?"), {air});
    TEL_LineDatForm *card = Open(AirLineKind());
    // An unknown brand looks the same as none chosen, so the index alone cannot tell the save what
    // to store.
    EXPECT_EQ(card->MarkaCBox->currentIndex(), 0);
    EXPECT_EQ(card->MarkaCBox->currentText(), QStringLiteral("Не задано"));
    // Another field is edited so that the save has something to write while the brand stays
    // untouched.
    card->DBMemo1->setPlainText(QStringLiteral("Осмотрен"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdMarka FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), 9999);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toString(), QStringLiteral("Осмотрен"));
    // A brand chosen, then a typed text that is no brand: 0.
    card->MarkaCBox->setCurrentIndex(1);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdMarka FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(),
              card->MarkaCBox->itemData(1).toInt());
    // Text matching no entry counts as a change by the user, so 0 is stored, unlike the untouched
    // 9999 above.
    card->MarkaCBox->setEditText(QStringLiteral("нет такой"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdMarka FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), 0);
    // The line cleared is stored as none.
    QTest::mouseClick(card->LineClearBtn, Qt::LeftButton);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdLine FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), 0);
}

TEST_F(ElectricLineCard, ExchangedOnceReversedTwiceNothingUnloadedOnlyTheNodes)
{
    const int air = Section(310);
    auto *edge = dynamic_cast<TEdgeObject *>(Man().Objects(obEL_AirLine)->Find(air));
    ASSERT_NE(edge, nullptr);
    // Points and ends are read before the card opens, as the reference for all the later
    // comparisons.
    const TRealPointsArr stored = StoredPoints(air);
    const int n = Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toInt();
    const int k = Scalar(QStringLiteral("SELECT Kusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toInt();
    TRealPointsArr reversed = stored;
    std::reverse(reversed.begin(), reversed.end());

    TEL_LineDatForm *card = Open(AirLineKind());
    card->NUselSostCB->setCurrentIndex(1);
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    EXPECT_EQ(card->Nodes->NuselEdit->text(), QStringLiteral("Оп-2"));
    EXPECT_EQ(card->NUselSostCB->currentIndex(), 1) << "the states keep their places";
    ASSERT_TRUE(card->SaveData());
    // With ends 7 and 12 stored at first, the row must now read "12,7".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Nusel || ',' || Kusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toString(),
              QStringLiteral("%1,%2").arg(k).arg(n));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NUselSost FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), 1);
    EXPECT_TRUE(Same(StoredPoints(air), reversed));
    // The loaded element must follow the table, or the scheme would show the old direction until
    // the next load.
    EXPECT_EQ(edge->Nusel, k);
    EXPECT_TRUE(Same(edge->GetPoints(), reversed));

    // Twice: nothing reversed.
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    // The second click cancels the first. The drawing therefore stays as the earlier save left it,
    // which is reversed and not stored.
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    ASSERT_TRUE(card->SaveData());
    EXPECT_TRUE(Same(StoredPoints(air), reversed));
    EXPECT_TRUE(Same(edge->GetPoints(), reversed));
    // The card is bound to a loaded element, so it goes before the scheme is cleared. The element
    // pointer edge is not read after that either.
    delete card;

    // Not loaded: the ends stored, the drawing untouched; no candidates, no length message.
    Man().ClearSchem();
    TUserTalk talk;
    card = Open(AirLineKind());
    EXPECT_EQ(card->Lists[0].CB->count(), 0);
    QTest::mouseDClick(card->DlinaEdit, Qt::LeftButton);
    EXPECT_TRUE(talk.Boxes.isEmpty());
    QTest::mouseClick(card->Nodes->ChangeUselNamesBtn, Qt::LeftButton);
    ASSERT_TRUE(card->SaveData());
    // The first save left the ends as k,n, so this single exchange brings n back to the start
    // while the points remain reversed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {air}).toInt(), n);
    EXPECT_TRUE(Same(StoredPoints(air), reversed));
}

TEST_F(ElectricLineCard, SpansSortByLengthAsNumbersAndTheLengthMessage)
{
    TUserTalk talk;
    TEL_LineDatForm *card = Open(AirLineKind());
    TTreeGrid *g = card->ProletsVST;
    ASSERT_EQ(g->TopCount(), 2);
    g->SortTree(2, Qt::AscendingOrder);
    // Compared as text, "10" would come before "9"; ascending by number puts 9 first.
    EXPECT_EQ(g->Text(g->TopNode(0), 2), QStringLiteral("9"));
    EXPECT_EQ(g->Text(g->TopNode(1), 2), QStringLiteral("10"));
    g->SortTree(2, Qt::DescendingOrder);
    EXPECT_EQ(g->Text(g->TopNode(0), 2), QStringLiteral("10"));
    const auto *poly = dynamic_cast<TPolyPixObject *>(Man().Objects(obEL_AirLine)->Find(Section(310)));
    ASSERT_NE(poly, nullptr);
    card->DlinaEdit->setText(QStringLiteral("5"));
    QTest::mouseDClick(card->DlinaEdit, Qt::LeftButton);
    // The message gives the length of the loaded drawing with two decimals, and the typed 5 is
    // neither used nor overwritten.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Фактическая длина: ") + QString::asprintf("%.2f", poly->GetDlina())});
    EXPECT_EQ(card->DlinaEdit->text(), QStringLiteral("5"));
}

TEST_F(ElectricLineCard, BelowFullLevelTheNodesAndListsAreOff)
{
    // The rule is changed and reloaded before the card opens, so that the card is built under the
    // lower level.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_AirLine'"));
    LoadAccRules();
    TEL_LineDatForm *card = Open(AirLineKind());
    EXPECT_FALSE(card->UselsPanel->isEnabled());
    EXPECT_FALSE(card->Lists[0].Page->isEnabled());
    EXPECT_FALSE(card->ProletsPage->isEnabled());
    EXPECT_FALSE(card->MainPage->isEnabled());
}

TEST_F(ElectricLineCard, Printouts)
{
    QTemporaryDir dir;
    TEL_LineDatForm *air = Open(AirLineKind());
    TEL_LineDatForm *kab = Open(KabLineKind());
    // Empties only the widget, not the table. The report must still print the "Трубы" heading when
    // there are no ducts to list.
    kab->Lists[1].LB->clear();
    const struct
    {
        TEL_LineDatForm *card;
        QStringList texts;
    } cases[] = {{air,
                  {QStringLiteral("Паспортные данные участка воздушной линии"), QStringLiteral("ТП-1 | Оп-2"), QStringLiteral("Опоры"),
                   QStringLiteral("Пролёты"), QStringLiteral("ВЛ-0,4 кВ Ф-1"), QStringLiteral("Наличие фаз"), QStringLiteral("Оп-1")}},
                 {kab, {QStringLiteral("Паспортные данные участка кабельной линии"), QStringLiteral("Муфты"), QStringLiteral("М-1"),
                        QStringLiteral("Трубы"), QStringLiteral("Марка кабеля")}}};
    int i = 0;
    for (const auto &c : cases) {
        std::unique_ptr<TReportShablon> rs = c.card->Report();
        // The counter gives each card its own file. An empty result means the tool is absent, and
        // the skip then ends the whole test, not just this case.
        const std::optional<QString> text = PdfText(*rs, dir.filePath(QStringLiteral("line%1.pdf").arg(i++)));
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        for (const QString &t : c.texts)
            EXPECT_TRUE(text->contains(t)) << t.toStdString() << "\n" << text->toStdString();
    }
}

} // namespace
