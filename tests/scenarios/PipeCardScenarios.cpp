// The heating pipe's card as a user meets it: opened from "Инфо" by a click on a pipe, its lines,
// material, length from the schematic, the heat-loss page with its calculation for the active
// boiler house, the local-resistance calculator and the accidents list, saved; the viewer's
// card read only.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "TypeText.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/pipe/PipeDat.h"
#include "cards/pipe/SKMSCalc.h"
#include "cards/pipe/UchDam.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using Scenario = TScenario;

// A point on the pipe's line, on the screen.
QPoint OnPipe(const TScenario &S, TSchemObject *Pipe)
{
    // The cast is unchecked, so the object passed must really be a TPolyPixObject; the tests here
    // take it from the obTruba list. The point comes from the centre line because the centre of a
    // bent pipe's frame can lie off the pipe, where a click would miss it.
    const TRealPoint p = static_cast<TPolyPixObject *>(Pipe)->GetCenterLine();
    return S.ScreenOf(p.X, p.Y);
}

// Chooses the combo's item with that text by keys, as a user does.
bool PipeCardChoose(QComboBox *Box, const QString &Text)
{
    Box->setFocus();
    // The text is looked up before a key is sent, so a missing item returns false and leaves the
    // box's choice as it was.
    const int target = Box->findText(Text);
    if (target < 0)
        return false;
    // Home makes the starting row known whatever was chosen before, so the number of Down presses
    // equals the item's index: for index 2 the box goes to 0, then 1, then 2. The box passes
    // through the items between, and its change handlers run for those too.
    QTest::keyClick(Box, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(Box, Qt::Key_Down);
    // Compared and not assumed: a disabled box ignores the keys, Down skips disabled items, and a
    // change handler may move the choice.
    return Box->currentIndex() == target;
}

// Finds the page by its caption, so the tests don't depend on the order of the tabs. A caption
// that no tab has leaves the current page in place without a report, and the steps after it then
// work on whatever page is shown.
void ShowPipeCardPage(TPipeDatForm *Card, const QString &Caption)
{
    for (int i = 0; i < Card->PageControl->count(); ++i)
        if (Card->PageControl->tabText(i) == Caption)
            Card->PageControl->setCurrentIndex(i);
}

// Lets a separate Python script compute the section's losses straight from the database file, as a
// second opinion on the program's figures. The callers read the arrays "calc" and "norm" from the
// result. A script that can't be run, ends with an error or prints no valid JSON gives an empty
// object, so callers must check isEmpty before indexing.
QJsonObject PythonLosses(TScenario &S, int Pipe, double Tn)
{
    // Seventeen significant digits carry a double through text without loss, so the script gets
    // exactly the Tn it was called with.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/pipecard/section_losses.py"), S.Server().DatabasePath(),
                                         QStringLiteral("1"), QString::number(Pipe), QString::number(Tn, 'g', 17)});
    if (!py || py->ExitCode != 0)
        return {};
    // Malformed output yields a null document, whose object is empty: the same answer as for a
    // failed run.
    return QJsonDocument::fromJson(py->Out.toUtf8()).object();
}

} // namespace

TEST_F(Scenario, EditAHeatingPipesCardComputeItsLossesAndSaveIt)
{
    // Skipped before the database is touched, since the expected losses come from the script and
    // can't be checked without it.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // The lowest id makes the choice of pipe repeatable. With no such row toInt gives 0, and the
    // lookup in the obTruba list is then expected to fail at its assertion.
    const int pipeId = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    // The return line of the section starts unticked, its lengths unlike the drawing's.
    Server().Exec(QStringLiteral("UPDATE UchInfo SET IsPipeO = 0 WHERE IdObject = 1 AND Id = ?"), {pipeId});
    // Both lengths get a known start of 10, so finding the drawing's length in both edits later
    // shows that the recalculation filled them. The updates stand before the login, so the session
    // starts with these values.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET DlinaP = 10, DlinaO = 10 WHERE IdObject = 1 AND Id = ?"), {pipeId});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.RasPoteri.SetTemp = true;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    Click(OnPipe(*this, pipe));
    // The pointer is null both when no window has this caption and when the window is of another
    // class; the assertion below then prints the messages collected so far.
    auto *card = dynamic_cast<TPipeDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Трубопровод")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->Id(), pipeId);
    EXPECT_FALSE(card->Nodes->NuselEdit->text().isEmpty());
    // isHidden tells whether the panel itself was hidden. isVisible would also be false merely
    // because its tab page is not the current one.
    EXPECT_TRUE(card->ObrPanel->isHidden());
    // The stored losses as the page shows them.
    EXPECT_EQ(card->PageControl->tabText(1), QStringLiteral("Тепловые потери"));

    // "Обратный" ticked: its column shows; a material chosen refills its diameters.
    QTest::mouseClick(card->IsObrCB, Qt::LeftButton);
    EXPECT_FALSE(card->ObrPanel->isHidden());
    ASSERT_TRUE(PipeCardChoose(card->TipMaterOCB, QStringLiteral("Чугун")));
    // An assertion, because the next choice takes the text of item 1, which would be empty in a
    // shorter list.
    ASSERT_EQ(card->DiamOCBox->count(), 2);
    // Formatted through QLocale as the edit's text is expected to be, so the check holds for
    // either decimal separator.
    EXPECT_EQ(card->SherOEdit->text(), QLocale().toString(1.0));
    ASSERT_TRUE(PipeCardChoose(card->DiamOCBox, card->DiamOCBox->itemText(1)));
    // A length typed, then "Со схемы" with "Да".
    card->DlinaPDBEdit->setFocus();
    // The selection makes the typed number replace the old one; without it the digits would be
    // added to the text already there.
    card->DlinaPDBEdit->selectAll();
    QTest::keyClicks(card->DlinaPDBEdit, QStringLiteral("150,5"));
    {
        // The driver is set up before the event that opens the menu, so it is already in place
        // when the menu appears; Wait comes after the event.
        TMenuDriver menu(QStringLiteral("Со схемы"));
        // The context menu event is sent directly, because a right click simulated by QTest on a
        // widget delivers mouse events alone.
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), card->DlinaPDBEdit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(card->DlinaPDBEdit, &right);
        menu.Wait();
    }
    // value() gives an empty string for an index out of range, so with no question asked this
    // check fails instead of reading past the list.
    EXPECT_EQ(questions.value(questions.size() - 1), QStringLiteral("Пересчет длины трубопровода. Продолжить?"));
    // The length is taken from the drawn object and rounded to one decimal, the form the edits
    // show. One command on the supply's edit is expected to fill both, replacing the typed 150,5
    // and the stored 10.
    const QString geo = QLocale().toString(static_cast<TPolyPixObject *>(pipe)->GetDlina(), 'f', 1);
    EXPECT_EQ(card->DlinaPDBEdit->text(), geo);
    EXPECT_EQ(card->DlinaODBEdit->text(), geo);

    // The heat-loss page: channel-less laying with its values, an insulation.
    ShowPipeCardPage(card, QStringLiteral("Тепловые потери"));
    ASSERT_TRUE(PipeCardChoose(card->ProkladkaCB, QStringLiteral("Бесканальный")));
    // Index 3 of the pages belongs to this laying, and the same 3 is expected in ProklType after
    // saving.
    EXPECT_EQ(card->ProkladkaPC->currentIndex(), 3);
    // Typed with a decimal comma; the database is later expected to hold the numbers 1.3 and 0.4.
    for (auto [edit, text] : {std::pair{card->GlubinaEdit, QStringLiteral("1,3")}, std::pair{card->RastEdit, QStringLiteral("0,4")}}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    ASSERT_TRUE(PipeCardChoose(card->P_IsolTypeCBox, QStringLiteral("Пенополиуретан")));

    // Without an active source "Расчет" only says so; the boiler house activated from its menu.
    MainServices.SetActiveIstok(nullptr, obNil);
    // Cleared so that the comparison with the whole list sees this click's messages and nothing
    // older.
    messages.clear();
    QTest::mouseClick(card->RaschetTPBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет активного источника теплоснабжения!")});
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    {
        TMenuDriver menu(QStringLiteral("Активировать"));
        const TRealPoint c = kotel->FrameRect().Center();
        Click(ScreenOf(c.X, c.Y), Qt::RightButton);
        menu.Wait();
        // Seen tells whether the item was met in the menu; on failure the items that were there
        // are printed.
        EXPECT_TRUE(menu.Seen) << menu.Items.join(QLatin1Char('|')).toStdString();
    }
    Idle(50);
    // The calculation needs the active source, so the test stops here if the menu did not set it.
    ASSERT_EQ(ObjectsManadger->ActiveIstok.Id, kotel->Id());
    messages.clear();
    QTest::mouseClick(card->RaschetTPBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The card shows what python3 computes from the stored rows.
    const QJsonObject before = PythonLosses(*this, pipeId, TempRezhim.Tn);
    // Checked before indexing, since an empty result would give zeros from calc[0] and norm[0] and
    // hide that the script failed.
    ASSERT_FALSE(before.isEmpty());
    const QJsonArray calc = before["calc"].toArray(), norm = before["norm"].toArray();
    // asprintf writes a decimal point in every locale, so these fields are expected with a point,
    // unlike the lengths above. The second figure is multiplied first and rounded after: a loss of
    // 2 must show as "2.0000" and "2.3260".
    EXPECT_EQ(card->PoteriPK->text(), QString::asprintf("%.4f", calc[0].toDouble()));
    EXPECT_EQ(card->PoteriPW->text(), QString::asprintf("%.4f", calc[0].toDouble() * 1.163));
    EXPECT_EQ(card->NormPoteriPEdit->text(), QString::asprintf("%.2f", norm[0].toDouble()));

    // "СКМС" by the calculator: two valves and a tee.
    {
        // A modal dialog holds up the double click until it closes, so the driver with its handler
        // must exist beforehand. A window of another class is closed at once, which lets the click
        // return and the later checks fail instead of the test hanging.
        ModalDriver driver([](QWidget *w) {
            auto *calc = dynamic_cast<TSKMSCalcForm *>(w);
            if (!calc) {
                w->close();
                return;
            }
            for (TSKMSRow &r : calc->Rows) {
                // Rows are recognised by caption, not by position. Two valves and one tee are
                // entered and the other rows keep their values.
                const char *count = r.CaptionEdit->text() == QStringLiteral("Задвижка") ? "2"
                                    : r.CaptionEdit->text() == QStringLiteral("Тройник на проход") ? "1" : nullptr;
                if (!count)
                    continue;
                r.ValueEdit->setFocus();
                r.ValueEdit->selectAll();
                QTest::keyClicks(r.ValueEdit, QString::fromLatin1(count));
            }
            QTest::mouseClick(calc->OkBtn, Qt::LeftButton);
        });
        // The losses page is still in front; the edit that opens the calculator is on this one, so
        // it has to be shown before the double click.
        ShowPipeCardPage(card, QStringLiteral("Параметры"));
        QTest::mouseDClick(card->DBEdit8, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    EXPECT_EQ(card->DBEdit8->text(), QLocale().toString(2.2));

    // "Аварии": three records, the unfinished one light red; exported and printed.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("Аварии.xlsx"));
    // The file question is a global hook, replaced by a lambda that refers to this test's locals,
    // so it must be put back before they go. Until that is done use EXPECT here, not ASSERT: a
    // failed ASSERT returns at once and would leave the hook pointing at dead variables.
    const auto savedAsk = AskExcelFileName;
    AskExcelFileName = [&](QWidget *, const QString &) { return xlsx; };
    QStringList header;
    // Stays -1 if the accidents window never reaches the handler, so the check for three records
    // fails then too.
    int rows = -1;
    bool addEnabled = true;
    {
        ModalDriver driver([&](QWidget *w) {
            auto *dam = dynamic_cast<TUchDamForm *>(w);
            if (!dam) {
                w->close();
                return;
            }
            rows = dam->UchDamVST->TopCount();
            addEnabled = dam->AddBtn->isEnabled();
            // The captions are collected while the window lives, for comparison with the first row
            // of the exported sheet.
            for (int c = 0; c < dam->UchDamVST->ColumnCount(); ++c)
                header << dam->UchDamVST->Column(c).Caption;
            QTest::mouseClick(dam->ExcelBtn, Qt::LeftButton);
            dam->close();
        });
        QTest::mouseClick(card->DamBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    AskExcelFileName = savedAsk;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(addEnabled); // the record editors are installed
    ASSERT_TRUE(QFile::exists(xlsx));
    // The sheet is read back by openpyxl, not by the program's own code. The cells of row 1 are
    // joined with tabs just as the captions are, and trimmed() drops the line end that print adds.
    // Without openpyxl the script exits with an error and the assertion below shows its text.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                                              "print('\\t'.join(str(c.value) for c in ws[1]))"),
                                         xlsx});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python3");
    EXPECT_EQ(py->Out.trimmed(), header.join(QLatin1Char('\t')));

    // The printout: its PDF holds the title and the section's nodes.
    const QString pdf = dir.filePath(QStringLiteral("Трубопровод.pdf"));
    // Another global hook with a lambda over locals: the same rule holds, no ASSERT until it is
    // restored.
    const TExportFileDialog savedDialog = ExportFileDialog;
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    {
        ModalDriver driver([](QWidget *w) {
            auto *f = qobject_cast<TReportPreviewForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            auto *bar = f->findChild<QToolBar *>();
            // The click goes to the button the toolbar made for the action, so it also needs the
            // button to be shown and enabled, which triggering the action directly would not show.
            QTest::mouseClick(bar->widgetForAction(f->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
            f->close();
        });
        QTest::mouseClick(card->PrintBtn, Qt::LeftButton);
        // The class name of the window the driver met proves that the preview opened, and not some
        // message.
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm"));
    }
    ExportFileDialog = savedDialog;
    ASSERT_TRUE(QFile::exists(pdf));
    // Where pdftotext can't be run the text checks are left out and the file's existence alone is
    // tested. The printing comes before "Готово", so the laying looked for is the one chosen on
    // the card.
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})) {
        EXPECT_TRUE(text->Out.contains(QStringLiteral("Паспортные данные трубопровода"))) << text->Out.toStdString();
        EXPECT_TRUE(text->Out.contains(card->Nodes->NuselEdit->text())) << text->Out.toStdString();
        EXPECT_TRUE(text->Out.contains(QStringLiteral("Бесканальный"))) << text->Out.toStdString();
    }

    // "Готово": the changed columns stored, the norms recomputed.
    messages.clear();
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // No card is left open after a successful save, so the card pointer is not used from here on.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // Each query passed in must have exactly one placeholder, which gets the pipe's id.
    auto stored = [&](const char *sql) { return Server().Scalar(QString::fromUtf8(sql), {pipeId}); };
    EXPECT_EQ(stored("SELECT IsPipeO FROM UchInfo WHERE IdObject = 1 AND Id = ?").toInt(), 1);
    // 103 and 100 are the table id and the diameter behind the second item of the cast-iron list
    // chosen above.
    EXPECT_EQ(stored("SELECT IdDiamTabO FROM UchInfo WHERE IdObject = 1 AND Id = ?").toInt(), 103);
    EXPECT_EQ(stored("SELECT DiamO FROM UchInfo WHERE IdObject = 1 AND Id = ?").toInt(), 100);
    EXPECT_EQ(stored("SELECT ProklType FROM UchInfo WHERE IdObject = 1 AND Id = ?").toInt(), 3);
    EXPECT_DOUBLE_EQ(stored("SELECT Glubina FROM Uchastki WHERE IdObject = 1 AND Id = ?").toDouble(), 1.3);
    EXPECT_DOUBLE_EQ(stored("SELECT Rasstoyanie FROM Uchastki WHERE IdObject = 1 AND Id = ?").toDouble(), 0.4);
    // The channel's values stay as stored.
    EXPECT_DOUBLE_EQ(stored("SELECT Visota FROM Uchastki WHERE IdObject = 1 AND Id = ?").toDouble(), 0.6);
    EXPECT_EQ(stored("SELECT P_TipIzol FROM UchPoteri WHERE IdObject = 1 AND Id = ?").toInt(), 2);
    EXPECT_DOUBLE_EQ(stored("SELECT SoprP FROM Uchastki WHERE IdObject = 1 AND Id = ?").toDouble(), 2.2);
    // The counts are stored as "number=count" pairs beside the total of 2.2: the 2 is the pair of
    // valves, the 1 is the tee.
    EXPECT_EQ(stored("SELECT SKMS_P FROM Uchastki WHERE IdObject = 1 AND Id = ?").toString(), QStringLiteral("1=2, 3=1"));
    // Rounded to one decimal like the edit's text, since the stored number may carry more digits.
    EXPECT_EQ(QLocale().toString(stored("SELECT DlinaP FROM Uchastki WHERE IdObject = 1 AND Id = ?").toDouble(), 'f', 1), geo);
    // Untouched fields stay as they were.
    EXPECT_TRUE(stored("SELECT TipReg FROM Uchastki WHERE IdObject = 1 AND Id = ?").isNull());
    // Run again because saving changed the rows the script reads. The Tn given is 0 here, and
    // "norm" is the one part of this result that is compared.
    const QJsonObject after = PythonLosses(*this, pipeId, 0);
    ASSERT_FALSE(after.isEmpty());
    // The tolerance allows for rounding differences between two separate floating-point
    // calculations.
    EXPECT_NEAR(stored("SELECT NormTeploPoteriP FROM UchPoteri WHERE IdObject = 1 AND Id = ?").toDouble(),
                after["norm"].toArray()[0].toDouble(), 1e-9);
}

// The refusal has to leave everything for a correction: the card open, the text as typed, the
// focus in the faulty field and the old value in the database.
TEST_F(Scenario, ALayingValueThatIsNoNumberIsRefusedWithTheInputKept)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    const int pipeId = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    Click(OnPipe(*this, pipe));
    auto *card = dynamic_cast<TPipeDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Трубопровод")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ShowPipeCardPage(card, QStringLiteral("Тепловые потери"));
    card->VisotaEdit->setFocus();
    card->VisotaEdit->selectAll();
    // Made of characters that can occur in a number, yet no number as a whole.
    QTest::keyClicks(card->VisotaEdit, QStringLiteral("1-2"));
    messages.clear();
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(messages.value(0), QStringLiteral("Неверное значение параметра прокладки!"));
    // One card still open shows that the refusal stopped the closing as well as the saving.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 1);
    EXPECT_EQ(card->VisotaEdit->text(), QStringLiteral("1-2"));
    EXPECT_TRUE(card->VisotaEdit->hasFocus());
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Visota FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipeId}).toDouble(), 0.6);
    // Closed by the window itself and not by "Готово", which would be refused again with this
    // input.
    card->close();
}

// No ribbon button is pressed here: for the viewer a plain click on the pipe is expected to open
// the card. "Готово" must then close it without a message, although nothing could be edited.
TEST_F(Scenario, TheViewerSeesAPipesCardReadOnly)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    const int pipeId = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(pipeId);
    ASSERT_NE(pipe, nullptr);
    Click(OnPipe(*this, pipe));
    auto *card = dynamic_cast<TPipeDatForm *>(WindowCaptioned(QStringLiteral("Паспорт: Трубопровод")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(card->DlinaPDBEdit->isReadOnly());
    EXPECT_FALSE(card->TipMaterPCB->isEnabled());
    EXPECT_FALSE(card->Nodes->ChangeUselNamesBtn->isEnabled());
    // Index 1 is the heat-loss page, as the editing scenario checks by its caption; the viewer is
    // expected not to see it at all.
    EXPECT_FALSE(card->PageControl->isTabVisible(1));
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
