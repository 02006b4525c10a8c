// A window whose backing store is made and mapped ahead while it is shown: its first paint goes
// into that same store, at the size the window system gives the window (normal and maximised),
// and the pixels it leaves there are those of the same window shown without it.
#include "platform/WindowPlace.h"
#include <QBackingStore>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Coloured panels with gaps between them, so that the window's own background shows too.
class TPanelsWindow : public QWidget
{
public:
    explicit TPanelsWindow(bool Ahead) : fAhead(Ahead)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(7, 9, 5, 3);
        row->setSpacing(6);
        for (const QColor c : {QColor(200, 30, 40), QColor(20, 160, 90), QColor(30, 60, 210)}) {
            auto *panel = new QWidget(this);
            QPalette p = panel->palette();
            p.setColor(QPalette::Window, c);
            panel->setPalette(p);
            panel->setAutoFillBackground(true);
            row->addWidget(panel);
        }
    }
    const uchar *AheadBits = nullptr;
    QSize AheadSize;
    bool Painted = false;

protected:
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        if (!fAhead)
            return;
        MapBackingStoreAhead(this);
        if (const auto *image = dynamic_cast<const QImage *>(backingStore()->paintDevice())) {
            AheadBits = image->constBits();
            AheadSize = backingStore()->size();
        }
    }
    void paintEvent(QPaintEvent *) override { Painted = true; }

private:
    bool fAhead;
};

// The window's backing store once it has been shown and painted.
QImage ShownStore(TPanelsWindow &W, bool Maximized)
{
    W.resize(300, 200);
    if (Maximized)
        W.setWindowState(Qt::WindowMaximized);
    W.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&W));
    EXPECT_TRUE(QTest::qWaitFor([&] { return W.Painted; }));
    QCoreApplication::processEvents();
    const auto *image = dynamic_cast<const QImage *>(W.backingStore()->paintDevice());
    return image ? image->copy() : QImage();
}

} // namespace

TEST(BackingStoreAhead, TheFirstPaintFillsTheStoreMadeAheadWithTheSamePixels)
{
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximised" : "normal");
        TPanelsWindow plain(false), ahead(true);
        const QImage expected = ShownStore(plain, maximized);
        const QImage shown = ShownStore(ahead, maximized);
        ASSERT_FALSE(expected.isNull());
        ASSERT_NE(ahead.AheadBits, nullptr);
        EXPECT_EQ(ahead.AheadSize, ahead.size());
        EXPECT_EQ(ahead.backingStore()->size(), ahead.size());
        const auto *store = dynamic_cast<const QImage *>(ahead.backingStore()->paintDevice());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->constBits(), ahead.AheadBits);
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
}
