// The password prompt and the about window, driven through their controls.
#include "ModalDriver.h"
#include "shell/dialogs/AboutForm.h"
#include "shell/dialogs/AskPassForm.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The ways to leave the prompt: the first two submit the entry, the other two cancel it.
enum class PassEnd { EnterBtn, EnterKey, Escape, CloseWindow };
}

TEST(AskPassForm, EntryCheckedOnlyWhenEnteredThroughVhod)
{
    struct Case { const char *typed; const char *code; PassEnd end; bool granted; };
    const Case cases[] = {
        {"482913", "482913", PassEnd::EnterBtn, true},
        {"482913", "482913", PassEnd::EnterKey, true},
        {"482914", "482913", PassEnd::EnterBtn, false},
        {"48291", "482913", PassEnd::EnterBtn, false},      // a prefix of the code
        {"4829130", "482913", PassEnd::EnterBtn, false},    // the code and more
        {"", "482913", PassEnd::EnterBtn, false},
        {"", "", PassEnd::EnterBtn, false},                 // no code set: nothing opens
        {"482913", "482913", PassEnd::Escape, false},       // cancelled with the right entry
        {"482913", "482913", PassEnd::CloseWindow, false},
    };
    for (const Case &c : cases) {
        // Execute blocks until the dialog closes, so the driver has to be in place before the
        // call. It does the typing and the closing from inside the dialog's own event loop.
        ModalDriver driver([&c](QWidget *w) {
            auto *f = qobject_cast<TAskPassForm *>(w);
            if (!f)
                return;
            QTest::keyClicks(f->PassEdit, QString::fromLatin1(c.typed));
            switch (c.end) {
            case PassEnd::EnterBtn: QTest::mouseClick(f->EnterBtn, Qt::LeftButton); break;
            case PassEnd::EnterKey: QTest::keyClick(f->PassEdit, Qt::Key_Return); break;
            case PassEnd::Escape: QTest::keyClick(f->PassEdit, Qt::Key_Escape); break;
            case PassEnd::CloseWindow: f->close(); break;
            }
        });
        const bool granted = TAskPassForm::Execute(QString::fromLatin1(c.code));
        ASSERT_EQ(driver.seen, "TAskPassForm") << c.typed;
        EXPECT_FALSE(driver.timedOut) << c.typed;
        // The entry alone does not decide: the right code followed by Escape or by closing the
        // window must still give false, and an empty code is not opened by an empty entry.
        EXPECT_EQ(granted, c.granted) << "typed '" << c.typed << "' end " << int(c.end);
    }
}

TEST(AskPassForm, LooksAsDesignedAndKeepsNoEntryAfterClosing)
{
    for (bool accept : {true, false}) {
        // The form is built directly instead of through Execute, so that it still exists after
        // closing and its field can be examined.
        TAskPassForm f(QStringLiteral("105342"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Пароль"));
        EXPECT_EQ(f.size(), QSize(224, 115));
        EXPECT_EQ(f.EnterBtn->text(), QStringLiteral("Вход"));
        EXPECT_EQ(f.PassEdit->toolTip(), QStringLiteral("Поле для ввода пароля"));
        f.show();
        QTest::keyClicks(f.PassEdit, QStringLiteral("105342"));
        // displayText gives what is seen on screen, one mask character for each of the six typed,
        // while text() would return the entry itself.
        EXPECT_EQ(f.PassEdit->displayText(), QStringLiteral("******"));
        if (accept)
            QTest::mouseClick(f.EnterBtn, Qt::LeftButton);
        else
            f.reject();
        EXPECT_EQ(f.result(), accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(f.Granted(), accept);
        EXPECT_FALSE(f.isVisible());
        // Neither the field nor its undo history holds the entry any more.
        EXPECT_TRUE(f.PassEdit->text().isEmpty());
        // QLineEdit offers no undo in a password echo mode. Without the switch to Normal the undo
        // below would do nothing and the check after it would pass even if the history still held
        // the entry.
        f.PassEdit->setEchoMode(QLineEdit::Normal);
        f.PassEdit->undo();
        EXPECT_TRUE(f.PassEdit->text().isEmpty());
    }
}

TEST(AboutForm, AnyKeyOrClickOnThePictureClosesIt)
{
    // act is the single input given to the open window. The clicks go to the picture at two
    // different points and with both buttons, the keys to the form itself.
    struct Case { const char *name; std::function<void(TAboutForm *)> act; };
    const Case cases[] = {
        {"letter", [](TAboutForm *f) { QTest::keyClick(f, Qt::Key_A); }},
        {"escape", [](TAboutForm *f) { QTest::keyClick(f, Qt::Key_Escape); }},
        {"enter", [](TAboutForm *f) { QTest::keyClick(f, Qt::Key_Return); }},
        {"space", [](TAboutForm *f) { QTest::keyClick(f, Qt::Key_Space); }},
        {"F1", [](TAboutForm *f) { QTest::keyClick(f, Qt::Key_F1); }},
        {"left click", [](TAboutForm *f) { QTest::mouseClick(f->Image1, Qt::LeftButton, {}, QPoint(240, 160)); }},
        {"right click", [](TAboutForm *f) { QTest::mouseClick(f->Image1, Qt::RightButton, {}, QPoint(5, 5)); }},
    };
    for (const Case &c : cases) {
        ModalDriver driver([&c](QWidget *w) {
            if (auto *f = qobject_cast<TAboutForm *>(w))
                c.act(f);
        });
        // Returns only once the window has closed, so getting past this line without a timeout
        // shows that the one input was enough.
        TAboutForm::Execute();
        EXPECT_EQ(driver.seen, "TAboutForm") << c.name;
        EXPECT_FALSE(driver.timedOut) << c.name;
    }
}

TEST(AboutForm, BorderlessPictureFillsTheWindow)
{
    TAboutForm f;
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.size(), QSize(479, 335));
    EXPECT_EQ(f.Image1->pixmap().size(), QSize(479, 335));
    f.show();
    // The geometry is compared after show(), when the layout of the window has been applied.
    EXPECT_EQ(f.Image1->geometry(), f.rect());
    // The picture is drawn, not left blank.
    const QImage img = f.Image1->pixmap().toImage();
    // Two points near the top and the bottom of the left edge must differ in colour. A pixmap
    // filled with one colour would have the right size and still fail here.
    EXPECT_NE(img.pixel(5, 5), img.pixel(5, 330));
}
