#pragma once
// "Исходные данные - Потребители - показания приборов": the metered readings of the consumers,
// with the contour column, sorting by any column and nested contours.
#include "calc/DispReadingsForm.h"

class TSourcePotrDispForm : public TDispReadingsForm
{
    Q_OBJECT
public:
    explicit TSourcePotrDispForm(QWidget *Owner = nullptr);
};
