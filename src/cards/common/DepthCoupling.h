#pragma once
// Ground level, depth below it and absolute mark of one point kept in step: the depth (or the
// ground level) typed gives the mark, the mark typed gives the depth; each rule writes the other
// edit with its handler held, so that the two never call each other in a loop.
#include <QObject>

class QLineEdit;
class QWidget;

// A row of a depth edit, the label "абс." and the absolute-mark edit (right-aligned, "0", hint
// "Абсолютная глубина выпуска"), both with the number key filter.
QWidget *NewDepthRow(QWidget *Parent, QLineEdit *&Depth, QLineEdit *&Mark);

// How a card couples its three edits.
struct TDepthCouplingVariant
{
    bool EmptyBecomesZero = true;   // an emptied edit shows "0"; else it stays empty
    bool MarkDrivesDepth = true;    // a typed mark rewrites the depth; else the mark is shown only
    bool EmptyMarkBecomesZero = false;   // an emptied mark shows "0" even where an emptied depth stays
};

class TDepthCoupling : public QObject
{
public:
    TDepthCoupling(QLineEdit *Ground, QLineEdit *Depth, QLineEdit *Mark, TDepthCouplingVariant Variant, QObject *Owner);

    // Starts following the edits (a card calls it once its load filled them) and shows the mark.
    void Attach();
    // The mark := ground − depth ("0" when either is no number).
    void DepthRule(QLineEdit *Sender);
    // The depth := ground − mark ("0" when either is no number), then the mark from it.
    void MarkRule();

    // How deep the rules ever ran inside one another (2 at most: the mark rule runs the depth rule).
    int MaxNesting = 0;
    int DepthRuns = 0, MarkRuns = 0;

private:
    QLineEdit *fGround, *fDepth, *fMark;
    TDepthCouplingVariant fVariant;
    bool fAttached = false;
    int fNesting = 0;
};
