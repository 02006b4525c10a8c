#pragma once
// The dialog "Добавить элемент НУР": one item of the source's equipment of a kind, listed from
// the server.
#include <QDialog>

class QComboBox;
class QPushButton;

class TAddNURObjectForm : public QDialog
{
public:
    TAddNURObjectForm(QWidget *Parent, int IdIstok);
    int IdIstok;
    QComboBox *ElementsCB;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    // Lists the source's equipment of that kind (TNURElemType); other kinds list nothing.
    void SetElementType(int ET);
    // The id of the chosen item; 0 when none is chosen.
    int IdElement() const;
};
