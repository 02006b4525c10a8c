#pragma once
// The dialog "Адресный элемент": creates (Id 0) or edits one element of the address register and
// puts its item into the box it belongs to (ItemsCB, whose "Tag" is a new element's parent).
#include "shell/dialogs/EditDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TAddrItemForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TAddrItemForm(QWidget *parent = nullptr);

    int Id = 0;
    QComboBox *ItemsCB = nullptr;
    QLineEdit *CaptionEdit;
    QLineEdit *ShortCapEdit;
    QLineEdit *TypeEdit;
    QLineEdit *FIASEdit;
    QLabel *LevelLabel;

    quint8 Level() const { return fLevel; }
    // Sets the level and its name in the level label.
    void SetLevel(quint8 Value);
    // The name of a level code ("Регион" ... "Улица", else "Не известен").
    static QString LevelName(int Level);

    void FormShow() override;
    void btnOkClick() override;

private:
    quint8 fLevel = 0;
};
