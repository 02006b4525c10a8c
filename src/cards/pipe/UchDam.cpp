/*
 * Shows the damage records of one pipe section in a grid and lets them be filtered by period,
 * added, edited, deleted, exported and printed. LoadRecords asks the server for the records, fills
 * Items and then builds one node per item, and each node carries its item's position, through
 * which ItemOf leads the grid's callbacks and the buttons back to the record. The identifiers,
 * Base and CanEdit have to be set before showing, because showEvent applies the access and loads
 * the list. Editing and printing are done by functions registered in MainHooks, while this form
 * makes the server calls that create, prepare and delete a record. Changing the period only stores
 * its bounds; they take effect at the next load.
 */
#include "cards/pipe/UchDam.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Day number 0 for the dates kept as numbers here; 01.01.1900 is day 2.
const QDate kDayZero(1899, 12, 30);
const QString kNotYet = QStringLiteral(" (станет доступно с модулем анализа повреждений)");

// Whole days since day zero plus the time as a fraction of a day: 01.01.1900 12:00 gives 2 +
// 43200000 / 86400000 = 2.5. An invalid date gives 0, which the form uses for no date.
double DaysOf(const QDateTime &T)
{
    return T.isValid() ? kDayZero.daysTo(T.date()) + T.time().msecsSinceStartOfDay() / 86400000.0 : 0;
}

QString DayText(double Days)
{
    // A record without a date holds 0, so its cell stays blank instead of showing a day of 1899.
    if (Days <= 0)
        return QString();
    const QDateTime t = QDateTime(kDayZero, QTime(0, 0)).addMSecs(qint64(std::llround(Days * 86400000.0)));
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

} // namespace

TUchDamForm::TUchDamForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("UchDamForm"));
    setWindowTitle(QStringLiteral("Аварии на участке"));
    resize(900, 420);
    auto *top = new QVBoxLayout(this);
    UchDamVST = new TTreeGrid(this);
    const TGridColumnType F = TGridColumnType::Float, I = TGridColumnType::Integer, T = TGridColumnType::Text;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The position in this list is the column's number everywhere else: in CellText, CodeText, the
    // values set in LoadRecords and the table in PrintedTable. Moving or inserting a column means
    // changing them all. The two dates are Float because their values are day numbers.
    UchDamVST->SetColumns({{QStringLiteral("Дата и время обнаружения"), 120, F},
                           {QStringLiteral("Дата и время ликвидации"), 120, F},
                           {QStringLiteral("Продолжительность работ, ч"), 80, F, right},
                           {QStringLiteral("Длина, м"), 60, F, right},
                           {QStringLiteral("Темп-ра нар. воздуха"), 60, F, right},
                           {QStringLiteral("Способ выполнения работ"), 90, I},
                           {QStringLiteral("Вид отключения"), 80, I},
                           {QStringLiteral("Характер нарушения"), 110, I},
                           {QStringLiteral("Причина повреждения"), 120, T},
                           {QStringLiteral("Адрес объекта"), 120, T},
                           {QStringLiteral("Описание нарушения"), 140, T},
                           {QStringLiteral("Потреб. 1-й категории"), 60, I, right},
                           {QStringLiteral("Потреб. 2-й категории"), 60, I, right},
                           {QStringLiteral("Потреб. 3-й категории"), 60, I, right},
                           {QStringLiteral("Отключено жителей"), 60, I, right}});
    // A node whose record cannot be found shows blank cells.
    UchDamVST->OnGetText = [this](TTreeNode *n, int col) {
        const TItemNode *r = ItemOf(n);
        return r ? CellText(*r, col) : QString();
    };
    // The hint repeats the cell's full text, which helps where a column is too narrow for it.
    UchDamVST->OnGetHint = UchDamVST->OnGetText;
    UchDamVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        const TItemNode *r = ItemOf(n);
        st.TextColor = Qt::black;
        // Focus is tested first, so a focused record shows the focus colour even when it is not
        // closed; the other unclosed ones are pink.
        if (n == UchDamVST->FocusedNode())
            st.Background = QColor(159, 255, 215);
        else
            st.Background = r && !r->IsClosed ? QColor(255, 193, 193) : QColor(Qt::white);
    };
    // A double click arrives here whatever the state of the edit button, which is why EditBtnClick
    // checks access and the hook itself.
    UchDamVST->OnDblClick = [this](const TTreeHitInfo &) { EditBtnClick(); };
    // Every row multi-line: texts wrap, the heights follow the column widths.
    UchDamVST->setWordWrap(true);
    // With uniform heights a tree view may measure one row and use its height for all, which would
    // cut off longer wrapped texts.
    UchDamVST->setUniformRowHeights(false);
    UchDamVST->OnGetRowHeight = [this](TTreeNode *n) { return RowHeight(n); };
    // A new column width changes where texts wrap, so the row heights have to be worked out again.
    connect(UchDamVST->header(), &QHeaderView::sectionResized, UchDamVST, [this] { UchDamVST->doItemsLayout(); });
    top->addWidget(UchDamVST, 1);

    auto *bottom = new QHBoxLayout;
    auto button = [&](const char *text, const char *hint) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setToolTip(QString::fromUtf8(hint));
        // Keeps Enter in the dialog from pressing one of these buttons, deletion among them.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    EditBtn = button("Редактировать", "Редактировать текщую запись");
    AddBtn = button("Добавить", "Добавить новую запись");
    DelBtn = button("Удалить", "Удалить текущую запись");
    RefreshBtn = button("Обновить", "Обновить данные в таблице");
    ExcelBtn = button("Экспорт", "Записать данные в файл формата MS Excel");
    PrintBtn = button("Печать", "Распечатать данные");
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *pl = new QHBoxLayout(period);
    FirstDateCB = new QCheckBox(QStringLiteral("С"), period);
    FirstDateCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по начальной дате"));
    FDateTP = new QDateEdit(QDate::currentDate(), period);
    FDateTP->setToolTip(QStringLiteral("Начальная дата периода фильтрации"));
    LastDateCB = new QCheckBox(QStringLiteral("По"), period);
    LastDateCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по конечной дате"));
    LDateTP = new QDateEdit(QDate::currentDate(), period);
    LDateTP->setToolTip(QStringLiteral("Конечная дата периода фильтрации"));
    for (QDateEdit *d : {FDateTP, LDateTP}) {
        d->setEnabled(false);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    pl->addWidget(FirstDateCB);
    pl->addWidget(FDateTP);
    pl->addWidget(LastDateCB);
    pl->addWidget(LDateTP);
    bottom->addWidget(period);
    top->addLayout(bottom);

    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { LoadRecords(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    // Clicked is sent for the user's action and not when code sets the box, so code that checks it
    // must also call FirstDateCBClick.
    connect(FirstDateCB, &QCheckBox::clicked, this, [this] { FirstDateCBClick(0); });
    connect(LastDateCB, &QCheckBox::clicked, this, [this] { FirstDateCBClick(1); });
    connect(FDateTP, &QDateEdit::dateChanged, this, [this] {
        // While the box is off the bound must stay 0, so the new date is taken only when the box
        // is on.
        if (FirstDateCB->isChecked())
            PeriodDate[0] = kDayZero.daysTo(FDateTP->date());
    });
    connect(LDateTP, &QDateEdit::dateChanged, this, [this] {
        // The fraction moves the bound to about 23:59:59 of the chosen day (0.99999 of 86400 s is
        // 86399 s), so that records made during that last day fall within the period.
        if (LastDateCB->isChecked())
            PeriodDate[1] = kDayZero.daysTo(LDateTP->date()) + 0.99999;
    });
}

const TItemNode *TUchDamForm::ItemOf(TTreeNode *Node) const
{
    // The node holds the item's index plus one, so a node with no data gives -1 and is told apart
    // from item 0. The returned pointer leads into Items and is void after the next LoadRecords.
    const qsizetype i = Node ? qsizetype(reinterpret_cast<quintptr>(Node->Data)) - 1 : -1;
    return i >= 0 && i < Items.size() ? &Items[i] : nullptr;
}

QString TUchDamForm::CodeText(int Column, int Code)
{
    static const QStringList sposob{QStringLiteral("хоз. способ"), QStringLiteral("подряд")};
    static const QStringList vid{QStringLiteral("отопление"), QStringLiteral("ГВС"), QStringLiteral("ХВС")};
    static const QStringList harakter{QStringLiteral("авария"), QStringLiteral("технический отказ"), QStringLiteral("плановый ремонт"),
                                      QStringLiteral("капитальный ремонт")};
    // Columns other than 5 and 6 fall to the last list, so this is meant for 5 to 7 only. A code
    // outside its list, including the -1 that stands for an empty field, gives an empty text.
    const QStringList &list = Column == 5 ? sposob : Column == 6 ? vid : harakter;
    return Code >= 0 && Code < list.size() ? list[Code] : QString();
}

QString TUchDamForm::CellText(const TItemNode &R, int Column)
{
    switch (Column) {
    case 0: return DayText(R.DateB);
    case 1: return DayText(R.DateE);
    // Fixed two decimals: 12.5 shows as "12.50" and an hours value of 0 as "0.00", not as a blank.
    case 2: return QString::asprintf("%.2f", R.RHours);
    case 3: return QString::asprintf("%.2f", R.Dlina);
    case 4: return QString::asprintf("%.2f", R.Temp);
    case 5: return CodeText(5, R.Sposob);
    case 6: return CodeText(6, R.Vid);
    case 7: return CodeText(7, R.Harakter);
    case 8: return R.Prichina;
    case 9: return R.Adres;
    case 10: return R.Opisanie;
    case 11: return QString::number(R.Potr1);
    case 12: return QString::number(R.Potr2);
    case 13: return QString::number(R.Potr3);
    case 14: return QString::number(R.People);
    }
    return QString();
}

int TUchDamForm::RowHeight(TTreeNode *Node) const
{
    const QFontMetrics fm(UchDamVST->font());
    // The text's room in a cell: the style's margins on both sides.
    const int margin = 2 * (UchDamVST->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, UchDamVST) + 1);
    // One line of text is the least height, so a row of blank cells does not collapse.
    int tallest = fm.height();
    for (int c = 0; c < UchDamVST->ColumnCount(); ++c) {
        // A column narrower than its margins would give a zero or negative width, hence the
        // minimum of 1.
        const int width = std::max(1, UchDamVST->columnWidth(c) - margin);
        // The rectangle's huge height lets the text wrap to as many lines as it needs; only the
        // width limits it. The tallest cell decides: 48 pixels of text give a row of 58.
        const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20), int(Qt::AlignLeft | Qt::TextWordWrap), UchDamVST->Text(Node, c));
        tallest = std::max(tallest, r.height());
    }
    return tallest + 10;
}

void TUchDamForm::showEvent(QShowEvent *Event)
{
    // Adding and editing need the registered editor, while deleting needs only the server, so the
    // delete button depends on CanEdit alone.
    const bool seam = bool(MainHooks.EditDamage);
    for (QPushButton *b : {AddBtn, EditBtn})
        b->setEnabled(CanEdit && seam);
    if (!seam)
        for (QPushButton *b : {AddBtn, EditBtn})
            b->setToolTip(b->toolTip().remove(kNotYet) + kNotYet);
    DelBtn->setEnabled(CanEdit);
    QDialog::showEvent(Event);
    LoadRecords();
}

void TUchDamForm::FirstDateCBClick(int Bound)
{
    QCheckBox *cb = Bound == 0 ? FirstDateCB : LastDateCB;
    QDateEdit *d = Bound == 0 ? FDateTP : LDateTP;
    d->setEnabled(cb->isChecked());
    // Bound 0 is the start and 1 the end. An unchecked box stores 0; a checked end date gets the
    // same end-of-day fraction as in the date handler, so both places must keep to one rule.
    PeriodDate[Bound] = !cb->isChecked() ? 0 : kDayZero.daysTo(d->date()) + (Bound == 1 ? 0.99999 : 0);
}

void TUchDamForm::LoadRecords()
{
    TWaitScope wait;
    UchDamVST->BeginUpdate();
    UchDamVST->Clear();
    // The old nodes refer to positions in Items, so the grid is emptied before the list.
    Items.clear();
    TClientDataSet &ds = DM->cdsPotrSystem;
    ds.Close();
    try {
        int rec = 0;
        // The last argument selects the action, and 2 asks for the list. The object, the pipe and
        // the two period bounds narrow it.
        DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), PeriodDate[0], PeriodDate[1], QString(), 2});
        ds.Open();
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TItemNode r;
            auto num = [&](const char *f) { return ds.FieldByName(f).AsFloat(); };
            // An empty code becomes -1 because 0 is a real code, for instance the first way of
            // doing the work; reading it as 0 would show a value nobody entered.
            auto code = [&](const char *f) { return ds.FieldByName(f).IsNull() ? -1 : ds.FieldByName(f).AsInteger(); };
            r.Id = ds.FieldByName("Id").AsInteger();
            r.DateB = ds.FieldByName("Data").IsNull() ? 0 : DaysOf(ds.FieldByName("Data").AsDateTime());
            r.DateE = ds.FieldByName("DateEnd").IsNull() ? 0 : DaysOf(ds.FieldByName("DateEnd").AsDateTime());
            r.RHours = num("HoursR");
            r.Dlina = num("Dlina");
            r.Temp = num("Temp");
            r.Harakter = code("Harakter");
            r.Vid = code("Vid");
            r.Sposob = code("Sposob");
            r.Potr1 = ds.FieldByName("Potr1").AsInteger();
            r.Potr2 = ds.FieldByName("Potr2").AsInteger();
            r.Potr3 = ds.FieldByName("Potr3").AsInteger();
            r.People = ds.FieldByName("People").AsInteger();
            r.Adres = ds.FieldByName("Adres").AsString();
            r.Opisanie = ds.FieldByName("Opisanie").AsString();
            r.Prichina = ds.FieldByName("Prichina").AsString();
            r.Prim = ds.FieldByName("Prim").AsString();
            r.FromPassport = ds.FieldByName("FromPassport").AsInteger() != 0;
            r.IsClosed = ds.FieldByName("IsClosed").AsInteger() != 0;
            Items << r;
        }
    } catch (...) {
        // The grid's update was begun above, so it has to be ended on this path too before the
        // error goes on to the caller; the grid is then left empty.
        UchDamVST->EndUpdate();
        throw;
    }
    for (qsizetype i = 0; i < Items.size(); ++i) {
        const TItemNode &r = Items[i];
        // Nodes are made only after the whole list has been read, so a failed read cannot leave
        // rows for part of it. The plus one is undone in ItemOf.
        TTreeNode *n = UchDamVST->AddChild(nullptr, r.Id, reinterpret_cast<void *>(quintptr(i + 1)));
        // These are the raw values in column order, such as day numbers and codes; the visible
        // text comes from CellText.
        const QVariant values[] = {r.DateB, r.DateE, r.RHours, r.Dlina, r.Temp, r.Sposob, r.Vid, r.Harakter, r.Prichina,
                                   r.Adres, r.Opisanie, r.Potr1, r.Potr2, r.Potr3, r.People};
        for (int c = 0; c < 15; ++c)
            UchDamVST->SetValue(n, c, values[c]);
    }
    UchDamVST->EndUpdate();
}

void TUchDamForm::AddBtnClick()
{
    // The hook and the range of Base are checked before the server call, because action 1 creates
    // the record at once and without an editor it would be left behind empty.
    if (!CanEdit || !MainHooks.EditDamage || Base < 0 || Base > 2)
        return;
    DM->cdsPotrSystem.Close();
    int rec = 0;
    // The number goes in as 0 by reference, and what the call leaves in it identifies the new
    // record for the editor and for the deletion after a cancel.
    DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), 0, 0, QString(), 1});
    if (MainHooks.EditDamage(this, false, Base, rec, IdPipe, QStringLiteral("Новая запись"))) {
        LoadRecords();
        return;
    }
    // A cancelled new record is deleted again.
    DM->cdsPotrSystem.Close();
    DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), 0, 0, QString(), 4});
}

void TUchDamForm::EditBtnClick()
{
    const TItemNode *r = ItemOf(UchDamVST->FocusedNode());
    if (!r || !CanEdit || !MainHooks.EditDamage)
        return;
    // Copied out of the item because the server call takes it by reference and must not write into
    // the displayed list.
    int rec = r->Id;
    DM->cdsPotrSystem.Close();
    bool stored = false;
    // A record entered from the passport is prepared with action 30 and edited under this
    // section's Base; any other one uses action 3 and takes its kind from the record's own Vid.
    if (r->FromPassport) {
        if (Base < 0 || Base > 2)
            return;
        DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), 0, 0, QString(), 30});
        stored = MainHooks.EditDamage(this, false, Base, rec, IdPipe, QStringLiteral("Редактирование записи"));
    } else {
        // An empty Vid was loaded as -1, so such a record is not opened.
        if (r->Vid < 0 || r->Vid > 2)
            return;
        DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), 0, 0, QString(), 3});
        // Vid 2 opens the editor with kind 2, and both 0 and 1 open it with kind 0.
        stored = MainHooks.EditDamage(this, true, r->Vid == 2 ? 2 : 0, rec, IdPipe, QStringLiteral("Редактирование записи"));
    }
    // A cancelled edit keeps the list as it is, with its focus and scroll position.
    if (stored)
        LoadRecords();
}

void TUchDamForm::DelBtnClick()
{
    const TItemNode *r = ItemOf(UchDamVST->FocusedNode());
    // The question comes last in the condition, so it is not asked when no record is focused or
    // access is missing.
    if (!r || !CanEdit || !ShowRequest(QStringLiteral("Удаление текущей записи по аварии. Продолжить?")))
        return;
    // The id is taken before LoadRecords empties Items, after which the item pointer is no longer
    // valid.
    int rec = r->Id;
    DM->AppServer(QStringLiteral("UchDam"), {IdObject, IdPipe, VarRef(rec), 0, 0, QString(), 4});
    LoadRecords();
}

void TUchDamForm::ExcelBtnClick()
{
    ExportVSTToExcel(UchDamVST, {}, false, false);
}

void TUchDamForm::PrintBtnClick()
{
    if (UchDamVST->TopCount() == 0) {
        ShowMessage(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    // With no printing function registered the button does nothing.
    if (MainHooks.PrintTable)
        MainHooks.PrintTable(PrintedTable());
}

TMainHooks::TTableReport TUchDamForm::PrintedTable() const
{
    // The printout's columns (grid column, caption): the description and cause stay on screen.
    static const std::pair<int, const char *> columns[] = {
        {0, "Дата и время обнаружения"}, {1, "Дата и время ликвидации"}, {2, "Прод-ть работ, ч"}, {3, "Длина, м"},
        {4, "Темп. воз духа"}, {9, "Адрес"}, {5, "Способ выполнения работ"}, {6, "Вид отключения"},
        {7, "Характер нарушения"}, {11, "Потр. 1 кат."}, {12, "Потр. 2 кат."}, {13, "Потр. 3 кат."}, {14, "Отключено жителей"}};
    TMainHooks::TTableReport t;
    t.Title = QStringLiteral("Аварии на участке трубопровода: ") + PipeCap;
    t.FirstWidth = 120;
    // The captions and the cells below come from the same table, so a column added or moved there
    // stays aligned in both.
    for (const auto &[column, caption] : columns)
        t.Captions << QString::fromUtf8(caption);
    for (TTreeNode *n : UchDamVST->Nodes()) {
        QStringList row;
        for (const auto &[column, caption] : columns)
            row << UchDamVST->Text(n, column);
        t.Rows << row;
    }
    return t;
}
