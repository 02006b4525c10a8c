/*
 * Answers a combo box's size hints from its own two fields first, then from a store shared by the
 * process and keyed by font, style, settings and item texts, and last by letting QComboBox
 * measure. Boxes with equal keys share one measurement. Style and font changes empty the two
 * fields, as do item changes under AdjustToContents, so the next request builds a fresh key.
 */
#include "platform/KeptSizeCombo.h"
#include "platform/KeptHints.h"
#include <QEvent>
#include <QStandardItemModel>
#include <QStyle>

namespace {

// The hints by everything QComboBox measures them from; a few hundred lists at most.
TKeptHintsStore &Kept()
{
    static TKeptHintsStore kept(256);
    return kept;
}

// The key of a list's hints; empty when they are not to be kept (a picture, a style sheet).
QString HintsKey(const QComboBox &Box)
{
    if (Box.testAttribute(Qt::WA_StyleSheet) || Box.style()->inherits("QStyleSheetStyle"))
        return QString();
    QString key;
    const int count = Box.count();
    key.reserve(64 + count * 16);
    key += Box.font().key();
    key += QStringLiteral("|%1,%2|%3|%4|%5,%6|%7|%8|%9|%10|")
               .arg(Box.logicalDpiX())
               .arg(Box.logicalDpiY())
               .arg(quintptr(Box.style()))
               .arg(int(Box.sizeAdjustPolicy()))
               .arg(Box.iconSize().width())
               .arg(Box.iconSize().height())
               .arg(Box.minimumContentsLength())
               .arg(Box.isEditable())
               .arg(Box.hasFrame())
               .arg(Box.placeholderText().size());
    key += Box.placeholderText();
    for (int i = 0; i < count; ++i) {
        if (Box.itemData(i, Qt::DecorationRole).isValid())
            return QString();
        const QString text = Box.itemText(i);
        // The length before each text keeps item borders apart: "ab", "c" gives 2:ab1:c, while
        // "a", "bc" gives 1:a2:bc.
        key += QString::number(text.size());
        key += QLatin1Char(':');
        key += text;
    }
    return key;
}

} // namespace

TKeptSizeComboBox::TKeptSizeComboBox(QWidget *Parent) : QComboBox(Parent)
{
    auto forget = [this] {
        // Under the other policies the hints already held outlive changes of the items.
        if (sizeAdjustPolicy() == AdjustToContents) {
            fHint = QSize();
            fMinimumHint = QSize();
        }
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, forget);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model(), &QAbstractItemModel::dataChanged, this, forget);
    connect(model(), &QAbstractItemModel::modelReset, this, forget);
}

int TKeptSizeComboBox::Measured()
{
    return Kept().Measured;
}

int TKeptSizeComboBox::Reused()
{
    return Kept().Reused;
}

QSize TKeptSizeComboBox::sizeHint() const
{
    if (!fHint.isValid())
        fHint = Hint(false);
    return fHint;
}

QSize TKeptSizeComboBox::minimumSizeHint() const
{
    if (!fMinimumHint.isValid())
        fMinimumHint = Hint(true);
    return fMinimumHint;
}

QSize TKeptSizeComboBox::Hint(bool Minimum) const
{
    const QString key = HintsKey(*this);
    auto measure = [&] { return Minimum ? QComboBox::minimumSizeHint() : QComboBox::sizeHint(); };
    // Without a key neither the store nor its counters are touched; the caller still holds the
    // result in its field.
    if (key.isEmpty())
        return measure();
    const QSize kept = Minimum ? Kept().At(key).Minimum : Kept().At(key).Hint;
    if (kept.isValid()) {
        ++Kept().Reused;
        return kept;
    }
    ++Kept().Measured;
    const QSize measured = measure();
    // Looked up again after measuring instead of holding a reference across it, since another At
    // call could drop the entry.
    TKeptHints &hints = Kept().At(key);
    (Minimum ? hints.Minimum : hints.Hint) = measured;
    return measured;
}

void TKeptSizeComboBox::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::FontChange) {
        fHint = QSize();
        fMinimumHint = QSize();
    }
    QComboBox::changeEvent(Event);
}

void AppendComboItems(QComboBox *List, const QStringList &Texts, const QList<int> &Ids)
{
    // Texts and Ids pair by index, so Ids needs at least as many entries as Texts.
    auto *model = qobject_cast<QStandardItemModel *>(List->model());
    if (!model) {
        for (qsizetype i = 0; i < Texts.size(); ++i)
            List->addItem(Texts.at(i), Ids.at(i));
        return;
    }
    QList<QStandardItem *> items;
    items.reserve(Texts.size());
    for (qsizetype i = 0; i < Texts.size(); ++i) {
        auto *item = new QStandardItem(Texts.at(i));
        // The role addItem uses for its user data, so currentData finds the id whichever branch
        // ran.
        item->setData(Ids.at(i), Qt::UserRole);
        items << item;
    }
    // One insertion for all rows announces them once, not once per item; the model then owns the
    // items.
    model->invisibleRootItem()->appendRows(items);
}
