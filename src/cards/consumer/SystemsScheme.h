#pragma once
// The installed systems of a consumer (and of a substation): the choice of one heating system,
// one hot-water scheme and the two ventilation systems, and the inlet diagram with a panel per
// installed system showing its inlet pipe's diameters and lengths. A choice creates or deletes
// the system on the server at once (PotrSystems modes 1 and 2; nothing is created while the card
// loads); a picture opens the kind's system card modally and reads its values back from it.
#include "schemcore/ObjTypeParams.h"
#include <QComboBox>
#include <QHash>
#include <QMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
struct TAheadRead;

// A list that changes with the mouse only and tells when it drops down.
class TSchemeCombo : public QComboBox
{
public:
    explicit TSchemeCombo(QWidget *Parent) : QComboBox(Parent) {}
    void showPopup() override;
    std::function<void()> OnDropDown;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};

// What differs between the cards that carry the scheme.
struct TSystemsSchemeOptions
{
    QString NsoText = QStringLiteral("2-х ступ. послед. + HСО");   // the item of hot-water code 6
    bool FullHotWaterOnBase0Only = true;   // other network bases offer "не установлена" and "открытая" only
    // The inlet edits of these kinds take the focus and pass it on to FocusTarget (none: the
    // inlet edits take no focus).
    QList<int> FocusPassingKinds;
    QWidget *FocusTarget = nullptr;
};

class TSystemsScheme : public QWidget
{
public:
    TSystemsScheme(QWidget *Parent, const TSystemsSchemeOptions &Options = {});

    // The element whose systems are shown.
    void SetElement(int Id, int IdObject, int IdKontur, TObjType ObjType, int IdNetwork, int NetBase);
    // 2 while the card loads (nothing is created then), 1 afterwards.
    std::function<int()> CardTag;
    // After every change of a system (the card's loads summary).
    std::function<void()> OnChanged;
    // The reads the card makes after LoadSystems, sent ahead behind the systems' rows.
    std::function<void(QVector<TAheadRead> &)> ReadsAfterLoad;

    // Refills both lists and selects their first items.
    void FillLists();
    // Shows the systems the server holds (GetPotrSystems), creating nothing.
    void LoadSystems();
    // Access: the systems key's level for the choices, a picture key's level per panel.
    void ApplyAccess(int SystemsAcc, const std::function<int(const QString &Key)> &Level);

    // The codes of the chosen heating (0, 1 dependent, 2 independent) and hot-water (0 to 6)
    // systems; the setter selects item 0 first, so an unknown code leaves "не установлена".
    int OtopSystem() const;
    void SetOtopSystem(int Code);
    int GVSSystem() const;
    void SetGVSSystem(int Code);

    // The heating choice changed (BySender: by the user, whose removal is asked first).
    void OtopCBoxChange(bool BySender);
    void GVSCBoxDropDown();
    void GVSCBoxChange();
    void VentNVCBClick();
    void VentVVCBClick();
    // Opens the card of an installed system of that kind modally (nothing for a kind whose
    // card is not registered) and refreshes the loads.
    void OpenSystemCard(int Kind);

    // The open hot-water picture number of a draw-off type (0..3), circulation and heating.
    static int GvsOpenPicture(int SmesType, bool Circulation, bool Heating);
    // The number re-mapped when a heating system appears (Heating) or goes.
    static int GvsOpenRemap(int Number, bool Heating);
    // The image shown for a number (4 for 41 to 43).
    static int GvsOpenImage(int Number) { return Number >= 41 && Number <= 43 ? 4 : Number; }

    // One system's panel on the diagram.
    struct TSystemPanel
    {
        int Kind = 0;
        QWidget *Panel = nullptr;
        QList<QToolButton *> Pictures;   // each opens the kind's card
        QLineEdit *DiamP = nullptr, *DlinP = nullptr, *DiamO = nullptr, *DlinO = nullptr;
        QLabel *ValveP = nullptr, *ValveO = nullptr;   // pipe ends of the two-stage and one-stage schemes
        QString Key;                     // its picture key
    };
    // A kind's panel, made when first asked for.
    TSystemPanel &Panel(int Kind) { return MadePanel(Kind); }
    bool Shown(int Kind) const;
    // The PotrSystems calls made, "kind:mode", in order.
    const QStringList &ServerCalls() const { return fCalls; }

    QGroupBox *SystemsGB;
    TSchemeCombo *OtopCBox, *GVSCBox;
    QLabel *GVSLab;
    QCheckBox *VentNVCB, *VentVVCB;
    QWidget *Diagram;
    QLabel *Image4, *Image1, *Image2, *Image25, *ImVent_Vv;
    QToolButton *Podogr_Otop = nullptr, *Image20 = nullptr;   // the pictures of kinds 0 and 6 once their panels are made
    int OtopTag = -1;        // the heating code last applied
    int GVSoldIndex = 0;     // the hot-water code before the latest change
    int VentNVTag = 0, VentVVTag = 0;   // -100 while a refused clearing is undone
    int Image20Tag = 0;      // the open hot-water picture number

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Creating() const;
    bool Ask(const QString &Question) const;
    // Shows (and, when creating, creates) or removes a system of a kind.
    void ShowSystem(int Kind, bool On);
    void SetHotWater(int Code, bool On);
    void VentClick(QCheckBox *Box, int &BoxTag, int Kind);
    int CallSystems(int Kind, int Mode);
    void SetConnectionPicture(int Kind, int Sposob);
    void SetGvsOpenNumber(int Number);
    // Image20 showing Image20Tag.
    void ShowGvsOpenNumber();
    void UpdateVentLink();
    void Changed();
    // Rebuilds the diagram from the server after a failed delete.
    void Rebuild();
    // Sends ahead what LoadSystems reads for the installed systems of these types (and
    // ReadsAfterLoad's reads behind them while the calls are known).
    void SendSystemsAhead(const QStringList &Types);
    void FocusVent();
    QToolButton *Picture(QWidget *Parent, const QString &Text, int Kind);
    TSystemPanel &MadePanel(int Kind);

    TSystemsSchemeOptions fOptions;
    int fId = 0, fIdObject = 0, fIdKontur = 0, fIdNetwork = 0, fNetBase = 0;
    TObjType fObjType = obNil;
    bool fRebuilding = false;
    bool fGvsOpenNumbered = false;   // SetGvsOpenNumber called
    int fListsFull = -1;             // the lists hold the full hot-water list (1) or the short one (0)
    QMap<int, TSystemPanel> fPanels;
    QHash<int, bool> fPictureOpen;   // the pictures' access by kind, for panels made later
    QStringList fCalls;
};

// The hot-water code's system kind (0 none).
int HotWaterKind(int Code);
