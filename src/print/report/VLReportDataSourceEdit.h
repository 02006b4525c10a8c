#pragma once
// "Источник данных": one data source of a report template edited on a working copy: its name,
// network kind and element type, the fields to fetch (checked in the field tree), the condition
// and the area the elements are collected from (the object, contours, sources, selections).
#include "print/report/VLReportDataSource.h"
#include <QDialog>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TMetaElement;
class TQueryWhereFrame;
class TTreeGrid;
class TTreeNode;

// The captions of the six network kinds, in kind order.
const QStringList &ReportNetKindCaptions();

class TReportDSEditForm : public QDialog
{
    Q_OBJECT
public:
    // A node of the field tree.
    struct TFieldNode
    {
        bool IsGroup = false;
        QString Caption;
        int ObjType = 0;
        int NetBase = 0;
        int FieldType = 0;
        QString Cod;
    };

    // A node of the contour tree.
    struct TKonturNode
    {
        int Id = 0;
        int IdFrom = 0;
        bool IsEnabled = false;
        QString Caption;
    };

    explicit TReportDSEditForm(QWidget *AOwner = nullptr);
    ~TReportDSEditForm() override;

    // The working copy, loaded into the controls when the dialog is shown.
    std::unique_ptr<TReportDataSource> DS;
    TMetaElement *MetaElement = nullptr;

    // The element types offered in the chosen network kind; the first chosen.
    void FillObjTypes();
    // The field tree of the chosen type.
    void ObjTypesCBChange();
    // The contour tree from the server, the active contour checked and focused.
    void FillKonturs();
    // The working copy into the controls.
    void LoadControls();
    // "Готово": validates and stores into the working copy; accepts when it holds a field.
    void OkBtnClick();
    // "Текущий": the active contour's node checked and focused.
    void CurrentKonturBtnClick();
    // "Вложенные": the focused contour and every contour below it checked.
    void ChildKontursBtnClick();
    // The area choice: 0 "Весь объект" .. 4 "Выделенные элементы".
    int AreaType() const;
    void SetAreaType(int Value);

    QLineEdit *NameEdit;
    QComboBox *ObjTypesCB, *BaseLayerCB;
    QTabWidget *MainPC, *FieldsPC;
    TTreeGrid *AllFieldsVST;
    QPushButton *UncheckAllBtn, *CheckAllBtn;
    QPlainTextEdit *OperatorsMemo, *FunctionsMemo;
    TQueryWhereFrame *QueryWhereFrame;
    QButtonGroup *AreaRG;
    TTreeGrid *KontursVST;
    QPushButton *ExcludeAllBtn, *IncludeAllBtn, *CurrentBtn, *ChildsBtn;
    QPushButton *CancelBtn, *OkBtn;

    // The editor of a data source: a copy edited in the dialog, assigned back on OK.
    static bool Execute(TReportDataSource &Source);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void AddField(TTreeNode *Parent, const class TMetaField &F, bool Checkable);
    void AddKonturs(TTreeNode *Parent, int IdFrom, std::vector<int> &Path);
    void FieldFocusChanged(TTreeNode *Node);
    static void CheckAll(TTreeGrid *Grid, bool On);
    std::vector<std::unique_ptr<TFieldNode>> fFields;
    std::vector<TKonturNode> fKonturs;
    bool fLoaded = false;
};
