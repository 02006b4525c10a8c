#pragma once
// The data card of a plain network node: name, geodetic height, period and a note; showing it
// ends with the focus in the name edit.
#include "cards/heat/PipeEquipCard.h"

class QPlainTextEdit;

class TUselDatForm : public TPipeEquipCard
{
public:
    explicit TUselDatForm(QWidget *Owner);

    QPlainTextEdit *DBMemo1;   // "Дополнительная информация"

protected:
    void ApplyAccessOwn() override;
};
