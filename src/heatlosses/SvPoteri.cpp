/*
 * Shows a tree of heat sources, their networks and pipe sections, with lengths, volumes, heat
 * losses and leaks summed per network, source and overall. RefreshGrid reads the source choice,
 * filters and hours, asks the backend for networks and then sections, and builds the records the
 * tree nodes point to. The column number is the shared key: CellValue turns a record into a
 * number, CellText formats it, and the headers, sorting and workbook export follow the same
 * numbering. Network types are loaded in the constructor, ahead of the refresh that showEvent
 * starts, and the headers are rebuilt once the units are settled.
 */
#include "SvPoteri.h"
#include "PrinFilter.h"
#include "SvPoteriReport.h"
#include "exchange/Workbook.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/CaptionHelpers.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numbers>

namespace {

// The column count ties together kWidths, KindOf, the captions in SetHeaders, CellValue, CellText
// and ExportHeaders. Adding or moving a column means changing all of these in step, since they
// agree by position alone.
constexpr int kColumns = 32;

// The design widths of the 32 columns.
constexpr int kWidths[kColumns] = {120, 95, 71, 72, 64, 49, 45, 45, 44, 44, 44, 66, 66, 30, 30, 67,
                                   66, 71, 66, 68, 70, 68, 66, 66, 64, 64, 64, 64, 64, 64, 64, 71};

// Decides how CellText prints a column: Volume and Heat have their own precision settings, and
// Heat is also converted to the chosen unit. PlainPipe is left blank on source, network and total
// rows, because diameters and coefficients are not summed.
enum class TCellKind { Text, Plain, PlainPipe, Volume, Heat };

// The tests run from the narrowest group to the widest, and whatever is left counts as heat. A new
// column that is not named here would therefore be multiplied by the heat unit factor: column 23
// is a leak volume, column 26 the heat lost with it.
TCellKind KindOf(int c)
{
    if (c <= 4)
        return TCellKind::Text;
    if (c == 5)
        return TCellKind::Plain;
    if (c == 6 || c == 7 || c == 13 || c == 14)
        return TCellKind::PlainPipe;
    if ((c >= 8 && c <= 10) || (c >= 21 && c <= 25))
        return TCellKind::Volume;
    return TCellKind::Heat;
}

// The diameter kinds of the setting Tables.IspDiam as the headers name them.
QString DiamKindName(int IspDiam)
{
    // The index is the setting's value, so the order is fixed. A value outside 0 to 2 gives an
    // empty name, and the header then reads just "Диаметр, мм ".
    static const char *const kNames[] = {"внутренний", "условный", "наружный"};
    return IspDiam >= 0 && IspDiam <= 2 ? QString::fromUtf8(kNames[IspDiam]) : QString();
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &text, bool checked)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Adds slot by slot, so stored sums such as sSumPot add up correctly along with their parts.
// Anything that must not be summed, like a diameter or a coefficient, is kept outside this array.
void AddTo(TSvPoteriForm::TSums &to, const TSvPoteriForm::TSums &from)
{
    for (size_t i = 0; i < to.size(); ++i)
        to[i] += from[i];
}

} // namespace

// Zeroing k matters for group rows, which accumulate their sections through AddTo. The id -1 marks
// a record without an affiliation until a pipe row sets its own.
void TSvPoteriForm::TPoteriNode::Init()
{
    CapN.clear();
    CapK.clear();
    kPrin.clear();
    kPrinId = -1;
    k.fill(0);
}

void TSvPoteriForm::TIst::Init()
{
    T.fill(0);
    Networks.clear();
}

// Without a Backend the form creates and owns one. A Backend that is passed in is only borrowed,
// so it has to outlive the form, which deletes itself on close.
TSvPoteriForm::TSvPoteriForm(QWidget *Owner, TTPSvBackend *Backend) : QWidget(Owner)
{
    if (!Backend)
        fOwnBackend = std::make_unique<TTPSvAppBackend>();
    fBackend = Backend ? Backend : fOwnBackend.get();
    setObjectName(QStringLiteral("SvPoteriForm"));
    setWindowTitle(QStringLiteral("Сводная таблица по тепловым потерям на трубопроводах"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(1100, 350);
    resize(1200, 560);

    auto *top = new QVBoxLayout(this);
    PotUchVST = new TTreeGrid(this);
    PotUchVST->setObjectName(QStringLiteral("PotUchVST"));
    // The tree's own header sorting is off because header clicks are handled by SortByColumn,
    // connected below.
    PotUchVST->HeaderSorting = false;
    PotUchVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    PotUchVST->setSelectionMode(QAbstractItemView::SingleSelection);
    PotUchVST->header()->setDefaultAlignment(Qt::AlignCenter);
    top->addWidget(PotUchVST, 1);

    auto *bottom = new QHBoxLayout;
    RefreshBtn = Button(this, "RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = new QToolButton(this);
    ShowSelBtn->setObjectName(QStringLiteral("ShowSelBtn"));
    ShowSelBtn->setCheckable(true);
    ShowSelBtn->setText(QStringLiteral("Выделенные"));
    ShowSelBtn->setToolTip(QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    ShowBtn = Button(this, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий участок "));

    auto *istoks = new QGroupBox(QStringLiteral("Источники"), this);
    istoks->setObjectName(QStringLiteral("IstoksRG"));
    auto *il = new QVBoxLayout(istoks);
    IstActiveRB = new QRadioButton(QStringLiteral("Активный"), istoks);
    IstDependsRB = new QRadioButton(QStringLiteral("Зависимые"), istoks);
    IstSelectRB = new QRadioButton(QStringLiteral("Выделенные"), istoks);
    IstActiveRB->setChecked(true);
    for (QRadioButton *r : {IstActiveRB, IstDependsRB, IstSelectRB})
        il->addWidget(r);

    auto *layings = new QGridLayout;
    KanalCBox = Check(this, "KanalCBox", QStringLiteral("Канальная"), true);
    VozdCBox = Check(this, "VozdCBox", QStringLiteral("Надземная"), true);
    ZemlyaCBox = Check(this, "ZemlyaCBox", QStringLiteral("Бесканальная"), true);
    PomCBox = Check(this, "PomCBox", QStringLiteral("В помещении"), true);
    PodCBox = Check(this, "PodCBox", QStringLiteral("В подвале"), true);
    NullsCBox = Check(this, "NullsCBox", QStringLiteral("Исключить нулевые"), false);
    NullsCBox->setToolTip(QStringLiteral("Исключить из списка участки с нулевыми потерями"));
    layings->addWidget(KanalCBox, 0, 0);
    layings->addWidget(VozdCBox, 1, 0);
    layings->addWidget(ZemlyaCBox, 2, 0);
    layings->addWidget(PomCBox, 0, 1);
    layings->addWidget(PodCBox, 1, 1);
    layings->addWidget(NullsCBox, 2, 1);

    auto *hours = new QHBoxLayout;
    KolChasovCB = Check(this, "KolChasovCB", QStringLiteral("С учетом кол. часов -"), false);
    KolChasovEdit = new QLineEdit(QStringLiteral("1"), this);
    KolChasovEdit->setObjectName(QStringLiteral("KolChasovEdit"));
    // The pattern admits digits only but also an empty field, and sets no upper limit. RefreshGrid
    // therefore still checks the conversion to int.
    KolChasovEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), KolChasovEdit));
    KolChasovEdit->setMaximumWidth(60);
    // The hours controls start hidden. RefreshGrid shows them once the loaded rows say that their
    // values do not yet include hours.
    KolChasovCB->setVisible(false);
    KolChasovEdit->setVisible(false);
    hours->addWidget(KolChasovCB);
    hours->addWidget(KolChasovEdit);
    layings->addLayout(hours, 3, 0, 1, 2);

    auto *prins = new QGroupBox(QStringLiteral("Фильтр по принадлежности"), this);
    prins->setObjectName(QStringLiteral("PrinFiltrGB"));
    auto *pl = new QGridLayout(prins);
    PrinCB = new QComboBox(prins);
    PrinCB->setObjectName(QStringLiteral("PrinCB"));
    AddPrinBtn = Button(prins, "AddPrinBtn", QStringLiteral("+"), QStringLiteral("Добавить выбранную в выпадающем списке принадлежность в фильтр"));
    DelPrinBtn = Button(prins, "DelPrinBtn", QStringLiteral("-"), QStringLiteral("Удалить выбранную принадлежность из фильтра"));
    PrinsListBox = new QListWidget(prins);
    PrinsListBox->setObjectName(QStringLiteral("PrinsListBox"));
    PrinsListBox->setMaximumHeight(70);
    pl->addWidget(PrinCB, 0, 0);
    pl->addWidget(AddPrinBtn, 0, 1);
    pl->addWidget(DelPrinBtn, 0, 2);
    pl->addWidget(PrinsListBox, 1, 0, 1, 3);

    ExcelBtn = Button(this, "ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = Button(this, "PrintBtn", QStringLiteral("Печать"), QStringLiteral("Распечатать данные из таблицы"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(RefreshBtn);
    buttons->addWidget(ShowSelBtn);
    buttons->addWidget(ShowBtn);
    bottom->addLayout(buttons);
    bottom->addWidget(istoks);
    bottom->addLayout(layings);
    bottom->addWidget(prins, 1);
    auto *out = new QVBoxLayout;
    out->addWidget(ExcelBtn);
    out->addWidget(PrintBtn);
    out->addStretch(1);
    bottom->addLayout(out);
    top->addLayout(bottom);

    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Развернуть все"), this, [this] {
        for (TTreeNode *n : PotUchVST->Nodes())
            PotUchVST->SetExpanded(n, true);
    });
    PopupMenu->addAction(QStringLiteral("Свернуть все"), this, [this] {
        for (TTreeNode *n : PotUchVST->Nodes())
            PotUchVST->SetExpanded(n, false);
    });
    PotUchVST->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PotUchVST, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(PotUchVST->viewport()->mapToGlobal(p)); });

    PotUchVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PotUchVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PotUchVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        const TPoteriNode *d = NodeData(n);
        s.Bold = d && d->NodeType == ntIst;
    };
    // Sorts by the stored values, not by the cell text, so 9 comes before 10 and dates follow the
    // calendar. Nodes without a record compare as equal. The unit conversion is left out, as one
    // common factor does not change the order.
    PotUchVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TPoteriNode *x = NodeData(a), *y = NodeData(b);
        if (!x || !y)
            return 0;
        switch (c) {
        case 0: return QString::compare(x->CapN, y->CapN, Qt::CaseSensitive);
        case 1: return QString::compare(x->CapK, y->CapK, Qt::CaseSensitive);
        case 2: return QString::compare(x->kPrin, y->kPrin, Qt::CaseSensitive);
        // Laying kinds sort by their code, not by the name the cell shows.
        case 3: return int(x->ProcType) - int(y->ProcType);
        case 4: return x->DateVvod < y->DateVvod ? -1 : y->DateVvod < x->DateVvod ? 1 : 0;
        default: break;
        }
        const double u = CellValue(*x, c), v = CellValue(*y, c);
        return u < v ? -1 : v < u ? 1 : 0;
    };
    connect(PotUchVST->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });

    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshGrid(); }); });
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { RefreshGrid(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(AddPrinBtn, &QPushButton::clicked, this, [this] { AddPrinBtnClick(); });
    connect(DelPrinBtn, &QPushButton::clicked, this, [this] { DelPrinBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });

    // The window flag turns the form into a top-level window even when it has an owner.
    // ExcelBtnClick later relies on isWindow() to tell this case from an embedded one.
    if (ParamSet.WindMonitors.Poteri != 0) {
        setWindowFlag(Qt::Window, true);
        CenterOnMonitor(this, ParamSet.WindMonitors.Poteri);
    }
    // The columns are set up before any data arrives, with the units as they stand at that moment.
    // The refresh calls this again with the real ones.
    SetHeaders();
    RunShowingErrors([this] { LoadNetworkTypes(); });
}

TSvPoteriForm::~TSvPoteriForm()
{
    // The grid reads the node data, which goes before the base class deletes the grid.
    delete PotUchVST;
}

// Runs on every show event, not just the first, so the organization list and the rows are read
// anew. Both calls share one guarded block: if FillPrins throws, the refresh is skipped.
void TSvPoteriForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (ParamSet.RasPoteri.TPNullRash)
        setWindowTitle(QStringLiteral("Сводная таблица по тепловым потерям на участках с учетом расходов"));
    KoefHour = 1;
    UsedChasi = false;
    RunShowingErrors([this] {
        FillPrins();
        RefreshGrid();
    });
}

// With an active network (id above 0) the list is narrowed to that one layer; with none, all
// layers are kept. RefreshGrid works from this list, so it fixes which layers can appear in the
// tree.
void TSvPoteriForm::LoadNetworkTypes()
{
    SvNetworkTypes.clear();
    const int active = fBackend->ActiveNetworkId();
    for (const TTPSvLayerRow &r : fBackend->NetWorkTypes())
        if (active <= 0 || r.Id == active) {
            TNetworkRec n;
            n.Id = r.Id;
            n.Base = r.IdBase;
            n.Cap = r.Caption;
            SvNetworkTypes.push_back(n);
        }
}

void TSvPoteriForm::FillPrins()
{
    // Clearing first keeps a repeated show from doubling the entries. The chosen filters live in
    // PrinsListBox, which is not touched here. The organization id travels as item data.
    PrinCB->clear();
    for (const TTPSvIstokRow &o : fBackend->Organizations())
        PrinCB->addItem(o.Caption, o.Id);
    if (PrinCB->count() > 0)
        PrinCB->setCurrentIndex(0);
}

void TSvPoteriForm::AddPrinBtnClick()
{
    AddPrinToFilter(PrinCB, PrinsListBox);
}

void TSvPoteriForm::DelPrinBtnClick()
{
    // Deleting a QListWidgetItem also takes it out of its list. With no current item the pointer
    // is null and the delete does nothing.
    delete PrinsListBox->currentItem();
}

// The record is owned by fNodes, and the returned pointer stays valid while the vector grows
// because each record is allocated separately. The tree and RefreshGrid's working lists hold such
// raw pointers, so they end with the next fNodes.clear().
TSvPoteriForm::TPoteriNode *TSvPoteriForm::NewNode(int Id, TNodeType Type, const QString &CapN)
{
    auto n = std::make_unique<TPoteriNode>();
    n->Init();
    n->Id = Id;
    n->NodeType = Type;
    n->CapN = CapN;
    fNodes.push_back(std::move(n));
    return fNodes.back().get();
}

const TSvPoteriForm::TPoteriNode *TSvPoteriForm::NodeData(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TPoteriNode>() : nullptr;
}

void TSvPoteriForm::RefreshGrid()
{
    // The order follows the laying code: a section with Prokladka 4 is checked against laying[3],
    // the basement box. Reordering this array would apply the filters to the wrong sections.
    const QCheckBox *laying[] = {KanalCBox, VozdCBox, ZemlyaCBox, PodCBox, PomCBox};
    // This test comes before anything is cleared, so the previous rows stay on screen when no
    // laying type is ticked.
    if (std::none_of(std::begin(laying), std::end(laying), [](const QCheckBox *c) { return c->isChecked(); })) {
        fBackend->ShowMessage(QStringLiteral("Не отмечен ни один из типов прокладки!"));
        return;
    }
    fBackend->ShowWait();
    const QSet<int> prins = PrinFilterIds(PrinsListBox);
    PotUchVST->BeginUpdate();
    // Ends the tree update and hides the wait window on every way out, including the exception
    // thrown for a bad hour count below. Without it a failed refresh would leave the tree frozen.
    struct TEnd
    {
        TSvPoteriForm *f;
        ~TEnd()
        {
            f->PotUchVST->EndUpdate();
            f->fBackend->HideWait();
        }
    } end{this};
    // The tree is emptied before the records, as its nodes point into fNodes and would otherwise
    // be left with dangling pointers.
    PotUchVST->Clear();
    fNodes.clear();
    DiamHeader = QStringLiteral("Диаметр, мм ") + DiamKindName(ParamSet.Tables.IspDiam);
    const QString unitName = EdIzmCaps(ParamSet.Tables.EdIzm);
    if (KolChasovCB->isChecked()) {
        bool ok = false;
        const int h = KolChasovEdit->text().toInt(&ok);
        // Reached for an empty field, and for a number beyond the int range such as 3000000000.
        // The tree has been cleared by now, so it stays empty after this error.
        if (!ok)
            throw ETextError(QStringLiteral("\"%1\" не является целым числом").arg(KolChasovEdit->text()));
        KoefHour = h;
        UtechIzm = QStringLiteral("м3");
        // With hours applied the figures are amounts, not rates, so the unit caption is cut to its
        // first four characters: "Гкал/ч" would become "Гкал".
        Izmerenie = unitName.left(4);
    } else {
        KoefHour = 1;
    }
    TSums overall{};

    SvIsts.clear();
    const TTPSvIstokRow active = fBackend->ActiveIstok();
    // Sources without a valid id are dropped, which leaves id 0 free for the closing total.
    // Repeats are not filtered out; the places table below copes with a source that is listed
    // twice.
    const auto addIst = [&](int id, const QString &cap) {
        if (id <= 0)
            return;
        TIst ist;
        ist.Init();
        ist.Id = id;
        ist.Cap = cap;
        SvIsts.push_back(ist);
    };
    if (IstSelectRB->isChecked()) {
        for (const TTPSvIstokRow &r : fBackend->SelectedIstoks())
            addIst(r.Id, r.Caption);
    } else {
        addIst(active.Id, active.Caption);
        if (IstDependsRB->isChecked() && active.Id > 0)
            for (const TTPSvIstokRow &r : fBackend->GetIstokChilds(active.Id))
                addIst(r.Id, r.Caption);
    }
    QVector<int> istIds;
    for (const TIst &ist : SvIsts)
        istIds.push_back(ist.Id);
    // The networks of all sources are fetched with one request per layer, then picked out per
    // source from this table, which saves a request for every source and layer pair.
    QHash<int, QHash<int, QVector<TTPSvNetRow>>> netRows;  // layer, source
    for (const TNetworkRec &type : SvNetworkTypes)
        netRows.insert(type.Id, fBackend->IstochnikiAll(istIds, type.Id));
    for (TIst &ist : SvIsts) {
        for (const TNetworkRec &type : SvNetworkTypes) {
            fBackend->ResetProgress();
            const QVector<TTPSvNetRow> rows = netRows.value(type.Id).value(ist.Id);
            fBackend->SetProgressMax(int(rows.size()));
            // Each returned row becomes a network entry of its own. A source without rows for a
            // layer gets no node for it.
            for (const TTPSvNetRow &r : rows) {
                TNetworkRec n;
                n.Id = type.Id;
                n.Cap = type.Cap;
                n.Tip = type.Base;
                n.IdTipSetei = r.TipSetei;
                n.BaseNazn = r.BaseNazn;
                n.KolChasov = r.KolChasov;
                ist.Networks.push_back(n);
            }
        }
    }
    // The sort has to come before the positions are recorded: netPlaces, srcData and places all
    // index SvIsts by position, and its order must not change after this. Equal captions keep the
    // order in which the sources were given.
    std::stable_sort(SvIsts.begin(), SvIsts.end(), [](const TIst &a, const TIst &b) { return QString::compare(a.Cap, b.Cap, Qt::CaseSensitive) < 0; });

    // Every source and its networks first; then each layer's sections go into their networks as
    // they arrive (the sources asked for in the grid's order), and the totals are summed in the
    // grid's order at the end.
    struct TNetPlace
    {
        // Data is the record that collects the sums, Node the parent for new pipe rows, and Pipes
        // the rows that passed the filters, kept for the final totals.
        TPoteriNode *Data;
        TTreeNode *Node;
        std::vector<const TPoteriNode *> Pipes;
    };
    std::vector<TPoteriNode *> srcData;
    std::vector<std::vector<TNetPlace>> netPlaces(size_t(SvIsts.size()));
    QHash<int, QVector<int>> places;  // a source's entries in SvIsts
    for (qsizetype i = 0; i < SvIsts.size(); ++i) {
        const TIst &ist = SvIsts[i];
        places[ist.Id].push_back(int(i));
        TPoteriNode *src = srcData.emplace_back(NewNode(ist.Id, ntIst, ist.Cap));
        TTreeNode *srcNode = PotUchVST->AddChild(nullptr, ist.Id, src);
        for (const TNetworkRec &net : ist.Networks) {
            TPoteriNode *netData = NewNode(net.Id, ntNet, net.Cap);
            netPlaces[size_t(i)].push_back({netData, PotUchVST->AddChild(srcNode, net.Id, netData), {}});
        }
    }
    const int potrTip = CaptionParamsFromParamSet().PotrTip;
    // The hours flag is the last row's in the grid's order (source, network, row).
    std::pair<int, qsizetype> lastRow{-1, -1};
    // Filters one section and, if it passes, adds its row and puts its figures into the network's
    // sums. A rejected section leaves no trace in either, so the totals match the visible rows.
    const auto addPipe = [&](const TTPSvUchRow &r, TNetPlace &place) {
        // A section counts as zero only when both its calculated losses and its normative losses
        // with coefficients sum to zero. A normative loss with a coefficient of 0 does not keep
        // it.
        const bool nonZero = r.TeploPoteriP + r.TeploPoteriO != 0
                             || r.KoefNormPoteriP * r.NormTeploPoteriP + r.KoefNormPoteriO * r.NormTeploPoteriO != 0;
        if (NullsCBox->isChecked() && !nonZero)
            return;
        // The range test must precede the array access. Sections with a laying code outside 1 to 5
        // are left out even when all boxes are ticked.
        if (r.Prokladka < 1 || r.Prokladka > 5 || !laying[r.Prokladka - 1]->isChecked())
            return;
        // An empty filter lets everything through. Once it has entries, sections without an
        // affiliation are dropped too.
        if (!prins.isEmpty() && !(r.Prin > 0 && prins.contains(r.Prin)))
            return;
        // Multiplies the hourly heat and leak values below; lengths and volumes are left alone.
        // With 24 entered and a row value of 1, a loss of 0.5 becomes 12. Without the hours box
        // KoefHour is 1 and the row's own hours apply.
        const double H = double(KoefHour) * r.KolChasov;
        TPoteriNode *p = NewNode(r.Id, ntPipe, UchEndCaption(r.NU, potrTip));
        p->ProcType = quint8(r.Prokladka);
        p->CapK = UchEndCaption(r.KU, potrTip);
        p->DateVvod = r.DataVvoda;
        // One length stands for the section, so supply and return are not added together. The
        // return length is used when its whole metres exceed those of the supply: 120 against 100
        // gives 120.
        p->k[sDlina] = int(r.DlinaP) < int(r.DlinaO) ? r.DlinaO : r.DlinaP;
        p->kPrin = r.PrinCap;
        p->kPrinId = r.Prin;
        p->kDiamP = r.UDiamP;
        p->kDiamO = r.UDiamO;
        // Radii in metres from diameters in millimetres: 200 mm gives 0.1 m, and over 100 m of
        // pipe a volume of about 3.14 m3.
        const double rp = r.DiamP / 2 / 1000, ro = r.DiamO / 2 / 1000;
        p->k[sVolP] = std::numbers::pi * rp * rp * r.DlinaP;
        p->k[sVolO] = std::numbers::pi * ro * ro * r.DlinaO;
        p->k[sNormPotP] = r.NormTeploPoteriP * H;
        p->k[sNormPotO] = r.NormTeploPoteriO * H;
        p->k[sPRas] = r.TeploPoteriP * H;
        p->k[sORas] = r.TeploPoteriO * H;
        p->k[sSumPot] = p->k[sPRas] + p->k[sORas];
        p->k[sUtechP] = r.NormUtechP * H;
        p->k[sUtechO] = r.NormUtechO * H;
        p->k[sPotUtechP] = r.NormUtechTP * H;
        p->k[sPotUtechO] = r.NormUtechTO * H;
        p->kKoefP = r.KoefNormPoteriP;
        p->kKoefO = r.KoefNormPoteriO;
        // The coefficient is applied per section, before summing. Group rows then hold the sum of
        // the products, which could not be rebuilt from the summed losses because the coefficient
        // differs between sections.
        p->k[sPWKoef] = r.NormTeploPoteriP * r.KoefNormPoteriP * H;
        p->k[sOWKoef] = r.NormTeploPoteriO * r.KoefNormPoteriO * H;
        p->k[sSumWKOef] = p->k[sPWKoef] + p->k[sOWKoef];
        p->k[sSysVol] = r.SysVolume;
        p->k[sSysUtech] = r.SysUtech * H;
        p->k[sSysPotUtech] = r.SysUtechT * H;
        PotUchVST->AddChild(place.Node, r.Id, p);
        AddTo(place.Data->k, p->k);
        place.Pipes.push_back(p);
    };
    // Sections are requested once per layer for all the sources that have it. A layer that no
    // source uses is skipped without a request.
    for (const TNetworkRec &type : SvNetworkTypes) {
        QVector<int> ids;
        for (const TIst &ist : SvIsts)
            if (std::any_of(ist.Networks.begin(), ist.Networks.end(), [&](const TNetworkRec &n) { return n.Id == type.Id; }))
                ids.push_back(ist.Id);
        if (ids.isEmpty())
            continue;
        fBackend->UchProkladkaEach(type.Id, ids, [&](int idIstok, const TTPSvUchRow &r) {
            // The selection on the scheme is tested first, so unselected pipes affect neither the
            // totals nor the hours flag below.
            if (ShowSelBtn->isChecked() && !fBackend->IsPipeSelected(r.Id))
                return;
            const auto at = places.constFind(idIstok);
            if (at == places.constEnd())
                return;
            for (int i : *at) {
                const QVector<TNetworkRec> &nets = SvIsts[i].Networks;
                for (qsizetype k = 0; k < nets.size(); ++k) {
                    if (nets[k].Id != type.Id)
                        continue;
                    // Rows may arrive in another order than the tree shows them, so the position
                    // decides. After a row of place (1, 0), one of (0, 2) is ignored, while a
                    // later one of (1, 0) replaces the flag. The test comes before addPipe, so
                    // rows its filters reject count as well. With no rows at all the flag keeps
                    // its former value.
                    if (std::pair{i, k} >= lastRow) {
                        lastRow = {i, k};
                        UsedChasi = r.UsedChasi;
                    }
                    addPipe(r, netPlaces[size_t(i)][size_t(k)]);
                }
            }
        });
    }
    // Network rows were summed as their sections arrived; source and overall sums wait until here,
    // because floating-point results depend on the order of addition and a fixed order keeps them
    // independent of arrival.
    for (qsizetype i = 0; i < SvIsts.size(); ++i) {
        TIst &ist = SvIsts[i];
        for (qsizetype k = 0; k < ist.Networks.size(); ++k)
            for (const TPoteriNode *p : netPlaces[size_t(i)][size_t(k)].Pipes) {
                AddTo(ist.T, p->k);
                AddTo(ist.Networks[k].T, p->k);
            }
        srcData[size_t(i)]->k = ist.T;
        AddTo(overall, ist.T);
    }
    // The overall total: a zero record but for its caption and sums.
    TPoteriNode *total = NewNode(0, ntIst, QStringLiteral("Итого"));
    // As an ntIst record the total is drawn bold and gets the shading of a source row in the
    // workbook. Its id 0 keeps it apart from real sources.
    total->kPrinId = 0;
    total->k = overall;
    PotUchVST->AddChild(nullptr, 0, total);

    // Needs the finished load, since UsedChasi comes from the rows. If the values already include
    // hours, the hours controls are hidden and the units are amounts; otherwise the controls
    // appear and the units stay per hour. With the box ticked, the units were already set at the
    // start.
    if (!KolChasovCB->isChecked()) {
        KolChasovCB->setVisible(!UsedChasi);
        KolChasovEdit->setVisible(!UsedChasi);
        KoefHour = 1;
        UtechIzm = UsedChasi ? QStringLiteral("м3") : QStringLiteral("м3/ч");
        Izmerenie = UsedChasi ? unitName.left(4) : unitName;
    }
    // Comes last because the captions contain the units and the diameter kind settled above.
    SetHeaders();
}

void TSvPoteriForm::SetHeaders()
{
    const QString u = Izmerenie.isEmpty() ? QString() : QStringLiteral(", ") + Izmerenie;
    // DiamHeader is first filled by RefreshGrid, so the call from the constructor builds the same
    // text here.
    const QString diam = DiamHeader.isEmpty() ? QStringLiteral("Диаметр, мм ") + DiamKindName(ParamSet.Tables.IspDiam) : DiamHeader;
    const QString p = QStringLiteral("под."), o = QStringLiteral("обр.");
    const auto two = [](const QString &group, const QString &sub) { return group + QLatin1Char('\n') + sub; };
    const QString norm = QStringLiteral("Нормативные т/потери") + u, withK = QStringLiteral("Норм. т/потери с учетом коэф.") + u;
    const QString ras = QStringLiteral("Расчет. т/потери") + u, koef = QStringLiteral("Коэф. норм. т/потерь");
    const QString leak = QStringLiteral("Нормативные утечки, ") + UtechIzm, leakHeat = QStringLiteral("Потери тепла с норм. утечкой") + u;
    const QString vol = QStringLiteral("Объем, м3");
    // The position in this list is the column number used by CellValue and KindOf. These 23
    // captions, the three and five added in the loops and the final one make up the 32 that the
    // column loop reads by index.
    QStringList captions{two(QStringLiteral("Наименование узлов"), QStringLiteral("Начальный")),
                               two(QStringLiteral("Наименование узлов"), QStringLiteral("Конечный ")),
                               QStringLiteral("Принад- лежность"),
                               QStringLiteral("Способ прокладки"),
                               QStringLiteral("Дата ввода"),
                               QStringLiteral("Длина, м"),
                               two(diam, p),
                               two(diam, o),
                               two(vol, QStringLiteral("п+о")),
                               two(vol, QStringLiteral("ВС")),
                               two(vol, QStringLiteral("п+о+ВС")),
                               two(norm, p),
                               two(norm, o),
                               two(koef, p),
                               two(koef, o),
                               two(withK, p),
                               two(withK, o),
                               QStringLiteral("Суммар. норм. т/потери с учетом коэф.") + u,
                               two(ras, p),
                               two(ras, o),
                               QStringLiteral("Суммар. расч. т/потери") + u,
                               two(leak, p),
                               two(leak, o)};
    for (const QString &sub : {QStringLiteral("п+о"), QStringLiteral("ВС"), QStringLiteral("п+о+ВС")})
        captions << two(leak, sub);
    for (const QString &sub : {p, o, QStringLiteral("п+о"), QStringLiteral("ВС"), QStringLiteral("п+о+ВС")})
        captions << two(leakHeat, sub);
    captions << QStringLiteral("Суммарные норм. т/потери") + u;
    QVector<TGridColumn> columns;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int c = 0; c < kColumns; ++c)
        columns.push_back({captions[c], kWidths[c], TGridColumnType::Text, c >= 4 ? right : Qt::AlignLeft | Qt::AlignVCenter});
    PotUchVST->SetColumns(columns);
}

// Gives the number behind columns 5 to 31 in the stored units, without conversion or rounding, for
// both display and sorting. Combined columns are worked out from the sums, so the same formulas
// hold for a pipe and for a total. Text columns give 0.
double TSvPoteriForm::CellValue(const TPoteriNode &d, int Column)
{
    const TSums &k = d.k;
    switch (Column) {
    case 5: return k[sDlina];
    case 6: return d.kDiamP;
    case 7: return d.kDiamO;
    case 8: return k[sVolP] + k[sVolO];
    case 9: return k[sSysVol];
    case 10: return k[sVolP] + k[sVolO] + k[sSysVol];
    case 11: return k[sNormPotP];
    case 12: return k[sNormPotO];
    case 13: return d.kKoefP;
    case 14: return d.kKoefO;
    case 15: return k[sPWKoef];
    case 16: return k[sOWKoef];
    case 17: return k[sSumWKOef];
    case 18: return k[sPRas];
    case 19: return k[sORas];
    case 20: return k[sSumPot];
    case 21: return k[sUtechP];
    case 22: return k[sUtechO];
    case 23: return k[sUtechP] + k[sUtechO];
    case 24: return k[sSysUtech];
    case 25: return k[sUtechP] + k[sUtechO] + k[sSysUtech];
    case 26: return k[sPotUtechP];
    case 27: return k[sPotUtechO];
    case 28: return k[sPotUtechP] + k[sPotUtechO];
    case 29: return k[sSysPotUtech];
    case 30: return k[sPotUtechP] + k[sPotUtechO] + k[sSysPotUtech];
    // The normative total is the pipe loss with coefficients plus the heat lost with leaks: 10 for
    // the pipes, 1 and 0.8 for supply and return and 0.2 for the column headed ВС give 12.
    case 31: return k[sSumWKOef] + k[sPotUtechP] + k[sPotUtechO] + k[sSysPotUtech];
    default: return 0;
    }
}

// Columns 1 to 4 describe a single section and stay blank on group rows. The result also feeds the
// hints and the workbook, so a formatting change here shows up there as well.
QString TSvPoteriForm::CellText(TTreeNode *Node, int Column) const
{
    const TPoteriNode *d = NodeData(Node);
    if (!d || Column < 0 || Column >= kColumns)
        return QString();
    const bool pipe = d->NodeType == ntPipe;
    switch (Column) {
    case 0: return d->CapN;
    case 1: return pipe ? d->CapK : QString();
    case 2: return pipe ? d->kPrin : QString();
    case 3: return pipe ? ProkladkaNames(d->ProcType) : QString();
    case 4: return pipe && d->DateVvod.isValid() ? d->DateVvod.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    default: break;
    }
    const double v = CellValue(*d, Column);
    switch (KindOf(Column)) {
    case TCellKind::PlainPipe:
        if (!pipe)
            return QString();
        [[fallthrough]];
    case TCellKind::Plain: return FloatToLocaleStr(v);
    case TCellKind::Volume: return FixedWithSeparator(v, ParamSet.Tables.ZObem);
    // The unit factor is applied only at this point; stored sums and sorting stay in the original
    // unit.
    case TCellKind::Heat: return FixedWithSeparator(v * EdIzmKoefs(ParamSet.Tables.EdIzm), ParamSet.Tables.ZTeplPoteri);
    case TCellKind::Text: break;
    }
    return QString();
}

void TSvPoteriForm::SortByColumn(int Column)
{
    // The direction flips with each click, whichever column is clicked, and is remembered between
    // clicks.
    fSortOrder = fSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    PotUchVST->SortTree(Column, fSortOrder);
}

void TSvPoteriForm::ShowBtnClick()
{
    const TPoteriNode *d = NodeData(PotUchVST->FocusedNode());
    if (!d || d->NodeType != ntPipe)
        return;
    // Ids below 1 belong to virtual pipes that have no object on the scheme, so the user gets a
    // message instead of a jump. If no scheme window is active, nothing happens.
    if (d->Id < 1) {
        fBackend->ShowMessage(QStringLiteral("Данный трубопровод является виртуальным!"));
        return;
    }
    if (TSchemFormBase *schem = ActiveSchemForm())
        schem->ShowObject(d->Id, obTruba);
}

QString TSvPoteriForm::A1Text() const
{
    if (IstSelectRB->isChecked())
        return QStringLiteral("Выделенные источники");
    const QString cap = fBackend->ActiveIstok().Caption;
    return IstDependsRB->isChecked() ? QStringLiteral("Связанные источники от: ") + cap : cap;
}

// One-line counterparts of the two-line grid captions, for the workbook's single header row. The
// order must match the grid columns, because FillWorkbook writes the cells by the same index.
// Units and diameter kind are those of the latest refresh.
QStringList TSvPoteriForm::ExportHeaders() const
{
    const QString &u = Izmerenie, &l = UtechIzm;
    return {QStringLiteral("Начальный узел"),
            QStringLiteral("Конечный узел"),
            QStringLiteral("Принадлежность"),
            QStringLiteral("Способ прокладки"),
            QStringLiteral("Дата ввода"),
            QStringLiteral("Длина, м"),
            DiamHeader + QStringLiteral(" (под.)"),
            DiamHeader + QStringLiteral(" (обр.)"),
            QStringLiteral("Объем под.+обр., м3"),
            QStringLiteral("Объем ВС, м3"),
            QStringLiteral("Объем под.+обр.+ВС, м3"),
            QStringLiteral("Нормативные т/потери в под., ") + u,
            QStringLiteral("Нормативные т/потери в обр., ") + u,
            QStringLiteral("Коэф. норм. т/потерь в под."),
            QStringLiteral("Коэф. норм. т/потерь в обр."),
            QStringLiteral("Норм. т/потери с учетом коэф. в под.,") + u,
            QStringLiteral("Норм. т/потери с учетом коэф. в обр., ") + u,
            QStringLiteral("Суммарные норм. т/потери в трубопроводах с учетом коэф., ") + u,
            QStringLiteral("Расчетные т/потери в под., ") + u,
            QStringLiteral("Расчетные т/потери в обр., ") + u,
            QStringLiteral("Суммарные расчетные т/потери, ") + u,
            QStringLiteral("Нормативные утечки в под., ") + l,
            QStringLiteral("Нормативные утечки в обр., ") + l,
            QStringLiteral("Нормативные утечки в под.+обр., ") + l,
            QStringLiteral("Нормативные утечки в ВС, ") + l,
            QStringLiteral("Нормативные утечки в под.+обр.+ВС, ") + l,
            QStringLiteral("Потери тепла с норм. утечкой, в под.") + u,
            QStringLiteral("Потери тепла с норм. утечкой, в обр. ") + u,
            QStringLiteral("Потери тепла с норм. утечкой, в под.+обр. ") + u,
            QStringLiteral("Потери тепла с норм. утечкой, в ВС ") + u,
            QStringLiteral("Потери тепла с норм. утечкой, в под.+обр.+ВС ") + u,
            QStringLiteral("Суммарные норм. т/потери, ") + u};
}

// Writes the source line, the hour count, the headers and, from row index 3, the nodes in tree
// order. Cell calls take the column first: (0, 1) is the second row of the first column. Values
// come from CellText, so the sheet has the grid's units and rounding.
void TSvPoteriForm::FillWorkbook(TWorkbook &Book) const
{
    Book.SetText(0, 0, A1Text());
    Book.SetText(0, 1, QStringLiteral("Количество часов: ") + QString::number(KoefHour));
    Book.SetRowBold(1, true);
    const QStringList headers = ExportHeaders();
    for (int c = 0; c < headers.size(); ++c)
        Book.SetText(c, 2, headers[c]);
    Book.SetRowWrap(2, true);
    int row = 3;
    for (TTreeNode *n : PotUchVST->Nodes()) {
        const TPoteriNode *d = NodeData(n);
        for (int c = 0; c < kColumns; ++c) {
            // The first five columns are written as text, so a node name made of digits is kept as
            // a name. The others go through the helper for cell values.
            if (c <= 4)
                Book.SetText(c, row, CellText(n, c));
            else
                SetExcelCellValue(Book, c, row, CellText(n, c));
        }
        if (d && d->NodeType == ntIst) {
            Book.SetRowFill(row, kExcelGroupShade);
            Book.SetRowBold(row, true);
        } else if (d && d->NodeType == ntNet) {
            Book.SetRowItalic(row, true);
        }
        ++row;
    }
    for (int c : {1, 2, 3, 4, 0})
        Book.FitColumn(c);
}

void TSvPoteriForm::ExcelBtnClick()
{
    const bool mdi = !isWindow();
    // An embedded form is minimized through its parent, a top-level one by itself. The same widget
    // is restored at the end, also when the file dialog was cancelled and nothing was saved.
    QWidget *shown = mdi && parentWidget() ? parentWidget() : this;
    shown->showMinimized();
    QString name = AskExcelFileName(this, QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (!name.isEmpty()) {
        TWorkbook book;
        FillWorkbook(book);
        SaveWorkbookShowingErrors(book, name);
    }
    shown->showNormal();
}

void TSvPoteriForm::PrintBtnClick()
{
    // A completed refresh leaves at least the closing total, so no top rows means that no refresh
    // has got far enough to give printable data.
    if (PotUchVST->TopCount() == 0) {
        fBackend->ShowMessage(QStringLiteral("Отсутствуют данные для печати"));
        return;
    }
    SvPoteriReport(*this)->Preview();
}

// Registers a maker under the class name, so the window can be created by name without its header.
// It has to run before that name is looked up. The maker passes just the owner and leaves the
// backend to the constructor's default argument.
void InstallSvPoteri()
{
    MainHooks.WindowMakers.insert(QStringLiteral("TSvPoteriForm"), {[](QWidget *Owner) -> QWidget * { return new TSvPoteriForm(Owner); }, {}});
}
