// The card base and the common card pattern on the demo network: the name check, one card per
// element, binding, the save (re-read rows, null dates, nothing written for an untouched card, a
// refused apply or an untypable text keeping the input), the keys and the needs-checking mark.
#include "CardKit.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/PassImagesFrame.h"
#include <QApplication>
#include <QTabWidget>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLocale>
#include <atomic>
#include <memory>

namespace {

using Cards = CardFixture;

// Each case sets the typed text, the CheckNames setting and the answer to the question. The number
// of CheckName calls shows how far the check went: a blank name, an apostrophe or the setting
// switched off ends it before the server is asked. For an unchanged name the count includes the
// card's own row, so ТК-3 asks at 2 and ТК-1 stays silent at 1; a changed name already asks at 1.
TEST_F(Cards, CheckElemNameAsksTheServerOnlyWhenItMust)
{
    // Two chambers named "ТК-3" (the loaded one and ТК-2 renamed on the server), one "ТК-1".
    srv.Exec(QStringLiteral("UPDATE Schem SET Cod = 'ТК-3' WHERE IdObject = 1 AND Cod = 'ТК-2'"));
    TCommonElemCard *tk3 = OpenCard(Elem(obTKam, QStringLiteral("ТК-3")));
    TCommonElemCard *tk1 = OpenCard(Elem(obTKam, QStringLiteral("ТК-1")));
    const QString exists = QStringLiteral("Элемент с таким наименованием уже существует! Продолжить?");
    const QString apostrophe = QStringLiteral("Недопустимый символ (апостроф) в наименовании!");
    struct Case
    {
        TCommonElemCard *card;
        const char *name;
        bool checkNames;
        bool answer;
        bool result;
        QString question;
        int calls;   // CheckName calls
    } cases[] = {
        {tk3, "   ", true, true, true, {}, 0},
        {tk3, "ТК'3", false, true, false, apostrophe, 0},
        {tk3, "ТК'3", true, true, false, apostrophe, 0},
        {tk3, "ТК-1", false, true, true, {}, 0},
        {tk3, "ТК-3", true, true, true, exists, 1},     // unchanged, count 2
        {tk3, "ТК-3", true, false, false, exists, 1},
        {tk1, "ТК-1", true, false, true, {}, 1},        // unchanged, count 1
        {tk3, "ТК-9", true, false, true, {}, 1},        // changed, count 0
        {tk3, "ТК-1", true, false, false, exists, 1},   // changed, count 1
        {tk3, "ТК-1", true, true, true, exists, 1},
    };
    // Reading the log also empties it. This drops the calls made by opening the two cards, so that
    // the first case sees only its own.
    Log();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.checkNames ? " checked" : " unchecked") + (c.answer ? " Да" : " Нет"));
        ParamSet.CheckNames = c.checkNames;
        talk.Clear();
        talk.Answers = {c.answer};
        EXPECT_EQ(c.card->CheckElemName(QString::fromUtf8(c.name)), c.result);
        EXPECT_EQ(talk.Questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_EQ(Log(), QStringList(c.calls, QStringLiteral("CheckName")));
    }
    // The setting is global, and the later tests expect a save to log Passport with no CheckName
    // beside it.
    ParamSet.CheckNames = false;
}

TEST_F(Cards, OneCardPerElementListedWhileItLivesAndBothInitForms)
{
    TSchemObject *tk3 = Elem(obTKam, QStringLiteral("ТК-3"));
    ASSERT_NE(tk3, nullptr);
    TCommonElemCard *card = OpenCard(tk3);
    EXPECT_EQ(Man().GetPassport(tk3->Id()), card);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Камера"));
    EXPECT_EQ(card->Tag, 1);
    // An element whose own network is not above 0 gets the active network's id, as the opening by
    // ids below does with network 0.
    EXPECT_EQ(card->IdNetwork, tk3->IdNetwork() > 0 ? tk3->IdNetwork() : Man().ActiveNetwork.Id);
    // The element opens no second card: the open one comes forward.
    ObjTypes()[obTKam].PassportClass = [](QWidget *Owner) -> TVLPassport * { return new TCommonElemCard(Owner); };
    // With a PassportClass registered, GetInfo has the means to make a card, so an unchanged count
    // shows that it found the open one.
    const int before = Man().PassportsCount();
    tk3->GetInfo();
    EXPECT_EQ(Man().PassportsCount(), before);
    ObjTypes()[obTKam].PassportClass = nullptr;
    // Destroying a card has to take it off the manager's list, or GetPassport would hand out a
    // dangling pointer.
    delete card;
    EXPECT_EQ(Man().GetPassport(tk3->Id()), nullptr);
    // By ids: network 0 takes the active network's; an element not loaded leaves none.
    auto *byIds = new TCommonElemCard(nullptr);
    byIds->Init(tk3->Id(), 1, 0, tk3->IdKontur(), obTKam);
    EXPECT_EQ(byIds->IdNetwork, Man().ActiveNetwork.Id);
    EXPECT_EQ(byIds->NameEdit->text(), QStringLiteral("ТК-3"));
    // The ids are copied while the element is still loaded, because the second Init needs them
    // after Del.
    const int tk3Id = tk3->Id(), tk3Kontur = tk3->IdKontur();
    Man().Objects(obTKam)->Del(tk3);
    auto *notLoaded = new TCommonElemCard(nullptr);
    notLoaded->Init(tk3Id, 1, 1, tk3Kontur, obTKam);
    EXPECT_EQ(notLoaded->Form(), notLoaded);
    // The two cards opened by ids: the first card was deleted above.
    EXPECT_EQ(Man().PassportsCount(), 2);
    // Another object loaded: every card closes.
    QPointer<QWidget> a = byIds, b = notLoaded;
    Man().ClearPassports();
    // No event loop runs between the statements of a test, so a card that goes through deleteLater
    // would still be alive at the checks without this call. The tests below flush the deletions
    // for the same reason.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(Man().PassportsCount(), 0);
}

TEST_F(Cards, AMissingRowAbortsTheOpeningWithTheKindsText)
{
    auto *card = new TCommonElemCard(nullptr);
    QPointer<QWidget> guard = card;
    try {
        card->Init(987654, 1, 1, 1, obTKam);
        FAIL() << "no abort";
    } catch (const EAbort &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные по объекту \"Камера\" [Схема]")) << e.Text().toStdString();
    }
    // Init throws without freeing the card, so whoever made it deletes it. The count then shows
    // that an aborted opening leaves nothing in the manager's list.
    delete card;
    EXPECT_EQ(Man().PassportsCount(), 0);
}

// The log holds the server methods called since it was last read, so each expected list is exactly
// what the step before it caused. An extra or missing round trip fails the test even if the data
// come out right.
TEST_F(Cards, SavesReReadTheRowsWriteOnlyWhatChangedAndStoreEmptyDatesAsNull)
{
    TSchemObject *tk2 = Elem(obTKam, QStringLiteral("ТК-2"));
    TCommonElemCard *card = OpenCard(tk2);
    // The rows and the mark; the frames read at their pages' first showing.
    EXPECT_EQ(Log(), (QStringList{"Passport", "Utochnenie 10"}));
    // Each frame's page is shown once and then left. Going back to the main page must add no call
    // to the three expected below.
    card->PageControl->setCurrentWidget(card->PassImagesFrame1);
    card->PageControl->setCurrentWidget(card->ElemDopParamsFrame1);
    card->PageControl->setCurrentWidget(card->MainPage);
    EXPECT_EQ(Log(), (QStringList{"Images 10", "Images 0", "DopParams 4"}));
    // Untouched: the rows are read again, nothing is written.
    const QByteArray before = DbChecksum(srv);
    EXPECT_TRUE(card->SaveData());
    EXPECT_EQ(Log(), QStringList{"Passport"});
    EXPECT_EQ(DbChecksum(srv), before);
    // A name and a start date.
    card->NameEdit->setText(QStringLiteral("ТК-2 новая"));
    card->DateBEdit->setText(QStringLiteral("01.03.2020"));
    EXPECT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2->Id()}).toString(), QStringLiteral("ТК-2 новая"));
    // Only the beginning is compared, so a time stored after the date does not matter.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT DateB FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2->Id()}).toString().startsWith(QStringLiteral("2020-03-01")));
    // The element follows.
    EXPECT_EQ(tk2->Caption(), QStringLiteral("ТК-2 новая"));
    // The element keeps its date as a count of days from 30.12.1899, which makes 01.03.2020 day
    // 43891.
    EXPECT_EQ(tk2->DateB(), double(QDate(1899, 12, 30).daysTo(QDate(2020, 3, 1))));
    // The date emptied: null.
    card->DateBEdit->clear();
    EXPECT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateB IS NULL FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk2->Id()}).toInt(), 1);
    // Two saves have run since the log was last read, with one Passport call each. Neither touched
    // the mark, so there is no Utochnenie call.
    EXPECT_EQ(Log(), (QStringList{"Passport", "Passport"}));
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}

// The two texts fail in different ways: 12.1 is incomplete, while 32.13.2020 has all its digits
// but names no day of the calendar. Both have to stop the save before the first server call.
TEST_F(Cards, ATextAFieldCannotTakeIsNamedAndNothingIsWritten)
{
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    ASSERT_NE(card, nullptr);
    for (const char *typed : {"12.1", "32.13.2020"}) {
        SCOPED_TRACE(typed);
        card->NameEdit->setText(QStringLiteral("ТК-2 другая"));
        card->DateBEdit->setText(QString::fromUtf8(typed));
        // The message quotes the text as the edit displays it. An input mask can make that differ
        // from the text set, so the expected message is built from displayText and not from typed.
        const QString shown = card->DateBEdit->displayText();
        const QByteArray before = DbChecksum(srv);
        talk.Clear();
        Log();
        // The new name alone would be a valid change. One bad field has to hold back the whole
        // card, the name included.
        EXPECT_FALSE(card->SaveData());
        EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Значение \"%1\" поля \"Период (начало)\" не является датой.").arg(shown)});
        EXPECT_EQ(Log(), QStringList()) << "nothing was asked of the server";
        EXPECT_EQ(DbChecksum(srv), before);
        EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ТК-2 другая"));
    }
}

TEST_F(Cards, ARefusedApplyIsNoSaveAndKeepsTheInputAndTheElement)
{
    TSchemObject *tk2 = Elem(obTKam, QStringLiteral("ТК-2"));
    TCommonElemCard *card = OpenCard(tk2);
    // The role loses the edit right on the server after the card was opened.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'"));
    // The card was opened while the role could still edit, so the refusal can come only from the
    // server, at the apply.
    card->NameEdit->setText(QStringLiteral("ТК-2 отказ"));
    // The mark is changed along with the name, so the equal checksum below also shows that no mark
    // is written once the rows are refused.
    card->NeedCheckCB->setChecked(true);
    const QByteArray before = DbChecksum(srv);
    talk.Clear();
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы при сохранении объекта \"Камера\"")});
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ТК-2 отказ"));
    // The loaded element takes the new caption only after a successful save; otherwise the scheme
    // would show a name the database does not have.
    EXPECT_EQ(tk2->Caption(), QStringLiteral("ТК-2"));
    // "Готово" keeps the card open after telling.
    talk.Clear();
    QPointer<QWidget> alive = card;
    card->OkBtnClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    // The save's own message comes first and this one follows it, hence last().
    EXPECT_EQ(talk.Boxes.last(), QStringLiteral("Ошибка сохранения"));
}

// A card of the base with one field of the card row, speaking a message set.
class TMessageSetCard : public TElemCardForm
{
public:
    // The card has no parent, so the test that makes it also deletes it. The options and the
    // binding are set here because they must be in place before Init loads the rows.
    explicit TMessageSetCard(TCardMessageSet Set) : TElemCardForm(nullptr)
    {
        Options.Messages = Set;
        // With this option the card row arrives in dspUchInfo, the dataset the test below empties
        // to stage a missing row.
        Options.InfoInUchInfo = true;   // a chamber's row
        DlinaEdit = new QLineEdit(MainPage);
        MainLayout->addRow(QStringLiteral("Длина, м"), DlinaEdit);
        // The caption given last is for messages, which name a field by its caption as the date
        // test above shows.
        Bind(DlinaEdit, TCardData::Info, QStringLiteral("Dlina"), TCardFieldKind::Float, QStringLiteral("Длина, м"));
    }
    // Owned by MainPage and destroyed with it.
    QLineEdit *DlinaEdit;
};

// Every message set goes through the same two failures: a row missing at opening, and an apply
// refused at saving. The scheme row is applied before the card row, which decides both the order
// of the messages and which of them can appear at all.
TEST_F(Cards, MessageSetsTellMissingRowsAndRefusedAppliesTheirWay)
{
    using S = TCardMessageSet;
    const QString saveFailed = QStringLiteral("Ошибка сохранения");
    const struct
    {
        S set;
        const char *name;
        const char *noSchema, *noInfo;
        const char *infoRefused, *schemaRefused;   // "%1": the name typed; empty: no message of its own
        // Whether the save still tries the card row after the scheme row was refused. Set D does
        // and so tells both refusals; the other sets stop at the first.
        bool goesOn;
    } sets[] = {
        {S::A, "A", "Не удалось найти данные по объекту \"Камера\" [Схема]", "Не удалось найти данные по объекту \"Камера\" [Инфо]",
         "Ошибка записи данных объекта\n%1\n(инфо)", "Ошибка записи данных объекта\n%1\n(схема)", false},
        {S::B, "B", "Не удалось найти данные по \"Камера\" (Схема)", "Не удалось найти данные по \"Камера\" (Инфо)", "", "", false},
        {S::C, "C", "Не удалось найти данные (Схема)", "Не удалось найти данные (Инфо)", "Ошибка записи данных (Инфо)",
         "Ошибка записи данных (Схема)", false},
        {S::D, "D", "Данные по схеме Паспорт: Камера не найдены!", "Данные по потребителю (инфо) Паспорт: Камера не найдены!",
         "Проблемы с записью данных по потребителю (Доп. Инфо)", "Проблемы с записью данных по потребителю (Схема)", true},
    };
    TSchemObject *tk2 = Elem(obTKam, QStringLiteral("ТК-2"));
    ASSERT_NE(tk2, nullptr);
    const int id = tk2->Id();
    // The server made to prepare no card row for ТК-2 while asked to.
    auto noInfo = std::make_shared<std::atomic<bool>>(false);
    // The replaced method holds its own share of the flag, so the flag lives as long as the method
    // stays registered. It is atomic because the server may run the method on another thread than
    // the test.
    srv.Run([noInfo, id](ServerEngine &e) {
        // The body is copied before Replace, so that the new method can still call the one it
        // displaces.
        ServerMethod body = e.Methods().Find(QStringLiteral("Passport"))->method;
        e.Methods().Replace(QStringLiteral("Passport"), [body, noInfo, id](MethodContext &c) {
            const QVariant r = body(c);
            // The ordinary answer is built first, then its card row is replaced by a select with
            // columns and no rows, for this element only. The scheme row stays, which makes the
            // opening fail on the card row.
            if (*noInfo && c.Int(0) == id)
                c.Position(QStringLiteral("dspUchInfo"), QStringLiteral("SELECT 1 AS IdObject, 1 AS Id WHERE 0"));
            return r;
        });
    });
    // Opens a card and returns the text of the abort, or an empty string if the opening succeeds.
    // The card is deleted either way, which the count of passports relies on.
    auto openingText = [&](S Set, int Id) {
        auto *card = new TMessageSetCard(Set);
        QString text;
        try {
            card->Init(Id, 1, 1, tk2->IdKontur(), obTKam);
        } catch (const EAbort &e) {
            text = e.Text();
        }
        delete card;
        return text;
    };
    // Numbers the eight saves, so that each types a name and a length of its own: the first types
    // 41, the last 48. A value left by an earlier pass cannot pass for the current one.
    int n = 0;
    for (const auto &c : sets) {
        SCOPED_TRACE(c.name);
        // Missing rows at opening: the text, and no card left.
        EXPECT_EQ(openingText(c.set, 987654), QString::fromUtf8(c.noSchema));
        *noInfo = true;
        EXPECT_EQ(openingText(c.set, id), QString::fromUtf8(c.noInfo));
        *noInfo = false;
        EXPECT_EQ(Man().PassportsCount(), 0);
        // Refused applies: the card row alone, then both rows.
        for (const bool both : {false, true}) {
            SCOPED_TRACE(both ? "both refused" : "card row refused");
            // The trigger aborts updates of TkInfo but not reads, so the card opens normally and
            // fails only at the apply.
            srv.Exec(QStringLiteral("CREATE TRIGGER RefuseInfo BEFORE UPDATE ON TkInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            if (both)
                srv.Exec(QStringLiteral("CREATE TRIGGER RefuseSchema BEFORE UPDATE ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            auto *card = new TMessageSetCard(c.set);
            QPointer<QWidget> alive = card;
            card->Init(tk2);
            const QString name = QStringLiteral("ТК-2 отказ %1").arg(++n);
            const QString length = QLocale().toString(40 + n);
            card->NameEdit->setText(name);
            card->DlinaEdit->setText(length);
            QStringList expected;
            // Some texts have no %1; arg returns those unchanged, with no more than a warning.
            const QString info = QString::fromUtf8(c.infoRefused).arg(name), schema = QString::fromUtf8(c.schemaRefused).arg(name);
            // With both rows refused, set A expects the scheme's text and the final box, set D
            // both texts and the final box, and set B the final box alone, as its own texts are
            // empty.
            if (both && !schema.isEmpty())
                expected << schema;
            if ((!both || c.goesOn) && !info.isEmpty())
                expected << info;
            expected << saveFailed;
            talk.Clear();
            card->OkBtnClick();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(talk.Boxes, expected);
            ASSERT_FALSE(alive.isNull());
            EXPECT_EQ(card->NameEdit->text(), name);
            EXPECT_EQ(card->DlinaEdit->text(), length);
            EXPECT_EQ(tk2->Caption(), QStringLiteral("ТК-2")) << "the element is not refreshed";
            // Only the length is compared. When the card row alone is refused, the scheme row may
            // already have taken the new name, which the update after the loops puts back.
            EXPECT_NE(Scalar(QStringLiteral("SELECT Dlina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 40 + n);
            // The next pass creates the trigger under the same name, which SQLite refuses while
            // the old one exists.
            srv.Exec(QStringLiteral("DROP TRIGGER RefuseInfo"));
            if (both)
                srv.Exec(QStringLiteral("DROP TRIGGER IF EXISTS RefuseSchema"));
            // The failed save left the card open, so it is deleted here, before the next pass
            // opens another for the same element.
            delete card;
        }
    }
    srv.Exec(QStringLiteral("UPDATE Schem SET Cod = 'ТК-2' WHERE IdObject = 1 AND Id = ?"), {id});
}

TEST_F(Cards, KeysSaveAndCloseOnlyAsTheyShould)
{
    struct Case
    {
        const char *what;
        // The keypad's Enter is a key code of its own and carries KeypadModifier, so comparing the
        // modifiers with Ctrl alone would miss it. An added Shift has to turn both Ctrl+Enter and
        // Esc into keys that do nothing.
        int key;
        Qt::KeyboardModifiers mods;
        bool saved, closed;
    } cases[] = {
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, true, true},
        {"Ctrl+Enter on the keypad", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true, true},
        {"Ctrl+Shift+Enter", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"Enter", Qt::Key_Return, Qt::NoModifier, false, false},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, false, true},
        {"Shift+Esc", Qt::Key_Escape, Qt::ShiftModifier, false, false},
    };
    // Gives every case a name no other case types, so finding it in Schem proves that this very
    // key press saved.
    int n = 0;
    TSchemObject *tk2 = Elem(obTKam, QStringLiteral("ТК-2"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCommonElemCard *card = OpenCard(tk2);
        card->show();
        const QString name = QStringLiteral("ТК-2 %1").arg(++n);
        card->NameEdit->setText(name);
        QPointer<QWidget> alive = card;
        QTest::keyClick(card->NameEdit, Qt::Key(c.key), c.mods);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alive.isNull(), c.closed);
        // Scalar gives an invalid value when no row matches, so isValid tells whether the name was
        // stored.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Cod = ?"), {name}).isValid(), c.saved);
        if (alive)
            alive->close();
        // A card the key left open is closed above, and its deletion is carried out here, so that
        // the next case starts with a new card and not the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Cards, TheMarkIsSetKeptAndRemovedThroughItsModes)
{
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-2")));
    const int id = ElemId("ТК-2");
    Log();
    // click toggles the box, so this one sets the mark and the second click further down removes
    // it.
    card->NeedCheckCB->click();
    card->CheckInfoMemo()->setPlainText(QStringLiteral("Проверить люк"));
    ASSERT_TRUE(card->SaveData());
    // The mode tells what happens to the mark: 11 when it is new, 10 when it is kept and 12 when
    // it is removed. The rows are saved first in each case.
    EXPECT_EQ(Log(), (QStringList{"Passport", "Utochnenie 11"}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toString(), QStringLiteral("Проверить люк"));
    // Kept, with a new note.
    card->CheckInfoMemo()->setPlainText(QStringLiteral("Проверить люк и лестницу"));
    ASSERT_TRUE(card->SaveData());
    // Mode 10 is also what the opening of a card logs; here it is followed by the write of the
    // changed note.
    EXPECT_EQ(Log(), (QStringList{"Passport", "Utochnenie 10"}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toString(),
              QStringLiteral("Проверить люк и лестницу"));
    // Removed: mode 12, no dataset opened afterwards.
    card->NeedCheckCB->click();
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Log(), (QStringList{"Passport", "Utochnenie 12"}));
    EXPECT_FALSE(DM->cdsDop.Active());
    // Removing the mark deletes the row; it does not merely empty the note.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // Unmarked and kept so: no call.
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Log(), QStringList{"Passport"});
}

// The note's page made at its first showing shows what it shows made before the card is shown,
// in the same place of the focus chain, grey for the viewer; a save that never made it keeps the
// note.
TEST_F(Cards, TheNotesPageMadeAtItsFirstShowingIsThePageMadeAtOnce)
{
    // Both levels are tried because the page made late has to take over the access state as well:
    // at 1 the note must come out read only and grey.
    for (const int level : {2, 1}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = %1 WHERE IdRole = 1").arg(level));
        // The client works from its own copy of the rules, so changing the server's table is not
        // enough.
        LoadAccRules();
        // Opens a card, goes to the note's page and returns a picture of the card. With MadeFirst
        // the page is made before the card is shown, otherwise by switching to it.
        auto shownPage = [&](bool MadeFirst) {
            TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-3")));
            if (MadeFirst)
                card->CheckInfoMemo();
            // Equal images need equal dimensions, so the size is fixed and not left to the layout.
            card->resize(500, 420);
            card->show();
            QCoreApplication::processEvents();
            card->PageControl->setCurrentWidget(card->UtochnenieTS);
            QCoreApplication::processEvents();
            QPlainTextEdit *memo = card->CheckInfoMemo();
            EXPECT_TRUE(memo->isVisible());
            EXPECT_EQ(memo->isReadOnly(), level < 2);
            if (level == 2)
                EXPECT_EQ(card->focusWidget(), memo) << "the focus left the name for the note";
            // Among the widgets Tab reaches, after the period and before the mark, as the
            // constructor made them.
            QList<QWidget *> tabbed;
            // The focus chain is a ring that comes back to the card, which ends the loop. It also
            // holds widgets Tab does not stop at, so these are filtered out before the neighbours
            // are compared.
            for (QWidget *w = card->nextInFocusChain(); w != card; w = w->nextInFocusChain())
                if (w->focusPolicy() & Qt::TabFocus)
                    tabbed << w;
            // value gives null outside the list, so a memo that is missing or stands at either end
            // fails the comparisons without reading out of range.
            const qsizetype at = tabbed.indexOf(memo);
            EXPECT_EQ(tabbed.value(at - 1), card->DateEEdit);
            EXPECT_EQ(tabbed.value(at + 1), card->NeedCheckCB);
            const QImage shown = card->grab().toImage();
            card->close();
            return shown;
        };
        // The page made at once serves as the reference, and the late one must match it pixel for
        // pixel.
        const QImage made = shownPage(true);
        EXPECT_EQ(shownPage(false), made);
    }
    // Editing is given back because the save below has to run with the right to write.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1"));
    LoadAccRules();
    const int id = ElemId("ТК-3");
    const QString note = Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    // With an empty note, the comparisons after the save would hold even if the note were lost.
    ASSERT_FALSE(note.isEmpty());
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-3")));
    // The text is read here without asking for the memo, and the memo is first requested in the
    // last line, so the save between them runs with the page not yet made.
    EXPECT_EQ(card->CheckInfoText(), note);
    ASSERT_TRUE(card->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toString(), note);
    EXPECT_EQ(card->CheckInfoMemo()->toPlainText(), note);
}

TEST_F(Cards, TheViewersCardIsReadOnlyAndItsOkWritesNothing)
{
    // The rules of the read-only role.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1"));
    LoadAccRules();
    TCommonElemCard *card = OpenCard(Elem(obTKam, QStringLiteral("ТК-3")));
    EXPECT_TRUE(card->NameEdit->isReadOnly());
    EXPECT_TRUE(card->DateBEdit->isReadOnly());
    // A check box has no read-only state as an edit has, so it is disabled.
    EXPECT_FALSE(card->NeedCheckCB->isEnabled());
    EXPECT_TRUE(card->NeedCheckCB->isChecked()) << "the demo marks ТК-3";
    EXPECT_TRUE(card->CheckInfoMemo()->isReadOnly());
    EXPECT_EQ(card->NameEdit->palette().color(QPalette::Base), QColor(235, 235, 235));
    // Taken after the role was changed, so that the update of AccRules does not count as a write
    // by the card.
    const QByteArray before = DbChecksum(srv);
    talk.Clear();
    QPointer<QWidget> alive = card;
    // For a viewer the button simply closes the card: no message, no write.
    card->OkBtnClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DbChecksum(srv), before);
}

// Levels 1 and 0 grey a control; level 2 gives it the application's palette back: one greyed
// at 1 loses the grey and its palette of its own, one never greyed keeps what it has (the grey a
// greyed parent passes on included), one denied at 0 stays as it is.
TEST(CardAccess, LevelTwoGivesBackTheApplicationsPaletteAndKeepsTheInherited)
{
    const QColor grey(235, 235, 235);
    const struct
    {
        const char *what;
        int before;        // the level set first; -1: none
        bool parentGrey;   // the parent greyed at 1
        int level;
        // WA_SetPalette is what tells a palette of the control's own from an inherited one: a
        // control in a greyed parent is grey without it.
        bool grey, own;    // the control's base grey; a palette of its own
    } cases[] = {
        {"never greyed, then 2", -1, false, 2, false, false},
        {"greyed at 1, then 2", 1, false, 2, false, false},
        {"denied at 0, then 2", 0, false, 2, true, true},
        {"in a greyed parent, 2", -1, true, 2, true, false},
        {"never greyed, then 1", -1, false, 1, true, true},
        {"greyed at 1, then 1", 1, false, 1, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        auto *edit = new QLineEdit(&parent);
        // Qt passes the parent's palette down to the edit, so the edit turns grey without
        // SetAccess being called on it.
        if (c.parentGrey)
            TElemCardForm::SetAccess({&parent}, 1);
        // Skipped at -1, so that the edit reaches the tested call without ever having had a
        // palette set.
        if (c.before >= 0)
            TElemCardForm::SetAccess({edit}, c.before);
        TElemCardForm::SetAccess({edit}, c.level);
        // The application's palette is asked for this kind of widget, so the expected colour
        // follows whatever style the test runs under.
        EXPECT_EQ(edit->palette().color(QPalette::Base), c.grey ? grey : QApplication::palette(edit).color(QPalette::Base));
        EXPECT_EQ(edit->palette().color(QPalette::Button), c.grey ? grey : QApplication::palette(edit).color(QPalette::Button));
        EXPECT_EQ(edit->testAttribute(Qt::WA_SetPalette), c.own);
    }
}

TEST(CardDates, MaskTextsToDays)
{
    // An empty mask and bare dots both mean no date, which is 0.
    EXPECT_EQ(CardDateToDays(QStringLiteral("  .  .    ")), 0);
    EXPECT_EQ(CardDateToDays(QStringLiteral("..")), 0);
    // Day 0 is 30.12.1899, so the day after it is the earliest one that differs from no date.
    EXPECT_EQ(CardDateToDays(QStringLiteral("31.12.1899")), 1);
    EXPECT_EQ(CardDateToDays(QStringLiteral("01.03.2020")), double(QDate(1899, 12, 30).daysTo(QDate(2020, 3, 1))));
    // An impossible date gives 0 just like an empty one, so a caller that must tell the two apart
    // has to look at the text as well.
    EXPECT_EQ(CardDateToDays(QStringLiteral("32.01.2020")), 0);
}

} // namespace
