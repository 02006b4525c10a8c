/*
 * Adapts the internal scheme element window to pipes: reading is inherited, while the name cell,
 * caption and print title differ.
 */
#include "calc/SourceGOSTEdges.h"
#include "platform/ClientDataSet.h"
#include <QToolButton>

TSourceGOSTEdgesForm::TSourceGOSTEdgesForm(QWidget *Owner) : TSourceGOSTElemsForm(Owner)
{
    setWindowTitle(QStringLiteral("Исходные данные - Трубопроводы"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий трубопровод"));
}

void TSourceGOSTEdgesForm::SetTableType(int Value)
{
    // The base call can set a caption of its own, so the current one is kept and put back.
    const QString caption = windowTitle();
    TSourceDatForm::SetTableType(Value);
    setWindowTitle(caption);
}

QString TSourceGOSTEdgesForm::OwnCellText(int Column, TClientDataSet &ds) const
{
    if (Column != 0)
        return QString();
    // Cod "K1" with NuselCap "Inlet" gives "[K1]Inlet".
    return QLatin1Char('[') + ds.FieldByName("Cod").AsString() + QLatin1Char(']') + ds.FieldByName("NuselCap").AsString();
}

QString TSourceGOSTEdgesForm::PrintTitle() const { return QStringLiteral("Трубопроводы"); }
