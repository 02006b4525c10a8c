#pragma once
// "Метка": the editor of one label set of the main schematic (name, network, element type, shared
// flag, condition, fields with their texts, formats, fonts, ranges and formulas, the frame's look)
// with a sample label. "Готово" writes the set's row; Id then holds the saved row's id and
// FieldsChanged tells whether the field list changed.
#include "labels/VLLabelObject.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QFontComboBox;
class TFormulaPage;
class TMetaFieldsTree;
class TQueryWhereFrame;
class TTreeGrid;
class TTreeNode;


// The sets of the schematic, or those of an internal-scheme element type: no network, no
// condition, no base scale, the type set by the caller.
enum class TLabelEditKind { Schematic, InternalScheme };

class TLabelEditForm : public QDialog
{
    Q_OBJECT
public:
    // Id < 1: a new set. An internal-scheme set takes its element type from ObjType (an existing
    // set from its row).
    TLabelEditForm(QWidget *parent, int Id, TLabelEditKind Kind = TLabelEditKind::Schematic, int ObjType = 0);
    ~TLabelEditForm() override;

    int Id;
    bool FieldsChanged = false;
    TLabelParams &Params() { return *fParams; }

    QLineEdit *NameEdit;
    QComboBox *NetCB, *TypeCB;
    QCheckBox *GlobalCB;
    TMetaFieldsTree *FieldsTree;
    TTreeGrid *LabelFieldsVST;
    QToolButton *AddFieldBtn, *AddFormulaBtn, *DelFieldBtn, *UpBtn, *DownBtn, *AddToQueryBtn, *ToPreviousBtn;
    QTabWidget *FieldPages;
    QWidget *SettingsPage, *RangesPage;
    QLineEdit *PrefEdit, *PostEdit, *KoefEdit, *FormatEdit, *SizeEdit;
    QFontComboBox *FontCB;
    QToolButton *FontColorBtn;
    TTreeGrid *RangesVST;
    QToolButton *AddRangeBtn, *DelRangeBtn;
    // The focused range's font; hidden while no range is focused.
    QWidget *RangeFontBox;
    QFontComboBox *RangeFontCB;
    QLineEdit *RangeSizeEdit;
    QToolButton *RangeColorBtn;
    TFormulaPage *FormulaPage;
    QRadioButton *PivotRB[9];
    QCheckBox *ByPathCB, *IsScaleCB, *PivotLineCB, *LeftCB, *RightCB, *TopCB, *BottomCB, *FloorCB, *FillCB;
    QLineEdit *BaseScaleEdit, *MinLengthEdit;
    QToolButton *LinesColorBtn, *FillColorBtn;
    QRadioButton *AlignRB[3];
    QLabel *PreviewImage;
    TQueryWhereFrame *QueryFrame;
    QPushButton *OkBtn, *CancelBtn;

    // Saves as "Готово" does; false (the window stays) on a refusal or a failure.
    bool Save();
    // Internal-scheme sets: the element type, shown by its caption; its fields tree is rebuilt and
    // the set's fields dropped.
    void SetObjType(int Value);
    int ObjType() const;
    bool IsGost() const { return fKind == TLabelEditKind::InternalScheme; }

protected:
    // A double click on the sample label draws it again from the current settings.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillNetworks(int IdNetwork);
    void NetworkChanged();
    void TypeChanged();
    void RebuildFieldList();
    void AddSelectedField();
    void FieldFocused();
    void ShowAppearance();
    void RedrawPreview();
    void Load();
    int NetBase() const;
    TLabelField *FocusedField() const;
    TLabelRange *FocusedRange() const;
    void RangeFocused();

    TLabelEditKind fKind;
    std::unique_ptr<TLabelParams> fParams;
    QByteArray fStoredPic;
    bool fLoading = false;
};

// The field-list text of a field: its caption, else "Формула" for a formula, else the metadata
// caption of its code; two blanks before it when it continues the previous line.
QString LabelFieldListText(const TLabelField &F, int ObjType, int NetBase);
