// The equipment cards of heating pipes against the stand-in server: the members' table (missing
// rows, the order and texts of applies, what runs after a refusal), the valve's sides, catalogue,
// access and colour, the regulator's heads, the orifice's hidden fields, the node, the printouts.
#include "CardKit.h"
#include "ModalDriver.h"
#include "ExternalTool.h"
#include "methods/ProviderNames.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/ValveSideFrame.h"
#include "cards/heat/BackKlapanDat.h"
#include "cards/heat/HeatCardsInstall.h"
#include "cards/heat/PeremDat.h"
#include "cards/heat/RegulDHDat.h"
#include "cards/heat/RegulDat.h"
#include "cards/heat/ShaibaDat.h"
#include "cards/heat/UselDat.h"
#include "cards/heat/ZadDat.h"
#include "model/SchemObjects.h"
#include "model/elements/ElemSupport.h"
#include "platform/ColorPick.h"
#include "schemcore/VLColors.h"
#include "platform/CellEditors.h"
#include "platform/TreeGrid.h"
#include <QTabWidget>
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/AddressLinks.h"
#include "shell/MainHooks.h"
#include "viewmodes/EquipmentStates.h"
#include "viewmodes/ViewModes.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Fixture for the card tests. It opens a member's card on an element loaded from the test server,
// tracks the card through a guarded pointer, records whose labels were asked to be redrawn, and
// can make the database refuse updates of one row. A test may close its cards itself or leave them
// to TearDown.
class PipeEquip : public CardFixture
{
protected:
    void TearDown() override
    {
        // The guarded pointers turn null when a card has already been destroyed, for instance
        // through Close, and deleting null does nothing. Cards left open are deleted here, while
        // the hooks and the server are still in place.
        for (QPointer<TPipeEquipCard> &c : fOwn)
            delete c.data();
        // The mode sets are globals that the colour tests switch on. Left on, they would make
        // saves in later tests recolour elements.
        ZadModes = {zNil};
        RegModes = {rNil};
        // The hook set in SetUp captures this fixture, so it has to be gone before the fixture is
        // destroyed.
        SchemObjectLinks.UpdateElemLabel = fLabel;
        CardFixture::TearDown();
    }
    void SetUp() override
    {
        // The base set-up runs first, so the hook kept on the next line is the one in force after
        // it. TearDown undoes this in the reverse order.
        CardFixture::SetUp();
        fLabel = SchemObjectLinks.UpdateElemLabel;
        // Only the element's id is kept; the second argument is ignored. Tests clear the list
        // before a save and then look for the id.
        SchemObjectLinks.UpdateElemLabel = [this](int Id, int) { Labels << Id; };
    }
    // A member's card of the loaded element with that caption, loaded.
    TPipeEquipCard *Open(TObjType Kind, const char *Caption)
    {
        TSchemObject *e = Elem(Kind, QString::fromUtf8(Caption));
        EXPECT_NE(e, nullptr) << Caption;
        TPipeEquipCard *card = nullptr;
        // The kind decides the card class and must agree with the class named in OpenAs, or its
        // cast yields null. The node is made in the default branch.
        switch (Kind) {
        case obZad: card = new TZadDatForm(nullptr); break;
        case obRegul: card = new TRegulDatForm(nullptr); break;
        case obShaiba: card = new TShaibaDatForm(nullptr); break;
        case obPeremuchka: card = new TPeremDatForm(nullptr); break;
        case obRegulDH: card = new TRegulDHDatForm(nullptr); break;
        case obBackKlapan: card = new TBackKlapanForm(nullptr); break;
        default: card = new TUselDatForm(nullptr); break;
        }
        // The card is recorded before Init because Init may throw: the members' test expects
        // EAbort when a row is absent. The half-loaded card is then still deleted in TearDown.
        fOwn << card;
        card->Init(e);
        return card;
    }
    // Opens the card as its own class, so that a test can reach that card's controls. The result
    // is null when the card is of another class.
    template <class T>
    T *OpenAs(TObjType Kind, const char *Caption)
    {
        return dynamic_cast<T *>(Open(Kind, Caption));
    }
    // A trigger that refuses every change of a table's row of that element.
    void Refuse(const QString &Table, int Id)
    {
        // The trigger is named after its table, so a table can hold one refusal at a time and
        // Allow must drop it before the next. RAISE(ABORT) fails the UPDATE and undoes its
        // changes. Inserts pass, and so do updates of rows with another Id.
        srv.Exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 WHEN NEW.Id = %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                     .arg(Table)
                     .arg(Id));
    }
    // IF EXISTS lets a caller lift the refusal of both tables without tracking which of them was
    // set.
    void Allow(const QString &Table) { srv.Exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1").arg(Table)); }
    QVariant Info(const QString &Table, const QString &Field, int Id)
    {
        // Reads one stored value straight from the database, past the card. Table and field names
        // are put into the text because SQL cannot bind them as parameters; the id is bound. Rows
        // are looked up within object 1.
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(Field, Table), {Id});
    }
    // Closes a card and lets it go.
    static void Close(QWidget *Card)
    {
        Card->close();
        // A deletion posted by the close would wait for an event loop, and none runs between a
        // test's steps. Delivering it here destroys the card before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<int> Labels;

private:
    // Guarded pointers, since a card may be destroyed by Close before TearDown reaches it.
    QList<QPointer<TPipeEquipCard>> fOwn;
    std::function<void(int, int)> fLabel;
};

// A user parameter of each member's kind, so that a save has a value to send.
void AddParam(TestServer &srv, int TypeInd)
{
    // The parameter row belongs to the element type, not to one element, so a card has to be
    // opened after this call to find it.
    srv.Exec(QStringLiteral("INSERT INTO DopParams (ObjType, Cap, aType, OrderNum, ListValues) VALUES (?, 'Заметка', 0, 1, '')"), {TypeInd});
}

// Puts a text into the first user parameter as a finished edit would. It returns nothing because
// the ASSERT macros need a void function; when one fails, only this helper is left and the calling
// test carries on.
void TypeParam(TPipeEquipCard *Card, const QString &Text)
{
    TElemDopParamsFrame *f = Card->ElemDopParamsFrame1;
    // The grid is filled at its page's first showing.
    Card->PageControl->setCurrentWidget(f);
    // Column 1 holds the values. Its delegate's handler is called directly with a ready editor
    // value, so no editor widget has to be opened and typed into.
    auto *editors = dynamic_cast<TCellEditorDelegate *>(f->ParamsVST->itemDelegateForColumn(1));
    ASSERT_NE(editors, nullptr);
    ASSERT_GT(f->ParamsVST->TopCount(), 0);
    TCellEditor e;
    e.Kind = TCellEditorKind::Text;
    e.Text = Text;
    editors->OnEditorValue(f->ParamsVST->Nodes().first(), 1, e);
}

// Runs one scenario over every member: each of the two rows left out on loading, then each row
// refused on saving, then the same card saved with the refusal lifted. The flags in the table tell
// what must have reached the database at each point, so a change in a card's save order shows up
// as a changed row here.
TEST_F(PipeEquip, TheMembersTestApplyAndTellAsTheirTableSays)
{
    // What differs from member to member: the element, its card table, the expected texts and the
    // order of the save. The element row lives in Schem, the card row in the table named here.
    struct Member
    {
        TObjType kind;
        const char *cod, *table;
        const char *missingRow, *missingInfo;          // the element row missing; the card row missing
        // Together with goOn this decides the fate of the row that was not refused: it is stored
        // if it comes first or if the save continues after a refusal.
        bool infoFirst;                                 // the card row applied first
        const char *failInfo, *failRow;
        bool goOn;                                      // the other row is still applied after a refusal
        bool paramsBefore;                              // parameters saved before the rows (also on a refusal)
        // Whether a successful save asks for the element's label to be redrawn. The valve is the
        // one member that does not.
        bool label;
    } members[] = {
        {obZad, "З-1", "ZadInfo", "Не удалось найти данные по объекту \"Задвижка\" [Схема]",
         "Не удалось найти данные по объекту \"Задвижка\" [Инфо]", true, "Ошибка записи данных объекта\nЗ-1 н\n(инфо)",
         "Ошибка записи данных объекта\nЗ-1 н\n(схема)", false, false, false},
        {obRegul, "РД-1", "RegulInfo", "Не удалось найти данные по объекту \"Регулятор давления\" [Схема]",
         "Не удалось найти данные по объекту \"Регулятор давления\" [Инфо]", true, "Ошибка записи данных объекта\nРД-1 н\n(инфо)",
         "Ошибка записи данных объекта\nРД-1 н\n(схема)", false, false, true},
        {obShaiba, "Ш-1", "ShaibaInfo", "Не удалось найти данные по объекту \"Шайба\" [Схема]",
         "Не удалось найти данные по объекту \"Шайба\" [Инфо]", false, "Проблемы при сохранении объекта \"Шайба\"",
         "Проблемы при сохранении объекта \"Шайба\"", true, true, true},
        {obUsel, "У-1", "UzInfo", "Не удалось найти данные по \"Узел\" (Схема)", "Не удалось найти данные по \"Узел\"", false,
         "Ошибка записи данных (Инфо)", "Ошибка записи данных (Схема)", false, false, true},
        {obPeremuchka, "П-1", "PeremTable", "Не удалось найти данные по \"Перемычка\"", "Не удалось найти данные по \"Перемычка\"", false,
         "Ошибка записи данных (Инфо)", "Ошибка записи данных (Схема)", false, false, true},
        {obRegulDH, "РП-1", "RegulDHInfo", "Не удалось найти данные по объекту \"Регулятор перепада давления\" [Схема]",
         "Не удалось найти данные по объекту \"Регулятор перепада давления\" [Инфо]", true,
         "Ошибка записи данных объекта\nРП-1 н\n(инфо)", "Ошибка записи данных объекта\nРП-1 н\n(схема)", false, false, true},
        {obBackKlapan, "ОК-1", "BackKlapanInfo", "Не удалось найти данные по объекту \"Обратный клапан\" [Схема]",
         "Не удалось найти данные по объекту \"Обратный клапан\" [Инфо]", true, "Проблемы с записью данных!",
         "Проблемы с записью данных (Схема)", true, false, true},
    };
    // Which row the stand-in leaves out of Passport's answer: 0 none, 1 the element's, 2 the card's.
    int leaveOut = 0;
    // Wraps the server's Passport method. The flag is captured by reference, so changing leaveOut
    // between two openings changes the next answer without replacing the method again.
    srv.Run([&leaveOut](ServerEngine &e) {
        // The original method is taken out before the replacement; looked up inside the wrapper,
        // it would find the wrapper itself and recurse.
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [&leaveOut, body](MethodContext &c) {
            const QVariant r = body(c);
            // The method has already run, so the rest of its answer stays as it was. WHERE 0 gives
            // a result set that has columns but no rows, which is how an absent record looks to
            // the card.
            if (leaveOut == 1)
                c.Position(kSchema, QStringLiteral("SELECT IdObject, Id, Cod FROM Schem WHERE 0"));
            // The card row travels in one of two data sets, and the argument read by c.Int(3)
            // tells which. Emptying the wrong one would leave the card row in the answer.
            if (leaveOut == 2)
                c.Position(c.Int(3) == 4 ? QStringLiteral("dspUchInfo") : kPotrInfo, QStringLiteral("SELECT IdObject, Id FROM Schem WHERE 0"));
            return r;
        });
    });
    for (const Member &m : members) {
        const int type = ObjTypes()[m.kind].TypeInd;
        SCOPED_TRACE(m.cod);
        // Added before the first card of this type is opened, so each card opened below can load
        // it.
        AddParam(srv, type);
        const int id = ElemId(m.cod);
        // The missing rows, each with its text; the card is not shown.
        for (int missing : {1, 2}) {
            leaveOut = missing;
            // Opening has to end in EAbort carrying the member's own text. The failure line is
            // reached only if the card loaded in spite of the absent row.
            try {
                Open(m.kind, m.cod);
                ADD_FAILURE() << "no abort";
            } catch (const EAbort &e) {
                EXPECT_EQ(e.Text(), QString::fromUtf8(missing == 1 ? m.missingRow : m.missingInfo));
            }
        }
        // Back to the full answer, or the openings below would abort as well.
        leaveOut = 0;
        // A refusal of each row in turn.
        for (const bool refuseInfo : {true, false}) {
            // Each round works on a newly opened card, so that nothing typed in the previous round
            // is carried over.
            SCOPED_TRACE(refuseInfo ? "card row refused" : "element row refused");
            TPipeEquipCard *card = Open(m.kind, m.cod);
            ASSERT_NE(card, nullptr);
            TSchemObject *elem = Elem(m.kind, QString::fromUtf8(m.cod));
            // The name and the height go to the element row, the note below to the card row. Both
            // rows are changed so that whichever one is refused has an update for its trigger to
            // catch.
            card->NameEdit->setText(QString::fromUtf8(m.cod) + QStringLiteral(" н"));
            card->GeoEdit->setText(QStringLiteral("12"));
            // A change of the card row: the note of each member.
            const QString note = refuseInfo ? QStringLiteral("примечание 1") : QStringLiteral("примечание 2");
            // Each card keeps its note in a memo of another name, hence the chain of casts; the
            // last branch is the node. The text differs between rounds because the first round
            // ends by storing "примечание 1": with the same text in the second, a stored note
            // would not prove that this save wrote it.
            if (auto *z = dynamic_cast<TZadDatForm *>(card))
                z->Pod->InfoMemo->setPlainText(note);
            else if (auto *r = dynamic_cast<TRegulDatForm *>(card))
                r->DopInfoPMemo->setPlainText(note);
            else if (auto *s = dynamic_cast<TShaibaDatForm *>(card))
                s->DBMemo2->setPlainText(note);
            else if (auto *p = dynamic_cast<TPeremDatForm *>(card))
                p->DBMemo1->setPlainText(note);
            else if (auto *dh = dynamic_cast<TRegulDHDatForm *>(card))
                dh->DBMemo2->setPlainText(note);
            else if (auto *k = dynamic_cast<TBackKlapanForm *>(card))
                k->DBMemo3->setPlainText(note);
            else
                dynamic_cast<TUselDatForm *>(card)->DBMemo1->setPlainText(note);
            // A card without the parameters frame, such as the valve's, has nothing to type into.
            if (card->ElemDopParamsFrame1)
                TypeParam(card, QStringLiteral("значение"));
            // The trigger is set only now, after loading and typing, so that the save alone runs
            // into it.
            Refuse(refuseInfo ? QString::fromLatin1(m.table) : QStringLiteral("Schem"), id);
            talk.Clear();
            // Called for its side effect: reading the log also empties it, so the check after the
            // save sees only what the save sent.
            Log();
            Labels.clear();
            EXPECT_FALSE(card->SaveData());
            // Both refusals are lifted before the checks, because the same card is saved again
            // further down and has to succeed.
            Allow(QString::fromLatin1(m.table));
            Allow(QStringLiteral("Schem"));
            // One message and no more, even for the members that go on to the other row after a
            // refusal.
            EXPECT_EQ(talk.Boxes, QStringList{QString::fromUtf8(refuseInfo ? m.failInfo : m.failRow)});
            // The other row: applied when it comes first or when the member goes on.
            const bool otherFirst = refuseInfo ? !m.infoFirst : m.infoFirst;
            // For the valve the card row comes first and a refusal ends the save. With the card
            // row refused, the element row is not stored; with the element row refused, the card
            // row is already stored. The orifice writes the element row first but goes on, so its
            // other row is stored in both rounds.
            const bool otherApplied = otherFirst || m.goOn;
            // The name stands for the whole element row and the note for the whole card row:
            // whether each text arrived tells whether its row was applied.
            const QString storedName = Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString();
            // The note's column is InfoP for the valve, DopInfoP for the pressure regulator and
            // DopInfo for the others.
            const QString storedNote = Info(QString::fromLatin1(m.table), m.kind == obZad ? QStringLiteral("InfoP")
                                                                                        : m.kind == obRegul ? QStringLiteral("DopInfoP")
                                                                                                            : QStringLiteral("DopInfo"),
                                            id)
                                           .toString();
            if (refuseInfo) {
                // Compares two truth values: the name is stored exactly when the rules above say
                // that the other row was applied. The refused row's own text must not have arrived
                // in either round.
                EXPECT_EQ(storedName == card->NameEdit->text(), otherApplied);
                EXPECT_NE(storedNote, note);
            } else {
                EXPECT_EQ(storedNote == note, otherApplied);
                EXPECT_NE(storedName, card->NameEdit->text());
            }
            // Nothing after the refusal: no parameters (unless saved before the rows), no label,
            // the element untouched, the input kept.
            EXPECT_EQ(Log().contains(QStringLiteral("DopParams 5")), m.paramsBefore);
            EXPECT_TRUE(Labels.isEmpty());
            // The loaded element takes the new name only from a save that succeeded. A partly
            // stored save, such as the orifice's, leaves the old caption on it even though Schem
            // may already hold the new one.
            EXPECT_EQ(elem->Caption(), QString::fromUtf8(m.cod));
            EXPECT_EQ(card->NameEdit->text(), QString::fromUtf8(m.cod) + QStringLiteral(" н"));
            // Let through: saved, parameters after the rows where they come after, the label.
            if (card->ElemDopParamsFrame1)
                TypeParam(card, QStringLiteral("другое"));
            // Empties the log after the typing, so that an entry for the parameters found below
            // can come only from the save that follows.
            Log();
            talk.Clear();
            ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(Log().contains(QStringLiteral("DopParams 5")), card->ElemDopParamsFrame1 != nullptr);
            EXPECT_EQ(elem->Caption(), card->NameEdit->text());
            // Labels was cleared before the refused save and checked empty after it, so an id
            // found here comes from this successful save.
            EXPECT_EQ(Labels.contains(id), m.label);
            EXPECT_EQ(Info(QString::fromLatin1(m.table), m.kind == obZad ? QStringLiteral("InfoP")
                                                                       : m.kind == obRegul ? QStringLiteral("DopInfoP")
                                                                                           : QStringLiteral("DopInfo"),
                           id)
                          .toString(),
                      note);
            // The name back for the next round.
            card->NameEdit->setText(QString::fromUtf8(m.cod));
            // The old name has to be stored again because Open and Elem look the element up by its
            // caption, and the next round searches for the original one.
            ASSERT_TRUE(card->SaveData());
            Close(card);
        }
    }
}

// Each case starts from the same stored row, types the same diameters on both sides and reads back
// what the save made of them. The information flag outweighs the installation boxes, and these
// outweigh the chosen state and the typed diameter.
TEST_F(PipeEquip, AValveSavesItsSidesByItsInformationInstallationAndState)
{
    struct Case
    {
        bool info, setupP, setupO;
        int stateP, stateO;
        // Without the information flag, an installed side stores the chosen state and the typed
        // 150, and a side not installed stores 0 and 1500 whatever was chosen. In the second case,
        // supply off and return closed give 0/1500 and 1/150. With the flag set the steps stay at
        // the prepared 2 and 1 and both diameters are stored as typed.
        int stepP, stepO;          // stored after the save
        double diamP, diamO;       // stored after the save (the diameter typed is 150)
    } cases[] = {
        {false, true, true, 1, 0, 1, 0, 150, 150},
        {false, false, true, 1, 1, 0, 1, 1500, 150},
        {false, true, false, 0, 1, 0, 0, 150, 1500},
        {false, false, false, 1, 1, 0, 0, 1500, 1500},
        {true, false, false, 1, 1, 2, 1, 150, 150},   // the stored states kept
        {true, true, true, 0, 0, 2, 1, 150, 150},
    };
    const int id = ElemId("З-2");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.info << c.setupP << c.setupO << c.stateP << c.stateO);
        // The flag is stored as the opposite of what the case will tick, so the box really changes
        // each time. Steps 2 and 1 differ from one another, which shows whether each side kept its
        // own value.
        srv.Exec(QStringLiteral("UPDATE ZadInfo SET InfoZad = ?, StepP = 2, StepO = 1, Pod = 1, Obr = 1, DiamP = 100, DiamO = 100 "
                                "WHERE IdObject = 1 AND Id = ?"),
                 {c.info ? 0 : 1, id});
        auto *card = OpenAs<TZadDatForm>(obZad, "З-2");
        ASSERT_NE(card, nullptr);
        // A stored state 2 shows "закр".
        EXPECT_EQ(card->Pod->StateCBox->currentText(), QStringLiteral("закр"));
        card->InfoZadCBox->setChecked(c.info);
        card->Pod->SetupCheck->setChecked(c.setupP);
        card->Obr->SetupCheck->setChecked(c.setupO);
        card->Pod->StateCBox->setCurrentIndex(c.stateP);
        card->Obr->StateCBox->setCurrentIndex(c.stateO);
        // Both diameters are typed even where the side is not installed, to show that the stored
        // 1500 replaces an input rather than an empty field.
        card->Pod->DiamEdit->setText(QStringLiteral("150"));
        card->Obr->DiamEdit->setText(QStringLiteral("150"));
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Info("ZadInfo", "StepP", id).toInt(), c.stepP);
        EXPECT_EQ(Info("ZadInfo", "StepO", id).toInt(), c.stepO);
        EXPECT_EQ(Info("ZadInfo", "DiamP", id).toDouble(), c.diamP);
        EXPECT_EQ(Info("ZadInfo", "DiamO", id).toDouble(), c.diamO);
        Close(card);
    }
    // Untouched: a stored state 2 stays 2.
    srv.Exec(QStringLiteral("UPDATE ZadInfo SET InfoZad = 0, StepP = 2, Pod = 1 WHERE IdObject = 1 AND Id = ?"), {id});
    auto *card = OpenAs<TZadDatForm>(obZad, "З-2");
    // The list has one entry for closed, so a stored 2 is shown like a 1. The checksum over the
    // database shows that saving without a change does not turn the 2 into a 1 and writes nothing
    // else.
    const QByteArray before = DbChecksum(srv);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(Info("ZadInfo", "StepP", id).toInt(), 2);
}

// Follows a valve type from the catalogue to the card: the wording of the joint codes, the data
// shown beside the type, and what happens to the stored id when its catalogue row is gone.
TEST_F(PipeEquip, TheValveCatalogueFillsTheTypesAndTheirData)
{
    const struct
    {
        int prisoed;
        const char *shown;
    } codes[] = {{0, "???"}, {1, "фланц."}, {2, "муфтовое"}, {3, "приварное"}, {7, "-"}};
    const int armId = Scalar(QStringLiteral("SELECT MIN(Id) FROM Armatura")).toInt();
    for (const auto &c : codes) {
        EXPECT_EQ(TValveSideFrame::PrisoedText(c.prisoed), QString::fromUtf8(c.shown));
        // The book is changed before the card is opened, so the card has to show what the
        // catalogue holds now.
        srv.Exec(QStringLiteral("UPDATE Armatura SET Prisoed = ? WHERE Id = ?"), {c.prisoed, armId});
        auto *card = OpenAs<TZadDatForm>(obZad, "З-1");
        ASSERT_NE(card, nullptr);
        // Confirms that the catalogue row being changed is the one this valve's supply side uses;
        // otherwise the labels checked next would prove nothing.
        EXPECT_EQ(card->Pod->MarkaId(), armId);
        EXPECT_EQ(card->Pod->PrisoedLab->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(card->Pod->GostLab->text(), Scalar(QStringLiteral("SELECT GOST FROM Armatura WHERE Id = ?"), {armId}).toString());
        Close(card);
    }
    // A type the catalogue has not got: "-" everywhere; the list starts with "Не задано".
    auto *card = OpenAs<TZadDatForm>(obZad, "З-1");
    card->Pod->SetMarkaParam(99999);
    for (QLabel *l : {card->Pod->MatLab, card->Pod->GostLab, card->Pod->PrisoedLab, card->Pod->SoprLab})
        EXPECT_EQ(l->text(), QStringLiteral("-"));
    EXPECT_EQ(card->Pod->MarkaCBox->itemText(0), QStringLiteral("Не задано"));
    // The extra entry is "Не задано", which stands at index 0 ahead of the catalogue's types.
    EXPECT_EQ(card->Pod->MarkaCBox->count(), Scalar(QStringLiteral("SELECT COUNT(*) FROM Armatura")).toInt() + 1);
    Close(card);
    // A type deleted in the book shows "Не задано"; an untouched save keeps the stored id.
    srv.Exec(QStringLiteral("UPDATE Armatura SET Id = 500 WHERE Id = ?"), {armId});
    // Giving the catalogue row the id 500 leaves the valve's stored id without a row, just as a
    // deletion would, and also provides a type to choose afterwards.
    card = OpenAs<TZadDatForm>(obZad, "З-1");
    EXPECT_EQ(card->Pod->MarkaCBox->currentText(), QStringLiteral("Не задано"));
    for (QLabel *l : {card->Pod->MatLab, card->Pod->SoprLab})
        EXPECT_EQ(l->text(), QStringLiteral("-"));
    // The list now stands on "Не задано", yet the save must write the id that was loaded, not the
    // entry shown. Otherwise opening and saving a card would lose the reference.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("ZadInfo", "MarkaP", ElemId("З-1")).toInt(), armId);
    // Chosen anew: stored by id.
    card->Pod->MarkaCBox->setCurrentIndex(card->Pod->MarkaCBox->findData(500));
    // The entry was picked by its data, so the check does not depend on where the type stands in
    // the list.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("ZadInfo", "MarkaP", ElemId("З-1")).toInt(), 500);
}

TEST_F(PipeEquip, TheValvesAccessAndSideToggles)
{
    auto *card = OpenAs<TZadDatForm>(obZad, "З-1");
    ASSERT_NE(card, nullptr);
    card->show();
    EXPECT_TRUE(card->Pod->ArmBtn->isEnabled());
    // Unticking the return side hides its inputs and greys its captions only.
    card->Obr->SetupCheck->click();
    // The captions are reached through the form layout, which pairs each input with its label.
    auto *form = dynamic_cast<QFormLayout *>(card->Obr->layout());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->labelForField(card->Obr->DiamEdit)->isEnabled());
    // isVisibleTo asks whether the input would show if the side's frame were shown, so the answer
    // depends on the input's own hiding and not on the window.
    EXPECT_FALSE(card->Obr->DiamEdit->isVisibleTo(card->Obr));
    EXPECT_FALSE(card->Obr->ArmBtn->isEnabled());
    auto *podForm = dynamic_cast<QFormLayout *>(card->Pod->layout());
    // The supply side is checked as well, to prove that each tick acts on its own side alone.
    EXPECT_TRUE(podForm->labelForField(card->Pod->DiamEdit)->isEnabled());
    EXPECT_TRUE(card->Pod->DiamEdit->isVisibleTo(card->Pod));
    EXPECT_TRUE(card->Pod->ArmBtn->isEnabled());
    Close(card);
    // Level 1 on the technical key: both catalogue buttons off, the diameters read-only, the
    // lists disabled; the name stays editable.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Zad_Techn'"));
    // The rules in force are loaded separately from the table, so a changed row counts only after
    // this call, and the card has to be opened after it.
    LoadAccRules();
    card = OpenAs<TZadDatForm>(obZad, "З-1");
    EXPECT_FALSE(card->Pod->ArmBtn->isEnabled());
    EXPECT_FALSE(card->Obr->ArmBtn->isEnabled());
    EXPECT_TRUE(card->Pod->DiamEdit->isReadOnly());
    EXPECT_FALSE(card->Pod->StateCBox->isEnabled());
    EXPECT_FALSE(card->InfoZadCBox->isEnabled());
    EXPECT_FALSE(card->NameEdit->isReadOnly());
    // No user parameters, no needs-checking mark, no checks page.
    EXPECT_EQ(card->ElemDopParamsFrame1, nullptr);
    // isHidden is true only for a widget hidden on purpose, so the check holds although this card
    // was never shown.
    EXPECT_TRUE(card->NeedCheckCB->isHidden());
}

// Checks that a save repaints the loaded element from what was stored, and only while the
// information mode is on. Both the background and the border take the colour of the one key that
// fits the two sides.
TEST_F(PipeEquip, ColoursAfterASaveFollowTheModeAndTheStoredStates)
{
    // Index 0 of a state list is open and 1 is closed. Equal sides give the open or the closed key
    // and differing sides the mixed one, while the information flag goes before all of them.
    struct Case
    {
        bool modeOn, info;
        int stateP, stateO;
        bool setupO;
        const char *key;   // none: the colours untouched
    } cases[] = {
        {false, false, 1, 0, true, nullptr},
        {true, false, 0, 0, true, "ZadOpen"},
        {true, false, 1, 1, true, "ZadClose"},
        {true, false, 1, 0, true, "ZadOpenClose"},
        {true, true, 1, 0, true, "ZadInfo"},
        // the return side not installed is stored open: the stored states decide
        {true, false, 1, 1, false, "ZadOpenClose"},
    };
    FillColorsTable();
    TSchemObject *z = Elem(obZad, QStringLiteral("З-1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "mode off");
        ZadModes = c.modeOn ? TViewsTypesSet{zInf} : TViewsTypesSet{zNil};
        // If the two keys had the same colour, the comparisons below could not tell a right choice
        // from a wrong one.
        ASSERT_NE(KeyColor(cgZad, "ZadOpen"), KeyColor(cgZad, "ZadClose")) << "the colour table is filled";
        // A marker colour unlike those of the four keys: the save either replaces it or, with the
        // mode off, has to leave it.
        z->SetColBorder(RGBColor(1, 2, 3));
        z->SetColBgnd(RGBColor(1, 2, 3));
        auto *card = OpenAs<TZadDatForm>(obZad, "З-1");
        card->InfoZadCBox->setChecked(c.info);
        card->Pod->StateCBox->setCurrentIndex(c.stateP);
        card->Obr->StateCBox->setCurrentIndex(c.stateO);
        card->Obr->SetupCheck->setChecked(c.setupO);
        ASSERT_TRUE(card->SaveData());
        const TColor expected = c.key ? KeyColor(cgZad, c.key) : RGBColor(1, 2, 3);
        EXPECT_EQ(z->ColBgnd(), expected);
        EXPECT_EQ(z->ColBorder(), expected);
        Close(card);
        // Each case stores its own states, so the row is put back to open, installed and not for
        // information before the next card loads it.
        srv.Exec(QStringLiteral("UPDATE ZadInfo SET InfoZad = 0, StepP = 0, StepO = 0, Obr = 1 WHERE IdObject = 1 AND Id = ?"), {ElemId("З-1")});
    }
    // The defaults of the four keys.
    const struct
    {
        const char *key;
        int r, g, b;
    } defaults[] = {{"ZadInfo", 155, 155, 155}, {"ZadOpen", 28, 113, 36}, {"ZadClose", 138, 0, 0}, {"ZadOpenClose", 113, 82, 0}};
    for (const auto &d : defaults)
        EXPECT_EQ(ColorToQColor(KeyColor(cgZad, d.key)), QColor(d.r, d.g, d.b)) << d.key;
    // A stored 2 counts as closed here: a supply side at 2 with an open return gives the mixed
    // key, as 1 and 0 would.
    EXPECT_STREQ(ZadStateKey(ZadState(false, 2, 0)), "ZadOpenClose");
}

// Tests the regulator's calculations by themselves. They work on texts, as typed in the edits, so
// no card and no server are needed.
TEST(RegulatorHeads, AbsoluteHeadsTheCheckAndTheFill)
{
    const struct
    {
        // The absolute head is the height plus the head: 120 and 40 give 160, and 10,5 and 2 give
        // 12,5. If either text is empty or no number the result is "0", while a height of "0" is a
        // valid number and gives 40.
        const char *geo, *head, *abs;   // "," stands for the locale's decimal separator
    } heads[] = {{"120", "40", "160"}, {"", "40", "0"}, {"120", "", "0"}, {"120", "abc", "0"}, {"10,5", "2", "12,5"}, {"0", "40", "40"}};
    for (const QLocale &locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        // The default locale is global to the process and decides how the texts are read and
        // written. It is set to Russian again after the loop, before the remaining checks.
        QLocale::setDefault(locale);
        const QString point = locale.decimalPoint();
        auto text = [&](const char *t) { return QString::fromUtf8(t).replace(QLatin1Char(','), point); };
        for (const auto &h : heads)
            EXPECT_EQ(TRegulDatForm::AbsHead(text(h.geo), text(h.head)), text(h.abs)) << h.geo << " " << h.head << " " << locale.name().toStdString();
        // Fractions have to count in the order check: cut to whole numbers the pair would be 30
        // and 30 and be refused.
        EXPECT_EQ(TRegulDatForm::HeadsRefusal(text("30,5"), text("30")), QString()) << locale.name().toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString order = QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!");
    const QString bad = QStringLiteral("Неверное значение напора!");
    const struct
    {
        // The supply head must be greater than the return head, so 30/30 is refused like 20/30. A
        // side that is empty or 0 lifts this comparison, so 0/30 passes. Unreadable text is
        // refused even beside a 0, as "1-2" with "0" shows.
        const char *p, *o;
        const QString *refusal;   // none: accepted
    } checks[] = {{"30", "30", &order}, {"30", "0", nullptr}, {"0", "30", nullptr}, {"", "30", nullptr}, {"20", "30", &order},
                  {"40", "20", nullptr}, {"1-2", "0", &bad}, {"40", "-", &bad}};
    for (const auto &c : checks)
        EXPECT_EQ(TRegulDatForm::HeadsRefusal(QString::fromUtf8(c.p), QString::fromUtf8(c.o)), c.refusal ? *c.refusal : QString())
            << c.p << "/" << c.o;
    const struct
    {
        // The decision goes by the text: only "" and "0" count as no head, so "0,0" counts as
        // given although its value is zero.
        const char *text;
        bool given;
    } fills[] = {{"0", false}, {"", false}, {"0,0", true}, {"5", true}};
    for (const auto &f : fills)
        EXPECT_EQ(RegHeadGiven(QString::fromUtf8(f.text)), f.given) << f.text;
}

// Takes one regulator card through loading, live recalculation, two refused saves and two good
// ones, then opens it again with lower access. The same card goes on after each refusal, so it has
// to stay usable.
TEST_F(PipeEquip, TheRegulatorsHeadsLiveCheckedAndColoured)
{
    FillColorsTable();
    ASSERT_NE(KeyColor(cgReg, "RegBgnd"), KeyColor(cgReg, "RegInfo"));
    const int id = ElemId("РД-1");
    // Height and heads are set to known values: with 120 and 40 the supply shows 160, and the
    // return, having no head, shows "0" rather than the bare height.
    srv.Exec(QStringLiteral("UPDATE Schem SET Geo = 120 WHERE IdObject = 1 AND Id = ?"), {id});
    srv.Exec(QStringLiteral("UPDATE RegulInfo SET FixNaporP = 40, FixNaporO = NULL WHERE IdObject = 1 AND Id = ?"), {id});
    auto *card = OpenAs<TRegulDatForm>(obRegul, "РД-1");
    ASSERT_NE(card, nullptr);
    // A head stored empty loads empty; the absolute heads over the geodetic height.
    EXPECT_EQ(card->DBEdit4->text(), QString());
    EXPECT_EQ(card->NaporPIzbEdit->text(), QStringLiteral("160"));
    EXPECT_EQ(card->NaporOIzbEdit->text(), QStringLiteral("0"));
    // An emptied height turns "0"; the absolute heads follow.
    card->GeoEdit->clear();
    EXPECT_EQ(card->GeoEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(card->NaporPIzbEdit->text(), QStringLiteral("40"));
    // 30/30 refused before anything is asked of the server, focus on the supply head.
    card->show();
    card->DBEdit3->setText(QStringLiteral("30"));
    card->DBEdit4->setText(QStringLiteral("30"));
    // Taken after the edits and before the refused saves; both of them are compared with it.
    const QByteArray before = DbChecksum(srv);
    talk.Clear();
    Log();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!")});
    // An empty log shows that the heads are checked before any server method is called, so nothing
    // can be half stored.
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(DbChecksum(srv), before);
    // focusWidget gives the child holding the focus inside the card, so the check does not depend
    // on the test's window being the active one.
    EXPECT_EQ(card->focusWidget(), card->DBEdit3);
    // "1-2": the Russian message, nothing written.
    card->DBEdit3->setText(QStringLiteral("1-2"));
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Неверное значение напора!")});
    EXPECT_EQ(DbChecksum(srv), before);
    // 40/20 stored; with the mode on the fill follows the heads.
    RegModes = {rInf};
    card->DBEdit3->setText(QStringLiteral("40"));
    card->DBEdit4->setText(QStringLiteral("20"));
    // 40 over 20 passes the order check. With both heads stored the element gets the colours for a
    // regulator with heads, separate ones for background and border.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("RegulInfo", "FixNaporP", id).toDouble(), 40);
    EXPECT_EQ(Info("RegulInfo", "FixNaporO", id).toDouble(), 20);
    TSchemObject *r = Elem(obRegul, QStringLiteral("РД-1"));
    EXPECT_EQ(r->ColBgnd(), KeyColor(cgReg, "RegBgnd"));
    EXPECT_EQ(r->ColBorder(), KeyColor(cgReg, "RegBorder"));
    // "0,0" is stored as 0: no head, as the mode sees it.
    card->DBEdit3->setText(QStringLiteral("0,0"));
    card->DBEdit4->setText(QStringLiteral("0"));
    // RegHeadGiven would take the text "0,0" as a head. The colour expected below shows that after
    // a save the stored numbers decide, not the texts in the edits.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(r->ColBgnd(), KeyColor(cgReg, "RegInfo"));
    // The mode's query agrees with the card: no head stored, no row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM RegulInfo r WHERE r.IdObject = 1 AND r.Id = ? AND ((r.FixNaporP IS NOT NULL AND "
                                    "r.FixNaporP <> 0 AND r.FixNaporP <> '') OR (r.FixNaporO IS NOT NULL AND r.FixNaporO <> 0 AND r.FixNaporO <> ''))"),
                     {id})
                  .toInt(),
              0);
    // Level 1 on the heads: read-only heads, the "До себя" boxes disabled.
    Close(card);
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_Reg_Napor'"));
    LoadAccRules();
    card = OpenAs<TRegulDatForm>(obRegul, "РД-1");
    EXPECT_TRUE(card->DBEdit3->isReadOnly());
    EXPECT_FALSE(card->DBCheckBox1->isEnabled());
    // The lowered key covers the heads only, so the diameters stay open to editing.
    EXPECT_FALSE(card->DiamPEdit->isReadOnly());
}

// Leads one address through its whole life on a card: none, picked, stored, shown again after
// reopening, and removed. The picker is replaced by a function that answers at once.
TEST_F(PipeEquip, TheAddressLinkIsPickedStoredShownAndRemoved)
{
    const auto saved = AddressLinks.Pick;
    // A start value the card has no reason to pass, so a 0 found later proves that the picker was
    // called and was given 0.
    int offered = -5;
    // The picker receives the card's address in Item and returns the choice through the same
    // reference; true means that something was chosen. This one notes what came in and answers
    // with address 1.
    AddressLinks.Pick = [&offered](QWidget *, int ItemType, int &Item, QString &) {
        EXPECT_EQ(ItemType, 1);
        offered = Item;
        Item = 1;
        return true;
    };
    const int id = ElemId("РД-1");
    auto *card = OpenAs<TRegulDatForm>(obRegul, "РД-1");
    ASSERT_NE(card, nullptr);
    // The edit's parent widget carries the whole address line, so a single check on it tells
    // whether a member has one.
    EXPECT_FALSE(card->AddressEdit->parentWidget()->isHidden());
    EXPECT_EQ(card->AddressEdit->text(), QStringLiteral("Не указан"));
    card->AddressBtn->click();
    EXPECT_EQ(offered, 0) << "the picker starts from the card's address";
    const QString shown = card->AddressEdit->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Северная")) && shown.contains(QLatin1Char('1'))) << shown.toStdString();
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 1);
    Close(card);
    card = OpenAs<TRegulDatForm>(obRegul, "РД-1");
    // The text was first built from the pick and is now built from the stored id; both ways have
    // to give the same caption.
    EXPECT_EQ(card->AddressEdit->text(), shown);
    EXPECT_EQ(card->IdAddress(), 1);
    // Removed: "Не указан", stored as -1.
    card->DelAddressSB->click();
    EXPECT_EQ(card->AddressEdit->text(), QStringLiteral("Не указан"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), -1);
    // The hook is global, so the real picker is put back before the test ends.
    AddressLinks.Pick = saved;
    // The valve and the node have no address line.
    EXPECT_TRUE(Open(obZad, "З-1")->AddressEdit->parentWidget()->isHidden());
    EXPECT_TRUE(Open(obUsel, "У-1")->AddressEdit->parentWidget()->isHidden());
}

// Fields that the card loads but does not show must survive a save. They are given values that
// differ from a blank card's, so a field dropped on loading or saving would change the row.
TEST_F(PipeEquip, TheOrificeKeepsItsHiddenFieldsAndShowsItsPipe)
{
    const int id = ElemId("Ш-1");
    srv.Exec(QStringLiteral("UPDATE ShaibaInfo SET PlaceSetup = 1, IsCalcDiam = 1, Perepad = 7.5 WHERE IdObject = 1 AND Id = ?"), {id});
    auto *card = OpenAs<TShaibaDatForm>(obShaiba, "Ш-1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->PlaceCBox->currentText(), QStringLiteral("обратная"));
    card->show();
    // The card is on screen at this point, so an invisible control has been hidden itself and is
    // not merely waiting for its window.
    EXPECT_FALSE(card->CalcDiamCB->isVisible());
    EXPECT_FALSE(card->PerepadEdit->isVisible());
    EXPECT_TRUE(card->CalcDiamCB->isChecked());
    // Changes a visible field, so that the card row really is written with the hidden fields in
    // it.
    card->DiamSEdit->setText(QStringLiteral("52"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("ShaibaInfo", "DiamSh", id).toDouble(), 52);
    EXPECT_EQ(Info("ShaibaInfo", "IsCalcDiam", id).toInt(), 1);
    EXPECT_EQ(Info("ShaibaInfo", "Perepad", id).toDouble(), 7.5);
    EXPECT_EQ(Info("ShaibaInfo", "PlaceSetup", id).toInt(), 1);
}

// Opens the node with full access to its caption and with none. The name can take the focus only
// while it is enabled, so both are expected at level 2 and neither at level 0, while the note is
// loaded at both.
TEST_F(PipeEquip, TheNodeHasNoPrintButtonAndTakesTheFocusInItsName)
{
    for (const int level : {2, 0}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_TK_Cap'"), {level});
        LoadAccRules();
        auto *card = OpenAs<TUselDatForm>(obUsel, "У-1");
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->PrintBtn->isHidden());
        EXPECT_EQ(card->NameEdit->isEnabled(), level == 2);
        EXPECT_EQ(card->focusWidget() == card->NameEdit, level == 2);
        EXPECT_EQ(card->DBMemo1->toPlainText(), QStringLiteral("Узел ответвления на магистрали"));
        Close(card);
    }
}

// The access level of a key for the demo administrator.
void SetKeyLevel(TestServer &srv, const char *Key, int Level)
{
    // This is an UPDATE, so it works only for a key that already has a row. Cards take the new
    // level when they are opened after the reload.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = ?"), {Level, QString::fromLatin1(Key)});
    LoadAccRules();
}

// Covers the jumper's state list, the link between the regulating flag and the flow edit, and a
// save stopped at the element row, then reopens the card with lower access.
TEST_F(PipeEquip, TheJumpersStateIsColouredByTheUserAndTheFlowAlwaysWritten)
{
    auto *card = OpenAs<TPeremDatForm>(obPeremuchka, "П-1");
    ASSERT_NE(card, nullptr);
    const int id = ElemId("П-1");
    // A new combo box gives the text colour of the current palette, so the check does not rest on
    // a particular theme.
    const QColor plain = QComboBox().palette().color(QPalette::Text);
    struct Step
    {
        // "Закр" appears twice with different colours: plain as loaded and red after the Down key.
        // The colour thus marks a choice made by the user, not the state itself.
        int key;           // 0: as loaded
        const char *text;
        QColor colour;
    } steps[] = {{0, "Закр", plain}, {Qt::Key_Up, "Откр", QColor(0, 0x80, 0)}, {Qt::Key_Down, "Закр", QColor(255, 0, 0)},
                 {Qt::Key_Up, "Откр", QColor(0, 0x80, 0)}};
    for (const Step &st : steps) {
        // Real key presses take the same path as a user's choice. Up and Down each move the list
        // by one entry.
        if (st.key)
            QTest::keyClick(card->SostCBox, Qt::Key(st.key));
        EXPECT_EQ(card->SostCBox->currentText(), QString::fromUtf8(st.text));
        EXPECT_EQ(card->SostCBox->palette().color(QPalette::Text), st.colour) << st.text;
    }
    // Regulating as loaded: the flow edit on; unticked it is off, and its text is still written.
    EXPECT_TRUE(card->IsRegulCB->isChecked());
    EXPECT_TRUE(card->DBEdit3->isEnabled());
    // Typed in the current locale's notation, since the decimal separator depends on it.
    card->DBEdit3->setText(QLocale().toString(7.5));
    card->IsRegulCB->click();
    EXPECT_FALSE(card->DBEdit3->isEnabled());
    EXPECT_FALSE(card->Label3->isEnabled());
    ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Info("PeremTable", "Rashod", id).toDouble(), 7.5);
    EXPECT_EQ(Info("PeremTable", "IsRegul", id).toInt(), 0);
    // The last key pressed was Up, so "Откр" is what this save stores, as 0.
    EXPECT_EQ(Info("PeremTable", "InWork", id).toInt(), 0);
    // A refused element row leaves the state unwritten.
    QTest::keyClick(card->SostCBox, Qt::Key_Down);
    // The element row needs a change of its own for the refusal to catch. The jumper writes that
    // row first and stops there, so the newly chosen "Закр" stays on the card while the table
    // keeps 0.
    card->NameEdit->setText(QStringLiteral("П-1 н"));
    Refuse(QStringLiteral("Schem"), id);
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    Allow(QStringLiteral("Schem"));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи данных (Схема)")});
    EXPECT_EQ(Info("PeremTable", "InWork", id).toInt(), 0);
    EXPECT_EQ(card->SostCBox->currentText(), QStringLiteral("Закр"));
    Close(card);
    // Level 1 on the hydraulic key: numbers read-only, state and flag locked.
    SetKeyLevel(srv, "Dat_Perem_Gidr", 1);
    card = OpenAs<TPeremDatForm>(obPeremuchka, "П-1");
    EXPECT_FALSE(card->SostCBox->isEnabled());
    EXPECT_FALSE(card->IsRegulCB->isEnabled());
    EXPECT_TRUE(card->DBEdit2->isReadOnly());
    // The name belongs to another key and stays editable while the hydraulic fields are locked.
    EXPECT_TRUE(card->NameEdit->isEnabled());
    EXPECT_FALSE(card->NameEdit->isReadOnly());
}

// Besides the usual loading, this opens a card by ids alone, for an element stored in the database
// but not loaded in the scheme. With no object to update, the save has to ask for a repaint of the
// scheme windows instead.
TEST_F(PipeEquip, TheDifferentialRegulatorShowsItsPipeAndRepaintsUnbound)
{
    const int id = ElemId("РП-1");
    auto *card = OpenAs<TRegulDHDatForm>(obRegulDH, "РП-1");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->PlaceCB->currentText(), QStringLiteral("обратный"));
    EXPECT_EQ(card->Report().get() != nullptr, true);
    EXPECT_EQ(card->DBEdit5->text(), QStringLiteral("РД-50"));
    Close(card);
    // Unbound (the element is not loaded): the label is asked for and the windows repainted.
    int repaints = 0;
    const auto saved = MainServices.UpdateSchemWindows;
    // Counts the repaints in place of doing them; exactly one is expected from the save.
    MainServices.UpdateSchemWindows = [&repaints] { ++repaints; };
    // A temporary table lets the whole element row be copied without naming its columns. Id and
    // name are changed in the copy, which then goes back as a new element that the scheme has not
    // loaded.
    srv.Exec(QStringLiteral("CREATE TEMP TABLE copy AS SELECT * FROM Schem WHERE IdObject = 1 AND Id = ?"), {id});
    srv.Exec(QStringLiteral("UPDATE copy SET Id = 12550, Cod = 'РП-9'"));
    srv.Exec(QStringLiteral("INSERT INTO Schem SELECT * FROM copy"));
    srv.Exec(QStringLiteral("INSERT INTO RegulDHInfo (IdObject, Id, Place) VALUES (1, 12550, 0)"));
    const int copy = 12550;
    // Created directly, because Open needs a loaded element. The fixture does not track this card,
    // so the test deletes it itself.
    auto *unbound = new TRegulDHDatForm(nullptr);
    TSchemObject *e = Elem(obRegulDH, QStringLiteral("РП-1"));
    // This form of Init takes ids in place of an object; the network and the contour are borrowed
    // from the element that was copied.
    unbound->Init(copy, 1, e->IdNetwork(), e->IdKontur(), obRegulDH);
    EXPECT_EQ(unbound->PlaceCB->currentText(), QStringLiteral("подающий"));
    unbound->PerepadEdit->setText(QStringLiteral("22"));
    Labels.clear();
    // The result is kept and checked only after the hook is back: an ASSERT here could leave the
    // test with the hook still pointing at the local counter.
    const bool ok = unbound->SaveData();
    MainServices.UpdateSchemWindows = saved;
    EXPECT_TRUE(ok) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(Labels.contains(copy));
    EXPECT_EQ(Info("RegulDHInfo", "Perepad", copy).toDouble(), 22.0);
    delete unbound;
    // Level 1 on the parameters: the head difference read-only, the pipe locked.
    SetKeyLevel(srv, "Dat_RegDH_Params", 1);
    card = OpenAs<TRegulDHDatForm>(obRegulDH, "РП-1");
    EXPECT_TRUE(card->PerepadEdit->isReadOnly());
    EXPECT_FALSE(card->PlaceCB->isEnabled());
    EXPECT_FALSE(card->DiamEdit->isReadOnly());
}

// The material is stored by id while the list shows captions by position. The test saves untouched
// with a known, an unset and an unknown id, and then shifts the positions by adding a material to
// the book.
TEST_F(PipeEquip, TheCheckValvesMaterialIsKeptById)
{
    // The book has to be registered before the material button can open it further down.
    RegisterArmPrinMatBooks();
    const int id = ElemId("ОК-1");
    const int first = Scalar(QStringLiteral("SELECT MIN(Id) FROM KamMaterials")).toInt();
    const QString firstCap = Scalar(QStringLiteral("SELECT Cap FROM KamMaterials WHERE Id = ?"), {first}).toString();
    struct Case
    {
        // 0 stands for no material and shows the list's first entry. 9999 has no row in the book
        // and shows an empty caption, which keeps it distinct from an unset one.
        QVariant stored;
        const char *shown;   // none: the stored material's caption
    } cases[] = {{first, nullptr}, {0, "Не указано"}, {9999, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toInt());
        srv.Exec(QStringLiteral("UPDATE BackKlapanInfo SET Material = ? WHERE IdObject = 1 AND Id = ?"), {c.stored, id});
        auto *card = OpenAs<TBackKlapanForm>(obBackKlapan, "ОК-1");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Tag, 1);
        EXPECT_EQ(card->MatCBox->currentText(), c.shown ? QString::fromUtf8(c.shown) : firstCap);
        EXPECT_EQ(card->MatCBox->itemText(0), QStringLiteral("Не указано"));
        const QByteArray before = DbChecksum(srv);
        ASSERT_TRUE(card->SaveData()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(DbChecksum(srv), before);
        // The stored id comes back unchanged even where the list had nothing to show for it: 9999
        // is not turned into 0.
        EXPECT_EQ(Info("BackKlapanInfo", "Material", id), c.stored);
        Close(card);
    }
    // After the book, with a material inserted before the chosen one, the same material stays.
    srv.Exec(QStringLiteral("UPDATE BackKlapanInfo SET Material = ? WHERE IdObject = 1 AND Id = ?"), {first, id});
    // The card is opened before the material is inserted, so its list does not have the new entry
    // until the book has been visited.
    auto *card = OpenAs<TBackKlapanForm>(obBackKlapan, "ОК-1");
    srv.Exec(QStringLiteral("INSERT INTO KamMaterials (Cap, DopInfo) VALUES ('Асбестоцемент', '')"));
    {
        // The button opens the book as a modal window, which would hold the test until closed. The
        // driver closes it, and the block keeps the driver alive just for this one call.
        ModalDriver book([](QWidget *w) { w->close(); });
        card->MaterBtnClick();
        EXPECT_FALSE(book.timedOut);
        // Shows that a window really opened; without it, a button that does nothing would also
        // pass the time-out check.
        EXPECT_FALSE(book.seen.isEmpty());
    }
    EXPECT_EQ(card->MatCBox->findText(QStringLiteral("Асбестоцемент")) >= 0, true);
    // If the card had restored its choice by position, the entry inserted ahead of it would have
    // moved the selection to another material.
    EXPECT_EQ(card->MatCBox->currentData().toInt(), first);
    EXPECT_EQ(card->MatCBox->currentText(), firstCap);
    card->MarkaEdit->setText(QStringLiteral("КОП-150"));
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Info("BackKlapanInfo", "Material", id).toInt(), first);
    // A refused card row is told, the save goes on and fails: the input stays.
    card->MarkaEdit->setText(QStringLiteral("КОП-200"));
    Refuse(QStringLiteral("BackKlapanInfo"), id);
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    Allow(QStringLiteral("BackKlapanInfo"));
    // The element row passes after the refused card row, so only one message appears, yet the save
    // as a whole reports failure.
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы с записью данных!")});
    EXPECT_EQ(card->MarkaEdit->text(), QStringLiteral("КОП-200"));
    Close(card);
    // Levels 0 and 1 alike: every data control disabled.
    for (int level : {1, 0}) {
        SetKeyLevel(srv, "Dat_BackKlapan_Main", level);
        card = OpenAs<TBackKlapanForm>(obBackKlapan, "ОК-1");
        // The name is in this list too: unlike the valve's card, the whole check valve card hangs
        // on one key.
        for (QWidget *w : std::initializer_list<QWidget *>{card->NameEdit, card->DiamEdit, card->MarkaEdit, card->MatCBox, card->TypeCBox,
                                                           card->MaterBtn, card->DBMemo3})
            EXPECT_FALSE(w->isEnabled()) << level << " " << w->objectName().toStdString();
        Close(card);
    }
}

// Builds each member's report from its card and exports it to a file. The node is absent from the
// table because its card has no print button.
TEST_F(PipeEquip, EachPrintoutReachesAPdf)
{
    QTemporaryDir dir;
    const TExportFileDialog saved = ExportFileDialog;
    const struct
    {
        TObjType kind;
        // The title and one value expected in the printed text; the value comes from the card's
        // data or captions, so a report with its title alone would not pass.
        const char *cod, *title, *value;
    } prints[] = {{obZad, "З-1", "Паспортные данные запорная арматура", "фланцевое"},
                  {obRegul, "РД-1", "Паспортные данные регулятора", "Напор в подающей"},
                  {obShaiba, "Ш-1", "Паспортные данные маг. шайбы", "подающая"},
                  {obPeremuchka, "П-1", "Паспортные данные перемычки", "Закр"},
                  {obRegulDH, "РП-1", "Паспортные данные регулятора перепада давления", "обратный"},
                  {obBackKlapan, "ОК-1", "Паспортные данные", "КОП-100"}};
    for (const auto &p : prints) {
        SCOPED_TRACE(p.cod);
        TPipeEquipCard *card = Open(p.kind, p.cod);
        const QString pdf = dir.filePath(QString::fromUtf8(p.cod) + QStringLiteral(".pdf"));
        // Stands in for the file dialog and returns the path of this pass. It refers to the local
        // pdf, so it is valid only within the pass, and the real dialog is put back after the
        // loop.
        ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
        std::unique_ptr<TReportShablon> rs = card->Report();
        // The data are filled first, the pages built from them and only then exported. A report
        // that cannot fill its data ends the test here.
        ASSERT_TRUE(rs->FillDataSources());
        rs->BuildPages();
        rs->ExportToPDF();
        ASSERT_TRUE(QFile::exists(pdf));
        // The content is compared only when the outside tool gives a result; otherwise the test
        // rests on the file's existence. The "-" makes pdftotext write to its standard output,
        // where the text is read.
        if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})) {
            EXPECT_TRUE(text->Out.contains(QString::fromUtf8(p.title))) << text->Out.toStdString();
            EXPECT_TRUE(text->Out.contains(QString::fromUtf8(p.cod))) << text->Out.toStdString();
            EXPECT_TRUE(text->Out.contains(QString::fromUtf8(p.value))) << text->Out.toStdString();
        }
        Close(card);
    }
    ExportFileDialog = saved;
}

} // namespace
