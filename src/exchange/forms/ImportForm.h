#pragma once
// The common body of the element import windows: the element type, the file, the tree
// "Параметры" of the type's fields with their templates, the parameter set files, "Импорт" and
// the result list. A subclass reads its file format.
#include "exchange/forms/ImportRun.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;

class TImportForm : public QDialog
{
    Q_OBJECT
public:
    ~TImportForm() override;

    QComboBox *ObjTypeCB;      // "Тип элемента"
    QLineEdit *FileEdit;
    QToolButton *OpenBtn;      // "Обзор"
    TTreeGrid *ParamsVST;      // "Параметры": "Параметр", "Значение"
    QToolButton *SaveParamsBtn, *LoadParamsBtn;
    QLabel *StateLabel;        // "Состояние"
    QPushButton *ImportBtn;
    QListWidget *ResultsLB;    // "Результаты импорта"

    TFieldNodes Fields;
    QStringList Columns;
    int ActiveObj() const { return fActiveObj; }
    void SetActiveObj(int Value);
    TObjType ObjType() const { return fObjType; }

    void FormShow();
    void OpenBtnClick();
    // Frees the open file and reads the one at Path (shown in the file box).
    void LoadFile(const QString &Path);
    void EditTemplate(int Field);
    void SaveParamsBtnClick();
    void LoadParamsBtnClick();
    void ImportBtnClick();

    // The file dialogs (tests replace them): an open or a save dialog with a filter; empty when
    // cancelled.
    static std::function<QString(QWidget *Owner, bool Save, const QString &Filter)> ChooseFile;

protected:
    TImportForm(const QString &Caption, const QString &OpenHint, const QString &Filter, QWidget *parent);
    // Reads the file at Path without its extension; false with the reader's text.
    virtual bool ReadFile(const QString &Path, QString &Error) = 0;
    // The column names of the open file.
    virtual QStringList FileColumns() const = 0;
    virtual std::unique_ptr<TImportSource> Source() const = 0;
    void showEvent(QShowEvent *Event) override;

private:
    QString AskFile(bool Save, const QString &Filter);
    void ShowFields();
    QString fFilter;
    int fActiveObj = 0;
    TObjType fObjType = obNil;
    bool fShown = false;
};
