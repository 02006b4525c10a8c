/*
 * Fills in the shared export dialog for shapefiles, narrowing the offered types and passing each
 * export to the element array.
 */
#include "exchange/forms/ExportShapeForm.h"
#include "model/SchemObjectsArr.h"

TExportShapeForm::TExportShapeForm(QWidget *parent) : TExportTypesForm(QStringLiteral("Экспорт в Shape"), parent)
{
    setObjectName(QStringLiteral("ExportShapeForm"));
}

bool TExportShapeForm::OffersType(TObjType Type) const
{
    return Type != obTxt && Type != obDistance;
}

// Path has no extension yet; fNetwork is the network stored by the base class.
void TExportShapeForm::ExportType(TSchemObjectsArr &Arr, const QString &Path, int Area, int IdKontur)
{
    Arr.ExportToShape(Path + QStringLiteral(".shp"), Area, fNetwork, IdKontur);
}
