// The page parameters dialog: what it shows, what "Готово" takes, and entries it refuses.
#include "PrintTemplateTestKit.h"
#include "platform/MessageBox.h"
#include "print/template/VLPrintTemplatePageParams.h"
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Fixture for one dialog on one template. Members are built in declaration order, so the pinned
// resolution is in place before the template exists, and the template before the dialog that
// points to it. Destruction runs in reverse.
struct TParamsDialog
{
    TParamsDialog() : S(&D), Dlg(&S, nullptr)
    {
        // The hook holds a pointer to this object, so the fixture must not be copied or moved, and
        // two must not be alive at once.
        MessageHook = [this](const QString &m) { Messages << m; };
    }
    // The hook is cleared before the members are destroyed, so no later message can reach a dead
    // list.
    ~TParamsDialog() { MessageHook = nullptr; }
    std::string Sheet() const
    {
        return std::to_string(S.SizeFieldXMM()) + "x" + std::to_string(S.SizeFieldYMM()) + (S.Orientation() ? " landscape" : " portrait");
    }
    TPinnedPpi pin{96};
    TRecordingDesigner D;
    TPrintShablon S;
    TPrintPageParams Dlg;
    QStringList Messages;
};

} // namespace

TEST(PrintPageParams, TheDialogShowsTheCurrentSheetSoDoneKeepsIt)
{
    TParamsDialog t;
    // The edits show the sheet unturned, 297 by 420, although the template is already landscape.
    // Button1Click applies the turn and gives 420x297; exchanging sizes that were already turned
    // would give 297x420.
    t.S.SetFormat(2);
    t.S.SetOrientation(1);
    t.S.IndexList = 2;
    t.S.SetCaption(QStringLiteral("План А3"));
    t.S.SetTopMarginMM(12);
    t.Dlg.FormShow();
    EXPECT_EQ(t.Dlg.CaptionEdit->text(), QStringLiteral("План А3"));
    EXPECT_EQ(t.Dlg.edWidth->text(), QStringLiteral("297"));
    EXPECT_EQ(t.Dlg.edHeight->text(), QStringLiteral("420"));
    EXPECT_TRUE(t.Dlg.rbLandscape->isChecked());
    EXPECT_EQ(t.Dlg.sizePage->currentText(), QStringLiteral("A3"));
    EXPECT_EQ(t.Dlg.top->value(), 12);
    t.Dlg.Button1Click();
    EXPECT_EQ(t.Sheet(), "420x297 landscape");
    EXPECT_EQ(t.Dlg.result(), QDialog::Accepted);
    EXPECT_EQ(t.Dlg.Caption, QStringLiteral("План А3"));
    EXPECT_TRUE(t.Messages.isEmpty());
}

TEST(PrintPageParams, ChoosingASizeAndLandscapeExchangesOnce)
{
    TParamsDialog t;
    t.Dlg.FormShow();
    // Selecting an entry after FormShow fills both edits, here with 148 and 210, but the template
    // takes them only in Button1Click.
    t.Dlg.sizePage->setCurrentIndex(4);
    EXPECT_EQ(t.Dlg.edWidth->text(), QStringLiteral("148"));
    EXPECT_EQ(t.Dlg.edHeight->text(), QStringLiteral("210"));
    t.Dlg.SetOrientationIndex(1);
    t.Dlg.CaptionEdit->setText(QStringLiteral("Малый"));
    t.Dlg.left->setValue(0);
    t.Dlg.Button1Click();
    EXPECT_EQ(t.Sheet(), "210x148 landscape");
    EXPECT_EQ(t.S.IndexList, 4);
    EXPECT_EQ(t.S.Format(), 3) << "the paper format stays";
    EXPECT_EQ(t.S.Caption(), QStringLiteral("Малый"));
    // Zero is an accepted margin; the refused case in the next test is -1.
    EXPECT_EQ(t.S.LeftMarginMM(), 0);
}

TEST(PrintPageParams, RefusedEntriesLeaveTheTemplateAsItWas)
{
    // The sizes sit on both sides of the limits: 9 and 2001 are refused, 10 and 2000 accepted. The
    // negative margin comes with a valid 300 by 400 sheet, so storing the sizes before checking
    // the margins would show up in Sheet().
    struct TCase
    {
        const char *name;
        const char *caption, *width, *height;
        int top;
        const char *message;  // none: accepted
    } cases[] = {
        {"empty name", "", "210", "297", 5, "Укажите название шаблона"},
        {"blank name", "   ", "210", "297", 5, "Укажите название шаблона"},
        {"width not a number", "Лист", "2l0", "297", 5, "Размер листа должен быть от 10 до 2000 мм"},
        {"width 9", "Лист", "9", "297", 5, "Размер листа должен быть от 10 до 2000 мм"},
        {"height 2001", "Лист", "210", "2001", 5, "Размер листа должен быть от 10 до 2000 мм"},
        {"height empty", "Лист", "210", "", 5, "Размер листа должен быть от 10 до 2000 мм"},
        {"negative margin", "Лист", "300", "400", -1, "Укажите положительное значение"},
        {"smallest sheet", "Лист", "10", "10", 0, nullptr},
        {"largest sheet", "Лист", "2000", "2000", 5, nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps messages and template changes from carrying over.
        TParamsDialog t;
        t.S.SetCaption(QStringLiteral("Было"));
        t.Dlg.FormShow();
        t.Dlg.CaptionEdit->setText(QString::fromUtf8(c.caption));
        t.Dlg.edWidth->setText(QString::fromUtf8(c.width));
        t.Dlg.edHeight->setText(QString::fromUtf8(c.height));
        // QSpinBox clamps setValue to its range, so the -1 case relies on the dialog giving this
        // box a minimum below zero.
        t.Dlg.top->setValue(c.top);
        // Landscape is requested in the refused cases too, so an orientation stored too early
        // would fail the portrait check.
        t.Dlg.SetOrientationIndex(1);
        t.Dlg.Button1Click();
        if (c.message) {
            EXPECT_EQ(t.Messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(t.S.Caption(), QStringLiteral("Было"));
            EXPECT_EQ(t.Sheet(), "210x297 portrait");
            EXPECT_EQ(t.S.TopMarginMM(), 5);
            EXPECT_NE(t.Dlg.result(), QDialog::Accepted) << "the dialog stays open";
        } else {
            EXPECT_TRUE(t.Messages.isEmpty());
            EXPECT_EQ(t.S.Caption(), QStringLiteral("Лист"));
            EXPECT_EQ(t.Sheet(), std::string(c.height) + "x" + c.width + " landscape");
            EXPECT_EQ(t.S.TopMarginMM(), c.top);
        }
    }
}

TEST(PrintPageParams, TheColourIsTakenAtOnceAndKeptWhenTheDialogIsClosed)
{
    TParamsDialog t;
    int offered = -1;
    // The callback receives the current colour by reference, overwrites it with the choice and
    // returns true to accept.
    t.Dlg.PickColor = [&](int &c) {
        offered = c;
        c = 0x3366CC;
        return true;
    };
    t.Dlg.FormShow();
    t.Dlg.edColorClick();
    EXPECT_EQ(offered, 0xFFFFFF);
    EXPECT_EQ(t.S.color, 0x3366CC);
    // The integer keeps red in its low byte: 0x3366CC is blue 33, green 66, red CC, which a style
    // sheet writes as #cc6633.
    EXPECT_TRUE(t.Dlg.edColor->styleSheet().contains(QStringLiteral("#cc6633")));
    t.Dlg.reject();
    EXPECT_EQ(t.S.color, 0x3366CC);
    // A cancelled colour dialog changes nothing.
    t.Dlg.PickColor = [](int &) { return false; };
    t.Dlg.edColorClick();
    EXPECT_EQ(t.S.color, 0x3366CC);
}
