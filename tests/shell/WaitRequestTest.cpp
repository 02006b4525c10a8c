// The wait window's nesting, keys and progress; the question dialog's answers.
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Lets deferred deletions run.
void Settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

TEST(WaitForm, NestingCountAndForcedClose)
{
    ASSERT_TRUE(WaitForm.isNull());
    HideWait(); // harmless without a window
    CloseWait();
    SetWaitProgress(5);

    ShowWait();
    ShowWait();
    ASSERT_FALSE(WaitForm.isNull());
    EXPECT_EQ(WaitForm->objectName(), QStringLiteral("WaitForm"));
    EXPECT_EQ(WaitForm->Tag, 2);
    HideWait();
    ASSERT_FALSE(WaitForm.isNull());
    EXPECT_EQ(WaitForm->Tag, 1);
    QPointer<TWaitForm> first = WaitForm;
    HideWait();
    EXPECT_TRUE(WaitForm.isNull());
    Settle();
    EXPECT_TRUE(first.isNull()) << "the window is freed";

    ShowWait();
    ShowWait();
    ShowWait();
    CloseWait();
    EXPECT_TRUE(WaitForm.isNull());
    HideWait();
    EXPECT_TRUE(WaitForm.isNull());
    ShowWait();
    EndWait();
    EXPECT_TRUE(WaitForm.isNull());
    Settle();
}

// Short waits one after another inside one event handler (an element saved per record) leave
// no hidden windows behind: the event loop that would free them late does not run meanwhile.
TEST(WaitForm, RepeatedShortWaitsLeaveNoWindows)
{
    const qsizetype before = QApplication::topLevelWidgets().size();
    for (int i = 0; i < 50; ++i) {
        TWaitScope wait;
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST(WaitForm, KeysCloseOneLevel)
{
    struct Case { Qt::Key key; QString text; bool closes; };
    const Case cases[] = {
        {Qt::Key_Escape, QStringLiteral("\x1b"), true},
        {Qt::Key_Return, QStringLiteral("\r"), true},
        {Qt::Key_E, QStringLiteral("E"), true},
        {Qt::Key_unknown, QString(QChar(0x0423)), true}, // Cyrillic capital U, the same key in the Russian layout
        {Qt::Key_A, QStringLiteral("A"), false},
        {Qt::Key_E, QStringLiteral("e"), false},
    };
    for (const Case &c : cases) {
        ShowWait();
        ShowWait();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QApplication::sendEvent(WaitForm.data(), &press);
        ASSERT_FALSE(WaitForm.isNull());
        EXPECT_EQ(WaitForm->Tag, c.closes ? 1 : 2) << c.text.toStdString();
        CloseWait();
        Settle();
    }
}

TEST(WaitForm, Progress)
{
    ShowWait();
    QProgressBar *bar = WaitForm->WaitProgBar;
    SetWaitProgressMax(10);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 0);
    StepWaitProgress(3);
    EXPECT_EQ(bar->value(), 3);
    StepWaitProgress(0);
    StepWaitProgress(-2);
    EXPECT_EQ(bar->value(), 3);
    SetWaitProgressMax(-1);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 3);
    SetWaitProgress(7);
    EXPECT_EQ(bar->value(), 7);
    SetWaitProgress(-1);
    EXPECT_EQ(bar->value(), 7);
    SetWaitProgress(50); // past the end: stays within the bar
    EXPECT_EQ(bar->value(), 10);
    ResetWaitProgress();
    EXPECT_EQ(bar->value(), 0);
    CloseWait();
    Settle();
}

// A shown window that already tells the user to wait (the start-up's loading window) keeps the
// wait window from opening; a hidden or freed one does not, and an open wait window keeps counting.
TEST(WaitForm, CoverWindowStandsInForTheWaitWindow)
{
    struct TCase
    {
        const char *name;
        bool coverShown;
        bool waitOpenBefore;
        bool waitOpenAfter; // after ShowWait
    };
    const TCase cases[] = {
        {"shown cover", true, false, false},
        {"hidden cover", false, false, true},
        {"wait window already open", true, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget cover;
        if (c.waitOpenBefore)
            ShowWait();
        if (c.coverShown)
            cover.show();
        WaitCover = &cover;
        ShowWait();
        EXPECT_EQ(!WaitForm.isNull(), c.waitOpenAfter);
        HideWait();
        EXPECT_EQ(!WaitForm.isNull(), c.waitOpenBefore) << "the window closes with its own count";
        CloseWait();
        WaitCover = nullptr;
        Settle();
    }
    auto *freed = new QWidget;
    freed->show();
    WaitCover = freed;
    delete freed;
    ShowWait();
    EXPECT_FALSE(WaitForm.isNull()) << "a freed cover covers nothing";
    CloseWait();
    WaitCover = nullptr;
    Settle();
}

namespace {
// Answers the next question dialog with a key or a button.
bool AskAndAnswer(bool showYes, bool showNo, const std::function<void(TRequestForm *)> &answer, QString *shownQuestion = nullptr,
                  bool *yesVisible = nullptr, bool *noVisible = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto *f = qobject_cast<TRequestForm *>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "no question dialog";
            return;
        }
        if (shownQuestion)
            *shownQuestion = f->Label1->text();
        if (yesVisible)
            *yesVisible = f->OkBtn->isVisible();
        if (noVisible)
            *noVisible = f->CancelBtn->isVisible();
        answer(f);
        if (f->isVisible())
            f->done(0); // not answered: do not hang
    });
    return ShowRequest(QStringLiteral("Продолжить?"), showYes, showNo);
}
} // namespace

TEST(RequestForm, AnswersByKeysAndButtons)
{
    QString q;
    bool yes = false, no = false;
    EXPECT_TRUE(AskAndAnswer(true, true, [](TRequestForm *f) { QTest::mouseClick(f->OkBtn, Qt::LeftButton); }, &q, &yes, &no));
    EXPECT_EQ(q, QStringLiteral("Продолжить?"));
    EXPECT_TRUE(yes);
    EXPECT_TRUE(no);
    EXPECT_FALSE(AskAndAnswer(true, true, [](TRequestForm *f) { QTest::mouseClick(f->CancelBtn, Qt::LeftButton); }));
    // Both buttons hidden: Ctrl+Enter still says yes, Esc no.
    EXPECT_TRUE(AskAndAnswer(false, false, [](TRequestForm *f) { QTest::keyClick(f, Qt::Key_Return, Qt::ControlModifier); }, nullptr, &yes, &no));
    EXPECT_FALSE(yes);
    EXPECT_FALSE(no);
    EXPECT_FALSE(AskAndAnswer(false, false, [](TRequestForm *f) { QTest::keyClick(f, Qt::Key_Escape); }));
    // Plain Enter and Esc with a modifier do not answer.
    EXPECT_FALSE(AskAndAnswer(true, true, [](TRequestForm *f) {
        QTest::keyClick(f, Qt::Key_Return);
        QTest::keyClick(f, Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_TRUE(f->isVisible());
    }));
}

TEST(RequestForm, HookAnswersInsteadOfTheDialog)
{
    QStringList asked;
    RequestHook = [&](const QString &q, bool y, bool n) {
        asked << QStringLiteral("%1 %2 %3").arg(q).arg(y).arg(n);
        return true;
    };
    EXPECT_TRUE(ShowRequest(QStringLiteral("Удалить?"), true, false));
    RequestHook = nullptr;
    EXPECT_EQ(asked, QStringList{QStringLiteral("Удалить? 1 0")});
}
