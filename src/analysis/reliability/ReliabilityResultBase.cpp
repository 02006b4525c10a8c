/*
 * Fills a tree grid with reliability rows read from the server, one heading per source, and leaves
 * the row contents to the derived window. LoadData is the centre: the first show, the refresh
 * button and the "selected only" toggle all lead to it, and it calls ClearRows, AddSourceRow and
 * AddRows in that order. The rows pass through the shared dataset DM->cdsDop, which is closed
 * before each call and again at the end. Exceptions leave LoadData, so its callers here wrap it in
 * RunShowingErrors.
 */
#include "analysis/reliability/ReliabilityResultBase.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReliabilityResultBase::TReliabilityResultBase(QWidget *Owner, const QString &Name, const QString &Caption, int Mode)
    : QWidget(Owner), fMode(Mode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(Name);
    setWindowTitle(Caption);
    resize(1000, 560);
    fTop = new QVBoxLayout(this);
    Tree = new TTreeGrid(this);
    Tree->FirstSortOrder = Qt::DescendingOrder;
    Tree->SetSelectionColor(QColor(Qt::white));
    // OnGetText is looked up when the hint is asked for, not now, so a derived constructor can
    // still set it after this one has run.
    Tree->OnGetHint = [this](TTreeNode *n, int c) { return Tree->OnGetText ? Tree->OnGetText(n, c) : QString(); };
    Tree->OnFocusChanged = [this](TTreeNode *) { Tree->InvalidateNode(); };
    Tree->OnDblClick = [this](const TTreeHitInfo &) { ShowBtnClick(); };
    fTop->addWidget(Tree, 1);
    SearchFrame = new TSearchVSTFrame(this);
    SearchFrame->SetParTree(Tree);
    fTop->addWidget(SearchFrame);

    auto *box = new QGroupBox(QStringLiteral("Источники"), this);
    auto *bl = new QHBoxLayout(box);
    IstoksRG = new QButtonGroup(box);
    const QStringList items{QStringLiteral("Активный"), QStringLiteral("Зависимые"), QStringLiteral("Выделенные")};
    // The button ids 0, 1 and 2 follow the order of the captions and are passed as they are to
    // GetIstoks in LoadData, so reordering the captions would change which sources are read.
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items.at(i), box);
        IstoksRG->addButton(r, i);
        bl->addWidget(r);
    }
    IstoksRG->button(0)->setChecked(true);
    auto *row = new QHBoxLayout;
    row->addWidget(box);
    const auto button = [this, row](const QString &Text, const QString &Hint) {
        auto *b = new QPushButton(Text, this);
        b->setToolTip(Hint);
        row->addWidget(b);
        return b;
    };
    RefreshBtn = button(QStringLiteral("Обновить"), QStringLiteral("Обновить данные"));
    ShowSelBtn = button(QStringLiteral("Выделенные"), QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    ShowSelBtn->setCheckable(true);
    ShowBtn = button(QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    ExcelBtn = button(QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    row->addStretch();
    fTop->addLayout(row);
    StatusLabel = new QLabel(this);
    fTop->addWidget(StatusLabel);
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { LoadData(); }); });
    connect(ShowSelBtn, &QPushButton::toggled, this, [this] { RunShowingErrors([this] { LoadData(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });

    // With Res 0 the widget keeps the placement its owner gives it; otherwise it becomes a window
    // of its own on the chosen monitor, and stRes decides whether it stays on top.
    const TWindMonitors &m = ParamSet.WindMonitors;
    if (m.Res != 0) {
        setWindowFlag(Qt::Window, true);
        setWindowFlag(Qt::WindowStaysOnTopHint, m.stRes);
        CenterOnMonitor(this, m.Res);
    }
}

TReliabilityResultBase::~TReliabilityResultBase()
{
    // The grid reads the rows of the derived window, which go first.
    delete Tree;
}

void TReliabilityResultBase::AddOptions(QWidget *Options)
{
    // Index 2 follows the grid (0) and the search bar (1), which puts the options just above the
    // button row.
    fTop->insertWidget(2, Options);
}

// The first load waits for the show because it calls pure virtual methods, which the base
// constructor must not do. The flag is set before loading, so a failed load is not repeated by
// every later show; the user refreshes instead.
void TReliabilityResultBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!fShown) {
        fShown = true;
        RunShowingErrors([this] { LoadData(); });
    }
}

bool TReliabilityResultBase::OnlySelected() const
{
    return ShowSelBtn->isChecked();
}

bool TReliabilityResultBase::Selected(int Id, int Tip) const
{
    return ObjectsManadger->IsElemSelected(Id, Tip);
}

void TReliabilityResultBase::LoadData()
{
    TClientDataSet &ds = DM->cdsDop;
    fCount = 0;
    QVector<TTreeNode *> sources;
    // Runs on success and on failure alike: it pairs the BeginUpdate below and reports what was
    // read so far. Sources are expanded here, once their children exist and the update is over.
    const auto finish = [&] {
        ds.Close();
        Tree->EndUpdate();
        for (TTreeNode *n : sources)
            Tree->SetExpanded(n, true);
        StatusLabel->setText(QStringLiteral("Элементов: ") + QString::number(fCount));
    };
    TWaitScope wait;
    Tree->BeginUpdate();
    // The nodes go before the rows they refer to; the other order would leave the grid with nodes
    // pointing at freed rows.
    Tree->Clear();
    ClearRows();
    try {
        TObjectsManadger &om = *ObjectsManadger;
        int network = om.ActiveNetwork.Id;
        for (const TIstokRec &s : om.GetIstoks(IstoksRG->checkedId(), om.ActiveIstok)) {
            ds.Close();
            int istok = s.Id;
            QString a, b, c;
            DM->AppServer(QStringLiteral("Reliability"), {VarRef(network), VarRef(istok), VarRef(a), VarRef(b), VarRef(c), fMode});
            ds.Open();
            // A source without data gets no heading at all.
            if (ds.IsEmpty())
                continue;
            sources << AddSourceRow(s.Id, s.Cap);
            // Added source by source, so if the third source fails, the status line still shows
            // the rows of the first two.
            fCount += AddRows(ds, sources.last());
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Serves the button and the double click. A source heading, no focus or an id of 0 does nothing,
// and neither does the absence of an active schematic.
void TReliabilityResultBase::ShowBtnClick()
{
    int id = 0, type = 0;
    if (!FocusedElement(id, type) || id == 0)
        return;
    if (TSchemFormBase *f = ActiveSchemForm())
        f->ShowObject(id, type);
}

void TReliabilityResultBase::ExcelBtnClick()
{
    ExportVSTToExcel(Tree, fAutoSize, false, true);
}
