/*
 * Feeds a shapefile set to the shared import dialog: ReadFile fills fShp, and FileColumns and
 * Source then answer from it, giving no columns and a null source while nothing is loaded.
 */
#include "exchange/forms/ImportShapeForm.h"

TImportShapeForm::TImportShapeForm(QWidget *parent)
    : TImportForm(QStringLiteral("Импорт из Shape"), QStringLiteral("Открыть Shape - файл"), QStringLiteral("Shape files (*.shp)"), parent)
{
    setObjectName(QStringLiteral("ImportShapeForm"));
}

bool TImportShapeForm::ReadFile(const QString &Path, QString &Error)
{
    fShp = std::make_unique<TVLShape>();
    if (fShp->LoadFromFile(Path))
        return true;
    // The text is taken before the reset, which destroys the object that holds it.
    Error = fShp->ErrorText();
    fShp.reset();
    return false;
}

QStringList TImportShapeForm::FileColumns() const
{
    QStringList out;
    for (int i = 0; fShp && i < fShp->FieldsCount(); ++i)
        out << fShp->GetField(i).Name;
    return out;
}

std::unique_ptr<TImportSource> TImportShapeForm::Source() const
{
    return fShp ? ShapeImportSource(*fShp) : nullptr;
}
