#pragma once
// "Тепловые балансы": per chosen source and per date with balance data on the server, the
// installed, available, own-needs, net and connected heat capacity, the own-needs share and the
// reserve of heat capacity, the reserve cells coloured by how much is left; the reserve and
// balance charts of the focused source.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;
struct TIstoksChoice;

class TIstokBalancesForm : public QWidget
{
public:
    // One tree row: the source row (Tip 0, the reserve per date) or one of its six quantities.
    struct TResNode
    {
        int Id = 0;
        bool isIstok = false;
        quint8 Tip = 0;
        QString Cap;
        QVector<double> QArr; // one value per date column
        quint8 DecN = 0;      // decimals shown; 0 the general number format
    };
    // The capacities of one date, Gcal/h.
    struct TBalance
    {
        double SetupQ = 0, RaspQ = 0, Nugdu = 0, PrisoedQ = 0;
    };

    explicit TIstokBalancesForm(QWidget *Owner);
    ~TIstokBalancesForm() override;
    TIstokBalancesForm(const TIstokBalancesForm &) = delete;
    TIstokBalancesForm &operator=(const TIstokBalancesForm &) = delete;

    // The reserve, %: 100 - 100 PrisoedQ / (RaspQ - Nugdu); 0 without a positive net capacity.
    static double Reserve(const TBalance &B);
    // The value of a quantity row (Tip 1 to 6) at a balance; 0 for another Tip.
    static double QuantityOf(int Tip, const TBalance &B);
    // The reserve's colour: light red up to 0, light green above 10, light yellow between.
    static QColor ReserveColor(double Reserve);
    // The dates of the columns from the bounds (invalid: the box is off) and the server's dates,
    // each a day later, one per text "dd.MM.yyyy" (a later one of the same text wins), ascending.
    static QVector<QDateTime> ColumnDates(const QDateTime &From, const QVector<QDateTime> &ServerDates, const QDateTime &To);

    // "Обновить": the sources of "Источники", their dates and balances.
    void RefreshBtnClick();
    // "Показать" and a double click: the row's source on the active schematic window.
    void ShowBtnClick();
    void ExcelBtnClick();
    // "График резерва" and "График баланса" of the focused source row; nothing on another row.
    void GraphBtnClick();
    void NagrGraphBtnClick();

    // The row of a node; none for none.
    static TResNode *Row(const TTreeNode *Node);
    QString CellText(TTreeNode *Node, int Column) const;
    QStringList DateCaptions() const;
    // The child row of a source row with that Tip; none when missing.
    TResNode *ChildRow(TTreeNode *IstokNode, int Tip) const;

    TTreeGrid *IstokVST;
    QPushButton *ExcelBtn, *RefreshBtn, *ShowBtn, *GraphBtn, *NagrGraphBtn;
    QCheckBox *FromCB, *ToCB;        // "Период": "С", "По"
    QDateEdit *FromDate, *ToDate;
    std::unique_ptr<TIstoksChoice> Istoks;

private:
    void BuildControls();
    void LoadRows();

    std::vector<std::unique_ptr<TResNode>> fRows;
    QVector<QDateTime> fDates;
};
