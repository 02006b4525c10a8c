/*
 * Shows the heat loss dialog: the user sets temperatures and filters, a TTPSvCalculator does the
 * computing, and its sources, networks and periods are laid out in a parameter page and a result
 * grid. Calculate copies the controls into the calculator, runs it, then fills the source tree and
 * the result grid from the calculator's lists. The tree finds its records again through numeric
 * node ids, while the grid reads items owned by fItems. CellText turns stored numbers into display
 * text for the grid and for the Excel export alike. The install function at the end hooks the
 * dialog to a main window action.
 */
#include "TeploRaschet.h"
#include "heatlosses/CalcTeploPoteri.h"
#include "heatlosses/FreeTeploPoteri.h"
#include "heatlosses/PrinFilter.h"
#include "heatlosses/SvPoteri.h"
#include "heatlosses/SvPeriodsPoteri.h"
#include "heatlosses/TempIstoks.h"
#include "heatlosses/PoteriForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "platform/WindowPlace.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

// The form deletes itself on close, and QPointer then turns null by itself, so test it before use.
// Opening a further form makes it point to the newest one.
QPointer<TTeploRaschetForm> TeploRaschetForm;

namespace {

// Captions of the 14 result rows under a network; row k uses index k - 1, so the order must match
// the switch in FillResultGrid. The last six, rows 9 to 14, end in a comma and a space because the
// heat unit is appended there.
const char *const kRowCaps[] = {"Режим работы, ч",
                                "Средняя температура грунта, °С",
                                "Средняя температура воздуха, °С",
                                "ПСВ на заполнение, м3",
                                "ПСВ на испытание, м3",
                                "ПСВ с норм. утечкой, м3",
                                "ПСВ на САРЗ, м3",
                                "ИТОГО потери сетевой воды, м3",
                                "Потери тепла на заполнение, ",
                                "Потери тепла на испытание, ",
                                "Потери тепла с норм. утечкой, ",
                                "Потери тепла при работе САРЗ, ",
                                "Потери тепла на участках, ",
                                "ИТОГО тепловые потери, "};

// A number as its shortest decimal text with the user's separator.
QString Shortest(double v)
{
    return FixDecimalSeparator(FloatToPointStr(v), false);
}

QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QRadioButton *Radio(QWidget *parent, const char *name, const QString &text)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// Adding the buttons to the layout makes the new group box their parent, whatever parent they were
// made with. Auto-exclusion works among siblings, so this is what lets each group keep its own
// choice. The list must not be empty, as its first button becomes the default.
QGroupBox *RadioGroup(QWidget *parent, const char *name, const QString &caption, const QVector<QRadioButton *> &items, bool row)
{
    auto *g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    QBoxLayout *l = row ? static_cast<QBoxLayout *>(new QHBoxLayout(g)) : new QVBoxLayout(g);
    for (QRadioButton *r : items)
        l->addWidget(r);
    items.first()->setChecked(true);
    return g;
}

} // namespace

// Builds all the controls in code, then connects them. The radio defaults are set before the
// toggled signals are connected, so IstoksRGClick does not run during construction.
TTeploRaschetForm::TTeploRaschetForm(QWidget *parent, TTPSvBackend *backend) : QDialog(parent)
{
    setObjectName(QStringLiteral("TeploRaschetForm"));
    setWindowTitle(QStringLiteral("Тепловые потери"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Closing destroys the form and with it the calculator, so results do not survive until the
    // next opening.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(700, 543);
    // Qt keeps a resize within the minimum size, so the width set here comes out as 700, not 684;
    // the height of 739 stands.
    resize(684, 739);
    // A backend passed in stays the caller's property. Without one the form makes its own and
    // holds it in fOwnBackend, since the calculator is given only a reference.
    if (!backend) {
        fOwnBackend = std::make_unique<TTPSvAppBackend>();
        backend = fOwnBackend.get();
    }
    TPCalculator = std::make_unique<TTPSvCalculator>(*backend);

    auto *top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(PageControl);

    // --- "Параметры" ---
    auto *params = new QWidget;
    auto *pv = new QVBoxLayout(params);
    auto *temps = new QFormLayout;
    TempZapSrEdit = new QLineEdit(params);
    TempZapSrEdit->setObjectName(QStringLiteral("TempZapSrEdit"));
    TempZapSrEdit->setAlignment(Qt::AlignRight);
    TempIspSrEdit = new QLineEdit(params);
    TempIspSrEdit->setObjectName(QStringLiteral("TempIspSrEdit"));
    TempIspSrEdit->setAlignment(Qt::AlignRight);
    temps->addRow(QStringLiteral("Температура теплоносителя при заполнении сетей, °С"), TempZapSrEdit);
    temps->addRow(QStringLiteral("Температура теплоносителя при испытании сетей, °С"), TempIspSrEdit);
    pv->addLayout(temps);

    auto *filters = new QGroupBox(QStringLiteral("Фильтры"), params);
    auto *fl = new QGridLayout(filters);
    PipesAllRB = Radio(filters, "PipesAllRB", QStringLiteral("Все"));
    PipesSelRB = Radio(filters, "PipesSelRB", QStringLiteral("Выделенные"));
    PotrAllRB = Radio(filters, "PotrAllRB", QStringLiteral("Все"));
    PotrSelRB = Radio(filters, "PotrSelRB", QStringLiteral("Выделенные"));
    IstActiveRB = Radio(filters, "IstActiveRB", QStringLiteral("Активный"));
    IstDependsRB = Radio(filters, "IstDependsRB", QStringLiteral("С зависимыми"));
    IstSelectRB = Radio(filters, "IstSelectRB", QStringLiteral("Выделенные"));
    fl->addWidget(RadioGroup(filters, "PipesFiltrRG", QStringLiteral("Трубопроводы в расчет"), {PipesAllRB, PipesSelRB}, false), 0, 0);
    fl->addWidget(RadioGroup(filters, "PotrFiltrRG", QStringLiteral("Потребители в расчет"), {PotrAllRB, PotrSelRB}, false), 0, 1);
    fl->addWidget(RadioGroup(filters, "IstoksRG", QStringLiteral("Источники в расчет"), {IstActiveRB, IstDependsRB, IstSelectRB}, true), 1, 0, 1, 2);
    auto *prins = new QGroupBox(QStringLiteral("Фильтр по принадлежности"), filters);
    auto *prl = new QGridLayout(prins);
    PrinCB = new QComboBox(prins);
    PrinCB->setObjectName(QStringLiteral("PrinCB"));
    AddPrinBtn = new QPushButton(QStringLiteral("+"), prins);
    AddPrinBtn->setObjectName(QStringLiteral("AddPrinBtn"));
    AddPrinBtn->setToolTip(QStringLiteral("Добавить выбранную в выпадающем списке принадлежность в фильтр"));
    DelPrinBtn = new QPushButton(QStringLiteral("-"), prins);
    DelPrinBtn->setObjectName(QStringLiteral("DelPrinBtn"));
    DelPrinBtn->setToolTip(QStringLiteral("Удалить выбранную принадлежность из фильтра"));
    PrinsListBox = new QListWidget(prins);
    PrinsListBox->setObjectName(QStringLiteral("PrinsListBox"));
    prl->addWidget(PrinCB, 0, 0);
    prl->addWidget(AddPrinBtn, 0, 1);
    prl->addWidget(DelPrinBtn, 0, 2);
    prl->addWidget(PrinsListBox, 1, 0, 1, 3);
    fl->addWidget(prins, 0, 2, 2, 1);
    pv->addWidget(filters);

    auto *sources = new QGroupBox(QStringLiteral("Источники"), params);
    auto *sl = new QGridLayout(sources);
    IstoksTV = new TTreeGrid(sources);
    IstoksTV->setObjectName(QStringLiteral("IstoksTV"));
    IstoksTV->SetColumns({{QString(), 220}});
    IstoksTV->setHeaderHidden(true);
    IstoksTV->HeaderSorting = false;
    RaschetBtn = new QPushButton(QStringLiteral("Расчет"), sources);
    RaschetBtn->setObjectName(QStringLiteral("RaschetBtn"));
    RaschetBtn->setToolTip(QStringLiteral("Произвести расчет тепловых потерь"));
    sl->addWidget(IstoksTV, 0, 0, 2, 1);
    sl->addWidget(RaschetBtn, 2, 0);
    auto *ist = new QGroupBox(QStringLiteral("Параметры источника"), sources);
    auto *il = new QFormLayout(ist);
    GrafikEdit = ReadOnlyEdit(ist, "GrafikEdit");
    InterLab = new QLabel(QStringLiteral("И"), ist);
    InterLab->setObjectName(QStringLiteral("InterLab"));
    InterLab->setToolTip(QStringLiteral("Данный температурный график отсутствует в справочнике. Значения вычислены методом линейной интерполяции"));
    InterLab->hide();
    auto *grafik = new QHBoxLayout;
    grafik->addWidget(GrafikEdit);
    grafik->addWidget(InterLab);
    il->addRow(QStringLiteral("Температурный график"), grafik);
    TipSeteiEdit = ReadOnlyEdit(ist, "TipSeteiEdit");
    il->addRow(QStringLiteral("Тип сетей"), TipSeteiEdit);
    KolChasovEdit = ReadOnlyEdit(ist, "KolChasovEdit");
    il->addRow(QStringLiteral("Кол-во часов работы системы"), KolChasovEdit);
    sl->addWidget(ist, 0, 1);
    auto *vols = new QWidget(sources);
    auto *vl = new QFormLayout(vols);
    VSummOtopEdit = ReadOnlyEdit(vols, "VSummOtopEdit");
    VSummNoOtopEdit = ReadOnlyEdit(vols, "VSummNoOtopEdit");
    vl->addRow(QStringLiteral("Суммарный (отоп), м3"), VSummOtopEdit);
    vl->addRow(QStringLiteral("Суммарный (неотоп), м3"), VSummNoOtopEdit);
    auto *sys = new QGroupBox(QStringLiteral("Объемы систем теплопотребления, м3"), vols);
    auto *sysl = new QFormLayout(sys);
    ZSOObemEdit = ReadOnlyEdit(sys, "ZSOObemEdit");
    NVObemEdit = ReadOnlyEdit(sys, "NVObemEdit");
    VVObemEdit = ReadOnlyEdit(sys, "VVObemEdit");
    ItogObemEdit = ReadOnlyEdit(sys, "ItogObemEdit");
    sysl->addRow(QStringLiteral("ЗСО"), ZSOObemEdit);
    sysl->addRow(QStringLiteral("Вент НВ"), NVObemEdit);
    sysl->addRow(QStringLiteral("Вент ВВ"), VVObemEdit);
    sysl->addRow(QStringLiteral("Итог"), ItogObemEdit);
    vl->addRow(sys);
    auto *uch = new QGroupBox(QStringLiteral("Объем участков трубопроводов, м3"), vols);
    auto *ul = new QFormLayout(uch);
    ObUchLEdit = ReadOnlyEdit(uch, "ObUchLEdit");
    ObUchGEdit = ReadOnlyEdit(uch, "ObUchGEdit");
    ul->addRow(QStringLiteral("Отоп."), ObUchLEdit);
    ul->addRow(QStringLiteral("Год."), ObUchGEdit);
    vl->addRow(uch);
    sl->addWidget(vols, 1, 1, 2, 1);
    auto *tg = new QGroupBox(QStringLiteral("Температуры теплоносителя, воздуха и грунта"), sources);
    auto *tl = new QGridLayout(tg);
    TPEdit = ReadOnlyEdit(tg, "TPEdit");
    TOEdit = ReadOnlyEdit(tg, "TOEdit");
    SrOtopTPEdit = ReadOnlyEdit(tg, "SrOtopTPEdit");
    SrOtopTOEdit = ReadOnlyEdit(tg, "SrOtopTOEdit");
    TGruntaEdit = ReadOnlyEdit(tg, "TGruntaEdit");
    TVozduhaEdit = ReadOnlyEdit(tg, "TVozduhaEdit");
    TOtopGruntEdit = ReadOnlyEdit(tg, "TOtopGruntEdit");
    TOtopVozdEdit = ReadOnlyEdit(tg, "TOtopVozdEdit");
    // One grid line with a supply and a return edit: caption in column 0, the edits in columns 2
    // and 4.
    const auto pair = [&](int row, const QString &caption, QLineEdit *p, QLineEdit *o) {
        tl->addWidget(new QLabel(caption, tg), row, 0);
        tl->addWidget(new QLabel(QStringLiteral("под."), tg), row, 1);
        tl->addWidget(p, row, 2);
        tl->addWidget(new QLabel(QStringLiteral("обр."), tg), row, 3);
        tl->addWidget(o, row, 4);
    };
    pair(0, QStringLiteral("Среднегодовая температура теплоносителя, °С"), TPEdit, TOEdit);
    pair(1, QStringLiteral("Среднеотопительная температура теплоносителя, °С"), SrOtopTPEdit, SrOtopTOEdit);
    // A line with a single value; the caption spans columns 0 to 3 so that the edit lines up with
    // the return edits in column 4.
    const auto one = [&](int row, const QString &caption, QLineEdit *e) {
        tl->addWidget(new QLabel(caption, tg), row, 0, 1, 4);
        tl->addWidget(e, row, 4);
    };
    one(2, QStringLiteral("Среднегодовая температура грунта,  °С"), TGruntaEdit);
    one(3, QStringLiteral("Среднегодовая температура воздуха,  °С"), TVozduhaEdit);
    one(4, QStringLiteral("Среднеотопительная температура грунта,  °С"), TOtopGruntEdit);
    one(5, QStringLiteral("Среднеотопительная температура воздуха,  °С"), TOtopVozdEdit);
    sl->addWidget(tg, 3, 0, 1, 2);
    pv->addWidget(sources, 1);
    auto *info = new QGroupBox(QStringLiteral("Информация по расчету"), params);
    auto *infl = new QVBoxLayout(info);
    InfoMemo = new QPlainTextEdit(info);
    InfoMemo->setObjectName(QStringLiteral("InfoMemo"));
    InfoMemo->setReadOnly(true);
    InfoMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    infl->addWidget(InfoMemo);
    pv->addWidget(info);
    PageControl->addTab(params, QStringLiteral("Параметры"));

    // --- "Результаты" ---
    auto *results = new QWidget;
    auto *rv = new QVBoxLayout(results);
    PoteriVST = new TTreeGrid(results);
    PoteriVST->setObjectName(QStringLiteral("PoteriVST"));
    // Only the caption column exists before a calculation; FillResultGrid replaces the set with
    // one column per period added.
    PoteriVST->SetColumns({{QString(), 190}});
    PoteriVST->HeaderSorting = false;
    PoteriVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    rv->addWidget(PoteriVST, 1);
    auto *buttons = new QHBoxLayout;
    ExcelBtn = new QPushButton(QStringLiteral("Экспорт"), results);
    ExcelBtn->setObjectName(QStringLiteral("ExcelBtn"));
    ExcelBtn->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    buttons->addWidget(ExcelBtn);
    UchTableBtn = new QPushButton(QStringLiteral("Трубопроводы"), results);
    UchTableBtn->setObjectName(QStringLiteral("UchTableBtn"));
    UchTableBtn->setToolTip(QStringLiteral("Сводная таблица по тепловым потерям на участках"));
    buttons->addWidget(UchTableBtn);
    buttons->addStretch(1);
    rv->addLayout(buttons);
    PageControl->addTab(results, QStringLiteral("Результаты"));

    // The grid keeps no texts of its own: it asks CellText for them. The hint gives the same text,
    // which helps where a narrow column cuts it off.
    PoteriVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PoteriVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PoteriVST->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        // Type 0 covers the source rows and the grand total. Data is tested first because a node
        // may carry no item.
        s.Bold = n->Data && n->DataAs<TItemNode>()->aType == 0;
    };
    IstoksTV->OnGetText = [](TTreeNode *n, int c) { return n->Value(c).toString(); };
    IstoksTV->OnFocusChanged = [this](TTreeNode *) { IstoksTVChange(); };
    for (QRadioButton *r : {IstActiveRB, IstDependsRB, IstSelectRB})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                IstoksRGClick();
        });
    connect(AddPrinBtn, &QPushButton::clicked, this, [this] { AddPrinBtnClick(); });
    connect(DelPrinBtn, &QPushButton::clicked, this, [this] { DelPrinBtnClick(); });
    connect(RaschetBtn, &QPushButton::clicked, this, [this] { RaschetBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(UchTableBtn, &QPushButton::clicked, this, [this] { UchTableBtnClick(); });
    // The tree is still empty, so this call puts dashes into the parameter edits.
    IstoksTVChange();
    CenterOnMonitor(this, ParamSet.WindMonitors.Poteri);
}

TTeploRaschetForm::~TTeploRaschetForm()
{
    // The grids read the node data, which goes before the base class deletes the grids.
    delete PoteriVST;
    // Deleting a child widget also takes it off its parent's list, so the base class does not
    // delete the grids a second time.
    delete IstoksTV;
}

// Show events come again, for instance when ExcelBtnClick restores the minimized window. The flag
// limits FormShow to the first one; otherwise temperatures typed by the user would be overwritten
// by the settings. It is set before the call, so a failed load is not repeated at the next show.
void TTeploRaschetForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        RunShowingErrors([this] { FormShow(); });
    }
}

// Loads the starting values: the two temperatures from the settings and the list for the filter
// combo box from the server.
void TTeploRaschetForm::FormShow()
{
    if (ParamSet.RasPoteri.TPNullRash)
        setWindowTitle(QStringLiteral("Тепловые потери с учетом расходов"));
    TempZapSrEdit->setText(Shortest(ParamSet.TeploPoteri.TempZap));
    TempIspSrEdit->setText(Shortest(ParamSet.TeploPoteri.TempIsp));
    PrinCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    // The dataset belongs to DM, not to this form, so it is closed before the request and the
    // guard covers every way out, exceptions included.
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("Organiz"), {0, 1});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        PrinCB->addItem(ds.FieldByName("Cap").AsString(), ds.FieldByName("Id").AsInteger());
    if (PrinCB->count() > 0)
        PrinCB->setCurrentIndex(0);
}

// The choice of selected consumers is open only while the active source is calculated. In the
// other two modes it is reset to all as well as disabled, because Calculate reads PotrSelRB
// without looking at the source mode.
void TTeploRaschetForm::IstoksRGClick()
{
    const bool active = IstActiveRB->isChecked();
    PotrAllRB->setEnabled(active);
    PotrSelRB->setEnabled(active);
    if (!active)
        PotrAllRB->setChecked(true);
}

void TTeploRaschetForm::AddPrinBtnClick()
{
    AddPrinToFilter(PrinCB, PrinsListBox);
}

void TTeploRaschetForm::DelPrinBtnClick()
{
    // The destructor of a list item removes it from its list. With no current item the pointer is
    // null and delete does nothing.
    delete PrinsListBox->currentItem();
}

// Runs a calculation and logs its duration whether it succeeds or fails. After a failure the
// results page is not brought up, so the user stays by the log on the parameter page.
void TTeploRaschetForm::RaschetBtnClick()
{
    QElapsedTimer clock;
    clock.start();
    InfoMemo->clear();
    // Whole seconds by integer division: 2999 ms is logged as 2.
    const auto elapsed = [&] { InfoMemo->appendPlainText(QStringLiteral("Время выполнения расчета: %1 секунд").arg(clock.elapsed() / 1000)); };
    RunShowingErrors([&] {
        try {
            Calculate();
        } catch (...) {
            elapsed();
            // Rethrown so that the outer wrapper still gets the error after the time has been
            // logged.
            throw;
        }
        PageControl->setCurrentIndex(1);
        elapsed();
    });
}

// Moves the user's choices into the calculator, runs it and refreshes both views. An exception
// leaves before the views are refilled, so they keep the rows of the previous run.
void TTeploRaschetForm::Calculate()
{
    // At most four characters of the unit caption are kept. This must precede FillResultGrid,
    // which appends them to the heat rows.
    Izmerenie = EdIzmCaps(ParamSet.Tables.EdIzm).left(4);
    TTPSvCalculator &c = *TPCalculator;
    c.istoksFilter = IstDependsRB->isChecked() ? ifDepends : IstSelectRB->isChecked() ? ifSelect : ifActive;
    c.potrsFilter = PotrSelRB->isChecked() ? ptfSelect : ptfAll;
    c.pipesFilter = PipesSelRB->isChecked() ? ppfSelect : ppfAll;
    // The calculator is reused from run to run, so without clearing, the filter would also hold
    // the entries of earlier runs.
    c.Prins.clear();
    for (int i = 0; i < PrinsListBox->count(); ++i)
        c.AddPrin(PrinsListBox->item(i)->data(Qt::UserRole).toInt());
    for (QLineEdit *e : {TempZapSrEdit, TempIspSrEdit}) {
        // NaN is the fallback for text that cannot be parsed, so a bad entry fails the finite test
        // below and stops the run before Calc; zero as a fallback would pass for a real
        // temperature.
        const double t = StrToFloatAnySep(e->text(), std::nan(""));
        if (!std::isfinite(t))
            throw ETextError(QStringLiteral("\"%1\" не является числом").arg(e->text()));
        (e == TempZapSrEdit ? c.TempZap : c.TempIsp) = t;
    }
    QStringList lines;
    // The calculator gets a pointer to a local list, so it has to be reset on both the normal and
    // the failing path before this function ends. The lines gathered so far are shown in either
    // case.
    c.InfoLines = &lines;
    try {
        c.Calc();
    } catch (...) {
        c.InfoLines = nullptr;
        for (const QString &l : lines)
            InfoMemo->appendPlainText(l);
        throw;
    }
    c.InfoLines = nullptr;
    for (const QString &l : lines)
        InfoMemo->appendPlainText(l);
    FillIstoksTree();
    InfoMemo->appendPlainText(QStringLiteral("Вывод результатов расчета по всем источникам!"));
    FillResultGrid();
}

// Rebuilds the two-level tree of sources and their networks. Node ids encode positions in the
// calculator's lists, not database ids: source s gets s * 1000 and its network l gets s * 1000 + l
// + 1. The first network of source 2 is thus 2001. A source can have at most 999 networks before
// the ids run into those of the next one.
void TTeploRaschetForm::FillIstoksTree()
{
    IstoksTV->BeginUpdate();
    IstoksTV->Clear();
    const TTPSvCalculator &c = *TPCalculator;
    for (int s = 0; s < c.istoks.size(); ++s) {
        TTreeNode *n = IstoksTV->AddChild(nullptr, s * 1000);
        IstoksTV->SetValue(n, 0, c.istoks[s].Caption);
        for (int l = 0; l < c.istoks[s].Networks.size(); ++l) {
            TTreeNode *ln = IstoksTV->AddChild(n, s * 1000 + l + 1);
            IstoksTV->SetValue(ln, 0, c.NetData(c.istoks[s].Networks[l]).Cap);
        }
        IstoksTV->SetExpanded(n, true);
    }
    IstoksTV->EndUpdate();
    // The old nodes are gone, so the edits are brought in line with whatever has the focus now.
    IstoksTVChange();
}

// Every edit that IstoksTVChange fills must be listed here, or it would keep the previous
// network's value when the others turn to dashes.
QVector<QLineEdit *> TTeploRaschetForm::ParamEdits() const
{
    return {KolChasovEdit,  TipSeteiEdit, GrafikEdit,   SrOtopTPEdit, SrOtopTOEdit,  TOtopGruntEdit, TOtopVozdEdit,
            TPEdit,         TOEdit,       TGruntaEdit,  TVozduhaEdit, ZSOObemEdit,   NVObemEdit,     VVObemEdit,
            ItogObemEdit,   ObUchGEdit,   ObUchLEdit,   VSummOtopEdit, VSummNoOtopEdit};
}

// Shows the parameters of the focused network. A source row has no parent and gives dashes, as
// does an empty focus or a source index beyond the calculator's present list.
void TTeploRaschetForm::IstoksTVChange()
{
    TTreeNode *n = IstoksTV->FocusedNode();
    const TTPSvCalculator &c = *TPCalculator;
    if (!n || !n->Parent() || n->Id / 1000 >= c.istoks.size()) {
        for (QLineEdit *e : ParamEdits())
            e->setText(QStringLiteral("-"));
        InterLab->hide();
        return;
    }
    // Undoes the id encoding of FillIstoksTree: 3002 gives source 3 and, from 2 - 1, network index
    // 1.
    const TTPNetworkParams &net = c.istoks[n->Id / 1000].Networks.at(n->Id % 1000 - 1);
    KolChasovEdit->setText(QString::number(net.KolChasov));
    TipSeteiEdit->setText(c.NetData(net).Cap);
    GrafikEdit->setText(net.Grafik);
    InterLab->setVisible(net.TempRezhim.Inter);
    const auto f2 = [](QLineEdit *e, double v) { e->setText(FixedWithSeparator(v, 2)); };
    f2(SrOtopTPEdit, net.Tempers.TotP);
    f2(SrOtopTOEdit, net.Tempers.TotO);
    f2(TOtopGruntEdit, net.Tempers.TotG);
    f2(TOtopVozdEdit, net.Tempers.TotV);
    // The last record of both period lists stands for the whole year. Both must be non-empty
    // before last() may be called; otherwise the yearly temperatures show as zero.
    const bool hasYear = !net.Periods.isEmpty() && !c.periods.isEmpty();
    f2(TPEdit, hasYear ? net.Periods.last().tempP : 0);
    f2(TOEdit, hasYear ? net.Periods.last().tempO : 0);
    f2(TGruntaEdit, hasYear ? c.periods.last().TempGrunt : 0);
    f2(TVozduhaEdit, hasYear ? c.periods.last().TempVozd : 0);
    const int z = ParamSet.Tables.ZObem;
    const auto fv = [z](QLineEdit *e, double v) { e->setText(FixedWithSeparator(v, z)); };
    fv(ZSOObemEdit, net.Volume.VZ);
    fv(NVObemEdit, net.Volume.Vnv);
    fv(VVObemEdit, net.Volume.Vvv);
    fv(ItogObemEdit, net.Volume.Vs);
    fv(ObUchGEdit, net.Volume.Vug);
    fv(ObUchLEdit, net.Volume.Vul);
    fv(VSummOtopEdit, net.Volume.Votop);
    fv(VSummNoOtopEdit, net.Volume.Vnootop);
}

// Creates the data of one grid row, with a zero for each period including the yearly one. aType is
// 0 for a source or the grand total, 1 for a network and 2 for a value row. fItems owns the item,
// and the returned pointer stays good while the vector grows because each item has its own
// allocation; it ends when FillResultGrid clears the list.
TTeploRaschetForm::TItemNode *TTeploRaschetForm::NewItem(int Id, quint8 aType, const QString &Cap)
{
    auto item = std::make_unique<TItemNode>();
    item->Id = Id;
    item->aType = aType;
    item->Cap = Cap;
    item->Values = QVector<double>(TPCalculator->periods.size(), 0.0);
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

// Builds the result rows: source, network, then 14 value rows. Only row 14, the total heat loss,
// is carried upwards, so network, source and grand total rows hold heat and no water volumes.
void TTeploRaschetForm::FillResultGrid()
{
    TWaitScope wait;
    TTPSvCalculator &c = *TPCalculator;
    PoteriVST->BeginUpdate();
    // The nodes point into fItems, so they are removed before the items are destroyed.
    PoteriVST->Clear();
    fItems.clear();
    QVector<TGridColumn> columns{{QString(), 190}};
    for (const TTPPeriodRec &p : c.periods)
        columns.push_back({p.Cap, 65, TGridColumnType::Float, Qt::AlignRight | Qt::AlignVCenter});
    PoteriVST->SetColumns(columns);
    // L is the index of the yearly column. With twelve months and a year, n is 13 and L is 12;
    // with no periods L is -1 and the yearly step is skipped.
    const qsizetype n = c.periods.size(), L = n - 1;
    QVector<double> grand(n, 0.0);
    // The target must be at least as long as the source; all the vectors used here have n
    // elements.
    const auto add = [](QVector<double> &to, const QVector<double> &v) {
        for (qsizetype i = 0; i < v.size(); ++i)
            to[i] += v[i];
    };
    for (TTPIstItemRec &ist : c.istoks) {
        TItemNode *src = NewItem(ist.Id, 0, ist.Caption);
        TTreeNode *srcNode = PoteriVST->AddChild(nullptr, ist.Id, src);
        for (TTPNetworkParams &net : ist.Networks) {
            TItemNode *layer = NewItem(c.NetData(net).Id, 1, c.NetData(net).Cap);
            TTreeNode *layerNode = PoteriVST->AddChild(srcNode, layer->Id, layer);
            // For rows of type 2 the Id is this row number, and CellText picks the format by it.
            for (int k = 1; k <= 14; ++k) {
                QString cap = QString::fromUtf8(kRowCaps[k - 1]);
                if (k >= 9)
                    cap += Izmerenie;
                TItemNode *row = NewItem(k, 2, cap);
                // Stops short of the yearly column, which is worked out below. Periods for which
                // the network has no record stay zero.
                for (qsizetype i = 0; i + 1 < n && i < net.Periods.size(); ++i) {
                    const TTPPeriodRec &p = c.periods[i];
                    TTPNetwordPeriodRec &np = net.Periods[i];
                    double v = 0;
                    switch (k) {
                    // Rows 1 to 3 come from the period and are the same for every network; the
                    // later rows come from the network's own period record.
                    case 1: v = p.KolChasov; break;
                    case 2: v = p.TempGrunt; break;
                    case 3: v = p.TempVozd; break;
                    case 4: v = np.Gzap; break;
                    case 5: v = np.Gisp; break;
                    case 6: v = np.Gut; break;
                    case 7: v = np.GSARZ; break;
                    // The water total is the sum of rows 4 to 7.
                    case 8: v = np.GSARZ + np.Gut + np.Gisp + np.Gzap; break;
                    case 9: v = np.Qzap; break;
                    case 10: v = np.Qisp; break;
                    case 11: v = np.Qut; break;
                    case 12: v = np.QSARZ; break;
                    case 13: v = np.Quch; break;
                    case 14:
                        // The heat total is the sum of rows 9 to 13. A single NaN or infinity
                        // would spread into the network, source and grand totals, so such a sum
                        // counts as zero.
                        v = np.QSARZ + np.Qut + np.Quch + np.Qisp + np.Qzap;
                        if (!std::isfinite(v))
                            v = 0;
                        // Written back into the calculator's own record, which is why the loops
                        // take non-const references.
                        np.Summ = v;
                        layer->Values[i] += v;
                        break;
                    }
                    row->Values[i] = v;
                }
                if (L >= 0) {
                    // Hours and mean temperatures are taken from the yearly record, as adding up
                    // monthly means would give no mean. The other rows are summed: months of 10,
                    // 20 and 30 give 60.
                    if (k <= 3) {
                        const TTPPeriodRec &y = c.periods[L];
                        row->Values[L] = k == 1 ? y.KolChasov : k == 2 ? y.TempGrunt : y.TempVozd;
                    } else {
                        double sum = 0;
                        for (qsizetype i = 0; i < L; ++i)
                            sum += row->Values[i];
                        row->Values[L] = sum;
                        if (k == 14)
                            layer->Values[L] += sum;
                    }
                }
                PoteriVST->AddChild(layerNode, k, row);
            }
            // Done once the network's rows are finished. Networks with 5 and 7 in a month make 12
            // for the source, and the source is then added to the grand total in the same way.
            add(src->Values, layer->Values);
        }
        add(grand, src->Values);
    }
    // Type 0 gives the grand total the look of a source row; its id of -1 is a marker, not a
    // source.
    TItemNode *total = NewItem(-1, 0, QStringLiteral("Суммарный итог"));
    total->Values = grand;
    PoteriVST->AddChild(nullptr, -1, total);
    PoteriVST->EndUpdate();
}

// Values are stored unconverted, and the heat factor and decimals are applied on each call. Column
// 0 is the caption, so column 3 reads Values[2].
QString TTeploRaschetForm::CellText(TTreeNode *Node, int Column) const
{
    const TItemNode *d = Node ? Node->DataAs<TItemNode>() : nullptr;
    if (!d)
        return QString();
    if (Column == 0)
        return d->Cap;
    // A column without a matching value gives an empty cell instead of an index out of range.
    if (Column - 1 >= d->Values.size())
        return QString();
    const double v = d->Values[Column - 1];
    const double koef = EdIzmKoefs(ParamSet.Tables.EdIzm);
    if (d->aType == 2) {
        // Hours and temperatures return before the zero test below, since zero is a meaningful
        // reading for them; zero volumes and losses are left blank.
        if (d->Id == 1)
            return Shortest(v);
        if (d->Id <= 3)
            return FixedWithSeparator(v, 2);
        if (v == 0)
            return QString();
        // Rows 4 to 8 are volumes and are not scaled; rows 9 to 14 are heat and take the unit
        // factor.
        return d->Id <= 8 ? FixedWithSeparator(v, ParamSet.Tables.ZObem) : FixedWithSeparator(v * koef, ParamSet.Tables.ZTeplPoteri);
    }
    return v == 0 ? QString() : FixedWithSeparator(v * koef, ParamSet.Tables.ZTeplPoteri);
}

// Copies the grid into a sheet, captions in row 0 and data from row 1. Cells go through CellText,
// so the export has the same units, rounding and blanks as the screen.
void TTeploRaschetForm::FillWorkbook(TWorkbook &Book) const
{
    for (int c = 0; c < PoteriVST->ColumnCount(); ++c)
        Book.SetText(c, 0, PoteriVST->Column(c).Caption);
    Book.SetRowBold(0, true);
    Book.SetRowWrap(0, true);
    int row = 1;
    for (TTreeNode *n : PoteriVST->Nodes()) {
        const TItemNode *d = n->DataAs<TItemNode>();
        Book.SetText(0, row, d->Cap);
        for (int c = 1; c < PoteriVST->ColumnCount(); ++c)
            SetExcelCellValue(Book, c, row, CellText(n, c));
        if (d->aType == 0 || d->aType == 1)
            Book.SetRowFill(row, kExcelGroupShade);
        if (d->aType == 0)
            Book.SetRowBold(row, true);
        ++row;
    }
    // Comes last, when all the captions that decide the width are in place.
    Book.FitColumn(0);
}

// The form stays on top of other windows, so it is minimized while the file name is asked for and
// the book is saved. An empty name skips the saving, but the window is restored all the same.
void TTeploRaschetForm::ExcelBtnClick()
{
    showMinimized();
    QString name = AskExcelFileName(this, kExcelFilter);
    if (!name.isEmpty()) {
        TWorkbook book;
        FillWorkbook(book);
        SaveWorkbookShowingErrors(book, name);
    }
    showNormal();
}

void TTeploRaschetForm::UchTableBtnClick()
{
    auto *f = new TSvPeriodsPoteriForm(this);
    // The table form gets a borrowed pointer; this form remains the owner of the calculator. It is
    // set before Prepare is called.
    f->TPCalculator = TPCalculator.get();
    f->Prepare();
    f->show();
}

// Runs the install functions of the heat loss windows and registers the action that opens this
// dialog. Each trigger creates a new form, whose parent is the window active at that moment.
void InstallHeatLosses()
{
    InstallVirtualTeploPoteri();
    InstallTempsIsts();
    InstallNormPoteriBook();
    InstallSvPoteri();
    InstallCalcTeploPoteri();
    MainHooks.Actions.insert(QStringLiteral("acTeploPoteriRaschet"), [] {
        auto *f = new TTeploRaschetForm(QApplication::activeWindow());
        TeploRaschetForm = f;
        f->show();
    });
}
