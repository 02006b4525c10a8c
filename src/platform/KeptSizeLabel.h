#pragma once
// A label whose size hints are measured once per distinct text: a label measures its text three
// times when first laid out (its width alone, on one line, and its narrowest), which for a card's
// dozen row labels costs more than painting them. The hints are kept for the process by the
// text, font, resolution and the label's own inputs, and are the ones QLabel computes; a label
// with rich text, word wrap, a picture or under a style sheet is measured as usual.
#include <QLabel>

class QFormLayout;

class TKeptSizeLabel : public QLabel
{
public:
    explicit TKeptSizeLabel(const QString &Text, QWidget *Parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Labels measured and labels whose hints came from the kept ones; for tests.
    static int Measured();
    static int Reused();

private:
    QSize Hint(bool Minimum) const;
};

// As QFormLayout::insertRow(Row, Label, Field) (Row -1: addRow): a label of that text (none for
// an empty one) with the field as its buddy, the label a TKeptSizeLabel.
void InsertKeptLabelRow(QFormLayout *Form, int Row, const QString &Label, QWidget *Field);
