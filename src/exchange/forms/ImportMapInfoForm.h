/*
 * Declares the import dialog that owns one open MapInfo file and hands it to the base class.
 */
#pragma once
// "Импорт из MapInfo": elements from one MIF/MID pair.
#include "exchange/forms/ImportForm.h"
#include "exchange/VLMapInfo.h"

class TImportMapInfoForm : public TImportForm
{
    Q_OBJECT
public:
    explicit TImportMapInfoForm(QWidget *parent = nullptr);
    // Null until a file is read; the pointer becomes invalid at the next load or when the window
    // closes.
    const TMapInfoFile *miFile() const { return fFile.get(); }

protected:
    bool ReadFile(const QString &Path, QString &Error) override;
    QStringList FileColumns() const override;
    std::unique_ptr<TImportSource> Source() const override;

private:
    std::unique_ptr<TMapInfoFile> fFile;
};
