#pragma once
// The differential-pressure regulator's data card: the head difference it holds, the pipe it
// sits on, its diameter, mark, dates and a note. After a save the element's label is refreshed
// and the schematic windows repainted also when no loaded element is bound.
#include "cards/heat/PipeEquipCard.h"

class QComboBox;
class QPlainTextEdit;

class TRegulDHDatForm : public TPipeEquipCard
{
public:
    explicit TRegulDHDatForm(QWidget *Owner);

    QLineEdit *PerepadEdit;      // "Перепад, м"
    QComboBox *PlaceCB;          // "подающий" 0, "обратный" 1
    QLineEdit *DiamEdit;
    QLineEdit *DBEdit5;          // "Марка"
    QLineEdit *DBEdit6, *DBEdit7;   // installation and last repair dates
    QPlainTextEdit *DBMemo2;

protected:
    void SaveOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;
};
