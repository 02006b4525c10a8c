#pragma once
// The settings dialog "Настройки": a tree of eighteen pages, each applied when it has been shown.
// An accept first converts and checks every shown page; only when all pass are the settings
// assigned, the servers' rows written and the user's settings saved.
#include <QDialog>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QMouseEvent;
class QRadioButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TTreeGrid;
class TTreeNode;
class TSOTextStyle;

// A radio group: its item index is the checked button's, -1 when none is checked.
class TRadioGroup : public QGroupBox
{
public:
    TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QRadioButton *Button(int Index) const;

private:
    QButtonGroup *fGroup;
};

// Number of monitors the dialog offers; tests stand in for the screens.
extern std::function<int()> ParamsMonitorCount;

class TParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TParamsForm(QWidget *Owner);
    ~TParamsForm() override;

    static constexpr int PagesCount = 18;

    // State of one page: shown since the dialog was created; node caption (parent -> child);
    // false while the last attempt to apply it failed.
    struct TChangedPage
    {
        bool IsChanged = false;
        QString Caption;
        bool isSaved = true;
    };
    QVector<TChangedPage> ChangedPages;
    // The pages whose settings the last successful accept assigned, in order.
    QVector<int> AppliedPages;

    // Navigation.
    TTreeGrid *PagesTreeView;
    QStackedWidget *Pages;
    // Shows a page as a selection in the tree does.
    void SelectPage(int Page);
    int CurrentPage() const;
    void PagesTreeViewChange(TTreeNode *Node);

    QPushButton *CancelBtn;
    QPushButton *OkBtn;   // "Готово", tag 0
    QPushButton *SaveBtn; // "Сохранить", tag 1
    // Applies and saves; Tag 0 closes the dialog with OK afterwards.
    void OkBtnClick(int Tag);
    void CancelBtnClick();

    // Platform dialogs, replaceable by tests: the folder chooser (empty: cancelled), the colour
    // dialog (false: cancelled), the projection chooser (false: cancelled).
    std::function<QString(const QString &Title)> ChooseFolder;
    std::function<bool(int &Color)> ChooseColor;
    std::function<bool(int &IdProj, QString &CapProj)> ChooseProjection;

    // Page 0 "Рабочее поле".
    QCheckBox *cbShowLines;
    QComboBox *cbKolZnakov;
    QLineEdit *edStepX, *edStepY;
    QLabel *lbStepXUnit, *lbStepYUnit;
    QCheckBox *cbGridVisible;
    QCheckBox *cbAutoActiveIstok;
    QLineEdit *edProj;
    QToolButton *btnProj;
    QCheckBox *cbDegreeMesh;
    QLineEdit *edDegreeMeshStep;
    QCheckBox *cbDegreeMeshLab;
    QFrame *pnDegreeMeshColor;
    QLineEdit *edSynhroTime;
    QLineEdit *edCashPath;
    QLineEdit *edTileCacheMB; // the local settings file's [Rastr] TileCacheMB
    QToolButton *btnCashPath;
    int IdProj = 0;
    void btnProjClick();
    void btnCashPathClick();
    void DegreeMeshColorClick();

    // Page 1 "Расчет".
    QCheckBox *cbLetRezhim, *cbMainAndPodpor, *cbIsCalcRUtech;
    QLineEdit *edUtechKoef;
    TRadioGroup *rgCalcIsts;
    QCheckBox *cbOldElevMethod;
    QLineEdit *edMaxNapor, *edMinSoplo, *edMinShaiba, *edTempHolZ, *edTempHolL, *edTempGVSpar_obr, *edDol_Poter;
    QCheckBox *cbParentKontParams;
    QLineEdit *edRas_Tochnost, *edMaxNaporObr;
    QCheckBox *cbZedoDiams, *cbSaveSchemResults;
    TRadioGroup *rgInRaschet;

    // Page 2 "Теплoвые пoтери".
    QCheckBox *cbPadTemp;
    QComboBox *cbTeploPoteriType;
    QLineEdit *edRasTeploPoteri_Tochnost, *edUchVvod, *edDolMasRash;
    QCheckBox *cbNeedSys, *cbSolveNorm, *cbSolveRas, *cbSetTemp, *cbTPNullRash;
    QGroupBox *gbNetTemps;
    QLabel *lbNetType;
    QLineEdit *edPTemp, *edOTemp, *edTempVoz, *edTempHV, *edTempGrunt;
    int NetTempsNetwork = 0; // the active network type read at creation; 0 when none

    // Page 3 "Водоотведение".
    QLineEdit *edDrainRas_Tochnost, *edDrainTemper, *edDrain_Dol_Poter;
    QCheckBox *cbDrainSaveVisotu;

    // Page 4 "Отображение".
    QCheckBox *cbViewAllKonturs, *cbViewAllPeriods;
    TRadioGroup *rgPotrNameType;
    QLineEdit *edUdPot0, *edUdPot1, *edUdPot2;
    QCheckBox *cbKonturAutoPos, *cbSetLoadRegims, *cbSetActiveLabels, *cbObjectViewMode, *cbShowLegends,
        *cbAutoCaptionsPosition, *cbAutoLabelsPosition, *cbShowElemStyles;
    QLineEdit *edDScale;
    QCheckBox *cbInformer;

    // Page 5 "Цвета".
    TTreeGrid *ColorsList;
    QFrame *pnCurrColor;
    bool ColorsChanged = false;
    void ColorsListChange();
    void CurrColorClick();

    // Page 6 "Дерево контуров".
    struct TKontFontRec
    {
        int Id = 0;
        int Level = 0;
        int Size = 10;
        int Color = 0;
        QString Name;
    };
    QVector<TKontFontRec> KontFonts;
    QVector<int> DeletedKontFonts;
    TTreeGrid *KontLevelsList;
    QComboBox *cbKontLevelSize, *cbKontLevelFont;
    QFrame *pnKontLevelColor;
    QLabel *lbKontLevelPreview;
    QToolButton *btnAddKontLevel, *btnDelKontLevel;
    QCheckBox *cbKontLevels;
    void LoadKontFonts();
    void AddKontLevelClick();
    void DelKontLevelClick();
    void KontLevelColorClick();
    int SelectedKontLevel() const;

    // Page 7 "Начальные значения".
    TRadioGroup *rgPezoType;
    QCheckBox *cbFillUchDlina;
    QLineEdit *edCdHouse, *edCdBlock, *edCdStructure, *edCdVvod;

    // Page 8 "Тепловые потери".
    QLineEdit *edKanalShirina, *edKanalVisota, *edKanalGlubina, *edCentr, *edKoefArm, *edPokr, *edTolIz, *edKoefNorm,
        *edTempVozdPomezh, *edTempVozdPodval, *edTempZap, *edTempIsp;
    QComboBox *cbDefIsol;

    // Page 9 "Окна".
    QCheckBox *cbObjActionsSavePos, *cbSearchSavePos;
    QToolButton *btnResetWindPos;
    QComboBox *cbCoordsMetric;
    struct TWndSetNode
    {
        QString Tip, Number, Top;
    };
    QVector<TWndSetNode> WndSetNodes;
    TTreeGrid *WndGrid;
    QComboBox *cbMonitor; // the hidden monitor chooser
    void WndGridDblClick(TTreeNode *Node, int Column);
    void WndGridClick();
    void MonitorChosen();

    // Page 10 "Печать".
    QCheckBox *cbPrintBW;
    TRadioGroup *rgPrintArea;
    QCheckBox *cbIsKontCap;
    QComboBox *cbKontFontName, *cbKontFontSize, *cbKontFontColor;
    QLabel *lbKontFontPreview;
    QCheckBox *cbPrintFile, *cbOnPages;
    QComboBox *cbFileFormat;
    QCheckBox *cbPodl;

    // Page 11 "Редактор".
    QCheckBox *cbPrivyazka;
    QLineEdit *edPrivDelta;
    QCheckBox *cbByVertex, *cbBySegCenter, *cbByCenter, *cbByCross, *cbByNormal, *cbByNear, *cbByContinue;
    QCheckBox *cbAutoUsels, *cbShowUselsLabels, *cbSafeDelete;

    // Page 12 "Энергоэффективность".
    QLineEdit *edKPDIst, *edKPDNas, *edOtopSez, *edPriceTop, *edPriceEnergy;

    // Page 13 "Элементы".
    QCheckBox *cbCheckNames, *cbDoChilds, *cbDelChilds, *cbChangeLayer;
    QLineEdit *edZadDelta;
    TRadioGroup *rgProblemElementsBy;
    QLineEdit *edUselMaxSize;
    QCheckBox *cbIgnoreBuildNoAddress;

    // Page 14 "Отображение" of "Элементы".
    struct TElemParamsRec
    {
        int ObjType = 0;
        std::unique_ptr<TSOTextStyle> fontStyle;
        QString Cap;
        int PrintWidth = 0, Width = 0, Height = 0, Symbol = 0, LineStyle = 0, FillStyle = 0;
    };
    struct TGostElemParamsRec
    {
        TSOTextStyle *Target = nullptr; // the catalogue row's style
        std::unique_ptr<TSOTextStyle> fontStyle;
        QString Cap;
    };
    std::vector<TElemParamsRec> ElemParams;
    std::vector<TGostElemParamsRec> GostElemParams;
    TTreeGrid *ElemsList;
    QWidget *pnElemParams;
    QGroupBox *gbElemStyle;
    QLabel *lbElemCap;
    QLineEdit *edElemCap;
    QStackedWidget *ElemStylePages; // 0 "Символьный", 1 "Полигональный"
    QLineEdit *edElemWidth, *edElemHeight, *edElemPrintWidth;
    QComboBox *cbElemSymbol, *cbElemLineStyle, *cbElemFillStyle;
    QComboBox *cbElemFontName;
    QLineEdit *edElemFontSize;
    QSpinBox *seElemFontMax;
    QFrame *pnElemFontColor;
    QCheckBox *cbElemBold, *cbElemItalic, *cbElemUnderline;
    QLabel *lbElemPreview;
    TSOTextStyle *CurrStyle = nullptr;
    TElemParamsRec *CurrElem = nullptr;
    void BuildElemParams();
    void ElemsListChange();
    void ElemFontColorClick();

    // Page 15 "Таблицы и паспорта".
    QSpinBox *seZDiamSoplo, *seZDiamShaiba, *seZObem, *seZTeplPoteri;
    TRadioGroup *rgEdIzm, *rgNaporType, *rgIspDiam, *rgDiamDopParam;
    QComboBox *cbDopDiam;
    QCheckBox *cbRecDiams, *cbUchShowNorm, *cbUchShowRas, *cbMatsNetsFiltr, *cbAbsRashod, *cbAutoCalcNagr, *cbExpIsId;

    // Page 16 "Обновление".
    QCheckBox *cbDoUpdate;
    QLineEdit *edFtpHost, *edFtpUser, *edFtpPassword, *edFtpPort, *edFtpPath, *edFtpFileName;

    // Page 17 "Диспетчеризация".
    QComboBox *cbDispAgr;
    QLineEdit *edIncomingPath, *edOutgoingPath, *edDispUser, *edDispPassword;
    QCheckBox *cbNeedCall;

    // Esc and the window's close button leave as "Отмена" does.
    void reject() override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    struct TApplyRun;
    void BuildFrame();
    void BuildPages();
    QWidget *AddPage(int Index);
    void BuildColorsPage(QVBoxLayout *L);
    void BuildKontFontsPage(QVBoxLayout *L);
    void BuildWindowsGrid(QVBoxLayout *L);
    void BuildElemsPage(QVBoxLayout *L);
    void FillControls();
    void FillNetTemps();
    void FillIsolations();
    void FillUpdateFields();
    void FillColorsButtons();
    void FillWndGrid();
    void ShowKontLevel();
    void ShowElemStyle();
    void UpdateElemPreview();
    void FormShow();
    bool fShown = false;

    // The apply steps of one page; with Run.Assign false they only convert and check.
    void ApplyPage(int Page, TApplyRun &Run);
    void ApplyWorkPlace(TApplyRun &Run);
    void ApplyRaschet(TApplyRun &Run);
    void ApplyTeploPoteri(TApplyRun &Run);
    void ApplyDrain(TApplyRun &Run);
    void ApplyView(TApplyRun &Run);
    void ApplyColors(TApplyRun &Run);
    void ApplyKontFonts(TApplyRun &Run);
    void ApplyStartValues(TApplyRun &Run);
    void ApplyStartPoteri(TApplyRun &Run);
    void ApplyWindows(TApplyRun &Run);
    void ApplyPrint(TApplyRun &Run);
    void ApplyEditor(TApplyRun &Run);
    void ApplyEnergy(TApplyRun &Run);
    void ApplyElements(TApplyRun &Run);
    void ApplyElemDefaults(TApplyRun &Run);
    void ApplyTables(TApplyRun &Run);
    void ApplyUpdate(TApplyRun &Run);
    void ApplyDisp(TApplyRun &Run);
    // Runs the pages' steps; true when no shown page failed.
    bool RunPages(bool Assign);
};

// The main window's command "Настройки": the dialog shown modally over Owner; after an OK close
// the note about the diameters (when their kind changed) and a repaint of the schematic windows.
void acParamsExecute(QWidget *Owner);
