#pragma once
// The window "Общие показатели": summary figures of the active network from the server's Stat
// (element counts by type, pipe lengths by diameter with the total length and water volume,
// consumer systems' loads and counts), for the active source, its dependants or the whole
// network; written to a spreadsheet by "Экспорт". Each opening makes a new window that stays on
// top and frees itself when closed.
#include <QDialog>
#include <QString>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TTreeGrid;
class TWorkbook;

// One consumer system of the table: caption, load, count and its request code for Stat.
struct TSystemRec
{
    QString Cap;
    float Nagr = 0;
    int Kol = 0;
    int ZaprN = 0;
};

// The 11 consumer systems in their order.
QVector<TSystemRec> StatSystems();
// The diameter kind's name (0 "внутренний", 1 "условный", 2 "наружный") and the load unit's
// name, factor and decimals (0 "МКал/ч" 1.0 "%.2f", 1 "ГКал/ч" 0.001 "%.4f").
QString DiamKindName(int IspDiam);
struct TLoadUnit
{
    QString Name;
    double Factor;
    int Decimals;
};
TLoadUnit LoadUnit(int EdIzm);

class TStatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStatForm(QWidget *parent = nullptr);

    QTabWidget *PageControl;
    QWidget *QuantsPage, *PipesPage, *PotrsPage;
    TTreeGrid *QuantsVST;
    TTreeGrid *PipesVST;
    TTreeGrid *PotrsVST;
    QLineEdit *DlinAllEdit;
    QLineEdit *ObemEdit;
    QRadioButton *CurrentRB, *DependRB, *AllRB; // "Источник": "Текущий", "Зависимые", "Все"
    QPushButton *RefreshBtn;
    QPushButton *ExportBtn;

    // Pages by the active network's base, then the refresh.
    void FormShow();
    // Reads every shown page from the server, inside the wait window.
    void Refresh();
    // Asks for a file and writes the figures there.
    void ExportClick();
    // The export's sheet from what the pages show.
    void FillWorkbook(TWorkbook &Book) const;
    // The source argument of Stat: the active source's id, its negative, or 0.
    int SourceArg() const;
    bool PipesShown() const;
    bool PotrsShown() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RefreshQuants(int Network, int S);
    void RefreshPipes(int Network, int S);
    void RefreshPotrs(int Network, int S);
    int fBase = -1;
    bool fShown = false;
};

// Opens a new statistics window (acSchemStat).
void ShowStatForm(QWidget *Owner);
