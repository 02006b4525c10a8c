#pragma once
// The contour card "Контур": the name, the layer of the contour's new elements and, for a new
// contour, the roles it is open to.
#include "shell/dialogs/EditDialog.h"
#include <QString>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
struct TKonturNode;

class TKonEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TKonEditForm(QWidget *parent = nullptr);

    int Id = 0;     // the contour; 0 for a new one
    int IdFrom = 0; // the parent of a new contour; 0 for a root

    QLineEdit *CaptionEdit;
    QComboBox *KontLayerCB;
    // "Доступ": 0 "Текущая роль", 1 "Роли текущей вложенности", 2 "Все роли".
    QGroupBox *ForThisRoleBox;
    QButtonGroup *ForThisRoleCBox;

    void FormShow() override;
    // Stores the contour (a new one is created once: a retry after a failed save rewrites it)
    // and closes with "yes"; a failure is shown and the card stays open.
    void btnOkClick() override;
    // The card's contour into a tree node's data.
    void SetToNode(TKonturNode &Node) const;
};
