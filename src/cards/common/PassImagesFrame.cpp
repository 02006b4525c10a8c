/*
 * Shows an element's documents as a tree under their categories and runs the commands on the
 * focused row. InitImagesFrame sets the element and the access level, Make builds the grid once,
 * and LoadImages rebuilds the content, which most commands ask for after changing something on the
 * server. The grid nodes point into fRows, and the rows refer to previews by position in
 * ImagesList, so these three are cleared and refilled together. DM->cdsDop serves both the frame
 * and its document dialog, so neither may rely on it staying open across a call to the other.
 */
#include "cards/common/PassImagesFrame.h"
#include "cards/common/DocPictures.h"
#include "cards/common/EditImageCatForm.h"
#include "cards/common/NewPassImageForm.h"
#include "cards/common/ViewImageForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *ImagesButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    return b;
}

} // namespace

TPassImagesFrame::TPassImagesFrame(QWidget *Parent) : QWidget(Parent)
{
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Safe to call repeatedly: an existing grid ends it at once. Until the first call the grid and
// button pointers are not usable, which is why LoadImages calls it too.
void TPassImagesFrame::Make()
{
    if (ImagesVST)
        return;
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    ImagesVST = new TTreeGrid(this);
    ImagesVST->setObjectName(QStringLiteral("ImagesVST"));
    ImagesVST->SetColumns({{QStringLiteral("Изображение"), 90}, {QStringLiteral("Наименование"), 273}, {QStringLiteral("Дата"), 80}});
    ImagesVST->HeaderSorting = false;
    ImagesVST->setIconSize(QSize(70, 70));
    // Categories in a line of text, documents as tall as their previews.
    ImagesVST->setUniformRowHeights(false);
    ImagesVST->OnGetRowHeight = [](TTreeNode *n) {
        const auto *r = n->DataAs<TPassImageNode>();
        return r ? (r->IsCat ? 18 : 90) : 0;
    };
    layout->addWidget(ImagesVST, 1);
    auto *buttons = new QHBoxLayout;
    NewCatBtn = ImagesButton(this, QStringLiteral("Категория"), QStringLiteral("Создать новую категорию"));
    NewSubCatBtn = ImagesButton(this, QStringLiteral("Подкатегория"), QStringLiteral("Создать новую подкатегорию"));
    AddImgBtn = ImagesButton(this, QStringLiteral("Добавить"), QStringLiteral("Добавить изображение"));
    EditImageBtn = ImagesButton(this, QStringLiteral("Изменить"), QStringLiteral("Редактировать изображение"));
    OpenImageBtn = ImagesButton(this, QStringLiteral("Открыть"), QStringLiteral("Открыть текущий файл для просмотра"));
    DelImageBtn = ImagesButton(this, QStringLiteral("Удалить"), QStringLiteral("Удалить изображение"));
    OpenImageBtn->hide();
    for (QToolButton *b : {NewCatBtn, NewSubCatBtn, AddImgBtn, EditImageBtn, OpenImageBtn, DelImageBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    ImagesVST->OnGetText = [](TTreeNode *n, int c) {
        const auto *r = n->DataAs<TPassImageNode>();
        // Column 0 shows only the preview, so it has no text.
        if (!r || c == 0)
            return QString();
        if (c == 1)
            return r->Caption;
        return r->IsCat || !r->WhenLoaded.isValid() ? QString() : r->WhenLoaded.toString(QStringLiteral("dd.MM.yyyy"));
    };
    // This copies the handler as it is now, so it must come after OnGetText is assigned.
    ImagesVST->OnGetHint = ImagesVST->OnGetText;
    ImagesVST->OnGetImage = [this](TTreeNode *n, int c) {
        const auto *r = n->DataAs<TPassImageNode>();
        // A row whose index lies outside ImagesList gets an empty icon.
        if (c != 0 || !r || r->ImageIndex < 0 || r->ImageIndex >= ImagesList.size())
            return QIcon();
        return QIcon(ImagesList.at(r->ImageIndex));
    };
    ImagesVST->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        if (const auto *r = n->DataAs<TPassImageNode>())
            s.Bold = r->IsCat;
    };
    ImagesVST->OnFocusChanged = [this](TTreeNode *) { FocusChanged(); };
    ImagesVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (hit.Node) {
            // OpenImageBtnClick works on the focused row, so the row hit gets the focus first. A
            // double click on a category ends there without effect.
            ImagesVST->SetFocusedNode(hit.Node);
            OpenImageBtnClick();
        }
    };
    connect(NewCatBtn, &QToolButton::clicked, this, [this] { NewCatBtnClick(); });
    connect(NewSubCatBtn, &QToolButton::clicked, this, [this] { NewSubCatBtnClick(); });
    connect(AddImgBtn, &QToolButton::clicked, this, [this] { AddImgBtnClick(); });
    connect(EditImageBtn, &QToolButton::clicked, this, [this] { EditImageBtnClick(); });
    connect(OpenImageBtn, &QToolButton::clicked, this, [this] { OpenImageBtnClick(); });
    connect(DelImageBtn, &QToolButton::clicked, this, [this] { DelImageBtnClick(); });
    ShowButtons();
}

void TPassImagesFrame::ShowButtons()
{
    // OpenImageBtn is left out on purpose: viewing needs no edit right, and its visibility follows
    // the focused row in FocusChanged.
    for (QToolButton *b : {NewCatBtn, NewSubCatBtn, AddImgBtn, EditImageBtn, DelImageBtn})
        b->setVisible(fAcc >= 2);
}

TPassImagesFrame::~TPassImagesFrame() = default;

void TPassImagesFrame::InitImagesFrame(int aId, int Acc, bool Later)
{
    fAcc = Acc;
    setVisible(Acc > 0);
    fId = aId;
    // With Later and no grid yet, only the element and the level are remembered, and a later
    // LoadImages makes and fills the grid. If the grid exists already, its buttons are brought up
    // to date but its rows are not read.
    if (Later && !ImagesVST)
        return;
    Make();
    ShowButtons();
    if (Acc > 0 && !Later)
        LoadImages();
}

// The pointer belongs to fRows and dies with the next LoadImages, so callers must take what they
// need from it before reloading.
TPassImageNode *TPassImagesFrame::Focused() const
{
    TTreeNode *n = ImagesVST ? ImagesVST->FocusedNode() : nullptr;
    return n ? n->DataAs<TPassImageNode>() : nullptr;
}

void TPassImagesFrame::LoadImages()
{
    Make();
    const TPassImageNode *was = Focused();
    // Id and kind are copied out because the row itself is destroyed a few lines below. The kind
    // is kept as well since categories and documents are matched separately: category 5 and
    // document 5 are different rows.
    const int keepId = was ? was->Id : -1;
    const bool keepCat = was && was->IsCat;
    TTreeNode *again = nullptr;
    ImagesVST->BeginUpdate();
    // The grid goes first: its nodes hold raw pointers to the rows that fRows owns.
    ImagesVST->Clear();
    fRows.clear();
    ImagesList.clear();
    TClientDataSet &ds = DM->cdsDop;
    // The first category of that id in tree order, else the top level.
    QVector<TTreeNode *> catNodes;
    // Only categories already added can be found, so a category listed ahead of its parent lands
    // on the top level, as does a row whose parent id is unknown.
    auto parentOf = [&](int parent) -> TTreeNode * {
        for (TTreeNode *n : catNodes)
            if (n->Id == parent)
                return n;
        return nullptr;
    };
    auto add = [&](std::unique_ptr<TPassImageNode> r) {
        // The node receives the raw pointer before the row is moved into fRows. Moving a
        // unique_ptr leaves the object where it is, so the pointer stays valid even when the
        // vector grows.
        TTreeNode *node = ImagesVST->AddChild(parentOf(r->ParentId), r->Id, r.get());
        if (r->IsCat)
            catNodes << node;
        if (r->Id == keepId && r->IsCat == keepCat)
            again = node;
        fRows.push_back(std::move(r));
    };
    try {
        // The categories (mode 10), then the documents (mode 0), asked for in one round trip.
        DM->AppServerEachThenOpen(QStringLiteral("Images"), {{fId, 0, 0, QString(), 10}, {fId, 0, 0, QString(), 0}}, ds, [&](qsizetype Call) {
            // The first answer holds the categories, and it has to, because the documents of the
            // second look for their parents among them.
            const bool cats = Call == 0;
            for (ds.First(); !ds.Eof(); ds.Next()) {
                auto r = std::make_unique<TPassImageNode>();
                r->Id = ds.FieldByName("Id").AsInteger();
                r->Caption = ds.FieldByName("Caption").AsString();
                if (cats) {
                    r->ParentId = ds.FieldByName("IdFrom").AsInteger();
                    r->IsCat = true;
                    add(std::move(r));
                    continue;
                }
                r->ParentId = ds.FieldByName("IdCat").AsInteger();
                r->PicExt = ds.FieldByName("PicExt").AsString();
                if (!ds.FieldByName("WhenLoaded").IsNull())
                    r->WhenLoaded = ds.FieldByName("WhenLoaded").AsDateTime();
                QPixmap preview;
                preview.loadFromData(ds.FieldByName("PreviewImg").AsBytes(), "BMP");
                // A preview that cannot be decoded is added as an empty pixmap, so every document
                // has its own place: the first gets index 0, the second 1.
                ImagesList << preview;
                r->ImageIndex = int(ImagesList.size()) - 1;
                // Documents stand only under categories: a document id is never a parent.
                add(std::move(r));
            }
        });
    } catch (...) {
        ds.Close();
        // BeginUpdate needs its matching EndUpdate on the failure path too, before the exception
        // goes on to the caller.
        ImagesVST->EndUpdate();
        throw;
    }
    ImagesVST->expandAll();
    ImagesVST->EndUpdate();
    // When the former row is gone, for instance after a deletion, nothing is refocused.
    if (again) {
        ImagesVST->clearSelection();
        ImagesVST->SetFocusedNode(again);
        ImagesVST->scrollTo(ImagesVST->IndexOf(again), QAbstractItemView::PositionAtTop);
    }
    // Called directly because the former row may have vanished or changed; the button must match
    // whatever is focused now.
    FocusChanged();
}

void TPassImagesFrame::FocusChanged()
{
    const TPassImageNode *r = Focused();
    OpenImageBtn->setVisible(r && !r->IsCat);
    // A PDF is saved to disk instead of being displayed, and the hint says so.
    if (r && !r->IsCat)
        OpenImageBtn->setToolTip(DocKindOf(r->PicExt) == TDocKind::Pdf ? QStringLiteral("Сохранить выбранный файл на диск для последующего просмотра")
                                                                         : QStringLiteral("Открыть текущий файл для просмотра"));
}

// Nothing reaches the server until the name dialog is accepted. Mode 11 then hands back the
// category's row, which is given its caption and sent back. Parent 0 stands for the top level.
void TPassImagesFrame::NewCategory(int Parent)
{
    TEditImageCatForm dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The tree is read again whatever happens.
    try {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("Images"), {fId, Parent, 0, QString(), 11});
        ds.Open();
        TCloseOnExit closer{ds};
        if (!ds.IsEmpty()) {
            ds.Edit();
            ds.FieldByName("Caption").SetAsString(dlg.CaptionEdit->text());
            ds.Post();
            ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении категории!"));
        }
    } catch (...) {
        // The server call may have taken effect before the exception, so the tree is refreshed
        // before passing it on.
        LoadImages();
        throw;
    }
    LoadImages();
}

void TPassImagesFrame::NewCatBtnClick()
{
    const TPassImageNode *r = Focused();
    // The new category becomes a sibling of the focused row: beside a category with parent 3 it
    // goes under 3 as well.
    NewCategory(r ? r->ParentId : 0);
}

void TPassImagesFrame::NewSubCatBtnClick()
{
    const TPassImageNode *r = Focused();
    // A focused category becomes the parent. A focused document passes on its own category, and
    // with no focus the new one goes to the top level.
    NewCategory(!r ? 0 : r->IsCat ? r->Id : r->ParentId);
}

void TPassImagesFrame::AddImgBtnClick()
{
    const TPassImageNode *r = Focused();
    TNewPassImageForm dlg(this);
    dlg.isNew = true;
    dlg.id2d = fId;
    dlg.IdFrom = !r ? 0 : r->IsCat ? r->Id : r->ParentId;
    // FormShow reads isNew, so the dialog's fields must be set before it.
    dlg.FormShow();
    if (dlg.exec() == QDialog::Accepted)
        LoadImages();
}

void TPassImagesFrame::EditImageBtnClick()
{
    TPassImageNode *r = Focused();
    if (!r)
        return;
    // A category is renamed in place: the row's caption changes and the grid is updated without a
    // reload, so r stays valid throughout.
    if (r->IsCat) {
        TEditImageCatForm dlg(this);
        dlg.CaptionEdit->setText(r->Caption);
        if (dlg.exec() != QDialog::Accepted)
            return;
        ImagesVST->BeginUpdate();
        r->Caption = dlg.CaptionEdit->text();
        TClientDataSet &ds = DM->cdsDop;
        try {
            ds.Close();
            DM->AppServer(QStringLiteral("Images"), {r->Id, 0, 0, QString(), 12});
            ds.Open();
            TCloseOnExit closer{ds};
            if (!ds.IsEmpty()) {
                ds.Edit();
                ds.FieldByName("Caption").SetAsString(r->Caption);
                ds.Post();
                ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении категории!"));
            }
        } catch (...) {
            ImagesVST->EndUpdate();
            throw;
        }
        ImagesVST->EndUpdate();
        return;
    }
    TNewPassImageForm dlg(this);
    dlg.isNew = false;
    dlg.id2d = fId;
    // The id is handed over by value, so the dialog does not depend on the row, which the reload
    // below destroys.
    dlg.fId = r->Id;
    dlg.FormShow();
    if (dlg.exec() == QDialog::Accepted)
        LoadImages();
}

void TPassImagesFrame::DelImageBtnClick()
{
    const TPassImageNode *r = Focused();
    if (!r || !ShowRequest(QStringLiteral("Удаление текущего изображения/категории! Продолжить?")))
        return;
    DM->cdsDop.Close();
    // Mode 13 deletes a category and mode 3 a document; their ids are separate, so the mode has to
    // follow the row's kind.
    DM->AppServer(QStringLiteral("Images"), {r->Id, 0, 0, QString(), r->IsCat ? 13 : 3});
    LoadImages();
}

void TPassImagesFrame::OpenImageBtnClick()
{
    const TPassImageNode *r = Focused();
    if (!r || r->IsCat)
        return;
    if (DocKindOf(r->PicExt) == TDocKind::Pdf) {
        // The target is asked for before anything is fetched, so cancelling costs no transfer.
        const QString path = ChooseFile(this, QStringLiteral("PDF (*.pdf)"), DocSaveName(r->Caption, r->PicExt), true);
        if (path.isEmpty())
            return;
        int id = r->Id;
        QVariant data = 0;
        QString ext;
        DM->AppServer(QStringLiteral("Images"), {VarRef(id), 0, VarRef(data), VarRef(ext), 1});
        // No extension in the answer is taken as no document, and no file is created.
        if (ext.isEmpty())
            return;
        QByteArray bytes = data.toByteArray();
        // Drops the zero byte that was appended when the document was uploaded, so the saved file
        // equals the original.
        bytes.chop(1);
        QFile f(path);
        // Comparing the count written with the size also reports a partial write, not just a file
        // that could not be opened.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            qWarning("document not written: %s", qPrintable(f.errorString()));
            ShowMessage(QStringLiteral("Не удалось записать файл \"%1\"").arg(path));
        }
        return;
    }
    // Every other kind opens in the viewer, which needs its Id before LoadImage and is loaded
    // before it is shown.
    TViewImageForm view(this);
    view.setWindowTitle(view.windowTitle() + QStringLiteral(" - ") + r->Caption);
    view.Id = r->Id;
    view.LoadImage();
    view.exec();
}
