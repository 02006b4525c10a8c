#include "platform/WindowPlace.h"
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <future>
#include <sys/mman.h>

namespace {
void CenterOn(QWidget *w, QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
// Qt draws a window whole when its store changes size; with the store made ahead at the new size,
// the window asks for that itself at each resize until its first paint.
class TWholeUntilPainted : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) {
            static_cast<QWidget *>(o)->update();
        } else if (e->type() == QEvent::Paint) {
            o->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};
} // namespace

void CenterOnScreen(QWidget *w)
{
    CenterOn(w, w->screen());
}

void CenterOnMonitor(QWidget *w, int Index)
{
    CenterOn(w, QGuiApplication::screens().value(Index));
}

void MapBackingStoreAhead(QWidget *w)
{
    QBackingStore *store = w->isWindow() ? w->backingStore() : nullptr;
    if (!store)
        return;
    QSize size = w->size();
    if (w->isMaximized() && w->screen() && w->windowHandle())
        size = w->screen()->availableGeometry().marginsRemoved(w->windowHandle()->frameMargins()).size();
    store->resize(size);
    w->update();
    w->installEventFilter(new TWholeUntilPainted(w));
    auto *image = dynamic_cast<QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    constexpr quintptr page = 4096;
    const quintptr from = (quintptr(image->bits()) + page - 1) & ~(page - 1);
    const quintptr to = (quintptr(image->bits()) + quintptr(image->sizeInBytes())) & ~(page - 1);
    if (to <= from)
        return;
    // The pages are mapped for writing, their bytes left as they are: the paint may begin meanwhile.
    static std::future<void> mapped;
    if (mapped.valid())
        mapped.wait();
    mapped = std::async(std::launch::async, [from, to] {
#ifdef MADV_POPULATE_WRITE
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#endif
    });
}
