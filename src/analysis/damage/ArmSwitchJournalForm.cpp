/*
 * Shows the valve switching journal in a grid under a row of filters, and edits, deletes, exports
 * and prints its entries. RefreshBtnClick sends Filter() to the server, fills fRows and gives each
 * grid node a pointer into it; cell texts, hints, sorting and print read the rows through those
 * pointers, so fRows may change only while the grid is empty. The column numbers 0 to 14 tie
 * together the captions, CellText, the numeric comparison, the filter controls and Filter(), so a
 * new column touches them all. InstallArmSwitchJournal registers the window and the event dialog
 * with the rest of the program.
 */
#include "analysis/damage/ArmSwitchJournalForm.h"
#include "analysis/damage/ArmSwitchInfoForm.h"
#include "analysis/damage/DamagePages.h"
#include "analysis/damage/SwitchArmsForm.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/TableReport.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>

namespace {

// The printed columns: the table's 0-6 and 8-14 under their printed captions.
const int kArmJournalPrinted[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};

// Columns compared as numbers: the diameter, the openings and the two dates.
double ArmJournalNumber(const TArmJournalRow &R, int Column)
{
    switch (Column) {
    case 7: return R.Diam;
    case 9: return R.OldSost;
    case 10: return R.NewSost;
    case 12: return R.FactDate;
    case 14: return R.aDate;
    // Other columns are compared by their texts and do not get here.
    default: return 0;
    }
}

bool ArmJournalNumeric(int Column)
{
    // Must list the same columns as ArmJournalNumber: one named only here would read as 0 in each
    // row and compare equal throughout.
    return Column == 7 || Column == 9 || Column == 10 || Column == 12 || Column == 14;
}

// Builds one period box and hands its four controls back through the reference parameters. Both
// dates start as today and disabled; ticking a bound enables its editor.
QGroupBox *ArmJournalPeriod(QWidget *Parent, const QString &Caption, QCheckBox *&From, QDateEdit *&DFrom, QCheckBox *&To, QDateEdit *&DTo)
{
    auto *box = new QGroupBox(Caption, Parent);
    auto *l = new QHBoxLayout(box);
    From = new QCheckBox(QStringLiteral("С"), box);
    To = new QCheckBox(QStringLiteral("По"), box);
    DFrom = new QDateEdit(QDate::currentDate(), box);
    DTo = new QDateEdit(QDate::currentDate(), box);
    for (QDateEdit *d : {DFrom, DTo}) {
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    QObject::connect(From, &QCheckBox::toggled, DFrom, &QWidget::setEnabled);
    QObject::connect(To, &QCheckBox::toggled, DTo, &QWidget::setEnabled);
    l->addWidget(From);
    l->addWidget(DFrom);
    l->addWidget(To);
    l->addWidget(DTo);
    return box;
}

} // namespace

TArmSwitchJournalForm::TArmSwitchJournalForm(QWidget *Owner) : QWidget(Owner)
{
    // The window deletes itself on closing, so it has to be created with new and no pointer to it
    // may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ArmSwitchJournalForm"));
    setWindowTitle(QStringLiteral("Журнал положений запорной арматуры"));
    resize(1100, 600);
    auto *top = new QVBoxLayout(this);
    auto *periods = new QHBoxLayout;
    periods->addWidget(ArmJournalPeriod(this, QStringLiteral("Период дисп. изменения"), FromCB, DFromDP, ToCB, DToDP));
    periods->addWidget(ArmJournalPeriod(this, QStringLiteral("Период факт. изменения"), FromFCB, DFromFDP, ToFCB, DToFDP));
    periods->addStretch();
    top->addLayout(periods);

    JournalVST = new TTreeGrid(this);
    QVector<TGridColumn> cols;
    const QStringList caps = ColumnCaptions();
    for (int c = 0; c < caps.size(); ++c) {
        TGridColumn col;
        col.Caption = caps.at(c);
        col.Width = c <= 1 ? 140 : 110;
        // Columns 12 and 14 are numbers only for sorting; they show dates and keep the default
        // alignment.
        if (ArmJournalNumeric(c) && c != 12 && c != 14)
            col.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols << col;
    }
    JournalVST->SetColumns(cols);
    JournalVST->setRootIsDecorated(false);
    JournalVST->FirstSortOrder = Qt::DescendingOrder;
    // The text is made from the row whenever the grid asks for it, so a row must outlive its node.
    JournalVST->OnGetText = [this](TTreeNode *n, int c) {
        const TArmJournalRow *r = RowOf(n);
        return r ? CellText(*r, c) : QString();
    };
    JournalVST->OnGetHint = JournalVST->OnGetText;
    // Numeric columns compare the stored values, because as text "100.00" would come before
    // "29.00" and dates would sort by day of the month. A node without a row counts as equal to
    // any other.
    JournalVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TArmJournalRow *x = RowOf(a), *y = RowOf(b);
        if (!x || !y)
            return 0;
        return ArmJournalNumeric(c) ? CompareFloatValues(ArmJournalNumber(*x, c), ArmJournalNumber(*y, c))
                                    : CompareStrValues(CellText(*x, c), CellText(*y, c));
    };

    // The filter row: edits, the two lists, empty panels above the dates.
    FilterPanel = new QWidget(this);
    // One control is added per column, in column order. PlaceFilters and Filter() use the position
    // in FilterControls as the column number, so even columns without a filter need a widget.
    for (int c = 0; c < caps.size(); ++c) {
        QWidget *w = nullptr;
        if (c == 4) {
            TipSetiCB = new QComboBox(FilterPanel);
            // The position of an entry is what Filter() sends, so the order of these texts must
            // not change.
            TipSetiCB->addItems({QStringLiteral("не указан"), QStringLiteral("магистральный"), QStringLiteral("тепловой ввод"), QStringLiteral("разводящий")});
            // No choice (-1) differs from the first entry, "не указан", which is sent as 0.
            TipSetiCB->setCurrentIndex(-1);
            w = TipSetiCB;
        } else if (c == 8) {
            ReasonCB = new QComboBox(FilterPanel);
            w = ReasonCB;
        } else if (c == 12 || c == 14) {
            // An empty panel keeps the numbering; dates are filtered by the period boxes at the
            // top.
            w = new QWidget(FilterPanel);
        } else {
            auto *e = new QLineEdit(FilterPanel);
            connect(e, &QLineEdit::returnPressed, this, [this] { RefreshBtnClick(); });
            w = e;
        }
        FilterControls << w;
    }
    // The controls are placed by hand and not by a layout, so the panel needs a height of its own:
    // one control plus a pixel above and below.
    FilterPanel->setFixedHeight(FilterControls.first()->sizeHint().height() + 2);
    top->addWidget(FilterPanel);
    top->addWidget(JournalVST, 1);

    auto *buttons = new QHBoxLayout;
    RefreshBtn = DamageButton(this, QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    EditBtn = DamageButton(this, QStringLiteral("Редактировать"), QStringLiteral("Редактировать выбранную запись"));
    DeleteBtn = DamageButton(this, QStringLiteral("Удалить"), QStringLiteral("Удалить выбранную запись из журнала"));
    ShowBtn = DamageButton(this, QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий потребитель"));
    SwitchBtn = DamageButton(this, QStringLiteral("Переключения"), QStringLiteral("Переключение запорной арматуры"));
    ExcelBtn = DamageButton(this, QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = DamageButton(this, QStringLiteral("Печать"), QStringLiteral("Распечатать данные"));
    for (QPushButton *b : {RefreshBtn, EditBtn, DeleteBtn, ShowBtn, SwitchBtn, ExcelBtn, PrintBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);

    // The changing buttons only with full access.
    const bool full = GetAccType(QStringLiteral("fn_ArmJournal")) == 2;
    EditBtn->setVisible(full);
    SwitchBtn->setVisible(full);
    // Deleting has its own access right, independent of the one for editing.
    DeleteBtn->setVisible(GetAccType(QStringLiteral("fn_ArmJournal_Del")) == 2);

    // The first entry carries id 0, so the filter starts without a reason.
    FillArmSwitchReasons(ReasonCB, QStringLiteral("не задано"));

    // Resizing a column, a change of the header's geometry and horizontal scrolling all move the
    // columns, and the filter controls have to follow each time.
    connect(JournalVST->header(), &QHeaderView::sectionResized, this, [this] { PlaceFilters(); });
    connect(JournalVST->header(), &QHeaderView::geometriesChanged, this, [this] { PlaceFilters(); });
    connect(JournalVST->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceFilters(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(SwitchBtn, &QPushButton::clicked, this, [this] { SwitchBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    PlaceFilters();
}

// Deleted in the destructor's body, the grid goes before fRows and the other members. Left to the
// parent's clean-up it would go after them, with its nodes pointing at freed rows.
TArmSwitchJournalForm::~TArmSwitchJournalForm()
{
    // The grid reads the rows while it goes.
    delete JournalVST;
}

// The position in this list is the column number used throughout the form.
QStringList TArmSwitchJournalForm::ColumnCaptions()
{
    return {QStringLiteral("Тепловая камера"), QStringLiteral("Запорная арматура"), QStringLiteral("Филиал"), QStringLiteral("Предприятие"),
            QStringLiteral("Тип сети"), QStringLiteral("ЦТП/ Магистраль"), QStringLiteral("Источник"), QStringLiteral("Диаметр, мм"),
            QStringLiteral("Причина изменения состояния"), QStringLiteral("Предыдущее состояние, %"), QStringLiteral("Установленное состояние, %"),
            QStringLiteral("ФИО специалиста (факт. переключение)"), QStringLiteral("Дата фактического переключения"),
            QStringLiteral("ФИО специалиста (дисп. переключение)"), QStringLiteral("Дата дисп. переключения")};
}

// One caption for each entry of kArmJournalPrinted, in the same order. The diameter is left out,
// so the caption at position 7 belongs to table column 8, the reason.
QStringList TArmSwitchJournalForm::PrintedCaptions()
{
    return {QStringLiteral("Тепловая камера"), QStringLiteral("Запорная арматура"), QStringLiteral("Филиал"), QStringLiteral("Предприятие"),
            QStringLiteral("Тип сети"), QStringLiteral("ЦТП/ Магистраль"), QStringLiteral("Источник"), QStringLiteral("Причина отключения"),
            QStringLiteral("Пред. сост-е, %"), QStringLiteral("Уст. сост-е, %"), QStringLiteral("ФИО специалиста (факт. переключение)"),
            QStringLiteral("Дата факт."), QStringLiteral("ФИО специалиста (прог. переключение)"), QStringLiteral("Дата прог.")};
}

// The single source of cell texts for the grid, hints, text sorting and print. A stored opening of
// 0.29, for example, appears as "29.00" in all of them.
QString TArmSwitchJournalForm::CellText(const TArmJournalRow &R, int Column)
{
    switch (Column) {
    case 0: return R.TKCap;
    case 1: return R.ArmCap;
    case 2: return R.ZOZUFilial;
    case 3: return R.ZOZUPredpr;
    case 4: return R.ZOZUTipSeti;
    case 5: return R.ZOZUMagistral;
    case 6: return R.ZOZUIstok;
    case 7: return ArmJournalDiamText(R.Diam);
    case 8: return R.ReasonCap;
    case 9: return ArmJournalPercentText(R.OldSost);
    case 10: return ArmJournalPercentText(R.NewSost);
    case 11: return R.FIOFact;
    case 12: return ArmJournalDateText(R.FactDate);
    case 13: return R.FIOUser;
    case 14: return ArmJournalDateText(R.aDate);
    default: return QString();
    }
}

const TArmJournalRow *TArmSwitchJournalForm::RowOf(TTreeNode *Node) const
{
    // Null for no node, which lets callers pass FocusedNode() straight in and test only the
    // result.
    return Node ? Node->DataAs<TArmJournalRow>() : nullptr;
}

void TArmSwitchJournalForm::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    PlaceFilters();
}

void TArmSwitchJournalForm::PlaceFilters()
{
    const QHeaderView *h = JournalVST->header();
    // Header positions count from the grid's viewport, the controls' from the panel. With grid and
    // panel at the same x and the viewport 1 pixel inside the grid, left is 1, and a column at 140
    // puts its control at 141; scrolled by 50 pixels, it moves to 91.
    const int left = JournalVST->geometry().x() - FilterPanel->geometry().x() + JournalVST->viewport()->geometry().x();
    for (int c = 0; c < FilterControls.size(); ++c) {
        QWidget *w = FilterControls.at(c);
        w->setGeometry(left + h->sectionViewportPosition(c), 1, h->sectionSize(c), FilterPanel->height() - 2);
        // Hiding a column hides its control but does not clear it, so its text still takes part in
        // Filter().
        w->setVisible(!h->isSectionHidden(c));
    }
}

// Collects the period boxes and the filter row. A date is filled in even when its check box is
// off; the flag beside it tells whether it counts.
TArmJournalFilter TArmSwitchJournalForm::Filter() const
{
    TArmJournalFilter f;
    f.From = FromCB->isChecked();
    f.To = ToCB->isChecked();
    f.DFrom = ArmJournalDaySerial(DFromDP->date());
    f.DTo = ArmJournalDaySerial(DToDP->date());
    f.FromF = FromFCB->isChecked();
    f.ToF = ToFCB->isChecked();
    f.DFromF = ArmJournalDaySerial(DFromFDP->date());
    f.DToF = ArmJournalDaySerial(DToFDP->date());
    // Reasons are sent by their id, kept in the item data, whereas the network type below is sent
    // as the list position.
    f.Reason = ReasonCB->currentIndex() < 0 ? 0 : ReasonCB->currentData().toInt();
    const auto text = [this](int c) {
        // Columns whose control is not an edit give an empty text.
        auto *e = qobject_cast<QLineEdit *>(FilterControls.at(c));
        return e ? e->text() : QString();
    };
    f.FIOF = text(11);
    f.FIOP = text(13);
    f.TKCap = text(0);
    f.ZadCap = text(1);
    f.TipSeti = TipSetiCB->currentIndex();
    f.Predpr = text(3);
    f.Filial = text(2);
    f.Magistral = text(5);
    f.Istok = text(6);
    f.Diam = text(7);
    f.OldSost = text(9);
    f.NewSost = text(10);
    return f;
}

void TArmSwitchJournalForm::RefreshBtnClick()
{
    const TArmJournalRow *focused = RowOf(JournalVST->FocusedNode());
    // The id is copied out now, because the focused row itself is destroyed a few lines below.
    const int keep = focused ? focused->Id : 0;
    TWaitScope wait;
    JournalVST->BeginUpdate();
    // The nodes go before the rows they point to.
    JournalVST->Clear();
    fRows.clear();
    try {
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        // The listing call has no event id to give, but VarRef still needs a variable to refer to.
        int zero = 0;
        DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(zero), ArmJournalFilterJson(Filter()), 0});
        ds.Open();
        // Looked up once before the loop; each read then gives the value of the current record.
        const TField &id = ds.FieldByName("Id"), &arm = ds.FieldByName("IdArm"), &tk = ds.FieldByName("IdTK"), &obj = ds.FieldByName("IdObject"),
                     &tkCap = ds.FieldByName("TKCap"), &armCap = ds.FieldByName("ArmCap"), &pod = ds.FieldByName("IsPod"),
                     &diam = ds.FieldByName("Diam"), &reason = ds.FieldByName("IdReason"), &reasonCap = ds.FieldByName("ReasonCap"),
                     &aDate = ds.FieldByName("aDate"), &oldS = ds.FieldByName("OldSost"), &newS = ds.FieldByName("NewSost"),
                     &user = ds.FieldByName("IdUser"), &fioUser = ds.FieldByName("FIOUser"), &fioFact = ds.FieldByName("FIOFact"),
                     &dateFact = ds.FieldByName("DateFact");
        fRows.reserve(size_t(ds.RecordCount()));
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TArmJournalRow r;
            r.Id = id.AsInteger();
            r.IdArm = arm.AsInteger();
            r.IdTK = tk.AsInteger();
            r.IdObject = obj.AsInteger();
            r.TKCap = tkCap.AsString();
            // A return-line valve is marked with a Cyrillic "о".
            r.ArmCap = pod.AsBoolean() ? armCap.AsString() : armCap.AsString() + QStringLiteral("[о]");
            r.Diam = diam.AsFloat();
            r.IdReason = reason.AsInteger();
            r.ReasonCap = reasonCap.AsString();
            r.aDate = aDate.AsFloat();
            r.OldSost = oldS.AsFloat();
            r.NewSost = newS.AsFloat();
            r.IdUser = user.AsInteger();
            r.FIOUser = fioUser.AsString();
            r.FIOFact = fioFact.AsString();
            r.FactDate = dateFact.AsFloat();
            fRows.push_back(std::move(r));
        }
    } catch (...) {
        // Ends the update begun above before the error goes on to the caller, otherwise the grid
        // would stay locked. No nodes exist at this point, so rows already read are not referred
        // to.
        JournalVST->EndUpdate();
        throw;
    }
    // Nodes are added only now that fRows has its final size, since growth while reading could
    // move the rows and break the pointers. The loop variable must stay a reference: the address
    // of a copy would not last.
    for (TArmJournalRow &r : fRows)
        JournalVST->AddChild(nullptr, r.Id, &r);
    JournalVST->EndUpdate();
    // Returns the focus to the same entry if it still passes the filter.
    if (keep > 0)
        if (TTreeNode *n = JournalVST->FindById(keep))
            JournalVST->SetFocusedNode(n);
}

void TArmSwitchJournalForm::EditBtnClick()
{
    const TArmJournalRow *r = RowOf(JournalVST->FocusedNode());
    if (!r)
        return;
    TArmSwitchInfoForm f(this);
    // Only the id is handed over; the dialog reads the event afresh from the server.
    f.Id = r->Id;
    // Refreshing rebuilds fRows, so r must not be used after this.
    if (f.exec() == QDialog::Accepted)
        RefreshBtnClick();
}

void TArmSwitchJournalForm::DeleteBtnClick()
{
    TTreeNode *n = JournalVST->FocusedNode();
    const TArmJournalRow *r = RowOf(n);
    if (!r || !ShowRequest(QStringLiteral("Удаление текущей записи! Продолжить?")))
        return;
    // The result starts as a failure, so a call that throws is reported just like one answered
    // with a value other than 0.
    int id = r->Id, result = 1;
    try {
        result = DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(id), QString(), 3}).toInt();
    } catch (const std::exception &e) {
        qWarning("journal row not deleted: %s", e.what());
    }
    if (result != 0) {
        ShowMessage(QStringLiteral("Запись не удалена!"));
        return;
    }
    // Only the node is removed. Its row stays in fRows until the next refresh, because erasing it
    // would shift the rows other nodes point to.
    JournalVST->DeleteNode(n);
}

void TArmSwitchJournalForm::ShowBtnClick()
{
    const TArmJournalRow *r = RowOf(JournalVST->FocusedNode());
    // An entry without a chamber id has nothing to show on the scheme.
    if (!r || r->IdTK == 0)
        return;
    if (TSchemFormBase *f = ActiveSchemForm())
        f->ShowObject(r->IdTK, obTKam);
    else
        ShowMessage(QStringLiteral("Нет открытого окна схемы"));
}

void TArmSwitchJournalForm::SwitchBtnClick()
{
    // Reuses the switching window already open under this journal, found by its object name among
    // the direct children, so that a second click raises it and does not open another.
    auto *open = findChild<TSwitchArmsForm *>(QStringLiteral("SwitchArmsForm"), Qt::FindDirectChildrenOnly);
    if (!open) {
        open = new TSwitchArmsForm(this);
        open->show();
    }
    open->raise();
    open->activateWindow();
}

void TArmSwitchJournalForm::ExcelBtnClick()
{
    ExportVSTToExcel(JournalVST, {0, 1}, false, false);
}

QString TArmSwitchJournalForm::PeriodLine() const
{
    // Uses the boxes of the dispatch period; the period of actual switching does not appear in the
    // line.
    return ArmJournalPeriodLine(FromCB->isChecked(), ToCB->isChecked(), DFromDP->date(), DToDP->date());
}

QList<QStringList> TArmSwitchJournalForm::PrintedRows() const
{
    QList<QStringList> rows;
    // Goes through the grid's nodes and not fRows, which still holds the rows deleted since the
    // last refresh.
    for (TTreeNode *n : JournalVST->Nodes()) {
        const TArmJournalRow *r = RowOf(n);
        if (!r)
            continue;
        QStringList line;
        for (int c : kArmJournalPrinted)
            line << CellText(*r, c);
        rows << line;
    }
    return rows;
}

TMainHooks::TTableReport TArmSwitchJournalForm::PrintedReport() const
{
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Журнал переключений состояния запорной арматуры");
    t.Captions = PrintedCaptions();
    t.Rows = PrintedRows();
    // The first printed column takes its width from the screen, as the user has set it.
    t.FirstWidth = JournalVST->columnWidth(0);
    return t;
}

void TArmSwitchJournalForm::PrintBtnClick()
{
    if (JournalVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    PreviewSubtitledTableReport(PrintedReport(), PeriodLine());
}

// Has to run before the journal is opened by its name or a switching event is raised, as both go
// through the hooks set here.
void InstallArmSwitchJournal()
{
    MainHooks.WindowMakers.insert(QStringLiteral("TArmSwitchJournalForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TArmSwitchJournalForm(Owner); }, {}});
    ArmSwitchEvent = [](const TArmSwitchEvent &E) {
        // Id is left at 0, so the dialog treats the event as new and takes these fields as they
        // are. It is modal over the window active at that moment.
        TArmSwitchInfoForm f(QApplication::activeWindow());
        f.IdArm = E.IdArm;
        f.IdTK = E.IdTK;
        f.IdObject = E.IdObject;
        f.InSchem = E.InSchem;
        // A negative value means the caller does not know the line, and the form's default of true
        // stays.
        if (E.IsPod >= 0)
            f.IsPod = E.IsPod != 0;
        f.OldSost = E.OldSost;
        f.NewSost = E.NewSost;
        // True only when the event was stored, because the dialog is accepted solely after a
        // successful SaveEvent.
        return f.exec() == QDialog::Accepted;
    };
}
