// The settings dialog's pages with editors of their own: colours, contour-level fonts, the
// monitor grid and the element display defaults.
#include "app/settings/ParamsForm.h"
#include "app/settings/ParamsFormKit.h"
#include "model/InternalSchemeTypes.h"
#include "schemcore/ObjTypeParams.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {
// Node ids of the element list: the registry's records from 0, the internal schemes' from
// kGostIds; categories are negative.
constexpr int kGostIds = 100000;
// The scheme categories follow below it as -2 - k: kind 0 is -2 and kind 1 is -3, so no category
// id meets a record id.
constexpr int kGisCategory = -1;

TTreeGrid *CategoryList(QWidget *Parent)
{
    // Header sorting is off, so rows stay in the order they were added. In-place editing is off as
    // well, since values are changed through the controls beside the list.
    auto *g = new TTreeGrid(Parent);
    g->SetColumns({{QString(), 200}});
    g->header()->hide();
    g->HeaderSorting = false;
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Expanding a category collapses every other.
void CollapseOthers(TTreeGrid *Grid)
{
    // Collapsing a node emits collapsed and not expanded, so the handler does not call itself
    // again.
    QObject::connect(Grid, &QTreeView::expanded, Grid, [Grid](const QModelIndex &index) {
        TTreeNode *open = Grid->NodeOf(index);
        for (int i = 0; i < Grid->TopCount(); ++i)
            if (Grid->TopNode(i) != open)
                Grid->SetExpanded(Grid->TopNode(i), false);
    });
}

QString LevelCaption(int Level)
{
    return QStringLiteral("Уровень №") + QString::number(Level);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Page 5, colours

void TParamsForm::BuildColorsPage(QVBoxLayout *L)
{
    // Only the controls are made here; the rows come from FillColorsButtons.
    ColorsList = CategoryList(this);
    CollapseOthers(ColorsList);
    L->addWidget(ColorsList, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Текущий цвет")));
    auto *swatch = new TSwatch(this);
    swatch->setToolTip(QStringLiteral("Для указания цвета щелкните кнопкой мышки"));
    swatch->OnRelease = [this] { CurrColorClick(); };
    pnCurrColor = swatch;
    row->addWidget(swatch);
    row->addStretch();
    L->addLayout(row);
    // Moving the focus loads the swatch, and CurrColorClick later starts from the swatch's colour,
    // so the two must stay in step.
    ColorsList->OnFocusChanged = [this](TTreeNode *) { ColorsListChange(); };
}

void TParamsForm::FillColorsButtons()
{
    // A top node's id is the group's index and a child's id the index in that group's ColorsArr.
    // The parent's id and the node's own id together address one entry of ColorsTable, which the
    // other colour methods rely on.
    ColorsList->BeginUpdate();
    ColorsList->Clear();
    for (int g = 0; g < ColorGroupsCount; ++g) {
        TTreeNode *cat = ColorsList->AddChild(nullptr, g);
        ColorsList->SetValue(cat, 0, ColorsTable[g].Cap);
        const QVector<TParColor> &colors = ColorsTable[g].ColorsArr;
        for (int i = 0; i < colors.size(); ++i) {
            TTreeNode *n = ColorsList->AddChild(cat, i);
            ColorsList->SetValue(n, 0, colors.at(i).Cap);
        }
    }
    ColorsList->EndUpdate();
    // The colour is looked up each time the list asks for the image, so after an edit it is enough
    // to invalidate the node. Categories have no parent and get an empty icon.
    ColorsList->OnGetImage = [](TTreeNode *n, int) {
        if (!n->Parent())
            return QIcon();
        QPixmap p(14, 14);
        p.fill(ColorToQColor(GroupColor(ColorGroups(n->Parent()->Id), n->Id)));
        return QIcon(p);
    };
}

void TParamsForm::ColorsListChange()
{
    TTreeNode *n = ColorsList->FocusedNode();
    // With a category focused the swatch keeps its last colour; CurrColorClick refuses to act on a
    // category, so that colour is not stored anywhere.
    if (n && n->Parent())
        SetSwatch(pnCurrColor, GroupColor(ColorGroups(n->Parent()->Id), n->Id));
}

void TParamsForm::CurrColorClick()
{
    TTreeNode *n = ColorsList->FocusedNode();
    // A category, an empty focus and an unset colour chooser all end the click without effect.
    if (!n || !n->Parent() || !ChooseColor)
        return;
    // c goes in as the starting colour and comes back as the chosen one; a false result means
    // there is nothing to store.
    int c = SwatchColor(pnCurrColor);
    if (!ChooseColor(c))
        return;
    const int group = n->Parent()->Id;
    // Operator [] on a QVector is not checked in release builds, so both indexes are tested
    // against the table first.
    if (group < 0 || group >= ColorGroupsCount || n->Id >= ColorsTable[group].ColorsArr.size())
        return;
    // The table changes at once, so the list and the swatch show the new colour before the dialog
    // is accepted; ColorsChanged tells ApplyColors that there is something to save.
    ColorsTable[group].ColorsArr[n->Id].Color = c;
    SetSwatch(pnCurrColor, c);
    ColorsList->InvalidateNode(n);
    ColorsChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Page 6, contour-level fonts

void TParamsForm::BuildKontFontsPage(QVBoxLayout *L)
{
    auto *body = new QHBoxLayout;
    KontLevelsList = CategoryList(this);
    body->addWidget(KontLevelsList, 1);
    auto *right = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    btnAddKontLevel = new QToolButton(this);
    btnAddKontLevel->setText(QStringLiteral("+"));
    btnAddKontLevel->setToolTip(QStringLiteral("Добавить настройки для нового уровня вложенности контуров"));
    btnDelKontLevel = new QToolButton(this);
    btnDelKontLevel->setText(QStringLiteral("-"));
    btnDelKontLevel->setToolTip(QStringLiteral("Удалить настройки для последнего уровня вложенности контуров"));
    buttons->addWidget(btnAddKontLevel);
    buttons->addWidget(btnDelKontLevel);
    buttons->addStretch();
    right->addLayout(buttons);
    // Sizes run from 1 to 30, so a size's list index is one less than the size. The handler below
    // and ShowKontLevel both count on that.
    QStringList sizes;
    for (int i = 1; i <= 30; ++i)
        sizes << QString::number(i);
    cbKontLevelSize = new QComboBox(this);
    cbKontLevelSize->addItems(sizes);
    cbKontLevelFont = new QComboBox(this);
    cbKontLevelFont->addItems(QFontDatabase::families());
    auto *swatch = new TSwatch(this);
    swatch->OnPress = [this] { KontLevelColorClick(); };
    pnKontLevelColor = swatch;
    right->addWidget(cbKontLevelFont);
    right->addWidget(cbKontLevelSize);
    right->addWidget(swatch);
    lbKontLevelPreview = new QLabel(QStringLiteral("АаБбВвГгФф"), this);
    lbKontLevelPreview->setFrameShape(QFrame::Panel);
    lbKontLevelPreview->setMinimumHeight(40);
    right->addWidget(lbKontLevelPreview);
    right->addStretch();
    body->addLayout(right, 1);
    L->addLayout(body, 1);
    cbKontLevels = new QCheckBox(QStringLiteral("раскрашивать дерево контуров по уровням вложенности"), this);
    cbKontLevels->setToolTip(QStringLiteral("Раскрашивать дерево контуров по уровням вложенности."));
    cbKontLevels->setChecked(ParamSet.PrintOpt.KontLevels);
    L->addWidget(cbKontLevels);

    // The editors stay hidden until a level is focused, when ShowKontLevel reveals them.
    for (QWidget *w : std::initializer_list<QWidget *>{cbKontLevelSize, cbKontLevelFont, pnKontLevelColor})
        w->setVisible(false);
    KontLevelsList->OnFocusChanged = [this](TTreeNode *) { ShowKontLevel(); };
    // Errors thrown while adding or deleting are caught here and shown, and do not leave the click
    // handler.
    connect(btnAddKontLevel, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { AddKontLevelClick(); }); });
    connect(btnDelKontLevel, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { DelKontLevelClick(); }); });
    // activated is emitted only for a choice by the user, so ShowKontLevel can set the index
    // without coming back here. Index 9 is stored as size 10.
    connect(cbKontLevelSize, &QComboBox::activated, this, [this](int i) {
        if (int l = SelectedKontLevel(); l >= 0) {
            KontFonts[l].Size = i + 1;
            ShowKontLevel();
        }
    });
    connect(cbKontLevelFont, &QComboBox::activated, this, [this](int) {
        if (int l = SelectedKontLevel(); l >= 0) {
            KontFonts[l].Name = cbKontLevelFont->currentText();
            ShowKontLevel();
        }
    });
}

void TParamsForm::LoadKontFonts()
{
    // Discards unsaved edits and pending deletions along with the old rows, since the list is read
    // anew from the server. ApplyKontFonts therefore calls this only after sending its changes.
    KontFonts.clear();
    DeletedKontFonts.clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("KonturViews"), {0, CurrUserId, 0, 0, 0, QString(), 0});
    ds.Open();
    {
        // Limited to this block so that the shared dataset is closed before the tree is rebuilt.
        // The field references are taken once after Open and read the current record on each step
        // of the loop.
        TCloseOnExit guard{ds};
        const TField &id = ds.FieldByName(QStringLiteral("Id"));
        const TField &level = ds.FieldByName(QStringLiteral("KontLevel"));
        const TField &size = ds.FieldByName(QStringLiteral("FontSize"));
        const TField &color = ds.FieldByName(QStringLiteral("FontColor"));
        const TField &name = ds.FieldByName(QStringLiteral("FontName"));
        for (ds.First(); !ds.Eof(); ds.Next())
            KontFonts << TKontFontRec{id.AsInteger(), level.AsInteger(), size.AsInteger(), color.AsInteger(), name.AsString()};
    }
    KontLevelsList->BeginUpdate();
    KontLevelsList->Clear();
    // The single category has id -1 and each child the index of its record in KontFonts, so the
    // ids must match the list order whenever a level is added or removed.
    TTreeNode *cat = KontLevelsList->AddChild(nullptr, -1);
    KontLevelsList->SetValue(cat, 0, QStringLiteral("Дерево конутров"));
    for (int i = 0; i < KontFonts.size(); ++i)
        KontLevelsList->SetValue(KontLevelsList->AddChild(cat, i), 0, LevelCaption(KontFonts.at(i).Level));
    KontLevelsList->EndUpdate();
    KontLevelsList->SetExpanded(cat, true);
    // Called directly so that the editors match the rebuilt tree even if clearing it reported no
    // change of focus.
    ShowKontLevel();
}

int TParamsForm::SelectedKontLevel() const
{
    // Returns an index into KontFonts, or -1 for the category or no focus. The size test also
    // covers a deletion, where the record goes before its node and the node's id is briefly one
    // past the end.
    TTreeNode *n = KontLevelsList->FocusedNode();
    return n && n->Parent() && n->Id >= 0 && n->Id < KontFonts.size() ? n->Id : -1;
}

void TParamsForm::ShowKontLevel()
{
    // Refreshes all the level's controls from its record; the edit handlers change the record
    // first and then call this.
    const int l = SelectedKontLevel();
    for (QWidget *w : std::initializer_list<QWidget *>{cbKontLevelSize, cbKontLevelFont, pnKontLevelColor})
        w->setVisible(l >= 0);
    if (l < 0)
        return;
    const TKontFontRec &r = KontFonts.at(l);
    // A size outside 1 to 30 leaves the list without a selection, and the record keeps its size
    // until the user picks another.
    cbKontLevelSize->setCurrentIndex(r.Size >= 1 && r.Size <= 30 ? r.Size - 1 : -1);
    int f = cbKontLevelFont->findText(r.Name);
    // A font stored in the settings may not be installed on this machine. Its name is added to the
    // list so that the level still shows its own font and not an empty box.
    if (f < 0 && !r.Name.isEmpty()) {
        cbKontLevelFont->addItem(r.Name);
        f = cbKontLevelFont->count() - 1;
    }
    cbKontLevelFont->setCurrentIndex(f);
    SetSwatch(pnKontLevelColor, r.Color);
    QFont font(r.Name);
    // QFont accepts only point sizes above 0, so a stored 0 or negative size is previewed as 1.
    font.setPointSize(std::max(1, r.Size));
    SetPreview(lbKontLevelPreview, font, r.Color);
}

void TParamsForm::AddKontLevelClick()
{
    // Id is left at its default; ApplyKontFonts sends records whose id is 0 as inserts.
    TKontFontRec r;
    // Levels continue from the last record: an empty list starts at 0, and after level 3 comes 4.
    r.Level = KontFonts.isEmpty() ? 0 : KontFonts.last().Level + 1;
    r.Size = 10;
    r.Color = 0;
    r.Name = QStringLiteral("Arial");
    KontFonts << r;
    // The category was created by LoadKontFonts, which has to run before a level can be added.
    TTreeNode *cat = KontLevelsList->TopNode(0);
    TTreeNode *n = KontLevelsList->AddChild(cat, int(KontFonts.size()) - 1);
    KontLevelsList->SetValue(n, 0, LevelCaption(r.Level));
    KontLevelsList->SetExpanded(cat, true);
    // Focusing the new node makes it the selected level, so the controls shown next edit the
    // record just added.
    KontLevelsList->SetFocusedNode(n);
    ShowKontLevel();
}

void TParamsForm::DelKontLevelClick()
{
    if (KontFonts.isEmpty())
        return;
    if (!ShowRequest(QStringLiteral("Удалить настройки последнего уровня вложенности?"), true, true))
        return;
    // Only the last level can be removed, so the remaining nodes keep ids equal to their record
    // indexes.
    const TKontFontRec last = KontFonts.takeLast();
    // A level that was never stored has no row on the server and is simply dropped; for the others
    // the id waits until ApplyKontFonts sends the deletion.
    if (last.Id != 0)
        DeletedKontFonts << last.Id;
    TTreeNode *cat = KontLevelsList->TopNode(0);
    // The last child belongs to the record just taken, because both were appended in the same
    // order.
    if (TTreeNode *n = cat ? cat->Child(cat->ChildCount() - 1) : nullptr)
        KontLevelsList->DeleteNode(n);
    ShowKontLevel();
}

void TParamsForm::KontLevelColorClick()
{
    const int l = SelectedKontLevel();
    if (l < 0 || !ChooseColor)
        return;
    // A copy is passed to the chooser, so cancelling leaves the record as it was.
    int c = KontFonts.at(l).Color;
    if (!ChooseColor(c))
        return;
    KontFonts[l].Color = c;
    ShowKontLevel();
}

// ---------------------------------------------------------------------------------------------
// Page 9, monitor grid

void TParamsForm::BuildWindowsGrid(QVBoxLayout *L)
{
    auto *box = new QGroupBox(QStringLiteral("Распределение по мониторам"), this);
    auto *l = new QVBoxLayout(box);
    WndGrid = new TTreeGrid(box);
    WndGrid->SetColumns({{QStringLiteral("Тип окна"), 190}, {QStringLiteral("№ Монитора"), 90}, {QStringLiteral("Поверх всех окон"), 110}});
    WndGrid->HeaderSorting = false;
    WndGrid->setRootIsDecorated(false);
    WndGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WndGrid->setMinimumHeight(230);
    l->addWidget(WndGrid);
    L->addWidget(box, 1);
    // Its parent is the viewport, so the rectangle from CellRect can be used as its position
    // without conversion. One list serves all the rows and is moved to the cell being edited.
    cbMonitor = new QComboBox(WndGrid->viewport());
    cbMonitor->hide();
    // The grid keeps no text of its own: cells are read from WndSetNodes by node id, so after
    // changing a record it is enough to invalidate the node.
    WndGrid->OnGetText = [this](TTreeNode *n, int col) {
        const TWndSetNode &d = WndSetNodes.at(n->Id);
        switch (col) {
        case 0:
            return d.Tip;
        case 1:
            return d.Number;
        default:
            return d.Top == QLatin1String("1") ? QStringLiteral("+") : QString();
        }
    };
    // A cell's hint is its text.
    WndGrid->OnGetHint = [this](TTreeNode *n, int col) { return WndGrid->OnGetText(n, col); };
    WndGrid->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        s.Background = n == WndGrid->FocusedNode() ? QColor(159, 255, 215) : QColor(Qt::white);
    };
    // The background depends on which row has the focus, so both the row left and the row entered
    // must be repainted.
    WndGrid->OnFocusChanged = [this](TTreeNode *) { WndGrid->InvalidateNode(); };
    WndGrid->OnDblClick = [this](const TTreeHitInfo &hit) { WndGridDblClick(hit.Node, hit.Column); };
    // A single click anywhere in the rows confirms an open monitor list.
    connect(WndGrid, &QTreeView::clicked, this, [this](const QModelIndex &) { WndGridClick(); });
    connect(cbMonitor, &QComboBox::activated, this, [this](int) { MonitorChosen(); });
    // Keeps an open monitor list as wide as its column while the user drags the header.
    connect(WndGrid->header(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (section == 1 && cbMonitor->isVisible())
            cbMonitor->setFixedWidth(width);
    });
}

void TParamsForm::FillWndGrid()
{
    // Without the hook one monitor is assumed, and the list then offers only 0.
    const int monitors = ParamsMonitorCount ? ParamsMonitorCount() : 1;
    cbMonitor->clear();
    for (int i = 0; i < monitors; ++i)
        cbMonitor->addItem(QString::number(i));
    const TWindMonitors &m = ParamSet.WindMonitors;
    // The order must match the rows table in ApplyWindows, which stores the records back by
    // position.
    const std::tuple<const char *, qint32, bool> rows[] = {
        {"Исходные", m.Ish, m.stIsh},
        {"Результаты", m.Res, m.stRes},
        {"Теплопотери", m.Poteri, m.stPoteri},
        {"Отчеты и запросы", m.Otchetu, m.stOtchetu},
        {"Энергоэффективность", m.Energy, m.stEnergy},
        {"Настройки", m.Params, m.stParams},
        {"Пьезометрический график", m.PezoGraf, m.stPezoGraf},
        {"Температурный график", m.TempGraf, m.stTempGraf},
        {"Печать схемы", m.Print, m.stPrint},
        {"Контура и объекты", m.KontObj, m.stKontObj},
    };
    WndSetNodes.clear();
    WndGrid->Clear();
    for (const auto &[tip, number, top] : rows) {
        // A monitor that is no longer present falls back to 0: with two monitors, 1 is kept and 3
        // becomes "0". The fallback reaches the settings only when this page is applied.
        WndSetNodes << TWndSetNode{QString::fromUtf8(tip), number > monitors - 1 ? QStringLiteral("0") : QString::number(number),
                                   top ? QStringLiteral("1") : QStringLiteral("0")};
        // Added after its record, because OnGetText looks the record up by this id as soon as the
        // grid asks for the text.
        WndGrid->AddChild(nullptr, int(WndSetNodes.size()) - 1);
    }
}

void TParamsForm::WndGridDblClick(TTreeNode *Node, int Column)
{
    // A double click while the list is open only confirms it, for the row that has the focus, and
    // starts no new edit.
    if (cbMonitor->isVisible()) {
        MonitorChosen();
        return;
    }
    TTreeNode *focused = WndGrid->FocusedNode();
    if (!Node)
        return;
    // The focus is moved first because MonitorChosen writes to the focused row, not to the one the
    // list was opened over.
    if (focused != Node)
        WndGrid->SetFocusedNode(Node);
    TWndSetNode &d = WndSetNodes[Node->Id];
    if (Column == 1) {
        const QRect r = WndGrid->CellRect(Node, 1);
        // The height is at least the list's preferred one, since a grid row may be too low to show
        // it.
        cbMonitor->setGeometry(r.x(), r.y(), WndGrid->columnWidth(1), std::max(r.height(), cbMonitor->sizeHint().height()));
        cbMonitor->setFixedWidth(WndGrid->columnWidth(1));
        bool ok = false;
        const int n = d.Number.toInt(&ok);
        // Items are numbered from 0, so the monitor number is also the index; empty or non-numeric
        // text selects 0.
        cbMonitor->setCurrentIndex(d.Number.isEmpty() || !ok ? 0 : n);
        cbMonitor->show();
    } else if (Column == 2) {
        // Switches between "1" and the empty string, so a row loaded as "0" goes to "1" and then
        // to "". Readers compare only with "1", so "0" and "" mean the same.
        d.Top = d.Top == QLatin1String("1") ? QString() : QStringLiteral("1");
        WndGrid->InvalidateNode(Node);
    }
}

void TParamsForm::WndGridClick()
{
    if (cbMonitor->isVisible())
        MonitorChosen();
}

void TParamsForm::MonitorChosen()
{
    // Called by a choice in the list, by a click and by a double click. Without a focused row or a
    // selected item nothing is stored, but the list is hidden in each case.
    TTreeNode *n = WndGrid->FocusedNode();
    if (n && cbMonitor->currentIndex() >= 0) {
        WndSetNodes[n->Id].Number = QString::number(cbMonitor->currentIndex());
        WndGrid->InvalidateNode(n);
    }
    cbMonitor->hide();
}

// ---------------------------------------------------------------------------------------------
// Page 14, element display defaults

void TParamsForm::BuildElemsPage(QVBoxLayout *L)
{
    auto *body = new QHBoxLayout;
    ElemsList = CategoryList(this);
    CollapseOthers(ElemsList);
    ElemsList->setMinimumWidth(170);
    body->addWidget(ElemsList, 1);
    pnElemParams = new QWidget(this);
    auto *pl = new QVBoxLayout(pnElemParams);
    pl->setContentsMargins(0, 0, 0, 0);
    auto *capRow = new QHBoxLayout;
    lbElemCap = new QLabel(QStringLiteral("Наименование"), pnElemParams);
    edElemCap = new QLineEdit(pnElemParams);
    capRow->addWidget(lbElemCap);
    capRow->addWidget(edElemCap, 1);
    pl->addLayout(capRow);

    gbElemStyle = new QGroupBox(QStringLiteral("Стиль"), pnElemParams);
    auto *sl = new QVBoxLayout(gbElemStyle);
    // ElemsListChange picks the page by index: 0 holds the symbol fields for points, 1 the line
    // and fill fields for polygons and polylines. The pages must be added in this order.
    ElemStylePages = new QStackedWidget(gbElemStyle);
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("Символьный"));
        TPageKit k(page);
        edElemWidth = k.Int(QStringLiteral("Ширина"), true);
        edElemHeight = k.Int(QStringLiteral("Высота"), true);
        cbElemSymbol = k.List(QStringLiteral("Символ"), {});
        k.End();
        ElemStylePages->addWidget(page);
    }
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("Полигональный"));
        TPageKit k(page);
        cbElemLineStyle = k.List(QStringLiteral("Тип линии"), {});
        edElemPrintWidth = k.Int(QStringLiteral("Толщина при печати"), true);
        cbElemFillStyle = k.List(QStringLiteral("Тип заливки"), {});
        k.End();
        ElemStylePages->addWidget(page);
    }
    sl->addWidget(ElemStylePages);
    pl->addWidget(gbElemStyle);

    auto *fontBox = new QGroupBox(QStringLiteral("Шрифт"), pnElemParams);
    TPageKit fk(fontBox, new QVBoxLayout(fontBox));
    cbElemFontName = fk.List(QString(), QFontDatabase::families());
    edElemFontSize = fk.Int(QStringLiteral("Размер"), true);
    seElemFontMax = fk.Spin(QStringLiteral("Максимальный размер"), 10, 1000);
    pnElemFontColor = fk.Swatch(QStringLiteral("Цвет"), QString(), [this] { ElemFontColorClick(); });
    cbElemBold = fk.Check(QStringLiteral("Жирный"));
    cbElemItalic = fk.Check(QStringLiteral("Курсив"));
    cbElemUnderline = fk.Check(QStringLiteral("Подчеркнутый"));
    lbElemPreview = fk.Preview();
    pl->addWidget(fontBox);
    pl->addStretch();
    body->addWidget(pnElemParams, 1);
    L->addLayout(body, 1);
    // Stays hidden until an element, not a category, is focused.
    pnElemParams->setVisible(false);

    ElemsList->OnFocusChanged = [this](TTreeNode *) { ElemsListChange(); };
    // Each change goes at once into the selected record or the current style.
    auto intField = [this](QLineEdit *e, int TElemParamsRec::*member) {
        // textEdited is emitted only for typing, so filling the field from ElemsListChange or
        // restoring it below does not come back here.
        connect(e, &QLineEdit::textEdited, this, [this, e, member](const QString &t) {
            // An emptied field is taken as the middle of an edit: the record keeps its last number
            // and no message appears.
            if (!CurrElem || t.trimmed().isEmpty())
                return;
            bool ok = false;
            const int v = t.trimmed().toInt(&ok);
            if (!ok) {
                ShowMessage(QStringLiteral("\"%1\" не является допустимым целым числом").arg(t));
                // Returns the field to the last value accepted, which is still in the record.
                e->setText(QString::number(CurrElem->*member));
                return;
            }
            CurrElem->*member = v;
        });
    };
    intField(edElemWidth, &TElemParamsRec::Width);
    intField(edElemHeight, &TElemParamsRec::Height);
    intField(edElemPrintWidth, &TElemParamsRec::PrintWidth);
    auto listField = [this](QComboBox *c, int TElemParamsRec::*member) {
        // The item's attached id is stored, not its position; "Не задан" has id 0.
        connect(c, &QComboBox::activated, this, [this, c, member](int) {
            if (CurrElem)
                CurrElem->*member = c->currentData().toInt();
        });
    };
    listField(cbElemSymbol, &TElemParamsRec::Symbol);
    listField(cbElemLineStyle, &TElemParamsRec::LineStyle);
    listField(cbElemFillStyle, &TElemParamsRec::FillStyle);
    // CurrElem is null for the elements of internal schemes, whose caption is therefore never
    // changed from here.
    connect(edElemCap, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (CurrElem)
            CurrElem->Cap = t;
    });
    connect(cbElemFontName, &QComboBox::activated, this, [this](int) {
        if (CurrStyle) {
            CurrStyle->Name = cbElemFontName->currentText();
            UpdateElemPreview();
        }
    });
    connect(edElemFontSize, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        // Incomplete or wrong text is passed over without a message, and the style keeps its last
        // size.
        if (!CurrStyle || !ok)
            return;
        CurrStyle->Height = v;
        // Keeps the maximum from falling below the size: with a maximum of 12, typing 14 raises it
        // to 14.
        if (CurrStyle->MaxHeight < v)
            CurrStyle->MaxHeight = v;
        // With signals on, the spin box would write its own adjusted value into the style. For
        // size 8 and maximum 8 it shows 10, its lowest value, while the style keeps 8.
        seElemFontMax->blockSignals(true);
        seElemFontMax->setMinimum(qBound(10, v, 1000));
        seElemFontMax->setValue(CurrStyle->MaxHeight);
        seElemFontMax->blockSignals(false);
        UpdateElemPreview();
    });
    connect(seElemFontMax, &QSpinBox::valueChanged, this, [this](int v) {
        if (CurrStyle)
            CurrStyle->MaxHeight = v;
    });
    auto flag = [this](QCheckBox *c, bool TSOTextStyle::*member) {
        // clicked comes only from the user, so ShowElemStyle can set the boxes without marking the
        // style as edited.
        connect(c, &QCheckBox::clicked, this, [this, c, member] {
            if (CurrStyle) {
                CurrStyle->*member = c->isChecked();
                UpdateElemPreview();
            }
        });
    };
    flag(cbElemBold, &TSOTextStyle::IsBold);
    flag(cbElemItalic, &TSOTextStyle::IsItalic);
    flag(cbElemUnderline, &TSOTextStyle::IsUnderline);
}

void TParamsForm::BuildElemParams()
{
    // Both point into the records cleared below, so they are reset before anything can use them.
    CurrElem = nullptr;
    CurrStyle = nullptr;
    ElemParams.clear();
    GostElemParams.clear();
    ElemsList->BeginUpdate();
    ElemsList->Clear();
    TTreeNode *gis = ElemsList->AddChild(nullptr, kGisCategory);
    ElemsList->SetValue(gis, 0, QStringLiteral("Элементы ГИС"));
    ElemParams.reserve(ObjTypesCount);
    // Type 0 is left out, so the record at index 0 describes type 1. Code that needs the type must
    // read ObjType and not the node's id.
    for (int t = 1; t < ObjTypesCount; ++t) {
        const TObjTypeParams &e = ObjTypes().GetObjsArray(t);
        TElemParamsRec r;
        r.ObjType = t;
        // The dialog edits its own copy of the style, and the registry changes only in
        // ApplyElemDefaults. A type without a style still gets a default one, so that the controls
        // have something to show.
        r.fontStyle = std::make_unique<TSOTextStyle>(0, 10, false);
        if (e.fontStyle)
            r.fontStyle->Assign(*e.fontStyle);
        r.Cap = e.DefCap;
        r.Width = e.DefWidth;
        r.Height = e.DefHeight;
        r.Symbol = e.DefSymbol;
        r.LineStyle = e.DefLineStyle;
        r.FillStyle = e.DefFillStyle;
        r.PrintWidth = e.DefPrintWidth;
        // Moved because the record owns its style through a unique_ptr and cannot be copied; r
        // must not be read after this line.
        ElemParams.push_back(std::move(r));
        TTreeNode *n = ElemsList->AddChild(gis, int(ElemParams.size()) - 1);
        ElemsList->SetValue(n, 0, e.Cap);
    }
    for (int k = 0; k < InternalSchemeKindsCount; ++k) {
        const auto kind = TInternalSchemeKind(k);
        // Created with the first row that has a style, so a scheme kind without such rows adds no
        // empty category.
        TTreeNode *cat = nullptr;
        for (const TGostObjTypeRow &row : InternalSchemeTypesOf(kind)) {
            if (!row.FontStyle)
                continue;
            if (!cat) {
                cat = ElemsList->AddChild(nullptr, -2 - k);
                ElemsList->SetValue(cat, 0, QStringLiteral("Элементы схем - ") + InternalSchemeKindName(kind));
            }
            TGostElemParamsRec r;
            // Remembers where the edited copy has to be written back on accept.
            r.Target = row.FontStyle;
            r.fontStyle = std::make_unique<TSOTextStyle>(0, 10, false);
            r.fontStyle->Assign(*row.FontStyle);
            r.Cap = row.Cap;
            GostElemParams.push_back(std::move(r));
            // The index runs on across all scheme kinds: the first element gets 100000 and the
            // third 100002, whichever category they belong to.
            TTreeNode *n = ElemsList->AddChild(cat, kGostIds + int(GostElemParams.size()) - 1);
            ElemsList->SetValue(n, 0, row.Cap);
        }
    }
    ElemsList->EndUpdate();
    ElemsList->SetExpanded(gis, true);
    pnElemParams->setVisible(false);
}

void TParamsForm::ElemsListChange()
{
    TTreeNode *n = ElemsList->FocusedNode();
    // Reset before the new node is examined, so that with a category focused the edit handlers
    // find null and do nothing.
    CurrElem = nullptr;
    CurrStyle = nullptr;
    if (!n || !n->Parent()) {
        pnElemParams->setVisible(false);
        return;
    }
    pnElemParams->setVisible(true);
    if (n->Id >= kGostIds) {
        // Undoes the offset given in BuildElemParams: id 100002 is record 2.
        TGostElemParamsRec &r = GostElemParams.at(n->Id - kGostIds);
        CurrStyle = r.fontStyle.get();
        // For internal schemes only the font can be edited. The caption is shown read-only, and
        // CurrElem stays null so the size and list handlers ignore these elements.
        gbElemStyle->setVisible(false);
        lbElemCap->setVisible(true);
        edElemCap->setVisible(true);
        edElemCap->setEnabled(false);
        edElemCap->setText(r.Cap);
        ShowElemStyle();
        return;
    }
    TElemParamsRec &r = ElemParams.at(n->Id);
    // The pointer stays valid because the vector is not resized until BuildElemParams runs again.
    CurrElem = &r;
    CurrStyle = r.fontStyle.get();
    const TObjTypeParams &e = ObjTypes().GetObjsArray(r.ObjType);
    gbElemStyle->setVisible(true);
    edElemCap->setEnabled(true);
    lbElemCap->setVisible(e.has_Cap);
    edElemCap->setVisible(e.has_Cap);
    edElemCap->setText(r.Cap);
    // Puts "Не задан" with id 0 first. An id that is no longer in the list shows as that item too,
    // but the record keeps its old id until the user chooses something.
    auto fill = [](QComboBox *c, const QVector<std::pair<int, QString>> &items, int selected) {
        c->clear();
        c->addItem(QStringLiteral("Не задан"), 0);
        for (const auto &[id, cap] : items)
            c->addItem(cap, id);
        const int i = c->findData(selected);
        c->setCurrentIndex(i >= 0 ? i : 0);
    };
    // The style fields depend on the geometry: points have size and symbol, polygons and polylines
    // line and fill. For other geometries the group is hidden and only caption and font remain.
    if (e.GeomType == gPoint) {
        ElemStylePages->setCurrentIndex(0);
        edElemWidth->setText(QString::number(r.Width));
        edElemHeight->setText(QString::number(r.Height));
        QVector<std::pair<int, QString>> symbols;
        for (const TSymbol *s : SymbolsManadger.GetByType(e.TypeInd))
            symbols << std::pair{s->Id(), s->Caption()};
        fill(cbElemSymbol, symbols, r.Symbol);
    } else if (e.GeomType == gPolygon || e.GeomType == gPolyline) {
        ElemStylePages->setCurrentIndex(1);
        QVector<std::pair<int, QString>> lines, fills;
        for (const auto &s : LineStylesManadger.Styles)
            lines << std::pair{s->Id, s->Caption};
        for (const auto &s : FillStylesManadger.Styles)
            fills << std::pair{s->Id, s->Caption};
        fill(cbElemLineStyle, lines, r.LineStyle);
        edElemPrintWidth->setText(QString::number(r.PrintWidth));
        fill(cbElemFillStyle, fills, r.FillStyle);
    } else {
        gbElemStyle->setVisible(false);
    }
    ShowElemStyle();
}

void TParamsForm::ShowElemStyle()
{
    if (!CurrStyle)
        return;
    // A font missing on this machine is added to the list, as for contour levels, so the style's
    // own font stays visible.
    int f = cbElemFontName->findText(CurrStyle->Name);
    if (f < 0 && !CurrStyle->Name.isEmpty()) {
        cbElemFontName->addItem(CurrStyle->Name);
        f = cbElemFontName->count() - 1;
    }
    cbElemFontName->setCurrentIndex(f);
    edElemFontSize->setText(QString::number(CurrStyle->Height));
    // Raising the minimum can itself change the value, and the handler would store that in the
    // style merely because it was displayed.
    seElemFontMax->blockSignals(true);
    seElemFontMax->setMinimum(qBound(10, CurrStyle->Height, 1000));
    seElemFontMax->setValue(CurrStyle->MaxHeight);
    seElemFontMax->blockSignals(false);
    SetSwatch(pnElemFontColor, CurrStyle->Color);
    cbElemBold->setChecked(CurrStyle->IsBold);
    cbElemItalic->setChecked(CurrStyle->IsItalic);
    cbElemUnderline->setChecked(CurrStyle->IsUnderline);
    UpdateElemPreview();
}

void TParamsForm::UpdateElemPreview()
{
    if (!CurrStyle)
        return;
    QFont font(CurrStyle->Name);
    // The style's height is taken in pixels here, unlike the contour levels, which use points; it
    // too is kept at 1 or more, as QFont requires.
    font.setPixelSize(std::max(1, CurrStyle->Height));
    font.setBold(CurrStyle->IsBold);
    font.setItalic(CurrStyle->IsItalic);
    font.setUnderline(CurrStyle->IsUnderline);
    SetPreview(lbElemPreview, font, CurrStyle->Color);
}

void TParamsForm::ElemFontColorClick()
{
    if (!CurrStyle || !ChooseColor)
        return;
    // The chooser works on a copy, so cancelling leaves both the style and the swatch untouched.
    int c = CurrStyle->Color;
    if (!ChooseColor(c))
        return;
    CurrStyle->Color = c;
    SetSwatch(pnElemFontColor, c);
    UpdateElemPreview();
}
