#pragma once
// The user-defined parameters of the element types: the window "Пользовательские параметры"
// (a type, its parameters, add, edit and delete) and its dialog "Пользовательский параметр".
// Every change refreshes the type's metadata, so a new parameter is at once among the fields.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TEditDopParamForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditDopParamForm(QWidget *Parent = nullptr);

    // Fills the kinds and, for an existing parameter, its stored values.
    void FormShow();
    // Checks and stores the parameter; closes with OK once stored (or refused by the server).
    void OkBtnClick();

    QLineEdit *CapEdit;
    QComboBox *ParamTypeCB;
    QLineEdit *OrderEdit;
    QPlainTextEdit *ListValuesMemo;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    int Id = 0;       // 0 for a new parameter
    int ElemType = 0; // the element type's server code

protected:
    void showEvent(QShowEvent *Event) override;
};

class TDopParamsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDopParamsForm(QWidget *Parent = nullptr);

    // The parameters of the selected type again.
    void LoadList();
    void AddBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();

    QComboBox *ElemTypeCB;
    QListWidget *ParamsLB;
    QPushButton *AddBtn;
    QPushButton *EditBtn;
    QPushButton *DeleteBtn;

private:
    int SelectedType() const;
    // The dialog for a parameter of the selected type; on OK the list and the metadata follow.
    void OpenParam(int ParamId);
};

// The five kinds of a parameter, in their stored order.
QStringList DopParamTypeCaptions();
// The list values as stored: each enclosed in "|" ("|" inside doubled), joined with "#"; blank
// lines are left out, the others kept as typed.
QString DopParamListText(const QStringList &Lines);
// Makes the main window's action "Пользовательские параметры элементов" open the window.
void InstallDopParams();
