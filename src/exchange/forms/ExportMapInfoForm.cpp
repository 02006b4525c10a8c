/*
 * Fills in the shared export dialog for MapInfo: it adds its check boxes to the options row,
 * offers every type and passes each export to the element array.
 */
#include "exchange/forms/ExportMapInfoForm.h"
#include "model/SchemObjectsArr.h"

#include <QCheckBox>
#include <QHBoxLayout>

// The base constructor has already created the options row, so it can be filled here.
TExportMapInfoForm::TExportMapInfoForm(QWidget *parent) : TExportTypesForm(QStringLiteral("Экспорт в MapInfo"), parent)
{
    setObjectName(QStringLiteral("ExportMapInfoForm"));
    SpravCB = new QCheckBox(QStringLiteral("Значения из справочника"), this);
    SpravCB->setObjectName(QStringLiteral("SpravCB"));
    SpravCB->setToolTip(QStringLiteral("Экспортировать значения из справочников"));
    UserCB = new QCheckBox(QStringLiteral("Пользовательские"), this);
    UserCB->setObjectName(QStringLiteral("UserCB"));
    UserCB->setToolTip(QStringLiteral("Производить выгрузку пользовательских параметров"));
    UserCB->setVisible(false);
    OptionsRow()->addWidget(SpravCB);
    OptionsRow()->addWidget(UserCB);
    OptionsRow()->addStretch();
}

bool TExportMapInfoForm::OffersType(TObjType Type) const
{
    return true;
}

// Path comes without an extension. The directory option is read anew for each type exported.
void TExportMapInfoForm::ExportType(TSchemObjectsArr &Arr, const QString &Path, int Area, int IdKontur)
{
    Arr.ExportToMapInfo(Path + QStringLiteral(".mif"), Area, fNetwork, IdKontur, SpravCB->isChecked());
}
