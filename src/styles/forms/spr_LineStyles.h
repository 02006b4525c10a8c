#pragma once
// The line-style list "Стили линий": a tile per stored line style.
#include "styles/forms/EditLineStyle.h"
#include "styles/forms/LineStylePreviewFrame.h"
#include "styles/forms/StylesListForm.h"

class TLineStylesForm : public TStylesListFormOf<TLineStyle, TLineStyleFrame, TEditLineStyleForm, TLineStylesManadger>
{
    Q_OBJECT
public:
    explicit TLineStylesForm(QWidget *parent = nullptr);
};
