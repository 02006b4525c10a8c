#pragma once
// The window "Импорт данных": parameter values of many elements from a workbook. The user opens a
// workbook, states the header row, the first data row and the end marker, picks an element type,
// maps workbook columns to its parameters and names the key column; every data row becomes one
// UPDATE per target table, sent through ClientQuery, with a result line per statement.
#include "exchange/ExcelImport.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TTreeGrid;
class TTreeNode;

struct TColumnCap
{
    int N = 0;        // the sheet column, from 1
    QString Cap;
    int NVLField = 0; // 0: not imported; k: the k-th parameter of the active type
};

class TExcelImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExcelImportForm(QWidget *parent = nullptr);
    ~TExcelImportForm() override;

    QLineEdit *FileEdit;
    QPushButton *OpenBtn;     // "Обзор"
    QLabel *StateLab;
    QPushButton *ImportBtn;   // "Импорт"
    QLineEdit *CapRowEdit;
    QLineEdit *DataRowEdit;
    QLineEdit *SymbolEdit;
    QComboBox *VLIdentCB;
    QComboBox *SetCapCB;
    QTreeWidget *ObjectTV;
    TTreeGrid *ParamsVST;
    QPlainTextEdit *ResultMemo;

    int ActiveObj() const { return fActiveObj; }
    void SetActiveObj(int Value);
    const QVector<TColumnCap> &ColCaps() const { return fColCaps; }
    const QVector<TImpElement> &ImpElements() const { return fImpElements; }

    void OpenBtnClick();
    void ImportBtnClick();
    // The drop-down of a grid row's parameter (the in-place editor); none while none is open.
    QComboBox *Editor() const { return fEditor; }
    bool EditRow(TTreeNode *Node);

    // The open dialog of a workbook (tests replace it); empty when cancelled.
    static std::function<QString(QWidget *Owner)> ChooseFile;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FillGrid();
    void EndEdit(bool Store);
    QString fileName;
    int fActiveObj = -1;
    QVector<TColumnCap> fColCaps;
    QVector<TImpElement> fImpElements;
    QComboBox *fEditor = nullptr;
    TTreeNode *fEditNode = nullptr;
};
