/*
 * Sets up the substation readings window by passing false to the base form.
 */
#include "calc/SourceCTPDisp.h"

TSourceCTPDispForm::TSourceCTPDispForm(QWidget *Owner) : TDispReadingsForm(Owner, false)
{
    setObjectName(QStringLiteral("SourceCTPDispForm"));
    setWindowTitle(QStringLiteral("Исходные данные - ЦТП - показания приборов"));
}
