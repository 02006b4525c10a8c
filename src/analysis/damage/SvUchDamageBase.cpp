/*
 * Lists the damages of pipeline sections in a grid, grouped under the sources that feed them, with
 * commands to edit, locate, print and export them. RefreshGrid asks the server once per source
 * through the shared dataset DM->cdsPotrSystem, adds a heading row and lets AddDamageRows read the
 * records below it. The row objects belong to fRows and the tree nodes merely point at them, so
 * the tree must be emptied before the rows are deleted. The filter controls take effect at the
 * next refresh, and fWater selects the columns, fields and object type.
 */
#include "analysis/damage/SvUchDamageBase.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/DamageCall.h"
#include "analysis/damage/DamagePages.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "print/TableReport.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Day zero of the serial dates used by TDateTime and OLE automation; 1 January 1900 is day 2.
const QDate kSvDamDayZero(1899, 12, 30);

// Each button's id is its position in Items, so checkedId() can be used directly as the filter
// value. Items must not be empty, because the first button is checked without a test.
QButtonGroup *SvDamRadioGroup(QWidget *Parent, QHBoxLayout *Into, const QString &Caption, const QStringList &Items)
{
    auto *box = new QGroupBox(Caption, Parent);
    auto *l = new QVBoxLayout(box);
    auto *g = new QButtonGroup(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto *r = new QRadioButton(Items.at(i), box);
        g->addButton(r, i);
        l->addWidget(r);
    }
    g->button(0)->setChecked(true);
    Into->addWidget(box);
    return g;
}

// The printed columns: the grid column (heating / water) of each, -1 where the kind lacks it.
struct TSvDamPrinted
{
    const char *Caption;
    int Heat, Water;
};
// The entries stand in print order, not in grid order. The indexes refer to the columns
// ApplyColumns takes from SvDamColumnCaptions, so a column inserted there shifts the numbers here.
// Water has no "Прокладка" column (7 for heating), which is why the air temperature is column 8
// for heating but 7 for water.
const TSvDamPrinted kSvDamPrinted[] = {
    {"Наименование узлов: начальный", 0, 0}, {"Наименование узлов: конечный", 1, 1}, {"Длина, м", 4, 4}, {"Прокладка", 7, -1},
    {"Темп. воз духа", 8, 7}, {"Характер нарушения", 9, 8}, {"Вид отключения", 12, 11}, {"Причина повреждения", 19, 18},
    {"Потр. 1 кат.", 13, 12}, {"Потр. 2 кат.", 14, 13}, {"Потр. 3 кат.", 15, 14}, {"Откл. жителей", 16, 15},
    {"Дата обнаружения", 2, 2}, {"Прод-ть работ, ч", 18, 17}, {"Оценка потерь (расч.)", 20, 19}, {"Оценка потерь (тек.)", 21, -1}};

} // namespace

TSvUchDamageBase::TSvUchDamageBase(QWidget *Owner, bool Water) : QWidget(Owner), fWater(Water)
{
    // Closing the window destroys it and its rows, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводная таблица по авариям на участках трубопроводов"));
    resize(1000, 560);
    auto *top = new QVBoxLayout(this);
    UchDamVST = new TTreeGrid(this);
    ApplyColumns();
    // Rows differ in height because RowHeight fits each one to its wrapped text.
    UchDamVST->setUniformRowHeights(false);
    UchDamVST->setWordWrap(true);
    UchDamVST->FirstSortOrder = Qt::DescendingOrder;
    UchDamVST->OnGetText = [this](TTreeNode *n, int c) {
        const TSvDamRow *r = RowOf(n);
        return r ? SvDamCellText(*r, c, fWater, ParamSet.Tables.ZTeplPoteri) : QString();
    };
    UchDamVST->OnGetHint = UchDamVST->OnGetText;
    UchDamVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        const TSvDamRow *r = RowOf(n);
        st.TextColor = Qt::black;
        st.Bold = r && r->isKont;
        // The focus colour takes precedence over the state colour, under which an open damage is
        // pink and a closed one white. It matches the selection colour set below.
        if (n == UchDamVST->FocusedNode())
            st.Background = QColor(159, 255, 215);
        else
            st.Background = !r || r->IsClosed ? QColor(Qt::white) : QColor(255, 193, 193);
    };
    UchDamVST->OnGetRowHeight = [this](TTreeNode *n) { return RowHeight(n); };
    UchDamVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TSvDamRow *x = RowOf(a), *y = RowOf(b);
        return x && y ? SvDamCompare(*x, *y, c, fWater) : 0;
    };
    UchDamVST->SetSelectionColor(QColor(159, 255, 215));
    // The cell style depends on which node has the focus, so moving the focus calls for a repaint.
    UchDamVST->OnFocusChanged = [this](TTreeNode *) { UchDamVST->InvalidateNode(); };
    top->addWidget(UchDamVST, 1);

    auto *filters = new QHBoxLayout;
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *pl = new QHBoxLayout(period);
    FirstDateCB = new QCheckBox(QStringLiteral("С"), period);
    FirstDateCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по начальной дате"));
    LastDateCB = new QCheckBox(QStringLiteral("По"), period);
    LastDateCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по конечной дате"));
    FDateTP = new QDateEdit(QDate::currentDate(), period);
    FDateTP->setToolTip(QStringLiteral("Начальная дата периода фильтрации"));
    LDateTP = new QDateEdit(QDate::currentDate(), period);
    LDateTP->setToolTip(QStringLiteral("Конечная дата периода фильтрации"));
    for (QDateEdit *d : {FDateTP, LDateTP}) {
        d->setCalendarPopup(true);
        // A date can be edited only while its check box is ticked; DateCBClick keeps the two in
        // step.
        d->setEnabled(false);
    }
    for (QWidget *w : {static_cast<QWidget *>(FirstDateCB), static_cast<QWidget *>(FDateTP), static_cast<QWidget *>(LastDateCB),
                       static_cast<QWidget *>(LDateTP)})
        pl->addWidget(w);
    filters->addWidget(period);
    IstoksRG = SvDamRadioGroup(this, filters, QStringLiteral("Источники"),
                               {QStringLiteral("активный"), QStringLiteral("питаемые"), QStringLiteral("выделенные")});
    // RefreshGrid sends the position in this list to the server: 0 for all, 1 for open, 2 for
    // finished. Reordering the captions would change what is filtered.
    IsClosedRG = SvDamRadioGroup(this, filters, QStringLiteral("Актуальность"),
                                 {QStringLiteral("все"), QStringLiteral("открытые"), QStringLiteral("завершенные")});
    filters->addStretch();
    top->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    RefreshBtn = DamageButton(this, QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = DamageButton(this, QStringLiteral("Выделенные"), QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    ShowSelBtn->setCheckable(true);
    ExcelBtn = DamageButton(this, QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    ShowBtn = DamageButton(this, QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий потребитель"));
    PrintBtn = DamageButton(this, QStringLiteral("Печать"), QStringLiteral("Распечатать данные"));
    PasportBtn = DamageButton(this, QStringLiteral("Паспорт"), QStringLiteral("Открыть паспортную форму аварии"));
    ShowOpenAreaBtn = DamageButton(this, QStringLiteral("Отключено"), QStringLiteral("Показать отключенные строения незавершенных аварий"));
    CheckCallStatusBtn = DamageButton(this, QStringLiteral("Проверить"), QStringLiteral("Проверить состояние оповещения у аварий"));
    CallOtchetBtn = DamageButton(this, QStringLiteral("Отчет"), QStringLiteral("Посмотреть отчет об оповещении выбранной аварии"));
    for (QPushButton *b : {RefreshBtn, ShowSelBtn, ExcelBtn, ShowBtn, PrintBtn, PasportBtn, ShowOpenAreaBtn, CheckCallStatusBtn, CallOtchetBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    // Notification is offered for heating only; AddDamageRows likewise reads CallStatus only for
    // heating.
    CheckCallStatusBtn->setVisible(!Water && ParamSet.Disp.NeedCall);
    CallOtchetBtn->setVisible(!Water && ParamSet.Disp.NeedCall);

    // The check box and the date of one bound share a handler that recomputes the bound. The grid
    // itself waits for the refresh button.
    connect(FirstDateCB, &QCheckBox::toggled, this, [this] { DateCBClick(0); });
    connect(LastDateCB, &QCheckBox::toggled, this, [this] { DateCBClick(1); });
    connect(FDateTP, &QDateEdit::dateChanged, this, [this] { DateCBClick(0); });
    connect(LDateTP, &QDateEdit::dateChanged, this, [this] { DateCBClick(1); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshGrid(); });
    // A checkable button changes its state before clicked is emitted, so the refresh already sees
    // the new state.
    connect(ShowSelBtn, &QPushButton::clicked, this, [this] { RefreshGrid(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(PasportBtn, &QPushButton::clicked, this, [this] { PasportBtnClick(); });
    connect(ShowOpenAreaBtn, &QPushButton::clicked, this, [this] { ShowOpenAreaBtnClick(); });
    connect(CheckCallStatusBtn, &QPushButton::clicked, this, [this] { CheckCallStatusBtnClick(); });
    connect(CallOtchetBtn, &QPushButton::clicked, this, [this] { CallOtchetBtnClick(); });
    if (ParamSet.WindMonitors.Otchetu != 0) {
        // The window flag makes the widget a top-level window although it has an owner, which it
        // must be before it can be centred on a monitor.
        setWindowFlags(windowFlags() | Qt::Window);
        CenterOnMonitor(this, ParamSet.WindMonitors.Otchetu);
    }
}

TSvUchDamageBase::~TSvUchDamageBase()
{
    // The grid reads the rows while it goes.
    delete UchDamVST;
    qDeleteAll(fRows);
}

const TSvDamRow *TSvUchDamageBase::RowOf(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TSvDamRow>() : nullptr;
}

const TSvDamRow *TSvUchDamageBase::FocusedDamage() const
{
    const TSvDamRow *r = RowOf(UchDamVST->FocusedNode());
    // A heading row carries the Id of its source, so without the isKont test a source's Id would
    // be taken for a damage's. Callers get null for headings, for rows without an Id and when
    // nothing is focused.
    return r && !r->isKont && r->Id != 0 ? r : nullptr;
}

// Recomputes one bound of the period: 0 is the start, 1 the end. The value is a count of days from
// kSvDamDayZero, so 1 January 2024 gives 45292 as a start and 45292.99999, one second before
// midnight, as an end. An unticked bound becomes 0.
void TSvUchDamageBase::DateCBClick(int Bound)
{
    QCheckBox *cb = Bound == 0 ? FirstDateCB : LastDateCB;
    QDateEdit *d = Bound == 0 ? FDateTP : LDateTP;
    d->setEnabled(cb->isChecked());
    // The upper bound takes in its whole day.
    PeriodDate[Bound] = cb->isChecked() ? double(kSvDamDayZero.daysTo(d->date())) + (Bound == 1 ? 0.99999 : 0) : 0;
}

void TSvUchDamageBase::ApplyColumns()
{
    QVector<TGridColumn> cols;
    // The captions are built from the same unit setting as the factor in AddDamageRows, so header
    // and values agree after a refresh.
    const QStringList caps = SvDamColumnCaptions(fWater, EdIzmCaps(ParamSet.Tables.EdIzm));
    for (int c = 0; c < caps.size(); ++c) {
        TGridColumn col;
        col.Caption = caps.at(c);
        // Widths are read before SetColumns replaces the columns, so a width the user dragged
        // survives a refresh. A column that did not exist yet gets 120.
        col.Width = c < UchDamVST->ColumnCount() ? UchDamVST->columnWidth(c) : 120;
        cols.push_back(col);
    }
    UchDamVST->SetColumns(cols);
}

int TSvUchDamageBase::RowHeight(TTreeNode *Node) const
{
    const QFontMetrics fm(UchDamVST->font());
    int h = fm.height();
    for (int c = 0; c < UchDamVST->ColumnCount(); ++c) {
        // The wrap width has a floor of 20: a column of 120 wraps at 112, one of 15 at 20. It has
        // to follow the width the grid really draws with, or the measured height no longer fits
        // the text.
        const int w = qMax(20, UchDamVST->columnWidth(c) - 8);
        // The rectangle is tall enough not to limit the text, so the result is the full wrapped
        // height. The tallest cell decides the row, with one line as the minimum.
        h = qMax(h, fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, UchDamVST->OnGetText(Node, c)).height());
    }
    return h + 10;
}

void TSvUchDamageBase::RefreshGrid()
{
    TWaitScope wait;
    UchDamVST->BeginUpdate();
    UchDamVST->Clear();
    // Repeated on each refresh so that a changed unit setting reaches the headers.
    ApplyColumns();
    // Safe only after Clear(), since until then the nodes still point at these rows.
    qDeleteAll(fRows);
    fRows.clear();
    TClientDataSet &ds = DM->cdsPotrSystem;
    // Shared by each way out, including the error path, so that BeginUpdate is matched by
    // EndUpdate and the dataset is closed. The nodes are expanded afterwards, which opens the
    // damages under their sources.
    const auto finish = [&] {
        ds.Close();
        UchDamVST->EndUpdate();
        for (TTreeNode *n : UchDamVST->Nodes())
            UchDamVST->SetExpanded(n, true);
    };
    try {
        if (!ObjectsManadger) {
            finish();
            return;
        }
        int network = ObjectsManadger->ActiveNetwork.Id;
        // The checked id selects the active source, the sources it feeds or the selected ones.
        const TIstsList sources = ObjectsManadger->GetIstoks(IstoksRG->checkedId(), ObjectsManadger->ActiveIstok);
        for (const TIstokRec &s : sources) {
            // The loop reuses one dataset, so the previous source's result is closed before the
            // next request.
            ds.Close();
            int istok = s.Id;
            DM->AppServer(QStringLiteral("UchDam"), {VarRef(network), VarRef(istok), IsClosedRG->checkedId(), PeriodDate[0], PeriodDate[1], QString(), 10});
            ds.Open();
            // A source without records gets no heading. The test precedes the selection filter in
            // AddDamageRows, so with "Выделенные" pressed a heading can stand without rows.
            if (ds.IsEmpty())
                continue;
            auto *src = new TSvDamRow;
            src->Id = s.Id;
            src->isKont = true;
            src->CapN = s.Cap;
            // The list takes over the row before the damages are read, so it is still freed later
            // if reading throws.
            fRows << src;
            AddDamageRows(UchDamVST->AddChild(nullptr, s.Id, src));
        }
    } catch (...) {
        // Rows loaded before the error stay visible, and the error goes on to the caller.
        finish();
        throw;
    }
    finish();
}

// Reads the records of the dataset RefreshGrid has just opened, so it depends on that call having
// been made for this very source.
void TSvUchDamageBase::AddDamageRows(TTreeNode *Source)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    const int pipeTip = fWater ? ObjectsManadger->GetObjsArray(obHVSTruba).TypeInd : 2;
    // Converts heating losses to the unit chosen in the settings; water losses are taken as
    // delivered.
    const double factor = fWater ? 1 : EdIzmKoefs(ParamSet.Tables.EdIzm);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const auto num = [&](const char *f) { return ds.FieldByName(f).AsFloat(); };
        const auto integer = [&](const char *f) { return ds.FieldByName(f).AsInteger(); };
        // A null code becomes -1 so that it stays distinct from a real code 0. Dates are treated
        // alike: null gives an invalid QDateTime.
        const auto code = [&](const char *f) { return ds.FieldByName(f).IsNull() ? -1 : ds.FieldByName(f).AsInteger(); };
        const auto text = [&](const char *f) { return ds.FieldByName(f).AsString(); };
        const auto date = [&](const char *f) { return ds.FieldByName(f).IsNull() ? QDateTime() : ds.FieldByName(f).AsDateTime(); };
        const int pipe = integer("IdUch");
        // The selection is known only to the client, so this filter works on records already
        // received. It comes before the allocation, so a skipped record leaves nothing to free.
        if (ShowSelBtn->isChecked() && !ObjectsManadger->IsElemSelected(pipe, pipeTip))
            continue;
        auto *r = new TSvDamRow;
        r->Id = integer("Id");
        r->IdUch = pipe;
        r->IdKontur = integer("IdKontur");
        GetNuselCaption(ds, r->CapN);
        GetKuselCaption(ds, r->CapK);
        r->DateB = date("Data");
        r->DateE = date("DateEnd");
        r->Dlina = num("Dlina");
        r->God = integer("God");
        r->RHours = num("HoursR");
        r->Temp = num("Temp");
        r->Harakter = code("Harakter");
        r->Vid = code("Vid");
        r->Sposob = code("Sposob");
        r->Potr1 = integer("Potr1");
        r->Potr2 = integer("Potr2");
        r->Potr3 = integer("Potr3");
        r->People = integer("People");
        r->Adres = text("Adres");
        r->Opisanie = text("Opisanie");
        r->Prichina = text("Prichina");
        r->Prim = text("Prim");
        r->FromPassport = integer("FromPassport") != 0;
        r->IsClosed = integer("IsClosed") != 0;
        // For water, Prokladka, PoteriT and CallStatus are not read and keep the initial values of
        // the row.
        if (fWater) {
            r->Diam = text("DiamP");
            r->PoteriR = num("PoteriR");
            r->Sliv = num("SlivP");
        } else {
            // Both diameters share one cell, supply first: 200 and 150 give "200/150".
            r->Diam = text("DiamP") + QLatin1Char('/') + text("DiamO");
            r->Prokladka = integer("Prokladka");
            r->PoteriR = num("PoteriR") * factor;
            r->PoteriT = num("PoteriT") * factor;
            // The drained volume depends on which line was damaged; a null PipeType is passed on
            // as -1.
            r->Sliv = SvDamSliv(code("PipeType"), num("SlivP"), num("SlivO"));
            r->CallStatus = integer("CallStatus");
        }
        // fRows owns the row; the node added next only refers to it.
        fRows << r;
        UchDamVST->AddChild(Source, r->Id, r);
    }
}

void TSvUchDamageBase::PasportBtnClick()
{
    const TSvDamRow *r = FocusedDamage();
    if (!r || !MainHooks.EditDamage)
        return;
    // The ids are copied out of the row. The refresh at the end deletes the object r points to, so
    // r must not be used after it.
    int idObject = CurrObjectId, pipe = r->IdUch, rec = r->Id;
    // One flag decides both the kind of record requested and what the editor is told, so the two
    // cannot disagree.
    const bool full = !r->FromPassport;
    DM->cdsPotrSystem.Close();
    DM->AppServer(QStringLiteral("UchDam"), {VarRef(idObject), VarRef(pipe), VarRef(rec), 0, 0, QString(), full ? 3 : 30});
    // The table is reloaded only when the editor returns true; otherwise the rows and the focus
    // are left alone.
    if (MainHooks.EditDamage(this, full, fWater ? 2 : 0, rec, pipe, QStringLiteral("Редактирование записи")))
        RefreshGrid();
}

void TSvUchDamageBase::ShowOpenAreaBtnClick()
{
    TIdsArr ids;
    // The ids come from the rows in the grid, so the filters of the last refresh decide what is
    // shown on the scheme. Headings are skipped because their Id names a source.
    for (TTreeNode *n : UchDamVST->Nodes())
        if (const TSvDamRow *r = RowOf(n); r && !r->isKont)
            ids << r->Id;
    if (!ids.isEmpty())
        ShowDamagesOnSchem(ids);
}

void TSvUchDamageBase::CheckCallStatusBtnClick()
{
    // The ids are collected before any update runs, so the loop below does not depend on the nodes
    // or rows staying alive.
    QVector<int> ids;
    for (TTreeNode *n : UchDamVST->Nodes())
        if (const TSvDamRow *r = RowOf(n); r && !r->isKont && (r->CallStatus == 1 || r->CallStatus == 3))
            ids << r->Id;
    {
        // The inner block ends this wait scope before RefreshGrid opens its own.
        TWaitScope wait;
        try {
            for (int id : ids)
                UpdateDamageCallStatus(id);
        } catch (...) {
            // Statuses updated before the failure still reach the table, then the error is passed
            // on.
            RefreshGrid();
            throw;
        }
    }
    RefreshGrid();
}

void TSvUchDamageBase::CallOtchetBtnClick()
{
    if (const TSvDamRow *r = FocusedDamage())
        ShowDamageCallOtchet(r->Id);
}

void TSvUchDamageBase::ShowBtnClick()
{
    // Without a focused damage or an active scheme window the button does nothing.
    if (const TSvDamRow *r = FocusedDamage())
        if (TSchemFormBase *f = ActiveSchemForm())
            f->ShowObject(r->IdUch, fWater ? obHVSTruba : obTruba);
}

QStringList TSvUchDamageBase::PrintedCaptions(bool Water)
{
    QStringList out;
    // Columns marked -1 for the network kind are left out, so heating prints 16 columns and water
    // 14.
    for (const TSvDamPrinted &p : kSvDamPrinted)
        if ((Water ? p.Water : p.Heat) >= 0)
            out << (Water && p.Heat == 20 ? QStringLiteral("Оценка потерь, т/ч") : QString::fromUtf8(p.Caption));
    return out;
}

QList<QStringList> TSvUchDamageBase::PrintedRows() const
{
    QList<QStringList> rows;
    for (TTreeNode *n : UchDamVST->Nodes()) {
        const TSvDamRow *r = RowOf(n);
        if (!r)
            continue;
        QStringList line;
        // Walks the same table with the same test as PrintedCaptions, which keeps each cell under
        // its caption.
        for (const TSvDamPrinted &p : kSvDamPrinted) {
            // A heading puts the source's name in the first cell and blanks in the others, so its
            // line is as long as a damage's. Other cells use the grid's own text and print as they
            // appear on screen.
            const int c = fWater ? p.Water : p.Heat;
            if (c >= 0)
                line << (r->isKont ? (line.isEmpty() ? r->CapN : QString()) : UchDamVST->OnGetText(n, c));
        }
        rows << line;
    }
    return rows;
}

void TSvUchDamageBase::PrintBtnClick()
{
    // The top nodes are the source headings, so none means that the last refresh found no records.
    if (UchDamVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Аварии на участках трубопроводов");
    // Captions and rows must be built for the same network kind; PrintedRows reads fWater itself.
    t.Captions = PrintedCaptions(fWater);
    t.Rows = PrintedRows();
    PreviewTableReport(t);
}

void TSvUchDamageBase::ExcelBtnClick()
{
    ExportVSTToExcel(UchDamVST, {0, 1}, false, true);
}
