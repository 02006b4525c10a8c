#pragma once
// The data cards of the equipment on heating pipes, one card class over a member description:
// what each member shows, where its card row lives, how its rows are tested for and applied,
// the texts it tells and when its user parameters are saved. A member adds its own fields.
#include "cards/common/ElemCardForm.h"
#include <QMap>
#include <QStringList>
#include <memory>

class TReportShablon;
struct TReportRowFeed;

// When a member saves its user parameters.
enum class TParamsSave { None, BeforePost, AfterRows };

struct TPipeEquipMember
{
    TObjType Kind = obNil;
    QString FormName;          // the card window's name ("TZadDatForm")
    QString Caption;           // the window's caption
    QString MainPage;          // the main page's caption
    bool AllPages = true;      // documents, user parameters and checks; false: documents only
    bool InfoInUchInfo = false;
    QStringList AccessKeys;    // besides "Dat_Images"
    QString PrintTitle;        // the printout's title; empty: no print button
    bool HasAddress = false;
    bool InfoTestedFirst = false;
    QString NotFoundSchema;    // %1: the kind's caption
    QString NotFoundInfo;
    bool InfoAppliedFirst = false;
    QString FailInfo;          // %1: the name typed, %2: the kind's caption
    QString FailSchema;
    bool GoOnAfterRefusal = false;
    TParamsSave Params = TParamsSave::AfterRows;
};

// The members: valve, pressure regulator, orifice plate, node, jumper, differential-pressure
// regulator, check valve, chamber.
const QVector<TPipeEquipMember> &PipeEquipMembers();
// The member of a kind; none for another kind.
const TPipeEquipMember *PipeEquipMember(TObjType Kind);

class TPipeEquipCard : public TElemCardForm
{
public:
    // A card of the member of Kind (which must be one of PipeEquipMembers()).
    TPipeEquipCard(QWidget *Owner, TObjType Kind);
    // A card of a member kept outside PipeEquipMembers() (the water network's equipment); Of
    // outlives the card.
    TPipeEquipCard(QWidget *Owner, const TPipeEquipMember &Of);

    // The printout in the preview (members with a print title).
    void PrintBtnClick() override;
    // The printout's template filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();

    const TPipeEquipMember &Member;
    QLineEdit *GeoEdit;          // "Геодезия, м"

protected:
    // The texts of the printout's named objects besides the title and the name.
    virtual QMap<QString, QString> PrintTexts() const { return {}; }
    // The printout's list sources besides the user parameters ("Параметры").
    virtual QMap<QString, std::shared_ptr<TReportRowFeed>> PrintFeeds() const { return {}; }
    // The member's own check before the save (the failure texts are set first).
    virtual bool CheckCard() { return true; }
    bool CheckOwn() final;
    // "Да"/"Нет" of a check box.
    static QString YesNo(bool Checked);
};
