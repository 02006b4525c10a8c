#pragma once
// Named sets of schematic elements kept on the server for the user: "Набор выделения" stores the
// selected elements and selects them again, "Набор маркеров" stores the marked elements with
// their marker symbols and puts the markers back. One window, two parameter sets; each stays on
// top, is centred and frees itself when closed. Names and notes are edited in the list.
#include <QDialog>
#include <QString>
#include <functional>

class QPushButton;
class TTreeGrid;
class TTreeNode;

// What tells the two kinds of set apart.
struct TElemsSetKind
{
    QString Caption;
    int ListMode;                       // ElemsSet modes: list, then new, one set, delete
    QString NothingMessage;             // when there is nothing to store
    QString AddHint;
    QString ApplyCaption, ApplyHint;
    std::function<QString()> TakeElems;  // the JSON text of the current elements
    std::function<void(const QString &)> ApplyElems;
};
TElemsSetKind SelectionSetKind();
TElemsSetKind MarkersSetKind();

class TSelectionSetsForm : public QDialog
{
    Q_OBJECT
public:
    TSelectionSetsForm(const TElemsSetKind &Kind, QWidget *parent = nullptr);

    // Lists the sets, focusing the one with FocusId.
    void FillList(int FocusId = 0);
    void AddClick();
    void ApplyClick();
    void DeleteClick();
    // The in-place edit of a name (column 0) or note (column 1).
    void SaveText(TTreeNode *Node, int Column, const QString &Text);

    TElemsSetKind Kind;
    TTreeGrid *RecordsVST;
    QPushButton *AddBtn, *ApplyBtn, *DeleteBtn;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool fShown = false;
};

// The window of that component name under Owner, made when there is none, shown.
TSelectionSetsForm *ShowElemsSetsForm(QWidget *Owner, const QString &Name, const TElemsSetKind &Kind);
// The window that owns a ribbon action (the main window); the active window when none.
QWidget *ActionOwnerWindow(const QString &Action);
// Fills the main window's acSelectionSets and acMarkersSets.
void InstallElemsSets();
