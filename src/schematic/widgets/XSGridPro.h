#pragma once
// The grid panel: a string grid with a caption strip above it (one word-wrapped caption per
// column, following widths, scrolling, moves and hiding), typed columns (numbers with threshold
// colours, texts with word or symbol wrapping, logical pictures or words, colours, row marks),
// banded rows, two selection styles, 3-D fixed cells, a column-visibility menu and the column
// layout kept in an INI file. Hosts set their columns in code.
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QStringList>
#include <QVector>
#include <functional>

class QLabel;
class QMenu;
class QPainter;
class QTableView;
class TXSGridModel;

enum TColType { ctNumeric, ctString, ctLogical, ctColor, ctMark };
enum TColAlignment { calLeft, calCenter, calRight };
enum TWrapType { wtNone, wtWord, wtSymbol };
enum TSelType { stColor, stLine };

// Colours are stored colour values (0x00BBGGRR), as the hosts fill them.
class TColAttr
{
public:
    explicit TColAttr(int ColIndex = 0) : fColIndex(ColIndex) {}
    // Copies every attribute but the index and the handlers.
    void Assign(const TColAttr &Other);

    int ColIndex() const { return fColIndex; }
    QFont Font() const { return fFont; }
    void SetFont(const QFont &Value) { fFont = Value; Changed(); }
    TColAlignment Alignment() const { return fAlign; }
    void SetAlignment(TColAlignment Value) { fAlign = Value; Changed(); }
    TColType ColType() const { return fColType; }
    void SetColType(TColType Value) { fColType = Value; Changed(); }
    bool Conditions() const { return fConditions; }
    void SetConditions(bool Value) { fConditions = Value; Changed(); }
    double MoreValue() const { return fMoreValue; }
    void SetMoreValue(double Value) { fMoreValue = Value; Changed(); }
    double LessValue() const { return fLessValue; }
    void SetLessValue(double Value) { fLessValue = Value; Changed(); }
    int MoreColor() const { return fMoreColor; }
    void SetMoreColor(int Value) { fMoreColor = Value; Changed(); }
    int MidColor() const { return fMidColor; }
    void SetMidColor(int Value) { fMidColor = Value; Changed(); }
    int LessColor() const { return fLessColor; }
    void SetLessColor(int Value) { fLessColor = Value; Changed(); }
    bool WholeRow() const { return fWholeRow; }
    void SetWholeRow(bool Value) { fWholeRow = Value; Changed(); }
    TWrapType Wrap() const { return fWrap; }
    void SetWrap(TWrapType Value) { fWrap = Value; Changed(); }
    bool AutoHeight() const { return fAutoHeight; }
    void SetAutoHeight(bool Value) { fAutoHeight = Value; Changed(); }
    bool Visible() const { return fVisible; }
    void SetVisible(bool Value);

    int fColWidth = 0; // the width before hiding
    std::function<void()> onChanged;
    std::function<void(TColAttr *Sender, int ColIndex, bool Visible)> onChangedColVisible;

private:
    void Changed()
    {
        if (onChanged)
            onChanged();
    }
    int fColIndex;
    QFont fFont;
    TColAlignment fAlign = calLeft;
    TColType fColType = ctString;
    bool fConditions = false;
    double fMoreValue = 0, fLessValue = 0;
    int fMoreColor = 10921727, fMidColor = 12251771, fLessColor = 16765606;
    bool fWholeRow = false;
    TWrapType fWrap = wtNone;
    bool fAutoHeight = false;
    bool fVisible = true;
};

// Pictures of logical cells; words "True", "False", "Undef" for empty ones with ShowByWords.
struct TPics
{
    QPixmap picTrue, picFalse, picUndef;
    bool ShowByWords = false;
};

// Banded rows (or columns): every Interval-th gets Color.
class TBGrc
{
public:
    bool DoIt() const { return fDoIt; }
    void SetDoIt(bool Value) { fDoIt = Value; Changed(true); }
    QColor Color() const { return fColor; }
    void SetColor(const QColor &Value) { fColor = Value; Changed(fDoIt); }
    bool Row() const { return fRow; }
    void SetRow(bool Value) { fRow = Value; Changed(fDoIt); }
    // At least 1: a smaller interval reads as 1.
    int Interval() const { return fInterval < 1 ? 1 : fInterval; }
    void SetInterval(int Value) { fInterval = Value; Changed(fDoIt); }
    std::function<void()> onChanged;

private:
    void Changed(bool Fire)
    {
        if (Fire && onChanged)
            onChanged();
    }
    bool fDoIt = false;
    QColor fColor;
    bool fRow = true;
    int fInterval = 2;
};

// Where the layout is kept and what besides the widths.
struct TIni
{
    QString IniFileName; // a name starting with a backslash lies beside the program
    QString Section;
    bool TopRow = false, Row = false, LeftCol = false, Col = false, ColsVisible = false;
};

// A cell text split into the lines that fit Width (word wrap at spaces, commas and full stops;
// symbol wrap at any character); Measure gives a text's width.
QStringList SplitCellText(const QString &Text, int Width, TWrapType Wrap, const std::function<int(const QString &)> &Measure);

class TXSGridPro : public QFrame
{
    Q_OBJECT
public:
    explicit TXSGridPro(QWidget *parent = nullptr);
    ~TXSGridPro() override;

    QWidget *TopPanel;
    QFrame *BottomPanel;
    QTableView *Grid;
    QVector<QFrame *> MasBev;
    QVector<QLabel *> MasLab;
    QVector<TColAttr *> MasColA;

    // Size.
    int ColCount() const { return fColCount; }
    void SetColCount(int Value);
    int RowCount() const { return fRowCount; }
    void SetRowCount(int Value);
    int FixedRows() const { return fFixedRows; }
    void SetFixedRows(int Value);
    int FixedCols() const { return fFixedCols; }
    void SetFixedCols(int Value);
    int DefaultRowHeight() const { return fDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int DefaultColWidth() const { return fDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int FirstRowHeight() const { return fFRowHeight; }
    void SetFirstRowHeight(int Value);
    int GridLineWidths() const { return fGridLineWidth; }
    void SetGridLineWidths(int Value);

    // Cells.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);
    QStringList Rows(int Index) const;
    void SetRows(int Index, const QStringList &Values);
    QStringList Cols(int Index) const;
    void SetCols(int Index, const QStringList &Values);
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int Value);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int Value);
    QRect CellRect(int ACol, int ARow) const; // in the panel's coordinates
    // Current cell, first shown row and column.
    int Row() const;
    void SetRow(int Value);
    int Col() const;
    void SetCol(int Value);
    int TopRow() const;
    // Limited so that the last page stays full.
    void SetTopRow(int Value);
    int LeftCol() const;
    void SetLeftCol(int Value);
    int VisibleRowCount() const;
    bool RowSelect() const;
    void SetRowSelect(bool Value);

    // Columns: none for an index outside the columns.
    TColAttr *GetColAttr(int Index) const;
    void SetColAttr(int Index, const TColAttr &Value);
    QFont GetColFont(int Index) const;
    void SetColFont(int Index, const QFont &Font);
    QStringList Captions() const { return fCaptions; }
    void SetCaptions(const QStringList &Value);
    QFont CaptionFont() const { return fCaptionFont; }
    void SetCaptionFont(const QFont &Value);
    int CaptionHeight() const { return fCapHeight; }
    void SetCaptionHeight(int Value);

    // Looks.
    QColor SelectedColor() const { return fSelectedColor; }
    void SetSelectedColor(const QColor &Value);
    TSelType SelectType() const { return fSelType; }
    void SetSelectType(TSelType Value);
    QColor MarkColor = QColor(Qt::black);
    QColor FixedColor;
    QColor GridColor;
    bool Ctl3D = true;
    bool DefaultDrawing = true;
    bool RowAutoHeight = false;
    bool ColsMenuOnMouse = false;
    TPics LogicalPics;
    TBGrc BGLine;
    TIni IniFile;

    // Rows.
    void DeleteRow(int ARow);
    // Layout kept in IniFile.
    void Save();
    void Load();
    // The column menu at a point of the panel.
    void ShowPopupMenu(int X, int Y);
    // The menu itself: one check item per caption of an existing column.
    QMenu *ColumnMenu();

    // The background a cell gets by the rules, in their order.
    QColor CellBackground(int ACol, int ARow) const;
    // The INI file's path, a leading backslash meaning the program's folder; empty without one.
    QString IniPath() const;
    // Lays the captions out over the columns.
    void LayoutCaptions();

    std::function<void(QPainter &, int ACol, int ARow, const QRect &)> OnDrawCell;
    std::function<void(TXSGridPro *, int ColIndex)> OnCaptionClick;
    std::function<void(TXSGridPro *)> OnRowCountChanged;
    std::function<void(TXSGridPro *)> OnTopLeftChanged;
    std::function<void(TXSGridPro *, int From, int To)> OnColumnMoved;

    // Paints one cell (the grid's delegate calls it).
    void DrawCell(QPainter &P, const QRect &Rect, int ACol, int ARow);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TColAttr *NewAttr(int Index);
    void ColVisibleChanged(int Index, bool Visible);
    bool IsMarkedRow(int ARow) const;
    bool IsFixed(int ACol, int ARow) const;
    void RepaintGrid();

    TXSGridModel *fModel;
    int fColCount = 0, fRowCount = 0;
    int fFixedRows = 1, fFixedCols = 1;
    int fDefaultRowHeight = 24, fDefaultColWidth = 64;
    int fFRowHeight = -1;
    int fGridLineWidth = 1;
    int fCapHeight = 40;
    int fOldWidth = 0;
    QColor fSelectedColor = QColor(0, 0, 0x80);
    TSelType fSelType = stColor;
    QStringList fCaptions;
    QFont fCaptionFont;
    bool fPendingHeights = false;
};
