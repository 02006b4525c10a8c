#include "styles/forms/StyleDialog.h"
#include "platform/WindowPlace.h"

void TStyleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        CenterOnScreen(this);
        FormShow();
    }
}
