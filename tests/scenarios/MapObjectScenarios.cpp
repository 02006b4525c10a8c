// Free texts and map objects in the editor: a text placed with "Надпись" -> "Новая", typed into
// with the caret shown, stored with Enter and deleted in the delete mode; the user parameters
// window opened from the ribbon; the text group's font, size, colour and style; element icons on
// the schematic.
#include "ScenarioKit.h"
#include "app/MainCForm.h"
#include "app/ribbon/EditorControls.h"
#include "platform/ColorPick.h"
#include "schematic/EditorPanels.h"
#include "TypeText.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/MetaElements.h"
#include "model/TextObject.h"
#include "model/forms/DopParamsForm.h"
#include "model/ElemPic.h"
#include "model/elements/ElemSupport.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include "schemcore/VLSchemState.h"

namespace {

// Drives the schematic editor with simulated clicks and keys, then compares the in-memory objects,
// the drawn pixels and the rows of the Schem table. The text tests share one path: enter the
// editor, pick the text type, press "Новая", click the drawing box to place a text, type, and
// finish with Enter or Escape. The fixture collects program messages in messages and confirmations
// in questions, and replies with answer, so that flag must be set before the click that asks. The
// parameter test nests modal drivers, one for each dialog. The icon test compares screen pixels
// with the icon pictures.
struct TextScenario : TScenario
{
    // Returns void because the ASSERT_ macros leave the function with a bare return. The mode flag
    // is checked at the end so that a click on the ribbon that did not switch the mode is noticed
    // here.
    void EnterEditor()
    {
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
        ASSERT_TRUE(SchemState.Has(mdEdit));
    }
    // Gives 1 while the text is in the database and 0 once it is deleted. Tip = 1000 limits the
    // count to texts, so another kind of row with the same Id is not counted.
    int Stored(int id) { return Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Id = ? AND Tip = 1000"), {id}).toInt(); }
};

} // namespace

TEST_F(TextScenario, TypeAFreeTextStoreItAndDeleteIt)
{
    EnterEditor();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Надписи"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Новая"), QStringLiteral("Надпись")));
    // The element type and the "Новая" button are two separate settings. This confirms that
    // together they made text the current type before the click on the drawing box relies on it.
    ASSERT_EQ(ObjectsManadger->CurrObjType(), obTxt);
    const QPoint at = Box()->rect().center() - QPoint(150, 100);
    Click(at);
    // The cast gives null both when the click created nothing and when it created an object of
    // another type, so the next check covers both cases.
    auto *text = dynamic_cast<TTextObject *>(ObjectsManadger->CurrObj());
    ASSERT_NE(text, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // A new text starts with the seven-letter caption "Надпись", and the typing below extends it
    // instead of replacing it.
    EXPECT_EQ(text->Caption(), QStringLiteral("Надпись"));
    ASSERT_TRUE(Schem()->TextCaret().has_value()) << "the caret stands in the new text";
    // Typed at the end, one character taken back, then one typed at the start.
    TypeText(Box(), QStringLiteral(" у моста"));
    Idle(10);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Home);
    TypeText(Box(), QStringLiteral("«"));
    Key(Qt::Key_End);
    TypeText(Box(), QStringLiteral("»"));
    Idle(10);
    // The caption goes "Надпись у моста", then "Надпись у мост" after Backspace, "«Надпись у мост"
    // after Home and the opening quote, and gets the closing quote after End. A caret that ignored
    // Home or End would put a quote in the wrong place.
    EXPECT_EQ(text->Caption(), QStringLiteral("«Надпись у мост»"));
    // Read again after the typing, because the caret has moved since the text was placed and the
    // pixel check needs its present position.
    const std::optional<TPoint> caret = Schem()->TextCaret();
    ASSERT_TRUE(caret.has_value());
    // The caret is painted: its block is black on the drawing box.
    const QImage shown = BoxImage();
    // Two pixels right of and below the caret's point, to hit the inside of the block and not its
    // edge.
    EXPECT_EQ(shown.pixelColor(caret->X + 2, caret->Y + 2), QColor(Qt::black));
    // The text is drawn where it was placed.
    EXPECT_GT(DrawnAround(ScreenOf(text) + QPoint(20, 20), 15), 0);

    Key(Qt::Key_Return);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Schem()->TextCaret().has_value()) << "the caret goes with the edit";
    // The object is still read here although it is no longer the current one: leaving the edit
    // does not end its life. The id links it to its database row in the queries below.
    const int id = text->Id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ? AND Tip = 1000"), {id}).toString(),
              QStringLiteral("«Надпись у мост»"));
    // This test sets no size, so 60 is the height that a text gets by default.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT FontHeight FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), 60);
    // The stored left edge may differ from the frame in memory by up to one unit, hence a
    // tolerance and not an exact match.
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT XMin FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toDouble(), text->FrameRect().Left, 1);

    // The delete mode: a click on the text asks first; "Нет" keeps it, "Да" deletes it.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Удаление"), QStringLiteral("Операции")));
    // The same offset that was seen to hold drawn pixels above, so the click lands on the text and
    // not on the empty space by its corner.
    const QPoint on = ScreenOf(text) + QPoint(20, 20);
    answer = false;
    Click(on);
    // The question names the kind of object and not the caption typed into it. Comparing the whole
    // list also proves that it was asked exactly once.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление объекта \"Надпись\"! Продолжить?")});
    EXPECT_EQ(Stored(id), 1);
    answer = true;
    // Emptied so that the count below covers the second click alone; otherwise the refused
    // question would make it 2.
    questions.clear();
    Click(on);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Stored(id), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Follows the font settings in both directions: from the ribbon group into a text before and
// during its edit, then from a stored text back into the group when it is taken into edit again.
TEST_F(TextScenario, TheTextGroupSetsTheFontOfTheTextBeingEdited)
{
    EnterEditor();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Надписи"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Новая"), QStringLiteral("Надпись")));
    // The ribbon's fields are reached through the window that holds the drawing box and are looked
    // up by object name. findChild returns null for a name that is not there, so all three are
    // asserted before use.
    auto *main = Box()->window();
    auto *size = main->findChild<QLineEdit *>(QStringLiteral("edTextSizeEdit"));
    auto *fontName = main->findChild<QLineEdit *>(QStringLiteral("edFontNameEdit"));
    auto *swatch = main->findChild<TColorShape *>(QStringLiteral("edTextColorShape"));
    ASSERT_TRUE(size && fontName && swatch);
    EXPECT_EQ(QColorToColor(swatch->BrushColor()), 0) << "without a text the swatch shows the default text colour";
    // Before the text is placed: the size typed and "Жирный" pressed; the new text takes both.
    size->selectAll();
    // The old value is selected first, so the digits replace it. Without that, 90 would be added
    // to whatever the field held.
    QTest::keyClicks(size, QStringLiteral("90"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Жирный"), QStringLiteral("Надпись")));
    Click(Box()->rect().center() - QPoint(150, 100));
    auto *text = dynamic_cast<TTextObject *>(ObjectsManadger->CurrObj());
    ASSERT_NE(text, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(text->FontHeight(), 90);
    EXPECT_TRUE(text->FontIsBold());
    // In edit: a size that does not parse is ignored, a number is taken; "Курсив" on, "Жирный"
    // off; the swatch's colour and the dialog's font go to the text.
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("abc"));
    // After "abc" the text keeps the 90 it had, so input that is not a number neither clears nor
    // zeroes the height.
    EXPECT_EQ(text->FontHeight(), 90);
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("120"));
    // Read without Enter or a change of focus: the field passes the number to the text as it is
    // typed.
    EXPECT_EQ(text->FontHeight(), 120);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Курсив"), QStringLiteral("Надпись")));
    // "Жирный" is a toggle. It was pressed once before the text was placed, so this second press
    // turns bold off.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Жирный"), QStringLiteral("Надпись")));
    EXPECT_TRUE(text->FontIsItalic());
    EXPECT_FALSE(text->FontIsBold());
    // PickColor and PickFont are static hooks. Replacing them gives a fixed choice at once, where
    // a real dialog would wait for a user. Returning true means that the choice was accepted.
    TMainCForm::PickColor = [](int &c, QWidget *) {
        c = 0x0000FF;
        return true;
    };
    TMainCForm::PickFont = [](QString &family, QWidget *) {
        family = QStringLiteral("DejaVu Serif");
        return true;
    };
    QTest::mousePress(swatch, Qt::LeftButton);
    QTest::mouseDClick(fontName, Qt::LeftButton);
    // The hooks are shared by the whole process, so they are put back at once, before any later
    // ASSERT can leave the test and let the replacements reach another one.
    TMainCForm::PickColor = PickColorDialog;
    TMainCForm::PickFont = nullptr;
    EXPECT_EQ(text->FontColor(), 0x0000FF);
    EXPECT_EQ(text->FontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(fontName->text(), QStringLiteral("DejaVu Serif"));
    Key(Qt::Key_Return);
    ASSERT_EQ(ObjectsManadger->CurrObj(), nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int id = text->Id();
    ASSERT_GT(id, 0);
    // Joining the columns with "|" lets one comparison cover five values. The colour set as
    // 0x0000FF reads back as decimal 255, bold as 0, italic as 1, and the height as the real
    // number 120.0.
    const QString stored = Server().Scalar(QStringLiteral("SELECT FontHeight || '|' || FontBold || '|' || FontItalic || '|' || "
                                                          "FontColor || '|' || FontName FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toString();
    EXPECT_EQ(stored, QStringLiteral("120.0|0|1|255|DejaVu Serif"));

    // Another text in edit: the group shows its font; the stored one shows its own again.
    WriteEditorField(size, QStringLiteral("10"));
    // Both fields now hold values that differ from the stored text's 120 and "DejaVu Serif". When
    // those show again below, they must have been loaded from the text and not left over.
    WriteEditorField(fontName, QStringLiteral("Arial"));
    // "Новая" released: a click takes the stored text into edit.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Новая"), QStringLiteral("Надпись")));
    ASSERT_NE(ObjectsManadger->CurrObjType(), obTxt);
    Click(ScreenOf(text) + QPoint(20, 20));
    // The pointer must be the same one: the click takes the existing object into edit and does not
    // place a second text.
    ASSERT_EQ(ObjectsManadger->CurrObj(), text);
    EXPECT_EQ(size->text(), QStringLiteral("120"));
    EXPECT_EQ(fontName->text(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(QColorToColor(swatch->BrushColor()), 0x0000FF);
    // The pressed state is read from the button's default action, which a QToolButton mirrors.
    QAction *italic = RibbonButton(QStringLiteral("Редактор"), QStringLiteral("Курсив"))->defaultAction();
    QAction *bold = RibbonButton(QStringLiteral("Редактор"), QStringLiteral("Жирный"))->defaultAction();
    EXPECT_TRUE(italic->isChecked());
    EXPECT_FALSE(bold->isChecked());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Enter refuses an empty caption and leaves the text in edit; Escape then ends the edit.
TEST_F(TextScenario, AnEmptiedTextIsNotStored)
{
    EnterEditor();
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Надписи"), QStringLiteral("Типы элементов")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Новая"), QStringLiteral("Надпись")));
    Click(Box()->rect().center() + QPoint(120, 60));
    auto *text = dynamic_cast<TTextObject *>(ObjectsManadger->CurrObj());
    ASSERT_NE(text, nullptr);
    // Seven steps, one for each letter of the default caption "Надпись", with the caret starting
    // at its end.
    for (int i = 0; i < 7; ++i)
        Key(Qt::Key_Backspace);
    EXPECT_EQ(text->Caption(), QString());
    Key(Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Надпись должна содержать текст!")});
    EXPECT_EQ(ObjectsManadger->CurrObj(), text) << "the text stays in edit";
    Key(Qt::Key_Escape);
    EXPECT_EQ(ObjectsManadger->CurrObj(), nullptr);
}

TEST_F(TextScenario, AUserParameterIsAddedEditedAndDeleted)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // Filled while the dialogs are open and compared after they close, so these variables are
    // declared outside the drivers' functions.
    QStringList types, listAfterAdd, listAfterEdit, kinds;
    QString memoShown;
    QStringList metaValues;
    int listAfterDelete = -1;
    // Set up before the ribbon click further down, because that click does not return until the
    // modal window has closed. The function runs while the window is open.
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TDopParamsForm *>(w);
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < f->ElemTypeCB->count(); ++i)
            types << f->ElemTypeCB->itemText(i);
        // Found by caption and not by type number: the box leaves out obNil, so its positions need
        // not match the type numbers.
        f->ElemTypeCB->setCurrentIndex(f->ElemTypeCB->findText(ObjTypes()[obTKam].Cap));
        // Reads the list anew at each call, so the same function serves after adding and after
        // editing.
        auto items = [f] {
            QStringList out;
            for (int i = 0; i < f->ParamsLB->count(); ++i)
                out << f->ParamsLB->item(i)->text();
            return out;
        };
        // "Добавить": a list parameter with a blank line, a padded line and a "|" in a value.
        ModalDriver add([&](QWidget *d) {
            auto *e = qobject_cast<TEditDopParamForm *>(d);
            ASSERT_NE(e, nullptr);
            for (int i = 0; i < e->ParamTypeCB->count(); ++i)
                kinds << e->ParamTypeCB->itemText(i);
            TypeText(e->CapEdit, QStringLiteral("Материал люка"));
            e->ParamTypeCB->setCurrentIndex(4);
            e->OrderEdit->selectAll();
            QTest::keyClicks(e->OrderEdit, QStringLiteral("7"));
            // Four lines, of which one is blank. The blank one is dropped, the spaces around
            // "полимер" are kept and "A|B" stays one value, so three lines come back when the
            // parameter is edited.
            e->ListValuesMemo->setPlainText(QStringLiteral("чугун\n\n  полимер  \nA|B"));
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        // The driver for the inner dialog is already in place, as this click too returns only
        // after that dialog closes. The list is read after it, when the new row is there.
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        listAfterAdd = items();
        for (const TMetaField &field : MetaElements.GetFields(ObjTypes()[obTKam].TypeInd, -1))
            if (field.Cap == QStringLiteral("Материал люка"))
                metaValues = field.StrValues;
        // "Изменить": the stored values come back one a line; the order number empty is refused.
        f->ParamsLB->setCurrentRow(0);
        ModalDriver edit([&](QWidget *d) {
            auto *e = qobject_cast<TEditDopParamForm *>(d);
            ASSERT_NE(e, nullptr);
            memoShown = e->ListValuesMemo->toPlainText();
            e->OrderEdit->clear();
            // With no order number, OK must leave the dialog open and add the one message that is
            // checked at the end. The same dialog is then completed with 3 and accepted.
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
            EXPECT_TRUE(e->isVisible()) << "an empty order number keeps the dialog open";
            QTest::keyClicks(e->OrderEdit, QStringLiteral("3"));
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        QTest::mouseClick(f->EditBtn, Qt::LeftButton);
        listAfterEdit = items();
        // "Удалить", answered "Да".
        f->ParamsLB->setCurrentRow(0);
        // The reply comes from the fixture's answer flag, which this test leaves at its initial
        // value and expects to mean "Да".
        QTest::mouseClick(f->DeleteBtn, Qt::LeftButton);
        listAfterDelete = f->ParamsLB->count();
        // Closes the outer window, which lets the ribbon click return so that the checks below can
        // run.
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Пользовательские параметры элементов")));
    EXPECT_EQ(drive.seen, QByteArray("TDopParamsForm"));
    EXPECT_FALSE(types.contains(ObjTypes()[obNil].Cap));
    // One entry fewer than there are types, the missing one being obNil.
    EXPECT_EQ(types.size(), ObjTypesCount - 1);
    EXPECT_EQ(kinds.last(), QStringLiteral("список"));
    EXPECT_EQ(listAfterAdd, QStringList{QStringLiteral("7: Материал люка")});
    EXPECT_EQ(memoShown, QStringLiteral("чугун\n  полимер  \nA|B"));
    EXPECT_EQ(listAfterEdit, QStringList{QStringLiteral("3: Материал люка")});
    EXPECT_EQ(listAfterDelete, 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Порядковый номер должен быть целым числом")});
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удаление текущего параметра. Продолжить?")});
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM DopParams WHERE Cap = 'Материал люка'")).toInt(), 0);
}

namespace {

using Scenario = TScenario;

// The share of an icon's coloured pixels found in place on the drawing box: icon Ind of a row of
// Count centred at (X, Y), one pixel between icons.
double IconOnBox(const QImage &Box, const TElem_Pic &Pic, int Ind, int Count, TPoint At)
{
    // One known pixel format, so that the alpha and colour masks below read the same bits whatever
    // format the picture was loaded in.
    const QImage p = Pic.Picture().convertToFormat(QImage::Format_ARGB32);
    const TRect row = TElem_Pic::GetRect(Count, At.X, At.Y);
    // Each icon takes its width plus a one-pixel gap, after one pixel of margin. With icons 16
    // pixels wide, icon 0 starts at Left + 1 and icon 1 at Left + 18.
    const QPoint origin(row.Left + 1 + Ind * (p.width() + 1), row.Top);
    int all = 0, same = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const QRgb c = p.pixel(x, y);
            // Pixels that are not fully opaque mix with what lies under them, and white ones could
            // match a white background by chance, so neither kind counts.
            if (qAlpha(c) < 255 || (c & 0xFFFFFF) == 0xFFFFFF)
                continue;
            ++all;
            const QPoint q = origin + QPoint(x, y);
            // The bounds are tested before the pixel is read. A point outside the box still counts
            // in all, so an icon partly off the screen gets a lower share. With 95 matches among
            // 100 coloured pixels the result is 0.95.
            same += Box.rect().contains(q) && (Box.pixel(q) & 0xFFFFFF) == (c & 0xFFFFFF);
        }
    // A picture with no coloured pixels gives 0, which avoids a division by zero and fails the "is
    // drawn" checks.
    return all ? double(same) / all : 0;
}

} // namespace

// The icons of a chamber with a pump and a valve in the calculation, of a regulator and of a boiler
// house are drawn in a row under each on the schematic; "Вид" -> "Значки камер" and "Значки
// элементов" take them off and put them back.
TEST_F(Scenario, ElementIconsAreDrawnUnderTheirElements)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // One case of the test: the element type, the "Вид" button that switches its icons, and the
    // icons expected from left to right.
    struct Row
    {
        TObjType type;
        const char *button;
        QStringList icons;
    };
    const Row rows[] = {{obTKam, "Значки камер", {QStringLiteral("ICON_PNS_png"), QStringLiteral("ICON_ZAD_png")}},
                        {obRegul, "Значки элементов", {QStringLiteral("ICON_REG_png")}},
                        {obKotel, "Значки элементов", {QStringLiteral("ICON_ISTOK_png")}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.type));
        TSchemObjectsArr *a = ObjectsManadger->Objects(r.type);
        ASSERT_NE(a, nullptr);
        TSchemObject *o = nullptr;
        // Takes the first element whose number of icons matches. Only the number is compared here;
        // whether they are the right icons is decided later by their pixels.
        for (int i = 0; i < a->Count() && !o; ++i)
            if ((*a)[i]->PicsCount() == r.icons.size())
                o = (*a)[i];
        ASSERT_NE(o, nullptr) << "no element with its icons is loaded";
        Schem()->ShowObject(o->Id(), int(r.type));
        Idle(50);
        // A pointer and not a copy, so that it shows the current state after each click. Chambers
        // have a flag of their own; the other two types share one.
        const bool *shown = r.type == obTKam ? &ParamSet.ViewObj.VisTK_Icons : &ParamSet.ViewObj.VisElem_Icons;
        // The button toggles, so it is pressed only when the icons are off; an extra press would
        // hide them.
        if (!*shown)
            ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QString::fromUtf8(r.button)));
        ASSERT_TRUE(*shown);
        const TSchemViewParams &vp = Schem()->View();
        // Worked out after ShowObject has moved the view, from its present shift and scale. The
        // same point serves for all three pictures, so the view must not move between them.
        const TPoint at = o->GetPicsPoint(vp.DeltaX, vp.DeltaY, vp.dScale);
        QImage box = BoxImage();
        // Shown icons must match in more than 90 percent of their coloured pixels and hidden ones
        // in less than half. The gap leaves room for lines drawn over an icon and for chance
        // matches with the drawing.
        for (int i = 0; i < r.icons.size(); ++i)
            EXPECT_GT(IconOnBox(box, *ElemIcon(r.icons[i]), i, int(r.icons.size()), at), 0.9) << r.icons[i].toStdString();
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QString::fromUtf8(r.button)));
        EXPECT_FALSE(*shown);
        box = BoxImage();
        for (int i = 0; i < r.icons.size(); ++i)
            EXPECT_LT(IconOnBox(box, *ElemIcon(r.icons[i]), i, int(r.icons.size()), at), 0.5) << r.icons[i].toStdString();
        // Turns the icons on again, which also leaves the shared flag on for the next row.
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QString::fromUtf8(r.button)));
        EXPECT_TRUE(*shown);
        box = BoxImage();
        EXPECT_GT(IconOnBox(box, *ElemIcon(r.icons[0]), 0, int(r.icons.size()), at), 0.9);
    }
}
