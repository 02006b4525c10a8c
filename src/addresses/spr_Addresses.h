#pragma once
// The window "Адресный справочник": the address levels, the streets of the chosen city or
// settlement, the houses of the chosen street with their search, and the import from the national
// address database. As a picker (GetItemType 1 a house, 2 a street) "Выбрать" ends it with the
// modal result 6 and the choice in ItemID / ItemCap.
#include <QDialog>
#include <functional>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TAddressesFrame;
class TTreeGrid;

class TNewAddressesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewAddressesForm(QWidget *parent = nullptr);

    // The modal result of a pick.
    static constexpr int mrYes = 6;

    int GetItemType() const { return fGetItemType; }
    void SetGetItemType(int Value);
    int ItemID = -1;
    QString ItemCap;

    QWidget *LeftPanel;
    TAddressesFrame *AddressesFrame;
    QComboBox *StreetsCB;
    QWidget *StreetBtnsPanel;
    QToolButton *AddStreetBtn, *EditStreetBtn, *DelStreetBtn;
    QGroupBox *HousesGB;
    TTreeGrid *HousesVST;
    QLineEdit *SearchEdit;
    QToolButton *SearchBtn;
    QWidget *HouseBtnsPanel;
    QPushButton *AddBtn, *EditBtn, *DelBtn;
    QPushButton *GetBtn;
    QPushButton *FIASImportBtn;

    // Reads the address to show (the object's, the picked house's or street's) and fills the frame.
    void LoadAddress();
    // Lists the houses of a street (none for an id below 1).
    void LoadHouses(int StreetId);
    void StreetsCBChange();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void SearchBtnClick();
    void GetBtnClick();
    void FIASImportBtnClick();
    void HeaderClick(int Column);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int fGetItemType = 0;
    bool fShown = false;
    Qt::SortOrder fSortDirection = Qt::AscendingOrder;
};
