/*
 * Ties dialog controls to named fields of one dataset. Binding first copies the field's value into
 * the control, then connects the change signal, and from there on edits go through to the row. The
 * field is looked up by name again on each write, so no field pointer is held between edits.
 */
#include "refbooks/FieldBinder.h"
#include "platform/ClientDataSet.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

TFieldBinder::TFieldBinder(TClientDataSet &Ds, QObject *Parent) : QObject(Parent), fDs(Ds) {}

void TFieldBinder::Bind(QLineEdit *Edit, const QString &Field, TKind Kind)
{
    TField *f = fDs.FindField(Field);
    if (!f)
        return;
    if (f->IsNull())
        Edit->clear();
    else if (Kind == TKind::Number)
        Edit->setText(QLocale().toString(f->AsFloat(), 'g', 15));
    else
        Edit->setText(f->AsString());
    // Connected after the value is shown, so filling the edit does not write the 15-digit text
    // back into the row.
    connect(Edit, &QLineEdit::textChanged, this, [this, Field, Kind](const QString &t) { Write(Field, Kind, t); });
}

void TFieldBinder::Bind(QPlainTextEdit *Memo, const QString &Field)
{
    TField *f = fDs.FindField(Field);
    if (!f)
        return;
    Memo->setPlainText(f->AsString());
    connect(Memo, &QPlainTextEdit::textChanged, this, [this, Field, Memo] { Write(Field, TKind::Text, Memo->toPlainText()); });
}

void TFieldBinder::Bind(QCheckBox *Check, const QString &Field)
{
    TField *f = fDs.FindField(Field);
    if (!f)
        return;
    Check->setChecked(f->AsBoolean());
    connect(Check, &QCheckBox::toggled, this, [this, Field](bool on) {
        if (TField *f = fDs.FindField(Field))
            f->SetAsBoolean(on);
    });
}

void TFieldBinder::Write(const QString &Field, TKind Kind, const QString &Text)
{
    TField *f = fDs.FindField(Field);
    if (!f)
        return;
    // Text is passed on untrimmed, even when empty; only the two numeric kinds clear the field.
    if (Kind == TKind::Text) {
        f->SetAsString(Text);
        return;
    }
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        f->Clear();
        return;
    }
    // A failed conversion leaves the last good value: "12" edited to "12x" keeps 12.
    bool ok = false;
    if (Kind == TKind::Number) {
        const double v = QLocale().toDouble(t, &ok);
        if (ok)
            f->SetAsFloat(v);
    } else {
        const int v = t.toInt(&ok);
        if (ok)
            f->SetAsInteger(v);
    }
}
