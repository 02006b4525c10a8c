#pragma once
// The dialog "Объект": a new object, an edit of one, or a new variant made from the loaded
// object's active contour (or source).
#include "shell/dialogs/EditDialog.h"
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

class TObjEditForm : public TEditDialog
{
    Q_OBJECT
public:
    explicit TObjEditForm(QWidget *parent = nullptr);

    // The object edited, or the object a variant is made from; -1 for a new object.
    int Id = -1;
    // 1 new object, 2 edit, 3 new variant.
    quint8 OperType = 1;

    QLineEdit *CaptionEdit;
    QPlainTextEdit *DopInfoMemo;
    QLineEdit *ProjectEdit;    // its Tag (property "Tag") holds the coordinate system id
    QToolButton *ProjectBtn;
    // "Копировать": 0 "Весь объект", 1 "Текущий контур", 2 "Текущий контур со вложенными",
    // 3 "Текущий источник", 4 "Текущий источник с питаемыми".
    QGroupBox *CopyIstsBox;
    QButtonGroup *CopyIstsRG;
    // "Доступ": 0 "Текущая роль", 1 "Роли текущей вложенности", 2 "Все роли".
    QGroupBox *ForThisRoleBox;
    QButtonGroup *ForThisRoleCBox;
    QCheckBox *IsNoDeleteCB;
    QListWidget *NetworksCheckLB;
    QCheckBox *IsArmJournalCB;
    // The address parameters of the object (the address register's frame shows them).
    QWidget *AddressesFrame;
    QString AddrParams;

    // The object's id once made: a second "Готово" after a failed second write repeats only
    // that write.
    int CreatedId() const { return fCreatedId; }

    void FormShow() override;
    void btnOkClick() override;
    void ProjectBtnClick();

private:
    // Creates (or, for an edit, saves) the object; its id, or -1 / -2 refusals.
    int SaveObject(const QString &Networks);
    // AddrParams and the journal mark through DB_Objects mode 5; false with the message shown.
    bool SaveDetails(int IdObject);
    int fCreatedId = 0;
    bool fLoadedJournal = false;
    QString fShownAddress;   // the frame's text as first shown
};
