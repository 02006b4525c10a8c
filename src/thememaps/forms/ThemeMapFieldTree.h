#pragma once
// The field tree of the thematic map editors: the element's own fields of the input, result,
// user and gtMoscow groups, then one bold row per field group with its fields. One small widget,
// so that another field tree can take its place.
#include "model/MetaElements.h"
#include <QTreeWidget>
#include <functional>

struct TFieldNode
{
    bool IsGroup = false;
    QString Caption;
    int ElemType = 0;
    int NetBase = 0;
    TMETA_GroupType Group = gtNil;
    QString Cod;
};

class TThemeMapFieldTree : public QTreeWidget
{
public:
    explicit TThemeMapFieldTree(QWidget *Parent);

    // Rebuilds the tree for that element type and network kind; NumericOnly keeps only integer
    // and real fields.
    void Fill(int ElemType, int NetBase, bool NumericOnly);
    // The focused row; false when none is focused.
    bool FocusedNode(TFieldNode &Node) const;
    // Focuses the first field row with that code; false when there is none.
    bool FocusCod(const QString &Cod);

    // A field row was focused (or a group row: IsGroup set).
    std::function<void(const TFieldNode &)> OnFocus;
    // A row was double-clicked.
    std::function<void()> OnActivate;

private:
    std::vector<TFieldNode> fNodes;
    QTreeWidgetItem *AddNode(QTreeWidgetItem *Parent, const TFieldNode &Node, const TMetaField *Field);
};
