// The waste cards against the stand-in server: the entry dialogs' checks, the waste list's sort,
// deletion and a refused value, the lists with "Не задано", the import point's direction and the
// access of their keys.
#include "CardKit.h"
#include "UserTalk.h"
#include "cards/common/WasteList.h"
#include "cards/waste/FacilityDat.h"
#include "cards/waste/ImportDat.h"
#include "cards/waste/KonteinerDat.h"
#include "model/FixedObject.h"
#include "model/elements/TKOElems.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooksInstall.h"
#include <QFormLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Opens waste cards and entry dialogs on elements of the demo network, works their controls as a
// user would, and reads the stored rows back with SQL. SetUp selects the waste network and loads
// its scheme; Open then finds an element by type and caption and makes a card, which the fixture
// owns and deletes before the base teardown. Where a test changes AccRules it calls LoadAccRules
// before opening the card, and where it changes the scheme table under a loaded element it calls
// LoadSchem if it needs the element rebuilt. Messages and questions are caught by a TUserTalk,
// whose Answers are consumed in order.
class WasteCards : public CardFixture
{
public:
    void SetUp() override
    {
        CardFixture::SetUp();
        // The id and base of the network, and the waste classes below, are set before LoadSchem,
        // so that the scheme is read for this network with its element classes already known.
        Man().ActiveNetwork.Id = 5;
        Man().ActiveNetwork.Base = nbWaste;
        InstallTKOClasses();
        Man().LoadSchem(0);
        InstallRefBooks();
        InstallWasteCards();
    }
    // Runs after the test body, also when an ASSERT left it early, so a test need not delete the
    // cards it opened.
    void TearDown() override
    {
        // A card that is already destroyed has turned its QPointer to null, and deleting null does
        // nothing. The cards go before the base teardown takes away what they were opened on.
        for (QPointer<TElemCardForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    // Makes a new card of class T on the element with this type and caption. The pointer is for
    // use only: the fixture keeps the ownership. Each call reads the stored values afresh, which
    // the tests use to see what a save has left.
    template <class T>
    T *Open(TObjType Kind, const char *Caption)
    {
        TSchemObject *e = Elem(Kind, QString::fromUtf8(Caption));
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT can only stand in a function
        // returning void.
        EXPECT_NE(e, nullptr) << Caption;
        auto *card = new T(nullptr);
        // Registered before Init, so that a card whose Init throws is still deleted in TearDown.
        fOwn << card;
        card->Init(e);
        return card;
    }
    int Count(const QString &Sql, const QVariantList &Args = {}) { return Scalar(Sql, Args).toInt(); }

private:
    // QPointer and not a plain pointer, since a card may be destroyed before TearDown and must not
    // be deleted twice.
    QList<QPointer<TElemCardForm>> fOwn;
};

// One press of OK in an entry dialog. A row with a message expects a refusal and uses
// focusOnQuant; a row with an empty message expects acceptance and uses quant.
struct DialogCase
{
    const char *name;
    // Chooses both the dialog and its element: true is the container dialog on КП-2, false the
    // waste dialog on ИП-1.
    bool konteiners;
    bool noTypes;      // the element is offered nothing
    const char *text;
    const char *message; // empty: accepted
    // Where the focus must stand after a refusal: true for the quantity edit, false for the type
    // list. Not read for accepted rows.
    bool focusOnQuant;
    double quant;
};

// The two dialogs differ in what counts as a number: the volume takes "1,5" as 1.5, while the
// container count refuses "2.5" as not whole. Zero and below are refused by a message of their
// own, apart from the one for an empty text.
const DialogCase kDialogCases[] = {
    {"no class offered", false, true, "1", "Не выбран класс отходов!", false, 0},
    {"empty volume", false, false, "", "Не задан объем!", true, 0},
    {"zero volume", false, false, "0", "Количество должно быть больше 0!", true, 0},
    {"negative volume", false, false, "-2", "Количество должно быть больше 0!", true, 0},
    {"not a number", false, false, "abc", "\"abc\" не является числом", true, 0},
    {"a decimal comma", false, false, "1,5", "", false, 1.5},
    {"no type offered", true, true, "1", "Не выбран тип контейнера!", false, 0},
    {"empty count", true, false, "", "Не задано количество!", true, 0},
    {"zero count", true, false, "0", "Количество должно быть больше 0!", true, 0},
    {"a fraction pasted", true, false, "2.5", "\"2.5\" не является целым числом", true, 0},
    {"three", true, false, "3", "", false, 3},
};

// Each case prepares the element's rows, makes a fresh dialog, presses OK and compares message,
// result and focus, or the accepted id and quantity. The rows added for a case are removed at its
// end, so the cases do not depend on their order.
TEST_F(WasteCards, EntryDialogsRefuseWhatTheyMustAndTakeAValueAboveZero)
{
    const int site = ElemId("КП-2"), point = ElemId("ИП-1");
    for (const DialogCase &c : kDialogCases) {
        SCOPED_TRACE(c.name);
        // Gives the element every type there is, which leaves the dialog's list empty. The waste
        // insert skips types the point already has, hence its second parameter; the rows get Quant
        // 1, by which the cleanup finds them.
        if (c.noTypes)
            srv.Exec(c.konteiners ? QStringLiteral("INSERT INTO TKO_ElemKonteiners (IdObject, IdElem, IdType, Quant) SELECT 1, ?, Id, 1 FROM TKO_KonteinerTypes")
                                  : QStringLiteral("INSERT INTO TKO_ElemTypes (IdObject, IdElem, IdType, Quant) SELECT 1, ?, Id, 1 FROM TKO_Types "
                                                   "WHERE Id NOT IN (SELECT IdType FROM TKO_ElemTypes WHERE IdElem = ?)"),
                     c.konteiners ? QVariantList{site} : QVariantList{point, point});
        std::unique_ptr<TWasteItemDialog> d;
        if (c.konteiners)
            d = std::make_unique<TEditTKOPlacedKonteinersForm>(nullptr);
        else
            d = std::make_unique<TEditTKOTrashQuantForm>(nullptr);
        // Must be set before FillClasses, since what the list offers depends on what this element
        // already has.
        d->IdParent = c.konteiners ? site : point;
        d->FillClasses();
        // Checks the preparation in both directions: the list is empty exactly in the cases meant
        // to offer nothing, so a refusal in the other cases comes from the quantity.
        EXPECT_EQ(d->TypeCBox->count() == 0, c.noTypes);
        d->show();
        // setText does not pass through a validator, so texts that typing might not produce, such
        // as "abc" or "2.5", still reach the check behind OK.
        d->QuantEdit->setText(QString::fromUtf8(c.text));
        // Made anew for each case, so Boxes holds the messages of this press alone.
        TUserTalk talk;
        d->OkBtnClick();
        if (*c.message) {
            EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(c.message)});
            // A result of 0 shows that the refused dialog was not closed as accepted; an accepted
            // one gives 1 below.
            EXPECT_EQ(d->result(), 0);
            // focusWidget names the child that has the focus within the dialog, even if the dialog
            // is not the active window.
            EXPECT_EQ(d->focusWidget(), c.focusOnQuant ? static_cast<QWidget *>(d->QuantEdit) : static_cast<QWidget *>(d->TypeCBox));
        } else {
            EXPECT_TRUE(talk.Boxes.isEmpty());
            EXPECT_EQ(d->result(), 1);
            EXPECT_DOUBLE_EQ(d->Quant, c.quant);
            EXPECT_EQ(d->IdItem, d->TypeCBox->currentData().toInt());
        }
        // The container rows of the site all go, but the point loses only rows with Quant 1, the
        // value used by the preparation, so that its own entries stay for the next case.
        srv.Exec(QStringLiteral("DELETE FROM TKO_ElemKonteiners WHERE IdElem = ?"), {site});
        srv.Exec(QStringLiteral("DELETE FROM TKO_ElemTypes WHERE IdElem = ? AND Quant = 1"), {point});
    }
}

// Covers the list's header clicks first, then the delete button with no row, with a row of id 0,
// with a refusal and with a consent, and last the card's own cancel.
TEST_F(WasteCards, TheWasteListSortsFlippingOneDirectionAndDeletesOnlyRealEntries)
{
    auto *card = Open<TTKO_ImportDatForm>(obTKOImport, "ИП-1");
    TWasteListGroup *list = card->TrashGB;
    // An ASSERT, because the sorting below compares the order of exactly these two entries.
    ASSERT_EQ(list->Rows().size(), 2);
    EXPECT_EQ(list->TrashVST->Column(1).Caption, QStringLiteral("Объем, м3"));
    struct Click { int column; const char *first; };
    // Every click flips the grid's one direction; the first sorts descending.
    const Click clicks[] = {{1, "Смешанные отходы"}, {1, "Пластик"}, {0, "Смешанные отходы"}, {0, "Пластик"}};
    // The first click sorts the volumes descending and puts "Смешанные отходы" on top, the second
    // turns them round. The third sorts the captions descending, where С stands before П, and the
    // fourth brings "Пластик" back to the top.
    for (const Click &k : clicks) {
        // The click goes to the header's viewport, which receives the mouse events, five pixels
        // inside the section so that it does not land on the border between columns.
        QTest::mouseClick(list->TrashVST->header()->viewport(), Qt::LeftButton, {},
                          QPoint(list->TrashVST->header()->sectionViewportPosition(k.column) + 5, 5));
        EXPECT_EQ(list->Rows().first().Caption, QString::fromUtf8(k.first)) << k.column;
    }
    const int point = card->Id();
    const QString entries = QStringLiteral("SELECT COUNT(*) FROM TKO_ElemTypes WHERE IdObject = 1 AND IdElem = ?");
    TUserTalk talk;
    // No focused row, then a row of id 0: nothing asked, nothing sent.
    list->DelTrashBtnClick();
    TTrashNode fake{0, QStringLiteral("x"), 1};
    TTreeNode *n = list->TrashVST->AddChild(nullptr, 0, &fake);
    list->TrashVST->SetFocusedNode(n);
    list->DelTrashBtnClick();
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_EQ(Count(entries, {point}), 2);
    // Reads the list again, so that the top node focused next is a stored entry and not the
    // made-up row of id 0.
    list->LoadTrashList();
    list->TrashVST->SetFocusedNode(list->TrashVST->TopNode(0));
    // One answer for each of the two presses below: the first question is refused, the second
    // agreed to.
    talk.Answers = {false, true};
    list->DelTrashBtnClick();
    EXPECT_EQ(Count(entries, {point}), 2) << "\"Нет\" keeps the row";
    list->DelTrashBtnClick();
    // Exactly two questions for four presses: the two without a real entry added none.
    EXPECT_EQ(talk.Questions, QStringList(2, QStringLiteral("Продолжить удаление записи?")));
    EXPECT_EQ(Count(entries, {point}), 1);
    EXPECT_EQ(list->Rows().size(), 1);
    // The deletion was written when the question was answered, not when the card is saved, so
    // cancelling the card leaves one entry and not two.
    card->CancelBtnClick();
    EXPECT_EQ(Count(entries, {point}), 1) << "\"Отмена\" undoes nothing of the list";
}

// Adds an entry through the list's button, with the dialog replaced by one that closes itself. The
// first round stores 0.75; the second sends -1, which the server refuses, and the count must
// return to the two entries of the start.
TEST_F(WasteCards, AnAddedEntryIsStoredAndARefusedValueLeavesNoEntry)
{
    auto *card = Open<TTKO_ImportDatForm>(obTKOImport, "ИП-1");
    TWasteListGroup *list = card->TrashGB;
    const int point = card->Id();
    const QString entries = QStringLiteral("SELECT COUNT(*) FROM TKO_ElemTypes WHERE IdObject = 1 AND IdElem = ?");
    // Captured by reference in MakeDialog, so changing it between presses changes what the next
    // dialog returns.
    double value = 0.75;
    // The dialog as the user closes it with OK; a value the server refuses stands for a failed apply.
    list->MakeDialog = [&value](QWidget *Owner) -> TWasteItemDialog * {
        struct Ok : TEditTKOTrashQuantForm
        {
            double v;
            Ok(QWidget *O, double V) : TEditTKOTrashQuantForm(O), v(V) {}
            // Stands for the modal run, so the test does not wait for a user. It takes the first
            // type on offer and returns 1 as an accepted dialog does. OkBtnClick is not called, so
            // -1 passes the dialog's own check and reaches the server.
            int exec() override
            {
                // Filled here and not in the constructor, because the list depends on the dialog's
                // parent element, which is not yet set while the dialog is being constructed.
                FillClasses();
                IdItem = TypeCBox->currentData().toInt();
                Quant = v;
                return 1;
            }
        };
        return new Ok(Owner, value);
    };
    TUserTalk talk;
    list->NewTrashBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Count(entries, {point}), 3);
    // Joined by the type's caption, to show that the value went to the type chosen in the dialog,
    // "Бумага", and not to one of the two older entries.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT e.Quant FROM TKO_ElemTypes e JOIN TKO_Types t ON t.Id = e.IdType "
                                           "WHERE e.IdElem = ? AND t.Caption = 'Бумага'"), {point}).toDouble(), 0.75);
    EXPECT_EQ(list->Rows().size(), 3);
    // Takes the added entry out behind the list's back, so that the refused round starts from two
    // stored rows again with the same type on offer.
    srv.Exec(QStringLiteral("DELETE FROM TKO_ElemTypes WHERE IdElem = ? AND Quant = 0.75"), {point});
    value = -1;
    list->NewTrashBtnClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи данных (Инфо)")});
    EXPECT_EQ(Count(entries, {point}), 2) << "the entry made without its value is gone";
    // The list still had three rows after the direct delete, so two here shows that it was brought
    // in line with the table after the refusal too.
    EXPECT_EQ(list->Rows().size(), 2);
}

// Three stored states must stay apart: an id the book lacks and -1 both show no choice, while 0
// shows "Не задано". A save may write a list's value only after the user has chosen in it.
TEST_F(WasteCards, ListsWithNotSetKeepWhatIsStoredUntilTheUserChooses)
{
    // Joins four fields into one string, so a single comparison shows whether a save changed one
    // of them.
    const QString row = QStringLiteral("SELECT Zabor || '/' || Prin || '/' || Operator || '/' || DopInfo FROM TKO_KonteinerInfo WHERE IdObject = 1 AND Id = ?");
    const int kp1 = ElemId("КП-1"), kp2 = ElemId("КП-2");
    // КП-2: -1 stored for both lists; an operator the book lacks for КП-1's owner.
    srv.Exec(QStringLiteral("UPDATE TKO_KonteinerInfo SET Prin = 9999 WHERE Id = ?"), {kp1});
    // Read after the update above, so the text for КП-1 already holds 9999 and the untouched save
    // must keep that number.
    const QString before1 = Scalar(row, {kp1}).toString(), before2 = Scalar(row, {kp2}).toString();
    auto *c1 = Open<TTKO_KonteinerDatForm>(obTKOKonteiner, "КП-1");
    EXPECT_EQ(c1->PrinCBox->currentIndex(), -1) << "an unlisted id chooses nothing";
    EXPECT_EQ(c1->OperatorCBox->currentText(), QStringLiteral("ООО «Чистый город»"));
    auto *c2 = Open<TTKO_KonteinerDatForm>(obTKOKonteiner, "КП-2");
    EXPECT_EQ(c2->PrinCBox->currentIndex(), -1) << "-1 chooses nothing";
    EXPECT_EQ(c2->OperatorCBox->currentIndex(), -1);
    TUserTalk talk;
    ASSERT_TRUE(c1->SaveData());
    ASSERT_TRUE(c2->SaveData());
    EXPECT_EQ(Scalar(row, {kp1}).toString(), before1) << "an untouched save keeps every value";
    EXPECT_EQ(Scalar(row, {kp2}).toString(), before2);
    // Index 0 is a real item that stores 0, unlike index -1, which means nothing is chosen. After
    // this save Prin turns from -1 to 0, while Operator, left alone, remains -1.
    c2->PrinCBox->setCurrentIndex(0);
    ASSERT_EQ(c2->PrinCBox->currentText(), QStringLiteral("Не задано"));
    ASSERT_TRUE(c2->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Prin FROM TKO_KonteinerInfo WHERE IdObject = 1 AND Id = ?"), {kp2}).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Operator FROM TKO_KonteinerInfo WHERE IdObject = 1 AND Id = ?"), {kp2}).toInt(), -1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // A stored 0 shows "Не задано".
    auto *again = Open<TTKO_KonteinerDatForm>(obTKOKonteiner, "КП-2");
    EXPECT_EQ(again->PrinCBox->currentText(), QStringLiteral("Не задано"));
}

// Follows the direction from the radio button to Schem.Vid and to the element's subtype, first as
// the save left it in memory and then after a reload; both must be 1 for export.
TEST_F(WasteCards, TheDirectionRoundTripsAndTheSubtypeInMemoryEqualsAReload)
{
    const int point = ElemId("ИП-1");
    auto *card = Open<TTKO_ImportDatForm>(obTKOImport, "ИП-1");
    ASSERT_TRUE(card->ImportRB->isChecked());
    card->ExportRB->setChecked(true);
    TUserTalk talk;
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {point}).toInt(), 1);
    // Checked before LoadSchem, so the 1 can only come from the save having updated the element
    // itself.
    EXPECT_EQ(dynamic_cast<TFixedObject *>(Elem(obTKOImport, QStringLiteral("ИП-1")))->GetSubType(), 1);
    Man().LoadSchem(0);
    // Looked up again after the reload instead of using an element pointer from before it.
    TSchemObject *reloaded = Elem(obTKOImport, QStringLiteral("ИП-1"));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(dynamic_cast<TFixedObject *>(reloaded)->GetSubType(), 1);
    // A stored -1 checks neither button and an untouched save keeps it.
    srv.Exec(QStringLiteral("UPDATE Schem SET Vid = -1 WHERE IdObject = 1 AND Id = ?"), {point});
    auto *none = Open<TTKO_ImportDatForm>(obTKOImport, "ИП-1");
    EXPECT_FALSE(none->ImportRB->isChecked());
    EXPECT_FALSE(none->ExportRB->isChecked());
    // With neither button checked the card reports -1, the value it was loaded with, so saving
    // does not turn it into import, which is 0.
    EXPECT_EQ(none->Direction(), -1);
    ASSERT_TRUE(none->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {point}).toInt(), -1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

// Calls the server directly as well as through the card: the key must be enforced by the server,
// not just by buttons that are off. At level 1 the list can be read but not changed.
TEST_F(WasteCards, ListModesFollowTheElementKeyInItsContour)
{
    const int site = ElemId("КП-1");
    // Runs the query anew on every call, so it can be compared with the count taken before the
    // refused calls.
    const auto types = [&] { return Count(QStringLiteral("SELECT COUNT(*) FROM TKO_ElemKonteiners WHERE IdObject = 1 AND IdElem = ?"), {site}); };
    const int before = types();
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_TKO_Konteiner_Main'"));
    // The access rules are held in memory, so a change of the table takes effect only after this
    // call.
    LoadAccRules();
    const int type = Scalar(QStringLiteral("SELECT Id FROM TKO_KonteinerTypes WHERE Caption = 'Евроконтейнер 0,77'")).toInt();
    EXPECT_THROW(DM->AppServer(QStringLiteral("TKO_KonteinerTypes"), {type, site, 11}), ETextError);
    const int placed = Scalar(QStringLiteral("SELECT MIN(Id) FROM TKO_ElemKonteiners WHERE IdElem = ?"), {site}).toInt();
    EXPECT_THROW(DM->AppServer(QStringLiteral("TKO_KonteinerTypes"), {placed, site, 15}), ETextError);
    EXPECT_EQ(types(), before);
    // The list is read all the same; the card shows it with its buttons off.
    auto *card = Open<TTKO_KonteinerDatForm>(obTKOKonteiner, "КП-1");
    EXPECT_EQ(card->KonteinersGB->Rows().size(), before);
    EXPECT_TRUE(card->KonteinersGB->isEnabled());
    EXPECT_FALSE(card->KonteinersGB->NewTrashBtn->isEnabled());
    EXPECT_FALSE(card->KonteinersGB->DelTrashBtn->isEnabled());
    // The list box is off at level 1 where a text field would be read-only, as it has no state for
    // being read without being changed.
    EXPECT_EQ(AccStateOf(card->OperatorCBox), TAccState::Off);
    // Another element's row cannot be deleted through this site.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_TKO_Konteiner_Main'"));
    LoadAccRules();
    // The key now allows deletion, so the call does not throw. The row belongs to КП-1 but the
    // call names КП-2, so no row is deleted and the result is 0.
    EXPECT_EQ(DM->AppServer(QStringLiteral("TKO_KonteinerTypes"), {placed, ElemId("КП-2"), 15}).toInt(), 0);
    EXPECT_EQ(types(), before);
}

// Prints the cards to PDF and searches the extracted text, first for the container site and then
// for the import point with each stored direction.
TEST_F(WasteCards, PrintoutsShowTheDirectionAndTheirListBands)
{
    QTemporaryDir dir;
    auto *site = Open<TTKO_KonteinerDatForm>(obTKOKonteiner, "КП-1");
    const std::optional<QString> siteText = PdfText(*site->Report(), dir.filePath(QStringLiteral("site.pdf")));
    // Skips at the first printout, so a missing text after this point is a failure and not a
    // missing tool.
    if (!siteText)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char *t : {"Паспортные данные", "КП-1", "Сетчатое", "ООО «Чистый город»", "Контейнеры", "МКК-1,1", "Бункер 8 м3", "Страница:"})
        EXPECT_TRUE(siteText->contains(QString::fromUtf8(t))) << t << "\n" << siteText->toStdString();
    // Ties the number to its container type: whitespace and then a whole 4 must follow the
    // caption, so "4" elsewhere on the page or "42" in that place does not pass.
    EXPECT_TRUE(siteText->contains(QRegularExpression(QStringLiteral("МКК-1,1\\s+4\\b")))) << siteText->toStdString();
    const int point = ElemId("ИП-1");
    struct Dir { int vid; const char *shown; const char *absent; };
    // For -1 neither word may be printed, so the row names none.
    const Dir dirs[] = {{0, "Импорт", "Экспорт"}, {1, "Экспорт", "Импорт"}, {-1, nullptr, nullptr}};
    for (const Dir &d : dirs) {
        SCOPED_TRACE(d.vid);
        srv.Exec(QStringLiteral("UPDATE Schem SET Vid = ? WHERE IdObject = 1 AND Id = ?"), {d.vid, point});
        auto *card = Open<TTKO_ImportDatForm>(obTKOImport, "ИП-1");
        // Adding 1 turns the directions -1, 0 and 1 into the file names p0, p1 and p2.
        const std::optional<QString> text = PdfText(*card->Report(), dir.filePath(QStringLiteral("p%1.pdf").arg(d.vid + 1)));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains(QStringLiteral("Смешанные отходы"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Тверская область")));
        if (d.shown) {
            EXPECT_TRUE(text->contains(QString::fromUtf8(d.shown)));
            EXPECT_FALSE(text->contains(QString::fromUtf8(d.absent)));
        } else {
            EXPECT_FALSE(text->contains(QStringLiteral("Импорт")));
            EXPECT_FALSE(text->contains(QStringLiteral("Экспорт")));
        }
        card->close();
    }
}

// Turns one element into each of the three facility kinds in turn and checks what the table says
// differs: title, labels, last method, storage table and the fields only the keeper has. Then it
// follows the method through 2, 0 and an unlisted 9.
TEST_F(WasteCards, TheThreeFacilityCardsDifferAsTheirTableSaysAndKeepAnUnlistedMethod)
{
    const int site = ElemId("Полигон ТКО");
    const struct
    {
        int tip;
        TObjType type;
        const char *title, *label, *lastItem, *table, *printLabel;
        bool keeper;
    } kinds[] = {
        {202, obTKOKeeper, "Паспорт: Размещение отходов", "Тип", "открытый", "TKO_KeeperInfo", "Тип", true},
        {203, obTKONeutralizer, "Паспорт: Обезвреживание отходов", "Способ", "компостирование", "TKO_NeutralizerInfo", "Способ обезвреживания", false},
        {204, obTKOUtiler, "Паспорт: Утилизация отходов", "Способ", "компостирование", "TKO_UtilerInfo", "Способ утилизации", false},
    };
    QTemporaryDir dir;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.tip);
        // The kind is read with the scheme, so LoadSchem must follow before Open can find the
        // element under the new type.
        srv.Exec(QStringLiteral("UPDATE Schem SET Tip = ? WHERE IdObject = 1 AND Id = ?"), {k.tip, site});
        Man().LoadSchem(0);
        // The branches open different card classes; the casts to their common base give the
        // conditional expression one type.
        TTKO_FacilityDatForm *card = k.tip == 202   ? static_cast<TTKO_FacilityDatForm *>(Open<TTKO_KeeperDatForm>(k.type, "Полигон ТКО"))
                                     : k.tip == 203 ? static_cast<TTKO_FacilityDatForm *>(Open<TTKO_NeutralizerDatForm>(k.type, "Полигон ТКО"))
                                                    : static_cast<TTKO_FacilityDatForm *>(Open<TTKO_UtilerDatForm>(k.type, "Полигон ТКО"));
        EXPECT_EQ(card->windowTitle(), QString::fromUtf8(k.title));
        EXPECT_EQ(qobject_cast<QLabel *>(card->MainLayout->labelForField(card->SposobCBox))->text(), QString::fromUtf8(k.label));
        EXPECT_EQ(card->SposobCBox->itemText(card->SposobCBox->count() - 1), QString::fromUtf8(k.lastItem));
        EXPECT_EQ(card->DBEdit2 != nullptr, k.keeper);
        // indexOf gives -1 for a page that is not in the tab widget, so this tells a removed page
        // from one that is present.
        EXPECT_EQ(card->PageControl->indexOf(card->DopPage) >= 0, k.keeper);
        EXPECT_EQ(card->SposobCBox->currentText(), QStringLiteral("не указан")) << "a new row's 0";
        // The second method stored; then "не указан" stores 0.
        card->SposobCBox->setCurrentIndex(2);
        card->DBEdit1->setText(QStringLiteral("промзона"));
        ASSERT_TRUE(card->SaveData());
        const QString read = QStringLiteral("SELECT Sposob || '/' || Place FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(k.table));
        EXPECT_EQ(Scalar(read, {site}).toString(), QStringLiteral("2/промзона"));
        const std::optional<QString> text = PdfText(*card->Report(), dir.filePath(QStringLiteral("f%1.pdf").arg(k.tip)));
        // Without pdftotext only the print checks are left out; the storing checks of this test
        // still run.
        if (text) {
            EXPECT_TRUE(text->contains(QString::fromUtf8(k.printLabel))) << text->toStdString();
            EXPECT_TRUE(text->contains(card->SposobCBox->currentText())) << text->toStdString();
            EXPECT_TRUE(text->contains(QStringLiteral("промзона")));
            EXPECT_EQ(text->contains(QStringLiteral("Начало эксплуатации")), k.keeper);
        }
        card->SposobCBox->setCurrentIndex(0);
        ASSERT_TRUE(card->SaveData());
        EXPECT_EQ(Scalar(read, {site}).toString(), QStringLiteral("0/промзона"));
        // A method the list lacks shows none and stays stored through an untouched save.
        srv.Exec(QStringLiteral("UPDATE %1 SET Sposob = 9 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(k.table)), {site});
        card->close();
        TTKO_FacilityDatForm *again = k.tip == 202   ? static_cast<TTKO_FacilityDatForm *>(Open<TTKO_KeeperDatForm>(k.type, "Полигон ТКО"))
                                      : k.tip == 203 ? static_cast<TTKO_FacilityDatForm *>(Open<TTKO_NeutralizerDatForm>(k.type, "Полигон ТКО"))
                                                     : static_cast<TTKO_FacilityDatForm *>(Open<TTKO_UtilerDatForm>(k.type, "Полигон ТКО"));
        EXPECT_EQ(again->SposobCBox->currentIndex(), -1);
        // Changes another field, so the save has something to write. The method must still be 9
        // afterwards and must not become the -1 of the empty choice.
        again->DBMemo1->setPlainText(QStringLiteral("заметка"));
        ASSERT_TRUE(again->SaveData());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Sposob || '/' || DopInfo FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(k.table)), {site})
                      .toString(),
                  QStringLiteral("9/заметка"));
        again->close();
    }
    // The last pass left the element as kind 204; this puts the stored kind back to 202.
    srv.Exec(QStringLiteral("UPDATE Schem SET Tip = 202 WHERE IdObject = 1 AND Id = ?"), {site});
}

// Goes through the three levels of one key: at 0 the fields are off, at 1 they can be read, at 2
// they can be changed.
TEST_F(WasteCards, TheFacilityCardsMainKeyClosesItsFieldsAndTheWasteList)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_TKO_Keeper_Main'"), {level});
        LoadAccRules();
        auto *card = Open<TTKO_KeeperDatForm>(obTKOKeeper, "Полигон ТКО");
        for (QLineEdit *e : {card->DBEdit1, card->DBEdit2, card->DBEdit4}) {
            // At level 0 the edit is disabled and not read-only; at level 1 it is enabled and
            // read-only, so its text can still be selected.
            EXPECT_EQ(e->isEnabled(), level >= 1);
            EXPECT_EQ(e->isReadOnly(), level == 1);
        }
        EXPECT_EQ(card->DBMemo3->isReadOnly(), level == 1);
        EXPECT_EQ(card->SposobCBox->isEnabled(), level == 2);
        // The group stays enabled at level 1, so that the list can be looked at, while its add
        // button needs level 2.
        EXPECT_EQ(card->TrashGB->isEnabled(), level >= 1);
        EXPECT_EQ(card->TrashGB->NewTrashBtn->isEnabled(), level == 2);
        EXPECT_FALSE(card->DBMemo1->isReadOnly()) << "the text follows its own key";
        card->close();
    }
}

} // namespace
