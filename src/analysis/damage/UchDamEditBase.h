#pragma once
// The simple damage record editors (heating: TUchDamEditForm, cold water: TUchDamHVSEditForm):
// dates, kind, a few numbers and four texts of the record the caller positioned in
// TDM.cdsPotrSystem; the dataset stays in edit state until "Готово" posts it or "Отмена" drops it.
// Tag 10 marks a new record. Ctrl+Enter saves, Esc cancels.
#include <QDateTime>
#include <QDialog>
#include <QVector>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TClientDataSet;

// Posts the damage row and applies it; on an error count says "Проблемы при записи данных по
// аварии!" and puts the row back into edit state (false).
bool PostDamageRecord(TClientDataSet &Ds);

class TUchDamEditBase : public QDialog
{
public:
    TUchDamEditBase(const TUchDamEditBase &) = delete;
    TUchDamEditBase &operator=(const TUchDamEditBase &) = delete;

    int Tag = 0;

    // Writes the record and closes with accept; on a bad number or an apply error says so and
    // stays open (dataset in edit state again).
    void OkBtnClick();
    // Drops the edit and every pending update of the dataset; closes with reject.
    void reject() override;

    QDateTimeEdit *DateBeginPic, *DateEndPic;
    QComboBox *HarakterCB, *VidCB, *SposobCB;
    QLineEdit *VidEdit; // cold water: the read-only "ХВС"
    QLineEdit *HoursEdit, *LengthEdit, *TempEdit, *PoteriREdit, *PoteriTEdit;
    QLineEdit *Potr1Edit, *Potr2Edit, *Potr3Edit, *PeopleEdit, *SlivPEdit, *SlivOEdit;
    QCheckBox *IsClosedCB;
    QGroupBox *PipeTypeRG;
    QButtonGroup *PipeTypeGroup;
    QPlainTextEdit *AdresMemo, *PrichinaMemo, *OpisanieMemo, *PrimMemo;
    QPushButton *OkBtn, *CancelBtn;

protected:
    TUchDamEditBase(QWidget *Owner, bool Water);
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // A number box bound to a field, with the caption that names it in messages.
    struct TBoundNumber
    {
        QLineEdit *Edit;
        const char *Field;
        QString Caption;
        bool Integer;
    };
    bool fWater;
    bool fShown = false;
    QVector<TBoundNumber> fNumbers;
    QStringList fShownTexts; // the number boxes' texts at show: only edited boxes are written
    QDateTime fShownDates[2]; // the pickers at show (a new record: none)
    std::array<int, 4> fShownCodes{-2, -2, -2, -2}; // Harakter, Sposob, Vid, PipeType at show

    void LoadRecord();
    void ShownCodes();
    bool WriteRecord();
};
