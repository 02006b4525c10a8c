/*
 * Passes the model's reports to hooks, with a fallback for each. A bad element goes to
 * BadElementHook, or as a text line to AddMessageLine, which in turn uses MessageLineHook or the
 * Qt warning log. The dataset overload fills a TBadElement from the current row and takes the same
 * path.
 */
#include "schemcore/ModelMessages.h"
#include "platform/ClientDataSet.h"
#include <QDebug>

std::function<void(const QString &)> MessageLineHook;
std::function<void(const TBadElement &)> BadElementHook;

void AddMessageLine(const QString &text)
{
    if (MessageLineHook)
        MessageLineHook(text);
    else
        qWarning().noquote() << text;
}

QString CoordinatesNotSavedText()
{
    return QStringLiteral("Ошибка сохранения координат! Необходимо перезагрузить комплекс!");
}

QString BadElementLine(int Id)
{
    return QStringLiteral("Некорректный элемент на загрузке: %1").arg(Id);
}

void BadElementOnLoad(const TBadElement &bad)
{
    if (BadElementHook)
        BadElementHook(bad);
    else
        AddMessageLine(QStringLiteral("Элемент %1 (тип %2) не загружен: %3").arg(bad.Id).arg(bad.TypeInd).arg(bad.Reason));
}

void BadElementOnLoad(TClientDataSet &DS, const QString &reason)
{
    TBadElement bad;
    bad.Reason = reason;
    // A closed or empty dataset has no row to read; both numbers then stay 0 and the reason is
    // still reported.
    if (DS.Active() && !DS.IsEmpty()) {
        if (TField *f = DS.FindField(QStringLiteral("Id")))
            bad.Id = f->AsInteger();
        TField *tip = DS.FindField(QStringLiteral("Tip"));
        if (!tip)
            tip = DS.FindField(QStringLiteral("elTip"));
        if (tip)
            bad.TypeInd = tip->AsInteger();
    }
    BadElementOnLoad(bad);
}
