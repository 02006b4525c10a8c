/*
 * Reads column headings from a workbook, lets the user tie each one to a parameter of the chosen
 * element type, then sends the statements built from each data row to the server. The shared state
 * is fColCaps: opening a file fills it, choosing a type resets its parameter numbers, the in-place
 * editor sets them and the import reads them. Mapping therefore comes last, after both the file
 * and the type are chosen. Grid nodes hold only an index into fColCaps, so the grid is rebuilt
 * whenever that list is. The workbook is not kept between steps; the import loads it again by
 * name.
 */
#include "exchange/forms/ExcelImportForm.h"
#include "exchange/WorkbookReader.h"
#include "model/ObjectsManadger.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcExcelImport, "velmor.exchange.workbook")

std::function<QString(QWidget *Owner)> TExcelImportForm::ChooseFile = [](QWidget *Owner) {
    return QFileDialog::getOpenFileName(Owner, QString(), QString(), QStringLiteral("MS Excel (*.xls *.xlsx)"));
};

namespace {

// Accepts only a whole number above zero, since sheet rows count from 1. Empty text, "0" or a
// number too large for int gives the fallback; "5" gives 5.
int RowNumber(const QLineEdit *e, int fallback)
{
    bool ok = false;
    const int n = e->text().toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

TExcelImportForm::TExcelImportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExcelImportForm"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    resize(617, 589);
    auto *v = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Наименование файла"), this));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    fileRow->addWidget(FileEdit, 1);
    OpenBtn = new QPushButton(QStringLiteral("Обзор"), this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    OpenBtn->setToolTip(QStringLiteral("Открыть Excel - файл"));
    fileRow->addWidget(OpenBtn);
    v->addLayout(fileRow);

    auto *top = new QHBoxLayout;
    auto *state = new QGroupBox(QStringLiteral("Состояние"), this);
    auto *sl = new QVBoxLayout(state);
    StateLab = new QLabel(QStringLiteral("Файл не загружен"), state);
    StateLab->setObjectName(QStringLiteral("StateLab"));
    sl->addWidget(StateLab);
    top->addWidget(state, 1);
    ImportBtn = new QPushButton(QStringLiteral("Импорт"), this);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    ImportBtn->setToolTip(QStringLiteral("Произвести импорт данных"));
    // Stays disabled until a workbook has loaded; a later failed load in OpenBtnClick disables it
    // again.
    ImportBtn->setEnabled(false);
    top->addWidget(ImportBtn);
    v->addLayout(top);

    auto *rows = new QGridLayout;
    const auto digits = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        MakeDigitsField(e);
        return e;
    };
    // The starting texts equal the fallbacks passed to RowNumber, so clearing a field has the same
    // effect as leaving it untouched.
    CapRowEdit = digits("CapRowEdit", QStringLiteral("1"));
    DataRowEdit = digits("DataRowEdit", QStringLiteral("2"));
    // Left empty, the marker means that the first empty cell ends the headings, and the first row
    // with an empty first cell ends the data.
    SymbolEdit = new QLineEdit(this);
    SymbolEdit->setObjectName(QStringLiteral("SymbolEdit"));
    SymbolEdit->setToolTip(QStringLiteral("Располагается в первой ячейке последней строки,  а так же в последнем столбце строки заголовков"));
    rows->addWidget(new QLabel(QStringLiteral("Cтрока заголовков"), this), 0, 0);
    rows->addWidget(CapRowEdit, 0, 1);
    rows->addWidget(new QLabel(QStringLiteral("Начало данных (строка)"), this), 1, 0);
    rows->addWidget(DataRowEdit, 1, 1);
    rows->addWidget(new QLabel(QStringLiteral("Символ конца данных"), this), 2, 0);
    rows->addWidget(SymbolEdit, 2, 1);
    VLIdentCB = new QComboBox(this);
    VLIdentCB->setObjectName(QStringLiteral("VLIdentCB"));
    SetCapCB = new QComboBox(this);
    SetCapCB->setObjectName(QStringLiteral("SetCapCB"));
    rows->addWidget(new QLabel(QStringLiteral("Ключевое поле"), this), 0, 2);
    rows->addWidget(VLIdentCB, 0, 3);
    rows->addWidget(new QLabel(QStringLiteral("Excel столбец"), this), 1, 2);
    rows->addWidget(SetCapCB, 1, 3);
    v->addLayout(rows);

    auto *middle = new QHBoxLayout;
    auto *elem = new QGroupBox(QStringLiteral("Элемент"), this);
    auto *el = new QVBoxLayout(elem);
    ObjectTV = new QTreeWidget(elem);
    ObjectTV->setObjectName(QStringLiteral("ObjectTV"));
    ObjectTV->setHeaderHidden(true);
    ObjectTV->setToolTip(QStringLiteral("Выбирите тип объекта из списка"));
    ObjectTV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    el->addWidget(ObjectTV);
    middle->addWidget(elem, 2);
    auto *params = new QGroupBox(QStringLiteral("Параметры"), this);
    auto *pl = new QVBoxLayout(params);
    ParamsVST = new TTreeGrid(params);
    ParamsVST->setObjectName(QStringLiteral("ParamsVST"));
    ParamsVST->SetColumns({{QStringLiteral("Excel столбец"), 175}, {QStringLiteral("Программное поле"), 190}});
    // Rows stay in the order of the sheet's columns, the same order as fColCaps.
    ParamsVST->HeaderSorting = false;
    // Text is computed on demand from fColCaps, so a changed mapping needs only a repaint.
    // NVLField counts from 1 with 0 for "not imported": a value of 3 shows ImpParams[2], while 0,
    // or no active type, shows the dash.
    ParamsVST->OnGetText = [this](TTreeNode *n, int column) -> QString {
        const int i = n->Id;
        if (i < 0 || i >= fColCaps.size())
            return QString();
        if (column == 0)
            return fColCaps[i].Cap;
        const int k = fColCaps[i].NVLField;
        if (k <= 0 || fActiveObj < 0 || k > fImpElements[fActiveObj].ImpParams.size())
            return QStringLiteral("  -  ");
        return fImpElements[fActiveObj].ImpParams[k - 1].Cap;
    };
    ParamsVST->OnGetHint = [this](TTreeNode *n, int column) { return ParamsVST->Text(n, column); };
    ParamsVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
    pl->addWidget(ParamsVST);
    middle->addWidget(params, 3);
    v->addLayout(middle, 1);

    ResultMemo = new QPlainTextEdit(this);
    ResultMemo->setObjectName(QStringLiteral("ResultMemo"));
    ResultMemo->setReadOnly(true);
    ResultMemo->setPlainText(QStringLiteral("Результаты импорта"));
    ResultMemo->setMaximumHeight(140);
    v->addWidget(ResultMemo);

    connect(OpenBtn, &QPushButton::clicked, this, &TExcelImportForm::OpenBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TExcelImportForm::ImportBtnClick);
    // Clearing the tree reports a null current item, which must not be taken for a choice of type.
    connect(ObjectTV, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            SetActiveObj(item->data(0, Qt::UserRole).toInt());
    });
    // The parameter of a row is chosen in a drop-down opened by a click on its second cell.
    connect(ParamsVST, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == 1)
            EditRow(ParamsVST->NodeOf(index));
    });
}

TExcelImportForm::~TExcelImportForm() = default;

// Rebuilds the type list on each show made by the program, so it follows the object and network
// active at that moment. Spontaneous shows, such as restoring a minimised window, come from the
// window system and keep the user's choice.
void TExcelImportForm::showEvent(QShowEvent *e)
{
    if (!e->spontaneous()) {
        CenterOnScreen(this);
        fActiveObj = -1;
        ObjectTV->clear();
        const int object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
        const int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
        fImpElements = MakeImpElements(object, network);
        for (int i = 0; i < fImpElements.size(); ++i) {
            auto *item = new QTreeWidgetItem(ObjectTV, {fImpElements[i].Cap});
            // The item carries its index in fImpElements, which the selection handler passes to
            // SetActiveObj.
            item->setData(0, Qt::UserRole, i);
        }
    }
    QDialog::showEvent(e);
}

// Makes another element type current and refills the key field list from its CodField. An open
// editor is dropped without storing, because its entries belong to the previous type.
void TExcelImportForm::SetActiveObj(int Value)
{
    EndEdit(false);
    fActiveObj = Value;
    if (Value < 0 || Value >= fImpElements.size())
        return;
    // Parameter numbers are positions in the old type's ImpParams and would point to unrelated
    // parameters of the new one, so every column returns to "not imported".
    for (TColumnCap &c : fColCaps)
        c.NVLField = 0;
    VLIdentCB->clear();
    for (const TCodField &k : fImpElements[Value].CodField)
        VLIdentCB->addItem(k.Cap);
    VLIdentCB->setCurrentIndex(VLIdentCB->count() ? 0 : -1);
    ParamsVST->InvalidateNode();
}

void TExcelImportForm::FillGrid()
{
    // The editor goes first: fEditNode points to a node that Clear is about to remove.
    EndEdit(false);
    ParamsVST->Clear();
    // The node's Id is the index in fColCaps; the text callback, EditRow and EndEdit all find
    // their column through it.
    for (int i = 0; i < fColCaps.size(); ++i)
        ParamsVST->AddChild(nullptr)->Id = i;
    ParamsVST->InvalidateNode();
}

// Loads the chosen workbook and collects its headings. Cancelling the file dialog changes nothing;
// otherwise the old columns and their mapping are dropped before loading, so a failed load leaves
// an empty grid and a disabled import button.
void TExcelImportForm::OpenBtnClick()
{
    const QString file = ChooseFile ? ChooseFile(this) : QString();
    if (file.isEmpty())
        return;
    // Kept for ImportBtnClick, which reads the file again.
    fileName = file;
    FileEdit->setText(file);
    fColCaps.clear();
    SetCapCB->clear();
    const int capRow = RowNumber(CapRowEdit, 1);
    TWorkbookSheet sheet;
    QString error;
    if (!sheet.Load(fileName, error)) {
        qCWarning(lcExcelImport).noquote() << "workbook" << fileName << "not read:" << error;
        ImportBtn->setEnabled(false);
        FillGrid();
        StateLab->setText(QStringLiteral("Ошибка загрузки файла!"));
        return;
    }
    const QString marker = SymbolEdit->text();
    // Headings are taken from column 1 without gaps, up to the marker. With an empty marker and
    // the headings "Code", "Length", "", two columns are taken.
    for (int col = 1; col <= sheet.ColCount() + 1; ++col) {
        const QString cap = sheet.Cell(capRow, col);
        if (cap == marker || (marker.isEmpty() && cap.isEmpty()))
            break;
        // Zero as the last value means a new column is not imported until the user maps it.
        fColCaps.append({col, cap, 0});
    }
    ImportBtn->setEnabled(true);
    StateLab->setText(QStringLiteral("Файл загружен"));
    for (const TColumnCap &c : fColCaps)
        SetCapCB->addItem(c.Cap);
    SetCapCB->setCurrentIndex(SetCapCB->count() ? 0 : -1);
    FillGrid();
}

// Walks the data rows, builds the statements for each and sends them one by one. It needs a key
// column, an active type and a key field, and does nothing if one is missing. Bad rows and refused
// statements are reported and passed over, so one failure does not stop the rest.
void TExcelImportForm::ImportBtnClick()
{
    // A choice still open in the grid counts as made, so it is stored before the mapping is read.
    EndEdit(true);
    if (SetCapCB->currentIndex() < 0 || fActiveObj < 0 || fActiveObj >= fImpElements.size() || VLIdentCB->currentIndex() < 0)
        return;
    const TImpElement &elem = fImpElements[fActiveObj];
    const TCodField &keyField = elem.CodField[VLIdentCB->currentIndex()];
    // SetCapCB lists the headings in fColCaps order, which starts at sheet column 1, so index 0 is
    // column 1 and index 2 is column 3.
    const int keyCol = SetCapCB->currentIndex() + 1;
    ResultMemo->clear();
    TWaitScope wait;
    const int firstRow = RowNumber(DataRowEdit, 2);
    TWorkbookSheet sheet;
    QString error;
    // Cell values come from the file as it is on disk now, while the column mapping dates from
    // when it was opened.
    if (!sheet.Load(fileName, error)) {
        qCWarning(lcExcelImport).noquote() << "workbook" << fileName << "not read:" << error;
        StateLab->setText(QStringLiteral("Ошибка загрузки файла!"));
        return;
    }
    const QString marker = SymbolEdit->text();
    // Past the last row every cell is empty: the empty marker or the sheet's end stops the loop.
    for (int r = firstRow; r <= sheet.RowCount() + 1; ++r) {
        if (sheet.Cell(r, 1) == marker || r > sheet.RowCount())
            break;
        // A row without a key cannot be matched to an element. It is skipped with no result line,
        // and the loop goes on to the next row.
        const QString key = sheet.Cell(r, keyCol);
        if (key.trimmed().isEmpty())
            continue;
        QVector<TImpCell> cells;
        // Only mapped columns are passed on. NVLField becomes a zero-based index here: the 3rd
        // parameter mapped to sheet column 5 gives 2 with the text of column 5.
        for (const TColumnCap &c : fColCaps)
            if (c.NVLField > 0)
                cells.append({c.NVLField - 1, sheet.Cell(r, c.N)});
        QStringList statements;
        // A false result means no statement of this row is sent, and the row's key is reported as
        // failed.
        if (!ImpRowStatements(elem, keyField, key, cells, statements)) {
            ResultMemo->appendPlainText(QStringLiteral("[не удачно] ") + key);
            continue;
        }
        for (const QString &sql : statements) {
            // The try block surrounds a single statement, so after a refusal the remaining
            // statements of the same row are still sent.
            try {
                // A zero answer is reported as "not found", any other number as success.
                const int changed = DM->AppServer(QStringLiteral("ClientQuery"), {sql}).toInt();
                ResultMemo->appendPlainText((changed != 0 ? QStringLiteral("[успешно] ") : QStringLiteral("[не найден] ")) + key);
            } catch (const std::exception &e) {
                qCWarning(lcExcelImport).noquote() << "row" << r << "refused:" << e.what();
                ResultMemo->appendPlainText(QStringLiteral("[не удачно] ") + key);
            }
        }
    }
    StateLab->setText(QStringLiteral("Данные обновлены!"));
}

// Opens the parameter drop-down over the row's second cell. An editor open on another row is
// closed without storing, and false is returned when there is no row or no active type to edit.
bool TExcelImportForm::EditRow(TTreeNode *Node)
{
    EndEdit(false);
    if (!Node || fActiveObj < 0 || Node->Id < 0 || Node->Id >= fColCaps.size())
        return false;
    fEditNode = Node;
    ParamsVST->SetFocusedNode(Node);
    // Its parent is the viewport, so the rectangle from CellRect places it over the cell.
    fEditor = new QComboBox(ParamsVST->viewport());
    fEditor->setObjectName(QStringLiteral("ParamEditor"));
    // This entry takes index 0, so the list index equals NVLField: the k-th parameter sits at
    // index k, and neither loading nor storing needs a conversion.
    fEditor->addItem(QStringLiteral("Не импортировать"));
    for (const TVLField &p : fImpElements[fActiveObj].ImpParams)
        fEditor->addItem(p.Cap);
    fEditor->setCurrentIndex(fColCaps[Node->Id].NVLField);
    fEditor->setGeometry(ParamsVST->CellRect(Node, 1));
    fEditor->installEventFilter(this);
    fEditor->show();
    fEditor->setFocus();
    return true;
}

// Closes the drop-down, writing its choice to fColCaps only when Store is true. With no editor
// open it does nothing, so callers need not check first.
void TExcelImportForm::EndEdit(bool Store)
{
    if (!fEditor)
        return;
    QComboBox *editor = fEditor;
    // Cleared before the widget is touched: hiding it or moving the focus can raise FocusOut, and
    // a nested call must find no editor and return at once.
    fEditor = nullptr;
    // The Id is checked against the current fColCaps, because OpenBtnClick may have shortened the
    // list while the editor was open.
    if (Store && fEditNode && fEditNode->Id >= 0 && fEditNode->Id < fColCaps.size())
        fColCaps[fEditNode->Id].NVLField = std::max(0, editor->currentIndex());
    editor->removeEventFilter(this);
    editor->hide();
    // Deletion is deferred because this can run inside the event filter, while Qt is still
    // delivering an event to the combo box.
    editor->deleteLater();
    fEditNode = nullptr;
    ParamsVST->InvalidateNode();
    ParamsVST->setFocus();
}

// Handles keys and loss of focus for the open editor; everything else goes to the base class. Keys
// used here return true, so Enter does not also press a dialog button and Escape does not close
// the dialog.
bool TExcelImportForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == fEditor && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EndEdit(true);
            return true;
        case Qt::Key_Escape:
            EndEdit(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Arrow keys on the numeric pad carry KeypadModifier and count as plain arrows. With
            // other modifiers, as in Alt+Down, the key goes on to the combo box.
            if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
                // The list closed: the arrows move to the previous or next row.
                TTreeNode *n = fEditNode;
                EndEdit(true);
                // The node was copied beforehand because EndEdit clears fEditNode. From row 2,
                // Down gives 3 and Up gives 1; a step before the first or past the last row stores
                // the choice but moves nowhere.
                const int next = n ? n->Id + (k->key() == Qt::Key_Down ? 1 : -1) : -1;
                if (next >= 0 && next < fColCaps.size())
                    for (TTreeNode *m : ParamsVST->Nodes())
                        if (m->Id == next)
                            ParamsVST->SetFocusedNode(m);
                return true;
            }
            break;
        default:
            break;
        }
    } else if (o == fEditor && e->type() == QEvent::FocusOut) {
        auto *f = static_cast<QFocusEvent *>(e);
        // Opening the combo's own list also takes the focus, with the popup reason, and must not
        // close the editor. Any other loss of focus stores the choice.
        if (f->reason() != Qt::PopupFocusReason)
            EndEdit(true);
    }
    return QDialog::eventFilter(o, e);
}
