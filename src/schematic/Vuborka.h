#pragma once
// "Выборка элементов": the elements of one type that satisfy a condition, within the checked
// contours or within the networks of sources, found by the server; the found elements shown on
// the schematic, opened in their cards, selected or marked, exported to a spreadsheet. Named
// query templates of the network are saved, loaded and deleted. Each opening makes a new window
// that stays on top and frees itself when closed.
#include "model/MetaElements.h"
#include "schematic/VLMetaFieldsTree.h"
#include <QDialog>
#include <QVector>
#include <deque>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TClientDataSet;
class TQueryWhereFrame;
class TTreeGrid;
class TTreeNode;

struct TAreaKonturNode
{
    int Id = 0;
    int IdFrom = 0;
    bool IsEnabled = false;
    QString Caption;
};

class TVuborkaForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVuborkaForm(QWidget *parent = nullptr);
    ~TVuborkaForm() override;

    // Areas of "Тип области".
    enum { arKontur, arIstok, arSelIstoks };

    // The element type chosen: its metadata, field tree and templates.
    void ObjTypesCBChange();
    // "Запрос": composes the request and fills the result table; false when nothing ran.
    bool RunQuery();
    // The request of "Запрос" (JSON text of Istok, Network and Query); empty after a message.
    QString ComposeRequest();
    // The display codes: "Код", then every checked field other than it, in tree order.
    TCodsArr DisplayCods() const;
    // Contour buttons.
    void CheckCurrentKontur();
    void CheckNestedKonturs();
    void CheckAllKonturs(bool Checked);
    // Result rows.
    void CheckAllRows(bool Checked);
    void SelectRows(bool Select);
    void MarkRows(bool Mark);
    void ShowFocusedOnSchem();
    void ShowFocusedCard();
    // "Распечатать данные": the result table as a report in the print preview.
    void PrintClick();
    void ExportClick();
    // Templates.
    void FillShablons(int ChooseId = 0);
    void LoadShablon();
    void SaveShablon();
    void DeleteShablon();

    int IdNetwork = 0;
    int BaseNet = -1;
    TMetaElement *MetaElement = nullptr;

    QComboBox *ShablonCB;
    QToolButton *SaveBtn, *LoadBtn, *DeleteBtn;
    QTabWidget *PageControl;
    QLineEdit *NetworkEdit;
    QComboBox *ObjTypesCB;
    QTabWidget *FieldsPages;
    TTreeGrid *AllFieldsVST;
    QPlainTextEdit *OperatorsMemo, *FunctionsMemo;
    TQueryWhereFrame *QueryWhereFrame;
    QRadioButton *KonturRB, *IstokRB, *SelIstoksRB;
    QToolButton *BySelectedBtn;
    QPushButton *QueryBtn;
    TTreeGrid *KontursVST;
    QToolButton *CurrentKonturBtn, *NestedKontursBtn, *CheckAllKontursBtn, *UncheckAllKontursBtn;
    TTreeGrid *ResultsVST;
    QLabel *StatusLabel;
    QToolButton *FindBtn, *CardBtn, *CheckAllBtn, *UncheckAllBtn, *SelectBtn, *UnselectBtn, *MarkBtn, *UnmarkBtn,
        *ExcelBtn, *PrintBtn;
    // The server type code of the run whose rows the result table holds.
    int ResultsType = 0;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void FillFieldTree();
    void LoadKonturs();
    void FieldFocused(TTreeNode *Node);
    void FillResults(TClientDataSet &Rows, const TCodsArr &Cods);
    // Loaded elements of the checked rows, of the type of the run.
    QVector<class TSchemObject *> CheckedElems() const;
    int ChosenTypeInd() const;
    QString NodeCod(TTreeNode *Node) const;

    std::deque<TFieldNode> fFields;
    QVector<TAreaKonturNode> fKonturs;
};

// Opens a new selection window (acObjectsQuery).
void ShowVuborkaForm(QWidget *Owner);
// Fills SchemHooks' condition drag and the main window's acObjectsQuery.
void InstallVuborka();
