/*
 * Shows the metadata fields of one element type and network kind as a tree and reports the row
 * chosen in it. Fill rebuilds the rows; AddNode appends a record to fNodes and stores its index in
 * the item, which FocusedNode and FocusCod use to get from item back to record. The records and
 * the items must therefore be cleared and filled together. Focus changes and double clicks reach
 * the owner through OnFocus and OnActivate, which may be left unset.
 */
#include "thememaps/forms/ThemeMapFieldTree.h"
#include <QHeaderView>

namespace {

QColor GroupColour(TMETA_GroupType g)
{
    switch (g) {
    case gtResult: return Qt::blue;
    case gtUser: return QColor(0, 128, 0);
    case gtGIS:
    case gtStyle: return Qt::red;
    case gtFormula: return QColor(128, 0, 128);
    default: return Qt::black;
    }
}

bool Numeric(const TMetaField &f)
{
    return f.aType == tpInt || f.aType == tpFloat;
}

} // namespace

TThemeMapFieldTree::TThemeMapFieldTree(QWidget *Parent) : QTreeWidget(Parent)
{
    setObjectName(QStringLiteral("AllFieldsVST"));
    setHeaderHidden(true);
    setColumnCount(1);
    // FocusedNode returns false when the current item becomes null, so OnFocus is not called then.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *, QTreeWidgetItem *) {
        TFieldNode n;
        if (FocusedNode(n) && OnFocus)
            OnFocus(n);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) {
        if (OnActivate)
            OnActivate();
    });
}

QTreeWidgetItem *TThemeMapFieldTree::AddNode(QTreeWidgetItem *Parent, const TFieldNode &Node, const TMetaField *Field)
{
    fNodes.push_back(Node);
    auto *it = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(this);
    it->setText(0, Node.Caption);
    it->setToolTip(0, Node.Caption);
    // The record was pushed just above, so its index is the size minus one: the first row gets 0.
    it->setData(0, Qt::UserRole, int(fNodes.size()) - 1);
    if (Node.IsGroup) {
        QFont f = it->font(0);
        f.setBold(true);
        it->setFont(0, f);
    } else if (Field) {
        it->setForeground(0, GroupColour(Field->Group));
    }
    return it;
}

void TThemeMapFieldTree::Fill(int ElemType, int NetBase, bool NumericOnly)
{
    clear();
    fNodes.clear();
    auto node = [&](const TMetaField &f) {
        return TFieldNode{false, f.Cap, ElemType, NetBase, f.Group, f.GetCod()};
    };
    for (const TMetaField &f : MetaElements.GetFields(ElemType, NetBase, {gtIsh, gtResult, gtUser, gtMoscow}))
        if (!NumericOnly || Numeric(f))
            AddNode(nullptr, node(f), &f);
    // The group row is added before its fields are filtered, so it stays even when NumericOnly
    // drops them all.
    for (const TMetaGroup *g : MetaElements.GetGroups(ElemType, NetBase)) {
        QTreeWidgetItem *gi = AddNode(nullptr, TFieldNode{true, g->Cap, ElemType, NetBase, gtNil, QString()}, nullptr);
        for (const TMetaField &f : g->Fields)
            if (!NumericOnly || Numeric(f))
                AddNode(gi, node(f), &f);
    }
    expandAll();
}

bool TThemeMapFieldTree::FocusedNode(TFieldNode &Node) const
{
    const QTreeWidgetItem *it = currentItem();
    if (!it)
        return false;
    Node = fNodes.at(size_t(it->data(0, Qt::UserRole).toInt()));
    return true;
}

bool TThemeMapFieldTree::FocusCod(const QString &Cod)
{
    // Tree order decides between equal codes. Moving the focus here also fires OnFocus, unless the
    // row is already current.
    for (QTreeWidgetItemIterator i(this); *i; ++i) {
        const TFieldNode &n = fNodes.at(size_t((*i)->data(0, Qt::UserRole).toInt()));
        if (!n.IsGroup && n.Cod.compare(Cod, Qt::CaseInsensitive) == 0) {
            setCurrentItem(*i);
            return true;
        }
    }
    return false;
}
