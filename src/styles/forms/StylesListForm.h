#pragma once
// What the line-style and fill-style lists share: the tiles of every stored style in a flowing
// panel, and the buttons to create, edit, delete, export and import styles.
#include "styles/forms/StyleDialog.h"
#include <QList>
#include <QStringList>
#include <functional>

class QPushButton;
class TScrollFlowPanel;
class TStyleTileFrame;

// Runs Step(i) for i in 0..Count-1 under the wait window; the texts of the steps that failed are
// shown together afterwards.
void RunStyleSteps(int Count, const std::function<void(int)> &Step);

class TStylesListForm : public TStyleDialog
{
    Q_OBJECT
public:
    TScrollFlowPanel *StylesFlowPanel;
    QWidget *ButtonsPanel;
    QPushButton *AddBtn;
    QPushButton *EditBtn;
    QPushButton *ExportBtn;
    QPushButton *ImportBtn;
    QPushButton *DelBtn;
    // The folder picker ("Выберите каталог") and the file-open dialog (several files); empty
    // when cancelled. Tests replace them.
    std::function<QString()> ChooseFolder;
    std::function<QStringList()> ChooseFiles;

    void FormShow() override;
    // A new style in the editor; the tiles are read again after a save.
    void AddBtnClick();
    // The active tile's style in the editor; that tile is read again after a save.
    void EditBtnClick();
    // After the question, the active tile's style is deleted on the server and from the library.
    void DelBtnClick();
    void ExportBtnClick() { ExportChecked(); }
    void ImportBtnClick() { ImportFiles(); }
    // Makes every tile inactive.
    void DeactiveSymbols();
    // The first active tile, or none.
    TStyleTileFrame *GetActiveTile() const;
    QList<TStyleTileFrame *> Tiles() const;

protected:
    TStylesListForm(QWidget *parent, const QString &Caption, int w, int h, const QString &ImportFilter);

    // Frees every tile and makes one per stored style.
    void FillTiles();
    void ExportChecked();
    void ImportFiles();

    // The kind's part.
    virtual TStyleTileFrame *NewTile() = 0;
    virtual int ListMode() const = 0;
    virtual int DeleteMode() const = 0;
    // Runs the editor on a style (-1: a new one); true when it saved.
    virtual bool RunEditor(int Id) = 0;
    virtual void ExportStyle(int Id, const QString &Folder) = 0;
    virtual void ImportStyle(const QString &FileName) = 0;
    virtual void DeleteFromLibrary(int Id) = 0;
};

// The list of one kind: TStyle gives the LineStyles modes, TTile the tile, TEditor the editor
// (with Id and exec), Library the style library.
template <class TStyle, class TTile, class TEditor, class TLibrary>
class TStylesListFormOf : public TStylesListForm
{
public:
    TStylesListFormOf(QWidget *parent, const QString &Caption, int w, int h, const QString &ImportFilter, TLibrary &Library)
        : TStylesListForm(parent, Caption, w, h, ImportFilter), fLibrary(Library)
    {
    }

protected:
    TStyleTileFrame *NewTile() override { return new TTile(this); }
    int ListMode() const override { return TStyle::ListMode; }
    int DeleteMode() const override { return TStyle::DeleteMode; }
    bool RunEditor(int Id) override
    {
        TEditor editor(this);
        editor.Id = Id;
        return editor.exec() == QDialog::Accepted;
    }
    void ExportStyle(int Id, const QString &Folder) override { fLibrary.ExportStyle(Id, Folder); }
    void ImportStyle(const QString &FileName) override { fLibrary.ImportStyle(FileName); }
    void DeleteFromLibrary(int Id) override { fLibrary.DeleteStyle(Id); }

private:
    TLibrary &fLibrary;
};
