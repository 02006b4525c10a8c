#pragma once
// "Метки": the label sets of the main schematic grouped by element type (bold group rows), with
// their network and a "*" for shared sets; sets are added, edited and deleted here and the label
// manager takes each change over. Only the user who made a set edits or deletes it.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QToolButton;
class TTreeGrid;
class TTreeNode;
class TLabelEditForm;

struct TLabelNode
{
    bool IsCat = false;
    int Id = 0;
    QString Caption;
    int ObjType = 0;
    int IdNet = -1;
    int OwnerUser = -1;
    bool IsGlobal = false;
    QString NetCap;
};

class TLabelsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLabelsForm(QWidget *parent = nullptr);
    ~TLabelsForm() override;

    void RefreshList();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    // Compares two rows by a column: caption, network id, shared flag.
    static int CompareNodes(const TLabelNode &A, const TLabelNode &B, int Column);

    TTreeGrid *LabelsVST;
    QToolButton *AddBtn, *EditBtn, *DelBtn;

    // Runs the editor modally; true on "Готово". Tests put their own driver here.
    static std::function<bool(TLabelEditForm &Form)> RunEditor;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    const TLabelNode *FocusedSet() const;
    std::vector<std::unique_ptr<TLabelNode>> fNodes;
};

// Opens the window (one instance, "LabelsForm") in the main window.
void OpenLabelsForm();
