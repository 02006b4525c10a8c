#pragma once
// "Однолинейные схемы": the one-line schemes of the open object's active network as a tree (a
// scheme listed under the one its IdFrom names), opened in the internal-scheme window, made by
// the automatic creation dialog, renamed in "Однолинейная схема" and deleted. One list window
// per main window.
#include "shell/dialogs/EditDialog.h"
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

struct TSchemNode
{
    int Id = 0;
    int IdFrom = 0;
    int IdParent = 0;
    QString Caption;
};

// What the internal schemes offer the list; an empty entry does nothing.
struct TOneLineSchemLinks
{
    // Opens a scheme: of an electric substation (the owning element IdParent) or a one-line one.
    std::function<void(QWidget *Owner, bool Substation, int IdParent, const QString &Caption, int Id)> Open;
    // The automatic creation dialog of a new scheme, modal.
    std::function<void(QWidget *Owner)> NewSchem;
};
extern TOneLineSchemLinks OneLineSchemLinks;

class TOneLineSchemsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TOneLineSchemsForm(QWidget *parent = nullptr);

    void LoadSchems();
    void SelectBtnClick();
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    // The row of a node.
    const TSchemNode *NodeRow(TTreeNode *Node) const;

    QPushButton *SelectBtn, *NewBtn, *EditBtn, *DelBtn;
    TTreeGrid *SchemsVST;
    TSearchVSTFrame *SearchVSTFrame;
    // Replaces the modal name dialog in tests: Id in, the accepted name (none: cancelled).
    std::function<bool(int Id, QString &Caption)> EditName;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QVector<TSchemNode> fRows;
    bool fShown = false;
};

class TOneLineSchemEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TOneLineSchemEditForm(QWidget *parent = nullptr);

    int Id = 0;
    QLineEdit *CaptionEdit;

    void FormShow() override;
    void btnOkClick() override;
};

// The owner's list window (one per owner), made when there is none, shown.
TOneLineSchemsForm *ShowOneLineSchemsForm(QWidget *Owner);
// Fills the main window's acOneLineSchems.
void InstallOneLineSchems();
