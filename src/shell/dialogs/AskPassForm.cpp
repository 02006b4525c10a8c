/*
 * Asks for a code in a small modal dialog and reports whether the entry matched. Every ending
 * through accept or reject arrives in done, which compares first, then wipes both strings and
 * closes. Execute therefore reads only the stored flag, as the texts are gone by then.
 */
#include "shell/dialogs/AskPassForm.h"
#include "platform/WindowPlace.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Compares without stopping at the first difference, so the time does not tell how much matched.
bool SameSecret(const QString &a, const QString &b)
{
    const qsizetype n = std::max(a.size(), b.size());
    // Starting from the lengths keeps a string with trailing zero characters from equalling a
    // shorter one padded with zeros. For "ab" and "abc" it starts at 2 ^ 3 = 1, so the result is
    // already unequal.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter string is padded with 0, so the loop runs to the longer length without
        // reading past either end.
        const char16_t x = i < a.size() ? a[i].unicode() : 0;
        const char16_t y = i < b.size() ? b[i].unicode() : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}
} // namespace

TAskPassForm::TAskPassForm(const QString &AccessCode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), fAccessCode(AccessCode)
{
    setObjectName(QStringLiteral("AskPassForm"));
    setWindowTitle(QStringLiteral("Пароль"));

    auto *label = new QLabel(QStringLiteral("Пароль"), this);
    PassEdit = new QLineEdit(this);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    PassEdit->setToolTip(QStringLiteral("Поле для ввода пароля"));
    PassEdit->setContextMenuPolicy(Qt::NoContextMenu);
    label->setBuddy(PassEdit);
    EnterBtn = new QPushButton(QStringLiteral("Вход"), this);
    EnterBtn->setObjectName(QStringLiteral("EnterBtn"));
    EnterBtn->setFlat(true);
    // As the default button, it is also triggered by Enter in the password field.
    EnterBtn->setDefault(true);
    connect(EnterBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(EnterBtn);
    buttons->addStretch(1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->addWidget(label);
    main->addWidget(PassEdit);
    main->addStretch(1);
    main->addLayout(buttons);
    setFixedSize(224, 115);
    CenterOnScreen(this);
    PassEdit->setFocus();
}

TAskPassForm::~TAskPassForm()
{
    // Covers a dialog destroyed without having gone through done; a second wipe does no harm.
    Wipe();
}

void TAskPassForm::Wipe()
{
    // setText also drops the field's undo history.
    PassEdit->setText(QString());
    fAccessCode.clear();
}

void TAskPassForm::done(int r)
{
    // An empty access code grants nothing, even for an empty entry. The comparison must precede
    // Wipe, which clears both sides.
    fGranted = r == QDialog::Accepted && !fAccessCode.isEmpty() && SameSecret(PassEdit->text(), fAccessCode);
    Wipe();
    QDialog::done(r);
}

bool TAskPassForm::Execute(const QString &AccessCode, QWidget *owner)
{
    TAskPassForm f(AccessCode, owner);
    f.exec();
    return f.Granted();
}
