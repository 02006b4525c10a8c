/*
 * Keeps one loaded shapefile set in fShp and gives the base import form its columns and records
 * through three overrides.
 */
#pragma once
// "Импорт из Shape": elements from one shapefile set.
#include "exchange/forms/ImportForm.h"
#include "exchange/VLShape.h"

class TImportShapeForm : public TImportForm
{
    Q_OBJECT
public:
    explicit TImportShapeForm(QWidget *parent = nullptr);
    // Null until a read succeeds and again after a failed one.
    const TVLShape *shp() const { return fShp.get(); }

protected:
    bool ReadFile(const QString &Path, QString &Error) override;
    QStringList FileColumns() const override;
    std::unique_ptr<TImportSource> Source() const override;

private:
    std::unique_ptr<TVLShape> fShp;
};
