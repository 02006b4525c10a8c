#pragma once
// What the two reliability result windows share: the sources to read ("Источники"), the
// refresh, "only the selected elements", export, showing the focused element, the search bar,
// the status line "Элементов: N" and the placement by the user's monitor settings.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class TClientDataSet;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

class TReliabilityResultBase : public QWidget
{
    Q_OBJECT
public:
    // Name: the window's component name; Mode: the server's mode of its rows (0 pipes, 10
    // buildings).
    TReliabilityResultBase(QWidget *Owner, const QString &Name, const QString &Caption, int Mode);
    ~TReliabilityResultBase() override;
    TReliabilityResultBase(const TReliabilityResultBase &) = delete;
    TReliabilityResultBase &operator=(const TReliabilityResultBase &) = delete;

    // Reads the rows of every source of the choice again; the status line counts them, also when
    // reading fails part-way.
    void LoadData();
    void ShowBtnClick();
    void ExcelBtnClick();
    // The number of element rows read last.
    int ElementCount() const { return fCount; }

    TTreeGrid *Tree;
    TSearchVSTFrame *SearchFrame;
    QButtonGroup *IstoksRG;
    QPushButton *RefreshBtn, *ShowSelBtn, *ShowBtn, *ExcelBtn;
    QLabel *StatusLabel;

protected:
    void showEvent(QShowEvent *event) override;
    // Between the grid and the buttons: the window's own options.
    void AddOptions(QWidget *Options);
    // The rows of one source, the current row of Ds on; Parent the source row. Returns the
    // element rows added.
    virtual int AddRows(TClientDataSet &Ds, TTreeNode *Parent) = 0;
    // A source's heading row.
    virtual TTreeNode *AddSourceRow(int Id, const QString &Caption) = 0;
    virtual void ClearRows() = 0;
    // The focused element's id and schematic type; false for none (a source row).
    virtual bool FocusedElement(int &Id, int &ObjType) const = 0;
    // The schematic's selection of a row's element.
    bool Selected(int Id, int Tip) const;
    bool OnlySelected() const;
    // Columns fitted by the export.
    QVector<int> fAutoSize;

private:
    int fMode, fCount = 0;
    bool fShown = false;
    class QVBoxLayout *fTop;
};
