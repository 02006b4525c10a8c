#pragma once
// The symbols reference book "Символы": the element types of one part of the symbol library on
// the left, the symbols of the chosen type as tiles, and the buttons to create, edit, delete,
// export and import symbols. Creations and edits reach the library; deletions and imports show
// when the library is next loaded.
#include <QList>
#include <QPair>
#include <QVector>
#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class TScrollFlowPanel;
class TSymbolFrame;

enum TSymbModule { stmGis, stmElectro, stmIstok, stmKamera, stmElectroOL };

// The element types (caption, type code) whose symbols an internal-scheme module keeps; filled by
// the internal schemes, empty until then.
extern std::function<QVector<QPair<QString, int>>(TSymbModule)> SymbolTypesCatalogue;

class TSymbolsForm : public QWidget
{
    Q_OBJECT
public:
    TSymbolsForm(QWidget *aOwner, TSymbModule _Module);

    // The book as a modal window over Owner.
    static void ShowModal(QWidget *Owner, TSymbModule _Module);

    QListWidget *TypesListBox;
    QWidget *MainPanel;
    TScrollFlowPanel *SymbolsFlowPanel;
    QWidget *BtnsPanel;
    QPushButton *AddBtn, *EditBtn, *ExportBtn, *ImportBtn, *DelBtn;
    const TSymbModule Module;
    // The folder picker and the file-open dialog; empty when cancelled. Tests replace them.
    std::function<QString()> ChooseFolder;
    std::function<QStringList()> ChooseFiles;

    void TypesListBoxClick();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void ExportBtnClick();
    void ImportBtnClick();
    // Makes every tile inactive.
    void DeactiveSymbols();
    QList<TSymbolFrame *> Tiles() const;
    // The first active tile, or none.
    TSymbolFrame *ActiveFrame() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void FillTypes();
    void LoadSymbols(int OT);
    TSymbolFrame *NewTile();
    void ExportChecked();
    void ImportFiles();
    void SymbolsChanged();

    bool fShown = false;
};
