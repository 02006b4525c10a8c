#pragma once
// The data card of an orifice plate on a main: its diameter, the pipe it sits on, whether the
// adjustment takes it into account, dates and a note; the diameter calculation option and its
// head drop pass through hidden controls.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

class TShaibaDatForm : public TPipeEquipCard
{
public:
    explicit TShaibaDatForm(QWidget *Owner);

    QCheckBox *InNaladkaCB;       // "Учитывать в наладке"
    QLineEdit *DiamSEdit;         // "Диаметр, мм"
    QComboBox *PlaceCBox;         // "подающая", "обратная"
    QCheckBox *CalcDiamCB;        // hidden
    QLineEdit *PerepadEdit;       // hidden
    QLineEdit *DBEdit6, *DBEdit7; // installation and last repair dates
    QPlainTextEdit *DBMemo2;

protected:
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;
};
