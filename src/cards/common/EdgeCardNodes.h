#pragma once
// The node strip of every edge card: the start and end node captions, read only, and the button
// that exchanges them; the card stores the exchange with its save.
#include "cards/common/ElemCardForm.h"
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QToolButton;
class TClientDataSet;
class TSchemObject;

// Which end nodes of a card show the inlet or outlet mark after their name: those of the listed
// server type codes, or (AllSided) every kind but the consumer. A consumer shows its address.
struct TNodeCaptionRule
{
    QVector<int> SidedCodes;
    bool AllSided = false;
};
// The rules of the edge cards: heating and water pipes (valves, regulators, orifices, metering
// nodes, check valves, pumping stations), drainage pipes (drop wells), waste routes (every
// node), electric sections (names alone).
const TNodeCaptionRule &HeatNodeRule();
const TNodeCaptionRule &DrainNodeRule();
const TNodeCaptionRule &RouteNodeRule();
const TNodeCaptionRule &ElectricNodeRule();

class TEdgeCardNodes : public QWidget
{
public:
    explicit TEdgeCardNodes(QWidget *Parent);

    // Reads the ids (Nusel, Kusel) and the captions from the section row; NeedSavePix off.
    void Load(TClientDataSet &Row);
    // After a stored save: when the ends stand exchanged, the element (when loaded) is reversed
    // and its vertices stored, so that it runs from Nusel to Kusel; the ends become the loaded ones.
    void SaveReversal(TSchemObject *Element);
    // Exchanges the captions and ids; a second exchange cancels the first.
    void ChangeUselNamesBtnClick();
    // "start | end" of the captions shown.
    QString PipeCaption() const;

    // The caption of the end node with that suffix ("_NU" or "_KU") of a row whose fields are
    // read by Field (none when missing): empty for a node element id below 1; a consumer by its
    // address; a node the rule marks by its name and the inlet or outlet mark by the sign of
    // NodeId; any other by its name.
    static QString NodeCaption(const std::function<std::optional<QVariant>(const QString &)> &Field, const QString &Suffix, int NodeId,
                               const TNodeCaptionRule &Rule = HeatNodeRule());

    QLineEdit *NuselEdit;
    QLineEdit *KuselEdit;
    QToolButton *ChangeUselNamesBtn;
    int Nusel = 0;
    int Kusel = 0;
    int LoadedNusel = 0;
    int LoadedKusel = 0;
    // The ends stand exchanged against the stored geometry.
    bool NeedSavePix = false;
    // The caption rule of the card.
    TNodeCaptionRule Rule = HeatNodeRule();
};

// The street of an edge card picked from the address book: the edit holds the street's id in its
// property "Tag" and shows its caption; false when nothing was picked.
bool PickCardStreet(QWidget *Owner, QLineEdit *Street);
// An owner or responsible person list's choice (-1 without one) when it differs from the loaded
// one (none: the list had no choice and still has none); none when unchanged.
std::optional<QVariant> ChangedListChoice(const QComboBox *Box, const QVariant &Loaded);

// The texts every edge card shows for a missing row of element Kind and for a refused apply.
QString EdgeCardNotFoundText(const QString &Kind, TCardData Data);
QString EdgeCardApplyText(TCardData Data);
// Runs an edge card's save and close; a save the server failed ends with "Ошибка сохранения",
// the card open and the element untouched.
void EdgeCardGuardedSave(int Id, const std::function<void()> &Save);
