/*
 * Shows the images of one raster layer in a grid and runs the actions on them. Each grid node
 * carries as its Id the position of its image in rastr_BGND->Rastrs, and the cell texts are read
 * from there on demand. A change in the number of images makes those positions stale, so the
 * actions finish by calling FillFiles. The editing dialogs are opened as children of this window
 * and report back through callbacks. Layer and rastr_BGND must be set before the first show.
 */
#include "geo/raster/forms/RastrLayerFiles.h"
#include "geo/raster/RastrBGND.h"
#include "geo/raster/forms/EditRastr.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order must match the SetColumns call in the constructor, since the grid passes plain column
// numbers to the text and compare callbacks.
enum { colName, colPath, colProj, colTrunc, colVisible };

QToolButton *FlatButton(QWidget *p, const char *name, const QString &hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(p);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(p->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

} // namespace

TRastrLayerFilesForm::TRastrLayerFilesForm(QWidget *Owner) : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("RastrLayerFilesForm"));
    setWindowTitle(QStringLiteral("Растры"));
    setAttribute(Qt::WA_DeleteOnClose);
    ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите каталог")); };
    AddFileBtn = FlatButton(this, "AddFileBtn", QStringLiteral("Добавить новый файл"), QStyle::SP_FileIcon);
    EditFileBtn = FlatButton(this, "EditFileBtn", QStringLiteral("Редактировать текущий файл"), QStyle::SP_FileDialogDetailedView);
    DelFileBtn = FlatButton(this, "DelFileBtn", QStringLiteral("Удалить текущий файл"), QStyle::SP_TrashIcon);
    ChangeDirBtn = FlatButton(this, "ChangeDirBtn", QStringLiteral("Изменить каталог всех файлов текущей группы"), QStyle::SP_DirIcon);
    for (QToolButton *b : {AddFileBtn, EditFileBtn, DelFileBtn, ChangeDirBtn})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FilesVST = new TTreeGrid(this);
    FilesVST->setObjectName(QStringLiteral("FilesVST"));
    FilesVST->SetColumns({{QStringLiteral("Наименование"), 200}, {QStringLiteral("Каталог"), 250}, {QStringLiteral("Проекция"), 160},
                          {QStringLiteral("Обрезка"), 70}, {QStringLiteral("Видимый"), 70}});
    FilesVST->FirstSortOrder = Qt::DescendingOrder;
    // A node whose Id no longer fits the list gets an empty text, so a repaint between a change of
    // the list and FillFiles does not read past its end.
    FilesVST->OnGetText = [this](TTreeNode *n, int c) -> QString {
        const int i = IndexOf(n);
        if (i < 0)
            return QString();
        const TRastrFile &r = *rastr_BGND->Rastrs[size_t(i)];
        switch (c) {
        case colName: return r.fName;
        case colPath: return r.fPath;
        case colProj: return r.GetProjCap();
        case colTrunc: return r.isTrunc ? QStringLiteral("Да") : QString();
        case colVisible: return r.isVisible ? QStringLiteral("Да") : QString();
        }
        return QString();
    };
    FilesVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
    FilesVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const int ia = IndexOf(a), ib = IndexOf(b);
        // Nodes without an image have index -1 and are compared by index, which keeps the vector
        // from being read with it.
        if (ia < 0 || ib < 0)
            return CompareIntValues(ia, ib);
        const TRastrFile &x = *rastr_BGND->Rastrs[size_t(ia)], &y = *rastr_BGND->Rastrs[size_t(ib)];
        switch (c) {
        case colName: return CompareStrValues(x.fName, y.fName);
        case colPath: return CompareStrValues(x.fPath, y.fPath);
        // Compares the GetProj values, not the caption this column shows, so rows are grouped by
        // projection and not ordered alphabetically.
        case colProj: return CompareIntValues(x.GetProj(), y.GetProj());
        case colTrunc: return CompareBoolValues(x.isTrunc, y.isTrunc);
        default: return CompareBoolValues(x.isVisible, y.isVisible);
        }
    };
    FilesVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node)
            EditFileBtnClick();
    };
    auto *buttons = new QHBoxLayout;
    for (QToolButton *b : {AddFileBtn, EditFileBtn, DelFileBtn, ChangeDirBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *l = new QVBoxLayout(this);
    l->addLayout(buttons);
    l->addWidget(FilesVST);
    resize(800, 300);
    connect(AddFileBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { AddFileBtnClick(); }); });
    connect(EditFileBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { EditFileBtnClick(); }); });
    connect(DelFileBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { DelFileBtnClick(); }); });
    connect(ChangeDirBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { ChangeDirBtnClick(); }); });
}

TRastrLayerFilesForm::~TRastrLayerFilesForm() = default;

// Turns a node into a usable index. The range check covers a null node, a missing background and
// an Id left over from a longer list, so callers need only test for a negative result.
int TRastrLayerFilesForm::IndexOf(TTreeNode *Node) const
{
    if (!Node || !rastr_BGND || Node->Id < 0 || Node->Id >= int(rastr_BGND->Rastrs.size()))
        return -1;
    return Node->Id;
}

void TRastrLayerFilesForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The list is filled at the first show and not in the constructor, because rastr_BGND is
    // assigned between the two. Later shows keep the rows and the focus.
    if (!fShown) {
        fShown = true;
        FillFiles();
    }
}

void TRastrLayerFilesForm::closeEvent(QCloseEvent *e)
{
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
    QWidget::closeEvent(e);
}

// Rebuilds all rows because removing one image shifts the positions behind it: after image 1 of 0,
// 1, 2 is deleted, the former 2 must be shown by a node with Id 1. The focus returns to the first
// row.
void TRastrLayerFilesForm::FillFiles()
{
    FilesVST->BeginUpdate();
    FilesVST->Clear();
    if (rastr_BGND)
        for (int i = 0; i < int(rastr_BGND->Rastrs.size()); ++i)
            FilesVST->AddChild(nullptr, i);
    FilesVST->EndUpdate();
    if (FilesVST->TopCount() > 0) {
        FilesVST->clearSelection();
        FilesVST->SetFocusedNode(FilesVST->TopNode(0));
    }
}

// Index must be valid, as it is used without a check. The dialog gets a plain pointer to the
// image, so whoever deletes that image must first detach the dialog, as DelFileBtnClick does.
TEditRastrForm *TRastrLayerFilesForm::OpenEditor(int Index, bool IsNew)
{
    auto *f = new TEditRastrForm(this);
    f->Rastr = rastr_BGND->Rastrs[size_t(Index)].get();
    f->Layer = Layer;
    // The callbacks hold a QPointer, which turns null when this window is destroyed, so a late
    // call from the dialog does nothing.
    QPointer<TRastrLayerFilesForm> self(this);
    f->OnStored = [self] {
        if (self)
            self->FillFiles();
    };
    if (IsNew) {
        // an image added and not confirmed leaves no empty entry behind
        TRastrFile *r = f->Rastr;
        f->OnClosed = [self, r](bool Stored) {
            if (Stored || !self || !self->rastr_BGND)
                return;
            // The position is looked up again at closing time, since other images may have been
            // added or deleted while the dialog was open.
            self->rastr_BGND->DeleteRastr(self->rastr_BGND->IndexOf(r));
            self->FillFiles();
        };
    }
    if (OnEditorOpened)
        OnEditorOpened(f);
    f->show();
    return f;
}

void TRastrLayerFilesForm::AddFileBtnClick()
{
    if (!rastr_BGND)
        return;
    // The entry is added to the background before the dialog opens, because the dialog edits an
    // existing image; closing it without storing takes the entry out again.
    const int i = rastr_BGND->AddRastr();
    FilesVST->SetFocusedNode(FilesVST->AddChild(nullptr, i));
    OpenEditor(i, true);
}

void TRastrLayerFilesForm::EditFileBtnClick()
{
    const int i = IndexOf(FilesVST->FocusedNode());
    if (i >= 0)
        OpenEditor(i, false);
}

void TRastrLayerFilesForm::DelFileBtnClick()
{
    const int i = IndexOf(FilesVST->FocusedNode());
    if (i < 0 || !ShowRequest(QStringLiteral("Удаление текущего файла. Продолжить?")))
        return;
    // a dialog still open on the image goes with it
    const TRastrFile *r = rastr_BGND->Rastrs[size_t(i)].get();
    for (TEditRastrForm *f : findChildren<TEditRastrForm *>())
        if (f->Rastr == r) {
            // OnClosed must be dropped before close. For an unconfirmed new image it would delete
            // the entry itself, and DeleteRastr(i) below would then remove whichever image had
            // moved into position i.
            f->OnClosed = nullptr;
            f->Rastr = nullptr;
            f->close();
        }
    rastr_BGND->DeleteRastr(i);
    rastr_BGND->SaveToBase();
    FillFiles();
}

void TRastrLayerFilesForm::ChangeDirBtnClick()
{
    if (!rastr_BGND || !ShowRequest(QStringLiteral("Изменение каталога расположения всех файлов слоя. Продолжить?")))
        return;
    QString dir = ChooseFolder ? ChooseFolder() : QString();
    // An empty answer means the choice was cancelled, and the paths stay as they are.
    if (dir.isEmpty())
        return;
    // The folder is passed on with a closing slash: "D:/maps" becomes "D:/maps/", while "D:/"
    // stays unchanged.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    rastr_BGND->SetNewPath(dir);
    FillFiles();
}
