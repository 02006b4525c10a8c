#pragma once
// The common machinery of the cards of a consumer's (or substation's) internal systems: a modal
// card over one system row (cdsPotrSystem) and its inlet section (cdsUchastki), both reached by
// PotrSystems mode 0, with the inlet group, the reference lists, the loads in the user's unit,
// the design load that follows the contract load and coefficient, the access groups and the
// buttons "Готово", "Сохранить", "Отмена" (Ctrl+Enter, Esc). A kind's card adds its own fields,
// checks and keys.
#include "cards/common/ElemCardForm.h"
#include <QVector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TInletPipeGroup;

// What an opener reads back from a system card after "Готово" (the card object, not a dataset).
class TSystemCardValues
{
public:
    virtual ~TSystemCardValues() = default;
    // The connection type as saved: 0 elevator, another value direct; -1 for a kind without one.
    virtual int ConnectionType() const { return -1; }
    // The open hot-water card's draw-off type index (-1 elsewhere) and circulation.
    virtual int DrawOffIndex() const { return -1; }
    virtual bool Circulation() const { return false; }
};

// A system kind: the PotrSystems kind code, the type text GetPotrSystems gives, the card's window
// name and caption, and its name in the delete messages of the scheme.
struct TSystemKindInfo
{
    int Kind = 0;
    QString Type;
    QString Card;
    QString Caption;
    QString DelName;
};
const QVector<TSystemKindInfo> &SystemKinds();
// The kind of a code or of a type text; none for an unknown one.
const TSystemKindInfo *SystemKindOf(int Kind);
const TSystemKindInfo *SystemKindOfType(const QString &Type);

class TSystemCardForm : public TVLPassportForm, public TSystemCardValues
{
public:
    // A card of kind Kind whose access keys read "Dat_Potr_" + KeyPrefix + "_" + group.
    TSystemCardForm(QWidget *Owner, int Kind, const QString &KeyPrefix);
    ~TSystemCardForm() override;

    // The element the system belongs to (the opener's ids).
    void Assign(int Id, int IdKontur, int IdObject, TObjType ObjType, int IdNetwork);
    int Kind() const { return fKind; }
    // Access, load and modal show: the modal result. A system whose row or inlet section the
    // server does not hold is told ("Данные по системе не найдены!") and the card is not shown
    // (rejected).
    int Execute();
    // Reads the rows into the controls; false (told) when one is missing.
    bool LoadSystem();
    // Checks, then writes what the user changed; false (told) when a check refused the input, a
    // text is no value of its field, a row is missing or the server refused it.
    bool SaveSystem();
    void ApplyAccessRules();

    void FillTeploPribors(int Id);
    void FillElevTypes(QComboBox *List, int Id);
    // "Не задано" of id 0 and the book's rows in First, copied into Second (when there is one).
    void FillVodopodogrevs(QComboBox *First, QComboBox *Second, int Id1, int Id2);
    // A design load edit with the contract load and coefficient it follows.
    struct TLoadTrio
    {
        QLineEdit *Design = nullptr, *Contract = nullptr, *Koef = nullptr;
    };
    // The trio's design load as contract load times coefficient ("0" when either is no number).
    static void TrioUpdate(const TLoadTrio &Trio);
    // The design load as contract load times coefficient ("0" when either is no number).
    void NagrUpdate();
    // The water-heater book, then both lists refilled keeping their choices.
    void VodPodBtnClick();
    // The back-pressure diameter follows its check box (never where access closed it).
    void PodporCheckClick();
    void OkBtnClick();
    void ApplyBtnClick();
    void CancelBtnClick();
    void TeploPribBtnClick();

    QWidget *OwnPanel;           // the card's own fields
    QGridLayout *OwnLayout;
    TInletPipeGroup *Inlet;
    QLineEdit *NagrDBEdit = nullptr, *NagrESDBEdit = nullptr, *KoefNagrEdit = nullptr;
    QComboBox *TeploPribCB = nullptr;
    QToolButton *TeploPribBtn = nullptr;
    QCheckBox *UseRegCBox = nullptr;
    QLineEdit *DBEdit2 = nullptr;   // the regulator's description
    QLineEdit *TempPerPEd = nullptr, *TempPerOEd = nullptr, *DBEdit1 = nullptr;
    QComboBox *VodPod1CBox = nullptr, *VodPod2CBox = nullptr;   // the water heaters (0: none; one list: the first)
    QToolButton *VodPodBtn = nullptr;
    QCheckBox *PodporCheck = nullptr;   // the inlet's back-pressure orifice ("Podpor", "DiamPodpor")
    QLineEdit *PodporDiam = nullptr;
    QLabel *PodporDiamLab = nullptr;
    QComboBox *BakCB = nullptr;         // the expansion tank's place ("Bak")
    QPushButton *OkBtn, *ApplyBtn, *CancelBtn;

protected:
    // The factor from stored (Mcal/h) to shown loads.
    static double LoadFactor();
    // The buttons' hints: "Готово" Ok (none when empty), "Отмена" and "Сохранить" the cards' own.
    void SetButtonHints(const QString &Ok);
    // A number edit with the cards' key filter (digits only when Digits).
    static QLineEdit *NumberEdit(QWidget *Parent, bool Digits = false);
    // The design load, contract load and coefficient edits with their labels on the rows from
    // Row of Grid, bound to "Nagr", "Nagr_ES", "Nagr_Koef", initial "0"; the next free row.
    int AddLoadEdits(QWidget *Parent, QGridLayout *Grid, int Row, const QString &ContractLabel, const QString &DesignField = QStringLiteral("Nagr"));
    // A trio on three rows from Row of Grid: labels (a load's followed by the user's unit) and
    // fields, initial "0"; it follows its contract load where the user's settings say so.
    TLoadTrio AddLoadTrio(QWidget *Parent, QGridLayout *Grid, int Row, const QStringList &Labels, const QStringList &Fields);
    // The two water-heater lists ("IdVodPod1", "IdVodPod2"; one list of SingleField unless Pair)
    // and the book button; a stored 0 shows no choice.
    void MakeVodopodogrevs(QWidget *Parent, bool Pair = true, const QString &SingleField = QStringLiteral("IdVodPod"));
    // "Подпорная шайба" with its diameter (labelled DiamLabel) on a row of their own.
    QWidget *MakePodpor(QWidget *Parent, const QString &DiamLabel);
    // The expansion tank's list: "Не определено", "ЦТП", "Потребитель".
    void MakeTankList(QWidget *Parent);
    // The supply temperature check of a dwelling's heating (empty or "0" unchecked, below 0
    // refused, above 105 asked) and, when the back-pressure orifice is ticked, its diameter;
    // false when refused (told, the focus there).
    static bool CheckSupplyAndPodpor(QCheckBox *Podpor, QLineEdit *PodporDiam, QLineEdit *Supply);
    // Only the back-pressure orifice's diameter, when its box is ticked.
    static bool CheckPodpor(QCheckBox *Podpor, QLineEdit *PodporDiam);
    // The device list "Теплообменные приборы" with its book button, bound to "TeploPribor".
    void MakeTeploPribors(QWidget *Parent);
    // "Регулятор" and its description, bound to "UseRegul" and "RegulInfo".
    void MakeRegulator(QWidget *Parent);
    // The regulator row above the panel "Теплообменные приборы" with the device list, the
    // system's temperatures ("Tau1", "Tau2") and its volume ("ObemIspDoc").
    QWidget *MakeDevicesColumn();
    // Binds a control to a field of the system row (Inlet false) or of the inlet section; a load
    // is shown in the user's unit.
    void Bind(QWidget *Control, bool Inlet, const QString &Field, TCardFieldKind Kind, const QString &Label, bool Load = false);
    // A label of a load: Base followed by the user's unit once loaded.
    QLabel *LoadLabel(const QString &Base);
    // A control's present state becomes its loaded one.
    void MarkLoaded(QWidget *Control);
    // The groups of access: level 0 disables and greys, 1 makes edits read-only and grey and the
    // rest disabled; the inlet groups ("Uch_Hydro", "Uch_Zad") take any level below 2 as 1.
    int AccessLevel(const QString &Group) const;
    void SetGroupAccess(const QString &Group, const QList<QWidget *> &Controls);
    // The card's steps: its checks before anything is asked of the server (false: refused, told,
    // the focus there), after the bound fields were loaded (datasets open), its access.
    virtual bool CheckOwn() { return true; }
    // Fills the card's own reference lists from the rows' stored ids (datasets open).
    virtual void FillLists() {}
    // Before the controls are filled (datasets open).
    virtual void BeforeLoad() {}
    virtual void LoadOwn() {}
    virtual void ApplyAccessOwn() {}
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    QString SystemApplyText;     // a refused system row
    QString InletApplyText;      // a refused inlet section
    // The serial hot-water cards: the inlet's information row opened beside the two, both rows
    // posted before either is applied (a refused first apply stops the save).
    bool SerialSave = false;

private:
    struct TSystemField
    {
        TCardField F;
        bool Inlet = false;
        bool Load = false;
    };
    // Positions the rows (mode 0) and opens both; false when one is missing.
    bool OpenSystemRows();
    void CloseSystemRows();
    void LoadField(TSystemField &S);

    int fKind;
    QString fKeyPrefix;
    bool fNagrFollows = false;
    QString fVodPodField;   // the first water heater's field
    QVector<TLoadTrio> fTrios;
    QVector<TSystemField> fFields;
    QVector<QPair<QLabel *, QString>> fLoadLabels;
};
