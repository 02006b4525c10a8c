/*
 * Puts a yes/no question in a frameless modal box and turns the answer into a bool. ShowRequest
 * first offers the question to RequestHook; without a hook it builds the form on the stack, sets
 * the text and the visible buttons and runs exec(). The buttons and the key handler both end the
 * dialog through done() with mrYes or mrNo, and ShowRequest compares the returned code with mrYes.
 * As the window has no system caption, an event filter on the title panel and its label does the
 * dragging.
 */
#include "shell/dialogs/RequestForm.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

std::function<bool(const QString &, bool, bool)> RequestHook;

// Without a parent the active window becomes the owner, so the box belongs to the window the user
// is working in.
TRequestForm::TRequestForm(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow(), Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RequestForm"));
    setWindowTitle(QApplication::applicationName());
    setFixedSize(378, 134);
    // The # selectors match object names, so the names set below must stay in step with this
    // sheet.
    setStyleSheet(QStringLiteral("TRequestForm { background: white; border: 2px solid rgb(83,83,83); }"
                                 "#TitlePanel { background: rgb(83,83,83); }"
                                 "#TitleLabel { color: white; font-weight: bold; }"
                                 "#Separator { background: rgb(212,212,212); }"
                                 "QPushButton { border: none; padding: 4px 18px; }"
                                 "QPushButton:hover { background: rgb(230,230,230); }"));
    auto *v = new QVBoxLayout(this);
    // The margin equals the 2 px border of the style sheet; with less, the title panel would paint
    // over the border.
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(0);
    TitlePanel = new QFrame(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    TitlePanel->setFixedHeight(31);
    auto *th = new QHBoxLayout(TitlePanel);
    th->setContentsMargins(8, 0, 8, 0);
    auto *tl = new QLabel(QStringLiteral("Внимание!"), TitlePanel);
    tl->setObjectName(QStringLiteral("TitleLabel"));
    th->addWidget(tl);
    // Both are watched, so a drag can start on the caption text as well as on the bare panel.
    TitlePanel->installEventFilter(this);
    tl->installEventFilter(this);
    v->addWidget(TitlePanel);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(64, 64));
    icon->setFixedSize(64, 64);
    body->addWidget(icon);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    f.setPixelSize(13);
    Label1->setFont(f);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setMinimumSize(288, 64);
    body->addWidget(Label1, 1);
    v->addLayout(body, 1);

    auto *sep = new QFrame(this);
    sep->setObjectName(QStringLiteral("Separator"));
    sep->setFixedHeight(1);
    v->addWidget(sep);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 2, 8, 2);
    OkBtn = new QPushButton(QStringLiteral("Да"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Ответить на вопрос положительно"));
    CancelBtn = new QPushButton(QStringLiteral("Нет"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Ответить на вопрос отрицательно"));
    // A focused auto-default button treats Enter as a click. With that off, the key reaches
    // keyPressEvent, which decides what Enter means.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OkBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TRequestForm::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric pad carries KeypadModifier; masking it lets Ctrl with either Enter key
    // compare equal to ControlModifier. The comparison is exact, so Ctrl+Shift+Enter does not
    // answer.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        done(mrYes);
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        done(mrNo);
        return;
    }
    // Plain Enter does not answer: the question needs a deliberate choice.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

bool TRequestForm::eventFilter(QObject *watched, QEvent *event)
{
    // The title panel drags the window like a caption.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton) {
            // The window system moves the window itself where it can; the manual drag below is
            // used only when it declines.
            if (windowHandle() && windowHandle()->startSystemMove())
                return true;
            fDragging = true;
            // The offset of the cursor from the window corner stays fixed during the drag: a press
            // at (500,300) on a window at (400,280) stores (100,20), and a move to (520,310) then
            // puts the window at (420,290).
            fDragFrom = m->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (fDragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - fDragFrom);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        fDragging = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowRequest(const QString &Question, bool ShowYes, bool ShowNo)
{
    if (RequestHook)
        return RequestHook(Question, ShowYes, ShowNo);
    TRequestForm f;
    f.Label1->setText(Question);
    f.OkBtn->setVisible(ShowYes);
    f.CancelBtn->setVisible(ShowNo);
    // Any code other than mrYes counts as no, including the 0 of a plain reject().
    return f.exec() == TRequestForm::mrYes;
}
