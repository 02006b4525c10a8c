#pragma once
// The family of thematic map editors: one head (name, global flag, network kind, element type),
// the field tree and the formula page of the label editors, the condition, the field settings and
// the saving; each kind adds its page.
// The style and symbol editors edit one field with its value ranges, the chart editors an
// ordered list of numeric fields.
#include "thememaps/VLThemeMapObject.h"
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TQueryWhereFrame;
class TSOPolygonStyle;
class TFormulaPage;
class TMetaFieldsTree;

class TEditThemeMapForm : public QWidget
{
public:
    TEditThemeMapForm(QWidget *Owner, TThemeMapType Kind);
    ~TEditThemeMapForm() override;

    int fMapId = -1;
    std::unique_ptr<TThemeMap> fWorkMap;

    QLineEdit *CapEdit;
    QCheckBox *IsGlobalCB;
    QComboBox *BaseNetworkCB; // "BaseLayerCB" in all but the style editor
    QComboBox *ObjTypesCB;
    QToolButton *OkBtn;
    QToolButton *CancelBtn;
    QTabWidget *PagesPC;
    TMetaFieldsTree *AllFieldsVST;
    QToolButton *AddFieldBtn;
    QToolButton *FormulaFieldBtn;
    QToolButton *AddFieldToQueryBtn;
    TQueryWhereFrame *QueryWhereFrame;
    // One field (style, symbol).
    QLineEdit *FieldEdit = nullptr;
    // The field list (charts).
    QListWidget *TEFieldsVST = nullptr;
    QToolButton *DelFieldBtn = nullptr;
    QToolButton *MoveUpFieldBtn = nullptr;
    QToolButton *MoveDownFieldBtn = nullptr;
    // Field settings.
    QWidget *FieldPanel;
    QTabWidget *FieldPC;
    QLineEdit *FieldPrefEdit;
    QLineEdit *FieldPostEdit;
    QLineEdit *FieldKoefEdit;
    QLineEdit *FormatEdit;
    QFontComboBox *FieldFontCB;
    QLineEdit *FieldFontSizeEdit;
    QToolButton *FieldColorShape;
    QCheckBox *FieldFontIsScaledCB;
    QCheckBox *ShowValueCB;
    QToolButton *FieldBarColorShape = nullptr;
    // The formula page; its text editor is "FormulaMemo".
    TFormulaPage *FormulaTS;
    // Ranges (style, symbol).
    QWidget *FieldRangesTS = nullptr;
    QTableWidget *RangesSG = nullptr;
    QToolButton *AddRangeBtn = nullptr;
    QToolButton *DelRangeBtn = nullptr;
    QWidget *RangePanel = nullptr;
    QToolButton *RangeFillShape = nullptr;
    QToolButton *RangeBorderShape = nullptr;
    QLineEdit *RangeWidthEdit = nullptr;
    QComboBox *RangeLineCB = nullptr;
    QComboBox *RangeFillCB = nullptr;
    QComboBox *RangeSymbolCB = nullptr;
    QLineEdit *RangeSymbolKoefEdit = nullptr;
    // Kind pages.
    QCheckBox *DefStyleUseCB = nullptr;
    QToolButton *DefFillShape = nullptr;
    QToolButton *DefBorderShape = nullptr;
    QLineEdit *DefWidthEdit = nullptr;
    QComboBox *DefLineCB = nullptr;
    QComboBox *DefFillCB = nullptr;
    QComboBox *OrientationCB = nullptr;
    QLineEdit *BarHeightEdit = nullptr;
    QLineEdit *BarWidthEdit = nullptr;
    QLineEdit *RadiusEdit = nullptr;
    QLineEdit *PenWidthEdit = nullptr;
    QToolButton *PenColorShape = nullptr;
    QCheckBox *IsPercentCB = nullptr;

    TThemeMapType Kind() const { return fKind; }
    bool MultiField() const { return fKind == tmtBarChart || fKind == tmtCircleChart; }
    // Reads the map fMapId (above 0) into the window.
    void LoadMap();
    // The element type's server code and the network kind chosen.
    int ElemType() const;
    int NetBase() const;
    void ObjTypeChanged();
    void NetBaseChanged();
    void AddFieldBtnClick();
    void FormulaFieldBtnClick();
    void DelFieldBtnClick();
    void MoveField(bool Up);
    // The field the settings show: the only field, or the focused one of the list.
    TThemeMapField *CurrField() const;
    void ShowField();
    void RebuildFieldList();
    void FillRanges();
    void ShowRange();
    TThemeMapRange *CurrRange() const;
    void AddRangeBtnClick();
    void DelRangeBtnClick();
    void ShowKindSettings();
    // Writes the map; false, with the window left open, when the name is blank or the server
    // refused it.
    bool SaveThemeMap();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    TThemeMapType fKind;
    bool fLoading = false;
    void BuildHead(QWidget *Host);
    void BuildStructure(QWidget *Page);
    void BuildFieldSettings(QWidget *Host);
    void BuildRanges(QWidget *Page);
    void BuildKindPage();
    QToolButton *Swatch(QWidget *Parent, const char *Name, const std::function<int()> &Get, const std::function<void(int)> &Set);
    void FillObjTypes();
};

// Opens the editor of a kind (0..3) for a map (-1 new), on top of the other windows.
void OpenThemeMapEditor(int Tip, int MapId);
// The open editor; none when no editor is open.
TEditThemeMapForm *OpenedThemeMapEditor();
