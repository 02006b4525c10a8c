/*
 * Builds the layers panel and turns its clicks into calls on the global layer manager or on the
 * focused layer. The constructor creates the pictures, buttons, tree and two menus and connects
 * them, and a handler then takes its layer from the tree through Focused(). Both buttons for new
 * layers share one menu: each first puts the parent's id in NewLayerMenuTag, and the chosen menu
 * item reads it later. UpdateButtons sets what the role and the focused layer allow, at
 * construction and again whenever the tree's current item changes.
 */
#include "layers/VLLayersFrame.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "platform/MessageBox.h"
#include "shell/access/AccRules.h"
#include "platform/TreeGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One 16x16 picture drawn in a colour: the lock mark (closed or open), then the kinds.
QIcon Picture(int Index, const QColor &Ink, bool ClosedLock)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 1.5));
    switch (Index) {
    case 0: // padlock
        p.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1, 1);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // closed shackle runs from 0 over 180 degrees, a full half circle; the open one starts at
        // 30 and runs 150, so it still ends at 180 on the left while its right end stays clear of
        // the body.
        p.drawArc(QRectF(5, 2, 6, 8), ClosedLock ? 0 : 30 * 16, ClosedLock ? 180 * 16 : 150 * 16);
        if (ClosedLock)
            p.fillRect(QRectF(3.5, 7.5, 9, 7), Ink);
        break;
    case 1: // tiles
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRect(QRectF(2.5 + 6 * i, 2.5 + 6 * j, 5, 5));
        break;
    case 2: // a globe for WMS
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawEllipse(QRectF(5.5, 2.5, 5, 11));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    // The braces are needed because a later case label may not jump past the initialisation of a
    // local object such as path.
    case 3: { // a drawing: a polyline
        QPainterPath path(QPointF(2, 13));
        path.lineTo(6, 5);
        path.lineTo(10, 10);
        path.lineTo(14, 3);
        p.drawPath(path);
        break;
    }
    case 4: { // a picture
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        QPainterPath hill(QPointF(2, 13));
        hill.lineTo(6, 7);
        hill.lineTo(9, 10);
        hill.lineTo(11, 8);
        hill.lineTo(14, 13);
        p.fillPath(hill, Ink);
        break;
    }
    case 5: // relief: nested contour lines
        p.drawEllipse(QRectF(1.5, 3.5, 13, 10));
        p.drawEllipse(QRectF(4.5, 5.5, 7, 6));
        p.drawEllipse(QRectF(7, 7.5, 2, 2));
        break;
    // The panel reaches this branch with index 6, the last picture of its lists.
    default: // elements: two nodes and a pipe
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        p.setBrush(Ink);
        p.drawEllipse(QRectF(1.5, 9.5, 5, 5));
        p.drawEllipse(QRectF(9.5, 1.5, 5, 5));
        break;
    }
    return QIcon(pm);
}

QToolButton *FlatButton(QWidget *Owner, const char *Name, const char *Hint, QStyle::StandardPixmap Icon)
{
    auto *b = new QToolButton(Owner);
    b->setObjectName(QString::fromLatin1(Name));
    // The hints are Cyrillic UTF-8 literals and would be garbled by fromLatin1, which is enough
    // for the ASCII object names.
    b->setToolTip(QString::fromUtf8(Hint));
    b->setAutoRaise(true);
    b->setIcon(Owner->style()->standardIcon(Icon));
    return b;
}

} // namespace

TLayersFrame::TLayersFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LayersFrame"));
    // Seven pictures: the lock mark at 0 and six kinds after it. Both lists are filled in the same
    // pass, so an index means the same picture in each. At index 0 the first list gets a dark open
    // lock and the second a red closed one; for the kinds the pair is dark and grey.
    for (int i = 0; i < 7; ++i) {
        LayersIL << Picture(i, QColor(32, 32, 32), false);
        LayersDisIL << Picture(i, i == 0 ? QColor(160, 32, 32) : QColor(160, 160, 160), true);
    }

    HeaderLabel = new QLabel(QStringLiteral("Слои"), this);
    HeaderLabel->setAutoFillBackground(true);
    HeaderLabel->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(83, 83, 83); color: white; padding: 2px 6px; }"));

    LayerBtnsPanel = new QWidget(this);
    LayerBtnsPanel->setObjectName(QStringLiteral("LayerBtnsPanel"));
    UpLayerBtn = FlatButton(LayerBtnsPanel, "UpLayerBtn", "Переместить на одну позицию вверх", QStyle::SP_ArrowUp);
    DownLayerBtn = FlatButton(LayerBtnsPanel, "DownLayerBtn", "Переместить на одну позицию вниз", QStyle::SP_ArrowDown);
    DelLayerBtn = FlatButton(LayerBtnsPanel, "DelLayerBtn", "Удалить текущий слой", QStyle::SP_TrashIcon);
    NewLayerBtn = FlatButton(LayerBtnsPanel, "NewLayerBtn", "Создать новый слой", QStyle::SP_FileIcon);
    EditFileBtn = FlatButton(LayerBtnsPanel, "EditFileBtn", "Редактировать текущий слой", QStyle::SP_FileDialogDetailedView);
    NewSubLayerBtn = FlatButton(LayerBtnsPanel, "NewSubLayerBtn", "Создать новый вложенный слой", QStyle::SP_FileDialogNewFolder);
    auto *buttons = new QHBoxLayout(LayerBtnsPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    for (QToolButton *b : {UpLayerBtn, DownLayerBtn, DelLayerBtn, NewLayerBtn, EditFileBtn, NewSubLayerBtn})
        buttons->addWidget(b);
    buttons->addStretch();

    LayersVST = new TTreeGrid(this);
    LayersVST->setObjectName(QStringLiteral("LayersVST"));
    LayersVST->header()->setStretchLastSection(false);
    // Without this policy the tree would not emit customContextMenuRequested, on which the context
    // menu below depends.
    LayersVST->setContextMenuPolicy(Qt::CustomContextMenu);

    NewLayerPopMenu = new QMenu(this);
    NewLayerPopMenu->setObjectName(QStringLiteral("NewLayerPopMenu"));
    // Makes a menu item for one layer kind. The lambda captures tip by value, so each item passes
    // its own kind to NewKindItemClick after this helper has returned.
    auto kindItem = [this](const char *name, const char *caption, int tip) {
        QAction *a = NewLayerPopMenu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setData(tip);
        connect(a, &QAction::triggered, this, [this, tip] { NewKindItemClick(tip); });
        return a;
    };
    NewElemsLayerItem = kindItem("NewElemsLayerItem", "Слой элементов", ltElems);
    NewVectLayerItem = kindItem("NewVectLayerItem", "Векторный файл", ltVectBgnd);
    NewRastrLayerItem = kindItem("NewRastrLayerItem", "Слой растров", ltRastrBgnd);
    NewTileLayerItem = kindItem("NewTileLayerItem", "Tile", ltTile);
    NewWMSLayerItem = kindItem("NewWMSLayerItem", "WMS", ltWMS);
    NewReliefLayerItem = kindItem("NewReliefLayerItem", "Рельеф", ltRelief);
    NewLayerPopMenu->addSeparator();
    NewLayerFromPresetItem = NewLayerPopMenu->addAction(QStringLiteral("Из шаблона"));
    NewLayerFromPresetItem->setObjectName(QStringLiteral("NewLayerFromPresetItem"));
    connect(NewLayerFromPresetItem, &QAction::triggered, this, [this] { NewLayerFromPresetItemClick(); });
    // The items for web layers are shown or hidden at each opening, because the coordinate system
    // may differ from the one present when the panel was built.
    connect(NewLayerPopMenu, &QMenu::aboutToShow, this, [this] { NewLayerPopMenuPopup(); });

    LayersPopMenu = new QMenu(this);
    LayersPopMenu->setObjectName(QStringLiteral("LayersPopMenu"));
    RenameItem = LayersPopMenu->addAction(QStringLiteral("Переименовать"));
    ToShablonItem = LayersPopMenu->addAction(QStringLiteral("Создать шаблон"));
    ClearCashItem = LayersPopMenu->addAction(QStringLiteral("Очистить кэш"));
    connect(RenameItem, &QAction::triggered, this, [this] { RenameItemClick(); });
    connect(ToShablonItem, &QAction::triggered, this, [this] { ToShablonItemClick(); });
    connect(ClearCashItem, &QAction::triggered, this, [this] { ClearCashItemClick(); });
    // A scroll area reports this position in the coordinates of its viewport, not of the whole
    // widget, so it has to be mapped through the viewport; otherwise the menu would be off by the
    // height of the header.
    connect(LayersVST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { LayersPopMenu->popup(LayersVST->viewport()->mapToGlobal(pos)); });

    connect(NewLayerBtn, &QToolButton::clicked, this, [this] { NewLayerBtnClick(); });
    connect(NewSubLayerBtn, &QToolButton::clicked, this, [this] { NewSubLayerBtnClick(); });
    connect(EditFileBtn, &QToolButton::clicked, this, [this] { EditFileBtnClick(); });
    connect(UpLayerBtn, &QToolButton::clicked, this, [this] { UpLayerBtnClick(); });
    connect(DownLayerBtn, &QToolButton::clicked, this, [this] { DownLayerBtnClick(); });
    connect(DelLayerBtn, &QToolButton::clicked, this, [this] { DelLayerBtnClick(); });
    connect(LayersVST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    lay->addWidget(HeaderLabel);
    lay->addWidget(LayerBtnsPanel);
    lay->addWidget(LayersVST, 1);
    // Must come after the menus and the tree exist, since it touches RenameItem, ToShablonItem and
    // the focused node.
    UpdateButtons();
}

bool TLayersFrame::LayersEditable()
{
    // Levels below 2 count as read only here: with 1 the editing buttons stay disabled, with 2
    // they are enabled.
    return GetAccType(QStringLiteral("fn_Edit")) >= 2;
}

// The layer stored in the tree's focused node, or null when nothing is focused or no manager
// exists. The pointer is borrowed, not owned by the panel. A non-null result also proves that
// LayersManadger is set, which the handlers below rely on.
TVLLayer *TLayersFrame::Focused() const
{
    TTreeNode *n = LayersVST->FocusedNode();
    return LayersManadger && n ? n->DataAs<TVLLayer>() : nullptr;
}

// The access level is asked for again on each call, so a changed role shows in the buttons at the
// next change of focus.
void TLayersFrame::UpdateButtons()
{
    const TVLLayer *l = Focused();
    // Adding, deleting, moving and renaming layers change the object: a role that may only read
    // it gets the buttons disabled.
    const bool edit = LayersEditable();
    for (QToolButton *b : {UpLayerBtn, DownLayerBtn, DelLayerBtn, NewLayerBtn, NewSubLayerBtn})
        b->setEnabled(edit);
    RenameItem->setEnabled(edit);
    ToShablonItem->setEnabled(edit);
    // With no focused layer the first operand is false, so CanEdit is not called and the button is
    // disabled.
    EditFileBtn->setEnabled(l && l->CanEdit());
}

// Prepares a sibling of the focused layer. If layer 12 lies under layer 5, the tag becomes 5; for
// a top-level layer, or with no focus, it is 0, which means the root.
void TLayersFrame::NewLayerBtnClick()
{
    const TVLLayer *l = Focused();
    NewLayerMenuTag = l ? l->ParentId() : 0;
    // popup returns without waiting for a choice, so the parent's id has to live in a member
    // rather than in a local variable. The point is the button's lower left corner, which opens
    // the menu right beneath it.
    NewLayerPopMenu->popup(NewLayerBtn->mapToGlobal(QPoint(0, NewLayerBtn->height())));
}

// Prepares a child of the focused layer: with layer 12 focused the tag is 12 itself, not its
// parent's id. Without focus it falls back to 0, the same as for a sibling.
void TLayersFrame::NewSubLayerBtnClick()
{
    const TVLLayer *l = Focused();
    NewLayerMenuTag = l ? l->Id() : 0;
    NewLayerPopMenu->popup(NewSubLayerBtn->mapToGlobal(QPoint(0, NewSubLayerBtn->height())));
}

void TLayersFrame::NewLayerPopMenuPopup()
{
    // With no coordinate system at all the web kinds are hidden too; the other items are not
    // affected.
    const bool web = SystemCoord && !SystemCoord->IsLocal();
    NewTileLayerItem->setVisible(web);
    NewWMSLayerItem->setVisible(web);
}

void TLayersFrame::NewKindItemClick(int Tip)
{
    // The menu can be used without a focused layer, so the manager is tested here directly instead
    // of through Focused().
    if (LayersManadger)
        RunShowingErrors([&] { LayersManadger->NewLayer(NewLayerMenuTag, Tip); });
}

void TLayersFrame::NewLayerFromPresetItemClick()
{
    if (LayersManadger)
        RunShowingErrors([&] { LayersManadger->NewLayerFromPreset(NewLayerMenuTag); });
}

void TLayersFrame::EditFileBtnClick()
{
    // The settings dialog is owned by the top-level window, not by this panel.
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { l->Edit(window()); });
}

void TLayersFrame::UpLayerBtnClick()
{
    // The manager needs no test of its own here, because Focused() returns null without one.
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { LayersManadger->UpLayer(l); });
}

void TLayersFrame::DownLayerBtnClick()
{
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { LayersManadger->DownLayer(l); });
}

void TLayersFrame::DelLayerBtnClick()
{
    // The call may destroy the layer, so l must not be used after it.
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { LayersManadger->DeleteLayer(l); });
}

void TLayersFrame::RenameItemClick()
{
    // Only opens the editor in column 0. The typed caption goes to the manager through its
    // handlers of the tree's events, so nothing is stored here.
    if (TTreeNode *n = LayersManadger ? LayersVST->FocusedNode() : nullptr)
        LayersVST->EditNode(n, 0);
}

void TLayersFrame::ToShablonItemClick()
{
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { l->ToPreset(); });
}

void TLayersFrame::ClearCashItemClick()
{
    if (TVLLayer *l = Focused())
        RunShowingErrors([&] { l->ClearCash(); });
}
