/*
 * Runs the dialog that finds schematic elements by a condition and works on the elements found.
 * ObjTypesCBChange sets MetaElement, on which the field tree, the translation of the condition and
 * the result columns depend. RunQuery passes the JSON from ComposeRequest to ReadElementQuery, and
 * FillResults turns the returned rows into grid nodes that carry element ids. It also records
 * ResultsType, so later row actions keep to the queried type even if another one is chosen
 * meanwhile. Templates keep the condition and the checked field codes as JSON and go through the
 * shared DM->cdsSpisok, which each method closes before using it.
 */
#include "schematic/Vuborka.h"
#include "model/ElementQuery.h"
#include "model/FormulaToSQL.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schematic/VLQueryWhere.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Help text only: conditions are translated by FormulaToSQL, so editing a line here changes what
// the user reads and not what the condition language accepts.
const char *const kOperatorsHelp[] = {
    "+ - * / - сложение/вычитание/умножение/деление",
    "< > = - меньше/больше/равно",
    "<> - не равно",
    "() - скобки",
    "0..9 - цифры",
    ". - разделитель дробной части",
    "' ' - обрамление текстового значения",
    "% - частичное совпадение текстового значения слева или справа",
    "И/ИЛИ - логические операторы",
    "[Cod] - параметр элемента",
    "ДА - значение \"истина\" для логических параметров",
    "НЕТ - значение \"ложь\" для логических параметров",
    "КАК - совпадает ли значение текстового параметра с шаблоном",
    "ПУСТО - отсутствие у параметра какого-либо значения",
    "ОТ ДО - задание диапазона значений",
    "'1945-05-09' - формат значения даты (Год-Месяц-День)",
};

const char *const kFunctionsHelp[] = {
    "----------- Математические функции -----------",
    "МОДУЛЬ - положительное значение выражения",
    "АРККОС - арккосинус",
    "АРКСИН - арксинус",
    "АРКТАН - арктангенс",
    "ОКРВВЕРХ - округление вверх",
    "КОС - косинус",
    "КОТ - котангенс",
    "ГРАДУСЫ - перевод из радиан в градусы",
    "ЭКСП - вычисление экспоненты",
    "ОКРВНИЗ - округление вниз",
    "ЛОГН - натуральный логарифм",
    "ЛОГ10 - десятичный логарифм",
    "СТЕПЕНЬ - возведение x в степень y. (x,y)",
    "РАДИАНЫ - перевод из градусов в радианы",
    "ОКР - округление",
    "ЗНАК - возвращает знак вырадения (+1/0/-1)",
    "СИН - синус",
    "КОРЕНЬ - квадратный корень",
    "КВАДРАТ - возведение в квадрат",
    "ТАН - тангенс",
    "",
    "----------- Пространственные функции -----------",
    "ПЛОЩАДЬ - площадь объекта в исходной проекции",
    "ДЛИНА - длина объекта в исходной проекции",
    "NТОЧЕК - количество точек объекта",
    "СОДЕРЖИТ - полностью содержит переданный объект",
    "ПЕРЕСЕКАЕТ - пересекает переданный объект",
    "РАССТОЯНИЕ - расстояние до переданного объекта в исходной проекции",
    "ВНУТРИ - полностью располагается в указанном объекте",
};

// Lines is deduced as an array reference, so the loop knows the length and a new help entry needs
// no count. An empty entry comes out as a blank line between sections.
template <class Lines>
QPlainTextEdit *HelpPage(QWidget *Parent, const Lines &L)
{
    auto *m = new QPlainTextEdit(Parent);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const char *l : L)
        lines << QString::fromUtf8(l);
    m->setPlainText(lines.join(QLatin1Char('\n')));
    return m;
}

// Hint is both tooltip and status text, and its first letter becomes the button text. A tool
// button in its default style shows that text only when it has no icon, so a theme without the
// icon still gives a marked button. Callers may replace the letter with a word afterwards.
QToolButton *RowButton(QWidget *Parent, const char *Name, const char *Icon, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setIcon(QIcon::fromTheme(QLatin1String(Icon)));
    b->setText(Hint.left(1));
    b->setToolTip(Hint);
    b->setStatusTip(Hint);
    return b;
}

// Colours a field by its group in the field tree. Groups not listed, gtIsh among them, stay black.
QColor GroupColor(TMETA_GroupType g)
{
    switch (g) {
    case gtResult: return Qt::blue;
    case gtUser: return QColor(0, 128, 0);
    case gtGIS:
    case gtStyle: return Qt::red;
    case gtFormula: return QColor(128, 0, 128);
    default: return Qt::black;
    }
}

void ShowMsg(const QString &Text) { ShowMessage(Text); }

} // namespace

// Builds the three pages first and loads data last, because the loading methods write straight
// into the widgets made here.
TVuborkaForm::TVuborkaForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VuborkaForm"));
    setWindowTitle(QStringLiteral("Выборка элементов"));
    // Closing deletes the form, so it has to be created with new, and no pointer to it may be used
    // after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(610, 290);
    resize(760, 560);
    auto *root = new QVBoxLayout(this);

    auto *shablonLine = new QHBoxLayout;
    root->addLayout(shablonLine);
    shablonLine->addWidget(new QLabel(QStringLiteral("Шаблон"), this));
    ShablonCB = new QComboBox(this);
    ShablonCB->setObjectName(QStringLiteral("ShablonCB"));
    ShablonCB->setEditable(true);
    shablonLine->addWidget(ShablonCB, 1);
    SaveBtn = RowButton(this, "SaveBtn", "document-save", QStringLiteral("Сохранить параметры запроса в шаблон с заданным наименованием"));
    LoadBtn = RowButton(this, "LoadBtn", "document-open", QStringLiteral("Загрузить выбранный шаблон запроса"));
    DeleteBtn = RowButton(this, "DeleteBtn", "edit-delete", QStringLiteral("Удалить выбранный шаблон запроса"));
    for (QToolButton *b : {SaveBtn, LoadBtn, DeleteBtn})
        shablonLine->addWidget(b);
    // Qt does not support exceptions that leave a slot, so handlers that reach the server or
    // translate a condition run inside RunShowingErrors.
    connect(SaveBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { SaveShablon(); }); });
    connect(LoadBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { LoadShablon(); }); });
    connect(DeleteBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { DeleteShablon(); }); });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);

    // "Параметры"
    auto *params = new QWidget(PageControl);
    auto *pv = new QVBoxLayout(params);
    auto *form = new QFormLayout;
    pv->addLayout(form);
    NetworkEdit = new QLineEdit(params);
    NetworkEdit->setReadOnly(true);
    form->addRow(QStringLiteral("Тип сетей"), NetworkEdit);
    ObjTypesCB = new QComboBox(params);
    ObjTypesCB->setObjectName(QStringLiteral("ObjTypesCB"));
    form->addRow(QStringLiteral("Тип элементов"), ObjTypesCB);
    FieldsPages = new QTabWidget(params);
    AllFieldsVST = new TTreeGrid(FieldsPages);
    AllFieldsVST->setObjectName(QStringLiteral("AllFieldsVST"));
    AllFieldsVST->SetColumns({{QStringLiteral("Наименование"), 260}, {QStringLiteral("Код"), 120}});
    AllFieldsVST->setToolTip(QStringLiteral("Двойной щелчок - добавить параметр"));
    // Keeps the order in which FillFieldTree adds the nodes: ungrouped fields first, then the
    // groups.
    AllFieldsVST->HeaderSorting = false;
    FieldsPages->addTab(AllFieldsVST, QStringLiteral("Поля"));
    OperatorsMemo = HelpPage(FieldsPages, kOperatorsHelp);
    FunctionsMemo = HelpPage(FieldsPages, kFunctionsHelp);
    FieldsPages->addTab(OperatorsMemo, QStringLiteral("Операторы"));
    FieldsPages->addTab(FunctionsMemo, QStringLiteral("Функции"));
    pv->addWidget(FieldsPages, 1);
    QueryWhereFrame = new TQueryWhereFrame(params);
    pv->addWidget(QueryWhereFrame, 1);
    PageControl->addTab(params, QStringLiteral("Параметры"));

    // "Область сбора"
    auto *area = new QWidget(PageControl);
    auto *av = new QVBoxLayout(area);
    auto *top = new QHBoxLayout;
    av->addLayout(top);
    auto *areaGB = new QGroupBox(QStringLiteral("Тип области"), area);
    auto *rb = new QVBoxLayout(areaGB);
    KonturRB = new QRadioButton(QStringLiteral("Контур"), areaGB);
    IstokRB = new QRadioButton(QStringLiteral("Источник"), areaGB);
    SelIstoksRB = new QRadioButton(QStringLiteral("Выделенные источники"), areaGB);
    for (QRadioButton *r : {KonturRB, IstokRB, SelIstoksRB})
        rb->addWidget(r);
    // The three buttons share a parent, so Qt keeps them exclusive, and one is checked from the
    // start. ComposeRequest relies on this: it tests KonturRB and IstokRB and takes anything else
    // as the selected sources.
    IstokRB->setChecked(true);
    top->addWidget(areaGB);
    BySelectedBtn = new QToolButton(area);
    BySelectedBtn->setObjectName(QStringLiteral("BySelectedBtn"));
    BySelectedBtn->setText(QStringLiteral("По выделенным"));
    BySelectedBtn->setCheckable(true);
    BySelectedBtn->setToolTip(QStringLiteral("Производить выборку только среди выделенные на схеме элементов"));
    top->addWidget(BySelectedBtn);
    QueryBtn = new QPushButton(QStringLiteral("Запрос"), area);
    QueryBtn->setObjectName(QStringLiteral("QueryBtn"));
    QueryBtn->setToolTip(QStringLiteral("Выполнить запрос для заданного набора параметров"));
    QueryBtn->setMinimumHeight(48);
    top->addWidget(QueryBtn, 1);
    connect(QueryBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RunQuery(); }); });
    KontursVST = new TTreeGrid(area);
    KontursVST->setObjectName(QStringLiteral("KontursVST"));
    KontursVST->SetColumns({{QStringLiteral("Контур"), 300}});
    av->addWidget(KontursVST, 1);
    auto *kb = new QHBoxLayout;
    av->addLayout(kb);
    CurrentKonturBtn = RowButton(area, "CurrentKonturBtn", "go-jump", QStringLiteral("Отметить в дереве активный контур программы"));
    CurrentKonturBtn->setText(QStringLiteral("Текущий"));
    NestedKontursBtn = RowButton(area, "NestedKontursBtn", "go-down", QStringLiteral("Отметить в дереве текущий выбранный и все его вложенные контура"));
    NestedKontursBtn->setText(QStringLiteral("Вложенные"));
    CheckAllKontursBtn = RowButton(area, "CheckAllKontursBtn", "list-add", QStringLiteral("Включить все контура в область сбора"));
    UncheckAllKontursBtn = RowButton(area, "UncheckAllKontursBtn", "list-remove", QStringLiteral("Исключить все контура из области сбора"));
    for (QToolButton *b : {CurrentKonturBtn, NestedKontursBtn, CheckAllKontursBtn, UncheckAllKontursBtn})
        kb->addWidget(b);
    kb->addStretch(1);
    connect(CurrentKonturBtn, &QToolButton::clicked, this, [this] { CheckCurrentKontur(); });
    connect(NestedKontursBtn, &QToolButton::clicked, this, [this] { CheckNestedKonturs(); });
    connect(CheckAllKontursBtn, &QToolButton::clicked, this, [this] { CheckAllKonturs(true); });
    connect(UncheckAllKontursBtn, &QToolButton::clicked, this, [this] { CheckAllKonturs(false); });
    PageControl->addTab(area, QStringLiteral("Область сбора"));

    // "Результаты"
    auto *results = new QWidget(PageControl);
    auto *rv = new QVBoxLayout(results);
    auto *rbar = new QHBoxLayout;
    rv->addLayout(rbar);
    FindBtn = RowButton(results, "FindBtn", "edit-find", QStringLiteral("Найти на схеме"));
    CardBtn = RowButton(results, "CardBtn", "document-properties", QStringLiteral("Просмотреть паспорт выбранного элемента"));
    CheckAllBtn = RowButton(results, "CheckAllBtn", "checkbox-checked", QStringLiteral("Отметить все строки"));
    UncheckAllBtn = RowButton(results, "UncheckAllBtn", "checkbox", QStringLiteral("Снять отметку со всех строк"));
    SelectBtn = RowButton(results, "SelectBtn", "edit-select-all", QStringLiteral("Выделить выбранные элементы на схеме"));
    UnselectBtn = RowButton(results, "UnselectBtn", "edit-select-none", QStringLiteral("Снять выделение выбранных элементов"));
    MarkBtn = RowButton(results, "MarkBtn", "emblem-important", QStringLiteral("Отметить выбранные элементы маркером на схеме"));
    UnmarkBtn = RowButton(results, "UnmarkBtn", "edit-clear", QStringLiteral("Снять маркеры с выбранных элементов"));
    ExcelBtn = RowButton(results, "ExcelBtn", "x-office-spreadsheet", QStringLiteral("Экспортировать содержимое таблицы в Excel"));
    PrintBtn = RowButton(results, "PrintBtn", "document-print", QStringLiteral("Распечатать данные"));
    // no cross table in the report engine yet
    PrintBtn->setEnabled(false);
    for (QToolButton *b : {FindBtn, CardBtn, CheckAllBtn, UncheckAllBtn, SelectBtn, UnselectBtn, MarkBtn, UnmarkBtn, ExcelBtn, PrintBtn})
        rbar->addWidget(b);
    rbar->addStretch(1);
    connect(FindBtn, &QToolButton::clicked, this, [this] { ShowFocusedOnSchem(); });
    connect(CardBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { ShowFocusedCard(); }); });
    connect(CheckAllBtn, &QToolButton::clicked, this, [this] { CheckAllRows(true); });
    connect(UncheckAllBtn, &QToolButton::clicked, this, [this] { CheckAllRows(false); });
    connect(SelectBtn, &QToolButton::clicked, this, [this] { SelectRows(true); });
    connect(UnselectBtn, &QToolButton::clicked, this, [this] { SelectRows(false); });
    connect(MarkBtn, &QToolButton::clicked, this, [this] { MarkRows(true); });
    connect(UnmarkBtn, &QToolButton::clicked, this, [this] { MarkRows(false); });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExportClick(); });
    ResultsVST = new TTreeGrid(results);
    ResultsVST->setObjectName(QStringLiteral("ResultsVST"));
    ResultsVST->setRootIsDecorated(false);
    // A double click on the empty part of the grid has no node and does nothing.
    ResultsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            ShowFocusedOnSchem();
    };
    rv->addWidget(ResultsVST, 1);
    StatusLabel = new QLabel(QStringLiteral("Всего элементов: 0"), results);
    rv->addWidget(StatusLabel);
    PageControl->addTab(results, QStringLiteral("Результаты"));

    // Fields: a double click adds the field; the focused field fills the dictionary list.
    AllFieldsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        // Field nodes are made checkable and group captions are not, so a double click on a group
        // adds nothing to the condition.
        if (!Hit.Node || !Hit.Node->Checkable)
            return;
        // Checking the field also makes it a result column, so the value the condition tests is
        // shown in the results.
        AllFieldsVST->SetChecked(Hit.Node, true);
        QueryWhereFrame->AddField(NodeCod(Hit.Node));
    };
    AllFieldsVST->OnFocusChanged = [this](TTreeNode *Node) { RunShowingErrors([this, Node] { FieldFocused(Node); }); };
    AllFieldsVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &S) {
        const auto *f = Node->DataAs<TFieldNode>();
        if (!f)
            return;
        // Group captions have their own look; their stored Group is gtNil and says nothing about
        // the fields below them.
        S.Bold = f->IsGroup;
        S.TextColor = f->IsGroup ? QColor(Qt::black) : GroupColor(f->Group);
    };
    // Contours: a header click sorts by caption (ordinal), first ascending; inaccessible ones greyed.
    KontursVST->OnCompareNodes = [](TTreeNode *A, TTreeNode *B, int) {
        const QString a = A->Value(0).toString(), b = B->Value(0).toString();
        return a < b ? -1 : a == b ? 0 : 1;
    };
    KontursVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &S) {
        const auto *k = Node->DataAs<TAreaKonturNode>();
        if (k && !k->IsEnabled)
            S.TextColor = Qt::gray;
        // The underline marks the focused contour, the one from which CheckNestedKonturs starts.
        // It is set for every node, so it also goes away when the focus moves on.
        S.Underline = Node == KontursVST->FocusedNode();
    };

    // Opening: drops of schematic elements, the active network, its types, contours, templates.
    SchemDragElem.Active = true;
    if (ObjectsManadger) {
        IdNetwork = ObjectsManadger->ActiveNetwork.Id;
        BaseNet = ObjectsManadger->ActiveNetwork.Base;
        NetworkEdit->setText(ObjectsManadger->ActiveNetwork.Caption);
    }
    // A BaseNet of -1 offers no types. ChosenTypeInd then returns 0, MetaElement stays null, and
    // queries and template saving stop early.
    if (BaseNet != -1)
        for (int t = 0; t < TObjTypesRegistry::Count(); ++t) {
            const TObjTypeParams &p = ObjTypes().GetObjsArray(t);
            // Only types with point, polygon or polyline geometry that are allowed in this base
            // network are listed. TypeInd goes along as item data, which ChosenTypeInd reads back.
            if ((p.GeomType == gPoint || p.GeomType == gPolygon || p.GeomType == gPolyline) && p.AllowInNet(BaseNet))
                ObjTypesCB->addItem(p.Cap, p.TypeInd);
        }
    // Connected after the list is filled, because adding the first item to an empty combo box
    // already selects it and would start a load too early.
    connect(ObjTypesCB, &QComboBox::currentIndexChanged, this, [this] { RunShowingErrors([this] { ObjTypesCBChange(); }); });
    if (ObjTypesCB->count() > 0)
        ObjTypesCB->setCurrentIndex(0);
    // Index 0 is already current by now, so setCurrentIndex emits no signal and the first load has
    // to be called by hand. The call also covers an empty type list. Both loads share one wrapper,
    // so an exception in the first skips the contours too.
    RunShowingErrors([this] {
        ObjTypesCBChange();
        LoadKonturs();
    });
}

TVuborkaForm::~TVuborkaForm() = default;

void TVuborkaForm::closeEvent(QCloseEvent *Event)
{
    // One shared switch: any accepting host that closes turns dropping off.
    SchemDragElem.Active = false;
    SchemDragElem.Elem = nullptr;
    QDialog::closeEvent(Event);
}

// Returns 0 when no type is chosen.
int TVuborkaForm::ChosenTypeInd() const
{
    return ObjTypesCB->currentIndex() < 0 ? 0 : ObjTypesCB->currentData().toInt();
}

// Returns an empty code for a null node, a node without data and a group caption, so callers need
// no check of their own.
QString TVuborkaForm::NodeCod(TTreeNode *Node) const
{
    const auto *f = Node ? Node->DataAs<TFieldNode>() : nullptr;
    return f ? f->Cod : QString();
}

// MetaElement is set first because FillFieldTree tests it. The field tree and the template list
// are rebuilt for the new type, while the condition text stays as typed.
void TVuborkaForm::ObjTypesCBChange()
{
    MetaElement = ObjTypesCB->currentIndex() < 0 ? nullptr : MetaElements.GetElement(ChosenTypeInd(), BaseNet);
    FillFieldTree();
    FillShablons();
}

// Rebuilds the tree from the metadata: ungrouped fields at the root, then one node per group with
// its fields below. Without a MetaElement the tree is left empty.
void TVuborkaForm::FillFieldTree()
{
    AllFieldsVST->BeginUpdate();
    // The nodes point into fFields, so the tree is emptied before the entries they refer to are
    // destroyed.
    AllFieldsVST->Clear();
    fFields.clear();
    if (MetaElement) {
        const int type = ChosenTypeInd();
        const auto addField = [&](TTreeNode *Parent, const TMetaField &f) {
            // The node keeps the address of the entry just added. fFields must therefore be a
            // container whose elements stay in place as it grows; one that relocates them would
            // leave earlier nodes with dangling pointers.
            fFields.push_back({false, f.Cap, type, BaseNet, f.Group, f.GetCod()});
            TTreeNode *n = AllFieldsVST->AddChild(Parent, 0, &fFields.back());
            n->Checkable = true;
            AllFieldsVST->SetValue(n, 0, f.Cap);
            AllFieldsVST->SetValue(n, 1, f.GetCod());
        };
        for (const TMetaField &f : MetaElements.GetFields(type, BaseNet, {gtIsh, gtResult, gtUser}))
            addField(nullptr, f);
        for (TMetaGroup *g : MetaElements.GetGroups(type, BaseNet)) {
            fFields.push_back({true, g->Cap, type, BaseNet, gtNil, QString()});
            TTreeNode *gn = AllFieldsVST->AddChild(nullptr, 0, &fFields.back());
            AllFieldsVST->SetValue(gn, 0, g->Cap);
            for (const TMetaField &f : g->Fields)
                addField(gn, f);
        }
    }
    AllFieldsVST->EndUpdate();
    // The dictionary list belonged to a field of the previous tree.
    QueryWhereFrame->ClearDictionary();
}

// Empties the dictionary list first, so a group, a lost focus or an unknown code leaves it empty
// instead of showing the values of the field focused before.
void TVuborkaForm::FieldFocused(TTreeNode *Node)
{
    QueryWhereFrame->ClearDictionary();
    const auto *f = Node ? Node->DataAs<TFieldNode>() : nullptr;
    if (!f || f->IsGroup || !MetaElement)
        return;
    const TMetaField field = MetaElement->GetFieldByCod(f->Cod);
    // A field whose group is gtNil is taken as not found for that code.
    if (field.Group != gtNil)
        field.FillComboBox(QueryWhereFrame->DictionaryCBox());
}

// Reads the contours of the active object into fKonturs and builds the checkable tree from them.
// With no data module, no manager or no active object the tree stays empty.
void TVuborkaForm::LoadKonturs()
{
    KontursVST->Clear();
    fKonturs.clear();
    if (!DM || !ObjectsManadger || ObjectsManadger->ActiveObject.Id < 1)
        return;
    TClientDataSet &ds = DM->cdsPotrSystem;
    ds.Close();
    // Closes the shared data set on every way out, including the early return below and an
    // exception.
    TCloseOnExit guard{ds};
    KontursCall(0, 0, 0, 1);
    ds.Open();
    TField *id = ds.FindField(u"Id"), *from = ds.FindField(u"IdFrom"), *kon = ds.FindField(u"IdKon"), *cap = ds.FindField(u"Caption");
    if (!id || !from || !kon || !cap)
        return;
    // A contour is enabled if AllKontursAccess is set or its IdKon is above 0. A row with IdKon 0
    // and no such access is still listed, but greyed and left out of the query even when checked.
    for (ds.First(); !ds.Eof(); ds.Next())
        fKonturs.push_back({id->AsInteger(), from->AsInteger(), AllKontursAccess || kon->AsInteger() > 0, cap->AsString()});
    KontursVST->BeginUpdate();
    // The tree is built only after fKonturs is complete, because the nodes point at its elements
    // and further growth could move them. Rows with IdFrom 0 become the roots.
    FillTreeByParent(*KontursVST, fKonturs, [](const TAreaKonturNode &k) { return k.IdFrom == 0; },
                     [this](const TAreaKonturNode &k, TTreeNode *n) {
                         // The cast only fits the type of Data; the handlers in this form read the
                         // entry through const pointers.
                         n->Data = const_cast<TAreaKonturNode *>(&k);
                         n->Checkable = true;
                         KontursVST->SetValue(n, 0, k.Caption);
                     });
    KontursVST->EndUpdate();
    KontursVST->expandAll();
    CheckCurrentKontur();
}

// Focuses and checks the contour that is active in the program. Other checks stay as they are, so
// the area can grow step by step.
void TVuborkaForm::CheckCurrentKontur()
{
    if (!ObjectsManadger)
        return;
    if (TTreeNode *n = KontursVST->FindById(ObjectsManadger->ActiveKontur.Id)) {
        KontursVST->SetFocusedNode(n);
        KontursVST->SetChecked(n, true);
    }
}

// Adds checks for the branch of the focused contour and removes none. Without a focused node
// nothing changes.
void TVuborkaForm::CheckNestedKonturs()
{
    TTreeNode *focused = KontursVST->FocusedNode();
    if (!focused)
        return;
    for (TTreeNode *n : KontursVST->Nodes())
        if (n->IsInBranchOf(focused))
            KontursVST->SetChecked(n, true);
}

void TVuborkaForm::CheckAllKonturs(bool Checked)
{
    for (TTreeNode *n : KontursVST->Nodes())
        KontursVST->SetChecked(n, Checked);
}

// Lists the codes to show as result columns, in tree order after a leading "Код". That code is
// skipped when met again in any letter case: with "код" and "D" checked the list is "Код", "D".
// The request, the grid and the saved template all take their columns from here.
TCodsArr TVuborkaForm::DisplayCods() const
{
    const QString code = QStringLiteral("Код");
    TCodsArr cods{code};
    for (TTreeNode *n : AllFieldsVST->Nodes()) {
        const auto *f = n->DataAs<TFieldNode>();
        if (n->Checked && f && !f->IsGroup && f->Cod.toLower() != code.toLower())
            cods << f->Cod;
    }
    return cods;
}

// Builds the JSON request from the condition, the columns and the area. An empty string means that
// nothing may be sent; the user has then been told why, except when there is no MetaElement.
QString TVuborkaForm::ComposeRequest()
{
    const QString condition = QueryWhereFrame->Query();
    if (condition.isEmpty()) {
        ShowMsg(QStringLiteral("Не задано условие выборки!"));
        return {};
    }
    if (!MetaElement)
        return {};
    // The query needs the columns the condition tests as well as those to be shown, so both lists
    // are merged before the SQL is generated.
    TCodsArr cods = QueryWhereFrame->Fields();
    MergeCodsArr(cods, DisplayCods());
    // False only for the contour area, which is written into the SQL below; the two source areas
    // travel in the request as Istok.
    const bool withId = !KonturRB->isChecked();
    QString sql;
    MetaElement->GenQuery(cods, true, sql, withId);
    // The placeholders are matched in any letter case. With IdNetwork 3, both #IdNetwork# and
    // #idnetwork# become 3.
    sql.replace(QStringLiteral("#IdNetwork#"), QString::number(IdNetwork), Qt::CaseInsensitive);
    const int object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
    sql.replace(QStringLiteral("#IdObject#"), QString::number(object), Qt::CaseInsensitive);
    QString where;
    // A translation error is turned into an empty result, so it ends in the same message as a
    // condition that translates to nothing. Other exceptions go on to the caller.
    try {
        FormulaToSQL(condition, MetaElement, where);
    } catch (const ETextError &) {
        where.clear();
    }
    if (where.trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("Ошибка преобразования выражения!"));
        return {};
    }
    // The brackets keep an OR inside the condition from cutting loose the restrictions before it:
    // "x AND (a OR b)" still requires x, while "x AND a OR b" would not. The generated SQL has to
    // end where a further AND can follow.
    sql += QStringLiteral(" AND (") + where + QLatin1Char(')');
    QJsonObject req;
    if (KonturRB->isChecked()) {
        QStringList ids;
        for (TTreeNode *n : KontursVST->Nodes()) {
            const auto *k = n->DataAs<TAreaKonturNode>();
            if (n->Checked && k && k->IsEnabled)
                ids << QString::number(k->Id);
        }
        // An empty list would give "IN ()", which is not valid SQL, so the request stops here.
        // Checked ids 4 and 9 give "Schem.IdKontur IN (4,9)".
        if (ids.isEmpty()) {
            ShowMsg(QStringLiteral("Нет выбранных контуров!"));
            return {};
        }
        sql.replace(QStringLiteral("#IdKontur#"), QStringLiteral("Schem.IdKontur IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'),
                    Qt::CaseInsensitive);
    } else if (IstokRB->isChecked()) {
        // The single id is sent as a string, the same JSON type as the list of selected sources in
        // the other branch. Without a manager it is "0".
        req.insert(QLatin1String("Istok"), QString::number(ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0));
    } else {
        req.insert(QLatin1String("Istok"), ObjectsManadger ? ObjectsManadger->GetSelectedIstoks() : QString());
    }
    req.insert(QLatin1String("Network"), IdNetwork);
    req.insert(QLatin1String("Query"), sql);
    return QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
}

// Returns true once the rows have been read and the results page is shown. The empty condition is
// tested here first, so its message appears before the wait scope begins.
bool TVuborkaForm::RunQuery()
{
    if (QueryWhereFrame->Query().isEmpty()) {
        ShowMsg(QStringLiteral("Не задано условие выборки!"));
        return false;
    }
    TWaitScope wait;
    if (!MetaElement)
        return false;
    const QString request = ComposeRequest();
    if (request.isEmpty())
        return false;
    // The columns are taken from the current checks, as they were in ComposeRequest, so the grid
    // asks for the same codes the SQL was built with.
    ReadElementQuery(request, [this](TClientDataSet &Rows) { FillResults(Rows, DisplayCods()); });
    // Page 2 is "Результаты", by the order of the addTab calls in the constructor; reordering the
    // pages means changing this index.
    PageControl->setCurrentIndex(2);
    return true;
}

// Replaces the grid's columns and rows with those of the data set. Column i, fields[i] and cols[i]
// describe the same code, so the three lists have to grow together.
void TVuborkaForm::FillResults(TClientDataSet &ds, const TCodsArr &Cods)
{
    ResultsVST->BeginUpdate();
    ResultsVST->Clear();
    StatusLabel->setText(QStringLiteral("Всего элементов: 0"));
    // Remembers the type these rows belong to. Ids are looked up per type, so the row actions must
    // use this value and not the combo box, which may have changed since.
    ResultsType = ChosenTypeInd();
    QVector<TGridColumn> columns;
    std::vector<TMetaField> fields;
    std::vector<TField *> cols;
    for (const QString &c : Cods) {
        const TMetaField f = MetaElement->GetFieldByCod(c);
        // A code unknown to the metadata is shown under its own name. If the data set lacks the
        // column as well, the pointer below is null and the cells stay blank.
        columns.push_back({f.Group == gtNil ? c : f.Cap, 100});
        fields.push_back(f);
        cols.push_back(ds.FindField(c));
    }
    ResultsVST->SetColumns(columns);
    ResultsVST->header()->setSectionsMovable(false);
    TField *id = ds.FindField(u"Id");
    const bool bySelected = BySelectedBtn->isChecked();
    int count = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int elemId = id ? id->AsInteger() : 0;
        // With "По выделенным" pressed, rows whose element is not selected on the schematic are
        // dropped, and the count leaves them out too.
        if (bySelected && !(ObjectsManadger && ObjectsManadger->IsElemSelected(elemId, ResultsType)))
            continue;
        // The element id becomes the node id, which the search on the schematic, the card and
        // CheckedElems use later.
        TTreeNode *n = ResultsVST->AddChild(nullptr, elemId);
        n->Checkable = true;
        for (size_t i = 0; i < cols.size(); ++i) {
            TField *c = cols[i];
            QString text;
            if (c && !c->IsNull()) {
                // The metadata decides how a value is shown: booleans as "Да" or "Нет", a tpArrStr
                // number through its StrValues entry, other types as text. A boolean column is
                // treated as such even if the metadata says otherwise. Nulls and tpFormula fields
                // stay blank.
                const TMetaField &f = fields[i];
                if (f.aType == tpBool || c->DataType() == vlproto::FieldType::Boolean)
                    text = c->AsBoolean() ? QStringLiteral("Да") : QStringLiteral("Нет");
                else if (f.aType == tpArrStr)
                    text = f.StrValues.value(c->AsInteger());
                else if (f.aType != tpFormula)
                    text = c->AsString();
            }
            ResultsVST->SetValue(n, int(i), text);
        }
        ++count;
    }
    ResultsVST->EndUpdate();
    StatusLabel->setText(QStringLiteral("Всего элементов: ") + QString::number(count));
}

// Turns the checked rows into schematic objects of ResultsType. A row whose id is not found among
// them is skipped, so the list can be shorter than the number of checks.
QVector<TSchemObject *> TVuborkaForm::CheckedElems() const
{
    QVector<TSchemObject *> elems;
    TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(GetObjTypeByTypeInd(ResultsType)) : nullptr;
    if (!arr)
        return elems;
    for (TTreeNode *n : ResultsVST->Nodes())
        if (n->Checked)
            if (TSchemObject *o = arr->Find(n->Id))
                elems << o;
    return elems;
}

void TVuborkaForm::CheckAllRows(bool Checked)
{
    for (TTreeNode *n : ResultsVST->Nodes())
        ResultsVST->SetChecked(n, Checked);
}

// Selects or unselects the checked elements, then calls FillOpers and refreshes the windows once
// for the whole batch instead of once per element.
void TVuborkaForm::SelectRows(bool Select)
{
    for (TSchemObject *o : CheckedElems())
        Select ? o->Select(false) : o->Unselect(false);
    if (ObjectsManadger)
        if (TSchemObjectsArr *arr = ObjectsManadger->Objects(GetObjTypeByTypeInd(ResultsType)))
            arr->FillOpers();
    CallHook(MainServices.UpdateSchemWindows);
}

void TVuborkaForm::MarkRows(bool Mark)
{
    // The symbol is null without a manager, but CheckedElems is then empty as well, so that null
    // never reaches Marker.
    TSymbol *symbol = ObjectsManadger ? ObjectsManadger->MarkersManadger.ActiveSymbol : nullptr;
    for (TSchemObject *o : CheckedElems())
        Mark ? o->Marker(symbol, true, false) : o->Unmarker(false);
    CallHook(MainServices.UpdateSchemWindows);
}

// Needs a focused row and an active schematic window, otherwise does nothing. It goes by the
// focus, not by the check marks.
void TVuborkaForm::ShowFocusedOnSchem()
{
    TTreeNode *n = ResultsVST->FocusedNode();
    TSchemForm *schem = TSchemForm::Active();
    if (!n || !schem)
        return;
    schem->ShowObject(n->Id, int(GetObjTypeByTypeInd(ResultsType)));
}

void TVuborkaForm::ShowFocusedCard()
{
    TTreeNode *n = ResultsVST->FocusedNode();
    TSchemObjectsArr *arr = ObjectsManadger ? ObjectsManadger->Objects(GetObjTypeByTypeInd(ResultsType)) : nullptr;
    if (n && arr)
        arr->InfoById(n->Id);
}

void TVuborkaForm::ExportClick()
{
    ExportVSTToExcel(ResultsVST, {}, false, false);
}

// --- Templates -------------------------------------------------------------------------------

void TVuborkaForm::FillShablons(int ChooseId)
{
    // The list and the typed name are cleared before the conditions are tested, so an early return
    // leaves no templates of another type on offer.
    ShablonCB->clear();
    ShablonCB->setCurrentIndex(-1);
    ShablonCB->setEditText(QString());
    if (!DM || IdNetwork <= 0 || ObjTypesCB->currentIndex() < 0)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit guard{ds};
    DM->AppServer(QStringLiteral("Labels"), {IdNetwork, QString(), 10});
    ds.Open();
    TField *id = ds.FindField(u"Id"), *cap = ds.FindField(u"Caption"), *type = ds.FindField(u"ObjType");
    if (!id || !cap || !type)
        return;
    const int chosen = ChosenTypeInd();
    // The reply is narrowed here to the chosen type, and each template's id is kept as item data
    // for loading, overwriting and deleting.
    for (ds.First(); !ds.Eof(); ds.Next())
        if (type->AsInteger() == chosen)
            ShablonCB->addItem(cap->AsString(), id->AsInteger());
    // The first addItem selects itself and puts its caption into the edit line. Unless ChooseId
    // names a template to show, both the index and the text have to be reset.
    ShablonCB->setCurrentIndex(ChooseId ? ShablonCB->findData(ChooseId) : -1);
    if (!ChooseId)
        ShablonCB->setEditText(QString());
}

void TVuborkaForm::LoadShablon()
{
    const int i = ShablonCB->currentIndex();
    // The box is editable, so the index can still point at a template after another name has been
    // typed. Loading goes on only if the text matches the item.
    if (i < 0 || ShablonCB->itemText(i) != ShablonCB->currentText())
        return;
    // The condition and the checks are cleared before the template is read, so one with empty
    // Params leaves a blank form and not a mix with the previous query.
    QueryWhereFrame->SetQuery(QString());
    for (TTreeNode *n : AllFieldsVST->Nodes())
        AllFieldsVST->SetChecked(n, false);
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit guard{ds};
    DM->AppServer(QStringLiteral("Labels"), {ShablonCB->itemData(i).toInt(), QString(), 12});
    ds.Open();
    TField *params = ds.FindField(u"Params");
    if (!params || params->AsString().trimmed().isEmpty())
        return;
    // Text that is not valid JSON parses to an empty object, which gives an empty condition and no
    // checked fields.
    const QJsonObject o = QJsonDocument::fromJson(params->AsString().toUtf8()).object();
    QueryWhereFrame->SetQuery(o.value(QLatin1String("Where")).toString());
    QStringList cods;
    // Reads the form SaveShablon writes, for example
    // {"Where":"[D]>100","Cods":[{"Cod":"Код"},{"Cod":"D"}]}.
    for (const QJsonValue &c : o.value(QLatin1String("Cods")).toArray())
        cods << c.toObject().value(QLatin1String("Cod")).toString();
    // Codes are compared without regard to case, and those no longer in the field tree are passed
    // over. Group captions are not checkable and are skipped.
    for (TTreeNode *n : AllFieldsVST->Nodes())
        if (n->Checkable && cods.contains(NodeCod(n), Qt::CaseInsensitive))
            AllFieldsVST->SetChecked(n, true);
}

// Stores the condition and the columns under the typed name, overwriting the listed template of
// that name or creating a new one. An empty condition is accepted, so a template may hold columns
// only.
void TVuborkaForm::SaveShablon()
{
    const QString name = ShablonCB->currentText();
    if (name.trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("Не задано наименование шаблона!"));
        ShablonCB->setFocus();
        return;
    }
    if (!MetaElement)
        return;
    // A condition that does not translate is never stored.
    const QString condition = QueryWhereFrame->Query();
    if (!condition.isEmpty()) {
        QString where;
        try {
            FormulaToSQL(condition, MetaElement, where);
        } catch (const ETextError &) {
            ShowMsg(QStringLiteral("Ошибка преобразования выражения!"));
            return;
        }
    }
    const int i = ShablonCB->currentIndex();
    // Overwriting needs both a current item and an unchanged name. An edited name therefore saves
    // a new template and leaves the old one alone.
    const bool listed = i >= 0 && ShablonCB->itemText(i) == name;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    TCloseOnExit guard{ds};
    if (listed) {
        if (!ShowRequest(QStringLiteral("Перезаписать шаблон - ") + name + QLatin1Char('?')))
            return;
        DM->AppServer(QStringLiteral("Labels"), {ShablonCB->itemData(i).toInt(), QString(), 12});
    } else {
        DM->AppServer(QStringLiteral("Labels"), {ChosenTypeInd(), QString(), 11});
    }
    ds.Open();
    // Either call must yield a row to edit; an empty data set means there is nothing to write
    // into.
    if (ds.Eof()) {
        ShowMsg(QStringLiteral("Ошибка сохранения!"));
        return;
    }
    QJsonArray cods;
    for (const QString &c : DisplayCods())
        cods.append(QJsonObject{{QStringLiteral("Cod"), c}});
    const QJsonObject params{{QStringLiteral("Where"), condition}, {QStringLiteral("Cods"), cods}};
    // Read while the row is open, because the id is needed after the data set is closed to choose
    // the saved template in the refilled list.
    const int id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Caption")).SetAsString(name);
    ds.FieldByName(QStringLiteral("IdNetwork")).SetAsInteger(IdNetwork);
    ds.FieldByName(QStringLiteral("Params")).SetAsString(QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!")))
        return;
    // FillShablons works on the same data set, so this use of it is finished first.
    ds.Close();
    FillShablons(id);
    ShowRequest(QStringLiteral("Шаблон запроса успешно сохранен!"), true, false);
}

void TVuborkaForm::DeleteShablon()
{
    const int i = ShablonCB->currentIndex();
    // The same test as in LoadShablon: a name that was typed over no longer stands for the item
    // behind it, and nothing is deleted.
    if (i < 0 || ShablonCB->itemText(i) != ShablonCB->currentText())
        return;
    if (!ShowRequest(QStringLiteral("Удалить выбранный шаблон?")))
        return;
    DM->AppServer(QStringLiteral("Labels"), {ShablonCB->itemData(i).toInt(), QString(), 13});
    // Refills the list without a choice, so the deleted name leaves the edit line too.
    FillShablons();
}

// --- Installation ----------------------------------------------------------------------------

void ShowVuborkaForm(QWidget *Owner)
{
    // Each call opens another independent, modeless form, which deletes itself on closing.
    auto *f = new TVuborkaForm(Owner);
    f->show();
    f->raise();
}

void InstallVuborka()
{
    // The owner is looked up when the action runs, so the form belongs to the window in use at
    // that moment.
    MainHooks.Actions.insert(QStringLiteral("acObjectsQuery"), [] { ShowVuborkaForm(QApplication::activeWindow()); });
    SchemHooks.ConditionDragActive = [] { return SchemDragElem.Active; };
    SchemHooks.ConditionDragStart = [](TSchemForm *Form, TSchemObject *Elem) {
        // Set before exec, which does not return until the drag has ended: a condition box that
        // takes the drop reads the element from here. It is cleared afterwards so that no pointer
        // to the element outlives the drag.
        SchemDragElem.Elem = Elem;
        auto *drag = new QDrag(Form);
        auto *data = new QMimeData;
        // The custom type carries the element reference as UTF-8. The drag takes ownership of the
        // mime data, and Qt deletes the drag object itself after use.
        data->setData(QStringLiteral("application/x-velmor-schem-elem"), ElemReferenceText(Elem).toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        SchemDragElem.Elem = nullptr;
    };
}
