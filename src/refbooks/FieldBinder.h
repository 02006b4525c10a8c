#pragma once
// Data-aware controls of a dialog: each bound control shows its field of the dataset's current
// row and writes every change into that field at once (the row must be in the edit state). A
// number edit writes its text as a number, nothing when the text does not convert (the dialog's
// check refuses that text), null when empty.
#include <QObject>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class TClientDataSet;

class TFieldBinder : public QObject
{
    Q_OBJECT
public:
    enum class TKind
    {
        Text,
        Number,
        Integer
    };
    // Ds outlives the binder; the binder is owned by Parent.
    TFieldBinder(TClientDataSet &Ds, QObject *Parent);

    // Shows the field in the control and binds it; a field the row lacks leaves the control
    // unbound.
    void Bind(QLineEdit *Edit, const QString &Field, TKind Kind = TKind::Text);
    void Bind(QPlainTextEdit *Memo, const QString &Field);
    void Bind(QCheckBox *Check, const QString &Field);

private:
    void Write(const QString &Field, TKind Kind, const QString &Text);
    TClientDataSet &fDs;
};
