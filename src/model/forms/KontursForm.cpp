/*
 * Shows the contour tree and runs the commands on it. LoadTree reads the rows into fNodes, keyed
 * by contour id, and builds grid nodes that carry just that id; NodeData joins the two again for
 * captions, styles, sorting and commands. Creating, editing, moving and deleting go to the server
 * first and touch fNodes and the grid only after that succeeded, which keeps them in step without
 * a reload. Layer names are read once in the constructor, the tree on the first show, and focus
 * changes decide which actions are enabled.
 */
#include "model/forms/KontursForm.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/forms/KonEditForm.h"
#include "platform/ColorPick.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/SearchVST.h"
#include "platform/WindowPlace.h"
#include "print/report/VLReportShablon.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLFonts.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString NotSet = QStringLiteral("Не задан");

// Without an object manager the answer is -1, which LoadTree and the edit and delete commands
// compare with contour ids like any other value.
int ActiveKonturId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
}

// Access level 2 is the one that counts as full. The contour id is handed on, so edit and delete
// rights can differ from node to node.
bool FullAccess(const char *key, int kontur = 0)
{
    return GetAccType(QString::fromLatin1(key), kontur) == 2;
}

// Konturs mode 6: the contour under the new parent (0: the root).
void StoreMove(int IdKontur, int IdParent)
{
    KontursCall(IdKontur, IdParent, 6);
}

} // namespace

TKontursForm::TKontursForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KontursForm"));
    setWindowTitle(QStringLiteral("Контура"));
    resize(520, 560);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this, bar](QAction *&a, const char *name, const char *caption, const char *hint) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(a->toolTip());
        bar->addAction(a);
    };
    action(acSelect, "acSelect", "Выбрать", "Выбрать текущий контур");
    action(acNewKon, "acNewKon", "Новый", "Создать новый контур");
    action(acNewSubKon, "acNewSubKon", "Вложенный", "Создать вложенный контур");
    action(acEditKon, "acEditKon", "Редактировать", "Редактировать текущий контур");
    action(acDelKon, "acDelKon", "Удалить", "Удалить текущий контур");
    action(acPrint, "acPrint", "Печать", "Распечатать дерево контуров");
    v->addWidget(bar);

    KontursVST = new TTreeGrid(this);
    KontursVST->setObjectName(QStringLiteral("KontursVST"));
    KontursVST->SetColumns({{QStringLiteral("Наименование"), 320}, {QStringLiteral("Слой"), 160}});
    KontursVST->FirstSortOrder = Qt::DescendingOrder;
    KontursVST->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(KontursVST, 1);
    SearchFrame = new TSearchVSTFrame(this);
    SearchFrame->setObjectName(QStringLiteral("SearchFrame"));
    SearchFrame->SetParTree(KontursVST);
    SearchFrame->InstallShortcut(this);
    v->addWidget(SearchFrame);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    v->addWidget(StatusBar);

    PopupMenu = new QMenu(this);
    ToRootItem = PopupMenu->addAction(QStringLiteral("Перенести в корень"));
    ExpandAllItem = PopupMenu->addAction(QStringLiteral("Развернуть все"));
    CollapseAllItem = PopupMenu->addAction(QStringLiteral("Свернуть все"));
    connect(KontursVST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(KontursVST->viewport()->mapToGlobal(p)); });
    connect(ToRootItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { ToRootItemClick(); }); });
    connect(ExpandAllItem, &QAction::triggered, KontursVST, &QTreeView::expandAll);
    connect(CollapseAllItem, &QAction::triggered, KontursVST, &QTreeView::collapseAll);

    // The handlers call the server and may throw, and an exception must not leave a Qt slot, so
    // each one runs inside RunShowingErrors.
    connect(acSelect, &QAction::triggered, this, [this] { RunShowingErrors([this] { acSelectExecute(); }); });
    connect(acNewKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acNewKonExecute(); }); });
    connect(acNewSubKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acNewSubKonExecute(); }); });
    connect(acEditKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acEditKonExecute(); }); });
    connect(acDelKon, &QAction::triggered, this, [this] { RunShowingErrors([this] { acDelKonExecute(); }); });
    connect(acPrint, &QAction::triggered, this, [this] { RunShowingErrors([this] { acPrintExecute(); }); });

    KontursVST->OnGetText = [this](TTreeNode *n, int column) {
        const TKonturNode *k = NodeData(n);
        if (!k)
            return QString();
        return column == 0 ? k->Caption : LayerCaption(k->Layer);
    };
    // The steps override one another, so their order matters: first the level's style or the plain
    // one, then grey for a disabled contour, then black and underlined for the focused node, even
    // a disabled one. With 3 entries in KontViews, a node of level 2 takes the last entry and one
    // of level 3 falls back to the plain 8-point style.
    KontursVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        const TKonturNode *k = NodeData(n);
        const int level = n->Level();
        if (ParamSet.PrintOpt.KontLevels && level < KontViews.size()) {
            const TKontView &view = KontViews[level];
            s.TextColor = ColorToQColor(view.FontColor);
            s.FontSize = view.FontSize;
            s.FontName = view.FontName;
        } else {
            s.TextColor = Qt::black;
            s.FontSize = 8;
            s.FontName = QStringLiteral("MS Sans Serif");
        }
        if (k && !k->IsEnabled)
            s.TextColor = QColor(0x80, 0x80, 0x80);
        if (n == KontursVST->FocusedNode()) {
            s.TextColor = Qt::black;
            s.Underline = true;
        }
    };
    // Captions are not edited in place; a rename goes through the contour card, which stores it on
    // the server.
    KontursVST->OnEditing = [](TTreeNode *, int) { return false; };
    KontursVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int column) {
        const TKonturNode *ka = NodeData(a), *kb = NodeData(b);
        if (!ka || !kb)
            return 0;
        // The layer column sorts by layer id, not by the name shown, so its order need not be
        // alphabetical.
        return column == 0 ? CompareStrValues(ka->Caption, kb->Caption) : CompareIntValues(ka->Layer, kb->Layer);
    };
    KontursVST->OnFocusChanged = [this](TTreeNode *n) { KontursVSTFocusChanged(n); };
    KontursVST->OnDragAllowed = [this](TTreeNode *n) { return KontursVSTDragAllowed(n); };
    // Refuses just empty space and the node itself while dragging; a drop into the node's own
    // branch is turned down in KontursVSTDragDrop, with a message.
    KontursVST->OnDragOver = [](TTreeNode *source, TTreeNode *target) { return target && target != source; };
    KontursVST->OnDragDrop = [this](TTreeNode *source, TTreeNode *target) {
        RunShowingErrors([&] { KontursVSTDragDrop(source, target); });
    };

    CenterOnMonitor(this, ParamSet.WindMonitors.KontObj);
    fMaxFontSize = GetMaxKontFontSize();
    // The layers are kept for the life of the window. If this read fails the window still opens,
    // and layers that were not read show as "Не задан".
    RunShowingErrors([this] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SchemLayers"), {CurrObjectId, 0, 0, 10});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            kLayers.append({ds.FieldByName(QStringLiteral("Id")).AsInteger(), ds.FieldByName(QStringLiteral("Caption")).AsString()});
        ds.Close();
    });
}

TKontursForm::~TKontursForm()
{
    // The tree reads the node data, which goes before the base class would delete the tree.
    delete KontursVST;
}

void TKontursForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when the window is restored or shown anew; the flag keeps that
    // from reloading the tree and resetting the selection.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TKontursForm::FormShow()
{
    const bool canNew = FullAccess("Dat_Kont_New");
    acNewKon->setEnabled(canNew);
    acNewSubKon->setEnabled(canNew);
    // A starting state: KontursVSTFocusChanged sets both again from the rights to the focused
    // contour.
    acDelKon->setEnabled(true);
    acEditKon->setEnabled(true);
    RunShowingErrors([this] { LoadTree(); });
    // Stays -1 unless acSelectExecute records a choice, so a caller can tell that the window was
    // closed without one.
    fSelectedKontur = -1;
    QFont f = KontursVST->font();
    // The tree's base font takes the largest level size; -1 falls back to the 8 points of the
    // plain style.
    f.setPointSize(fMaxFontSize == -1 ? 8 : fMaxFontSize);
    KontursVST->setFont(f);
}

void TKontursForm::acPrintExecute()
{
    // The tree in display order, each contour indented by its level.
    QList<QStringList> rows;
    for (TTreeNode *n : KontursVST->Nodes()) {
        const TKonturNode *k = NodeData(n);
        // A root has level 0 and gets one "   | " prefix, a contour of level 2 gets three, so the
        // flat report rows still show the nesting.
        if (k)
            rows << QStringList{QStringLiteral("   | ").repeated(n->Level() + 1) + k->Caption, LayerCaption(k->Layer)};
    }
    TReportShablon rs;
    rs.LoadResource(QStringLiteral("KonturStructure"), QStringLiteral("Структура контуров"));
    if (TReportDataSource *ds = rs.FindDataSource(QStringLiteral("Контуры")))
        ds->Feed = ReportTableFeed({QStringLiteral("Caption"), QStringLiteral("Layer")}, rows);
    rs.Preview();
}

QString TKontursForm::LayerCaption(int Layer) const
{
    // A layer below 1 and an id absent from kLayers both come out as "Не задан".
    if (Layer < 1)
        return NotSet;
    for (const TkLayer &l : kLayers)
        if (l.Id == Layer)
            return l.Caption;
    return NotSet;
}

const TKonturNode *TKontursForm::NodeData(const TTreeNode *Node) const
{
    if (!Node)
        return nullptr;
    // The result points into fNodes, so it must not be used after an insert or a removal there.
    const auto it = fNodes.constFind(Node->Id);
    return it == fNodes.constEnd() ? nullptr : &it.value();
}

QString TKontursForm::GetFocuseName() const
{
    const TKonturNode *k = NodeData(KontursVST->FocusedNode());
    return k ? k->Caption : QString();
}

void TKontursForm::UpdateCount()
{
    StatusBar->setText(QStringLiteral("Всего контуров: %1").arg(KontursVST->Nodes().size()));
}

void TKontursForm::LoadTree()
{
    TWaitScope wait;
    KontursVST->BeginUpdate();
    KontursVST->Clear();
    // Emptied after the grid, so that no node is left whose Id has no entry. TKonturNode data
    // lives only here.
    fNodes.clear();
    QVector<TKonturNode> rows;
    {
        TClientDataSet &ds = DM->cdsPotrSystem;
        ds.Close();
        KontursCall(0, 0, 0, 1);
        ds.Open();
        rows.reserve(ds.RecordCount());
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TKonturNode k;
            k.Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
            k.IdFrom = ds.FieldByName(QStringLiteral("IdFrom")).AsInteger();
            k.Caption = ds.FieldByName(QStringLiteral("Caption")).AsString();
            k.Layer = ds.FieldByName(QStringLiteral("IdLayer")).AsInteger();
            // With AllKontursAccess every contour is enabled, otherwise those with a positive
            // IdKon. The others are still loaded and shown in grey, so that their children keep a
            // place in the tree.
            k.IsEnabled = AllKontursAccess || ds.FieldByName(QStringLiteral("IdKon")).AsInteger() > 0;
            rows << k;
        }
        ds.Close();
    }
    TTreeNode *active = nullptr;
    const int activeId = ActiveKonturId();
    // Contours with IdFrom 0 become roots. The second callback gets each row with its new node,
    // fills fNodes and notes the node of the active contour on the way.
    FillTreeByParent(*KontursVST, rows, [](const TKonturNode &k) { return k.IdFrom == 0; },
                     [&](const TKonturNode &k, TTreeNode *node) {
                         fNodes.insert(k.Id, k);
                         if (k.Id == activeId)
                             active = node;
                     });
    KontursVST->EndUpdate();
    // Focus is set after EndUpdate, when tree and fNodes are complete, since the focus handler
    // looks the node up in fNodes. If the active contour is not in the list, no focus is set here.
    if (active) {
        KontursVST->clearSelection();
        KontursVST->SetFocusedNode(active);
    }
    UpdateCount();
}

void TKontursForm::KontursVSTFocusChanged(TTreeNode *Node)
{
    const TKonturNode *k = NodeData(Node);
    Tag = k ? k->Id : 0;
    // False also when there is no contour, so the && below stops before k->Id is read through a
    // null pointer.
    const bool enabled = k && k->IsEnabled;
    acSelect->setEnabled(enabled);
    acDelKon->setEnabled(enabled && FullAccess("Dat_Kont_Del", k->Id));
    acEditKon->setEnabled(enabled && FullAccess("Dat_Kont_Edit", k->Id));
    // The focused node is drawn underlined, so a change of focus needs a repaint.
    KontursVST->InvalidateNode();
}

bool TKontursForm::KontursVSTDragAllowed(TTreeNode *Node) const
{
    const TKonturNode *k = NodeData(Node);
    return k && FullAccess("Dat_Kont_Edit", k->Id);
}

void TKontursForm::MoveKontur(TTreeNode *Node, TTreeNode *Target)
{
    try {
        // The server goes first: if it throws, the message is shown and neither fNodes nor the
        // grid has changed. A null Target is stored as parent 0, the root.
        StoreMove(Node->Id, Target ? Target->Id : 0);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Ошибка при редактировании дерева Контуров!"));
        return;
    }
    // The stored parent has to follow the move, because acNewKonExecute reads it to place a
    // sibling.
    fNodes[Node->Id].IdFrom = Target ? Target->Id : 0;
    KontursVST->MoveTo(Node, Target);
}

void TKontursForm::KontursVSTDragDrop(TTreeNode *Source, TTreeNode *Target)
{
    const TKonturNode *k = NodeData(Source);
    if (!k || !Target)
        return;
    // Prevents a cycle: with A over B over C, dropping A on C would make A its own ancestor and
    // cut the branch off from the root.
    if (Target->IsInBranchOf(Source)) {
        ShowMessage(QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Перемещение контура %1! Продолжить?").arg(k->Caption), true, true))
        return;
    MoveKontur(Source, Target);
}

void TKontursForm::ToRootItemClick()
{
    TTreeNode *node = KontursVST->FocusedNode();
    const TKonturNode *k = NodeData(node);
    if (!k || !FullAccess("Dat_Kont_Edit", k->Id))
        return;
    if (!ShowRequest(QStringLiteral("Перемещение контура %1 в корень дерева. Продолжить?").arg(k->Caption), true, true))
        return;
    MoveKontur(node, nullptr);
}

void TKontursForm::acSelectExecute()
{
    const TKonturNode *k = NodeData(KontursVST->FocusedNode());
    if (!k || !k->IsEnabled)
        return;
    // With tag 10 the window just closes as accepted, leaving fSelectedKontur and the active
    // contour as they were. Otherwise the choice is recorded, and with fDoSelectKontur on it also
    // becomes the active contour.
    if (KontursVSTTag != 10) {
        if (fDoSelectKontur)
            CallHook(MainServices.SetActiveKontur, k->Id, k->Caption, true);
        fSelectedKontur = k->Id;
        fKonturCaption = k->Caption;
    }
    accept();
}

void TKontursForm::NewKontur(int IdFrom)
{
    TKonEditForm card(this);
    card.IdFrom = IdFrom;
    if (card.exec() != QDialog::Accepted)
        return;
    TKonturNode k;
    card.SetToNode(k);
    k.IdFrom = IdFrom;
    // The data goes in before the node is added, so the grid finds a caption as soon as it asks
    // for the new node.
    fNodes.insert(k.Id, k);
    // Parent 0 means a root contour, which AddChild gets as a null parent.
    TTreeNode *parent = IdFrom > 0 ? KontursVST->FindById(IdFrom) : nullptr;
    TTreeNode *node = KontursVST->AddChild(parent, k.Id);
    KontursVST->clearSelection();
    KontursVST->SetFocusedNode(node);
    UpdateCount();
}

void TKontursForm::acNewKonExecute()
{
    const TKonturNode *k = NodeData(KontursVST->FocusedNode());
    // A new contour becomes a sibling of the focused one: with contour 12 under 5 focused it goes
    // under 5, while acNewSubKonExecute puts it under 12. With no focus both make a root.
    NewKontur(k ? k->IdFrom : 0);
}

void TKontursForm::acNewSubKonExecute()
{
    const TKonturNode *k = NodeData(KontursVST->FocusedNode());
    NewKontur(k ? k->Id : 0);
}

void TKontursForm::acEditKonExecute()
{
    TTreeNode *node = KontursVST->FocusedNode();
    const TKonturNode *k = NodeData(node);
    if (!k)
        return;
    TKonEditForm card(this);
    card.Id = k->Id;
    if (card.exec() != QDialog::Accepted)
        return;
    TKonturNode &data = fNodes[k->Id];
    const int idFrom = data.IdFrom;
    card.SetToNode(data);
    data.IdFrom = idFrom;
    // An edit of the active contour is passed on through the hook, so that its new caption is
    // known there too.
    if (data.Id == ActiveKonturId())
        CallHook(MainServices.SetActiveKontur, data.Id, data.Caption, false);
    KontursVST->InvalidateNode();
}

void TKontursForm::acDelKonExecute()
{
    TTreeNode *node = KontursVST->FocusedNode();
    const TKonturNode *k = NodeData(node);
    if (!k)
        return;
    if (k->Id == ActiveKonturId()) {
        ShowMessage(QStringLiteral("Нельзя удалять текущий контур!"));
        return;
    }
    // Results 1 and 2 mean that the contour is not empty; the message is shown and true stops the
    // deletion. Any other result lets it go on.
    const auto refusal = [](int contents) {
        if (contents == 1)
            ShowMessage(QStringLiteral("Данный контур содержит элементы схемы! Удаление не возможно!"));
        else if (contents == 2)
            ShowMessage(QStringLiteral("Данный контур содержит вложенные контура! Удаление невозможно!"));
        return contents == 1 || contents == 2;
    };
    // Mode 15 only checks, so the user is not asked to confirm a deletion that would be refused;
    // mode 3 below does the deleting.
    if (refusal(KontursCall(k->Id, 0, 15).toInt()))
        return;
    if (!ShowRequest(QStringLiteral("Удалить контур - %1?").arg(k->Caption), true, true))
        return;
    // The server refuses as mode 15 does when the contour filled up meanwhile.
    if (refusal(KontursCall(k->Id, 0, 3).toInt()))
        return;
    // Taken before DeleteNode, since the node cannot be asked for its parent afterwards.
    TTreeNode *parent = node->Parent();
    fNodes.remove(k->Id);
    KontursVST->DeleteNode(node);
    // Focus moves to the parent, or to the first root when a root was deleted; an empty tree gets
    // none.
    TTreeNode *focus = parent ? parent : KontursVST->TopNode(0);
    if (focus) {
        KontursVST->clearSelection();
        KontursVST->SetFocusedNode(focus);
    }
    UpdateCount();
}
