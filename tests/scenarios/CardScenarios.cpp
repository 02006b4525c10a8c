// Data cards as a user meets them: a chamber's card from "Инфо" with its needs-checking mark and
// a document, a consumer's user parameters and the card's printout, the viewer's read-only card.
#include "ScenarioKit.h"
#include "ExternalTool.h"
#include "TypeText.h"
#include "cards/common/CommonElemCard.h"
#include "cards/common/DocPictures.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/NewPassImageForm.h"
#include "cards/common/PassImagesFrame.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// The loaded element of a type with that caption.
TSchemObject *ElemCaptioned(TObjType Type, const QString &Caption)
{
    // A null array ends the loop before its first pass, so the caller gets null just as when no
    // caption matches. When several elements share the caption, the first in the array's order is
    // taken.
    TSchemObjectsArr *arr = ObjectsManadger->Objects(Type);
    for (int i = 0; arr && i < arr->Count(); ++i)
        if ((*arr)[i]->Caption() == Caption)
            return (*arr)[i];
    return nullptr;
}

// The open common card with that caption.
TElemCardForm *CardCaptioned(const TScenario &S, const QString &Caption)
{
    // The cast turns a window of another class into null, so a caller has one pointer to test
    // before using the card.
    return dynamic_cast<TElemCardForm *>(S.WindowCaptioned(Caption));
}

// Turns to the page by its tab's text, setting the index directly instead of clicking the tab. A
// caption that matches no tab leaves the current page as it was and reports nothing.
void ShowCardPage(TElemCardForm *Card, const QString &Caption)
{
    QTabWidget *tabs = Card->PageControl;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == Caption)
            tabs->setCurrentIndex(i);
}

// A double click on a cell of a grid, as the mouse gives it.
void DoubleClickCell(TTreeGrid *Grid, TTreeNode *Node, int Column)
{
    // Scrolling comes before the rectangle is taken: CellRect gives the place the cell has at that
    // moment, and a mouse event at a place measured earlier would land on another row.
    Grid->scrollTo(Grid->IndexOf(Node, Column));
    const QPoint at = Grid->CellRect(Node, Column).center();
    // Both events go to the viewport, which is where a scrolling view takes its mouse input, and
    // to the same point, so the double click falls on a cell that has already been clicked.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
}

// Finds a row by the text of either of its first two columns, the first match in the order of
// Nodes() winning. In the parameters grid column 1 is the value, so a value equal to the sought
// caption would match as well.
TTreeNode *CardGridRow(TTreeGrid *Grid, const QString &Caption)
{
    for (TTreeNode *n : Grid->Nodes())
        if (Grid->Text(n, 0) == Caption || Grid->Text(n, 1) == Caption)
            return n;
    return nullptr;
}

} // namespace

// The card is opened three times: to take the demo's mark off, to set it again with a note and a
// picture, and to see what was kept. After each of the first two closings the database is asked
// too, so a value that lives only in the form would not pass.
TEST_F(Scenario, MarkAChamberForCheckingAndAddADocumentInItsCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The demo user's clicks on the schematic below count on "Инфо" having been chosen. The
    // viewer's scenario opens the same card without this step.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    TSchemObject *tk3 = ElemCaptioned(obTKam, QStringLiteral("ТК-3"));
    ASSERT_NE(tk3, nullptr);
    // The queries below find the chamber's rows by this id, bound as a parameter.
    const int id = tk3->Id();
    Click(ScreenOf(tk3));
    TElemCardForm *card = CardCaptioned(*this, QStringLiteral("Паспорт: Камера"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("ТК-3"));
    // The demo's mark and note.
    EXPECT_TRUE(card->NeedCheckCB->isChecked());
    EXPECT_FALSE(card->CheckInfoMemo()->toPlainText().isEmpty());
    // A second click brings the same card forward.
    Click(ScreenOf(tk3));
    // Still one card after two clicks: a second form for the same chamber would make the count 2.
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 1);
    // The mark removed, "Готово".
    QTest::mouseClick(card->NeedCheckCB, Qt::LeftButton);
    // The card closes here, so the pointer is not used again until CardCaptioned gives a fresh
    // one. Idle lets the pending events run before the count of open cards is read.
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    // Taking the mark off removes the chamber's row from PassUtoch; a row left with an empty note
    // would still be counted.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);

    // Again: marked with a note, a photograph added on "Документация".
    Click(ScreenOf(tk3));
    card = CardCaptioned(*this, QStringLiteral("Паспорт: Камера"));
    ASSERT_NE(card, nullptr);
    // This also guards the next step: a click toggles the box, so on a box still ticked it would
    // take the mark off instead of setting it.
    EXPECT_FALSE(card->NeedCheckCB->isChecked());
    QTest::mouseClick(card->NeedCheckCB, Qt::LeftButton);
    card->CheckInfoMemo()->setFocus();
    TypeText(card->CheckInfoMemo(), QStringLiteral("Проверить люк"));
    ShowCardPage(card, QStringLiteral("Документация"));
    // The directory and the file in it last until the end of the test, when QTemporaryDir deletes
    // them, so the path stays good for the whole time the dialog needs it.
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("люк.jpg"));
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(QColor(200, 40, 40));
    ASSERT_TRUE(photo.save(jpeg, "JPG"));
    // The expected value is the file's bytes read back from the disk, not the picture's pixels.
    // JPEG loses detail, so a picture decoded and encoded again on its way to the database would
    // differ from them.
    QByteArray jpegBytes;
    {
        // The inner block closes the file before the dialog comes to open it.
        QFile f(jpeg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jpegBytes = f.readAll();
    }
    const auto savedChoose = ChooseFile;
    ChooseFile = [&](QWidget *, const QString &, const QString &, bool) { return jpeg; };
    {
        // The driver has to exist before the button is clicked: the click does not return while
        // the modal window is up, so the window can be worked only from this callback. A window of
        // another class is closed, or the click would go on waiting for it.
        ModalDriver driver([](QWidget *w) {
            auto *d = dynamic_cast<TNewPassImageForm *>(w);
            if (!d) {
                w->close();
                return;
            }
            // The path comes from the replaced ChooseFile, so no file dialog waits for a user
            // here.
            QTest::mouseClick(d->OpenFileBtn, Qt::LeftButton);
            d->CaptionEdit->setFocus();
            TypeText(d->CaptionEdit, QStringLiteral("Люк"));
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(card->PassImagesFrame1->AddImgBtn, Qt::LeftButton);
        EXPECT_FALSE(driver.timedOut);
    }
    ChooseFile = savedChoose;
    EXPECT_NE(CardGridRow(card->PassImagesFrame1->ImagesVST, QStringLiteral("Люк")), nullptr);
    // Ctrl+Enter in the name field is the other way to finish the card; the checks below show that
    // it saves and closes as "Готово" does.
    QTest::keyClick(card->NameEdit, Qt::Key_Return, Qt::ControlModifier);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The server keeps the mark, its note and the file as it was.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT CheckInfo FROM PassUtoch WHERE IdObject = 1 AND Id = ?"), {id}).toString(),
              QStringLiteral("Проверить люк"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT FileData FROM PassImages WHERE IdObject = 1 AND IdElem = ?"), {id}).toByteArray(), jpegBytes);
    // The extension is kept with its leading dot, "люк.jpg" giving ".jpg".
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT PicExt FROM PassImages WHERE IdObject = 1 AND IdElem = ?"), {id}).toString(), QStringLiteral(".jpg"));

    // Reopened, the card shows them.
    Click(ScreenOf(tk3));
    card = CardCaptioned(*this, QStringLiteral("Паспорт: Камера"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->NeedCheckCB->isChecked());
    EXPECT_EQ(card->CheckInfoMemo()->toPlainText(), QStringLiteral("Проверить люк"));
    ShowCardPage(card, QStringLiteral("Документация"));
    EXPECT_NE(CardGridRow(card->PassImagesFrame1->ImagesVST, QStringLiteral("Люк")), nullptr);
    card->close();
}

// Three kinds of value are entered in the grid, the card is printed while still open, and only
// then is it accepted and the stored numbers compared. Reopening the card shows that each number
// is turned back into its text.
TEST_F(Scenario, FillAConsumersUserParametersAndPrintItsCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Инфо"), QStringLiteral("Опции")));
    // The consumer is picked by its smallest id in the database, then looked up among the loaded
    // objects, so the test depends on no caption.
    const int potrId = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    TSchemObject *potr = ObjectsManadger->Objects(obPotr)->Find(potrId);
    ASSERT_NE(potr, nullptr);
    Click(ScreenOf(potr));
    // The heat consumer's own card, on the common card's frame.
    auto *card = dynamic_cast<TElemCardForm *>(WindowCaptioned(QStringLiteral("Паспорт: Потребитель")));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ShowCardPage(card, QStringLiteral("Пользовательские"));
    TTreeGrid *grid = card->ElemDopParamsFrame1->ParamsVST;
    ASSERT_EQ(grid->TopCount(), 5);
    // A number typed with a point, a date picked, a list item chosen, each with Enter.
    TTreeNode *area = CardGridRow(grid, QStringLiteral("Площадь, м2"));
    TTreeNode *date = CardGridRow(grid, QStringLiteral("Дата обследования"));
    TTreeNode *category = CardGridRow(grid, QStringLiteral("Категория"));
    // CardGridRow gives null for a missing row, and the three nodes are used all through the edits
    // below, so they are checked together first.
    ASSERT_TRUE(area && date && category);
    DoubleClickCell(grid, area, 1);
    // The double click puts an editor into the grid, and it is found by its class. A QDateEdit has
    // a QLineEdit of its own inside, so a search for QLineEdit while the date is being edited
    // could find that one.
    auto *edit = grid->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // The stray "x" must not reach the value: after Enter the cell shows 12.5 in the locale's
    // form, "12,5" where the decimal sign is a comma.
    QTest::keyClicks(edit, QStringLiteral("12.5x"));
    QTest::keyClick(edit, Qt::Key_Return);
    Idle(20);
    EXPECT_EQ(grid->Text(area, 1), QLocale().toString(12.5));
    DoubleClickCell(grid, date, 1);
    auto *picker = grid->findChild<QDateEdit *>();
    ASSERT_NE(picker, nullptr);
    picker->setDate(QDate(2024, 5, 17));
    QTest::keyClick(picker, Qt::Key_Return);
    Idle(20);
    EXPECT_EQ(grid->Text(date, 1), QStringLiteral("17.05.2024"));
    DoubleClickCell(grid, category, 1);
    auto *combo = grid->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    // Index 2 counts from zero, so this is the third item; the same 2 is what the database is
    // expected to hold further down.
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    Idle(20);
    EXPECT_EQ(grid->Text(category, 1), QStringLiteral("Промышленный объект"));

    // Printed: the preview's PDF holds the name and a value.
    const QString name = card->NameEdit->text();
    // An empty name would make the search in the printout pass for any text, since every string
    // contains the empty one.
    ASSERT_FALSE(name.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Паспорт.pdf"));
    const TExportFileDialog savedDialog = ExportFileDialog;
    // Both arguments are ignored and the fixed path is returned, so the export writes where the
    // test can look. The function saved above is put back once the preview has closed.
    ExportFileDialog = [&](const QString &, const QString &) { return pdf; };
    {
        ModalDriver driver([](QWidget *w) {
            auto *f = qobject_cast<TReportPreviewForm *>(w);
            if (!f) {
                w->close();
                return;
            }
            auto *bar = f->findChild<QToolBar *>();
            // The toolbar's own button for the action is clicked, as a user would do it, instead
            // of triggering the action. The preview is closed afterwards, which lets the click on
            // PrintBtn return.
            QTest::mouseClick(bar->widgetForAction(f->Action(QStringLiteral("PDFbtn"))), Qt::LeftButton);
            f->close();
        });
        QTest::mouseClick(card->PrintBtn, Qt::LeftButton);
        EXPECT_EQ(driver.seen, QByteArray("TReportPreviewForm")) << messages.join(QLatin1Char('|')).toStdString();
    }
    ExportFileDialog = savedDialog;
    ASSERT_TRUE(QFile::exists(pdf));
    // The "-" sends the text to standard output. Without pdftotext there is no result and the two
    // text checks are skipped, while the existence of the PDF has been checked already.
    if (auto text = RunExternalToolFull(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})) {
        EXPECT_TRUE(text->Out.contains(name)) << text->Out.toStdString();
        EXPECT_TRUE(text->Out.contains(QStringLiteral("Промышленный объект"))) << text->Out.toStdString();
    }

    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Reads a parameter's stored value by its caption. The number, the date and the list item all
    // come from the same nValue column, hence one conversion to double for the three of them.
    auto stored = [&](const char *cap) {
        return Server().Scalar(QStringLiteral("SELECT v.nValue FROM DopParamsValues v JOIN DopParams p ON p.Id = v.IdParam "
                                              "WHERE v.IdObject = 1 AND v.Id = ? AND p.Cap = ?"),
                               {potrId, QString::fromUtf8(cap)})
            .toDouble();
    };
    EXPECT_EQ(stored("Площадь, м2"), 12.5);
    // A date is stored as the count of days from 30 December 1899: 17 May 2024 gives 45429.
    EXPECT_EQ(stored("Дата обследования"), double(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 17))));
    EXPECT_EQ(stored("Категория"), 2);
    // Reopened: the values shown.
    Click(ScreenOf(potr));
    card = dynamic_cast<TElemCardForm *>(WindowCaptioned(QStringLiteral("Паспорт: Потребитель")));
    ASSERT_NE(card, nullptr);
    ShowCardPage(card, QStringLiteral("Пользовательские"));
    grid = card->ElemDopParamsFrame1->ParamsVST;
    EXPECT_EQ(grid->Text(CardGridRow(grid, QStringLiteral("Дата обследования")), 1), QStringLiteral("17.05.2024"));
    EXPECT_EQ(grid->Text(CardGridRow(grid, QStringLiteral("Категория")), 1), QStringLiteral("Промышленный объект"));
    card->close();
}

// The card opens for the viewer with the same data but with its fields locked, and "Готово" only
// has to close it without a message.
TEST_F(Scenario, TheViewerReadsACardWithoutChangingIt)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk3 = ElemCaptioned(obTKam, QStringLiteral("ТК-3"));
    ASSERT_NE(tk3, nullptr);
    Click(ScreenOf(tk3));
    TElemCardForm *card = CardCaptioned(*this, QStringLiteral("Паспорт: Камера"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(card->NameEdit->isReadOnly());
    EXPECT_FALSE(card->NeedCheckCB->isEnabled());
    EXPECT_TRUE(card->NeedCheckCB->isChecked());
    ShowCardPage(card, QStringLiteral("Документация"));
    // isHidden tells whether the button itself was hidden. A check of isVisible would also answer
    // no for a button on a page that is not shown.
    EXPECT_TRUE(card->PassImagesFrame1->AddImgBtn->isHidden());
    EXPECT_TRUE(card->PassImagesFrame1->NewCatBtn->isHidden());
    QTest::mouseClick(card->OkBtn, Qt::LeftButton);
    Idle(50);
    EXPECT_EQ(ObjectsManadger->PassportsCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, AChamberDrawnWithPassportPressedOpensItsCard)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    // The ribbon button is a toggle, so it is clicked only when the option is off; a click with
    // the option already on would turn it off.
    if (!ParamSet.IsNewPassport)
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Паспорт"), QStringLiteral("Опции")));
    ASSERT_TRUE(ParamSet.IsNewPassport);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Узловые элементы"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Камера"), QStringLiteral("Узловые элементы")));
    // The count is taken before drawing and compared with one more afterwards, so the number of
    // chambers in the demo does not matter.
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    // The point is given from the middle of the drawing, 140 pixels to the left and 90 down, so it
    // follows the size of the window. The database is asked only after Enter has followed the
    // click.
    Click(Box()->rect().center() + QPoint(-140, 90));
    Key(Qt::Key_Return);
    Idle(50);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt(), before + 1)
        << messages.join(QLatin1Char('|')).toStdString();
    TElemCardForm *card = CardCaptioned(*this, QStringLiteral("Паспорт: Камера"));
    ASSERT_NE(card, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // One chamber was added, and the newest record is taken to have the largest id, so the card
    // that came up must belong to it and not to an older chamber.
    EXPECT_EQ(card->Id(), Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt());
    card->close();
}
