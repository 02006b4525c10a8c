/*
 * Links three edits by mark = ground - depth, in both directions. A change of ground or depth runs
 * DepthRule and a change of the mark runs MarkRule; what a rule writes is written under
 * QSignalBlocker, so it starts no further rule. Signals are connected only in Attach, after the
 * edits have been filled.
 */
#include "cards/common/DepthCoupling.h"
#include "cards/common/VLPassportForm.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

namespace {

// The number of an edit's text; none when it is no finite number.
bool NumberOf(const QLineEdit *E, double &V)
{
    bool ok = false;
    // Read in the default locale, the same one DifferenceText writes in, so a result can be parsed
    // again.
    V = QLocale().toDouble(E->text().trimmed(), &ok);
    return ok && std::isfinite(V);
}

QString DifferenceText(const QLineEdit *A, const QLineEdit *B)
{
    double a = 0, b = 0;
    if (!NumberOf(A, a) || !NumberOf(B, b))
        return QStringLiteral("0");
    // Twelve significant digits hide binary rounding: 0.3 - 0.1 shows as 0.2, not
    // 0.19999999999999998.
    return QLocale().toString(a - b, 'g', 12);
}

struct TNest
{
    int &n;
    int &max;
    // Counts the entry and records the peak; the destructor undoes the count on each way out,
    // MarkRule's early return included.
    TNest(int &N, int &Max) : n(N), max(Max) { max = std::max(max, ++n); }
    ~TNest() { --n; }
};

} // namespace

TDepthCoupling::TDepthCoupling(QLineEdit *Ground, QLineEdit *Depth, QLineEdit *Mark, TDepthCouplingVariant Variant, QObject *Owner)
    : QObject(Owner), fGround(Ground), fDepth(Depth), fMark(Mark), fVariant(Variant)
{
}

void TDepthCoupling::Attach()
{
    // A repeated Attach connects nothing twice and only recomputes the mark.
    if (!fAttached) {
        fAttached = true;
        for (QLineEdit *e : {fGround, fDepth})
            connect(e, &QLineEdit::textChanged, this, [this, e] { DepthRule(e); });
        connect(fMark, &QLineEdit::textChanged, this, [this] { MarkRule(); });
    }
    DepthRule(fDepth);
}

void TDepthCoupling::DepthRule(QLineEdit *Sender)
{
    TNest nest(fNesting, MaxNesting);
    ++DepthRuns;
    if (fVariant.EmptyBecomesZero && Sender->text().isEmpty()) {
        const QSignalBlocker hold(Sender);
        Sender->setText(QStringLiteral("0"));
    }
    const QSignalBlocker hold(fMark);
    fMark->setText(DifferenceText(fGround, fDepth));
}

void TDepthCoupling::MarkRule()
{
    TNest nest(fNesting, MaxNesting);
    ++MarkRuns;
    if ((fVariant.EmptyBecomesZero || fVariant.EmptyMarkBecomesZero) && fMark->text().isEmpty()) {
        const QSignalBlocker hold(fMark);
        fMark->setText(QStringLiteral("0"));
    }
    if (!fVariant.MarkDrivesDepth)
        return;
    {
        const QSignalBlocker hold(fDepth);
        // With ground 150 and a typed mark of 147, the depth becomes 3 and DepthRule then writes
        // 150 - 3 = 147 back.
        fDepth->setText(DifferenceText(fGround, fMark));
    }
    // The mark written back from the depth, as a typed depth would.
    DepthRule(fDepth);
}

QWidget *NewDepthRow(QWidget *Parent, QLineEdit *&Depth, QLineEdit *&Mark)
{
    Depth = new QLineEdit(Parent);
    Depth->setObjectName(QStringLiteral("GlubinaEdit"));
    TVLPassportForm::FloatField(Depth);
    Mark = new QLineEdit(QStringLiteral("0"), Parent);
    Mark->setObjectName(QStringLiteral("GlubinaAbsEdit"));
    Mark->setToolTip(QStringLiteral("Абсолютная глубина выпуска"));
    Mark->setAlignment(Qt::AlignRight);
    TVLPassportForm::FloatField(Mark);
    auto *row = new QWidget(Parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Adding the edits to this layout makes row their parent, so they are destroyed with it.
    h->addWidget(Depth);
    h->addWidget(new QLabel(QStringLiteral("абс."), row));
    h->addWidget(Mark);
    return row;
}
