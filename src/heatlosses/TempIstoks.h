#pragma once
// The window "Фактические среднемесячные температуры": for one month of one year, per network
// type (bold rows) and source (rows below), the actual hours and mean temperatures of coolant
// supply and return, air, ground and cold water; edited in place, copied down a network, filled
// from the sources' schedules by the server and saved as one batch through ClientQuery.
#include <QDialog>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class TTreeGrid;
class TTreeNode;

// One grid row: a network type (aType 0) or a source of it (aType 1).
struct TTempNode
{
    int Id = 0;      // network type id, or source id
    int IdNet = 0;   // a source row's network type
    quint8 aType = 0;
    QString Cap;
    QString NaznCap;
    int KolChasov = 0;
    double TempP = 0, TempO = 0, TempVoz = 0, TempGrunt = 0, TempHV = 0;
};

// The save batch of a month's source rows (in tree order): one DELETE of the month's rows of the
// network types those rows belong to and of their sources, then one INSERT per row, statements
// separated by CR, numbers with a point. Empty when there is no source row.
QString TempsIstsBatchText(int IdObject, int Month, int Year, const QVector<int> &NetworkIds, const QVector<const TTempNode *> &Sources);

class TTempsIstsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTempsIstsForm(QWidget *Owner);
    ~TTempsIstsForm() override;

    struct TNetworkRec
    {
        int Id = 0;
        QString Cap;
    };

    TTreeGrid *TempsVST;
    QPushButton *RefreshBtn, *CalcBtn, *CopyBtn, *ShowBtn, *SaveBtn;
    QComboBox *MonthCB, *YearCB;
    QCheckBox *SelectedCB; // "Выделенные на схеме"

    int aMonth = 0, aYear = 0;
    QVector<TNetworkRec> Networks;

    void FillTable();
    void CopyBtnClick();
    void CalcBtnClick();
    void ShowBtnClick();
    // The batch sent; false (after its message) when nothing was saved.
    bool Save();
    // Whether the grid holds edits not yet saved.
    bool Modified() const { return fModified; }

protected:
    void showEvent(QShowEvent *Event) override;
    void reject() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TTempNode *NodeData(TTreeNode *Node) const;
    // The source list text "(1,2)" of the table's sources; empty when none.
    QString SourceListText() const;
    QVector<const TTempNode *> SourceRows() const;

    std::vector<std::unique_ptr<TTempNode>> fRows;
    bool fShown = false;
    bool fModified = false;
    bool fEditable = false; // "TempRezhim" at full level
};

void InstallTempsIsts();
