#pragma once
// The electric cards' field tables in tests: what a control shows (a check box "1" or "0", a list
// its item's text, empty for none), typing into it (a list: choosing the item of that text), and a
// stored value as text (a date at midnight as its day, null as empty).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

inline QString ShownOf(QWidget *W)
{
    if (auto *e = qobject_cast<QLineEdit *>(W))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(W))
        return m->toPlainText();
    if (auto *c = qobject_cast<QCheckBox *>(W))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *b = qobject_cast<QComboBox *>(W))
        return b->currentText();
    return {};
}

inline void TypeInto(QWidget *W, const QString &Text)
{
    if (auto *e = qobject_cast<QLineEdit *>(W))
        e->setText(Text);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(W))
        m->setPlainText(Text);
    else if (auto *c = qobject_cast<QCheckBox *>(W))
        c->setChecked(Text == QLatin1String("1"));
    else if (auto *b = qobject_cast<QComboBox *>(W))
        b->setCurrentIndex(b->findText(Text));
}

inline QString StoredText(const QVariant &V)
{
    if (V.isNull())
        return {};
    const QString s = V.toString();
    return s.endsWith(QLatin1String("T00:00:00.000")) ? s.left(10) : s;
}
