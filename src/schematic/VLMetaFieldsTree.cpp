/*
 * Shows metadata fields in a one-column tree without a header. Fill turns the metadata into
 * TFieldNode entries owned by fNodes, and the tree nodes carry plain pointers to them; the text,
 * hint and style callbacks read those entries when a cell is shown. The same pointers are handed
 * out by FieldOf and FocusedField, so they last until the next Fill.
 */
#include "schematic/VLMetaFieldsTree.h"
#include <QHeaderView>

QColor FieldGroupColor(TMETA_GroupType Group)
{
    switch (Group) {
    case gtResult: return Qt::blue;
    case gtUser: return Qt::darkGreen;
    case gtGIS:
    case gtStyle: return Qt::red;
    case gtFormula: return QColor(128, 0, 128);
    default: return Qt::black;
    }
}

TMetaFieldsTree::TMetaFieldsTree(QWidget *parent) : TTreeGrid(parent)
{
    SetColumns({TGridColumn{QString(), 250}});
    header()->hide();
    HeaderSorting = false;
    OnGetText = [this](TTreeNode *n, int) {
        const TFieldNode *f = n->DataAs<TFieldNode>();
        return f ? f->Caption : QString();
    };
    OnGetHint = [this](TTreeNode *n, int c) { return Text(n, c); };
    OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &st) {
        if (const TFieldNode *f = n->DataAs<TFieldNode>()) {
            st.Bold = f->IsGroup;
            st.TextColor = f->IsGroup ? QColor(Qt::black) : FieldGroupColor(f->Group);
        }
    };
}

void TMetaFieldsTree::Fill(int ElemType, int NetBase, TMETA_GroupType_Set Groups)
{
    BeginUpdate();
    // The tree is emptied before its entries are freed, because its nodes still point into fNodes.
    Clear();
    fNodes.clear();
    auto add = [this](TTreeNode *parent, TFieldNode node) {
        // Each entry has its own allocation, so its address stays the same when the vector grows.
        fNodes.push_back(std::make_unique<TFieldNode>(std::move(node)));
        return AddChild(parent, int(fNodes.size()), fNodes.back().get());
    };
    for (const TMetaField &f : MetaElements.GetFields(ElemType, NetBase, Groups))
        add(nullptr, {false, f.Cap, ElemType, NetBase, f.Group, f.GetCod()});
    for (const TMetaGroup *g : MetaElements.GetGroups(ElemType, NetBase)) {
        TTreeNode *gn = add(nullptr, {true, g->Cap, ElemType, NetBase, gtNil, QString()});
        for (const TMetaField &f : g->Fields)
            add(gn, {false, f.Cap, ElemType, NetBase, f.Group, f.GetCod()});
    }
    EndUpdate();
}

const TFieldNode *TMetaFieldsTree::FieldOf(TTreeNode *Node) const
{
    const TFieldNode *f = Node ? Node->DataAs<TFieldNode>() : nullptr;
    // Group captions carry an empty Cod and gtNil, so they are filtered out here.
    return f && !f->IsGroup ? f : nullptr;
}

const TFieldNode *TMetaFieldsTree::FocusedField() const
{
    return FieldOf(FocusedNode());
}
