// The entry/exit point, regulator and heat source equipment cards of internal schemes against the
// stand-in: every column loaded and stored, the element's state and symbol codes after a save,
// the network pipe list (ElemsSchems 41) and the bindings the network's pipe edits move or drop
// (ElemsSchems 42, KameraSchem 30), the boiler's power in both units, the responsible person.
#include "GostServerFixture.h"
#include "internal_schemes/cards/ESP_IST_HolVoda_Passport.h"
#include "internal_schemes/cards/ESP_IST_Passports.h"
#include "internal_schemes/cards/ElRefList.h"
#include "internal_schemes/cards/GostPodChoice.h"
#include "internal_schemes/cards/TKS_Point_Passport.h"
#include "internal_schemes/cards/TKS_RegDH_Passport.h"
#include "internal_schemes/cards/TKS_Reg_Passport.h"
#include "internal_schemes/model/GostTypes.h"
#include "model/MetaElements.h"
#include "platform/ClientDataSet.h"
#include "refbooks/RefBooksInstall.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Drives the equipment cards of internal schemes the way a user would and checks the result in the
// database. A test opens a card on a seeded element, compares its widgets with the seeded columns,
// edits some of them, calls ApplyBtnClick and reads the columns back with State or Scalar.
// Messages shown on the way collect in talk.Boxes, so an empty list stands for a save without
// complaint, and tests clear it after an expected refusal. SetUp looks up the scheme, element and
// pipe ids the tests share, and the display settings it copies are put back in TearDown.
class GostSchemCards : public GostSchemeServer
{
protected:
    // The base set-up comes first because the lookups below already query the server.
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        InstallRefBooks();
        // The whole structure is copied because the boiler tests change EdIzm in the global
        // ParamSet.
        fTables = ParamSet.Tables;
        TkSchem = SchemOf("Схема ТК-1");
        // IdElem is the network node the scheme belongs to, and pipe ends in Uchastki are compared
        // with it. It is a different number from the scheme's own id in TkSchem.
        TkId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {TkSchem}).toInt();
        BoilerSchem = SchemOf("Схема котельной №1");
        BoilerId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {BoilerSchem}).toInt();
        // Element 4 is the seeded point of this chamber. Its pipe is read before a test can change
        // it; a NULL would become 0, which the tests that rely on it rule out first.
        Inlet = State(4, "IdPipe").toInt();
    }
    // Without this the unit set by one test would carry over into the next one in the same
    // process.
    void TearDown() override
    {
        ParamSet.Tables = fTables;
        GostSchemeServer::TearDown();
    }
    int SchemOf(const char *Caption)
    {
        return Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = ?"), {QString::fromUtf8(Caption)}).toInt();
    }
    // A column name cannot be a bound parameter, so it is put into the text and only the id is
    // bound; pass column literals only. The raw QVariant is returned so that callers can tell NULL
    // from 0.
    QVariant State(int Id, const char *Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Id});
    }
    // Opens a card by ids instead of by a live element, always in the boiler house scheme, so Id
    // must be an element of that scheme and Tip its kind. The caller deletes the card.
    template <class Card>
    Card *SourceCard(int Id, int Tip, bool View = false)
    {
        auto *f = new Card(nullptr, nullptr, View);
        f->Init(Id, 1, 1, BoilerSchem, BoilerId, Tip);
        return f;
    }
    // Persons are found by name so that the tests do not depend on the row ids of the register.
    int PersonId(const char *Fio) { return Scalar(QStringLiteral("SELECT Id FROM Otvet WHERE FIO = ?"), {QString::fromUtf8(Fio)}).toInt(); }
    // Returns the row texts in display order, so one comparison covers content, order and count.
    static QStringList Items(QComboBox *b)
    {
        QStringList r;
        for (int i = 0; i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    }
    QString Boxes() const { return talk.Boxes.join(u'|'); }

    int TkSchem = 0, TkId = 0, BoilerSchem = 0, BoilerId = 0, Inlet = 0;
    TGostClassesInstalled classes;
    // Copy of the settings as they were before the test.
    TTables fTables;
};

} // namespace

// Opens the point's card with and without a network sign, then takes the binding through a full
// circle: cleared, stored as 0, chosen again and stored as the inlet. After each save the live
// element is checked along with the table.
TEST_F(GostSchemCards, ThePointCardListsTheChambersNetworkPipesAndStoresTheChoice)
{
    // With an inlet of 0 a cleared binding and a kept one would look the same, so the test stops
    // here.
    ASSERT_GT(Inlet, 0);
    const int network = Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {Inlet}).toInt();
    // The far node is taken from Nusel, which relies on the seeded inlet running from the source
    // to the chamber.
    const QString far = Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = (SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?)"),
                               {Inlet}).toString();
    // The expected count comes straight from the tables: pipes of the two accepted kinds with
    // either end at the chamber. ABS makes an end stored with a minus sign count as well.
    const int pipes = Scalar(QStringLiteral("SELECT COUNT(*) FROM Uchastki u JOIN Schem s ON s.IdObject = u.IdObject AND s.Id = u.Id AND s.Tip IN (2, 22) "
                                            "WHERE u.IdObject = 1 AND (ABS(u.Nusel) = ? OR ABS(u.Kusel) = ?)"),
                             {TkId, TkId}).toInt();
    // Without a sign, then with one: "[sign] " before the far node's name.
    for (const char *sign : {"", "Т1"}) {
        // The sign is changed before the card is created, because the row texts are checked right
        // after Init.
        srv.Exec(QStringLiteral("UPDATE NetworkTypes SET cSign = ? WHERE Id = ?"), {QString::fromUtf8(sign), network});
        TRecordingSchemeHost host(stKamera, TkSchem);
        auto *point = ReadBack<TIstok_PointObj>(host, kobPoint, 4);
        auto *f = new TTKS_PointForm(nullptr, nullptr, false);
        f->Init(point);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Точка входа/выхода"));
        // One row more than the pipes, for "Не задано" at the top.
        EXPECT_EQ(f->PipesCB->count(), pipes + 1);
        EXPECT_EQ(f->PipesCB->itemText(0), QStringLiteral("Не задано"));
        // Each pipe row carries its pipe id as data, so the choice is matched by id and not by
        // text.
        EXPECT_EQ(f->PipesCB->currentData().toInt(), Inlet);
        // With the sign "Т1" the row reads "[Т1] " and the node's name; an empty sign must leave
        // no empty brackets.
        const QString text = *sign ? QStringLiteral("[%1] %2").arg(QString::fromUtf8(sign), far) : far;
        EXPECT_EQ(f->PipesCB->currentText(), text);
        EXPECT_EQ(f->DopInfoMemo->toPlainText(), QStringLiteral("Ввод от котельной"));
        EXPECT_TRUE(f->PipeType()->PodRB->isChecked());
        delete f;
    }
    // "Не задано" and "обратный": the binding cleared, the element a return point.
    TRecordingSchemeHost host(stKamera, TkSchem);
    auto *point = ReadBack<TIstok_PointObj>(host, kobPoint, 4);
    auto *f = new TTKS_PointForm(nullptr, nullptr, false);
    f->Init(point);
    // Row 0 stands for no pipe and is stored as 0.
    f->PipesCB->setCurrentIndex(0);
    f->PipeType()->ObrRB->setChecked(true);
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
    EXPECT_EQ(State(4, "IdPipe").toInt(), 0);
    EXPECT_EQ(State(4, "Pod").toInt(), 0);
    // The save has to update the element object too, since the scheme is drawn from it: the code
    // is "o" for a return point here and "p" for a supply point below.
    EXPECT_FALSE(point->IsPod());
    EXPECT_EQ(point->SymbolCods(), QStringList{QStringLiteral("o")});
    // Chosen again by the user: the pipe's text names the point.
    f->PipesCB->setCurrentIndex(f->PipesCB->findData(Inlet));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is emitted by hand to stand for the user's pick.
    emit f->PipesCB->activated(f->PipesCB->currentIndex());
    EXPECT_EQ(f->NameEdit->text(), f->PipesCB->currentText());
    f->PipeType()->PodRB->setChecked(true);
    f->ApplyBtnClick();
    EXPECT_EQ(State(4, "IdPipe").toInt(), Inlet);
    // The name lives in ElemsSchemsContent, while the pipe and the direction are in
    // ElemsSchemsState.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 4")).toString(), f->NameEdit->text());
    EXPECT_EQ(point->SymbolCods(), QStringList{QStringLiteral("p")});
    delete f;
}

// Three ways for the stored pipe to be absent from the list: a chamber with no pipes and a real
// pipe id, the same chamber with an unknown id, and the real chamber with an unknown id.
TEST_F(GostSchemCards, APointWithoutPipesOrWithAStaleOneOffersOnlyNotSetAndStoresZero)
{
    const struct
    {
        int parent;     // the chamber the card is opened for (0: ТК-1)
        int stored;     // the point's stored pipe (0: the network's inlet)
    } cases[] = {{999999, 0}, {999999, 424242}, {0, 424242}};
    for (const auto &c : cases) {
        // Written anew on each pass because the save of the previous pass has left 0 in the
        // column.
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IdPipe = ? WHERE IdObject = 1 AND Id = 4"), {c.stored ? c.stored : Inlet});
        auto *f = new TTKS_PointForm(nullptr, nullptr, false);
        f->Init(4, 1, 1, TkSchem, c.parent ? c.parent : TkId, 502);
        // Only the unknown chamber gives a list of one row; ТК-1 still lists its own pipes.
        if (c.parent)
            EXPECT_EQ(Items(f->PipesCB), QStringList{QStringLiteral("Не задано")});
        EXPECT_EQ(f->PipesCB->currentIndex(), 0) << "the stored pipe is not listed";
        // Nothing is edited before the save, so merely confirming the card replaces a stale id
        // with 0.
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_EQ(State(4, "IdPipe").toInt(), 0);
        delete f;
    }
}

// Plays the network's edits step by step on one pipe. The steps build on each other: each call
// sees the Uchastki rows left by the lines before it, so they cannot be reordered.
TEST_F(GostSchemCards, ANetworkPipeLeavingTheChamberOrSplitTakesThePointsBindingAlong)
{
    ASSERT_GT(Inlet, 0);
    // The inlet's other end serves later as a node that is certainly not the chamber.
    const int source = Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {Inlet}).toInt();
    // Hides the different argument orders of the two methods. ElemsSchems takes the node first and
    // the pipe as Third, and ignores Id; KameraSchem takes the old pipe as Id, the node in fourth
    // place and the new piece as Fourth, and ignores Third.
    auto call = [&](const char *Method, int Id, int Node, int Third, int Fourth, int Op) {
        // VarRef needs variables to refer to, and local copies keep anything written back by the
        // server away from the fixture's ids.
        int id = Id, object = 1, node = Node;
        if (QLatin1String(Method) == QLatin1String("ElemsSchems"))
            DM->AppServer(QString::fromLatin1(Method), {VarRef(node), VarRef(object), 1, Third, 0, Op});
        else
            DM->AppServer(QString::fromLatin1(Method), {VarRef(id), VarRef(object), 0, VarRef(node), Fourth, Op});
    };
    // Still ending at the chamber: kept.
    call("ElemsSchems", 0, TkId, Inlet, 0, 42);
    EXPECT_EQ(State(4, "IdPipe").toInt(), Inlet);
    // Split: the far piece 15350 now ends at the chamber, the old pipe at the new node 15351.
    srv.Exec(QStringLiteral("INSERT INTO Uchastki (IdObject, Id, Nusel, Kusel) VALUES (1, 15350, 15351, ?)"), {TkId});
    // A piece that does not end at the chamber moves nothing.
    call("KameraSchem", Inlet, TkId, 0, 424242, 30);
    EXPECT_EQ(State(4, "IdPipe").toInt(), Inlet);
    // The old pipe still ending there moves nothing either.
    call("KameraSchem", Inlet, TkId, 0, 15350, 30);
    // Both pipes end at the chamber at this moment. The binding moves only when the new piece ends
    // there and the old pipe no longer does.
    EXPECT_EQ(State(4, "IdPipe").toInt(), Inlet);
    // Completes the split: the inlet now stops at 15351 and piece 15350 runs from there to the
    // chamber.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET Kusel = 15351 WHERE IdObject = 1 AND Id = ?"), {Inlet});
    // The same call as before; only the changed row makes it move the point from the inlet to
    // 15350.
    call("KameraSchem", Inlet, TkId, 0, 15350, 30);
    EXPECT_EQ(State(4, "IdPipe").toInt(), 15350);
    // The piece led to another node: the point loses it; other points stay.
    srv.Exec(QStringLiteral("UPDATE Uchastki SET Kusel = ? WHERE IdObject = 1 AND Id = 15350"), {source});
    call("ElemsSchems", 0, TkId, 15350, 0, 42);
    // Piece 15350 now joins 15351 and the source, so neither end is the chamber and the binding
    // drops to 0.
    EXPECT_EQ(State(4, "IdPipe").toInt(), 0);
}

TEST_F(GostSchemCards, TheRegulatorCardsLoadAndStoreTheirColumnsAndSetTheElement)
{
    // Numbers are typed in the user's locale, so 40.5 may have to be entered with a comma.
    const QLocale l;
    TRecordingSchemeHost host(stKamera, TkSchem);
    // Pressure regulator: before itself as seeded.
    {
        auto *reg = ReadBack<TIstok_RegulObj>(host, kobRegul, 6);
        // The side must start as set, or clearing it below would prove nothing.
        ASSERT_TRUE(reg->IsBefore());
        auto *f = new TTKS_RegForm(nullptr, nullptr, false);
        f->Init(reg);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Регулятор давления"));
        EXPECT_EQ(f->NameEdit->text(), QStringLiteral("РД-1"));
        EXPECT_EQ(f->DBEdit3->text(), QStringLiteral("35"));
        EXPECT_TRUE(f->IsBeforeCB->isChecked());
        EXPECT_FALSE(f->IsInvertCB->isChecked());
        EXPECT_EQ(f->DiamEdit->text(), QStringLiteral("100"));
        EXPECT_EQ(f->DBEdit5->text(), QStringLiteral("РД-3М"));
        EXPECT_EQ(f->DBEdit6->text(), QStringLiteral("12.05.2017"));
        EXPECT_EQ(f->DBEdit7->text(), QStringLiteral("01.08.2022"));
        // Text that is not a number must stop the save. The first message names the value and the
        // field, the second reports the failed save.
        f->DBEdit3->setText(QStringLiteral("много"));
        f->ApplyBtnClick();
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"много\" поля \"Напор на выходе, м\" не является числом."),
                                           QStringLiteral("Ошибка сохранения")}));
        // A refused save leaves the stored 35 alone.
        EXPECT_DOUBLE_EQ(State(6, "FixNapor").toDouble(), 35);
        talk.Clear();
        f->DBEdit3->setText(l.toString(40.5));
        f->IsBeforeCB->setChecked(false);
        f->IsInvertCB->setChecked(true);
        f->DBEdit5->setText(QStringLiteral("РД-4"));
        // Dots and blanks are what an empty date field holds. They must be stored as NULL and not
        // rejected as a bad date.
        f->DBEdit7->setText(QStringLiteral("  .  .    "));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_DOUBLE_EQ(State(6, "FixNapor").toDouble(), 40.5);
        EXPECT_EQ(State(6, "IsBefore").toInt(), 0);
        EXPECT_EQ(State(6, "IsInvert").toInt(), 1);
        EXPECT_EQ(State(6, "MarkaText").toString(), QStringLiteral("РД-4"));
        EXPECT_TRUE(State(6, "DataRem").isNull());
        // The date shown as 12.05.2017 is stored year first; comparing only the start ignores a
        // time part.
        EXPECT_TRUE(State(6, "Data").toString().startsWith(QStringLiteral("2017-05-12"))) << "untouched";
        EXPECT_FALSE(reg->IsBefore());
        EXPECT_EQ(reg->SymbolCods(), QStringList{QStringLiteral("a")});
        delete f;
    }
    // Differential regulator: its differential, no side; no symbol codes after a save.
    {
        auto *reg = ReadBack<TIstok_RegulDHObj>(host, kobRegulDH, 9323);
        // A code is added beforehand so that the empty list at the end shows that the save removed
        // it.
        reg->AddSymbolCod(QStringLiteral("a"));
        auto *f = new TTKS_RegDHForm(nullptr, nullptr, false);
        f->Init(reg);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Регулятор перепада давления"));
        // This card has no box for the side, and the pointer stays null; code working with both
        // regulator cards has to allow for that.
        EXPECT_EQ(f->IsBeforeCB, nullptr);
        EXPECT_EQ(f->DBEdit3->text(), QStringLiteral("12"));
        EXPECT_EQ(f->DBEdit5->text(), QStringLiteral("РПД-1М"));
        EXPECT_EQ(f->DopInfoMemo->toPlainText(), QStringLiteral("На перемычке"));
        // An empty date field may still hold its dots, so the check looks for digits instead of an
        // empty text.
        EXPECT_FALSE(f->DBEdit7->text().contains(QRegularExpression(QStringLiteral("\\d")))) << "no repair date";
        f->DBEdit3->setText(QStringLiteral("15"));
        f->DBEdit7->setText(QStringLiteral("03.04.2024"));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_DOUBLE_EQ(State(9323, "Perepad").toDouble(), 15);
        EXPECT_TRUE(State(9323, "DataRem").toString().startsWith(QStringLiteral("2024-04-03")));
        EXPECT_EQ(State(9323, "LinkId").toInt(), 6) << "the link is not the card's";
        EXPECT_TRUE(reg->SymbolCods().isEmpty());
        delete f;
    }
}

TEST_F(GostSchemCards, TheBoilerShowsItsPowerInTheUsersUnitAndStoresMegacalories)
{
    const QLocale l;
    const struct
    {
        int unit;
        const char *name;
        double shown;       // the stored power as shown
        double typed;       // typed back
        double stored;
    } cases[] = {{1, "ГКал/ч", 2.5, 2.75, 2750}, {0, "МКал/ч", 2750, 2600, 2600}};
    for (const auto &c : cases) {
        // Each case sets its own starting power, so it does not depend on what the previous one
        // saved.
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Power = ? WHERE IdObject = 1 AND Id = 7"), {c.unit == 1 ? 2500 : 2750});
        // The unit has to be set before the card is opened, as captions and values are checked
        // without any further refresh.
        ParamSet.Tables.EdIzm = c.unit;
        talk.Clear();
        auto *f = SourceCard<TESP_IST_KotelForm>(7, 621);
        EXPECT_EQ(f->PowerLabel->text(), QStringLiteral("Факт. мощность, ") + QString::fromUtf8(c.name));
        EXPECT_EQ(f->NomPowerLabel->text(), QStringLiteral("Номинальная мощность, ") + QString::fromUtf8(c.name));
        EXPECT_EQ(f->PowerEdit->text(), l.toString(c.shown));
        f->PowerEdit->setText(QStringLiteral("abc"));
        f->ApplyBtnClick();
        // The message uses the field's name without the unit that the label carries.
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"abc\" поля \"Факт. мощность\" не является числом."),
                                           QStringLiteral("Ошибка сохранения")}));
        talk.Clear();
        f->PowerEdit->setText(l.toString(c.typed));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_DOUBLE_EQ(State(7, "Power").toDouble(), c.stored);
        // The nominal power is shown in the same unit but not edited, so a save in either unit
        // must bring back exactly 3000.
        EXPECT_DOUBLE_EQ(State(7, "NomPower").toDouble(), 3000) << "untouched";
        delete f;
    }
}

TEST_F(GostSchemCards, TheBoilerCardLoadsAndStoresBothTabs)
{
    // Set explicitly so that the outcome does not hang on the unit left in the settings.
    ParamSet.Tables.EdIzm = 0;
    TRecordingSchemeHost host(stIstok, BoilerSchem);
    auto *boiler = ReadBack<TGostElement>(host, tobKotel, 7);
    boiler->AddSymbolCod(QStringLiteral("x"));
    auto *f = new TESP_IST_KotelForm(nullptr, nullptr, false);
    f->Init(boiler);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Паспорт - Котел"));
    EXPECT_EQ(f->Tabs->tabText(0), QStringLiteral("Основное"));
    EXPECT_EQ(f->Tabs->tabText(1), QStringLiteral("Дополнительно"));
    EXPECT_EQ(f->OkBtn->toolTip(), QStringLiteral("Зафиксировать изменения"));
    EXPECT_EQ(f->CancelBtn->toolTip(), QStringLiteral("Отменить изменения"));
    EXPECT_EQ(f->KotTipCB->currentText(), QStringLiteral("водогрейный"));
    EXPECT_EQ(f->SoprDB->text(), QStringLiteral("5"));
    EXPECT_EQ(f->RashodEdit->text(), QStringLiteral("250"));
    EXPECT_TRUE(f->UseSetRashodCB->isChecked());
    EXPECT_EQ(f->SetRashodEdit->text(), QStringLiteral("200"));
    EXPECT_EQ(f->StanNomDB->text(), QStringLiteral("К-1"));
    EXPECT_EQ(f->RegNomDB->text(), QStringLiteral("12345"));
    EXPECT_EQ(f->IzgDateEdit->text(), QStringLiteral("01.03.2010"));
    EXPECT_EQ(f->MarkaEdit->text(), QStringLiteral("КВ-ГМ-3"));
    EXPECT_EQ(f->DBEdit1->text(), QStringLiteral("778"));
    // The source register only: the network's persons are not listed.
    EXPECT_EQ(Items(f->Otvet->Box), (QStringList{QStringLiteral("Сидоров П. Н."), QStringLiteral("Кузнецов В. А.")}));
    // ChosenId gives the person's id, not the row number in the box.
    EXPECT_EQ(f->Otvet->ChosenId(), PersonId("Сидоров П. Н."));
    EXPECT_EQ(f->DBEdit4->text(), QStringLiteral("01.06.2011"));
    EXPECT_EQ(f->DBEdit5->text(), QStringLiteral("15.07.2021"));
    EXPECT_EQ(f->DBMemo1->toPlainText(), QStringLiteral("Замена горелки"));
    // Any name, an apostrophe included.
    f->NameEdit->setText(QStringLiteral("Котел \"ДКВр\" №1'"));
    // The row number itself is stored in IstTip, so reordering the rows would change the meaning
    // of saved data.
    f->KotTipCB->setCurrentIndex(2);
    // Rows are looked up by person id, which is their data.
    f->Otvet->Box->setCurrentIndex(f->Otvet->Box->findData(PersonId("Кузнецов В. А.")));
    f->DBEdit4->setText(QStringLiteral("  .  .    "));
    f->DBMemo1->setPlainText(QStringLiteral("Промывка"));
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 7")).toString(), f->NameEdit->text());
    EXPECT_EQ(State(7, "IstTip").toInt(), 2);
    EXPECT_EQ(State(7, "Otvet").toInt(), PersonId("Кузнецов В. А."));
    EXPECT_TRUE(State(7, "Data").isNull());
    EXPECT_EQ(State(7, "RemInfo").toString(), QStringLiteral("Промывка"));
    EXPECT_DOUBLE_EQ(State(7, "Power").toDouble(), 2500) << "untouched";
    // The live element takes the new name as well, not just the table.
    EXPECT_EQ(boiler->Caption(), f->NameEdit->text());
    delete f;
    // A person no longer in the register: none chosen, kept by a save.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Otvet = 99999 WHERE IdObject = 1 AND Id = 7"));
    f = SourceCard<TESP_IST_KotelForm>(7, 621);
    // Unlike the point's pipe list, which falls back to row 0, an unknown person leaves the box
    // with no selection.
    EXPECT_EQ(f->Otvet->Box->currentIndex(), -1);
    // Another field is changed so that the save has something to write while the person stays
    // unselected.
    f->DBEdit1->setText(QStringLiteral("779"));
    f->ApplyBtnClick();
    EXPECT_EQ(State(7, "ZavNumber").toString(), QStringLiteral("779"));
    // No selection means leave the column alone; storing 0 or NULL here would lose the reference.
    EXPECT_EQ(State(7, "Otvet").toInt(), 99999);
    delete f;
    // View mode: both tabs closed to input, the buttons open.
    f = SourceCard<TESP_IST_KotelForm>(7, 621, true);
    // The two sheets are disabled rather than the whole form, because a disabled form would take
    // its buttons with it.
    EXPECT_FALSE(f->MainSheet->isEnabled());
    EXPECT_FALSE(f->OtherSheet->isEnabled());
    EXPECT_TRUE(f->CancelBtn->isEnabled());
    delete f;
}

// Goes through the remaining source cards one after another. Each block opens its own element, so
// the blocks do not depend on each other's saves.
TEST_F(GostSchemCards, TheOtherSourceCardsLoadAndStoreTheirColumns)
{
    const QLocale l;
    // Heat exchanger.
    {
        auto *f = SourceCard<TESP_IST_TeploobmenForm>(8, 620);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Паспорт - Теплообменник"));
        // Pairs each edit with its seeded text, so a field bound to the wrong column shows up as a
        // mismatch.
        const std::pair<QLineEdit *, QString> shown[] = {{f->DBEdit10, QStringLiteral("4")},  {f->DBEdit9, QStringLiteral("219")},
                                                          {f->DBEdit8, QStringLiteral("4")},   {f->DBEdit7, QStringLiteral("37")},
                                                          {f->DBEdit6, QStringLiteral("2")},   {f->DBEdit3, QStringLiteral("10.11.2020")},
                                                          {f->DBEdit2, QStringLiteral("520")}, {f->MarkaEdit, QStringLiteral("ПВ-219")}};
        for (const auto &[edit, text] : shown)
            EXPECT_EQ(edit->text(), text);
        EXPECT_EQ(f->Otvet->ChosenId(), PersonId("Кузнецов В. А."));
        f->DBEdit6->setText(QStringLiteral("3"));
        f->DBEdit8->setText(l.toString(4.25));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_EQ(State(8, "KolZaglush").toInt(), 3);
        EXPECT_DOUBLE_EQ(State(8, "DlinaSek").toDouble(), 4.25);
        delete f;
    }
    // Sensor: the type and the four limits over the scale.
    {
        auto *f = SourceCard<TESP_IST_DatchikForm>(15300, 616);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Паспорт - Датчик"));
        EXPECT_EQ(f->TypeCBox->currentText(), QStringLiteral("Манометр"));
        // The edits run from the lowest limit to the highest: 2 and 10 are the outer pair, 4 and 8
        // the inner one. The saves below tie the outer pair to Zona2Min and Zona2Max.
        EXPECT_EQ(QStringList({f->DBEdit6->text(), f->DBEdit9->text(), f->DBEdit10->text(), f->DBEdit11->text()}),
                  (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("10")}));
        // The form is shown first so that the scale has its laid-out size when it is grabbed.
        f->show();
        const QImage scale = f->Scale->grab().toImage();
        const int y = scale.height() / 2;
        const QColor bands[] = {Qt::red, Qt::yellow, Qt::green, Qt::yellow, Qt::red};
        // Samples the middle of five equal strips: at a width of 100 the points are 10, 30, 50, 70
        // and 90. This stays clear of the borders between colours.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(QColor(scale.pixel(scale.width() * (2 * i + 1) / 10, y)), bands[i]) << i;
        f->TypeCBox->setCurrentIndex(2);
        f->DBEdit11->setText(QStringLiteral("12"));
        f->ApplyBtnClick();
        EXPECT_EQ(State(15300, "IstTip").toInt(), 2);
        EXPECT_DOUBLE_EQ(State(15300, "Zona2Max").toDouble(), 12);
        // Changing the upper outer limit to 12 must not disturb the lower one.
        EXPECT_DOUBLE_EQ(State(15300, "Zona2Min").toDouble(), 2);
        delete f;
    }
    // Tank, and the universal card of a filter.
    {
        auto *f = SourceCard<TESP_IST_BakForm>(15301, 613);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Паспорт элемента"));
        EXPECT_EQ(f->NaporEdit->text(), QStringLiteral("12"));
        EXPECT_EQ(f->VolumeEdit->text(), QStringLiteral("50"));
        EXPECT_EQ(f->MaterialEdit->text(), QStringLiteral("Сталь"));
        f->VolumeEdit->setText(QStringLiteral("60"));
        f->ApplyBtnClick();
        EXPECT_DOUBLE_EQ(State(15301, "Volume").toDouble(), 60);
        delete f;
        auto *u = SourceCard<TIstok_UniForm>(15303, 615);
        EXPECT_EQ(u->MarkaEdit->text(), QStringLiteral("ФМ-50"));
        EXPECT_EQ(u->DBEdit1->text(), QStringLiteral("4411"));
        u->MarkaEdit->setText(QStringLiteral("ФМ-80"));
        u->ApplyBtnClick();
        EXPECT_EQ(State(15303, "MarkaText").toString(), QStringLiteral("ФМ-80"));
        delete u;
    }
    // Cold water inlet: no tabs, the apostrophe refused.
    {
        auto *f = SourceCard<TESP_IST_HolVodaForm>(15302, 625);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Вход холодной воды"));
        EXPECT_EQ(f->NaporEdit->text(), QStringLiteral("25"));
        EXPECT_EQ(f->MaxRashodEdit->text(), QStringLiteral("15"));
        EXPECT_EQ(f->MaxPodpitkaEdit->text(), QStringLiteral("5"));
        EXPECT_TRUE(f->FixPodpitkaCB->isChecked());
        EXPECT_EQ(f->FixPodpitkaEdit->text(), QStringLiteral("3"));
        EXPECT_EQ(f->OkBtn->toolTip(), QStringLiteral("Записать изменения и закрыть форму"));
        // The boiler's card accepts an apostrophe in the name, this one refuses it and stores
        // nothing until the name is changed.
        f->NameEdit->setText(QStringLiteral("Вход 'ХВ'"));
        f->ApplyBtnClick();
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Недопустимый символ (апостроф) в наименовании!"), QStringLiteral("Ошибка сохранения")}));
        talk.Clear();
        f->NameEdit->setText(QStringLiteral("Вход ХВ-1"));
        // The flag is switched off and its value changed in the same save: 3.5 is stored even
        // though it is not in use.
        f->FixPodpitkaCB->setChecked(false);
        f->FixPodpitkaEdit->setText(l.toString(3.5));
        f->ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << Boxes().toStdString();
        EXPECT_EQ(State(15302, "UseFixPodpitka").toInt(), 0);
        EXPECT_DOUBLE_EQ(State(15302, "FixPodpitka").toDouble(), 3.5);
        EXPECT_DOUBLE_EQ(State(15302, "Napor").toDouble(), 25) << "untouched";
        delete f;
    }
}

// Every column of a heat source equipment card, as the server gives it to the card, is a field of
// the element metadata of its kind: labels, themes and input tables read what the card writes.
TEST_F(GostSchemCards, EveryHeatSourceCardColumnIsAFieldOfItsKindsMetadata)
{
    InstallGostTypes();
    TMetaElementsManadger meta;
    meta.Load_XML();
    meta.Fill();
    // Each kind checked gets an element id of its own, counted up at the end of the pass.
    int id = 16500;
    for (int tip = 601; tip <= 625; ++tip) {
        // These three numbers are left out, so 22 of the 25 kinds are checked.
        if (tip == 606 || tip == 612 || tip == 619)
            continue;
        SCOPED_TRACE(tip);
        // Only the content row is inserted, which is enough because the test looks at the names of
        // the returned columns and not at their values.
        srv.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption) VALUES (1, ?, ?, ?, 'Элемент')"),
                 {BoilerSchem, id, tip});
        int object = 1, network = 1, elem = id;
        // The data set is shared and may still be open; closing it before the call makes Open
        // fetch the columns of this kind instead of keeping the former ones.
        DM->cdsUchastki.Close();
        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(elem), VarRef(object), VarRef(network), BoilerSchem, tip, 102});
        DM->cdsUchastki.Open();
        QStringList card = DM->cdsUchastki.FieldNames();
        // The two keys identify the row and are not fields of the element, so they are taken out
        // before the comparison.
        card.removeAll(QStringLiteral("IdObject"));
        card.removeAll(QStringLiteral("Id"));
        DM->cdsUchastki.Close();
        // A lower bound on the columns keeps the loop below from passing on an empty list; kind
        // 625 has a smaller minimum.
        EXPECT_GE(card.size(), tip == 625 ? 6 : 7);
        const TMetaElement *kind = nullptr;
        // The number alone is not enough for a match, the element must also be a Gost one. The
        // pointer found belongs to meta and is valid only as long as meta lives.
        for (const auto &e : meta.Elements)
            if (e->IsGost() && e->aType == tip)
                kind = e.get();
        // Stops the test, since the next lines read through the pointer.
        ASSERT_NE(kind, nullptr);
        QStringList cods;
        for (const TMetaField &f : kind->Fields)
            cods << f.ExpCod;
        EXPECT_TRUE(cods.contains(QStringLiteral("Name")));
        // The check goes one way: the metadata may have fields the card lacks, but not the
        // reverse.
        for (const QString &c : card)
            EXPECT_TRUE(cods.contains(c)) << c.toStdString();
        ++id;
    }
}
