// The switching apparatus card against the stand-in server: its tabs, the lists of types, drives
// and organisations (a stored 0 on "Не указано", a deleted id on none, both kept by an untouched
// save, "Не указано" chosen stores 0), a save that stores only what changed, the relay protection
// list (numeric sort, delete asked only with a focused row) and dialog (settings refused before
// any call, a refused apply leaves no record and the retry makes one), the access below level 2,
// the printout with its "РЗиА" band.
#include "CardKit.h"
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "UserTalk.h"
#include "cards/electric/EL_ComAppDat.h"
#include "cards/electric/journals/EL_EditRZ.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooksInstall.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>

namespace {

const int kQs = 9211;

class SwitchgearCard : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        RegisterRefBooks();
    }
    void TearDown() override
    {
        for (QPointer<TEL_ComAppDatForm> &c : fOwn)
            delete c.data();
        CardFixture::TearDown();
    }
    TEL_ComAppDatForm *Open()
    {
        auto *card = new TEL_ComAppDatForm(nullptr);
        fOwn << card;
        card->Init(kQs, 1, 6, Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {kQs}).toInt(), obEL_ComApparat);
        return card;
    }
    QComboBox *Combo(TEL_ComAppDatForm *C, const char *Field) { return static_cast<QComboBox *>(C->Control(QLatin1String(Field))); }
    QString Row()
    {
        return Scalar(QStringLiteral("SELECT IFNULL(Marka, '?') || '|' || IFNULL(Tip, '?') || '|' || IFNULL(TipPrivod, '?') || '|' || "
                                     "IFNULL(Prin, '?') || '|' || IFNULL(Unom, '?') || '|' || IFNULL(DateSetup, '?') || '|' || "
                                     "IFNULL(PeremInfo, '?') || '|' || IFNULL(State, '?') FROM EL_ComAppInfo WHERE IdObject = 1 AND Id = ?"),
                      {kQs})
            .toString();
    }
    int Records(const QString &Where = QStringLiteral("1"))
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_ReleZazhita WHERE IdObject = 1 AND IdParent = %1 AND %2").arg(kQs).arg(Where)).toInt();
    }
    QStringList Column(TTreeGrid *G, int C)
    {
        QStringList l;
        for (int i = 0; i < G->TopCount(); ++i)
            l << G->Text(G->TopNode(i), C);
        return l;
    }
    QList<QPointer<TEL_ComAppDatForm>> fOwn;
};

TEST_F(SwitchgearCard, TabsFieldsAndTheLoadedRow)
{
    TEL_ComAppDatForm *card = Open();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Паспорт: Коммутационный аппарат"));
    QStringList tabs;
    for (int i = 0; i < card->PageControl->count(); ++i)
        tabs << card->PageControl->tabText(i);
    ASSERT_GE(tabs.size(), 3);
    EXPECT_EQ(tabs.mid(0, 3), (QStringList{QStringLiteral("Параметры"), QStringLiteral("Доп. инфо"), QStringLiteral("РЗиА")}));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("QS-1"));
    EXPECT_EQ(static_cast<QLineEdit *>(card->Control(QStringLiteral("Marka")))->text(), QStringLiteral("РЛНД-10"));
    EXPECT_EQ(Combo(card, "Tip")->currentText(), QStringLiteral("Разъединитель"));
    EXPECT_EQ(Combo(card, "TipPrivod")->currentText(), QStringLiteral("Ручной"));
    EXPECT_EQ(static_cast<QPlainTextEdit *>(card->Control(QStringLiteral("PeremInfo")))->toPlainText(), QStringLiteral("Перенесен с опоры Оп-3 в 2018 г."));
    EXPECT_EQ(card->Control(QStringLiteral("Prin"))->parentWidget()->parentWidget(), card->Page(QStringLiteral("Доп. инфо")));
    // The demo's two records in server order.
    EXPECT_EQ(Column(card->RZVST, 0), (QStringList{QStringLiteral("МТЗ"), QStringLiteral("ТО")}));
    EXPECT_EQ(Column(card->RZVST, 2), (QStringList{QLocale().toString(0.5), QLocale().toString(0.05)}));
}

// Stored 0 shows "Не указано", a deleted id shows none; an untouched save keeps both and stores
// only the changed text; "Не указано" chosen stores 0.
TEST_F(SwitchgearCard, ListsKeepWhatTheUserDidNotTouchAndTheSaveWritesOnlyChanges)
{
    srv.Exec(QStringLiteral("UPDATE EL_ComAppInfo SET Tip = 0, TipPrivod = 9999 WHERE IdObject = 1 AND Id = ?"), {kQs});
    const QString before = Row();
    TEL_ComAppDatForm *card = Open();
    EXPECT_EQ(Combo(card, "Tip")->currentText(), QStringLiteral("Не указано"));
    EXPECT_EQ(Combo(card, "TipPrivod")->currentIndex(), -1);
    static_cast<QLineEdit *>(card->Control(QStringLiteral("Marka")))->setText(QStringLiteral("РВЗ-10"));
    ASSERT_TRUE(card->SaveData());
    QString expected = before;
    expected.replace(QStringLiteral("РЛНД-10"), QStringLiteral("РВЗ-10"));
    EXPECT_EQ(Row(), expected);
    // "Не указано" chosen for the organisation stores 0.
    TEL_ComAppDatForm *again = Open();
    Combo(again, "Prin")->setCurrentIndex(0);
    ASSERT_TRUE(again->SaveData());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Prin FROM EL_ComAppInfo WHERE IdObject = 1 AND Id = ?"), {kQs}).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TipPrivod FROM EL_ComAppInfo WHERE IdObject = 1 AND Id = ?"), {kQs}).toInt(), 9999);
}

// The dialog: an empty or unreadable setting is refused before any call; a refused apply leaves
// no record and Id 0; the retry stores one record with the numbers typed (comma or point).
TEST_F(SwitchgearCard, RelayDialogRefusesBadSettingsAndARetryMakesOneRecord)
{
    const int before = Records();
    TUserTalk talk;
    TEl_EditRZForm d(nullptr);
    d.IdParent = kQs;
    d.IdObject = 1;
    d.show();
    QCoreApplication::processEvents();
    auto *setup = static_cast<QDateTimeEdit *>(d.Control(QStringLiteral("DateSetupDTP")));
    EXPECT_EQ(setup->date(), QDate::currentDate());
    EXPECT_EQ(d.PrinCBox->currentIndex(), -1);
    EXPECT_EQ(d.PrinCBox->itemText(0), QStringLiteral("не задано"));
    TypeText(static_cast<QLineEdit *>(d.Control(QStringLiteral("TipEdit"))), QStringLiteral("МТЗ-2"));
    TypeText(d.UstavkaIEdit, QStringLiteral("250,5"));
    LogCalls({{"ReleZazhita", 4}});
    // Letters never reach the edit; an empty text and a lone separator are no numbers.
    for (const char *t : {"", "абв", ","}) {
        SCOPED_TRACE(t);
        d.UstavkaTEdit->clear();
        TypeText(d.UstavkaTEdit, QString::fromUtf8(t));
        talk.Clear();
        d.btnOkClick();
        ASSERT_EQ(talk.Boxes.size(), 1);
        EXPECT_TRUE(talk.Boxes[0].startsWith(QStringLiteral("Ошибка сохранения!"))) << talk.Boxes[0].toStdString();
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_TRUE(Log().isEmpty()) << Log().join(u'|').toStdString();
    EXPECT_EQ(Records(), before);
    // A refused apply: the record made for it is gone again and Id is back to 0.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_rz BEFORE UPDATE ON EL_ReleZazhita BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    d.UstavkaTEdit->clear();
    TypeText(d.UstavkaTEdit, QStringLiteral("0.3"));
    talk.Clear();
    d.btnOkClick();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Id, 0);
    EXPECT_EQ(Records(), before);
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_rz"));
    d.btnOkClick();
    EXPECT_EQ(d.result(), 6);
    ASSERT_GT(d.Id, 0);
    EXPECT_EQ(Records(), before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || '|' || UstavkaI || '|' || UstavkaT || '|' || Prin || '|' || IdSchem FROM EL_ReleZazhita "
                                    "WHERE IdObject = 1 AND Id = ?"),
                     {d.Id})
                  .toString(),
              QStringLiteral("МТЗ-2|250.5|0.3|0|0"));
    // Reopened and edited in place: only the note changes.
    TEl_EditRZForm e(nullptr);
    e.Id = d.Id;
    e.IdParent = kQs;
    e.IdObject = 1;
    e.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.UstavkaIEdit->text(), QLocale().toString(250.5));
    static_cast<QPlainTextEdit *>(e.Control(QStringLiteral("DopInfoMemo")))->setPlainText(QStringLiteral("Вторая ступень"));
    e.btnOkClick();
    EXPECT_EQ(e.result(), 6);
    EXPECT_EQ(Records(), before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Prim || '|' || UstavkaT FROM EL_ReleZazhita WHERE IdObject = 1 AND Id = ?"), {d.Id}).toString(),
              QStringLiteral("Вторая ступень|0.3"));
}

// Settings sort as numbers (the first header click descending); "Удалить" asks only with a
// focused row, then the record is gone and the list read again.
TEST_F(SwitchgearCard, RelayListSortsNumbersAndDeletesTheFocusedRowOnly)
{
    srv.Exec(QStringLiteral("INSERT INTO EL_ReleZazhita (IdObject, Id, IdParent, IdSchem, Tip, UstavkaI, UstavkaT) VALUES (1, 50, ?, 0, 'АПВ', 90, 12)"), {kQs});
    TEL_ComAppDatForm *card = Open();
    ASSERT_EQ(card->RZVST->TopCount(), 3);
    QHeaderView *h = card->RZVST->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    EXPECT_EQ(Column(card->RZVST, 1), (QStringList{QLocale().toString(1500.0, 'g', 15), QStringLiteral("600"), QStringLiteral("90")}));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    EXPECT_EQ(Column(card->RZVST, 2), (QStringList{QLocale().toString(0.05), QLocale().toString(0.5), QStringLiteral("12")}));
    TUserTalk talk;
    card->RZVST->SetFocusedNode(nullptr);
    card->RZDelBtnClick();
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_EQ(Records(), 3);
    card->RZVST->SetFocusedNode(card->RZVST->TopNode(2));
    talk.Answers = {false};
    card->RZDelBtnClick();
    EXPECT_EQ(Records(), 3);
    card->RZDelBtnClick();
    EXPECT_EQ(talk.Questions, (QStringList{QStringLiteral("Удаление текущей записи. Продолжить?"), QStringLiteral("Удаление текущей записи. Продолжить?")}));
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Records(QStringLiteral("Id = 50")), 0);
    EXPECT_EQ(card->RZVST->TopCount(), 2);
}

// A card closed while its relay list is shown: the base hides the list after the card's own
// parts are gone, and the list may lay itself out then. It must no longer ask the freed rows.
TEST_F(SwitchgearCard, AShownRelayListOutlivingItsRowsAsksThemNothing)
{
    struct TOnHide : QObject
    {
        TTreeGrid *Grid;
        int Hidden = 0, Handlers = 0;
        explicit TOnHide(TTreeGrid *G) : Grid(G) {}
        bool eventFilter(QObject *, QEvent *E) override
        {
            if (E->type() == QEvent::Hide) {
                ++Hidden;
                Handlers += bool(Grid->OnGetText) + bool(Grid->OnGetHint) + bool(Grid->OnCompareNodes);
            }
            return false;
        }
    };
    TEL_ComAppDatForm *card = Open();
    card->PageControl->setCurrentWidget(card->RZTS);
    card->show();
    ASSERT_TRUE(card->RZVST->isVisible());
    ASSERT_GT(card->RZVST->TopCount(), 0);
    TOnHide probe(card->RZVST);
    card->RZVST->installEventFilter(&probe);
    delete card;
    EXPECT_EQ(probe.Hidden, 1);
    EXPECT_EQ(probe.Handlers, 0);
}

// Below level 2 of the card's key the name, address and the three own tabs are closed; the
// documents and user parameters follow their own keys.
TEST_F(SwitchgearCard, AccessBelowTwoClosesTheOwnTabsOnly)
{
    // The other tabs as level 2 leaves them.
    const auto others = [](TEL_ComAppDatForm *C) {
        QList<bool> l;
        for (int i = 3; i < C->PageControl->count(); ++i)
            l << C->PageControl->widget(i)->isEnabled();
        return l;
    };
    const QList<bool> full = others(Open());
    for (int level : {1, 0}) {
        SCOPED_TRACE(level);
        srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_ComApp'"), {level});
        LoadAccRules();
        TEL_ComAppDatForm *card = Open();
        EXPECT_FALSE(card->MainPage->isEnabled());
        EXPECT_FALSE(card->Page(QStringLiteral("Доп. инфо"))->isEnabled());
        EXPECT_FALSE(card->RZTS->isEnabled());
        EXPECT_FALSE(card->NameEdit->isEnabled());
        EXPECT_FALSE(card->AddressBtn->isEnabled());
        EXPECT_EQ(others(card), full);
    }
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_ComApp'"));
    LoadAccRules();
    TEL_ComAppDatForm *card = Open();
    EXPECT_TRUE(card->RZTS->isEnabled());
    EXPECT_TRUE(card->MainPage->isEnabled());
    EXPECT_TRUE(card->NameEdit->isEnabled());
}

// The printout: the title, the fields and the "РЗиА" band in the grid's order.
TEST_F(SwitchgearCard, PrintoutHasTheRelayBandInTheShownOrder)
{
    QTemporaryDir dir;
    TEL_ComAppDatForm *card = Open();
    card->RZVST->SortTree(0, Qt::DescendingOrder);
    auto rs = card->Report();
    const std::optional<QString> text = PdfText(*rs, dir.filePath(QStringLiteral("comapp.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString t = text->simplified();
    EXPECT_TRUE(t.contains(QStringLiteral("Паспортные данные коммутационного аппарата"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("РЛНД-10"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Заземляющие ножи: Есть, с ручным приводом"))) << t.toStdString();
    const int to = t.indexOf(QStringLiteral("ТО %1").arg(QLocale().toString(1500.0, 'g', 15)).simplified()), mtz = t.indexOf(QStringLiteral("МТЗ 600"));
    EXPECT_GE(to, 0) << t.toStdString();
    EXPECT_GT(mtz, to) << t.toStdString();
}

} // namespace
