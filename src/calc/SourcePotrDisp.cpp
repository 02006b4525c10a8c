/*
 * Sets up the readings window, passing true to its base, and names it.
 */
#include "calc/SourcePotrDisp.h"

TSourcePotrDispForm::TSourcePotrDispForm(QWidget *Owner) : TDispReadingsForm(Owner, true)
{
    setObjectName(QStringLiteral("SourcePotrDispForm"));
    setWindowTitle(QStringLiteral("Исходные данные - Потребители - показания приборов"));
}
