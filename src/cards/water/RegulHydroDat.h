#pragma once
// "Паспорт: Регулятор" of a water network: the set outlet head, "До себя", the regulator's data,
// address and period; recoloured after a save while the regulator colouring mode is on.
#include "cards/heat/PipeEquipCard.h"

class QCheckBox;
class QPlainTextEdit;

class TRegulHydroDatForm : public TPipeEquipCard
{
public:
    explicit TRegulHydroDatForm(QWidget *Owner);

    // The fill of a regulator in the colouring mode by the text of its set head: "RegBgnd" when
    // the text is neither empty nor "0", "RegInfo" otherwise (the border is always "RegBorder").
    static const char *FillKey(const QString &HeadText);

    QLineEdit *DBEdit3;          // "Напор на выходе, м"
    QCheckBox *DBCheckBox1;      // "До себя"
    QLineEdit *DiamEdit, *DBEdit5, *DBEdit6, *DBEdit7;
    QPlainTextEdit *DBMemo2;

protected:
    void RefreshOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;
};

// The member row of the water regulator card.
const TPipeEquipMember &RegulHydroMember();
