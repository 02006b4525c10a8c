#pragma once
// The frame of the address levels above the street: four cascading boxes ("Регион", "Район",
// "Город", "Населенный пункт"), each with its add, edit and delete buttons. Every box holds "-"
// (id 0, not chosen) at index 0 and one item per element (text "Caption TypeCaption", the id as
// the item's data); its property "Tag" is the parent under which a new element of the box is made.
// The register window hands the frame its street box (StreetsCB) before the first Fill.
#include <QColor>
#include <QFrame>
#include <QString>

class QComboBox;
class QGroupBox;
class QToolButton;
class QWidget;

class TAddressesFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TAddressesFrame(QWidget *parent = nullptr);

    QGroupBox *LevelsBox;   // "Адресные уровни"
    QComboBox *RegionCB;
    QComboBox *AreaCB;
    QComboBox *CityCB;
    QComboBox *VillageCB;
    QWidget *BtnsPanel;
    QToolButton *AddRegionBtn, *EditRegionBtn, *DelRegionBtn;
    QToolButton *AddAreaBtn, *EditAreaBtn, *DelAreaBtn;
    QToolButton *AddCityBtn, *EditCityBtn, *DelCityBtn;
    QToolButton *AddVillageBtn, *EditVillageBtn, *DelVillageBtn;
    // The street box of the window that embeds the frame; none in the object dialog.
    QComboBox *StreetsCB = nullptr;

    // Reloads the boxes and selects the elements of an address parameters text
    // ({"Region":…,"Area":…,"City":…,"Village":…[,"Street":…]}); empty: every level at "-".
    // A text that is no JSON object leaves every level at "-" with a message-panel line.
    void Fill(const QString &Params);
    // {"Region":…,"Area":…,"City":…,"Village":…} of the selections; empty when a box has none.
    QString GetParams() const;

    // Add, edit and delete of one level's element for a box (the street box with level 7).
    void AddNewItem(QComboBox *CB, int Level);
    void EditItem(QComboBox *CB, int Level);
    void DeleteItem(QComboBox *CB);

    // The cascade of the boxes' changes.
    void RegionCBChange();
    void AreaCBChange();
    void CityCBChange();
    void VillageCBChange();

    // The colour of a box with only "-".
    static QColor EmptyBoxColor() { return QColor(235, 235, 235); }

    // Helpers of the boxes, shared with the register window.
    static void ResetBox(QComboBox *Box);
    static void UpdateBoxColor(QComboBox *Box);
    static int FindItemIndex(QComboBox *Box, int Id);
    static int SelectedId(const QComboBox *Box);
    static void AppendItem(QComboBox *Box, int Id, const QString &Caption, const QString &TypeCaption);
    // Fires a box's change as the user's choice of its current item.
    static void FireChange(QComboBox *Box);

private:
    void LoadRegions();
    void LoadChildren(int ParentId);
    void LoadVillagesAndStreets(int ParentId, bool ClearVillages);
    void SelectRegion(int Index);
    void SelectArea(int Index);
    void ResetStreets();
    void ShowButtonsByAccess();
};
