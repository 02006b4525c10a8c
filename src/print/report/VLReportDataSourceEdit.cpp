/*
 * Runs a modal dialog that edits a copy of a report data source. Execute copies the source into
 * DS, the first show loads DS into the controls, OkBtnClick writes the controls back into DS, and
 * Execute copies DS to the caller's source if the dialog was accepted. The network kind decides
 * the element types, and the chosen type decides MetaElement and the field tree, so changes run
 * through FillObjTypes and then ObjTypesCBChange. The nodes of both trees hold raw pointers to
 * records kept in fFields and fKonturs, so a tree must be emptied before its records go.
 */
#include "print/report/VLReportDataSourceEdit.h"
#include "model/Konturs.h"
#include "model/MetaElements.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "schematic/VLQueryWhere.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace {

const char *const cOperatorsHelp[] = {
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
    "KAK - совпадает ли значение текстового параметра с шаблоном",
    "ПУСТО - отсутствие у параметра какого-либо значения",
    "ОТ ДО - задание диапазона значений",
    "'1945-05-09' - формат значения даты (Год-Месяц-День)",
};

const char *const cFunctionsHelp[] = {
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
    "ОКРНИЗ - округление вниз",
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

// N is deduced from the array, so a help line added to either table is shown without a count to
// update.
template <size_t N>
QPlainTextEdit *HelpMemo(const char *const (&Lines)[N], QWidget *Parent)
{
    QStringList text;
    for (const char *l : Lines)
        text << QString::fromUtf8(l);
    auto *memo = new QPlainTextEdit(text.join(QLatin1Char('\n')), Parent);
    memo->setReadOnly(true);
    return memo;
}

// Gives the text colour of a field row by its type: blue for logical, green for dates, red for
// string arrays and formulas, purple for directories, black for the rest.
QColor FieldColor(int Type)
{
    switch (Type) {
    case tpBool:
        return QColor(0, 0, 255);
    case tpDate:
        return QColor(0, 128, 0);
    case tpArrStr:
    case tpFormula:
        return QColor(255, 0, 0);
    case tpDirectory:
        return QColor(128, 0, 128);
    default:
        return QColor(Qt::black);
    }
}

// Gives 0 while there is no objects manager, so callers can pass the result to FindById without a
// check of their own.
int ActiveKonturId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : 0;
}

QPushButton *Button(const QString &Caption, const QString &Hint, QWidget *Parent)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setToolTip(Hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the name
    // field would then press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The position in this list is the network kind itself: the combo box index is stored as NetType
// and passed to the metadata lookups. Inserting or reordering captions would change the meaning of
// stored sources. The list is built on the first call and the returned reference stays valid
// afterwards.
const QStringList &ReportNetKindCaptions()
{
    static const QStringList captions = {QStringLiteral("Центральное отопление"), QStringLiteral("Горячее водоснабжение"),
                                         QStringLiteral("Холодное водоснабжение"), QStringLiteral("Водоотведение"),
                                         QStringLiteral("Отходы"),                 QStringLiteral("Электроснабжение")};
    return captions;
}

TReportDSEditForm::TReportDSEditForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("ReportDSEditForm"));
    setWindowTitle(QStringLiteral("Источник данных"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(610, 290);
    // A condition editor is open: elements dragged from a schematic drop into it.
    SchemDragElem.Active = true;
    // Created here because Execute assigns into it right after construction, before the dialog is
    // shown.
    DS = std::make_unique<TReportDataSource>(nullptr, nullptr);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    ObjTypesCB = new QComboBox(this);
    ObjTypesCB->setObjectName(QStringLiteral("ObjTypesCB"));
    BaseLayerCB = new QComboBox(this);
    BaseLayerCB->setObjectName(QStringLiteral("BaseLayerCB"));
    top->addRow(QStringLiteral("Наименование"), NameEdit);
    top->addRow(QStringLiteral("Тип элементов"), ObjTypesCB);
    top->addRow(QStringLiteral("Тип сетей"), BaseLayerCB);
    layout->addLayout(top);

    MainPC = new QTabWidget(this);
    MainPC->setObjectName(QStringLiteral("MainPC"));
    layout->addWidget(MainPC, 1);
    auto *params = new QSplitter(Qt::Vertical, MainPC);
    FieldsPC = new QTabWidget(params);
    FieldsPC->setObjectName(QStringLiteral("FieldsPC"));
    auto *fieldsPage = new QWidget(FieldsPC);
    auto *fieldsLayout = new QVBoxLayout(fieldsPage);
    AllFieldsVST = new TTreeGrid(fieldsPage);
    AllFieldsVST->setObjectName(QStringLiteral("AllFieldsVST"));
    AllFieldsVST->SetColumns({{QStringLiteral("Наименование"), 457}, {QStringLiteral("Код"), 80}});
    AllFieldsVST->HeaderSorting = false;
    AllFieldsVST->setToolTip(QStringLiteral("Двойной щелчок - добавить параметр"));
    fieldsLayout->addWidget(AllFieldsVST, 1);
    auto *fieldButtons = new QHBoxLayout;
    UncheckAllBtn = Button(QStringLiteral("Снять отметку со всех полей"), {}, fieldsPage);
    CheckAllBtn = Button(QStringLiteral("Отметить все поля"), {}, fieldsPage);
    fieldButtons->addWidget(UncheckAllBtn);
    fieldButtons->addWidget(CheckAllBtn);
    fieldButtons->addStretch(1);
    fieldsLayout->addLayout(fieldButtons);
    FieldsPC->addTab(fieldsPage, QStringLiteral("Поля"));
    OperatorsMemo = HelpMemo(cOperatorsHelp, FieldsPC);
    OperatorsMemo->setObjectName(QStringLiteral("OperatorsMemo"));
    FieldsPC->addTab(OperatorsMemo, QStringLiteral("Операторы"));
    FunctionsMemo = HelpMemo(cFunctionsHelp, FieldsPC);
    FunctionsMemo->setObjectName(QStringLiteral("FunctionsMemo"));
    FieldsPC->addTab(FunctionsMemo, QStringLiteral("Функции"));
    QueryWhereFrame = new TQueryWhereFrame(params);
    QueryWhereFrame->setObjectName(QStringLiteral("QueryWhereFrame"));
    MainPC->addTab(params, QStringLiteral("Параметры"));

    auto *area = new QWidget(MainPC);
    auto *areaLayout = new QHBoxLayout(area);
    auto *areaBox = new QGroupBox(QStringLiteral("Тип области"), area);
    areaBox->setObjectName(QStringLiteral("AreaRG"));
    auto *areaBoxLayout = new QVBoxLayout(areaBox);
    AreaRG = new QButtonGroup(this);
    const QStringList areas = {QStringLiteral("Весь объект"), QStringLiteral("Контуры"), QStringLiteral("Источник"),
                               QStringLiteral("Выделенные источники"), QStringLiteral("Выделенные элементы")};
    // The button id is the position in the list, and that id is what AreaType returns and the
    // source stores: "Весь объект" is 0, "Выделенные элементы" is 4.
    for (int i = 0; i < areas.size(); ++i) {
        auto *r = new QRadioButton(areas[i], areaBox);
        AreaRG->addButton(r, i);
        areaBoxLayout->addWidget(r);
    }
    areaBoxLayout->addStretch(1);
    // Needs the buttons to be in the group already, since SetAreaType finds them by id. This
    // choice, the contours, is what a new source starts with.
    SetAreaType(1);
    areaLayout->addWidget(areaBox);
    auto *kontPanel = new QVBoxLayout;
    KontursVST = new TTreeGrid(area);
    KontursVST->setObjectName(QStringLiteral("KontursVST"));
    KontursVST->SetColumns({{QStringLiteral("Контур"), 300}});
    KontursVST->header()->setMinimumHeight(60);
    KontursVST->FirstSortOrder = Qt::DescendingOrder;
    kontPanel->addWidget(KontursVST, 1);
    auto *kontButtons = new QHBoxLayout;
    ExcludeAllBtn = Button(QStringLiteral("Исключить все"), QStringLiteral("Исключить все контура из области сбора"), area);
    IncludeAllBtn = Button(QStringLiteral("Включить все"), QStringLiteral("Включить все контура в область сбора"), area);
    CurrentBtn = Button(QStringLiteral("Текущий"), QStringLiteral("Отметить в дереве активный контур программы"), area);
    ChildsBtn = Button(QStringLiteral("Вложенные"), QStringLiteral("Отметить в дереве текущий выбранный и все его вложенные контура"), area);
    for (QPushButton *b : {ExcludeAllBtn, IncludeAllBtn, CurrentBtn, ChildsBtn})
        kontButtons->addWidget(b);
    kontPanel->addLayout(kontButtons);
    areaLayout->addLayout(kontPanel, 1);
    MainPC->addTab(area, QStringLiteral("Область сбора"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CancelBtn = Button(QStringLiteral("Отмена"), {}, this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OkBtn = Button(QStringLiteral("Готово"), {}, this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    bottom->addWidget(CancelBtn);
    bottom->addWidget(OkBtn);
    layout->addLayout(bottom);

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(UncheckAllBtn, &QPushButton::clicked, this, [this] { CheckAll(AllFieldsVST, false); });
    connect(CheckAllBtn, &QPushButton::clicked, this, [this] { CheckAll(AllFieldsVST, true); });
    connect(ExcludeAllBtn, &QPushButton::clicked, this, [this] { CheckAll(KontursVST, false); });
    connect(IncludeAllBtn, &QPushButton::clicked, this, [this] { CheckAll(KontursVST, true); });
    connect(CurrentBtn, &QPushButton::clicked, this, [this] { CurrentKonturBtnClick(); });
    connect(ChildsBtn, &QPushButton::clicked, this, [this] { ChildKontursBtnClick(); });
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so code that
    // sets the index itself must call ObjTypesCBChange afterwards.
    connect(ObjTypesCB, &QComboBox::activated, this, [this] { ObjTypesCBChange(); });
    connect(BaseLayerCB, &QComboBox::activated, this, [this] {
        // The element types of the new kind; the chosen one stays when the kind offers it.
        const int type = ObjTypesCB->currentData().toInt();
        // Without a selection currentData is invalid and toInt gives 0, which could match a real
        // type 0; this flag keeps the two cases apart. Both values are read before FillObjTypes,
        // which clears the combo box.
        const bool had = ObjTypesCB->currentIndex() >= 0;
        FillObjTypes();
        const int i = had ? ObjTypesCB->findData(type) : -1;
        // FillObjTypes has already chosen the first type and built its field tree, so a second
        // rebuild is needed just when the kept type stands elsewhere. If it was at index 3 and is
        // now at 2, the tree is rebuilt for index 2; if it is now at 0, nothing more is done.
        if (i >= 0 && i != ObjTypesCB->currentIndex()) {
            ObjTypesCB->setCurrentIndex(i);
            ObjTypesCBChange();
        }
    });

    AllFieldsVST->OnGetCellStyle = [](TTreeNode *Node, int, TTreeCellStyle &Style) {
        const auto *f = Node->DataAs<TFieldNode>();
        Style.TextColor = f && !f->IsGroup ? FieldColor(f->FieldType) : QColor(Qt::black);
        Style.Bold = f && f->IsGroup;
    };
    AllFieldsVST->OnGetHint = [this](TTreeNode *Node, int Column) { return AllFieldsVST->Text(Node, Column); };
    AllFieldsVST->OnFocusChanged = [this](TTreeNode *Node) { FieldFocusChanged(Node); };
    // A double click on a field both checks it for fetching and hands its code to the condition
    // editor. Group headings and clicks outside a node do nothing.
    AllFieldsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        const auto *f = Hit.Node ? Hit.Node->DataAs<TFieldNode>() : nullptr;
        if (!f || f->IsGroup)
            return;
        AllFieldsVST->SetChecked(Hit.Node, true);
        QueryWhereFrame->AddField(f->Cod);
    };
    KontursVST->OnGetCellStyle = [this](TTreeNode *Node, int, TTreeCellStyle &Style) {
        Style.TextColor = QColor(Qt::black);
        Style.Underline = Node == KontursVST->FocusedNode();
    };

    // Filled last, because FillObjTypes goes on to rebuild the field tree, whose focus handler
    // uses QueryWhereFrame; both widgets and the handlers have to exist by then.
    for (const QString &c : ReportNetKindCaptions())
        BaseLayerCB->addItem(c);
    BaseLayerCB->setCurrentIndex(0);
    FillObjTypes();
    // The contour tree must be in place before LoadControls runs, as that looks up the saved
    // contours by id in it.
    FillKonturs();
    resize(594, 518);
}

// The trees are emptied here by hand: fFields and fKonturs are destroyed right after this body,
// while the child widgets live on until the QWidget base is destroyed, and their nodes would point
// at freed records in between.
TReportDSEditForm::~TReportDSEditForm()
{
    SchemDragElem.Active = false;
    AllFieldsVST->Clear();
    KontursVST->Clear();
}

// The destructor clears the same flag; here it goes off as soon as the window is closed, even if
// the form object lives longer.
void TReportDSEditForm::closeEvent(QCloseEvent *Event)
{
    SchemDragElem.Active = false;
    QDialog::closeEvent(Event);
}

// Gives -1 when no button is checked; OkBtnClick raises that to 0 before storing it.
int TReportDSEditForm::AreaType() const
{
    return AreaRG->checkedId();
}

// A value without a button, such as 9, leaves the current choice as it is. The group is exclusive,
// so checking one button releases the previous one.
void TReportDSEditForm::SetAreaType(int Value)
{
    if (QAbstractButton *b = AreaRG->button(Value))
        b->setChecked(true);
}

// Each item carries its type number as data, and the rest of the form finds types by that number
// rather than by position. The method ends in ObjTypesCBChange even when the kind has no types,
// which empties the field tree and resets MetaElement.
void TReportDSEditForm::FillObjTypes()
{
    ObjTypesCB->clear();
    const int net = BaseLayerCB->currentIndex();
    if (net >= 0)
        for (TObjType t : ObjTypes().TypesInNet(net)) {
            const TObjTypeParams &p = ObjTypes()[t];
            ObjTypesCB->addItem(p.Cap, p.TypeInd);
        }
    ObjTypesCB->setCurrentIndex(ObjTypesCB->count() > 0 ? 0 : -1);
    ObjTypesCBChange();
}

void TReportDSEditForm::AddField(TTreeNode *Parent, const TMetaField &F, bool Checkable)
{
    auto node = std::make_unique<TFieldNode>();
    node->Caption = F.Cap;
    node->ObjType = ObjTypesCB->currentData().toInt();
    node->NetBase = BaseLayerCB->currentIndex();
    node->FieldType = F.aType;
    node->Cod = F.GetCod();
    // The tree gets a raw pointer and fFields takes the ownership below. Since fFields holds
    // unique_ptrs, its growth moves the pointers but leaves the records where the nodes expect
    // them.
    TTreeNode *n = AllFieldsVST->AddChild(Parent, 0, node.get());
    n->Checkable = Checkable;
    AllFieldsVST->SetValue(n, 0, node->Caption);
    AllFieldsVST->SetValue(n, 1, node->Cod);
    fFields.push_back(std::move(node));
}

// Rebuilds the field tree from scratch, so checks made for the previous type are not carried over.
// Code that restores checks, as LoadControls does, must run after the last call of this method.
void TReportDSEditForm::ObjTypesCBChange()
{
    const int net = BaseLayerCB->currentIndex();
    // Kept apart from the type number, because an empty choice also reads as type 0 through toInt.
    const bool chosen = ObjTypesCB->currentIndex() >= 0;
    const int type = ObjTypesCB->currentData().toInt();
    // Set ahead of the rebuild, so that a focus change reported while the new nodes are added
    // looks up codes in the new type.
    MetaElement = chosen ? MetaElements.GetElement(type, net) : nullptr;
    AllFieldsVST->BeginUpdate();
    // The tree goes first, then the records its nodes point to; the other order would leave nodes
    // with dangling pointers.
    AllFieldsVST->Clear();
    fFields.clear();
    if (chosen) {
        // Ungrouped rows come first, at the top level; the metadata groups follow as headings with
        // their fields below.
        for (const TMetaField &f : MetaElements.GetFields(type, net, {gtIsh, gtResult, gtUser}))
            AddField(nullptr, f, true);
        for (const TMetaGroup *g : MetaElements.GetGroups(type, net)) {
            auto heading = std::make_unique<TFieldNode>();
            // A heading has no code. Double click, focus, loading and saving test this flag to
            // pass over it.
            heading->IsGroup = true;
            heading->Caption = g->Cap;
            heading->ObjType = type;
            heading->NetBase = net;
            TTreeNode *h = AllFieldsVST->AddChild(nullptr, 0, heading.get());
            AllFieldsVST->SetValue(h, 0, g->Cap);
            fFields.push_back(std::move(heading));
            for (const TMetaField &f : g->Fields)
                AddField(h, f, true);
        }
    }
    AllFieldsVST->EndUpdate();
    AllFieldsVST->expandAll();
}

void TReportDSEditForm::FieldFocusChanged(TTreeNode *Node)
{
    // Cleared before the checks, so that moving to a heading or to no node does not leave the
    // previous field's values in the list.
    QueryWhereFrame->ClearDictionary();
    const auto *f = Node ? Node->DataAs<TFieldNode>() : nullptr;
    if (!f || f->IsGroup || !MetaElement)
        return;
    const TMetaField field = MetaElement->GetFieldByCod(f->Cod);
    // A field whose group is gtNil has no values to offer, and the list stays empty.
    if (field.Group != gtNil)
        RunShowingErrors([&] { field.FillComboBox(QueryWhereFrame->OpArrParamsCBox); });
}

// Serves both trees. Contours the user has no access to are checked here as well, since their
// nodes are checkable too; OkBtnClick leaves them out when it stores the ids.
void TReportDSEditForm::CheckAll(TTreeGrid *Grid, bool On)
{
    for (TTreeNode *n : Grid->Nodes())
        if (n->Checkable)
            Grid->SetChecked(n, On);
}

// Adds the contours below IdFrom and recurses into them, finding the children by binary search, so
// fKonturs must be sorted by IdFrom. For rows (Id 1, IdFrom 0), (2, 1) and (3, 1), the call with 0
// adds 1, and the call with 1 adds 2 and 3 under it. Path holds the ids from the top down to the
// current node.
void TReportDSEditForm::AddKonturs(TTreeNode *Parent, int IdFrom, std::vector<int> &Path)
{
    // The rows come ordered by IdFrom: the children of IdFrom are one run of the list.
    auto lo = std::lower_bound(fKonturs.begin(), fKonturs.end(), IdFrom,
                               [](const TKonturNode &k, int v) { return k.IdFrom < v; });
    for (auto it = lo; it != fKonturs.end() && it->IdFrom == IdFrom; ++it) {
        // A parent chain that loops back is not followed again.
        if (std::find(Path.begin(), Path.end(), it->Id) != Path.end())
            continue;
        // The node points into the vector's own storage, so fKonturs must not be changed or sorted
        // again while the tree has nodes.
        TTreeNode *n = KontursVST->AddChild(Parent, it->Id, &*it);
        n->Checkable = true;
        KontursVST->SetValue(n, 0, it->Caption);
        Path.push_back(it->Id);
        AddKonturs(n, it->Id, Path);
        // Removed on the way back, so Path covers just the current branch and the same id may
        // still appear in a sibling branch.
        Path.pop_back();
    }
}

void TReportDSEditForm::FillKonturs()
{
    TWaitScope wait;
    KontursVST->BeginUpdate();
    // Emptied before fKonturs, as its nodes point into that vector.
    KontursVST->Clear();
    fKonturs.clear();
    RunShowingErrors([this] {
        TClientDataSet &ds = DM->cdsPotrSystem;
        ds.Close();
        KontursCall(0, 0, 0, 1);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TKonturNode k;
            k.Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
            k.IdFrom = ds.FieldByName(QStringLiteral("IdFrom")).AsInteger();
            // Tells whether the contour may be stored: either the user has access to all contours
            // or the row's IdKon is positive. A contour without access is still shown, which keeps
            // the branches below it reachable.
            k.IsEnabled = AllKontursAccess || ds.FieldByName(QStringLiteral("IdKon")).AsInteger() > 0;
            k.Caption = ds.FieldByName(QStringLiteral("Caption")).AsString();
            fKonturs.push_back(k);
        }
        ds.Close();
    });
    // Kept in the server's order; sorted here so that the search holds whatever it sent.
    std::stable_sort(fKonturs.begin(), fKonturs.end(), [](const TKonturNode &a, const TKonturNode &b) { return a.IdFrom < b.IdFrom; });
    // Contours with IdFrom 0 are the roots, so the recursion starts from 0. It runs after the
    // sort, which both the search and the node pointers depend on.
    std::vector<int> path;
    AddKonturs(nullptr, 0, path);
    KontursVST->EndUpdate();
    KontursVST->SortTree(0, Qt::DescendingOrder);
    KontursVST->expandAll();
    if (TTreeNode *n = KontursVST->FindById(ActiveKonturId())) {
        KontursVST->SetChecked(n, true);
        KontursVST->SetFocusedNode(n);
    }
}

// Adds the active contour to those already checked; the other checks stay. Nothing happens if the
// tree has no node for it.
void TReportDSEditForm::CurrentKonturBtnClick()
{
    TTreeNode *n = KontursVST->FindById(ActiveKonturId());
    if (!n)
        return;
    KontursVST->SetChecked(n, true);
    KontursVST->clearSelection();
    KontursVST->SetFocusedNode(n);
}

// Checks are added and none are removed, so using the button on two branches in turn collects
// both.
void TReportDSEditForm::ChildKontursBtnClick()
{
    TTreeNode *focused = KontursVST->FocusedNode();
    if (!focused)
        return;
    for (TTreeNode *n : KontursVST->Nodes())
        if (n->IsInBranchOf(focused))
            KontursVST->SetChecked(n, true);
}

void TReportDSEditForm::showEvent(QShowEvent *Event)
{
    // Loading waits for the first show because Execute fills DS after the constructor has run. The
    // flag keeps a later show event from overwriting what the user has entered.
    if (!fLoaded) {
        fLoaded = true;
        LoadControls();
        CenterOnScreen(this);
    }
    QDialog::showEvent(Event);
}

// The order matters: the network kind decides the list of types, the type decides the field tree,
// and the checks can be set once that tree is final.
void TReportDSEditForm::LoadControls()
{
    // A negative ObjType marks a source that has not been set up yet.
    const bool isNew = DS->ObjType < 0;
    NameEdit->setText(DS->Name);
    if (DS->NetType >= 0 && DS->NetType < BaseLayerCB->count())
        BaseLayerCB->setCurrentIndex(DS->NetType);
    FillObjTypes();
    const int i = ObjTypesCB->findData(DS->ObjType);
    // If the stored type is not offered in this kind, the first one chosen by FillObjTypes stays.
    if (i >= 0 && i != ObjTypesCB->currentIndex()) {
        ObjTypesCB->setCurrentIndex(i);
        ObjTypesCBChange();
    }
    QueryWhereFrame->SetQuery(DS->QueryWhere);
    // A new source keeps the contours as its area, the active one checked.
    if (!isNew)
        SetAreaType(DS->AreaType);
    const QVector<TTreeNode *> nodes = AllFieldsVST->Nodes();
    for (const QString &cod : DS->Fields())
        for (TTreeNode *n : nodes) {
            const auto *f = n->DataAs<TFieldNode>();
            if (f && !f->IsGroup && f->Cod.compare(cod, Qt::CaseInsensitive) == 0) {
                AllFieldsVST->SetChecked(n, true);
                // Just the first node with the code is checked. A code shown twice in the tree
                // would otherwise be stored twice on saving.
                break;
            }
        }
    // Reads the comma-separated ids written by OkBtnClick. From "3, 17,,x" it takes 3 and 17:
    // spaces are trimmed, the empty part is skipped and "x" fails the conversion. Ids without a
    // node are passed over.
    for (const QString &id : DS->Konturs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int k = id.trimmed().toInt(&ok);
        if (TTreeNode *n = ok ? KontursVST->FindById(k) : nullptr)
            KontursVST->SetChecked(n, true);
    }
}

// Writes to the working copy before the check for fields, so a refusal there leaves DS changed but
// the dialog open; the caller's source is untouched until Execute sees the dialog accepted.
void TReportDSEditForm::OkBtnClick()
{
    const QString name = NameEdit->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        NameEdit->setFocus();
        return;
    }
    DS->Name = name;
    // With no type chosen -1 is stored, the same mark LoadControls reads as a new source.
    DS->ObjType = ObjTypesCB->currentIndex() >= 0 ? ObjTypesCB->currentData().toInt() : -1;
    DS->NetType = std::max(0, BaseLayerCB->currentIndex());
    DS->AreaType = std::max(0, AreaType());
    // Emptied first, because the user may press the button again after a refusal and the fields
    // would otherwise pile up.
    DS->SetFieldsCount(0);
    for (TTreeNode *n : AllFieldsVST->Nodes())
        if (const auto *f = n->DataAs<TFieldNode>(); f && !f->IsGroup && n->Checked)
            DS->AddField(f->Cod);
    QStringList ids;
    for (TTreeNode *n : KontursVST->Nodes())
        if (const auto *k = n->DataAs<TKonturNode>(); k && n->Checked && k->IsEnabled)
            ids << QString::number(k->Id);
    DS->Konturs = ids.join(QLatin1Char(','));
    DS->QueryWhere = QueryWhereFrame->Query();
    if (DS->FieldsCount() == 0) {
        ShowMessage(QStringLiteral("Не отмечены поля!"));
        return;
    }
    accept();
}

// Gives true when the user accepted and Source was updated. On cancel Source keeps its old
// content, since the dialog works on its own copy.
bool TReportDSEditForm::Execute(TReportDataSource &Source)
{
    TReportDSEditForm form(QApplication::activeWindow());
    form.DS->Assign(Source);
    if (form.exec() != QDialog::Accepted)
        return false;
    Source.Assign(*form.DS);
    return true;
}
