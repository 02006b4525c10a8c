// The line-style and fill-style windows driven offscreen against the stand-in server: the tile
// panel, the lists and the editors.
#include "../StylesTestKit.h"
#include "ModalDriver.h"
#include "../../server/ServerTestKit.h"
#include "shell/MainHooks.h"
#include "styles/forms/StylesInstall.h"
#include "styles/forms/ColorSwatch.h"
#include "styles/forms/ScrollFlowPanel.h"
#include "styles/forms/spr_FillStyles.h"
#include "styles/forms/spr_LineStyles.h"
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the style windows the way a user does and compares three places afterwards: the widgets,
// the style objects in LineStylesManadger and FillStylesManadger, and the database rows. The
// fixture loads both libraries before a test opens a form. A modal editor blocks the call that
// opens it, so a ModalDriver is created beforehand with the steps to perform inside the dialog.
// Dialogs for files, folders and colours are replaced by assigning ChooseFiles, ChooseFolder,
// ChooseBitmap or PickColor. A checksum of the database taken before an action shows whether a
// cancelled or refused edit stored anything.
struct StyleWindows : StylesServerTest
{
    // The base class has to set up the server first, since both libraries are loaded from it.
    void SetUp() override
    {
        StylesServerTest::SetUp();
        LineStylesManadger.Load();
        FillStylesManadger.Load();
    }
    // Shows the form without a modal loop, so the test keeps control and can call its handlers
    // directly. The caller owns the form, which is destroyed with the returned pointer.
    template <class TForm>
    std::unique_ptr<TForm> Open()
    {
        auto f = std::make_unique<TForm>();
        f->show();
        return f;
    }
    // Keeps the order of the tiles, so comparing the list checks their order as well as their
    // captions.
    static QStringList Captions(const TStylesListForm &f)
    {
        QStringList c;
        for (TStyleTileFrame *t : f.Tiles())
            c << t->CapLabel->text();
        return c;
    }
    // Returns the first match or nullptr. Captions may repeat, as they do after an import, and
    // then only the earlier tile is found.
    static TStyleTileFrame *Tile(const TStylesListForm &f, const QString &caption)
    {
        for (TStyleTileFrame *t : f.Tiles())
            if (t->CapLabel->text() == caption)
                return t;
        return nullptr;
    }
    // Types over the edit's text (keys for ASCII text, which the key filters see; other text as
    // the user's edit).
    static void Type(QLineEdit *e, const QString &text)
    {
        // With the old text selected, the first key or the insertion replaces it. An empty text
        // counts as ASCII and sends no keys, so it would leave the old text in place.
        e->selectAll();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(e, text);
            return;
        }
        e->insert(text);
        // Sent by hand with the final text, so that code reacting to the user's edits runs on this
        // path as well.
        emit e->textEdited(e->text());
    }
    QTemporaryDir dir;
};

// Has no parent at first; the panel adopts it in Add. The fixed size makes the tile positions
// predictable.
QWidget *Blank(int w, int h)
{
    auto *t = new QWidget;
    t->setFixedSize(w, h);
    return t;
}

} // namespace

// Needs neither a server nor styles, hence the plain TEST. Rows are 118 apart, one more than the
// tile height of 117.
TEST(ScrollFlowPanel, TilesFlowIntoRows)
{
    TScrollFlowPanel panel;
    panel.resize(500, 300);
    panel.show();
    QList<QWidget *> tiles;
    for (int i = 0; i < 6; ++i) {
        tiles << Blank(112, 117);
        panel.Add(tiles.last());
    }
    // Four tiles fit into a width of 500: the fourth ends at 336 + 112 = 448, and a fifth would
    // end at 560. Tiles 4 and 5 therefore begin the second row.
    const QList<QPoint> four{{0, 0}, {112, 0}, {224, 0}, {336, 0}, {0, 118}, {112, 118}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tiles[i]->pos(), four[i]) << i;

    // taken out, not freed: the rest move up
    panel.Delete(tiles[1]);
    EXPECT_EQ(tiles[1]->parent(), nullptr);
    // Tiles 0, 2, 3 and 4 now fill the first row, which leaves tile 5 alone at the start of the
    // second.
    EXPECT_EQ(tiles[2]->pos(), QPoint(112, 0));
    EXPECT_EQ(tiles[5]->pos(), QPoint(0, 118));
    QWidget stranger;
    // A widget that was never added is ignored, so the count stays at five.
    panel.Delete(&stranger);
    EXPECT_EQ(panel.Tiles().size(), 5);
    // The panel has let go of this tile, so the test must free it. The list still holds the old
    // pointer, and index 1 is not used from here on.
    delete tiles[1];

    // narrower: two in a row (the third would end at 336, not left of 297)
    panel.resize(300, 300);
    // The resize alone lays the tiles out again. With two to a row the order is 0 and 2, then 3
    // and 4, then 5 alone at 2 * 118 = 236.
    EXPECT_EQ(tiles[2]->pos(), QPoint(112, 0));
    EXPECT_EQ(tiles[3]->pos(), QPoint(0, 118));
    EXPECT_EQ(tiles[4]->pos(), QPoint(112, 118));
    EXPECT_EQ(tiles[5]->pos(), QPoint(0, 236));
    panel.Clear();
    EXPECT_TRUE(panel.Tiles().isEmpty());
}

TEST_F(StyleWindows, LineListShowsEveryStyleAndOneActiveTile)
{
    auto f = Open<TLineStylesForm>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Стили линий"));
    EXPECT_EQ(Captions(*f), (QStringList{QStringLiteral("Пунктир"), QStringLiteral("Штрихпунктир"), QStringLiteral("Теплотрасса")}));
    TStyleTileFrame *a = f->Tiles()[0], *b = f->Tiles()[1];
    EXPECT_EQ(a->objectName(), QStringLiteral("Frame_%1").arg(a->Id));
    EXPECT_EQ(f->GetActiveTile(), nullptr);
    // A click on the caption and a click on the picture both activate a tile. Activating the
    // second one switches the first off, so there is a single active tile.
    QTest::mouseClick(a->CapLabel, Qt::LeftButton);
    EXPECT_EQ(f->GetActiveTile(), a);
    QTest::mouseClick(b->PaintBox, Qt::LeftButton);
    EXPECT_EQ(f->GetActiveTile(), b);
    EXPECT_FALSE(a->Active());
    // A click on the tile that is already active switches it off.
    b->PreviewImageClick();
    EXPECT_EQ(f->GetActiveTile(), nullptr);

    // nothing active or ticked: edit, delete and export do nothing
    const QByteArray before = DbChecksum(srv);
    TUserTalk talk;
    int folders = 0;
    // Counts the calls, since an export with nothing ticked must give up before asking for a
    // folder.
    f->ChooseFolder = [&] { ++folders; return dir.path(); };
    // No ModalDriver is waiting here, so an editor opened by mistake would hold up the test.
    f->EditBtnClick();
    f->DelBtnClick();
    f->ExportBtnClick();
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_EQ(folders, 0);
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(f->Tiles().size(), 3);
}

// Takes one new style through adding, editing and cancelling, and checks after each step that the
// row, the tile and the library object agree.
TEST_F(StyleWindows, AddEditAndCancelChangeExactlyTheirRows)
{
    auto f = Open<TLineStylesForm>();
    const int rows = Count(QStringLiteral("LineStyles"));
    {
        // a new style: a layer with a dash of length 12
        ModalDriver drive([&](QWidget *w) {
            // The cast also checks that the window is the line editor. A failed ASSERT leaves only
            // this lambda, not the whole test.
            auto *e = qobject_cast<TEditLineStyleForm *>(w);
            ASSERT_NE(e, nullptr);
            // With no element there is nothing to set, so the empty page is shown. Adding a dash
            // selects it and brings up the page with its fields.
            EXPECT_EQ(e->ParamsPC->currentWidget(), e->NoneTS);
            Type(e->CaptionEdit, QStringLiteral("Новый пунктир"));
            e->DescriptMemo->setPlainText(QStringLiteral("для теста"));
            e->AddLayerBtn->click();
            e->AddDashBtn->click();
            EXPECT_EQ(e->ParamsPC->currentWidget(), e->DashTS);
            Type(e->Dash_Length_Edit, QStringLiteral("12"));
            e->OkBtn->click();
        });
        f->AddBtnClick();
        // Confirms that the editor really opened; had it not, the steps in the lambda would have
        // been passed over in silence.
        EXPECT_EQ(drive.seen, QByteArray("TEditLineStyleForm"));
    }
    ASSERT_EQ(Count(QStringLiteral("LineStyles")), rows + 1);
    const int id = Scalar(QStringLiteral("SELECT MAX(Id) FROM LineStyles")).toInt();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM LineStyles WHERE Id = ?"), {id}).toString(), QStringLiteral("Новый пунктир"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DopInfo FROM LineStyles WHERE Id = ?"), {id}).toString(), QStringLiteral("для теста"));
    const QJsonObject layers =
        QJsonDocument::fromJson(Scalar(QStringLiteral("SELECT Layers FROM LineStyles WHERE Id = ?"), {id}).toString().toUtf8()).object();
    // Goes down to the first element of the first layer, where the 12 typed into the dash length
    // field must have been stored.
    EXPECT_EQ(layers["l"].toArray()[0].toObject()["e"].toArray()[0].toObject()["l"].toInt(), 12);
    EXPECT_EQ(Captions(*f).size(), 4);
    ASSERT_NE(LineStylesManadger.GetById(id), nullptr);
    // Kept for comparison after the edit, which has to change this object in place.
    TLineStyle *inLibrary = LineStylesManadger.GetById(id);

    // editing the active tile: only that row changes
    const QByteArray others = srv.Scalar(QStringLiteral("SELECT group_concat(Caption || Layers) FROM LineStyles WHERE Id <> ?"), {id}).toByteArray();
    // Editing works on the active tile, so the new one is activated first. The string taken just
    // above joins captions and layers of the other rows, so a change to one of them would show in
    // a single comparison.
    Tile(*f, QStringLiteral("Новый пунктир"))->PreviewImageClick();
    {
        ModalDriver drive([&](QWidget *w) {
            auto *e = static_cast<TEditLineStyleForm *>(w);
            EXPECT_EQ(e->CaptionEdit->text(), QStringLiteral("Новый пунктир"));
            // Asserted because the first list item is read below. The saved layer and its dash
            // must both be back in the editor.
            ASSERT_EQ(e->LayersListBox->count(), 1);
            ASSERT_EQ(e->ElementsLB->count(), 1);
            EXPECT_EQ(e->ElementsLB->item(0)->text(), QStringLiteral("штрих"));
            EXPECT_EQ(e->Dash_Length_Edit->text(), QStringLiteral("12"));
            Type(e->CaptionEdit, QStringLiteral("Пунктир 2"));
            e->OkBtn->click();
        });
        f->EditBtnClick();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM LineStyles WHERE Id = ?"), {id}).toString(), QStringLiteral("Пунктир 2"));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Caption || Layers) FROM LineStyles WHERE Id <> ?"), {id}).toByteArray(), others);
    EXPECT_NE(Tile(*f, QStringLiteral("Пунктир 2")), nullptr);
    // The library still holds the same object and only its content is new, so pointers to a style
    // survive an edit.
    EXPECT_EQ(LineStylesManadger.GetById(id), inLibrary);
    EXPECT_EQ(inLibrary->Caption, QStringLiteral("Пунктир 2"));

    // Cancel stores nothing
    const QByteArray before = DbChecksum(srv);
    {
        ModalDriver drive([&](QWidget *w) {
            auto *e = static_cast<TEditLineStyleForm *>(w);
            Type(e->CaptionEdit, QStringLiteral("Не сохранять"));
            // A layer is added as well as the caption changed, because the editor must keep both
            // away from the library object until OK; caption and layer count are checked below.
            e->AddLayerBtn->click();
            e->CancelBtn->click();
        });
        f->EditBtnClick();
    }
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(inLibrary->Caption, QStringLiteral("Пунктир 2"));
    EXPECT_EQ(inLibrary->LayersCount(), 1);
}

// When the server refuses a save, the user must not lose what was typed: the editor stays open,
// one message appears, and the row and the tile keep the old caption.
TEST_F(StyleWindows, RefusedSaveKeepsTheEditorOpen)
{
    // Leaves the book readable but makes the server refuse updates, so the failure comes at saving
    // and not at opening the list.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Spravochnik_LineStyles'"));
    auto f = Open<TLineStylesForm>();
    f->Tiles()[0]->PreviewImageClick();
    const QByteArray before = DbChecksum(srv);
    TUserTalk msgs;
    int general = 0;
    // Counts reports from the shared dataset reporter, which must stay silent because the editor
    // shows its own box. The previous reporter is put back after the dialog.
    auto saved = std::exchange(TClientDataSet::ApplyErrorReporter, [&](const TClientDataSet &, int, const QStringList &) { ++general; });
    bool stillOpen = false;
    QString kept;
    {
        ModalDriver drive([&](QWidget *w) {
            auto *e = static_cast<TEditLineStyleForm *>(w);
            Type(e->CaptionEdit, QStringLiteral("Моя правка"));
            e->OkBtn->click();
            // Read while the dialog is still running, since the editor may be gone once
            // EditBtnClick returns. OK does not close it here, so Cancel is needed to end the
            // modal loop.
            stillOpen = e->isVisible();
            kept = e->CaptionEdit->text();
            e->CancelBtn->click();
        });
        f->EditBtnClick();
    }
    TClientDataSet::ApplyErrorReporter = saved;
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(kept, QStringLiteral("Моя правка"));
    EXPECT_EQ(msgs.Boxes, QStringList{QStringLiteral("Ошибка сохранения!")});
    EXPECT_EQ(general, 0);
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(f->Tiles()[0]->CapLabel->text(), QStringLiteral("Пунктир"));
}

TEST_F(StyleWindows, DeleteExportAndImport)
{
    auto f = Open<TLineStylesForm>();
    TStyleTileFrame *tile = Tile(*f, QStringLiteral("Штрихпунктир"));
    ASSERT_NE(tile, nullptr);
    // Copied now, because the tile is not to be relied on once its style has been deleted.
    const int id = tile->Id;
    tile->PreviewImageClick();
    {
        TUserTalk talk;
        // The first question is answered no and the second yes, so the count is still 3 after one
        // click and 2 after the next.
        talk.Answers = {false, true};
        f->DelBtnClick();
        EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление текущей записи. Продолжить?")});
        EXPECT_EQ(Count(QStringLiteral("LineStyles")), 3);
        f->DelBtnClick();
    }
    EXPECT_EQ(Count(QStringLiteral("LineStyles")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LineStyles WHERE Id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(Captions(*f), (QStringList{QStringLiteral("Пунктир"), QStringLiteral("Теплотрасса")}));
    EXPECT_EQ(LineStylesManadger.GetById(id), nullptr);

    // the two ticked tiles go to files in the chosen folder
    for (TStyleTileFrame *t : f->Tiles())
        t->IsCheckCB->setChecked(true);
    f->ChooseFolder = [&] { return dir.path(); };
    f->ExportBtnClick();
    // Sorted by name, so the comparison does not depend on the order in which the files were
    // written.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.vll")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Пунктир.vll"), QStringLiteral("Теплотрасса.vll")}));

    // imported back: two new rows with the same content and new ids, and the tiles read again
    QStringList paths;
    // Both exported files and a fixture are imported in one go: 2 rows and 3 files make 5.
    for (const QString &file : files)
        paths << dir.filePath(file);
    paths << QStringLiteral(VELMOR_FIXTURES "/styles/text16.vll");
    f->ChooseFiles = [&] { return paths; };
    f->ImportBtnClick();
    EXPECT_EQ(Count(QStringLiteral("LineStyles")), 5);
    // Imported styles follow the existing ones in the order of the paths. An equal caption
    // replaces nothing, so two names appear twice.
    EXPECT_EQ(Captions(*f), (QStringList{QStringLiteral("Пунктир"), QStringLiteral("Теплотрасса"), QStringLiteral("Пунктир"),
                                         QStringLiteral("Теплотрасса"), QStringLiteral("Текст «Т»")}));
    // Reads the layers of the first row named "Пунктир" in the given id order: ASC finds the
    // original, DESC its imported copy. Parsed objects are compared, so spacing and key order play
    // no part.
    auto layers = [&](const char *order) {
        return QJsonDocument::fromJson(
                   srv.Scalar(QStringLiteral("SELECT Layers FROM LineStyles WHERE Caption = 'Пунктир' ORDER BY Id %1").arg(QLatin1String(order)))
                       .toString()
                       .toUtf8())
            .object();
    };
    EXPECT_EQ(layers("DESC"), layers("ASC")); // the same content
    // Needed because two unreadable values would both parse to empty objects and pass as equal.
    EXPECT_FALSE(layers("ASC").isEmpty());
    EXPECT_EQ(LineStylesManadger.Styles.size(), 5u);
}

// A file that cannot be read as a fill style must be named in one message and leave both the table
// and the library as they were.
TEST_F(StyleWindows, ImportOfABadFileSaysWhichAndStoresNothing)
{
    auto f = Open<TFillStylesForm>();
    const QString bad = dir.filePath(QStringLiteral("плохой.vlf"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given explicitly, because without it the array would end at the first zero
    // byte and hold one byte instead of four.
    file.write(QByteArray("\x02\x00\x00\x00", 4));
    file.close();
    TUserTalk msgs;
    const QByteArray before = DbChecksum(srv);
    f->ChooseFiles = [&] { return QStringList{bad}; };
    f->ImportBtnClick();
    ASSERT_EQ(msgs.Boxes.size(), 1);
    EXPECT_TRUE(msgs.Boxes[0].contains(QStringLiteral("плохой.vlf"))) << msgs.Boxes[0].toStdString();
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_EQ(FillStylesManadger.Styles.size(), 2u);
}

// Uses an editor that is neither opened from a list nor saved, and checks after each input that
// the element or layer behind the field has followed.
TEST_F(StyleWindows, LineEditorFieldsAndKeys)
{
    TEditLineStyleForm e;
    e.show();
    e.AddLayerBtn->click();
    e.AddDashBtn->click();
    auto *dash = static_cast<TDashStyleElement *>(e.CurrentElement());
    ASSERT_NE(dash, nullptr);
    // a letter is refused at the key
    Type(e.Dash_Length_Edit, QStringLiteral("1a5"));
    // The filter drops the letter and lets the digits through, so 1a5 becomes 15 in the field and
    // in the dash.
    EXPECT_EQ(e.Dash_Length_Edit->text(), QStringLiteral("15"));
    EXPECT_EQ(dash->length, 15);
    // text that does not convert leaves the field as it was
    e.Dash_Length_Edit->setText(QStringLiteral("12a"));
    // setText goes past the key filter and does not send textEdited, so the signal is sent by hand
    // to bring 12a to the handler. The conversion fails and the length stays 15.
    emit e.Dash_Length_Edit->textEdited(QStringLiteral("12a"));
    EXPECT_EQ(dash->length, 15);
    Type(e.Dash_Y_Edit, QStringLiteral("-3"));
    EXPECT_EQ(dash->Y, -3);

    // colour: picked, ticked, unticked (the base colour again)
    e.PickColor = [](int &c) {
        // Replaces the colour dialog: the choice goes out through the reference, and true reports
        // that one was made.
        c = 0x00FF00;
        return true;
    };
    emit e.Dash_Color_Shape->MouseDown();
    EXPECT_EQ(dash->Color, -1); // not ticked: still the base colour
    // The colour picked while the box was off has been remembered. Ticking applies it to the dash,
    // and unticking puts -1 back.
    e.Dash_Color_CB->click();
    EXPECT_EQ(dash->Color, 0x00FF00);
    e.Dash_Color_CB->click();
    EXPECT_EQ(dash->Color, -1);

    // a stroke's angle with the user's decimal separator
    e.AddLineBtn->click();
    // The stroke was added after the dash, so it is row 1. Selecting it switches to the page for
    // strokes and makes it the current element, which the cast below relies on.
    e.ElementsLB->setCurrentRow(1);
    EXPECT_EQ(e.ParamsPC->currentWidget(), e.LineTS);
    auto *stroke = static_cast<TLineStyleElement *>(e.CurrentElement());
    Type(e.Line_Angle_Edit, QLocale().toString(45.5)); // "45,5" in the Russian locale
    // The angle is kept as typed and not worked back from the end point, since (7, -7) alone would
    // give 45.
    EXPECT_DOUBLE_EQ(stroke->Angle(), 45.5);
    EXPECT_EQ(stroke->Pix[1], (TPoint{7, -7}));
    Type(e.Line_Length_Edit, QStringLiteral("20"));
    // The end point follows from length and angle in whole pixels, with y pointing down: 20 * cos
    // 45.5° is 14.02 and 20 * sin 45.5° is 14.27, which gives (14, -14).
    EXPECT_EQ(stroke->Pix[1], (TPoint{14, -14}));

    // layers: a second one, its parameters, deleting the first
    e.AddLayerBtn->click();
    // Adding a layer leaves the first one selected, so row 1 has to be chosen before the new
    // layer's parameters can be edited.
    EXPECT_EQ(e.LayersListBox->currentRow(), 0);
    e.LayersListBox->setCurrentRow(1);
    EXPECT_EQ(e.ElementsLB->count(), 0);
    EXPECT_EQ(e.ParamsPC->currentWidget(), e.NoneTS);
    e.IsOneLineCB->click();
    Type(e.Layer_Width_Edit, QStringLiteral("3"));
    EXPECT_TRUE(e.LineStyle.Layers[1]->isLine);
    EXPECT_EQ(e.LineStyle.Layers[1]->width, 3);
    e.LayersListBox->setCurrentRow(0);
    e.DelLayer->click();
    ASSERT_EQ(e.LineStyle.LayersCount(), 1);
    EXPECT_EQ(e.LayersListBox->count(), 1);
    // The list is numbered afresh after a deletion, so the former second layer is now 0. Its
    // ticked box and width 3, checked below, show that the right layer was kept.
    EXPECT_EQ(e.LayersListBox->item(0)->text(), QStringLiteral("0"));
    e.LayersListBox->setCurrentRow(0);
    EXPECT_TRUE(e.IsOneLineCB->isChecked());
    EXPECT_EQ(e.Layer_Width_Edit->text(), QStringLiteral("3"));
    e.DelLayer->click();
    // With no layer left there is nothing to edit, so the whole parameter panel is hidden.
    EXPECT_FALSE(e.LayerParamsPanel->isVisible());
}

// Calls the OK handler directly on an editor that is not running modally, so its result and the id
// of the new row can still be read afterwards.
TEST_F(StyleWindows, NewStyleWithoutLayersStoresAnEmptyObject)
{
    TEditLineStyleForm e;
    e.show();
    Type(e.CaptionEdit, QStringLiteral("Пустой"));
    e.OkBtnClick();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    ASSERT_GT(e.Id, 0);
    // A style without layers is stored as {} and not as empty text, so the column still holds a
    // JSON object.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Layers FROM LineStyles WHERE Id = ?"), {e.Id}).toString(), QStringLiteral("{}"));
    ASSERT_NE(LineStylesManadger.GetById(e.Id), nullptr);
    EXPECT_EQ(LineStylesManadger.GetById(e.Id)->LayersCount(), 0);
}

TEST_F(StyleWindows, FillListEditAndCancel)
{
    auto f = Open<TFillStylesForm>();
    EXPECT_EQ(Captions(*f), (QStringList{QStringLiteral("Штриховка"), QStringLiteral("Кирпич")}));
    TStyleTileFrame *brick = Tile(*f, QStringLiteral("Кирпич"));
    brick->PreviewImageClick();
    const int id = brick->Id;
    TFillStyle *inLibrary = FillStylesManadger.GetById(id);
    const QByteArray before = DbChecksum(srv);
    {
        ModalDriver drive([&](QWidget *w) {
            auto *e = static_cast<TEditFillStyleForm *>(w);
            EXPECT_EQ(e->CaptionEdit->text(), QStringLiteral("Кирпич"));
            // Ticked and then cancelled: neither the row nor the style in the library may become
            // transparent.
            e->IsTransparentCB->click();
            e->CancelBtn->click();
        });
        f->EditBtnClick();
    }
    EXPECT_EQ(DbChecksum(srv), before);
    EXPECT_FALSE(inLibrary->IsTransp);

    const QString bmp = dir.filePath(QStringLiteral("p.bmp"));
    QImage pattern(4, 4, QImage::Format_RGB32);
    pattern.fill(Qt::blue);
    ASSERT_TRUE(pattern.save(bmp));
    {
        ModalDriver drive([&](QWidget *w) {
            auto *e = static_cast<TEditFillStyleForm *>(w);
            Type(e->CaptionEdit, QStringLiteral("Синий"));
            e->ChooseBitmap = [&] { return bmp; };
            e->FileBroseSB->click();
            e->PickColor = [](int &c) {
                // The same number must come back from TranspColor after the save.
                c = 0x0000FF;
                return true;
            };
            e->IsTransparentCB->click();
            emit e->Layer_Color_Shape->MouseDown();
            e->OkBtn->click();
        });
        f->EditBtnClick();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM FillStyles WHERE Id = ?"), {id}).toString(), QStringLiteral("Синий"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsTransparent FROM FillStyles WHERE Id = ?"), {id}).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TranspColor FROM FillStyles WHERE Id = ?"), {id}).toInt(), 0x0000FF);
    EXPECT_EQ(FillStylesManadger.GetById(id), inLibrary);
    EXPECT_TRUE(inLibrary->IsTransp);
    // The pattern is a single colour, so one pixel is enough to show that the library object has
    // the new picture.
    EXPECT_EQ(inLibrary->Image.pixel(0, 0), qRgb(0, 0, 255));
    // The new caption is found on the same widget as before, so an edit refreshes the tile and
    // keeps it in the list.
    EXPECT_EQ(Tile(*f, QStringLiteral("Синий")), brick);
}

TEST_F(StyleWindows, FillEditorPreviewAndBadPicture)
{
    TEditFillStyleForm e;
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    for (int x = 0; x < 8; ++x)
        pattern.setPixel(x, 0, qRgb(0, 0, 0));
    e.FillStyle.Image = pattern;
    e.show();
    // Each call renders the preview anew. With the 8-pixel pattern laid from the top edge, y = 25
    // falls on row 25 mod 8 = 1, just below the black row 0.
    auto probe = [&] { return e.PreviewPB->grab().toImage().pixel(20, 25); }; // a white (transparent) pixel of the picture
    EXPECT_EQ(probe(), qRgb(255, 255, 255));
    e.UseFonCB->click(); // the background applies to transparent styles alone
    EXPECT_EQ(probe(), qRgb(255, 255, 255));
    e.IsTransparentCB->click();
    // The background shows only with both boxes ticked: the background box alone gave white above,
    // and transparency alone gives white below.
    EXPECT_EQ(probe(), qRgb(0xBD, 0xD8, 0xF4));
    e.UseFonCB->click();
    EXPECT_EQ(probe(), qRgb(255, 255, 255));

    TUserTalk msgs;
    const QString bad = dir.filePath(QStringLiteral("не рисунок.bmp"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the two letters of a real bitmap but has no valid header after them, so the
    // picture has to be decoded before it is refused.
    file.write("BM not really");
    file.close();
    e.ChooseBitmap = [&] { return bad; };
    e.FileBroseSB->click();
    ASSERT_EQ(msgs.Boxes.size(), 1);
    EXPECT_TRUE(msgs.Boxes[0].contains(QStringLiteral("не рисунок.bmp")));
    // The failed choice leaves the previous picture in the editor.
    EXPECT_EQ(e.FillStyle.Image, pattern);
}

TEST_F(StyleWindows, ReferenceBookCommandsOpenTheListsAndRepaint)
{
    // The hooks are global, so the whole set is copied here and restored at the end to keep the
    // installed actions out of other tests.
    TMainHooks saved = MainHooks;
    int repaints = 0;
    InstallStyles([&] { ++repaints; });
    for (const char *action : {"acLineStyles", "acFillStyles"}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(MainHooks.Actions.contains(QString::fromLatin1(action)));
        // The command opens its list modally, so the driver closes the window as soon as it
        // appears; otherwise the call would not return.
        ModalDriver drive([](QWidget *w) { w->close(); });
        MainHooks.Actions[QString::fromLatin1(action)]();
        // The letter at index 2 tells the actions apart: L in acLineStyles, F in acFillStyles.
        EXPECT_EQ(drive.seen, QByteArray(action[2] == 'L' ? "TLineStylesForm" : "TFillStylesForm"));
    }
    // One repaint for each list that was closed, even though nothing was edited in either.
    EXPECT_EQ(repaints, 2);
    MainHooks = saved;
}
