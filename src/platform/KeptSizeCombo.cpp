#include "platform/KeptSizeCombo.h"
#include <QEvent>
#include <QHash>
#include <QStandardItemModel>
#include <QStyle>

namespace {

struct TKeptHints
{
    QSize Hint, Minimum;
};

// The hints by everything QComboBox measures them from; a few hundred lists at most.
QHash<QString, TKeptHints> &Kept()
{
    static QHash<QString, TKeptHints> kept;
    return kept;
}
constexpr qsizetype kMaxKept = 256;
int gMeasured = 0, gReused = 0;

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
    return gMeasured;
}

int TKeptSizeComboBox::Reused()
{
    return gReused;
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
    if (key.isEmpty())
        return measure();
    auto it = Kept().find(key);
    if (it != Kept().end()) {
        const QSize kept = Minimum ? it->Minimum : it->Hint;
        if (kept.isValid()) {
            ++gReused;
            return kept;
        }
    } else {
        if (Kept().size() >= kMaxKept)
            Kept().clear();
        it = Kept().insert(key, {});
    }
    ++gMeasured;
    const QSize measured = measure();
    (Minimum ? it->Minimum : it->Hint) = measured;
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
        item->setData(Ids.at(i), Qt::UserRole);
        items << item;
    }
    model->invisibleRootItem()->appendRows(items);
}
