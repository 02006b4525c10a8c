#pragma once
// The common body of the per-type export windows: the folder box, the list "Слои" of the element
// types the active network allows, the export area and "Экспорт", which writes one set of files
// per ticked type into the folder. Stay-on-top, freed when closed.
#include "model/NetworksManadger.h"
#include "schemcore/ObjTypeParams.h"
#include <QDialog>
#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TSchemObjectsArr;

class TExportTypesForm : public QDialog
{
    Q_OBJECT
public:
    QLineEdit *FolderEdit;
    QToolButton *FolderSB;      // "Выбор папки для сохранения файлов экспорта"
    QListWidget *LayersCLB;     // "Слои": the types, ticked ones exported
    QToolButton *CheckAllSB, *UnCheckAllSB;
    QButtonGroup *AreaRG;       // "Область экспорта": 0 all, 1 contour, 2 selected
    QRadioButton *AreaAllRB, *AreaKonturRB, *AreaSelectedRB;
    QPushButton *ExportBtn;

    // The types of the list, row by row.
    const QVector<TObjType> &Types() const { return fTypes; }

    void FormShow();
    void FolderSBClick();
    void ExportBtnClick();
    void CheckAllSBClick();
    void UnCheckAllSBClick();

    // The folder dialog (tests replace it); empty when cancelled.
    static std::function<QString(QWidget *Owner)> ChooseFolder;

protected:
    // The window with its caption; the active network is copied here.
    TExportTypesForm(const QString &Caption, QWidget *parent);
    // A row for the options of a window (under the area).
    QHBoxLayout *OptionsRow() const { return fOptionsRow; }
    // Whether the list offers the type (the network allowing it is checked apart).
    virtual bool OffersType(TObjType Type) const = 0;
    // Writes the set of one type at Path (without extension); a failure is reported by the array.
    virtual void ExportType(TSchemObjectsArr &Arr, const QString &Path, int Area, int IdKontur) = 0;
    void showEvent(QShowEvent *Event) override;
    TNetworkRec fNetwork;

private:
    QVector<TObjType> fTypes;
    QHBoxLayout *fOptionsRow;
    bool fShown = false;
};
