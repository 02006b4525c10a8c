// The transformer substation's card against the stand-in server: its pages and the load order of
// its lists in the server's call log, the organisation and material lists (a stored 0 on "Не
// указано", a deleted id on none, both kept by an untouched save, "Не указано" chosen stores 0),
// the sorting of its grids (first click descending, the next click on any header flips, dates,
// marks and repair kinds by id), add and edit reloading only after result 1, delete asked first
// and the row gone without a reload, the additional conditions following the focused technical
// condition, the access below level 2 and the three-page printout.
#include "CardKit.h"
#include "ModalDriver.h"
#include "UserTalk.h"
#include "cards/electric/EL_TPDat.h"
#include "cards/electric/journals/EL_EditTU.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBookBooks.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

class TPCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        RegisterRefBooks();
        tp = ElemId("ТП-1");
    }
    void TearDown() override
    {
        for (QPointer<TEL_TPDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    TEL_TPDatForm *Open()
    {
        auto *card = new TEL_TPDatForm(nullptr);
        fOwn << card;
        card->Init(tp, 1, 6, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {tp}).toInt(), obEL_TP);
        return card;
    }
    QStringList Column(TTreeGrid *G, int C)
    {
        QStringList l;
        for (int i = 0; i < G->TopCount(); ++i)
            l << G->Text(G->TopNode(i), C);
        return l;
    }
    void ClickHeader(TTreeGrid *G, int C)
    {
        QHeaderView *h = G->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(C) + 5, h->height() / 2));
    }
    QString Info(const char *Fields)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM EL_TPInfo WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Fields)), {tp}).toString();
    }
    int tp = 0;
    QList<QPointer<TEL_TPDatForm>> fOwn;
};

TEST_F(TPCard, PagesAndTheLoadOrderOfItsLists)
{
    LogCalls({{"Organiz", -1}, {"Mater", -1}, {"EL_Passp_Switches", 4}, {"EL_Passp_Defects", 4}, {"EL_Passp_Remonts", 2},
              {"EL_Passp_Tests", 5}, {"EL_Passp_Damages", 4}, {"EL_Passp_TU", 3}});
    Log();
    TEL_TPDatForm *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: ТП/РП"));
    QStringList tabs;
    for (int i = 0; i < card->PageControl->count(); ++i)
        tabs << card->PageControl->tabText(i);
    EXPECT_EQ(tabs.mid(0, 9), (QStringList{QStringLiteral("Параметры"), QStringLiteral("Строение"), QStringLiteral("Отключения"),
                                           QStringLiteral("Дефекты"), QStringLiteral("ТО и ремонт"), QStringLiteral("Испытания"),
                                           QStringLiteral("Повреждения"), QStringLiteral("Тех. условия"),
                                           QStringLiteral("Заявки на тех. присоединения")}));
    QStringList log = Log();
    log.removeIf([](const QString &s) { return s.startsWith(QStringLiteral("DopParams")) || s.startsWith(QStringLiteral("Images")); });
    EXPECT_EQ(log, (QStringList{QStringLiteral("Passport"), QStringLiteral("Organiz"), QStringLiteral("Mater"), QStringLiteral("EL_Passp_Switches 0"),
                                QStringLiteral("EL_Passp_Defects 0"), QStringLiteral("EL_Passp_Remonts 20"), QStringLiteral("EL_Passp_Tests 0"),
                                QStringLiteral("EL_Passp_Damages 0"), QStringLiteral("EL_Passp_TU 0"), QStringLiteral("EL_Passp_TU 20"),
                                QStringLiteral("Utochnenie 10")}));
    EXPECT_EQ(card->SwitchesTS->Grid->TopCount(), 2);
    EXPECT_EQ(Column(card->DamagesTS->Grid, 4), (QStringList{QStringLiteral("Рубильник РП-2"), QStringLiteral("Предохранитель Ф-3")}));
    EXPECT_EQ(card->DamagesTS->Grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Кто обнаружил"));
    EXPECT_EQ(Column(card->TUGrid->Grid, 5), (QStringList{QStringLiteral("*"), QString()}));
    EXPECT_EQ(card->DopTUGrid->Grid->TopCount(), 0);
    EXPECT_EQ(Column(card->ZayavPrisoedTS->Grid, 1), QStringList{QStringLiteral("Петрова А.В.")});
    EXPECT_EQ(static_cast<QLineEdit *>(card->Control(QStringLiteral("Tip")))->text(), QStringLiteral("КТП 10/0,4"));
    EXPECT_EQ(static_cast<QLineEdit *>(card->Control(QStringLiteral("Build_AreaZastroy")))->text(), QLocale().toString(18.5));
}

// Stored 0 shows "Не указано", a deleted id shows none; an untouched save keeps both and writes
// only the changed text; "Не указано" chosen stores 0.
TEST_F(TPCard, ListsKeepWhatTheUserDidNotTouch)
{
    srv.Exec(QStringLiteral("UPDATE EL_TPInfo SET Prin = 0, Build_Prin = 9999, Build_MaterialRoof = 8888 WHERE IdObject = 1 AND Id = ?"), {tp});
    const QString fields = QStringLiteral("IFNULL(Prin, '?') || '|' || IFNULL(Build_Prin, '?') || '|' || IFNULL(Build_MaterialWall, '?') || '|' || "
                                          "IFNULL(Build_MaterialRoof, '?') || '|' || IFNULL(Build_MaterialDoor, '?') || '|' || IFNULL(Rayon, '?')");
    const QString before = Info(fields.toLatin1().constData());
    TEL_TPDatForm *card = Open();
    EXPECT_EQ(card->PrinCBox->currentText(), QStringLiteral("Не указано"));
    EXPECT_EQ(card->BuildPrinCB->currentIndex(), -1);
    EXPECT_EQ(card->MatRoofCBox->currentIndex(), -1);
    EXPECT_EQ(card->MatDoorsCBox->currentText(), QStringLiteral("Не указано"));
    EXPECT_EQ(card->PrinCBox->count(), card->BuildPrinCB->count());
    EXPECT_EQ(card->MatWallsCBox->count(), card->MatDoorsCBox->count());
    static_cast<QLineEdit *>(card->Control(QStringLiteral("Rayon")))->setText(QStringLiteral("Южный"));
    ASSERT_TRUE(card->SaveData());
    QString expected = before;
    expected.replace(QStringLiteral("Северный"), QStringLiteral("Южный"));
    EXPECT_EQ(Info(fields.toLatin1().constData()), expected);
    TEL_TPDatForm *again = Open();
    again->MatWallsCBox->setCurrentIndex(0);
    ASSERT_TRUE(again->SaveData());
    EXPECT_EQ(Info("Build_MaterialWall"), QStringLiteral("0"));
    EXPECT_EQ(Info("Build_Prin"), QStringLiteral("9999"));
}

// A refused apply of either row tells its own text and fails the save.
TEST_F(TPCard, RefusedAppliesTellWhichRow)
{
    TEL_TPDatForm *card = Open();
    TUserTalk talk;
    static_cast<QLineEdit *>(card->Control(QStringLiteral("Rayon")))->setText(QStringLiteral("Западный"));
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_tp BEFORE UPDATE ON EL_TPInfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи данных (Инфо)")});
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_tp"));
    talk.Clear();
    card->NameEdit->setText(QStringLiteral("ТП-1а"));
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_tp BEFORE UPDATE ON Schem BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(card->SaveData());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка записи данных (Схема)")});
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_tp"));
    EXPECT_EQ(Info("Rayon"), QStringLiteral("Северный"));
}

// Every grid keeps one direction: the first click sorts descending, the next click on any header
// flips it; dates, marks and repair kinds (by id) sort by value.
TEST_F(TPCard, GridsSortByValueWithOneDirection)
{
    srv.Exec(QStringLiteral("UPDATE EL_TPRemontRecs SET Vid = CASE Id WHEN 15508 THEN 7 ELSE 3 END WHERE IdObject = 1 AND IdParent = ?"), {tp});
    TEL_TPDatForm *card = Open();
    TTreeGrid *sw = card->SwitchesTS->Grid;
    ClickHeader(sw, 0);
    EXPECT_EQ(Column(sw, 0), (QStringList{QStringLiteral("03.02.2024 22:05"), QStringLiteral("12.01.2024 06:40")}));
    ClickHeader(sw, 3);
    EXPECT_EQ(Column(sw, 3), (QStringList{QString(), QStringLiteral("+")}));
    ClickHeader(sw, 3);
    EXPECT_EQ(Column(sw, 3), (QStringList{QStringLiteral("+"), QString()}));
    TTreeGrid *tu = card->TUGrid->Grid;
    ClickHeader(tu, 5);
    EXPECT_EQ(Column(tu, 5), (QStringList{QStringLiteral("*"), QString()}));
    ClickHeader(tu, 3);
    EXPECT_EQ(Column(tu, 3), (QStringList{QStringLiteral("01.03.2023"), QStringLiteral("11.02.2024")}));
    TTreeGrid *rem = card->RemontsTS->Grid;
    ClickHeader(rem, 2);
    EXPECT_EQ(rem->TopNode(0)->Id, 15508);
    ClickHeader(rem, 2);
    EXPECT_EQ(rem->TopNode(0)->Id, 15509);
}

// "Добавить" reloads only after result 1; "Удалить" asks, then the row is gone without a reload;
// with no focused row neither edit nor delete does anything.
TEST_F(TPCard, ListsReloadAfterAStoredRecordAndDeleteAsksFirst)
{
    TEL_TPDatForm *card = Open();
    LogCalls({{"EL_Passp_TU", 3}});
    Log();
    {
        TModalOf<TEl_EditTUForm> drive([](TEl_EditTUForm *d) { d->reject(); });
        card->TUGrid->AddBtnClick();
    }
    EXPECT_FALSE(Log().contains(QStringLiteral("EL_Passp_TU 0")));
    {
        TModalOf<TEl_EditTUForm> drive([](TEl_EditTUForm *d) {
            static_cast<QLineEdit *>(d->Control(QStringLiteral("NumberEdit")))->setText(QStringLiteral("ТУ-99"));
            d->btnOkClick();
        });
        card->TUGrid->AddBtnClick();
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("EL_Passp_TU 0")));
    EXPECT_EQ(card->TUGrid->Grid->TopCount(), 3);
    TUserTalk talk;
    card->ZayavPrisoedTS->Grid->SetFocusedNode(nullptr);
    card->ZayavPrisoedTS->DelBtnClick();
    card->ZayavPrisoedTS->EditBtnClick();
    EXPECT_TRUE(talk.Questions.isEmpty());
    TTreeGrid *def = card->DefectsTS->Grid;
    def->SetFocusedNode(def->TopNode(0));
    talk.Answers = {false};
    card->DefectsTS->DelBtnClick();
    EXPECT_EQ(def->TopCount(), 2);
    LogCalls({{"EL_Passp_Defects", 4}});
    Log();
    card->DefectsTS->DelBtnClick();
    EXPECT_EQ(talk.Questions, (QStringList{QStringLiteral("Удалить выбранную запись?"), QStringLiteral("Удалить выбранную запись?")}));
    EXPECT_EQ(def->TopCount(), 1);
    EXPECT_EQ(Log(), QStringList{QStringLiteral("EL_Passp_Defects 3")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_Defects WHERE IdObject = 1 AND IdParent = ?"), {tp}).toInt(), 1);
}

// Focusing a technical condition lists its additional conditions; none focused leaves the lower
// grid empty and its "Добавить" does nothing; a deleted condition takes its additions along.
TEST_F(TPCard, AdditionalConditionsFollowTheFocusedCondition)
{
    TEL_TPDatForm *card = Open();
    TTreeGrid *tu = card->TUGrid->Grid;
    tu->SetFocusedNode(tu->TopNode(0));
    EXPECT_EQ(Column(card->DopTUGrid->Grid, 0), (QStringList{QStringLiteral("Замена трансформатора тока"), QStringLiteral("Прокладка кабеля")}));
    tu->SetFocusedNode(tu->TopNode(1));
    EXPECT_EQ(Column(card->DopTUGrid->Grid, 0), QStringList{QStringLiteral("Установка опоры")});
    EXPECT_EQ(Column(card->DopTUGrid->Grid, 2), QStringList{QStringLiteral("1")});
    tu->SetFocusedNode(nullptr);
    EXPECT_EQ(card->DopTUGrid->Grid->TopCount(), 0);
    LogCalls({{"EL_Passp_TU", 3}});
    Log();
    card->DopTUGrid->AddBtnClick();
    EXPECT_TRUE(Log().isEmpty());
    TUserTalk talk;
    tu->SetFocusedNode(tu->TopNode(0));
    card->TUGrid->DelBtnClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_DopTU WHERE IdObject = 1 AND IdTab = 15510")).toInt(), 0);
    EXPECT_EQ(tu->TopCount(), 1);
}

// Below level 2 of "Dat_ELECTRO_TP" the caption panel and the nine pages are closed; documents,
// user parameters and the needs-checking mark keep what their own keys give.
TEST_F(TPCard, AccessBelowTwoClosesTheCaptionAndTheNinePages)
{
    const auto others = [](TEL_TPDatForm *C) {
        QList<bool> l;
        for (int i = 9; i < C->PageControl->count(); ++i)
            l << C->PageControl->widget(i)->isEnabled();
        l << C->NeedCheckCB->isEnabled() << C->PeriodPanel->isEnabled() << C->OkBtn->isEnabled() << C->PrintBtn->isEnabled();
        return l;
    };
    const QList<bool> full = others(Open());
    for (int level : {1, 0}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_TP'"), {level});
        LoadAccRules();
        TEL_TPDatForm *card = Open();
        EXPECT_FALSE(card->CapPanel->isEnabled());
        for (int i = 0; i < 9; ++i)
            EXPECT_FALSE(card->PageControl->widget(i)->isEnabled()) << card->PageControl->tabText(i).toStdString();
        EXPECT_EQ(others(card), full);
    }
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_TP'"));
    LoadAccRules();
    TEL_TPDatForm *card = Open();
    EXPECT_TRUE(card->CapPanel->isEnabled());
    EXPECT_TRUE(card->TUTS->isEnabled());
}

// The printout: page 1 parameters, building, switchings and user parameters; page 2 the other
// four journals and the conditions; page 3 the requests; rows in the order shown.
TEST_F(TPCard, PrintoutSplitsItsThreePages)
{
    QTemporaryDir dir;
    TEL_TPDatForm *card = Open();
    ClickHeader(card->DefectsTS->Grid, 0);
    auto rs = card->Report();
    const std::optional<QString> text = PdfText(*rs, dir.filePath(QStringLiteral("tp.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    QStringList pages = text->split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 3) << text->toStdString();
    const QString p1 = pages[0].simplified(), p2 = pages[1].simplified(), p3 = pages[2].simplified();
    for (const char *t : {"Паспортные данные ТП/РП", "ТП-1", "Основные данные", "Строение", "КТП 10/0,4", "Отключения", "Пользовательские"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(t))) << t << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("12.01.2024 06:40"))) << p1.toStdString();
    for (const char *t : {"Дефекты", "ТО и ремонт", "Испытания", "Повреждения", "Тех. условия", "ТУ-15/23", "Рубильник РП-2"})
        EXPECT_TRUE(p2.contains(QString::fromUtf8(t))) << t << p2.toStdString();
    EXPECT_TRUE(p3.contains(QStringLiteral("Заявки на тех. присоединения"))) << p3.toStdString();
    EXPECT_TRUE(p3.contains(QStringLiteral("Петрова А.В."))) << p3.toStdString();
    EXPECT_FALSE(p2.contains(QStringLiteral("Петрова А.В.")));
    // Defects sorted descending by name: "Течь масла" before "Скол изолятора".
    EXPECT_LT(p2.indexOf(QStringLiteral("Течь масла")), p2.indexOf(QStringLiteral("Скол изолятора"))) << p2.toStdString();
}

} // namespace
