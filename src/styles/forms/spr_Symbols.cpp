/*
 * Shows the symbols of one element type as tiles and passes the user's commands on to the symbol
 * editor, the server and the symbol library. The first show fills the type list; a click on a type
 * reads its rows from the server and builds one tile per row. The tiles in the flow panel are the
 * form's sole record of what is loaded, so the commands look up the active or checked tiles there
 * each time. Edit and delete work on the active tile, export on the checked ones.
 */
#include "styles/forms/spr_Symbols.h"
#include "styles/StyleServer.h"
#include "styles/VLSymbols.h"
#include "styles/forms/ScrollFlowPanel.h"
#include "styles/forms/StylesListForm.h"
#include "styles/forms/SymbolPreviewFrame.h"
#include "schemcore/ObjTypeParams.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::function<QVector<QPair<QString, int>>(TSymbModule)> SymbolTypesCatalogue;

// Builds and wires the controls without touching the server; the type list stays empty until the
// first show.
TSymbolsForm::TSymbolsForm(QWidget *aOwner, TSymbModule _Module) : QWidget(aOwner), Module(_Module)
{
    setObjectName(QStringLiteral("SymbolsForm"));
    setWindowTitle(QStringLiteral("Символы"));
    setAttribute(Qt::WA_DeleteOnClose);
    TypesListBox = new QListWidget(this);
    TypesListBox->setObjectName(QStringLiteral("TypesListBox"));
    TypesListBox->setFixedWidth(192);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    SymbolsFlowPanel = new TScrollFlowPanel(MainPanel);
    SymbolsFlowPanel->setObjectName(QStringLiteral("SymbolsFlowPanel"));
    QPalette white = SymbolsFlowPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    SymbolsFlowPanel->widget()->setPalette(white);
    SymbolsFlowPanel->widget()->setAutoFillBackground(true);
    BtnsPanel = new QWidget(MainPanel);
    BtnsPanel->setObjectName(QStringLiteral("BtnsPanel"));
    BtnsPanel->setFixedHeight(41);
    auto button = [this](const char *name, const char *text, const char *hint) { return StyleListButton(BtnsPanel, name, text, hint); };
    AddBtn = button("AddBtn", "новый", "Создать новый символ");
    EditBtn = button("EditBtn", "Редактировать", "Редактировать выбранный символ");
    ExportBtn = button("ExportBtn", "Экспорт", "Экспортировать отмеченные символы");
    ImportBtn = button("ImportBtn", "Импорт", "Импортировать символы из файлов");
    DelBtn = button("DelBtn", "удалить", "Удалить выбранный символ");
    auto *bl = new QHBoxLayout(BtnsPanel);
    for (QPushButton *b : {AddBtn, EditBtn, ExportBtn, ImportBtn})
        bl->addWidget(b);
    bl->addStretch();
    bl->addWidget(DelBtn);
    auto *ml = new QVBoxLayout(MainPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    ml->addWidget(SymbolsFlowPanel, 1);
    ml->addWidget(BtnsPanel);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(TypesListBox);
    lay->addWidget(MainPanel, 1);
    resize(697, 541);

    // Both pickers are plain function members, so ExportChecked and ImportFiles treat an unset one
    // like a cancelled dialog.
    ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите каталог")); };
    ChooseFiles = [this] { return QFileDialog::getOpenFileNames(this, QString(), QString(), QStringLiteral("VL Symbols (*.vls)")); };
    connect(TypesListBox, &QListWidget::itemClicked, this, [this] { TypesListBoxClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
}

void TSymbolsForm::ShowModal(QWidget *Owner, TSymbModule _Module)
{
    QDialog dlg(Owner);
    dlg.setObjectName(QStringLiteral("SymbolsDialog"));
    dlg.setWindowTitle(QStringLiteral("Символы"));
    auto *form = new TSymbolsForm(&dlg, _Module);
    // The dialog lives on the stack and destroys the form as its child, so the constructor's
    // delete-on-close must be off here.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(form);
    dlg.resize(697, 541);
    dlg.exec();
}

void TSymbolsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again; without this flag the type list
    // would be refilled and the selection lost.
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

void TSymbolsForm::FormShow()
{
    FillTypes();
    // With an access type other than 2 the create, edit and delete buttons are hidden; export and
    // import stay available.
    const bool full = GetAccType(QStringLiteral("Spravochnik_Symbols")) == 2;
    AddBtn->setVisible(full);
    EditBtn->setVisible(full);
    DelBtn->setVisible(full);
}

// Each item keeps its type code in UserRole; TypesListBoxClick and AddBtnClick read the code from
// there, never from the caption or the row.
void TSymbolsForm::FillTypes()
{
    TypesListBox->clear();
    auto add = [this](const QString &caption, int code) {
        auto *it = new QListWidgetItem(caption, TypesListBox);
        it->setData(Qt::UserRole, code);
    };
    if (Module == stmGis) {
        const TObjTypesRegistry &reg = ObjTypes();
        // Index 0 is skipped, and the registry size caps the range: with 30 entries the loop
        // covers 1 to 29, with 60 it stops at 45. Types whose geometry is not a point are left
        // out.
        for (int i = 1; i <= 45 && i < TObjTypesRegistry::Count(); ++i) {
            const TObjTypeParams &p = reg.GetObjsArray(i);
            if (p.GeomType == gPoint)
                add(p.Cap, p.TypeInd);
        }
    } else if (SymbolTypesCatalogue) {
        for (const auto &[caption, code] : SymbolTypesCatalogue(Module))
            add(caption, code);
    }
    // The common group has code 0 and closes the list for every module, so the list is never
    // empty, even with no catalogue set.
    add(QStringLiteral("Общие"), 0);
}

void TSymbolsForm::TypesListBoxClick()
{
    QListWidgetItem *it = TypesListBox->currentItem();
    // With no current item the symbols of type 0, the common ones, are loaded.
    LoadSymbols(it ? it->data(Qt::UserRole).toInt() : 0);
}

// Each tile must come from here: OnActivating clears the active state across the panel, so that
// ActiveFrame has one tile to find, and OnEdited refreshes the schematic windows.
TSymbolFrame *TSymbolsForm::NewTile()
{
    auto *tile = new TSymbolFrame(this);
    tile->OnActivating = [this] { DeactiveSymbols(); };
    tile->OnEdited = [this] { SymbolsChanged(); };
    return tile;
}

void TSymbolsForm::LoadSymbols(int OT)
{
    StyleGuarded([this, OT] {
        TWaitScope wait;
        // The panel is cleared before the request, so a failed one does not leave the previous
        // type's tiles under the new selection.
        SymbolsFlowPanel->Clear();
        TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), OT, 0);
        // The data set is shared with other code such as DelBtnClick, so it is closed on every way
        // out of the block, exceptions included.
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TSymbolFrame *tile = NewTile();
            tile->UpdateInfo(&ds);
            SymbolsFlowPanel->Add(tile);
        }
    });
}

QList<TSymbolFrame *> TSymbolsForm::Tiles() const
{
    return SymbolsFlowPanel->TilesOf<TSymbolFrame>();
}

TSymbolFrame *TSymbolsForm::ActiveFrame() const
{
    return FirstActiveTile(Tiles());
}

void TSymbolsForm::DeactiveSymbols()
{
    DeactivateTiles(Tiles());
}

void TSymbolsForm::SymbolsChanged()
{
    CallHook(MainServices.UpdateSchemWindows);
}

void TSymbolsForm::EditBtnClick()
{
    if (TSymbolFrame *tile = ActiveFrame())
        StyleGuarded([tile] { tile->EditSymbol(); });
}

// Needs a selected type, unlike a click on the list, because the new symbol has to belong to one.
// Id 0 asks the editor for a new symbol; a result of 0 or less means there is nothing to show.
void TSymbolsForm::AddBtnClick()
{
    QListWidgetItem *it = TypesListBox->currentItem();
    if (!it || !RunSymbolEditor)
        return;
    const int id = RunSymbolEditor(this, 0, it->data(Qt::UserRole).toInt());
    if (id <= 0)
        return;
    StyleGuarded([this, id] {
        TSymbolFrame *tile = NewTile();
        // There is no data row here, so the id must be set before UpdateInfo(nullptr), which has
        // nothing else to tell it which symbol to show.
        tile->Id = id;
        SymbolsFlowPanel->Add(tile);
        tile->show();
        tile->UpdateInfo(nullptr);
        SymbolsManadger.AddNew(id);
    });
    // The symbol has its id by now, so the windows are refreshed even if building the tile failed.
    SymbolsChanged();
}

void TSymbolsForm::DelBtnClick()
{
    TSymbolFrame *tile = ActiveFrame();
    if (!tile || !ShowRequest(QStringLiteral("Удалить выбранный символ?")))
        return;
    // The id is copied out so that the server request does not depend on the tile.
    const int id = tile->Id;
    // The tile goes only when the server deleted the row.
    if (!StyleGuarded([id] {
            DM->cdsSpisok.Close();
            DM->AppServer(QStringLiteral("Symbols"), {id, QString(), 3});
        }))
        return;
    // The tile is first taken out of the panel and then freed here; in the reverse order the panel
    // would be handed a dangling pointer.
    SymbolsFlowPanel->Delete(tile);
    delete tile;
}

void TSymbolsForm::ExportBtnClick()
{
    ExportChecked();
}

void TSymbolsForm::ImportBtnClick()
{
    ImportFiles();
}

// Works on the tick marks, not on the active tile. The ids are collected before the folder is
// asked for, so with nothing ticked no dialog appears.
void TSymbolsForm::ExportChecked()
{
    QList<int> ids;
    for (TSymbolFrame *t : Tiles())
        if (t->IsChecked())
            ids << t->Id;
    if (ids.isEmpty())
        return;
    const QString folder = ChooseFolder ? ChooseFolder() : QString();
    if (folder.isEmpty())
        return;
    // The step captures the id list and the folder by reference, so the steps must be finished
    // before this method returns.
    RunStyleSteps(int(ids.size()), [&ids, &folder](int i) {
        // A symbol made since the library was loaded is read into it first.
        if (!SymbolsManadger.GetById(ids[i]))
            SymbolsManadger.AddNew(ids[i]);
        SymbolsManadger.ExportSymbol(ids[i], folder);
    });
}

void TSymbolsForm::ImportFiles()
{
    const QStringList files = ChooseFiles ? ChooseFiles() : QStringList();
    if (files.isEmpty())
        return;
    RunStyleSteps(int(files.size()), [&files](int i) { SymbolsManadger.ImportSymbol(files[i]); });
}
