/*
 * Maintains the directory of coordinate systems, with categories on the left and the systems of
 * one category on the right. The first show sets the editing rights and loads the categories,
 * which in turn loads the systems of the first one. Edits go through modal dialogs, after which
 * the affected list is read again from the server; a deleted system is simply taken out of the
 * tree. All queries here reuse DM->cdsDop, so a result must be read out before another load
 * begins.
 */
#include "geo/forms/SystemCoordinatesForm.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "geo/forms/EditSCCatForm.h"
#include "geo/forms/EditSCForm.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// These numbers are the tree's column positions and must follow the order of the header labels set
// in the form's constructor.
enum { colCaption, colCode, colVisible };
} // namespace

// The node keeps the typed values beside the cell texts, because sorting and editing work from the
// fields and not from what is displayed.
TSCNode::TSCNode(int id, const QString &caption, int code, bool visible, const QString &proj4)
    : Id(id), Caption(caption), Code(code), IsVisible(visible), Proj4(proj4)
{
    setText(colCaption, caption);
    setText(colCode, QString::number(code));
    setText(colVisible, visible ? QStringLiteral("+") : QString());
    setTextAlignment(colCode, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = colCaption; c <= colVisible; ++c) {
        setToolTip(c, text(c));
        setForeground(c, Qt::black);
    }
}

bool TSCNode::operator<(const QTreeWidgetItem &other) const
{
    // An item of another class has no typed fields to compare, so Qt's own text comparison takes
    // over.
    const auto *o = dynamic_cast<const TSCNode *>(&other);
    if (!o)
        return QTreeWidgetItem::operator<(other);
    int r = 0;
    switch (treeWidget() ? treeWidget()->sortColumn() : colCaption) {
    case colCode:
        // Compares the stored numbers: as cell text, "10" would come before "9".
        r = CompareIntValues(Code, o->Code);
        break;
    case colVisible:
        r = CompareBoolValues(IsVisible, o->IsVisible);
        break;
    default:
        r = CompareStrValues(Caption, o->Caption);
    }
    // Equal values must give false, as a sort needs a strict order. The descending direction is
    // handled by Qt and not here.
    return r < 0;
}

TSystemCoordinatesForm::TSystemCoordinatesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemCoordinatesForm"));
    setWindowTitle(QStringLiteral("Системы координат"));
    auto *left = new QWidget(this);
    // The buttons sit on a panel of their own so that FormShow can hide the whole group at once
    // when the user may not edit.
    pnlCatButtons = new QWidget(left);
    btnAddCat = SCToolButton(pnlCatButtons, "Создать новую категорию", QStyle::SP_FileDialogNewFolder);
    btnEditCat = SCToolButton(pnlCatButtons, "Редактировать выбранную категорию", QStyle::SP_FileDialogDetailedView);
    btnDelCat = SCToolButton(pnlCatButtons, "Удалить выбранную категорию и всех её проекции систем координат", QStyle::SP_TrashIcon);
    lbCategories = new QListWidget(left);
    auto *catBtns = new QHBoxLayout(pnlCatButtons);
    catBtns->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {btnAddCat, btnEditCat, btnDelCat})
        catBtns->addWidget(b);
    catBtns->addStretch();
    auto *leftLay = new QVBoxLayout(left);
    leftLay->addWidget(pnlCatButtons);
    leftLay->addWidget(lbCategories);

    auto *right = new QWidget(this);
    pnlSCButtons = new QWidget(right);
    btnAddSC = SCToolButton(pnlSCButtons, "Создать новую проекцию систем координат", QStyle::SP_FileIcon);
    btnEditSC = SCToolButton(pnlSCButtons, "Редактировать выбранную проекцию систем координат", QStyle::SP_FileDialogContentsView);
    btnDelSC = SCToolButton(pnlSCButtons, "Удалить выбранную проекцию систем координат", QStyle::SP_TrashIcon);
    auto *scBtns = new QHBoxLayout(pnlSCButtons);
    scBtns->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {btnAddSC, btnEditSC, btnDelSC})
        scBtns->addWidget(b);
    scBtns->addStretch();
    tvSC = new QTreeWidget(right);
    tvSC->setRootIsDecorated(false);
    tvSC->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Код"), QStringLiteral("Видимая")});
    tvSC->header()->setSectionsClickable(true);
    tvSC->header()->setSortIndicatorShown(true);
    tvSC->header()->setStretchLastSection(false);
    tvSC->header()->setSectionResizeMode(colCaption, QHeaderView::Stretch);
    tvSC->header()->setSectionResizeMode(colCode, QHeaderView::ResizeToContents);
    tvSC->header()->setSectionResizeMode(colVisible, QHeaderView::ResizeToContents);
    auto *rightLay = new QVBoxLayout(right);
    rightLay->addWidget(pnlSCButtons);
    rightLay->addWidget(tvSC);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(split);
    resize(820, 480);

    // The list reloads the tree on a mouse click or on Enter, which the event filter catches.
    // Moving with the arrow keys alone changes the current category without loading its systems.
    lbCategories->installEventFilter(this);
    connect(lbCategories, &QListWidget::itemClicked, this, [this] { lbCategoriesClick(); });
    connect(tvSC->header(), &QHeaderView::sectionClicked, this, [this](int c) { tvSCHeaderClick(c); });
    connect(tvSC, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click would otherwise open the editor for users whose buttons are hidden.
        // isVisibleTo asks whether the panel itself was hidden, whatever the state of the window.
        if (pnlSCButtons->isVisibleTo(this))
            btnEditSCClick();
    });
    connect(btnAddCat, &QToolButton::clicked, this, [this] { btnAddCatClick(); });
    connect(btnEditCat, &QToolButton::clicked, this, [this] { btnEditCatClick(); });
    connect(btnDelCat, &QToolButton::clicked, this, [this] { btnDelCatClick(); });
    connect(btnAddSC, &QToolButton::clicked, this, [this] { btnAddSCClick(); });
    connect(btnEditSC, &QToolButton::clicked, this, [this] { btnEditSCClick(); });
    connect(btnDelSC, &QToolButton::clicked, this, [this] { btnDelSCClick(); });
}

void TSystemCoordinatesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow sets fShown, so hiding and showing the window again keeps the loaded lists and the
    // selection.
    if (!fShown)
        FormShow();
}

bool TSystemCoordinatesForm::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == lbCategories && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lbCategoriesClick();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void TSystemCoordinatesForm::FormShow()
{
    fShown = true;
    // Only access type 2 allows editing; with any other value both button panels disappear and the
    // lists can just be viewed.
    const bool full = GetAccType(QStringLiteral("Spravochnik_SysCoord")) == 2;
    pnlCatButtons->setVisible(full);
    pnlSCButtons->setVisible(full);
    LoadCategories();
}

int TSystemCoordinatesForm::CurrentCategoryId() const
{
    const QListWidgetItem *it = lbCategories->currentItem();
    // 0 stands for no current category; the add, edit and delete handlers test for it before doing
    // anything.
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

TSCNode *TSystemCoordinatesForm::FocusedNode() const
{
    return dynamic_cast<TSCNode *>(tvSC->currentItem());
}

void TSystemCoordinatesForm::LoadCategories()
{
    SCGuarded([this] {
        ShowWait();
        lbCategories->clear();
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {0, 0, 11});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Passing the list as parent already inserts the item, so there is no separate add
            // call.
            auto *it = new QListWidgetItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), lbCategories);
            it->setData(Qt::UserRole, ds.FieldByName(QStringLiteral("Id")).AsInteger());
        }
        if (lbCategories->count() > 0)
            lbCategories->setCurrentRow(0);
        // setCurrentRow does not emit itemClicked, so the systems are loaded explicitly. This has
        // to wait until the loop is over, because LoadSystems closes the same cdsDop. With no
        // categories it still runs, with id 0.
        LoadSystems();
        HideWait();
    });
}

void TSystemCoordinatesForm::LoadSystems()
{
    SCGuarded([this] {
        ShowWait();
        // Repainting is off while the tree is rebuilt. It must be switched on again on every way
        // out, hence the catch below, which restores it and rethrows so that SCGuarded can show
        // the error.
        tvSC->setUpdatesEnabled(false);
        tvSC->clear();
        const int idCat = CurrentCategoryId();
        tvSC->setProperty("Tag", idCat);
        try {
            TClientDataSet &ds = DM->cdsDop;
            ds.Close();
            DM->AppServer(QStringLiteral("SysCoord"), {idCat, 0, 21});
            ds.Open();
            // The nodes are collected first and added in one call, after which the tree owns them.
            QList<QTreeWidgetItem *> nodes;
            for (ds.First(); !ds.Eof(); ds.Next())
                nodes << new TSCNode(ds.FieldByName(QStringLiteral("Id")).AsInteger(),
                                     ds.FieldByName(QStringLiteral("Caption")).AsString(),
                                     ds.FieldByName(QStringLiteral("Code")).AsInteger(),
                                     ds.FieldByName(QStringLiteral("IsVisible")).AsBoolean(),
                                     ds.FieldByName(QStringLiteral("Proj4")).AsString());
            tvSC->addTopLevelItems(nodes);
            if (!nodes.isEmpty())
                tvSC->setCurrentItem(nodes.front());
        } catch (...) {
            tvSC->setUpdatesEnabled(true);
            throw;
        }
        tvSC->setUpdatesEnabled(true);
        HideWait();
    });
}

void TSystemCoordinatesForm::lbCategoriesClick() { LoadSystems(); }

void TSystemCoordinatesForm::tvSCHeaderClick(int column)
{
    // The direction flips on each click, whichever column is clicked. sortItems also makes that
    // column the tree's sort column, which TSCNode::operator< reads. Automatic sorting stays off,
    // so a reload brings back the server's order.
    fSortOrder = fSortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    tvSC->sortItems(column, fSortOrder);
}

void TSystemCoordinatesForm::btnAddCatClick()
{
    TEditSCCatForm f(this);
    f.Id = 0;
    f.exec();
    // The list is read again whether the dialog was accepted or cancelled, and the selection
    // returns to the first category.
    LoadCategories();
}

void TSystemCoordinatesForm::btnEditCatClick()
{
    const int id = CurrentCategoryId();
    if (id == 0)
        return;
    TEditSCCatForm f(this);
    f.Id = id;
    f.exec();
    LoadCategories();
}

void TSystemCoordinatesForm::btnDelCatClick()
{
    const int id = CurrentCategoryId();
    if (id == 0 || !ShowRequest(QStringLiteral("Удаление выбранной категории. Продолжить?")))
        return;
    SCGuarded([this, id] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {id, 0, 14});
        ds.Open();
        // A nonzero C is the server's refusal because the category is still in use; the lists then
        // stay as they are.
        if (ds.FieldByName(QStringLiteral("C")).AsInteger() != 0)
            ShowMessage(QStringLiteral("Удаление не возможно по причине наличия объектов с проекциями данной категории!"));
        else
            LoadCategories();
    });
}

void TSystemCoordinatesForm::btnAddSCClick()
{
    TEditSCForm f(this);
    // A new system is marked with -1, whereas a new category is marked with 0.
    f.Id = -1;
    f.IdCat = CurrentCategoryId();
    if (f.IdCat == 0)
        return; // a system always belongs to a category
    f.exec();
    LoadSystems();
}

void TSystemCoordinatesForm::btnEditSCClick()
{
    const TSCNode *node = FocusedNode();
    if (!node)
        return;
    // The id is copied because the tree's nodes do not survive the LoadSystems call at the end.
    const int id = node->Id;
    TEditSCForm f(this);
    f.Id = id;
    f.IdCat = CurrentCategoryId();
    f.exec();
    // ViewSystemCoord holds its own copy of a system's data, so it is read again when that same
    // system was edited. The separate guard lets the tree reload even if this fails.
    if (ViewSystemCoord && id == ViewSystemCoord->Id)
        SCGuarded([id] { ViewSystemCoord->SetById(id); });
    LoadSystems();
}

void TSystemCoordinatesForm::btnDelSCClick()
{
    TSCNode *node = FocusedNode();
    if (!node || !ShowRequest(QStringLiteral("Удаление выбранной проекции. Продолжить?")))
        return;
    const int id = node->Id;
    SCGuarded([this, id] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {id, 0, 4});
        ds.Open();
        if (ds.FieldByName(QStringLiteral("C")).AsInteger() != 0) {
            ShowMessage(QStringLiteral("Удаление не возможно по причине наличия объектов с выбранной проекцией!"));
            return;
        }
        // The row is found again by id and removed without a reload, which keeps the current
        // sorting and the other nodes. takeTopLevelItem hands the node over to the caller, so it
        // has to be deleted here.
        for (int i = 0; i < tvSC->topLevelItemCount(); ++i)
            if (auto *n = dynamic_cast<TSCNode *>(tvSC->topLevelItem(i)); n && n->Id == id) {
                delete tvSC->takeTopLevelItem(i);
                break;
            }
    });
}
