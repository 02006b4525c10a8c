// The data cards of internal-scheme elements against the stand-in: the card base (binding by
// element and by ids, a missing row, view mode, the manager's list), the valve card's fields
// loaded and stored column by column, only changed columns written, refusals told in order with
// the input kept, the opening coupling and the switching journal.
#include "GostServerFixture.h"
#include "WaitUntil.h"
#include "cards/common/ValveSideFrame.h"
#include "internal_schemes/cards/GostCardsInstall.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/cards/TKS_PNS_Passport.h"
#include "internal_schemes/cards/TKS_Small_Passports.h"
#include "internal_schemes/cards/TKS_Usel_Passport.h"
#include "internal_schemes/cards/TKS_Zad_Passport.h"
#include "platform/core/TextError.h"
#include "shell/ArmSwitchEvent.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

namespace {

// Opens the cards on rows of the test server, types into their fields, presses their buttons and
// compares three things: the stored columns, the element a card is bound to, and the messages
// collected in talk. A card is bound by Init, either to a loaded element or to bare ids, and most
// tests take the second way through ValveByIds. Cards are created without a parent, so a test
// deletes its own unless the card or its manager closes it. Refusals by the database are staged
// with triggers that abort an update.
class GostCards : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        // The ids are looked up by the caption, so the tests do not depend on the numbers the demo
        // data gives out.
        TkSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
        TkId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {TkSchem}).toInt();
    }
    void TearDown() override
    {
        // Both are global. The handler set by the journal test refers to that test's local list,
        // so it must not remain for a later card to call.
        IsARMJournal = false;
        ArmSwitchEvent = nullptr;
        GostSchemeServer::TearDown();
    }
    // The valve card of element Id bound by ids (no element).
    TTKS_ZadForm *ValveByIds(int Id, TGostPassportsManager *M = nullptr, bool View = false)
    {
        // The caller owns the card if no manager is given. With a manager, CloseEverything removes
        // it.
        auto *f = new TTKS_ZadForm(nullptr, M, View);
        // The rows are read here, so a test has to put its database values in place before it
        // makes the card.
        f->Init(Id, 1, 1, TkSchem, TkId, 503);
        return f;
    }
    // A column name cannot be bound as a parameter, so it is pasted into the query. The value
    // comes back as a QVariant, which lets a test tell NULL from 0.
    QVariant State(int Id, const char *Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id});
    }
    // The Marka column holds the id of a row in Armatura, so the expected value is found by its
    // readable name.
    int ArmId(const char *Cap) { return Scalar(QStringLiteral("SELECT Id FROM Armatura WHERE Cap = ?"), {QString::fromUtf8(Cap)}).toInt(); }

    int TkSchem = 0, TkId = 0;
    // A member, so it exists before SetUp runs and is destroyed only after TearDown.
    TGostClassesInstalled classes;
};

} // namespace

TEST_F(GostCards, TheValveCardShowsEveryStoredColumnAndStoresEveryChangedOne)
{
    TRecordingSchemeHost host(stKamera, TkSchem);
    auto *valve = ReadBack<TIstok_ZadObj>(host, kobZad, 9321);
    ASSERT_DOUBLE_EQ(valve->Step(), 1.0);
    auto *f = new TTKS_ZadForm(nullptr, nullptr, false);
    // Tells whether the card still exists. This test has no delete, because the card must go away
    // by itself after OkBtnClick.
    QPointer<TTKS_ZadForm> alive(f);
    // Bound to the element and not to ids, so that the element can be checked for following the
    // save.
    f->Init(valve);
    f->show();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Запорная арматура"));
    EXPECT_EQ(f->NameEdit->text(), QStringLiteral("Задвижка З-3"));
    EXPECT_FALSE(f->IsWorkPCB->isChecked());
    // The opening is a fraction in the element and the database but a percentage on the card: 1.0
    // is shown as 100, and the 40 typed below is stored as 0.4.
    EXPECT_EQ(f->StepPTB->value(), 100);
    EXPECT_EQ(f->StepPEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(f->Side->DiamEdit->text(), QStringLiteral("200"));
    EXPECT_EQ(f->Side->PrisoedCBox->currentIndex(), 3);
    EXPECT_EQ(f->Side->MarkaId(), ArmId("Затвор дисковый"));
    EXPECT_EQ(f->Side->GostLab->text(), QStringLiteral("ГОСТ 12893-2005"));
    EXPECT_EQ(f->Side->PrisoedLab->text(), QStringLiteral("приварное"));
    EXPECT_EQ(f->LinkId, 9321) << "no link: the element itself";
    EXPECT_EQ(f->LinkIdSchem, TkSchem);
    // Loading alone must not raise a message.
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();

    f->NameEdit->setText(QStringLiteral("З-3 новая"));
    f->IsWorkPCB->setChecked(true);
    f->StepPEdit->setText(QStringLiteral("40"));
    f->Side->DiamEdit->setText(QStringLiteral("150"));
    f->Side->DateEdit->setText(QStringLiteral("02.03.2020"));
    f->Side->PrisoedCBox->setCurrentIndex(2);
    // Chosen by the id kept as the item's data, so the order of the list does not matter.
    f->Side->MarkaCBox->setCurrentIndex(f->Side->MarkaCBox->findData(ArmId("Кран шаровой 11б27п")));
    f->DopInfoMemo->setPlainText(QStringLiteral("Заменена"));
    EXPECT_EQ(f->Side->GostLab->text(), QStringLiteral("ГОСТ 21345-2005")) << "the chosen type's properties";
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // The name lies in ElemsSchemsContent and the remaining fields in ElemsSchemsState, so one
    // press of the button has to write to two tables.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9321")).toString(), QStringLiteral("З-3 новая"));
    EXPECT_EQ(State(9321, "IsWork").toInt(), 1);
    EXPECT_DOUBLE_EQ(State(9321, "Step").toDouble(), 0.4);
    EXPECT_DOUBLE_EQ(State(9321, "Diam").toDouble(), 150);
    // Typed as day, month, year and stored with the year first. Only the beginning is compared, so
    // a time behind the date does no harm.
    EXPECT_TRUE(State(9321, "DataSetup").toString().startsWith(QStringLiteral("2020-03-02"))) << State(9321, "DataSetup").toString().toStdString();
    EXPECT_EQ(State(9321, "Prisoed").toInt(), 2);
    EXPECT_EQ(State(9321, "Marka").toInt(), ArmId("Кран шаровой 11б27п"));
    EXPECT_EQ(State(9321, "DopInfo").toString(), QStringLiteral("Заменена"));
    // The element follows: its name, its fraction and its one symbol code.
    EXPECT_EQ(valve->Caption(), QStringLiteral("З-3 новая"));
    EXPECT_DOUBLE_EQ(valve->Step(), 0.4);
    EXPECT_EQ(valve->SymbolCods(), QStringList{QStringLiteral("m")});
    // "Готово" with nothing changed writes nothing and closes.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // With both tables refusing every update, the lack of a message shows that no update was sent.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_caption BEFORE UPDATE ON ElemsSchemsContent BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->OkBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // The card is not expected to be gone when OkBtnClick returns, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

TEST_F(GostCards, RefusedRowsAreToldInOrderAndTheInputIsKept)
{
    TRecordingSchemeHost host(stKamera, TkSchem);
    auto *valve = ReadBack<TIstok_ZadObj>(host, kobZad, 3);
    auto *f = new TTKS_ZadForm(nullptr, nullptr, false);
    f->Init(valve);
    // An apostrophe: nothing is asked.
    f->NameEdit->setText(QStringLiteral("З'1"));
    // The name is checked on the card before anything goes to the server. The particular reason is
    // told first, then the general failure.
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Недопустимый символ (апостроф) в наименовании!"), QStringLiteral("Ошибка сохранения")}));
    // A date that is none: named, nothing sent.
    talk.Clear();
    f->NameEdit->setText(QStringLiteral("З-1 новая"));
    // It has the form of a date, but February has no such day, so a check of the form alone would
    // let it pass.
    f->Side->DateEdit->setText(QStringLiteral("31.02.2020"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"31.02.2020\" поля \"Дата установки\" не является датой."),
                                       QStringLiteral("Ошибка сохранения")}));
    // The new name was valid, yet it is not stored: all fields are checked before the first row is
    // written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 3")).toString(), QStringLiteral("Задвижка З-1"));
    // The kind row refused after the common row was stored: both messages, the stored name taken.
    talk.Clear();
    f->Side->DateEdit->setText(QStringLiteral("01.06.2015"));
    f->Side->DiamEdit->setText(QStringLiteral("250"));
    // Only the state table refuses, so the name written before it goes through and the save ends
    // half done.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Ошибка записи данных"), QStringLiteral("Ошибка сохранения")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 3")).toString(), QStringLiteral("З-1 новая"));
    // The element follows what was really stored, even though the save as a whole was reported as
    // failed.
    EXPECT_EQ(valve->Caption(), QStringLiteral("З-1 новая"));
    EXPECT_DOUBLE_EQ(State(3, "Diam").toDouble(), 200);
    EXPECT_EQ(f->Side->DiamEdit->text(), QStringLiteral("250")) << "the input is kept";
    // Once the row is accepted again, only the diameter goes.
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_state"));
    // The tables change roles. If the card sent the name a second time, this trigger would refuse
    // it, so the silent save shows that the card remembers which part has been stored.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_caption BEFORE UPDATE ON ElemsSchemsContent BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    talk.Clear();
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(State(3, "Diam").toDouble(), 250);
    delete f;
}

TEST_F(GostCards, TheOpeningEditAndTrackBarFollowEachOther)
{
    auto *f = ValveByIds(3);
    EXPECT_EQ(f->StepPTB->value(), 50);
    // Text that is no number, the empty one included, puts the track bar at 0, and 250 is cut to
    // 100. The 100 after it shows that a position already reached is kept.
    const struct
    {
        const char *typed;
        int position;
    } cases[] = {{"40", 40}, {"", 0}, {"250", 100}, {"100", 100}, {"abc", 0}, {"7", 7}};
    for (const auto &c : cases) {
        f->StepPEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(f->StepPTB->value(), c.position) << c.typed;
    }
    // The other direction: moving the bar rewrites the text, and neither change may set off the
    // other without end.
    f->StepPTB->setValue(65);
    EXPECT_EQ(f->StepPEdit->text(), QStringLiteral("65"));
    delete f;
}

TEST_F(GostCards, TheSwitchingJournalAsksForAnEventOfAChangedOpening)
{
    // Each row is one save under a given state of the journal. The box is a message that must be
    // among those shown, and a null means that there may be none.
    const struct
    {
        bool journal;
        int opening;          // typed; 50 is the stored one
        int seam;             // 0 none, 1 recorded, 2 refused
        bool stored;
        bool asked;
        const char *box;
    } cases[] = {
        {false, 40, 0, true, false, nullptr},
        {true, 50, 0, true, false, nullptr},
        {true, 40, 0, false, false, "Журнал переключений недоступен: изменение степени открытия не может быть записано без события переключения."},
        {true, 40, 2, false, true, "Ошибка сохранения"},
        {true, 40, 1, true, true, nullptr},
    };
    for (const auto &c : cases) {
        // Put back for each round, as some rounds store 40. The opening 50 of the second row
        // equals this 0.5 and so counts as no change.
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Step = 0.5, DopInfo = '' WHERE IdObject = 1 AND Id = 3"));
        IsARMJournal = c.journal;
        QList<TArmSwitchEvent> asked;
        // Cleared before the new round, since the handler of the last one refers to a list that no
        // longer exists. With a seam of 0 it stays empty, which is the case of the journal being
        // unavailable.
        ArmSwitchEvent = nullptr;
        if (c.seam)
            ArmSwitchEvent = [&, ok = c.seam == 1](const TArmSwitchEvent &e) {
                asked << e;
                return ok;
            };
        talk.Clear();
        auto *f = ValveByIds(3);
        f->StepPEdit->setText(QString::number(c.opening));
        // The note changes in each round, so it shows whether the save went through even when the
        // opening stays the same.
        f->DopInfoMemo->setPlainText(QStringLiteral("правка"));
        f->ApplyBtnClick();
        const QString info = State(3, "DopInfo").toString();
        EXPECT_EQ(info == QStringLiteral("правка"), c.stored) << c.journal << c.opening << c.seam;
        // A refused event holds back the whole save, so the opening keeps 0.5 and the note stays
        // empty. A save that goes through with 40 gives 0.4.
        EXPECT_DOUBLE_EQ(State(3, "Step").toDouble(), c.stored ? c.opening / 100.0 : 0.5);
        EXPECT_EQ(!asked.isEmpty(), c.asked);
        if (!asked.isEmpty()) {
            // The event speaks in percentages, 50 and 40, unlike the fractions of the database. It
            // names the element, its chamber and the object.
            EXPECT_EQ(asked[0].IdArm, 3);
            EXPECT_EQ(asked[0].IdTK, TkId);
            EXPECT_EQ(asked[0].IdObject, 1);
            EXPECT_TRUE(asked[0].InSchem);
            EXPECT_EQ(asked[0].OldSost, 50);
            EXPECT_EQ(asked[0].NewSost, 40);
        }
        // Asked by containment, as the general failure message may stand beside the reason.
        if (c.box)
            EXPECT_TRUE(talk.Boxes.contains(QString::fromUtf8(c.box))) << talk.Boxes.join(u'|').toStdString();
        else
            EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        delete f;
    }
}

TEST_F(GostCards, ACardWithoutItsRowsAbortsAndViewModeDisablesThePanels)
{
    auto *f = new TTKS_ZadForm(nullptr, nullptr, false);
    try {
        // Element 99999 has no rows, so Init has to throw. The line after it is reached only if it
        // does not.
        f->Init(99999, 1, 1, TkSchem, TkId, 503);
        ADD_FAILURE() << "no abort";
    } catch (const EAbort &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Не удалось найти данные"));
    }
    // The exception leaves the card itself intact, so it still has to be deleted here.
    delete f;
    auto *v = ValveByIds(3, nullptr, true);
    EXPECT_FALSE(v->MainPanel->isEnabled());
    EXPECT_FALSE(v->DopParamsPanel->isEnabled());
    // The button stays usable in view mode, while the panels with the fields do not.
    EXPECT_TRUE(v->OkBtn->isEnabled());
    delete v;
    // The node card: the name and the note.
    auto *u = new TTKS_UselForm(nullptr, nullptr, false);
    u->Init(5, 1, 1, TkSchem, TkId, 1001);
    EXPECT_EQ(u->windowTitle(), QStringLiteral("Узел"));
    EXPECT_EQ(u->NameEdit->text(), QStringLiteral("Узел"));
    EXPECT_EQ(u->DopInfoMemo->toPlainText(), QStringLiteral("Узел на подающем трубопроводе"));
    u->NameEdit->setText(QStringLiteral("Узел У-1"));
    u->ApplyBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 5")).toString(), QStringLiteral("Узел У-1"));
    delete u;
}

TEST_F(GostCards, TheViewerForcingASaveIsRefusedByTheServer)
{
    // The connection is global and is replaced by one logged in as the viewer. This must come
    // before the card is made, so that the card reads and writes with the viewer's rights.
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    // View mode is deliberately off: the card lets the input through, and the refusal has to come
    // from the server.
    auto *f = ValveByIds(3, nullptr, false);
    f->NameEdit->setText(QStringLiteral("Чужая"));
    f->StepPEdit->setText(QStringLiteral("10"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Ошибка записи данных"), QStringLiteral("Ошибка сохранения")}));
    // Neither the name nor the opening may have changed, so the refusal covers both tables.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 3")).toString(), QStringLiteral("Задвижка З-1"));
    EXPECT_DOUBLE_EQ(State(3, "Step").toDouble(), 0.5);
    delete f;
}

TEST_F(GostCards, TheManagerListsItsCardsHidesShowsAndClosesThem)
{
    auto m = std::make_unique<TGostPassportsManager>();
    // Three cards on the manager's list, held by guarded pointers so that their deletion can be
    // seen. The loose card shows the same element as the first but belongs to no manager.
    QPointer<TTKS_ZadForm> a(ValveByIds(3, m.get())), b(ValveByIds(9320, m.get())), c(ValveByIds(9321, m.get()));
    auto *loose = ValveByIds(3);
    EXPECT_EQ(m->Count(), 3);
    // Cards are found by the id of their element, and an element without an open card gives null.
    EXPECT_EQ(m->GetPassport(9320), b.data());
    EXPECT_EQ(m->GetPassport(4), nullptr);
    for (auto *f : {a.data(), b.data(), c.data(), loose})
        f->show();
    m->HideEverything();
    EXPECT_FALSE(a->isVisible() || b->isVisible() || c->isVisible());
    EXPECT_TRUE(loose->isVisible()) << "a card without a manager stays";
    // What was typed survives hiding and showing: the rows are read once.
    b->NameEdit->setText(QStringLiteral("набрано"));
    m->ShowEverything();
    EXPECT_TRUE(a->isVisible() && b->isVisible() && c->isVisible());
    EXPECT_EQ(b->NameEdit->text(), QStringLiteral("набрано"));
    // Deleted directly and not through the manager, so the card has to take itself off the list;
    // otherwise the manager would keep a dangling pointer.
    delete b.data();
    EXPECT_EQ(m->Count(), 2);
    EXPECT_EQ(m->GetPassport(9320), nullptr);
    // The same element can get a new card once the old one is gone.
    QPointer<TTKS_ZadForm> d(ValveByIds(9320, m.get()));
    m->CloseEverything();
    EXPECT_EQ(m->Count(), 0);
    // The cards are expected to be gone at once, without waiting for events as after OkBtnClick.
    EXPECT_TRUE(a.isNull() && c.isNull() && d.isNull());
    // The manager goes first while the loose card still lives, which is possible because neither
    // refers to the other.
    m.reset();
    delete loose;
}

TEST_F(GostCards, TheSmallChamberCardsLoadAndStoreTheirColumns)
{
    // Check valve: the valve's fields without the working flag and the opening.
    {
        auto *f = new TTKS_BackKlapanForm(nullptr, nullptr, false);
        f->Init(13500, 1, 1, TkSchem, TkId, 509);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Обратный клапан"));
        EXPECT_EQ(f->NameEdit->text(), QStringLiteral("Обратный клапан ОК-1"));
        EXPECT_EQ(f->Side->DiamEdit->text(), QStringLiteral("150"));
        EXPECT_EQ(f->Side->DateEdit->text(), QStringLiteral("15.09.2018"));
        EXPECT_EQ(f->Side->PrisoedCBox->currentIndex(), 2);
        EXPECT_EQ(f->Side->MarkaId(), ArmId("Кран шаровой 11б27п"));
        // A widget inside a window that is not shown is never visible, so without this line the
        // two checks below would pass for any card.
        f->show();
        EXPECT_FALSE(f->IsWorkPCB->isVisible());
        EXPECT_FALSE(f->StepPTB->isVisible());
        // The first item stands for no type chosen, and it is stored as 0 and not as NULL.
        f->Side->MarkaCBox->setCurrentIndex(0);
        // What an input mask for a date leaves when nothing is typed: only dots and spaces. It
        // must not be refused as a wrong date.
        f->Side->DateEdit->setText(QStringLiteral("  .  .    "));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_EQ(State(13500, "Marka").toInt(), 0) << "\"Не задано\" stores 0";
        EXPECT_TRUE(State(13500, "DataSetup").isNull()) << "the empty mask stores no date";
        // The card hides these two fields, so it must not overwrite their columns with its own
        // defaults.
        EXPECT_EQ(State(13500, "IsWork").toInt(), 1) << "untouched";
        EXPECT_DOUBLE_EQ(State(13500, "Step").toDouble(), 1.0) << "untouched";
        delete f;
    }
    // Orifice: diameter and date.
    {
        auto *f = new TTKS_ShaibaForm(nullptr, nullptr, false);
        f->Init(9322, 1, 1, TkSchem, TkId, 506);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Шайба дроссельная"));
        EXPECT_EQ(f->DiamEdit->text(), QStringLiteral("35"));
        EXPECT_EQ(f->DBEdit6->text(), QStringLiteral("01.10.2019"));
        f->DiamEdit->setText(QStringLiteral("abc"));
        f->ApplyBtnClick();
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"abc\" поля \"Диаметр, мм\" не является числом."),
                                           QStringLiteral("Ошибка сохранения")}));
        EXPECT_EQ(f->DiamEdit->text(), QStringLiteral("abc")) << "kept";
        talk.Clear();
        // Written with the decimal separator of the current locale, as a user would type it. It
        // has to reach the database as 32.5 whichever separator that is.
        f->DiamEdit->setText(QLocale().toString(32.5));
        f->DBEdit6->setText(QStringLiteral("05.05.2024"));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(State(9322, "Diam").toDouble(), 32.5);
        // The date columns differ by card: Data for this one, DataSetup for the valves and Date
        // for the cap.
        EXPECT_TRUE(State(9322, "Data").toString().startsWith(QStringLiteral("2024-05-05")));
        delete f;
    }
    // Cap: its date and note.
    {
        auto *f = new TTKS_CapHoleForm(nullptr, nullptr, false);
        f->Init(13501, 1, 1, TkSchem, TkId, 510);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Заглушка"));
        EXPECT_EQ(f->DateEdit->text(), QStringLiteral("20.04.2021"));
        EXPECT_EQ(f->DopInfoMemo->toPlainText(), QStringLiteral("Временная"));
        f->DateEdit->setText(QStringLiteral("01.01.2022"));
        f->ApplyBtnClick();
        EXPECT_TRUE(State(13501, "Date").toString().startsWith(QStringLiteral("2022-01-01")));
        // Only the date was changed, so the note keeps its text.
        EXPECT_EQ(State(13501, "DopInfo").toString(), QStringLiteral("Временная"));
        delete f;
    }
}

TEST_F(GostCards, ThePumpCardOpensItsAdditionalHeadOnlyWithItsCheckBox)
{
    const QLocale l;
    // The pump is inserted by the test in both tables, as a card needs its common row and its
    // state row.
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption) VALUES (1, ?, 14700, 507, 'ПНС-1')"), {TkSchem});
    // The flag is 0 while the additional head is 5, so the field must begin closed and still show
    // its value.
    srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Napor, Sopr, MaxRashod, IsDopNapor, DopNapor) "
                            "VALUES (1, 14700, 32.5, 0.004, 120, 0, 5)"));
    auto *f = new TTKS_PNSForm(nullptr, nullptr, false);
    f->Init(14700, 1, 1, TkSchem, TkId, 507);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ПНС"));
    EXPECT_EQ(f->NameEdit->text(), QStringLiteral("ПНС-1"));
    EXPECT_EQ(f->DBEdit1->text(), l.toString(32.5));
    EXPECT_EQ(f->DBEdit2->text(), l.toString(0.004));
    EXPECT_EQ(f->DBEdit6->text(), QStringLiteral("120"));
    EXPECT_EQ(f->DBEdit3->text(), QStringLiteral("5"));
    // The colour is read from the palette, which tells the greyed look apart from the enabled
    // state checked beside it.
    auto grey = [f] { return f->DBEdit3->palette().color(QPalette::Base) == QColor(0xEB, 0xEB, 0xEB); };
    EXPECT_FALSE(f->DBCheckBox1->isChecked());
    EXPECT_FALSE(f->DBEdit3->isEnabled());
    EXPECT_TRUE(f->DBEdit3->isReadOnly());
    EXPECT_TRUE(grey());
    // A click and not setChecked, so that the box is changed in the way a user would do it.
    f->DBCheckBox1->click();
    EXPECT_TRUE(f->DBEdit3->isEnabled());
    EXPECT_FALSE(f->DBEdit3->isReadOnly());
    EXPECT_FALSE(grey());
    // Typed while the field is open, then closed again below, to see whether the value survives
    // the closing.
    f->DBEdit3->setText(l.toString(7.5));
    // Unticked again: greyed, the value still stored.
    f->DBCheckBox1->click();
    EXPECT_FALSE(f->DBEdit3->isEnabled());
    EXPECT_TRUE(grey());
    // One field that is no number stops the save, and its message names the field by its label
    // with the unit.
    f->DBEdit6->setText(QStringLiteral("много"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"много\" поля \"Номинальный расход, т/ч\" не является числом."),
                                       QStringLiteral("Ошибка сохранения")}));
    talk.Clear();
    f->DBEdit6->setText(QStringLiteral("150"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // The flag and the value are stored independently: 7.5 is kept although the flag is 0.
    EXPECT_DOUBLE_EQ(State(14700, "DopNapor").toDouble(), 7.5);
    EXPECT_EQ(State(14700, "IsDopNapor").toInt(), 0);
    EXPECT_DOUBLE_EQ(State(14700, "MaxRashod").toDouble(), 150);
    // Not edited, so it must still hold the inserted 32.5.
    EXPECT_DOUBLE_EQ(State(14700, "Napor").toDouble(), 32.5);
    delete f;
}
