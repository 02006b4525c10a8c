#pragma once
// The daily profiles of water consumption and of drainage of the open object: per building
// purpose and day type, 24 hourly coefficients shown as a value list and a bar chart, with a
// copy memory per kind that lives for the run of the program. One class serves both twins.
#include <QDialog>
#include <array>

class QBarSeries;
class QChartView;
class QComboBox;
class QTableWidget;
class QToolButton;

class TNormsHVSForm : public QDialog
{
    Q_OBJECT
public:
    enum TKind { Water = 0, Drain = 1 };
    TNormsHVSForm(QWidget *Owner, TKind Kind);

    QComboBox *NaznCB;
    QComboBox *DayTCB;
    QTableWidget *TimeKoefsVLE; // 24 rows "0-1" … "23-24", the values in column 1
    QToolButton *CopyBtn;
    QToolButton *PasteBtn;
    QToolButton *SaveNabBtn;
    QChartView *GraphChart;
    QBarSeries *Series1;

    void FormShow();
    void NaznCBChange();
    void DayTCBChange();
    void CopyBtnClick();
    void PasteBtnClick();
    void SaveNabBtnClick();
    // Stores the shown profile for the current selection; false (with the message shown) when
    // refused or when a value does not convert.
    bool SaveKoefs();
    void DrawGraph();
    // The value text of hour row Row (0 to 23).
    QString Value(int Row) const;
    void SetValue(int Row, const QString &Text);
    // Whether the values were edited since they were loaded or stored.
    bool Edited() const { return fEdited; }
    // The copy memory of a kind (24 zeros before the first copy).
    static const std::array<double, 24> &Memory(TKind Kind);

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    // Esc closes the window as its close button does.
    void reject() override;

private:
    void FillNaznList();
    void LoadKoefs();
    bool Selected() const;
    int ObjectId() const;

    TKind fKind;
    bool fShown = false;
    bool fLoading = false;
    bool fEdited = false;
};

// Registers "TNormsHVSForm" and "TNormsDrainForm" (single instances "NormsHVSForm",
// "NormsDrainForm").
void RegisterNormsHVSBooks();
