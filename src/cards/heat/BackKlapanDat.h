#pragma once
// The check valve's data card: diameter, pipe, type, execution, material from the materials
// book, mark, commissioning date and a note; one access key covers all its data.
#include "cards/heat/PipeEquipCard.h"

class QComboBox;
class QPlainTextEdit;
class QToolButton;

class TBackKlapanForm : public TPipeEquipCard
{
public:
    explicit TBackKlapanForm(QWidget *Owner);

    // The materials book; the chosen material is kept by id (none when it left the book).
    void MaterBtnClick();

    QLineEdit *DiamEdit;
    QComboBox *PlaceCBox;        // "на подающей" 0, "на обратной" 1
    QComboBox *TypeCBox;         // "клапан" 0, "затвор" 1
    QLineEdit *DateSetupEdit;
    QComboBox *VidCBox;          // "проходной" 0, "угловой" 1
    QComboBox *MatCBox;          // "Не указано" (id 0), then the book's materials
    QToolButton *MaterBtn;
    QLineEdit *MarkaEdit;
    QPlainTextEdit *DBMemo3;

protected:
    void FormShow() override;
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    QMap<QString, QString> PrintTexts() const override;
};
