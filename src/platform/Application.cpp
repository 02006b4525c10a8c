#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/PaintCacheStyle.h"
#include "platform/core/RenderGate.h"
#include "platform/core/TextError.h"
#include <QMouseEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApplication, "velmor.application", QtWarningMsg)

std::function<void(const QString &)> TApplication::UnhandledErrorHook;

namespace {
void Report(const QString &text)
{
    if (TApplication::UnhandledErrorHook)
        TApplication::UnhandledErrorHook(text);
    else
        ShowMessage(text);
}
// Events that may change the data a render on a worker reads cancel it before they are handled:
// user input but the wheel and buttonless mouse moves, queued calls (server replies and callbacks,
// deferred work), socket activity and the program's own events. Any other event (paints, timers,
// the widget system's notifications) only parks it.
bool ParksRenderOnly(const QEvent *Event)
{
    if (TRenderGate::IsDoneEvent(Event))
        return true;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
        return false;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent *>(Event)->buttons() == Qt::NoButton;
    default:
        return Event->type() < QEvent::User;
    }
}

// The render gate's bracket around one event.
struct TEventBracket
{
    explicit TEventBracket(const QEvent *Event) { TRenderGate::Instance().EnterEvent(ParksRenderOnly(Event)); }
    ~TEventBracket() { TRenderGate::Instance().LeaveEvent(); }
    TEventBracket(const TEventBracket &) = delete;
    TEventBracket &operator=(const TEventBracket &) = delete;
};

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Without TZ the C library looks the system time zone up on disk at every conversion of a
    // local date-time; named, it is read once. An explicit TZ (even empty: UTC) stays.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // The platform's style, its frames and plain texts drawn once and copied after.
    setStyle(new TPaintCacheStyle);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    const QString general = QStringLiteral("Внутренняя ошибка программы. Операция не выполнена.");
    const TEventBracket bracket(event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const ETextError &e) {
        qCWarning(lcApplication) << "unhandled error:" << e.Text();
        Report(e.Text());
    } catch (const std::exception &e) {
        qCWarning(lcApplication) << "unhandled exception:" << e.what();
        Report(general);
    } catch (...) {
        qCWarning(lcApplication) << "unhandled exception of unknown type";
        Report(general);
    }
    return false;
}
