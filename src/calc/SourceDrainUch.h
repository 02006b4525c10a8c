#pragma once
// The input-data window of drainage pipe sections: the pipe window with the drainage pipe as the
// element kind of its links to the schematic and the card.
#include "calc/SourceUch.h"

class TSourceDrainUchForm : public TSourceUchForm
{
    Q_OBJECT
public:
    explicit TSourceDrainUchForm(QWidget *Owner = nullptr);
};
