#pragma once
// A drop-down list whose size hints are measured once per distinct list: a list sized to its
// contents measures the text of every item when first laid out, which for a long list (the
// plots of a network) costs more than the rest of its window. The hints are kept for the
// process by the list's texts, font, resolution and the style's inputs, and are the ones
// QComboBox computes; a list with pictures or under a style sheet is measured as usual.
#include <QComboBox>

class TKeptSizeComboBox : public QComboBox
{
public:
    explicit TKeptSizeComboBox(QWidget *Parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Lists measured and lists whose hints came from the kept ones; for tests.
    static int Measured();
    static int Reused();

protected:
    void changeEvent(QEvent *Event) override;

private:
    QSize Hint(bool Minimum) const;

    // As QComboBox, each hint is computed once and kept until the font or the style changes
    // (and while the list is sized to its contents at every change, until the items change).
    mutable QSize fHint, fMinimumHint;
};

// Every item of Texts with its id of Ids added to List in one insertion, as addItem adds them one
// by one.
void AppendComboItems(QComboBox *List, const QStringList &Texts, const QList<int> &Ids);
