#pragma once
// "Экспорт в MapInfo": one MIF/MID pair per ticked element type, texts and measuring segments
// included; "Значения из справочника" writes directory fields as their texts.
#include "exchange/forms/ExportTypesForm.h"

class QCheckBox;

class TExportMapInfoForm : public TExportTypesForm
{
    Q_OBJECT
public:
    explicit TExportMapInfoForm(QWidget *parent = nullptr);

    QCheckBox *SpravCB;   // "Значения из справочника"
    QCheckBox *UserCB;    // "Пользовательские": hidden, no effect

protected:
    bool OffersType(TObjType Type) const override;
    void ExportType(TSchemObjectsArr &Arr, const QString &Path, int Area, int IdKontur) override;
};
