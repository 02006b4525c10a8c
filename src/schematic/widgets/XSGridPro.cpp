/*
 * Shows a table of texts with a strip of caption labels above it. The model stores the texts, the
 * delegate hands each cell to DrawCell, and CellBackground decides its colour from the column's
 * attributes, marks, bands and selection. A column consists of a bevel, a label and a TColAttr in
 * three parallel lists that SetColCount keeps at fColCount entries. The view's header is hidden,
 * so LayoutCaptions has to follow each change of width, scroll position or column order. With
 * RowAutoHeight, painting measures wrapped text and makes rows grow, while changes to text or
 * total width put them back to the default height first.
 */
#include "schematic/widgets/XSGridPro.h"
#include "platform/ColorPick.h"
#include "platform/core/IniFile.h"
#include "shell/settings/TextHelpers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// Copies the settings but not the column index or the callbacks, so the attribute stays bound to
// its own column. Visibility comes last: when it turns on, ColVisibleChanged reads the fColWidth
// copied just before.
void TColAttr::Assign(const TColAttr &O)
{
    fFont = O.fFont;
    fAlign = O.fAlign;
    fColType = O.fColType;
    fConditions = O.fConditions;
    fMoreValue = O.fMoreValue;
    fLessValue = O.fLessValue;
    fMoreColor = O.fMoreColor;
    fMidColor = O.fMidColor;
    fLessColor = O.fLessColor;
    fWholeRow = O.fWholeRow;
    fWrap = O.fWrap;
    fAutoHeight = O.fAutoHeight;
    fColWidth = O.fColWidth;
    Changed();
    SetVisible(O.fVisible);
}

void TColAttr::SetVisible(bool Value)
{
    // Without a change there is no callback; a second hide would otherwise overwrite the
    // remembered width with that of a hidden column.
    if (fVisible == Value)
        return;
    fVisible = Value;
    if (onChangedColVisible)
        onChangedColVisible(this, fColIndex, Value);
}

// Builds lines character by character and breaks when the next one would exceed Width. With one
// unit per character and Width 5, "ab cd ef" becomes "ab cd" and " ef" for wtSymbol, but "ab " and
// "cd ef" for word wrap. A word with no break point runs on past Width.
QStringList SplitCellText(const QString &Text, int Width, TWrapType Wrap, const std::function<int(const QString &)> &Measure)
{
    QStringList lines;
    if (Wrap == wtNone) {
        lines << Text;
        return lines;
    }
    QString line;
    qsizetype lastBreak = -1; // in line
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text[i];
        // The test for an empty line gives each line at least one character even when Width is
        // smaller than that character.
        if (!line.isEmpty() && Measure(line + ch) > Width) {
            if (Wrap == wtSymbol) {
                lines << line;
                line.clear();
                lastBreak = -1;
            } else if (lastBreak >= 0) {
                lines << line.left(lastBreak + 1);
                line = line.mid(lastBreak + 1);
                lastBreak = -1;
                for (qsizetype k = 0; k < line.size(); ++k)
                    if (line[k] == u' ' || line[k] == u',' || line[k] == u'.')
                        lastBreak = k;
            }
        }
        line += ch;
        // Space, comma and full stop are break points and stay at the end of the line they close.
        if (ch == u' ' || ch == u',' || ch == u'.')
            lastBreak = line.size() - 1;
    }
    // Added even when empty, so an empty text gives one empty line.
    lines << line;
    return lines;
}

// The cell texts of the panel.
class TXSGridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : fRows; }
    int columnCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : fCols; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // The tooltip has the cell's text too, which helps where a column is too narrow to show
        // it.
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return Cell(i.column(), i.row());
        return {};
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        SetCell(i.column(), i.row(), v.toString());
        return true;
    }
    // Cells are not flagged editable, so the view opens no editor on them; texts change through
    // SetCell.
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

    // A stored row may be shorter than fCols, as SetCell pads it only up to the column written.
    // Places beyond its end, or outside the table, read as empty text.
    QString Cell(int c, int r) const
    {
        if (r < 0 || r >= fRows || c < 0 || c >= fCols)
            return {};
        const QStringList &row = fCells[r];
        return c < row.size() ? row[c] : QString();
    }
    void SetCell(int c, int r, const QString &v)
    {
        if (r < 0 || r >= fRows || c < 0 || c >= fCols)
            return;
        QStringList &row = fCells[r];
        while (row.size() <= c)
            row << QString();
        row[c] = v;
        emit dataChanged(index(r, c), index(r, c));
    }
    // Texts inside the new size survive. Rows are cut when columns go, so old texts do not
    // reappear if the columns are added again. The model reset clears the view's current cell;
    // SetRowCount puts it back.
    void Resize(int cols, int rows)
    {
        beginResetModel();
        fCols = std::max(0, cols);
        fRows = std::max(0, rows);
        fCells.resize(fRows);
        for (QStringList &row : fCells)
            if (row.size() > fCols)
                row = row.mid(0, fCols);
        endResetModel();
    }

private:
    int fCols = 0, fRows = 0;
    QVector<QStringList> fCells;
};

namespace {

class TXSGridDelegate : public QStyledItemDelegate
{
public:
    TXSGridDelegate(TXSGridPro *owner) : QStyledItemDelegate(owner), fOwner(owner) {}
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // DrawCell changes font, pen and clipping; save and restore keep that from reaching the
        // next cell.
        p->save();
        fOwner->DrawCell(*p, o.rect, i.column(), i.row());
        p->restore();
    }

private:
    TXSGridPro *fOwner;
};

QColor SystemColor(QPalette::ColorRole Role)
{
    return QApplication::palette().color(Role);
}

} // namespace

TXSGridPro::TXSGridPro(QWidget *parent) : QFrame(parent)
{
    FixedColor = SystemColor(QPalette::Button);
    GridColor = SystemColor(QPalette::Base);
    BGLine.SetColor(SystemColor(QPalette::ToolTipBase));
    // A change of the band settings repaints the grid at once.
    BGLine.onChanged = [this] { RepaintGrid(); };
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(fCapHeight);
    TopPanel->setAutoFillBackground(true);
    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *b = new QVBoxLayout(BottomPanel);
    b->setContentsMargins(1, 1, 1, 1);
    Grid = new QTableView(BottomPanel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setFrameShape(QFrame::NoFrame);
    fModel = new TXSGridModel(this);
    Grid->setModel(fModel);
    Grid->setItemDelegate(new TXSGridDelegate(this));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    // Scrolling by item makes the bar's value a row number, which TopRow and SetTopRow depend on;
    // the horizontal bar serves LeftCol in the same way.
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets callers set rows lower than the style's usual minimum height.
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->verticalHeader()->setDefaultSectionSize(fDefaultRowHeight);
    Grid->horizontalHeader()->setDefaultSectionSize(fDefaultColWidth);
    Grid->horizontalHeader()->setSectionsMovable(true);
    // The viewport receives the mouse presses, so the right click for the column menu is caught
    // there.
    Grid->viewport()->installEventFilter(this);
    b->addWidget(Grid);
    v->addWidget(TopPanel);
    v->addWidget(BottomPanel, 1);
    // The captions are separate widgets and would stay behind without these connections when a
    // column is resized, scrolled or moved.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { LayoutCaptions(); });
    connect(Grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        LayoutCaptions();
        if (OnTopLeftChanged)
            OnTopLeftChanged(this);
    });
    connect(Grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnTopLeftChanged)
            OnTopLeftChanged(this);
    });
    // A moved column keeps its caption label (labels belong to the logical columns).
    connect(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        LayoutCaptions();
        if (OnColumnMoved)
            OnColumnMoved(this, from, to);
    });
    resize(400, 250);
    // The counts are set once the view, model and panels exist, since both setters use them. The
    // height of row 0 can be read only after SetRowCount has created it.
    SetColCount(5);
    SetRowCount(5);
    fFRowHeight = fFixedRows > 0 ? RowHeights(0) : -1;
}

TXSGridPro::~TXSGridPro()
{
    // The attributes have no parent widget; bevels and labels go with TopPanel.
    qDeleteAll(MasColA);
}

TColAttr *TXSGridPro::NewAttr(int Index)
{
    auto *a = new TColAttr(Index);
    // The font is set before the callbacks are connected, so a new attribute does not ask for a
    // repaint while its column is still being built.
    a->SetFont(font());
    a->onChanged = [this] { RepaintGrid(); };
    a->onChangedColVisible = [this](TColAttr *, int c, bool on) { ColVisibleChanged(c, on); };
    return a;
}

// Columns are added or removed at the right end, so the remaining ones keep their index,
// attributes and captions. A negative count is ignored.
void TXSGridPro::SetColCount(int Value)
{
    if (Value < 0)
        return;
    const int old = fColCount;
    if (Value > old) {
        for (int c = old; c < Value; ++c) {
            auto *bev = new QFrame(TopPanel);
            bev->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            auto *lab = new QLabel(bev);
            lab->setWordWrap(true);
            lab->setAlignment(Qt::AlignCenter);
            lab->setFont(fCaptionFont);
            // The column number travels with the label; eventFilter reads it back for
            // OnCaptionClick.
            lab->setProperty("Tag", c);
            lab->installEventFilter(this);
            // Captions may be set before their columns exist; they are taken up here.
            if (c < fCaptions.size())
                lab->setText(fCaptions[c]);
            bev->show();
            MasBev << bev;
            MasLab << lab;
            MasColA << NewAttr(c);
        }
    } else {
        for (int c = old - 1; c >= Value; --c) {
            delete MasBev.takeLast(); // the label with it
            MasLab.removeLast();
            delete MasColA.takeLast();
        }
    }
    // Lists and count must agree before the model is reset, because header signals can run
    // LayoutCaptions, which indexes the lists by fColCount.
    fColCount = Value;
    fModel->Resize(fColCount, fRowCount);
    for (int c = old; c < fColCount; ++c)
        Grid->setColumnWidth(c, fDefaultColWidth);
    LayoutCaptions();
}

void TXSGridPro::SetRowCount(int Value)
{
    if (Value < 0)
        return;
    // Read before Resize, whose model reset leaves the view without a current cell.
    const int cur = Row(), curCol = Col();
    fRowCount = Value;
    fModel->Resize(fColCount, fRowCount);
    // The first fixed row has a height of its own, which is applied again after the reset.
    if (fFixedRows > 0 && fFRowHeight > 0 && fRowCount > 0)
        Grid->setRowHeight(0, fFRowHeight);
    // The current row is restored by number if it still exists; otherwise the grid is left with no
    // current cell.
    if (cur >= 0 && cur < fRowCount)
        Grid->setCurrentIndex(fModel->index(cur, std::max(0, curCol)));
    if (OnRowCountChanged)
        OnRowCountChanged(this);
}

// The view itself is not told about fixed rows: the number decides how cells are painted and which
// rows the other methods treat as data. With 0, row 0 becomes an ordinary row and takes the
// default height.
void TXSGridPro::SetFixedRows(int Value)
{
    if (Value < 0)
        return;
    if (Value == 0 && fRowCount > 0) {
        Grid->setRowHeight(0, fDefaultRowHeight);
        fFRowHeight = fDefaultRowHeight;
    }
    fFixedRows = Value;
    RepaintGrid();
}

void TXSGridPro::SetFixedCols(int Value)
{
    if (Value >= 0) {
        fFixedCols = Value;
        RepaintGrid();
    }
}

void TXSGridPro::SetDefaultRowHeight(int Value)
{
    if (Value < 0)
        return;
    fDefaultRowHeight = Value;
    Grid->verticalHeader()->setDefaultSectionSize(Value);
    // Gives up individual heights, including those grown for wrapped text; a fixed first row gets
    // its own height back below.
    for (int r = 0; r < fRowCount; ++r)
        Grid->setRowHeight(r, Value);
    if (fFixedRows > 0 && fFRowHeight > 0 && fRowCount > 0)
        Grid->setRowHeight(0, fFRowHeight);
}

void TXSGridPro::SetDefaultColWidth(int Value)
{
    if (Value < 0)
        return;
    fDefaultColWidth = Value;
    Grid->horizontalHeader()->setDefaultSectionSize(Value);
    // Hidden columns are passed over; one hidden through its attribute returns with the width
    // remembered there.
    for (int c = 0; c < fColCount; ++c)
        if (!Grid->isColumnHidden(c))
            Grid->setColumnWidth(c, Value);
    LayoutCaptions();
}

// Has an effect only with a fixed row. While the grid has no rows the height is just remembered,
// and SetRowCount applies it later.
void TXSGridPro::SetFirstRowHeight(int Value)
{
    if (fFixedRows <= 0 || Value <= 0)
        return;
    fFRowHeight = Value;
    if (fRowCount > 0)
        Grid->setRowHeight(0, Value);
}

void TXSGridPro::SetGridLineWidths(int Value)
{
    fGridLineWidth = std::max(0, Value);
    Grid->setShowGrid(fGridLineWidth > 0);
    LayoutCaptions();
}

QString TXSGridPro::Cells(int ACol, int ARow) const
{
    return fModel->Cell(ACol, ARow);
}

void TXSGridPro::SetCells(int ACol, int ARow, const QString &Value)
{
    fModel->SetCell(ACol, ARow, Value);
    // Painting can only make a row higher, so a shorter text would keep the old height if the row
    // did not first go back to the default.
    if (RowAutoHeight && ARow >= 0 && ARow < fRowCount && ARow >= fFixedRows)
        Grid->setRowHeight(ARow, fDefaultRowHeight); // measured again at the next paint
}

QStringList TXSGridPro::Rows(int Index) const
{
    QStringList out;
    for (int c = 0; c < fColCount; ++c)
        out << Cells(c, Index);
    return out;
}

// Surplus values are ignored, and cells without a value keep their text.
void TXSGridPro::SetRows(int Index, const QStringList &Values)
{
    for (int c = 0; c < fColCount && c < Values.size(); ++c)
        SetCells(c, Index, Values[c]);
}

QStringList TXSGridPro::Cols(int Index) const
{
    QStringList out;
    for (int r = 0; r < fRowCount; ++r)
        out << Cells(Index, r);
    return out;
}

void TXSGridPro::SetCols(int Index, const QStringList &Values)
{
    for (int r = 0; r < fRowCount && r < Values.size(); ++r)
        SetCells(Index, r, Values[r]);
}

// A hidden column reads as minus the line width, -1 for lines of width 1. SetColWidths takes a
// negative width as a request to hide, so passing that -1 back keeps the column hidden.
int TXSGridPro::ColWidths(int Index) const
{
    if (Index < 0 || Index >= fColCount)
        return 0;
    return Grid->isColumnHidden(Index) ? -fGridLineWidth : Grid->columnWidth(Index);
}

// Hides or shows the column in the view directly; the attribute's Visible and its remembered width
// do not change.
void TXSGridPro::SetColWidths(int Index, int Value)
{
    if (Index < 0 || Index >= fColCount)
        return;
    if (Value < 0) {
        Grid->setColumnHidden(Index, true);
    } else {
        Grid->setColumnHidden(Index, false);
        Grid->setColumnWidth(Index, Value);
    }
    LayoutCaptions();
}

int TXSGridPro::RowHeights(int Index) const
{
    return Index >= 0 && Index < fRowCount ? Grid->rowHeight(Index) : 0;
}

void TXSGridPro::SetRowHeights(int Index, int Value)
{
    if (Index >= 0 && Index < fRowCount && Value >= 0)
        Grid->setRowHeight(Index, Value);
}

// The result is in the frame's coordinates, not the viewport's; an invalid or hidden cell gives an
// empty rectangle.
QRect TXSGridPro::CellRect(int ACol, int ARow) const
{
    const QRect r = Grid->visualRect(fModel->index(ARow, ACol));
    return r.isValid() ? QRect(Grid->viewport()->mapTo(this, r.topLeft()), r.size()) : QRect();
}

// -1 means no current cell. SetRow and SetCol replace a missing partner by 0, since the view needs
// a full index.
int TXSGridPro::Row() const
{
    return Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
}

void TXSGridPro::SetRow(int Value)
{
    if (Value >= 0 && Value < fRowCount)
        Grid->setCurrentIndex(fModel->index(Value, std::max(Col(), 0)));
}

int TXSGridPro::Col() const
{
    return Grid->currentIndex().isValid() ? Grid->currentIndex().column() : -1;
}

void TXSGridPro::SetCol(int Value)
{
    if (Value >= 0 && Value < fColCount)
        Grid->setCurrentIndex(fModel->index(std::max(Row(), 0), Value));
}

int TXSGridPro::TopRow() const
{
    return Grid->verticalScrollBar()->value();
}

// Counts rows that fit completely. With a viewport of 100 and rows of 24, four rows reach 96 and
// the fifth would reach 120, so the result is 4.
int TXSGridPro::VisibleRowCount() const
{
    const int height = Grid->viewport()->height();
    int n = 0, y = 0;
    for (int r = TopRow(); r < fRowCount; ++r) {
        if (Grid->isRowHidden(r))
            continue;
        y += Grid->rowHeight(r);
        if (y > height)
            break;
        ++n;
    }
    return n;
}

void TXSGridPro::SetTopRow(int Value)
{
    // Full rows a page holds, counted from the end.
    const int height = Grid->viewport()->height();
    int page = 0, y = 0;
    for (int r = fRowCount - 1; r >= 0; --r) {
        y += Grid->rowHeight(r);
        if (y > height)
            break;
        ++page;
    }
    // Keeps the last page full. With 20 rows, of which the last 4 fit, asking for row 18 gives 20
    // - 4 = 16. A negative value ends at 0.
    if (fRowCount - Value < page)
        Value = fRowCount - page;
    Value = std::max(Value, 0);
    Grid->verticalScrollBar()->setValue(Value);
}

int TXSGridPro::LeftCol() const
{
    return Grid->horizontalScrollBar()->value();
}

void TXSGridPro::SetLeftCol(int Value)
{
    Grid->horizontalScrollBar()->setValue(std::max(0, Value));
}

bool TXSGridPro::RowSelect() const
{
    return Grid->selectionBehavior() == QAbstractItemView::SelectRows;
}

void TXSGridPro::SetRowSelect(bool Value)
{
    Grid->setSelectionBehavior(Value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    RepaintGrid();
}

// An index out of range gives null, which callers have to test.
TColAttr *TXSGridPro::GetColAttr(int Index) const
{
    return Index >= 0 && Index < fColCount ? MasColA[Index] : nullptr;
}

void TXSGridPro::SetColAttr(int Index, const TColAttr &Value)
{
    if (TColAttr *a = GetColAttr(Index))
        a->Assign(Value);
}

QFont TXSGridPro::GetColFont(int Index) const
{
    return Index >= 0 && Index < fColCount ? MasLab[Index]->font() : QFont();
}

// Changes one caption; a later SetCaptionFont overwrites it, and new columns start with the common
// font.
void TXSGridPro::SetColFont(int Index, const QFont &Font)
{
    if (Index >= 0 && Index < fColCount)
        MasLab[Index]->setFont(Font);
}

// The whole list is kept, also for columns yet to be added and for ColumnMenu. Labels beyond its
// end keep their text.
void TXSGridPro::SetCaptions(const QStringList &Value)
{
    fCaptions = Value;
    for (int c = 0; c < fColCount && c < fCaptions.size(); ++c)
        MasLab[c]->setText(fCaptions[c]);
}

void TXSGridPro::SetCaptionFont(const QFont &Value)
{
    fCaptionFont = Value;
    for (QLabel *l : MasLab)
        l->setFont(Value);
}

void TXSGridPro::SetCaptionHeight(int Value)
{
    if (Value < 0)
        return;
    fCapHeight = Value;
    TopPanel->setFixedHeight(Value);
    LayoutCaptions();
}

void TXSGridPro::SetSelectedColor(const QColor &Value)
{
    fSelectedColor = Value;
    RepaintGrid();
}

void TXSGridPro::SetSelectType(TSelType Value)
{
    fSelType = Value;
    RepaintGrid();
}

// Places each bevel over its column, using the position in the viewport plus the viewport's offset
// in the frame. With an offset of 2, a column scrolled to -30 and 100 wide gets its bevel at -28,
// and the strip cuts off the left part. The far right edge is remembered in fOldWidth.
void TXSGridPro::LayoutCaptions()
{
    // The strip's x of a column is where the grid shows it.
    const int origin = Grid->viewport()->mapTo(this, QPoint(0, 0)).x();
    int total = 0;
    for (int c = 0; c < fColCount; ++c) {
        QFrame *bev = MasBev[c];
        QLabel *lab = MasLab[c];
        const bool shown = !Grid->isColumnHidden(c);
        const int x = Grid->columnViewportPosition(c);
        const int w = Grid->columnWidth(c);
        // Hidden columns and those scrolled out on the left are parked outside the strip. The loop
        // goes on, as moved columns need not stand in index order.
        if (!shown || x + w < 0) {
            bev->setGeometry(-w - 1, 0, std::max(w, 1), fCapHeight);
            bev->setVisible(shown);
            continue;
        }
        bev->setVisible(true);
        bev->setGeometry(origin + x, 0, w, fCapHeight);
        const QRect inner = bev->contentsRect();
        lab->setGeometry(inner.left() + 1, inner.top(), std::max(0, inner.width() - 2), std::max(0, inner.height() - 1));
        total = std::max(total, origin + x + w + fGridLineWidth);
    }
    // When the right edge has moved outwards, wrapped texts may need fewer lines, so data rows
    // return to the default height and grow again as they are painted. The first layout has no
    // earlier width to compare with.
    if (RowAutoHeight && total > fOldWidth && fOldWidth > 0)
        for (int r = fFixedRows; r < fRowCount; ++r)
            Grid->setRowHeight(r, fDefaultRowHeight);
    fOldWidth = total;
}

void TXSGridPro::ColVisibleChanged(int Index, bool Visible)
{
    if (Index < 0 || Index >= fColCount)
        return;
    TColAttr *a = MasColA[Index];
    if (!Visible) {
        // Must be read before hiding, because the view reports 0 for a hidden column.
        a->fColWidth = Grid->columnWidth(Index);
        Grid->setColumnHidden(Index, true);
    } else {
        Grid->setColumnHidden(Index, false);
        // A column with no remembered width comes back with the default one.
        Grid->setColumnWidth(Index, a->fColWidth > 0 ? a->fColWidth : fDefaultColWidth);
    }
    LayoutCaptions();
}

// A row is marked when a ctMark column holds exactly "1"; there may be several such columns, and
// one is enough.
bool TXSGridPro::IsMarkedRow(int ARow) const
{
    for (int c = 0; c < fColCount; ++c)
        if (MasColA[c]->ColType() == ctMark && Cells(c, ARow) == QLatin1String("1"))
            return true;
    return false;
}

bool TXSGridPro::IsFixed(int ACol, int ARow) const
{
    return ACol < fFixedCols || ARow < fFixedRows;
}

// Later steps override earlier ones: band, marked row, then fixed or selected cell, and last the
// column's own rules. A marked row therefore keeps FixedColor in its fixed cells.
QColor TXSGridPro::CellBackground(int ACol, int ARow) const
{
    QColor bg = GridColor;
    // Row() chooses between bands of rows and of columns. An interval of 2 colours rows 0, 2, 4
    // and so on, counted from the top with the fixed rows included.
    if (BGLine.DoIt() && (BGLine.Row() ? ARow : ACol) % BGLine.Interval() == 0)
        bg = BGLine.Color();
    if (IsMarkedRow(ARow))
        bg = MarkColor;
    if (IsFixed(ACol, ARow)) {
        bg = FixedColor;
    } else if (fSelType == stColor) {
        // With row selection the whole current row counts, otherwise just the one cell.
        const bool current = RowSelect() ? ARow == Row() : ARow == Row() && ACol == Col();
        if (current)
            bg = fSelectedColor;
    }
    const TColAttr *a = GetColAttr(ACol);
    if (!a)
        return bg;
    const QString text = Cells(ACol, ARow);
    // The cell's text is its colour number and replaces even the selection colour; text that is
    // not a whole number gives white.
    if (a->ColType() == ctColor) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        bg = ok ? ColorToQColor(v) : QColor(Qt::white);
    }
    // The first matching test wins. With MoreValue 10 and LessValue 20, 15 gets MidColor, 25 gets
    // LessColor because it is above 10, and 5 gets MoreColor because it is below 20. Empty and
    // fixed cells are left out.
    if (a->ColType() == ctNumeric && a->Conditions() && !text.isEmpty() && !IsFixed(ACol, ARow)) {
        const double v = StrToFloatAnySep(text, 0);
        if (a->MoreValue() <= v && v <= a->LessValue())
            bg = ColorToQColor(a->MidColor());
        else if (v > a->MoreValue())
            bg = ColorToQColor(a->LessColor());
        else if (v < a->LessValue())
            bg = ColorToQColor(a->MoreColor());
    }
    return bg;
}

// Paints in layers: background, text or picture, edges of fixed cells, selection line. OnDrawCell
// comes last and so can paint over them; with DefaultDrawing off it does all the drawing.
void TXSGridPro::DrawCell(QPainter &P, const QRect &Rect, int ACol, int ARow)
{
    const TColAttr *a = GetColAttr(ACol);
    const QString text = Cells(ACol, ARow);
    if (DefaultDrawing && a) {
        const QColor bg = CellBackground(ACol, ARow);
        P.fillRect(Rect, bg);
        if (!text.isEmpty()) {
            P.setFont(a->Font());
            P.setPen(QPen(QColor(Qt::black)));
            // Lightness runs from 0 to 255; below 110 black text would be hard to read, so it
            // turns white.
            if (bg.lightness() < 110)
                P.setPen(QPen(QColor(Qt::white)));
            // Gives the left x for something of the given width. In a cell from 0 to 99, a text 40
            // wide starts at 1 when left aligned, at 30 when centred and at 99 - 40 - 1 = 58 when
            // right aligned.
            auto placeX = [&](int width) {
                switch (a->Alignment()) {
                case calCenter: return Rect.left() + (Rect.width() - width) / 2;
                case calRight: return Rect.right() - width - 1;
                default: return Rect.left() + 1;
                }
            };
            const QFontMetrics fm(a->Font());
            if (a->ColType() == ctLogical || a->ColType() == ctColor) {
                bool ok = false;
                const int v = text.trimmed().toInt(&ok);
                // The values -1, 0 and 1 have pictures; other numbers and plain text draw nothing
                // but the background. The words below are used when the picture is null and
                // ShowByWords is set.
                const QPixmap *pic = !ok ? nullptr : v == -1 ? &LogicalPics.picUndef : v == 0 ? &LogicalPics.picFalse : v == 1 ? &LogicalPics.picTrue : nullptr;
                if (pic && !pic->isNull()) {
                    // Combines picture and background bit by bit with AND, so white parts of the
                    // picture let the cell's colour show through. The normal mode has to return
                    // before anything else is drawn.
                    P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                    P.drawPixmap(placeX(pic->width()), Rect.top(), *pic);
                    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
                } else if (pic && LogicalPics.ShowByWords) {
                    const QString word = v == -1 ? QStringLiteral("Undef") : v == 0 ? QStringLiteral("False") : QStringLiteral("True");
                    P.setClipRect(Rect);
                    P.drawText(placeX(fm.horizontalAdvance(word)), Rect.top() + 1 + fm.ascent(), word);
                }
            } else {
                // The wrapping width leaves one pixel free on each side, in line with placeX.
                const QStringList lines = a->Wrap() == wtNone
                                              ? QStringList{text}
                                              : SplitCellText(text, Rect.width() - 2, a->Wrap(),
                                                              [&fm](const QString &s) { return fm.horizontalAdvance(s); });
                P.setClipRect(Rect);
                for (int i = 0; i < lines.size(); ++i)
                    P.drawText(placeX(fm.horizontalAdvance(lines[i])), Rect.top() + 1 + i * fm.height() + fm.ascent(), lines[i]);
                if (RowAutoHeight && ARow >= fFixedRows && a->Wrap() != wtNone) {
                    int needed = int(lines.size()) * fm.height();
                    if (a->Alignment() == calRight)
                        needed += 2;
                    // Three lines of 16 need 48: a row of 20 fails the test and is set to 50. At
                    // the next paint 52 is not below 48, so the growing stops.
                    if (Grid->rowHeight(ARow) + 2 < needed) {
                        // The row grows after this paint; the next one draws it whole.
                        const int height = needed + 2;
                        // The row count and height are tested again when the timer fires, because
                        // the row may have been deleted or another cell may already have made it
                        // higher. Grid as the context cancels the call if the view goes first.
                        QTimer::singleShot(0, Grid, [this, ARow, height] {
                            if (ARow < fRowCount && Grid->rowHeight(ARow) < height)
                                Grid->setRowHeight(ARow, height);
                        });
                    }
                }
                P.setClipping(false);
            }
        }
        // Grey lines at the bottom and right and white ones at the left and top make fixed cells
        // look raised.
        if (IsFixed(ACol, ARow) && Ctl3D) {
            P.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
            P.drawLine(Rect.left(), Rect.bottom(), Rect.right(), Rect.bottom());
            P.drawLine(Rect.right(), Rect.top(), Rect.right(), Rect.bottom());
            P.setPen(QPen(QColor(Qt::white), 1));
            P.drawLine(Rect.left(), Rect.top(), Rect.left(), Rect.bottom());
            P.drawLine(Rect.left(), Rect.top(), Rect.right(), Rect.top());
        }
        if (fSelType == stLine && !IsFixed(ACol, ARow)) {
            // With row selection each data cell of the current row draws its piece, so the line
            // runs across the row.
            const bool current = RowSelect() ? ARow == Row() && ACol >= fFixedCols : ARow == Row() && ACol == Col();
            if (current) {
                P.setPen(QPen(fSelectedColor, 1));
                P.drawLine(Rect.left() + 1, Rect.bottom() - 1, Rect.right() - 1, Rect.bottom() - 1);
            }
        }
    }
    if (OnDrawCell)
        OnDrawCell(P, ACol, ARow, Rect);
}

void TXSGridPro::RepaintGrid()
{
    Grid->viewport()->update();
}

// Fixed rows cannot be deleted. The last data row is emptied instead of removed, so this method
// does not leave the grid without a data row.
void TXSGridPro::DeleteRow(int ARow)
{
    const int data = fRowCount - fFixedRows;
    if (data <= 0 || ARow < fFixedRows || ARow >= fRowCount)
        return;
    if (data == 1) {
        for (int c = 0; c < fColCount; ++c)
            SetCells(c, ARow, QString());
        return;
    }
    // Goes from top to bottom, so each row is copied before it is overwritten: deleting A from A,
    // B, C gives B, C, C, and then the last row is cleared and cut off. The current row number
    // stays, so the row that moved up becomes current.
    for (int r = ARow; r < fRowCount - 1; ++r)
        for (int c = 0; c < fColCount; ++c)
            SetCells(c, r, Cells(c, r + 1));
    for (int c = 0; c < fColCount; ++c)
        SetCells(c, fRowCount - 1, QString());
    SetRowCount(fRowCount - 1);
}

// A leading backslash means the program's folder: "\cfg\grid.ini" becomes cfg/grid.ini below it.
// Other names are used as they are, and an empty one makes Save and Load do nothing.
QString TXSGridPro::IniPath() const
{
    const QString name = IniFile.IniFileName;
    if (name.isEmpty())
        return {};
    if (name.startsWith(QLatin1Char('\\')))
        return QDir(QCoreApplication::applicationDirPath()).filePath(QString(name.mid(1)).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return name;
}

void TXSGridPro::Save()
{
    const QString path = IniPath();
    if (path.isEmpty())
        return;
    TIniFile ini(path);
    const QString s = IniFile.Section;
    for (int c = 0; c < fColCount; ++c) {
        const bool hidden = Grid->isColumnHidden(c);
        // The view gives 0 for a hidden column, so the width remembered by the attribute is
        // written instead.
        ini.WriteInteger(s, QStringLiteral("ColWidth_%1").arg(c), hidden ? MasColA[c]->fColWidth : Grid->columnWidth(c));
        if (IniFile.ColsVisible)
            ini.WriteBool(s, QStringLiteral("ColVisible_%1").arg(c), MasColA[c]->Visible());
    }
    if (IniFile.TopRow)
        ini.WriteInteger(s, QStringLiteral("TopRow"), TopRow());
    if (IniFile.Col)
        ini.WriteInteger(s, QStringLiteral("Col"), Col());
    if (IniFile.Row)
        ini.WriteInteger(s, QStringLiteral("Row"), Row());
    if (IniFile.LeftCol)
        ini.WriteInteger(s, QStringLiteral("LeftCol"), LeftCol());
    ini.UpdateFile();
}

void TXSGridPro::Load()
{
    const QString path = IniPath();
    if (path.isEmpty())
        return;
    const TIniFile ini(path);
    const QString s = IniFile.Section;
    for (int c = 0; c < fColCount; ++c) {
        // -100 marks a missing key; such a column keeps its present width.
        const int w = ini.ReadInteger(s, QStringLiteral("ColWidth_%1").arg(c), -100);
        if (w != -100) {
            // The width is set before the visibility: a column shown by SetVisible takes it from
            // fColWidth, and one being hidden saves it there from the view.
            if (Grid->isColumnHidden(c))
                MasColA[c]->fColWidth = w;
            else
                Grid->setColumnWidth(c, w);
        }
        if (IniFile.ColsVisible)
            MasColA[c]->SetVisible(ini.ReadBool(s, QStringLiteral("ColVisible_%1").arg(c), true));
    }
    if (IniFile.TopRow)
        SetTopRow(ini.ReadInteger(s, QStringLiteral("TopRow"), fFixedRows));
    // With row selection the stored column is not used. SetRow, which follows, keeps the column
    // chosen here.
    if (IniFile.Col && !RowSelect())
        SetCol(ini.ReadInteger(s, QStringLiteral("Col"), fFixedCols));
    if (IniFile.Row)
        SetRow(ini.ReadInteger(s, QStringLiteral("Row"), 0));
    if (IniFile.LeftCol)
        SetLeftCol(ini.ReadInteger(s, QStringLiteral("LeftCol"), 0));
    LayoutCaptions();
}

// Lists the columns that have a caption, with the visible ones checked. The menu deletes itself
// when closed, so each popup needs a new one.
QMenu *TXSGridPro::ColumnMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int c = 0; c < fCaptions.size() && c < fColCount; ++c) {
        QAction *a = menu->addAction(fCaptions[c]);
        a->setCheckable(true);
        a->setChecked(MasColA[c]->Visible());
        // Captures the index, not the attribute, which could be deleted if the column count
        // changes while the menu is open.
        connect(a, &QAction::triggered, this, [this, c](bool on) {
            if (c < fColCount)
                MasColA[c]->SetVisible(on);
        });
    }
    return menu;
}

// X and Y are in the frame's coordinates. popup returns at once; the choice arrives later through
// the actions.
void TXSGridPro::ShowPopupMenu(int X, int Y)
{
    ColumnMenu()->popup(mapToGlobal(QPoint(X, Y)));
}

// Serves the viewport and the caption labels, on which the constructor and SetColCount install it.
// Handled presses stop here, so a right click that opens the menu does not change the current
// cell.
bool TXSGridPro::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(Event);
        if (Watched == Grid->viewport() && m->button() == Qt::RightButton && ColsMenuOnMouse) {
            const QPoint p = Grid->viewport()->mapTo(this, m->position().toPoint());
            ShowPopupMenu(p.x(), p.y());
            return true;
        }
        if (auto *lab = qobject_cast<QLabel *>(Watched); lab && OnCaptionClick) {
            OnCaptionClick(this, lab->property("Tag").toInt());
            return true;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

void TXSGridPro::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The captions are placed again after the base class has handled the new size.
    LayoutCaptions();
}
