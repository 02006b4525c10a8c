/*
 * Shows device readings of consumers or of CTP objects in a grid, with sorting, marking, selection
 * on the schematic and export to a workbook. The constructor builds the columns and controls, and
 * the first showing sets the date limits from the aggregation setting. FillGrid then asks the
 * server for one contour after another and adds rows through FillKontur, AddDataSetRow and NewRow.
 * Hidden columns carry the id, the contour and the mark of a row, and an empty id tells a
 * contour's header from a reading. The last sort is remembered and applied again after a refill.
 */
#include "calc/DispReadingsForm.h"
#include "calc/VLTablesGrid.h"
#include "exchange/Workbook.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/SocketConnection.h"
#include "platform/core/IntegrationBus.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schematic/widgets/SearchGrid.h"
#include "schematic/widgets/XSGridPro.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Parent owns the button; the returned pointer is for connecting and switching it. The object name
// makes it findable from outside.
QToolButton *ReadingsButton(QWidget *Parent, QHBoxLayout *Row, const QString &Name, const QString &Caption, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setText(Caption);
    b->setToolTip(Hint);
    Row->addWidget(b);
    return b;
}

// Makes a check box in the same way, owned by Parent and starting unchecked.
QCheckBox *ReadingsCheck(QWidget *Parent, QHBoxLayout *Row, const QString &Name, const QString &Caption)
{
    auto *b = new QCheckBox(Caption, Parent);
    b->setObjectName(Name);
    Row->addWidget(b);
    return b;
}

// The visible columns of each window (captions of the workbook and the fields that fill them).
QVector<TDispReadingsForm::TColCapField> DispColumns(bool Consumers)
{
    // The captions are Cyrillic and read as UTF-8, while field names are plain Latin. Tip defaults
    // to 1, and a column with Tip 0 is left blank when rows are filled.
    const auto cap = [](const char *Cap, const char *Field, quint8 Tip = 1) {
        return TDispReadingsForm::TColCapField{QString::fromUtf8(Cap), QString::fromLatin1(Field), Tip, false};
    };
    QVector<TDispReadingsForm::TColCapField> cols;
    // The name column takes its Tip from the access rules, so a user without access sees the rows
    // with an empty name.
    cols << cap("Наименование", "Cod", quint8(GetAccType(Consumers ? QStringLiteral("Dat_Potr_Caption") : QStringLiteral("Dat_CTP_Cap"), 0)));
    if (Consumers)
        cols << cap("Имя контура", "konturCap");
    // The empty field name marks the column that AddDataSetRow fills with the aggregation's
    // caption instead of a value from the dataset.
    cols << cap("Агрегатное состояние", "") << cap("Напор - отопление подающая(м):", "P_otop_pod")
         << cap("Напор - отопление обратная(м):", "P_otop_obr") << cap("Напор - ГВС подающая(м):", "P_GVS_pod")
         << cap("Напор - ГВС обратная(м):", "P_GVS_obr");
    if (Consumers)
        cols << cap("Температура - отопление на входе(°С):", "T_otop_pod") << cap("Температура - отопление на выходе(°С):", "T_otop_obr")
             << cap("Температура - ГВС на входе(°С):", "T_gvs_pod") << cap("Температура - ГВС на выходе(°С):", "T_gvs_obr");
    else
        cols << cap("Температура - отопление подающая(°С):", "T_otop_pod") << cap("Температура - отопление обратная(°С):", "T_otop_obr")
             << cap("Температура - ГВС подающая(°С):", "T_gvs_pod") << cap("Температура - ГВС обратная(°С):", "T_gvs_obr");
    cols << cap("Массовый расход - отопление(т/ч):", "G_otop_pod") << cap("Массовый расход - ГВС(т/ч):", "G_gvs_pod");
    // Both windows come to thirteen columns: consumers have the contour's name in addition, the
    // others the outdoor temperature. The two width lists in the constructor must keep the same
    // count and order.
    if (!Consumers)
        cols << cap("Температура наружного воздуха(°С):", "T_voz");
    return cols;
}

// The sort key of a cell.
struct TSortKey
{
    // One of the two members is filled, depending on the kind of sort; the other keeps its
    // default.
    QString Text;
    double Number = 0;
};

// Returns a negative, zero or positive number. The text keys were put in upper case beforehand, so
// this case-sensitive comparison in effect ignores case.
int CompareKeys(const TSortKey &A, const TSortKey &B, bool Numeric)
{
    if (Numeric)
        return A.Number < B.Number ? -1 : A.Number > B.Number ? 1 : 0;
    return A.Text.compare(B.Text, Qt::CaseSensitive);
}

// Copies of the grid's rows with their keys at the same indexes. The two lists must move together,
// which is why the sorts exchange rows through Swap alone.
struct TSortRows
{
    QVector<QStringList> Rows;
    QVector<TSortKey> Keys;
    bool Numeric = false;

    bool Less(int A, int B) const { return CompareKeys(Keys[A], Keys[B], Numeric) < 0; }
    void Swap(int A, int B)
    {
        Rows.swapItemsAt(A, B);
        Keys.swapItemsAt(A, B);
    }
    // Quick sort with the last row of the range as the pivot.
    void Quick(int Lo, int Hi)
    {
        // Keys 5 2 8 4 show one pass: the pivot is 4, 5 and 2 change places, then the pivot moves
        // to index 1, giving 2 4 8 5. The left part has one row and the loop goes on with 8 5.
        while (Lo < Hi) {
            int i = Lo, j = Hi - 1;
            for (;;) {
                // Both scans stop at a key equal to the pivot, so a column of equal values is
                // split near the middle and not one row at a time. The price is that equal rows
                // may change their order.
                while (i <= j && Less(i, Hi))
                    ++i;
                while (j >= i && Less(Hi, j))
                    --j;
                if (i >= j)
                    break;
                Swap(i++, j--);
            }
            // Here the rows before i are not greater than the pivot and those from i on are not
            // less, so the exchange puts the pivot in its final place.
            Swap(i, Hi);
            // the smaller part by recursion, the larger by the loop
            if (i - Lo < Hi - i) {
                // Recursing into the smaller part keeps the depth near the logarithm of the row
                // count, even for unlucky data.
                Quick(Lo, i - 1);
                Lo = i + 1;
            } else {
                Quick(i + 1, Hi);
                Hi = i - 1;
            }
        }
    }
    void Bubble()
    {
        // Passes repeat until one of them swaps nothing. Neighbours change places only when
        // strictly out of order, so equal rows keep their order here.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 1; i < Rows.size(); ++i)
                if (Less(i, i - 1)) {
                    Swap(i, i - 1);
                    swapped = true;
                }
        }
    }
};

} // namespace

// Turns the setting into the server's aggregation code, the caption, the date format with its
// hint, and two flags: hourly and known. The codes are not the setting's numbers: 0, 1, 2, 3
// become 0, 2, 3, 4.
TDispAggregation DispAggregation(int DispAgr)
{
    switch (DispAgr) {
    case 0: return {0, QStringLiteral("Ср. часовое"), QStringLiteral("dd_MM_yyyy hh"), QStringLiteral("Текущий формат даты: День_Месяц_Год час"), true, true};
    case 1: return {2, QStringLiteral("Ср. суточное"), QStringLiteral("dd_MM_yyyy"), QStringLiteral("Текущий формат даты: День_Месяц_Год"), false, true};
    case 2: return {3, QStringLiteral("Ср. месячное"), QStringLiteral("MM_yyyy"), QStringLiteral("Текущий формат даты: Месяц_Год"), false, true};
    case 3: return {4, QStringLiteral("Ср. годовое"), QStringLiteral("yyyy"), QStringLiteral("Текущий формат даты: Год"), false, true};
    // Known is false here, and ApplyAggregation then leaves the window as it is.
    default: return {0, QString(), QStringLiteral("dd-MM-yyyy hh"), QString(), false, false};
    }
}

// Sorts the rows from FirstRow to LastRow by the column Col, in ascending order. Kind is "n" for
// numbers or "s" for text; another value changes nothing, and Flag has no effect.
void SortGridRows(TXSGridPro &Grid, int Col, int FirstRow, int Flag, const QString &Kind, int LastRow)
{
    Q_UNUSED(Flag);
    const bool numeric = Kind == QLatin1String("n");
    if (!numeric && Kind != QLatin1String("s"))
        return;
    // The range is cut to the grid, and with fewer than two rows left there is nothing to sort.
    FirstRow = std::max(FirstRow, 0);
    LastRow = std::min(LastRow, Grid.RowCount() - 1);
    if (LastRow <= FirstRow)
        return;
    TSortRows s;
    s.Numeric = numeric;
    for (int r = FirstRow; r <= LastRow; ++r) {
        // Whole rows are copied, hidden columns included, so a row keeps its id and mark wherever
        // it lands. The grid is written to only after the sort.
        s.Rows << Grid.Rows(r);
        const QString cell = Grid.Cells(Col, r);
        s.Keys << (numeric ? TSortKey{QString(), StrToFloatAnySep(cell.trimmed(), 0)} : TSortKey{cell.toUpper(), 0});
    }
    // The choice goes by the row count of the whole grid, not of the range: a grid of three rows
    // takes the bubble sort, one of four the quick sort.
    if (Grid.RowCount() > 3)
        s.Quick(0, int(s.Rows.size()) - 1);
    else
        s.Bubble();
    // Sorted row i belongs at FirstRow + i, so rows outside the range stay where they were.
    for (int i = 0; i < s.Rows.size(); ++i)
        Grid.SetRows(FirstRow + i, s.Rows[i]);
}

// Sheet row 0 holds the captions, and grid row r goes to sheet row r + 1. The hidden grid columns
// are not exported, because the loop runs over Cols.
void FillDispWorkbook(TWorkbook &Book, const TXSGridPro &Grid, const QVector<TDispReadingsForm::TColCapField> &Cols, int LeftCols)
{
    Book.SetRowBold(0, true);
    Book.SetRowWrap(0, true);
    for (int i = 0; i < Cols.size(); ++i)
        Book.SetText(i, 0, Cols[i].ColCap);
    for (int r = 0; r < Grid.RowCount(); ++r) {
        const int row = r + 1;
        // a contour's header row
        if (Grid.Cells(kDispIdCol, r).isEmpty()) {
            Book.SetRowBold(row, true);
            Book.SetRowFontSize(row, 14);
            Book.SetRowFill(row, kDispKonturShade);
        }
        // Column c of Cols and column c of the grid must be the same column; the constructor sets
        // the grid up from this very list.
        for (int c = 0; c < Cols.size(); ++c)
            SetExcelCellValue(Book, c, row, Grid.Cells(c, r));
    }
    // The leading text columns; the caller passes 3 for consumers and 2 otherwise.
    for (int c = 0; c < LeftCols; ++c) {
        Book.SetColumnLeft(c);
        Book.FitColumn(c);
    }
}

TDispReadingsForm::TDispReadingsForm(QWidget *Owner, bool Consumers)
    : QWidget(Owner), fConsumers(Consumers), fObjType(Consumers ? obPotr : obCTP)
{
    // Closing destroys the object, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const int width = Consumers ? 1040 : 1000;
    // The minimum and the maximum width are equal: the window can be resized in height only.
    setMinimumSize(width, 285);
    setMaximumWidth(width);
    resize(width, 400);
    // Must come before BuildControls, which takes the grid's captions from it.
    ColArray = DispColumns(Consumers);
    BuildControls(Consumers ? QVector<int>{152, 102, 81, 66, 68, 67, 67, 66, 68, 68, 66, 64, 64}
                            : QVector<int>{152, 81, 66, 68, 67, 67, 66, 68, 68, 66, 64, 64, 53});
    // a monitor of its own makes the window a normal one, centred there
    const int monitor = ParamSet.WindMonitors.Ish;
    const QList<QScreen *> screens = QGuiApplication::screens();
    Qt::WindowFlags flags = windowFlags();
    // Monitors are counted from 1 in the setting. With 0, or a number above the count of connected
    // screens, the window stays where its owner puts it.
    if (monitor > 0 && monitor <= screens.size()) {
        flags |= Qt::Window;
        const QRect g = screens[monitor - 1]->geometry();
        // Centres by half the spare space: on a screen 1920 wide that starts at 0, a width of 1000
        // gives the left edge 460.
        move(g.left() + (g.width() - this->width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    if (ParamSet.WindMonitors.stIsh)
        flags |= Qt::WindowStaysOnTopHint;
    // Both flags are collected first and set together. Qt hides a widget whose window flags
    // change, so this is done before the window is shown.
    setWindowFlags(flags);
}

// Widths needs an entry for each visible column, since both the sort buttons and the grid read it
// by column index.
void TDispReadingsForm::BuildControls(const QVector<int> &Widths)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (fConsumers) {
        SortPanel = new QWidget(this);
        SortPanel->setObjectName(QStringLiteral("SortPanel"));
        auto *row = new QHBoxLayout(SortPanel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *group = new QButtonGroup(SortPanel);
        group->setExclusive(true);
        for (int c = 0; c < kDispVisibleCols; ++c) {
            auto *b = new QToolButton(SortPanel);
            b->setObjectName(QStringLiteral("SortBtn%1").arg(c));
            b->setCheckable(true);
            b->setText(QStringLiteral("▲"));
            b->setProperty("Tag", c);
            // The hint is also the sort's kind: a click hands it to SortGridRows. Columns 0 to 2
            // hold text and the rest numbers, so another hint text would stop the sort.
            b->setToolTip(c <= 2 ? QStringLiteral("s") : QStringLiteral("n"));
            // The same width as the column below, which keeps the button above it.
            b->setFixedWidth(Widths[c]);
            group->addButton(b);
            row->addWidget(b);
            SortBtns << b;
            connect(b, &QToolButton::clicked, this, [this, b] { SortBtnClick(b->property("Tag").toInt(), b->toolTip()); });
        }
        row->addStretch(1);
        layout->addWidget(SortPanel);
    }
    Grid = new TXSGridPro(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetColCount(kDispColCount);
    Grid->SetFixedRows(0);
    Grid->SetFixedCols(0);
    // The grid starts with one blank row; NewRow reuses it for the first data.
    Grid->SetRowCount(1);
    Grid->SetDefaultRowHeight(19);
    QStringList captions;
    for (const TColCapField &c : ColArray)
        captions << c.ColCap;
    // Four empty captions for the hidden service columns that follow the visible ones.
    captions << QString() << QString() << QString() << QString();
    Grid->SetCaptions(captions);
    for (int c = 0; c < kDispVisibleCols; ++c)
        Grid->SetColWidths(c, Widths[c]);
    // The column that holds "1" for a marked row; AllSelectedBtnClick and UnSelInTablClick write
    // to it.
    Grid->GetColAttr(kDispMarkCol)->SetColType(ctMark);
    Grid->MarkColor = QColor(166, 202, 240);
    // Hidden from the user, but read by the selection, the export and the showing on the
    // schematic.
    for (int c = kDispIdCol; c < kDispColCount; ++c)
        Grid->GetColAttr(c)->SetVisible(false);
    Grid->BGLine.SetColor(QColor(255, 255, 225)); // the tooltip background
    Grid->BGLine.SetInterval(2);
    Grid->BGLine.SetDoIt(true);
    Grid->SetSelectedColor(QColor(159, 255, 215));
    // The readings are for looking at; no click or key opens a cell for editing.
    Grid->Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetCol(2);
    Grid->setEnabled(false);
    connect(Grid->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &Now) { RowChanged(Now.row()); });
    layout->addWidget(Grid, 1);

    if (fConsumers) {
        SearchGridFrame = new TSearchGridFrame(this);
        SearchGridFrame->setObjectName(QStringLiteral("SearchGridFrame"));
        SearchGridFrame->hide();
        SearchGridFrame->InstallShortcut(this);
        layout->addWidget(SearchGridFrame);
    }

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    CTPDatePic = new QDateTimeEdit(panel);
    CTPDatePic->setObjectName(QStringLiteral("CTPDatePic"));
    CTPDatePic->setCalendarPopup(true);
    // A starting format, replaced on the first showing when the aggregation is known.
    CTPDatePic->setDisplayFormat(QStringLiteral("dd-MM-yyyy hh"));
    row->addWidget(CTPDatePic);
    RefreshBtn = ReadingsButton(panel, row, QStringLiteral("RefreshBtn"), QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = ReadingsButton(panel, row, QStringLiteral("ShowSelBtn"), QStringLiteral("выделенные"),
                             QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    ShowSelBtn->setCheckable(true);
    ShowBtn = ReadingsButton(panel, row, QStringLiteral("ShowBtn"), QStringLiteral("Показать"),
                          fConsumers ? QStringLiteral("Показать на схеме текущий потребитель") : QStringLiteral("Показать на схеме текущий ЦТП"));
    AllSelectedBtn = ReadingsButton(panel, row, QStringLiteral("AllSelectedBtn"), QStringLiteral("Равные"),
                                 QStringLiteral("Выделить все записи со значением параметров равным текущему"));
    UnSelInTablSB = ReadingsButton(panel, row, QStringLiteral("UnSelInTablSB"), QStringLiteral("Снять"), QStringLiteral("Снять выделение со всех строк"));
    SelAllObjects = ReadingsButton(panel, row, QStringLiteral("SelAllObjects"), QStringLiteral("На схеме"), QStringLiteral("Выделить выбранные объекты на схеме"));
    UnselSB = ReadingsButton(panel, row, QStringLiteral("UnselSB"), QStringLiteral("Снять на схеме"), QStringLiteral("Снять выделение объектов со схемы"));
    ExcelBtn = ReadingsButton(panel, row, QStringLiteral("ExcelBtn"), QStringLiteral("Excel"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = ReadingsButton(panel, row, QStringLiteral("PrintBtn"), QStringLiteral("Печать"), QStringLiteral("Распечатать данные"));
    PrintBtn->hide();
    SubKontursCBox = ReadingsCheck(panel, row, QStringLiteral("SubKontursCBox"), QStringLiteral("Вложенные контура"));
    EmptyKontursCBox = ReadingsCheck(panel, row, QStringLiteral("EmptyKontursCBox"), QStringLiteral("Пустые контура"));
    NullsCBox = ReadingsCheck(panel, row, QStringLiteral("NullsCBox"), QStringLiteral("Исключить нулевые"));
    row->addStretch(1);
    // The controls of the other window are hidden, not left out: FillGrid and the methods it calls
    // read the three check boxes in both windows, and a hidden one stays unchecked.
    if (fConsumers) {
        AllSelectedBtn->hide();
        UnSelInTablSB->hide();
    } else {
        SubKontursCBox->hide();
        EmptyKontursCBox->hide();
        NullsCBox->hide();
    }
    // Nothing to show or export until FillGrid has run.
    ShowBtn->setEnabled(false);
    ExcelBtn->setEnabled(false);
    layout->addWidget(panel);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    // Panel 0 shows the current row, panel 2 the number of marked rows; the last one takes the
    // remaining width.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(status);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(status);

    connect(RefreshBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    // The button has already changed its state when clicked arrives, so the refill sees the new
    // filter.
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowBtnClick(); });
    // Acts on the press and not on the release, unlike the buttons around it.
    connect(AllSelectedBtn, &QToolButton::pressed, this, [this] { AllSelectedBtnClick(); });
    connect(UnSelInTablSB, &QToolButton::clicked, this, [this] { UnSelInTablClick(); });
    connect(SelAllObjects, &QToolButton::clicked, this, [this] { SelAllObjectsClick(); });
    // the main window's "Снять выделение" asks for an active schematic window, which this one is not
    connect(UnselSB, &QToolButton::clicked, this, [] {
        if (!ObjectsManadger)
            return;
        ObjectsManadger->CancelObjSelection();
        if (MainServices.UpdateSchemWindows)
            MainServices.UpdateSchemWindows();
    });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { ExcelBtnClick(); }); });
}

void TDispReadingsForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // A window can be shown again after being hidden; the date the user has picked must survive
    // that.
    if (fShown)
        return;
    fShown = true;
    SortCol = -1;
    ApplyAggregation();
    // The search works on this grid; the frame exists in the consumers' window only.
    if (SearchGridFrame)
        SearchGridFrame->ParGrid = Grid;
}

void TDispReadingsForm::ApplyAggregation()
{
    const TDispAggregation a = DispAggregation(ParamSet.Disp.Agr);
    // An unknown setting keeps the previous aggregation, date format and limits.
    if (!a.Known)
        return;
    Agregat = a.Agregat;
    sAgregat = a.sAgregat;
    CTPDatePic->setDisplayFormat(a.Format);
    CTPDatePic->setToolTip(a.Hint);
    // the hourly readings end with the last full hour of yesterday
    const QDateTime latest = a.Hourly ? QDateTime(QDate::currentDate(), QTime(0, 0)).addSecs(-3600) : QDateTime(QDate::currentDate(), QTime(0, 0));
    // The upper limit is also the starting date. On 15 March the hourly readings start at 14 March
    // 23:00, the others at 15 March 00:00.
    CTPDatePic->setMaximumDateTime(latest);
    CTPDatePic->setDateTime(latest);
}

// Gives the index of a row ready for data. After a clearing the first call returns 0 and uses the
// blank row, the second grows the grid to two rows and returns 1. A grid whose blank row was
// dropped grows from 0 and also gives 0.
int TDispReadingsForm::NewRow()
{
    if (fEmpty && Grid->RowCount() == 1) {
        fEmpty = false;
        return 0;
    }
    fEmpty = false;
    Grid->SetRowCount(Grid->RowCount() + 1);
    return Grid->RowCount() - 1;
}

// Keeps the counter and the status text in step.
void TDispReadingsForm::SetMarkCount(int Count)
{
    fMarked = Count;
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(Count));
}

void TDispReadingsForm::RowChanged(int Row)
{
    // Qt reports -1 when no row is current; the old text then stays. Both numbers count from 0:
    // the first of ten rows shows as "0/9".
    if (Row >= 0)
        StatusPanels[0]->setText(QStringLiteral("%1/%2").arg(Row).arg(Grid->RowCount() - 1));
}

// Reads the grid anew from the server for the picked date and the chosen contours, then brings
// back the current row, the scroll position and the last sort.
void TDispReadingsForm::FillGrid()
{
    ShowWait();
    // the last sort is applied again and the wait window closed, also after a failure
    const auto finish = [this] {
        if (SortCol != -1)
            SortGridRows(*Grid, SortCol, 0, 1, SortTip, Grid->RowCount() - 1);
        HideWait();
    };
    try {
        // The date is sent as text in the picker's own format, so the aggregation also decides how
        // much of it the server gets.
        sDate = CTPDatePic->dateTime().toString(CTPDatePic->displayFormat());
        TIstsList konturs;
        GetKonturList(SubKontursCBox->isChecked(), konturs);
        if (SortPanel)
            SortPanel->setEnabled(!SubKontursCBox->isChecked());
        // Taken before the grid is cleared, as clearing loses them.
        const int oldRow = Grid->Row(), oldTop = Grid->TopRow();
        fMarked = 0;
        // One blank row with fEmpty set is the state that NewRow and AddDataSetRow recognise as an
        // empty grid.
        Grid->SetRowCount(1);
        Grid->SetRows(0, QStringList(kDispColCount));
        fEmpty = true;
        for (const TIstokRec &k : konturs)
            FillKontur(k.Id, k.Cap, SubKontursCBox->isChecked());
        // False when the "selected only" filter dropped the blank row and no other row was added.
        const bool any = Grid->RowCount() >= 1;
        Grid->setEnabled(any);
        ShowBtn->setEnabled(any);
        ExcelBtn->setEnabled(any);
        if (any) {
            Grid->Grid->setFocus();
            // The former row is kept if it still exists; otherwise the last one becomes current.
            Grid->SetRow(oldRow >= 0 && oldRow < Grid->RowCount() ? oldRow : Grid->RowCount() - 1);
            Grid->SetTopRow(std::max(oldTop, 0));
        }
        // AddDataSetRow has counted the marked rows in fMarked; this puts the sum in the status
        // bar.
        SetMarkCount(fMarked);
    } catch (...) {
        // The sort and the hiding of the wait window are done before the exception goes on.
        finish();
        throw;
    }
    finish();
}

// Loads one contour and adds its rows. Server and standard errors are reported here and not passed
// on, so FillGrid goes on with the next contour after a failure.
void TDispReadingsForm::FillKontur(int IdKontur, const QString &Caption, bool WithHeader)
{
    TClientDataSet &ds = fConsumers ? DM->cdsPotrInfo : DM->cdsDop;
    try {
        ds.Close();
        // Local variables for VarRef. Without an objects manager the object comes from
        // CurrObjectId.
        int object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : CurrObjectId, kontur = IdKontur, agregat = Agregat;
        QString date = sDate;
        // The first argument tells the server which readings are wanted: 1 for consumers, 7 for
        // the others.
        DM->AppServer(QStringLiteral("GetDispValuesTable"), {fConsumers ? 1 : 7, VarRef(object), VarRef(kontur), VarRef(agregat), VarRef(date)});
        ds.Open();
        SetWaitProgressMax(ds.RecordCount());
        // A contour with rows gets its header when nested contours are shown; with the box for
        // empty contours checked, the header appears whatever the row count. It fills just the
        // first cell, and the missing id marks it as a header.
        if ((WithHeader && ds.RecordCount() > 0) || EmptyKontursCBox->isChecked())
            Grid->SetCells(0, NewRow(), Caption);
        for (; !ds.Eof(); ds.Next()) {
            StepWaitProgress(1);
            AddDataSetRow(ds);
        }
        ds.Close();
    } catch (const EServerError &e) {
        // The dataset is shared with other code, so it is closed after a failure as well.
        ds.Close();
        qWarning("GetDispValuesTable: %s", qPrintable(e.Text()));
        // The start of the text tells an unreachable service from a request that the bus received
        // but could not carry out.
        ShowMessage(e.Text().startsWith(BusUnreachablePrefix()) ? QStringLiteral("Не удается подключиться к Веб Сервису")
                                                                 : QStringLiteral("Ошибка выполнения запроса на интеграционной шине"));
    } catch (const std::exception &e) {
        ds.Close();
        qWarning("GetDispValuesTable: %s", e.what());
        ShowMessage(QStringLiteral("Ошибка обработки данных \"Вельмор\""));
    }
}

// Adds the current record as one grid row unless a filter rejects it. The filters come before
// NewRow, so a rejected record leaves no gap.
void TDispReadingsForm::AddDataSetRow(TClientDataSet &ds)
{
    const auto text = [&ds](const QString &f) { return ds.FieldByName(f).AsString(); };
    if (NullsCBox->isChecked()) {
        bool keep = false;
        // Starts after the name, contour and state columns, as only the measured values count. One
        // value other than zero is enough to keep the record; fields with a single blank count as
        // missing.
        for (int c = 3; c < ColArray.size() && !keep; ++c) {
            if (ColArray[c].FieldCap.isEmpty())
                continue;
            const QString v = text(ColArray[c].FieldCap);
            keep = v != QLatin1String(" ") && StrToFloatAnySep(v.trimmed(), 0) != 0;
        }
        if (!keep)
            return;
    }
    const int id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    // Whether the object is selected on the schematic now; this drives both the filter and the
    // initial mark.
    const bool selected = ObjectsManadger && ObjectsManadger->IsElemSelected(id, ObjTypes()[fObjType].TypeInd);
    if (!selected && ShowSelBtn->isChecked()) {
        // the row is added and dropped again: the empty row of an empty grid goes too
        if (fEmpty && Grid->RowCount() == 1) {
            // NewRow must not reuse a row that is gone, so the flag is cleared together with it.
            fEmpty = false;
            Grid->SetRowCount(0);
        }
        return;
    }
    QStringList cells(kDispColCount);
    for (int c = 0; c < ColArray.size(); ++c) {
        // Three special cases precede the plain copy: no field name gives the aggregation's
        // caption, Tip 0 leaves the cell blank, and a consumer's name is put together from the
        // parts of the address.
        const TColCapField &col = ColArray[c];
        if (col.FieldCap.isEmpty())
            cells[c] = sAgregat;
        else if (col.Tip == 0)
            continue;
        else if (fConsumers && col.FieldCap == QLatin1String("Cod"))
            cells[c] = MakeAddressCaption(text(QStringLiteral("StreetCap")).trimmed(), text(QStringLiteral("ShortCap")).trimmed(),
                                          text(QStringLiteral("Number")).trimmed(), text(QStringLiteral("Block")).trimmed(),
                                          text(QStringLiteral("Structure")).trimmed(), text(QStringLiteral("Cod")).trimmed(), text(QStringLiteral("AbonNumber")));
        else
            cells[c] = text(col.FieldCap);
    }
    cells[kDispIdCol] = QString::number(id);
    cells[kDispKonturCol] = text(QStringLiteral("IdKontur"));
    // An object selected on the schematic comes in already marked.
    cells[kDispMarkCol] = selected ? QStringLiteral("1") : QStringLiteral("0");
    if (selected)
        ++fMarked;
    // The row is requested last, when its cells are complete.
    Grid->SetRows(NewRow(), cells);
}

// Sorts by the column of the clicked button; Kind is the button's hint, "s" or "n".
void TDispReadingsForm::SortBtnClick(int Col, const QString &Kind)
{
    // Sorting would move the rows under an open cell editor, so the click is ignored while one is
    // open.
    if (Grid->Grid->isPersistentEditorOpen(Grid->Grid->currentIndex()))
        return;
    ShowWait();
    SortGridRows(*Grid, Col, 0, 1, Kind, Grid->RowCount() - 1);
    // Kept so that FillGrid can repeat this sort on fresh data.
    SortCol = Col;
    SortTip = Kind;
    HideWait();
}

void TDispReadingsForm::ShowBtnClick()
{
    const int row = Grid->Row();
    if (row < 0 || row >= Grid->RowCount())
        return;
    // Empty on a contour's header row, which has no object to show.
    const QString id = Grid->Cells(kDispIdCol, row);
    TSchemFormBase *schem = ActiveSchemForm();
    // nothing to show on without a schematic window
    if (id.isEmpty() || !schem)
        return;
    schem->ShowObject(id.toInt(), fObjType);
}

// Marks the rows whose cell in the current column equals the current cell and unmarks the others.
// The texts are compared as they stand, so "65" and "65.0" are different.
void TDispReadingsForm::AllSelectedBtnClick()
{
    const int col = Grid->Col(), row = Grid->Row();
    if (col < 0 || row < 0)
        return;
    const QString current = Grid->Cells(col, row);
    int count = 0;
    for (int r = 0; r < Grid->RowCount(); ++r) {
        const bool same = Grid->Cells(col, r) == current;
        // An unmarked row gets an empty text here and "0" elsewhere; both mean the same, because
        // readers of the mark look for "1".
        Grid->SetCells(kDispMarkCol, r, same ? QStringLiteral("1") : QString());
        count += same ? 1 : 0;
    }
    // Marks change the look of entire rows, so the whole visible area is repainted.
    Grid->Grid->viewport()->update();
    SetMarkCount(count);
}

// Clears the marks in the table; the selection on the schematic stays.
void TDispReadingsForm::UnSelInTablClick()
{
    for (int r = 0; r < Grid->RowCount(); ++r)
        Grid->SetCells(kDispMarkCol, r, QStringLiteral("0"));
    Grid->Grid->viewport()->update();
    SetMarkCount(0);
}

void TDispReadingsForm::SelAllObjectsClick()
{
    // Null without an objects manager or without an array for this object type. The array stays
    // with its owner; this is a borrowed pointer.
    TSchemObjectsArr *arr = ObjectsManadger ? ObjTypes()[fObjType].ObjectsArr.get() : nullptr;
    if (!arr)
        return;
    for (int r = 0; r < Grid->RowCount(); ++r)
        if (Grid->Cells(kDispMarkCol, r) == QLatin1String("1"))
            arr->SelectById(Grid->Cells(kDispIdCol, r).toInt());
    // The schematic windows are refreshed once after the loop and not for each object. The hook
    // may be unset.
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TDispReadingsForm::ExcelBtnClick()
{
    // An empty name means that no file was chosen.
    QString name = AskExcelFileName(this, kExcelFilter);
    if (name.isEmpty())
        return;
    TWorkbook book;
    // The left-aligned columns are the name, the contour and the state for consumers, and the name
    // and the state for the others.
    FillDispWorkbook(book, *Grid, ColArray, fConsumers ? 3 : 2);
    SaveWorkbookShowingErrors(book, name);
}
