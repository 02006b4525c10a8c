#pragma once
// The masters: the list with its filter of branch and department (applied by "Обновить" on the
// complete list) and the edit dialog with the branch and department boxes. The boxes carry the
// 64-bit keys of ZOZU (item data qint64), "Не задано" with key 0 first.
#include "refbooks/RefBookDialog.h"
#include "refbooks/RefBookForm.h"

class QComboBox;
class QPushButton;

// Fills Box with "Не задано" (key 0) and the branches; selects the item of Key, else the index
// the box had (0 when none).
void FillBranches(QComboBox *Box, qint64 Key);
// The same with the departments of the branch selected in Branches (none while "Не задано").
void FillDepartments(QComboBox *Box, const QComboBox *Branches, qint64 Key);
// The key of the selected item; 0 for "Не задано" or nothing.
qint64 SelectedKey(const QComboBox *Box);

class TMastersForm : public TRefBookForm
{
    Q_OBJECT
public:
    explicit TMastersForm(QWidget *Owner);

    QComboBox *BranchCB;
    QComboBox *DepartmentCB;
    QPushButton *RefreshBtn;

    void BranchCBChange();
    void RefreshBtnClick();

protected:
    std::unique_ptr<TRefBookDialog> MakeDialog(int Id) override;
    bool TakeRow(TClientDataSet &Row) override;
    void showEvent(QShowEvent *event) override;

private:
    bool fFilled = false;
};

class TEditMastersForm : public TRefBookDialog
{
    Q_OBJECT
public:
    TEditMastersForm(QWidget *Owner, int Id);

    QComboBox *BranchCB;
    QComboBox *DepartmentCB;

    // The department falls back to "Не задано".
    void BranchCBChange();
};

// The book's definition ("TMastersForm").
TRefBookDef MastersBookDef();
