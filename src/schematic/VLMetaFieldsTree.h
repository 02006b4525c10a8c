#pragma once
// The fields of one element type as a tree: the element's own input, result and user fields at
// the top, then one bold entry per field group with its fields below. Entries are coloured by
// field group; the hint of an entry is its text. Label and thematic-map editors pick fields here.
#include "model/MetaElements.h"
#include "platform/TreeGrid.h"
#include <QColor>
#include <vector>

// An entry of a field list: a group caption or one field of an element type and network kind.
struct TFieldNode
{
    bool IsGroup = false;
    QString Caption;
    int ElemType = 0;
    int NetBase = -1;
    TMETA_GroupType Group = gtNil;
    QString Cod;
};

// Text colour of a field group: input data black, results blue, user parameters green, GIS and
// style fields red, formulas purple.
QColor FieldGroupColor(TMETA_GroupType Group);

class TMetaFieldsTree : public TTreeGrid
{
    Q_OBJECT
public:
    explicit TMetaFieldsTree(QWidget *parent = nullptr);

    // The fields of the type in that network kind; empty for a type without metadata.
    void Fill(int ElemType, int NetBase, TMETA_GroupType_Set Groups = {gtIsh, gtResult, gtUser});
    // The focused entry when it is a field (not a group); none otherwise.
    const TFieldNode *FocusedField() const;
    const TFieldNode *FieldOf(TTreeNode *Node) const;

private:
    std::vector<std::unique_ptr<TFieldNode>> fNodes;
};
