/*
 * Names consumer rows in column 0 and tells the base window which fields identify them. Reading,
 * sorting and saving are left to the base.
 */
#include "calc/SourcePotrNew.h"
#include "platform/ClientDataSet.h"
#include "shell/settings/VLSettings.h"
#include <QLabel>
#include <QToolButton>

TSourcePotrNewForm::TSourcePotrNewForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    // The element is the consumer and the record is its system, so several rows can share one
    // PotrId.
    fParIdField = QStringLiteral("PotrId");
    fIdField = QStringLiteral("IdSys");
    fTipField = QStringLiteral("ElTip");
    fExportWithId = true;
    setWindowTitle(QStringLiteral("Исходные данные - Потребители"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий элемент"));
    SelAllObjects->setToolTip(QStringLiteral("Выделить отмеченные записи на схеме"));
}

QString TSourcePotrNewForm::OwnCellText(int Column, TClientDataSet &ds) const
{
    if (Column != 0)
        return QString();
    const int tip = ds.FieldByName("ElTip").AsInteger();
    // Kinds other than 1 and 5 are named by their code alone; those two get the address caption.
    if (tip != 1 && tip != 5)
        return ds.FieldByName("Cod").AsString();
    const auto trimmed = [&ds](const char *name) { return ds.FieldByName(name).AsString().trimmed(); };
    return MakeAddressCaption(trimmed("StreetCap"), trimmed("ShortCap"), trimmed("Number"), trimmed("Block"), trimmed("Structure"), trimmed("Cod"),
                              ds.FieldByName("AbonNumber").AsString());
}
