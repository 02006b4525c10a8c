#pragma once
// The pipe result card "Трубопровод: <start> - <end>" of chamber and source schemes: a tool window
// that reads the pipe's calculation result (ElemsSchems 105) once and shows the diameter of the
// settings' kind, length, specific loss, heads at both ends (absolute or excess by the settings),
// head loss, flow, velocity and temperatures in the units chosen on the card. A value the server
// does not know shows "—".
#include "internal_schemes/cards/BasePassports.h"
#include <QStringList>
#include <cmath>
#include <limits>

class QLabel;
class QRadioButton;

// One result row; NaN for a value not known.
struct TPipeResRow
{
    double DiamV = NAN, DiamU = NAN, DiamN = NAN, Dlina = NAN, Poteri = NAN, NaporN = NAN, NaporK = NAN, Geo = NAN, Rashod = NAN,
           TempN = NAN, TempK = NAN;
};

// What the card shows of a row: the captions and units that depend on the settings, then the
// values' texts in the order of the card's rows.
struct TPipeResTexts
{
    QString DiamCaption, NaporNCaption, NaporKCaption, RUnit, RashodUnit;
    QString Diam, Dlina, R, NaporN, NaporK, Poteri, Rashod, Velocity, TempN, TempK;
};

class TTKS_PipeResForm : public TGostBasePassportForm
{
public:
    TTKS_PipeResForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);

    // The texts of a row for diameter kind IspDiam (0 inner, 1 nominal, 2 outer), head kind
    // NaporType (0 absolute, else excess over "Geo"), absolute flows, and the units "Па/м; кг/с"
    // (else "мм/м; т/ч"). A zero length gives the specific loss 0, no inner diameter no velocity.
    static TPipeResTexts Texts(const TPipeResRow &Row, int IspDiam, int NaporType, bool AbsRashod, bool PaUnits);
    // Nothing is stored: closes like "Отмена".
    bool SaveData() override;
    // The row shown again in the chosen units and the present settings.
    void ShowValues();

    QRadioButton *UnitsMmRB, *UnitsPaRB;
    QLabel *DiamLab, *NaporNLab, *NaporKLab, *RUnitLab, *RashodUnitLab;
    QLabel *DiamVal, *DlinaVal, *RVal, *NaporNVal, *NaporKVal, *PoteriVal, *RashodVal, *VelocityVal, *TempNVal, *TempKVal;
    TPipeResRow Row;

protected:
    void LoadData() override;
};
