/*
 * Supplies the import dialog with MapInfo data: ReadFile opens the file, FileColumns names its
 * columns and Source wraps it for the import run.
 */
#include "exchange/forms/ImportMapInfoForm.h"
#include "geo/SystemCoordinates.h"

TImportMapInfoForm::TImportMapInfoForm(QWidget *parent)
    : TImportForm(QStringLiteral("Импорт из MapInfo"), QStringLiteral("Открыть файл с данными"), QStringLiteral("Mapinfo files (*.mif)"), parent)
{
    setObjectName(QStringLiteral("ImportMapInfoForm"));
}

bool TImportMapInfoForm::ReadFile(const QString &Path, QString &Error)
{
    // The new reader replaces the previous one before reading, so the old file is released even if
    // this read fails.
    fFile = std::make_unique<TMapInfoFile>(SystemCoord, QStringLiteral(","));
    if (fFile->Read(Path))
        return true;
    // The text has to be taken before reset destroys the reader that holds it.
    Error = fFile->ErrorText();
    fFile.reset();
    return false;
}

QStringList TImportMapInfoForm::FileColumns() const
{
    QStringList out;
    // With no open file the loop ends at once and the list is empty.
    for (int i = 0; fFile && i < fFile->FieldsCount(); ++i)
        out << fFile->GetField(i).name.toLower();
    return out;
}

std::unique_ptr<TImportSource> TImportMapInfoForm::Source() const
{
    return fFile ? MapInfoImportSource(*fFile) : nullptr;
}
