#pragma once
// The window "Тепловые потери": the inputs of the normative heat-loss calculator (filling and
// testing temperatures, source, consumer, pipe and ownership filters), the run, the parameters
// of each source's network layers, the losses of every source, layer and period in a tree grid
// and its spreadsheet export. A new window at every use of the main window's action; it stays
// on top and frees itself when closed.
#include "heatlosses/TPSvRaschet.h"
#include <QDialog>
#include <QPointer>
#include <QVector>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TTreeGrid;
class TTreeNode;
class TWorkbook;

class TTeploRaschetForm : public QDialog
{
    Q_OBJECT
public:
    // A node of the result grid: 0 source or overall total, 1 network layer, 2 value row.
    struct TItemNode
    {
        int Id = 0;
        quint8 aType = 0;
        QString Cap;
        QVector<double> Values;  // one per calculator period, the annual column last
    };

    // The calculator's backend stays the caller's; none: the program's.
    explicit TTeploRaschetForm(QWidget *parent, TTPSvBackend *backend = nullptr);
    ~TTeploRaschetForm() override;

    QTabWidget *PageControl;
    QLineEdit *TempZapSrEdit, *TempIspSrEdit;
    QRadioButton *PipesAllRB, *PipesSelRB;            // PipesFiltrRG "Трубопроводы в расчет"
    QRadioButton *PotrAllRB, *PotrSelRB;              // PotrFiltrRG "Потребители в расчет"
    QRadioButton *IstActiveRB, *IstDependsRB, *IstSelectRB;  // IstoksRG "Источники в расчет"
    QComboBox *PrinCB;
    QPushButton *AddPrinBtn, *DelPrinBtn;
    QListWidget *PrinsListBox;
    TTreeGrid *IstoksTV;
    QPushButton *RaschetBtn;
    QLineEdit *GrafikEdit, *TipSeteiEdit, *KolChasovEdit;
    QLabel *InterLab;
    QLineEdit *VSummOtopEdit, *VSummNoOtopEdit, *ZSOObemEdit, *NVObemEdit, *VVObemEdit, *ItogObemEdit, *ObUchLEdit, *ObUchGEdit;
    QLineEdit *TPEdit, *TOEdit, *SrOtopTPEdit, *SrOtopTOEdit, *TGruntaEdit, *TVozduhaEdit, *TOtopGruntEdit, *TOtopVozdEdit;
    QPlainTextEdit *InfoMemo;
    TTreeGrid *PoteriVST;
    QPushButton *ExcelBtn, *UchTableBtn;

    TTPSvCalculator &Calculator() { return *TPCalculator; }
    QString Izmerenie;

    void FormShow();
    void IstoksRGClick();
    void AddPrinBtnClick();
    void DelPrinBtnClick();
    void RaschetBtnClick();
    void IstoksTVChange();
    void ExcelBtnClick();
    // The summary by periods of the sections, on this window's calculator.
    void UchTableBtnClick();
    // The result grid as a workbook: captions, one row per node in tree order, group fills.
    void FillWorkbook(TWorkbook &Book) const;
    // The text of a result cell.
    QString CellText(TTreeNode *Node, int Column) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TTPSvBackend> fOwnBackend;
    std::unique_ptr<TTPSvCalculator> TPCalculator;
    std::vector<std::unique_ptr<TItemNode>> fItems;
    bool fShown = false;

    void Calculate();
    void FillIstoksTree();
    void FillResultGrid();
    TItemNode *NewItem(int Id, quint8 aType, const QString &Cap);
    QVector<QLineEdit *> ParamEdits() const;
};

// The most recently created heat-loss window.
extern QPointer<TTeploRaschetForm> TeploRaschetForm;

// The main window's action "Нормативные теплопотери - сводный расчет".
void InstallHeatLosses();
