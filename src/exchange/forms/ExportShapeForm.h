#pragma once
// "Экспорт в Shape": one shapefile set (.shp, .shx, .dbf) per ticked element type, texts and
// measuring segments not offered.
#include "exchange/forms/ExportTypesForm.h"

class TExportShapeForm : public TExportTypesForm
{
    Q_OBJECT
public:
    explicit TExportShapeForm(QWidget *parent = nullptr);

protected:
    bool OffersType(TObjType Type) const override;
    void ExportType(TSchemObjectsArr &Arr, const QString &Path, int Area, int IdKontur) override;
};
