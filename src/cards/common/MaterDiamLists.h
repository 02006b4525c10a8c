#pragma once
// The pipe material and diameter lists of every card that lists them: a material combo and a
// diameter combo per line, filled from the server's book (UchDiametrs), the diameter texts shaped
// by the user's settings, the diameter kind switched by a popup, the roughness taken from the
// material. A card sets the options (network base, the "none" item's id) and binds its controls.
#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

// A diameter record: record id (-1 the "0" item), inner, nominal and outer diameter, mm.
struct TDiams
{
    int Id = -1;
    int DiamV = 0;
    int DiamU = 0;
    int DiamN = 0;
};

// One row of a material's diameters as the server gives it.
struct TDiamRow
{
    TDiams D;
    double Stenka = 0;
    int DiamIsol = 0;
};

class TMaterDiamLists : public QObject
{
public:
    explicit TMaterDiamLists(QObject *Parent);

    // The controls of line 0 (supply) or 1 (return); Sher may be none.
    void SetLine(int Line, QComboBox *Mater, QComboBox *Diam, QLineEdit *Sher);
    // Labels of the diameter kind letter and the second figure's meaning (may be none).
    void SetLabels(QLabel *TipDiamsLab, QLabel *DiamDopParamLab);
    // Fills both material lists and selects the two ids (an id below 1 on a ticked line: the
    // user's default material); item 0 "Не задано" with NoneId when nothing matches.
    void FillMaterials(int IdP, int IdO, bool TickedP, bool TickedO);
    // Fills one diameter list of a material in a kind (0 inner, 1 nominal, 2 outer) and selects
    // the record (a record already selected survives the refill when still offered).
    void FillDiams(QComboBox *Box, int MaterId, int DiamId, int Kind);
    // A line's material changed: its diameters refilled, its roughness from the material.
    void MaterialChanged(int Line);
    // Refills both diameter lists in a kind, each keeping its record.
    void SetKind(int Kind);
    int Kind() const { return FKind; }
    // The selected material's id of a line (NoneId for "Не задано").
    int MaterialId(int Line) const;
    // The selected diameter record of a line.
    TDiams Selected(int Line) const;

    // Whether a material whose FavNets is Fav is offered on network base NetBase.
    static bool MaterialOffered(const QString &Fav, int NetBase, bool Filter);
    // A diameter item's caption in a kind with the settings DiamDopParam and DopDiam; Label gets
    // the second figure's mark (unchanged when none is appended).
    static QString DiamCaption(const TDiamRow &R, int Kind, int DiamDopParam, int DopDiam, QString &Label);

    int NetBase = 0;
    int NoneId = 0;
    // The lists begin with "Не задано" (NoneId); without it nothing matched selects the first
    // material.
    bool NoneItem = true;

private:
    QComboBox *FMater[2] = {nullptr, nullptr};
    QComboBox *FDiam[2] = {nullptr, nullptr};
    QLineEdit *FSher[2] = {nullptr, nullptr};
    QLabel *FTipLab = nullptr, *FDopLab = nullptr;
    int FKind = 0;
};
