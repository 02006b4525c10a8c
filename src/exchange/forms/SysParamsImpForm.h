#pragma once
// The dialog "Импорт параметров систем теплопотребления": the parameters of one kind of consumer
// system from a workbook of fixed layout, one row per system, matched by subscriber number or by
// identifier; statistics of the rows written and the rows that failed.
#include "exchange/SysParamsImp.h"
#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

class TSysParamsImpForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSysParamsImpForm(QWidget *parent = nullptr);

    QLineEdit *FileEdit;
    QToolButton *OpenExcelSB;
    QComboBox *SystemsCB;
    QListWidget *ParamsCLB;
    QButtonGroup *KriteriiRG;  // 0 "Абонентский номер", 1 "Идентификатор"
    QToolButton *ImportSB;
    QLabel *NumRowsLab;
    QLabel *UpdateLab;
    QLabel *DontUpdateLab;
    QPlainTextEdit *NotUpdRowsMemo;

    void OpenExcelSBClick();
    void SystemsCBChange();
    void ImportSBClick();
    const TTeploSystems &System(int Ind) const { return fSystems[size_t(Ind)]; }

    // The open dialog of a workbook (tests replace it); empty when cancelled.
    static std::function<QString(QWidget *Owner)> ChooseFile;

private:
    std::array<TTeploSystems, 9> fSystems;
    QString fFileName;
};
