#pragma once
// "Паспорт: Задвижка" of a water network: whether the valve is informational, installed, open or
// closed, its catalogue type with the type's data, diameter, connection, dates and note. The
// access step runs before the load.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class TValveSideFrame;

class TZadHydroDatForm : public TPipeEquipCard
{
public:
    explicit TZadHydroDatForm(QWidget *Owner);

    void SpeedButton5Click();
    void PodCheckClick();

    QCheckBox *InfoZadCBox;      // "Информация"
    TValveSideFrame *Side;       // "Установлена" with the state list ZakrPCBox and the type list

protected:
    void LoadOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void SaveOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;

private:
    bool fLoadedInfo = false, fLoadedPod = false;
    int fLoadedState = 0, fLoadedMarka = 0;
};

// The member row of the water valve card.
const TPipeEquipMember &ZadHydroMember();
