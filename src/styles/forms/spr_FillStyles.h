#pragma once
// The fill-style list "Стили заливки": a tile per stored fill style.
#include "styles/forms/EditFillStyle.h"
#include "styles/forms/FillStylePreviewFrame.h"
#include "styles/forms/StylesListForm.h"

class TFillStylesForm : public TStylesListFormOf<TFillStyle, TFillStyleFrame, TEditFillStyleForm, TFillStylesManadger>
{
    Q_OBJECT
public:
    explicit TFillStylesForm(QWidget *parent = nullptr);
};
