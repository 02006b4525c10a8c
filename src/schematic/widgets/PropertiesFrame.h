#pragma once
// The property inspector: the entries of one edited thing as a tree of name and value rows. A
// group's members, the X and Y of a point and the 2k / 2k + 1 coordinates of a vertex list are
// child rows. Editable value cells are edited in place (PropertiesFrameEditor). The frame owns
// the entries it shows; whoever fills it builds them over the thing and clears the frame before
// the thing goes.
#include "schemcore/ElemProperty.h"
#include <QWidget>

class TTreeGrid;
class TTreeNode;
class TPropsEditorDelegate;

// The entry of a row: Top is the top-level entry, Entry the row's own (a group's member for a
// member row, else Top), SubInd -1 for a top-level row, else the child row's number.
struct TPropRow
{
    TElemProperty *Top = nullptr;
    TElemProperty *Entry = nullptr;
    int SubInd = -1;
};

class TPropsFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TPropsFrame(QWidget *parent = nullptr);
    ~TPropsFrame() override;

    // Shows a new set of entries (an edit in progress is first committed to the old entry).
    // Owner names the edited thing for Forget.
    void FillProperties(TElemProperties &&Props, const void *Owner = nullptr);
    // Removes every row and entry; an edit in progress is dropped.
    void ClearProperties();
    // Re-reads every shown value; vertex lists get their rows anew, an expanded one stays so.
    void UpdateValues();
    // Clears the frame when it shows the entries of Owner.
    void Forget(const void *Owner);
    const void *Owner() const { return fOwner; }

    const TElemProperties &Properties() const { return eProperties; }
    TPropRow RowOf(TTreeNode *Node) const;
    // The text of a cell as shown (colour cells have none).
    QString CellText(TTreeNode *Node, int Column) const;
    // Puts the focused cell's text on the clipboard.
    void CopyFocusedCell();

    TTreeGrid *PropertiesVST;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    friend class TPropsEditorDelegate;
    void BuildRows();
    void AddChildRows(TTreeNode *Node, TElemProperty &Entry);
    // Entries handed over while an entry writes its value are shown once the write is over.
    void ApplyPending();

    TElemProperties eProperties;
    const void *fOwner = nullptr;
    TPropsEditorDelegate *fEditor;
    int fWriting = 0;
    bool fPending = false;
    TElemProperties fPendingProps;
    const void *fPendingOwner = nullptr;
};

// The main window's inspector (none before its first show): fills the object model's and the
// schematic window's seams of the inspector and the main window's panel hook.
TPropsFrame *MainPropsFrame();
void InstallPropsFrame();
