#pragma once
// The objects window "Объекты": the tree of the objects and variants the user may see; new
// object, new variant, edit, delete, moves, and loading the chosen object into the client.
#include <QDialog>
#include <QHash>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

// One object of the tree.
struct TNodeRec
{
    int Id = 0;
    int IdFrom = 0;         // 0 for a base object
    bool IsARMJournal = false;
    QString Cap;
    int Attr = 0;           // the server's Atribut, kept and never interpreted
    int IdProj = 0;
    QString CapProj;
};

class TObjectsForm : public QDialog
{
    Q_OBJECT
public:
    // Modal results: an object was loaded; the user has no object and the program ends.
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TObjectsForm(QWidget *parent = nullptr);
    ~TObjectsForm() override;

    quint8 accNew = 0, accVer = 0, accEdit = 0, accDel = 0;
    bool accNewAcc = false;
    // The loaded object's id; -1 while none is loaded.
    int Tag = -1;

    TTreeGrid *ObjectsVST;
    // The search bar over the tree (Ctrl+H shows it again).
    TSearchVSTFrame *SearchFrame;
    QPlainTextEdit *DopInfoMemo;
    QLineEdit *OwnerEdit;
    QLineEdit *CreateDateEdit;
    QLabel *StatusBar;
    QAction *acNewKon;
    QAction *acNewSubKon;
    QAction *acEditKon;
    QAction *acDelKon;
    QAction *acSelect;
    QMenu *PopupMenu;
    QAction *ToRootItem;

    void FormShow();
    // Reads the objects again and rebuilds the tree; the focused node's parent keeps the focus.
    void LoadTree();
    void acNewKonExecute();
    void acNewSubKonExecute();
    void acEditKonExecute();
    void acDelKonExecute();
    // Asks, then loads the focused object into the client and closes with mrYes.
    void acSelectExecute();
    void ToRootItemClick();
    // The load itself, without the question.
    void LoadObject(const TNodeRec &Node);
    const TNodeRec *NodeData(const TTreeNode *Node) const;
    int BaseCount() const { return fBaseCount; }

    // The tree's events.
    void ObjectsVSTFocusChanged(TTreeNode *Node);
    void ObjectsVSTDragDrop(TTreeNode *Source, TTreeNode *Target);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    // Stores a move (DB_Objects 14) and moves the node under Target (none: the root).
    void MoveObject(TTreeNode *Node, TTreeNode *Target);
    // Runs the dialog "Объект"; true on "Готово".
    bool RunEditDialog(int Id, int OperType, bool *Journal = nullptr, QString *Caption = nullptr);
    bool fShown = false;
    QHash<int, TNodeRec> fNodes;
    int fBaseCount = 0;
};
