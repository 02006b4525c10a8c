#pragma once
// "Найти на схеме": elements of one type found by the server by name, identifier or address, in
// the active contour, in all contours or in the active contour with its nested ones; a found
// element shown on the schematic or its contour made active. One window per main window, shown
// by acSearch and hidden when closed; it remembers its place when the user asks for it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TTreeGrid;

struct TResNode
{
    int Id = 0;
    int Tip = 0;
    QString Caption;
    int IdKontur = 0;
    QString KonturCap;
};

class TNewSearchForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewSearchForm(QWidget *parent = nullptr);

    enum { stName, stId, stAddress };
    int SearchType() const;
    // The GetNames arguments for what the window shows: false when nothing is to be asked.
    bool SearchArgs(int &Area, QString &Text) const;
    void SearchClick();
    void ShowResult();
    void GoToKonturClick();
    void SearchTypeChange();
    // The house picker of the address mode (a double click on the text).
    void PickHouse();
    void SetHouse(int Id);

    QRadioButton *ByNameRB, *ByIdRB, *ByAddressRB;
    QComboBox *ElemTypeCB;
    QLabel *TextLabel;
    QLineEdit *TextEdit;
    QCheckBox *ExactCB;
    QRadioButton *CurrentKonturRB, *AllKontursRB, *NestedKontursRB;
    QPushButton *FindBtn;
    TTreeGrid *ResultVST;
    QPushButton *ToKonturBtn, *ShowBtn;
    QVector<TResNode> Results;

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// The main window's search window (made at the first call) shown.
TNewSearchForm *ShowSearchForm(QWidget *MainWindow);
// Fills the main window's acSearch.
void InstallNewSearch();
