/*
 * Runs the list window shared by the style kinds: FormShow makes one tile per row of ListMode, and
 * the buttons act on the active tile or on the ticked ones. The editor, the modes and the library
 * of a kind come from virtual methods. Export and import go through RunStyleSteps, so one failing
 * item does not stop the rest. The active and ticked states live in the tiles alone, so a refill
 * drops them.
 */
#include "styles/forms/StylesListForm.h"
#include "styles/StyleLibrary.h"
#include "styles/forms/ScrollFlowPanel.h"
#include "styles/forms/StyleTileFrame.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TStylesListForm::TStylesListForm(QWidget *parent, const QString &Caption, int w, int h, const QString &ImportFilter)
    : TStyleDialog(parent)
{
    setWindowTitle(Caption);
    StylesFlowPanel = new TScrollFlowPanel(this);
    StylesFlowPanel->setObjectName(QStringLiteral("StylesFlowPanel"));
    QPalette white = StylesFlowPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    StylesFlowPanel->widget()->setPalette(white);
    ButtonsPanel = new QWidget(this);
    ButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    auto button = [this](const char *name, const char *text, const char *hint) { return StyleListButton(ButtonsPanel, name, text, hint); };
    AddBtn = button("AddBtn", "Новый", "Создать новый стиль");
    EditBtn = button("EditBtn", "Изменить", "Редактировать выбранный стиль");
    ExportBtn = button("ExportBtn", "Экспорт", "Экспортировать отмеченные стили");
    ImportBtn = button("ImportBtn", "Импорт", "Импортировать стили из файлов");
    DelBtn = button("DelBtn", "Удалить", "Удалить выбранный стиль");
    auto *buttons = new QVBoxLayout(ButtonsPanel);
    for (QPushButton *b : {AddBtn, EditBtn, ExportBtn, ImportBtn})
        buttons->addWidget(b);
    // The stretch pushes the delete button to the bottom, away from the others.
    buttons->addStretch();
    buttons->addWidget(DelBtn);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(StylesFlowPanel, 1);
    lay->addWidget(ButtonsPanel);
    resize(w, h);

    ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите каталог")); };
    ChooseFiles = [this, ImportFilter] { return QFileDialog::getOpenFileNames(this, QString(), QString(), ImportFilter); };
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
}


void RunStyleSteps(int Count, const std::function<void(int)> &Step)
{
    QStringList failures;
    {
        TWaitScope wait;
        // StyleTry gives the error text of a step, empty when it went well, so the loop goes on
        // after a failure. The inner block ends the wait before the message is shown.
        for (int i = 0; i < Count; ++i)
            failures << StyleTry([&Step, i] { Step(i); });
    }
    failures.removeAll(QString());
    if (!failures.isEmpty())
        ShowMessage(failures.join(QLatin1Char('\n')));
}

void TStylesListForm::FormShow()
{
    FillTiles();
}

QList<TStyleTileFrame *> TStylesListForm::Tiles() const
{
    return StylesFlowPanel->TilesOf<TStyleTileFrame>();
}

void TStylesListForm::FillTiles()
{
    StyleGuarded([this] {
        TWaitScope wait;
        StylesFlowPanel->Clear();
        TClientDataSet &ds = OpenLineStylesRows(0, ListMode());
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TStyleTileFrame *tile = NewTile();
            // DeactiveSymbols looks the tiles up at the time of the click, so tiles added after
            // this one are covered too.
            tile->OnActivating = [this] { DeactiveSymbols(); };
            tile->UpdateInfo(&ds);
            StylesFlowPanel->Add(tile);
        }
    });
}

TStyleTileFrame *TStylesListForm::GetActiveTile() const
{
    return FirstActiveTile(Tiles());
}

void TStylesListForm::DeactiveSymbols()
{
    DeactivateTiles(Tiles());
}

void TStylesListForm::AddBtnClick()
{
    if (RunEditor(-1))
        FillTiles();
}

void TStylesListForm::EditBtnClick()
{
    TStyleTileFrame *tile = GetActiveTile();
    if (!tile)
        return;
    // Just this tile is read again, which keeps the other tiles and their ticks; a new style needs
    // FillTiles, since it has no tile yet.
    if (RunEditor(tile->Id))
        StyleGuarded([tile] { tile->UpdateInfo(nullptr); });
}

void TStylesListForm::DelBtnClick()
{
    TStyleTileFrame *tile = GetActiveTile();
    if (!tile || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    const int id = tile->Id;
    // Only a deletion the server made leaves the list and the library.
    if (!StyleGuarded([this, id] { DM->AppServer(QStringLiteral("LineStyles"), {id, QString(), DeleteMode()}); }))
        return;
    // The panel lets go of the tile first, and the object itself is freed last.
    StylesFlowPanel->Delete(tile);
    DeleteFromLibrary(id);
    delete tile;
}

void TStylesListForm::ExportChecked()
{
    // The ids are collected before the folder is asked for, so the steps do not depend on the
    // tiles.
    QList<int> ids;
    for (TStyleTileFrame *t : Tiles())
        if (t->IsChecked())
            ids << t->Id;
    if (ids.isEmpty())
        return;
    const QString folder = ChooseFolder ? ChooseFolder() : QString();
    if (folder.isEmpty())
        return;
    RunStyleSteps(int(ids.size()), [this, &ids, &folder](int i) { ExportStyle(ids[i], folder); });
}

void TStylesListForm::ImportFiles()
{
    const QStringList files = ChooseFiles ? ChooseFiles() : QStringList();
    if (files.isEmpty())
        return;
    RunStyleSteps(int(files.size()), [this, &files](int i) { ImportStyle(files[i]); });
    // Refilled even after failures, as other files of the same choice may have been stored.
    FillTiles();
}
