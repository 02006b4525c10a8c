#pragma once
// The data cards of a drainage network's treatment facility ("Паспорт: Очистное сооружение") and
// node ("Паспорт: Узел"): one card class over a member table. Both keep the ground level and the
// depth below it (a row of its own) and show the absolute mark coupled with them.
#include "cards/common/DepthCoupling.h"
#include "cards/common/ElemCardForm.h"
#include <memory>

class QLabel;
class TReportShablon;

struct TDrainDepthMember
{
    TObjType Kind = obNil;
    QString FormName;      // the card window's name
    QString Caption;       // the window's caption
    QString DepthLabel;    // the depth edit's label
    QString CapKey, DopInfoKey, ParamsKey;
    bool HasAddress = false;
    bool HasPrint = false;
    bool HasIstok = false; // the parent-element button
    bool FocusName = false;
    TDepthCouplingVariant Coupling;
};

// The members: treatment facility, node.
const QVector<TDrainDepthMember> &DrainDepthMembers();
// The member of a window name; none for another name.
const TDrainDepthMember *DrainDepthMember(const QString &FormName);

class TDrainDepthCard : public TElemCardForm
{
public:
    // A card of the member of that window name (one of DrainDepthMembers()).
    TDrainDepthCard(QWidget *Owner, const QString &FormName);

    void PrintBtnClick() override;
    // The printout's template filled from what the card shows (members with a print).
    std::unique_ptr<TReportShablon> Report();

    const TDrainDepthMember &Member;
    QLineEdit *GeoDBEdit, *GlubinaEdit, *GlubinaAbsEdit;
    QLabel *GlubinaLabel;
    QPlainTextEdit *DBMemo1;
    TDepthCoupling *Depths;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
};

// Registers both cards under their window names and the facility as its kind's card.
void InstallDrainDepthCards();
