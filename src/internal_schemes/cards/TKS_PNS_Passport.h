#pragma once
// The pumping station card "ПНС" of chamber schemes: idle head, impeller resistance, nominal flow
// and the change of the incoming head, whose edit is open only while its check box is on (the
// value in it is stored either way).
#include "internal_schemes/cards/BasePassports.h"

class QCheckBox;

class TTKS_PNSForm : public TGostBasePassportForm
{
public:
    TTKS_PNSForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    // The additional head edit follows the check box: writable and window-coloured, or read-only
    // and grey.
    void DBCheckBox1Click();

    QLineEdit *DBEdit1;         // "Напор на холостом ходу, м"
    QLineEdit *DBEdit2;         // impeller resistance, m·h²/t²
    QLineEdit *DBEdit6;         // "Номинальный расход, т/ч"
    QCheckBox *DBCheckBox1;     // "Изменение приходящего напора, м"
    QLineEdit *DBEdit3;         // the change of the incoming head

protected:
    void LoadOwn(TClientDataSet &Kind) override;
};
