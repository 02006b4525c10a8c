/*
 * Runs the card of an overhead or cable line section; a TElLineKind supplies the captions, server
 * methods and lists by which the two differ. The section's own values follow the card's path:
 * LoadOwn records what was loaded, WriteOwn writes only what differs from it, and SaveOwn makes
 * the saved state the new base. Attached elements and spans are different: their add and delete
 * buttons, and the span dialog, act without waiting for the card's OK. These requests share the
 * dataset cdsDop, so each user closes it before the next request. Both kinds are registered at the
 * end.
 */
#include "cards/electric/EL_LineDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/electric/journals/EL_EditProlet.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <memory>

const TElLineKind &AirLineKind()
{
    // The pole list uses the feed frxUserDataSet2 because Report gives frxUserDataSet1 to the
    // spans and frxUserDataSet3 to the user parameters. A list added here needs a feed name of its
    // own, or one band would replace another.
    static const TElLineKind k{obEL_AirLine,
                               "TEL_AirLineDatForm",
                               "Паспорт: Участок воздушной линии",
                               "Dat_ELECTRO_AirLine",
                               "Марка провода",
                               "TElectricProvodaForm",
                               "Provoda",
                               true,
                               "Паспортные данные участка воздушной линии",
                               {{"Опоры", obEL_Opora, 1, 0, 2, 4, 3, "Добавить опору в список", "Добавить весь перечень опор в список",
                                 "Добавить все опоры из списка. Продолжить?", "Удалить опору из списка", "frxUserDataSet2", "Opora"}}};
    return k;
}

const TElLineKind &KabLineKind()
{
    // Without spans the name frxUserDataSet1 is free for the couplings here. The duct list has -1
    // as its mode for adding all: the constructor then makes no "++" button, which is why its hint
    // and question may be null.
    static const TElLineKind k{obEL_KabLine,
                               "TEL_KabLineDatForm",
                               "Паспорт: Участок кабельной линии",
                               "Dat_ELECTRO_KabLine",
                               "Марка кабеля",
                               "TElectricKabeliForm",
                               "Kabeli",
                               false,
                               "Паспортные данные участка кабельной линии",
                               {{"Муфты", obEL_Mufta, 31, 30, 32, 34, 33, "Добавить муфту в список", "Добавить весь перечень муфт в список",
                                 "Добавить все муфты из списка. Продолжить?", "Удалить муфту из списка", "frxUserDataSet1", "Mufta"},
                                {"Трубы", obEL_Truba, 41, 40, 42, -1, 43, "Добавить трубу в список", nullptr, nullptr,
                                 "Удалить трубу из списка", "frxUserDataSet2", "Truba"}}};
    return k;
}

namespace {

// The focused span row's colour (a light green).
const QColor kProletFocused(0x9F, 0xFF, 0xD7);

QToolButton *ElLineButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    return b;
}

QPushButton *ElLinePushButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QPushButton(Text, Parent);
    b->setToolTip(Hint);
    b->setAutoDefault(false);
    return b;
}

// The number a span length's text holds; false when it holds none.
bool ElLineNumber(const QString &Text, double &Value)
{
    // Tries the user's locale first and the C locale second. Under a Russian locale "12,5" is read
    // by the first attempt and "12.5" by the second. Surrounding blanks are ignored, and empty
    // text fails both. Value is overwritten even on failure, so the result has to be checked
    // before it is used.
    bool ok = false;
    Value = QLocale().toDouble(Text.trimmed(), &ok);
    if (!ok)
        Value = QLocale::c().toDouble(Text.trimmed(), &ok);
    return ok;
}

} // namespace

// K is kept by reference and must outlive the card, as the static kinds above do. The order
// matters: the lists and spans are inserted by a running tab index, and the bindings come last,
// when the controls they name exist. Controls that only an overhead line has are made, bound and
// read under the same Overhead test.
TEL_LineDatForm::TEL_LineDatForm(QWidget *Owner, const TElLineKind &K) : TElemCardForm(Owner), Kind(K)
{
    setObjectName(QString::fromLatin1(Kind.FormName));
    setWindowTitle(QString::fromUtf8(Kind.Caption));
    Options.CheckName = false;
    Options.GoOnAfterRefusal = true;
    Options.EdgeRows = true;
    Options.FocusName = false;
    Options.AccessKey = QString::fromLatin1(Kind.AccessKey);
    resize(620, 560);
    // A section has no name of its own to type; its caption comes from the two end nodes, as
    // Report shows. The label is hidden too, or it would stand beside an empty place.
    NameEdit->hide();
    if (QWidget *l = MainLayout->labelForField(NameEdit))
        l->hide();

    // The node panel: both ends with their exchange, the connection states below.
    UselsPanel = new QWidget(this);
    UselsPanel->setObjectName(QStringLiteral("UselsPanel"));
    auto *up = new QVBoxLayout(UselsPanel);
    up->setContentsMargins(0, 0, 0, 0);
    Nodes = new TEdgeCardNodes(UselsPanel);
    Nodes->Rule = ElectricNodeRule();
    up->addWidget(Nodes);
    auto *states = new QHBoxLayout;
    NUselSostCB = new QComboBox(UselsPanel);
    KUselSostCB = new QComboBox(UselsPanel);
    // Both lists get the same three states with the index as the stored value: 0 connected, 1
    // disconnected, 2 short-circuited.
    for (QComboBox *c : {NUselSostCB, KUselSostCB})
        for (int i = 0; i < 3; ++i)
            c->addItem(QString::fromUtf8(i == 0 ? "подсоединен" : i == 1 ? "отсоединен" : "закорочен"), i);
    states->addWidget(NUselSostCB, 1);
    states->addWidget(KUselSostCB, 1);
    up->addLayout(states);
    // Relies on the card's top layout being a box layout; the cast is not checked. Index 1 makes
    // the panel the second item.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, UselsPanel);
    KonturInfoControl = Nodes->NuselEdit;
    // The filter turns a double click in either node edit into NameEditDblClick, see eventFilter.
    for (QLineEdit *e : {Nodes->NuselEdit, Nodes->KuselEdit})
        e->installEventFilter(this);

    // Tab "Параметры".
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    LineEdit = new QLineEdit(MainPage);
    LineEdit->setObjectName(QStringLiteral("LineEdit"));
    LineEdit->setReadOnly(true);
    // The property Tag holds the id of the chosen line and -1 means none. The edit's text is only
    // a caption: WriteOwn compares and stores the Tag, so the two have to be changed together.
    LineEdit->setProperty("Tag", -1);
    LineBtn = ElLineButton(MainPage, QStringLiteral("..."), QStringLiteral("Выбрать из справочника воздушных линий "));
    LineClearBtn = ElLineButton(MainPage, QStringLiteral("X"), QStringLiteral("Удалить принадлежность к указанной воздушной линии"));
    auto *lineRow = new QWidget(MainPage);
    auto *lr = new QHBoxLayout(lineRow);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(LineEdit, 1);
    lr->addWidget(LineBtn);
    lr->addWidget(LineClearBtn);
    connect(LineBtn, &QToolButton::clicked, this, [this] { LineBtnClick(); });
    connect(LineClearBtn, &QToolButton::clicked, this, [this] { LineClearBtnClick(); });

    QWidget *markaRow = CardListRow(MainPage, MarkaCBox, MarkaBtn, QStringLiteral("Редактирование перечня арматуры"));
    // The user may type to find a brand, but NoInsert keeps typed text from becoming an item.
    // WriteOwn then looks the text up among the items.
    MarkaCBox->setEditable(true);
    MarkaCBox->setInsertPolicy(QComboBox::NoInsert);
    connect(MarkaBtn, &QToolButton::clicked, this, [this] { MarkaBtnClick(); });
    IsCheckCB = new QCheckBox(QStringLiteral("Проверен"), MainPage);
    DlinaEdit = new QLineEdit(MainPage);
    DlinaEdit->setObjectName(QStringLiteral("DlinaEdit"));
    TVLPassportForm::FloatField(DlinaEdit);
    DlinaEdit->installEventFilter(this);
    DateRemEdit = new QLineEdit(MainPage);
    DateRemEdit->setObjectName(QStringLiteral("DateRemEdit"));
    CardDateEdit(DateRemEdit);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setMaximumHeight(80);

    // Inserting at fixed positions from 0 puts these rows above whatever the base has already
    // placed in the form.
    MainLayout->insertRow(0, QStringLiteral("Электролиния"), lineRow);
    MainLayout->insertRow(1, QString::fromUtf8(Kind.BrandLabel), markaRow);
    MainLayout->insertRow(2, IsCheckCB);
    MainLayout->insertRow(3, QStringLiteral("Длина, м"), DlinaEdit);
    MainLayout->insertRow(4, QStringLiteral("Дата ввода"), DateRemEdit);
    // Next free row: with the phases box at 5 the additional information goes to 6, without it to
    // 5.
    int at = 5;
    if (Kind.Overhead) {
        auto *box = new QGroupBox(QStringLiteral("Наличие фаз"), MainPage);
        auto *bl = new QHBoxLayout(box);
        DBCheckBox1 = new QCheckBox(QStringLiteral("A"), box);
        DBCheckBox2 = new QCheckBox(QStringLiteral("B"), box);
        DBCheckBox3 = new QCheckBox(QStringLiteral("C"), box);
        DBCheckBox4 = new QCheckBox(QStringLiteral("Ноль"), box);
        for (QCheckBox *c : {DBCheckBox1, DBCheckBox2, DBCheckBox3, DBCheckBox4})
            bl->addWidget(c);
        PhasesBox = box;
        MainLayout->insertRow(at++, box);
    }
    MainLayout->insertRow(at, QStringLiteral(" Дополнительная информация "), DBMemo1);

    // The lists of attached elements, then the spans.
    int tab = PageControl->indexOf(MainPage) + 1;
    // One tab per list of the kind. The index tab moves on with each insertion, so the tabs follow
    // the order of Kind.Lists and the spans come after them.
    for (const TElLineList &def : Kind.Lists) {
        TListTab L;
        L.Def = &def;
        L.Page = new QWidget(PageControl);
        auto *v = new QVBoxLayout(L.Page);
        auto *top = new QHBoxLayout;
        L.CB = new QComboBox(L.Page);
        L.AddBtn = ElLineButton(L.Page, QStringLiteral("+"), QString::fromUtf8(def.AddHint));
        top->addWidget(L.CB, 1);
        top->addWidget(L.AddBtn);
        if (def.AddAllMode >= 0) {
            L.AddAllBtn = ElLineButton(L.Page, QStringLiteral("++"), QString::fromUtf8(def.AddAllHint));
            top->addWidget(L.AddAllBtn);
        }
        v->addLayout(top);
        L.LB = new QListWidget(L.Page);
        v->addWidget(L.LB, 1);
        auto *bottom = new QHBoxLayout;
        L.DelBtn = ElLineButton(L.Page, QStringLiteral("-"), QString::fromUtf8(def.DelHint));
        L.OpenBtn = ElLineButton(L.Page, QStringLiteral("Паспорт"), QStringLiteral("Открыть паспорт элемента"));
        bottom->addWidget(L.DelBtn);
        bottom->addWidget(L.OpenBtn);
        bottom->addStretch();
        v->addLayout(bottom);
        PageControl->insertTab(tab++, L.Page, QString::fromUtf8(def.Tab));
        Lists << L;
    }
    // Connected only after all lists are appended. The handlers keep the index and not the
    // address, since appending to Lists may move its elements; the pointer L serves only within
    // this pass.
    for (int i = 0; i < Lists.size(); ++i) {
        TListTab *L = &Lists[i];
        connect(L->AddBtn, &QToolButton::clicked, this, [this, i] { AddBtnClick(Lists[i]); });
        if (L->AddAllBtn)
            connect(L->AddAllBtn, &QToolButton::clicked, this, [this, i] { AddAllBtnClick(Lists[i]); });
        connect(L->DelBtn, &QToolButton::clicked, this, [this, i] { DelBtnClick(Lists[i]); });
        connect(L->OpenBtn, &QToolButton::clicked, this, [this, i] { OpenBtnClick(Lists[i]); });
    }
    if (Kind.Overhead) {
        ProletsPage = new QWidget(PageControl);
        auto *v = new QVBoxLayout(ProletsPage);
        ProletsVST = new TTreeGrid(ProletsPage);
        ProletsVST->setObjectName(QStringLiteral("ProletsVST"));
        QVector<TGridColumn> cols;
        for (const char *c : {"Начало", "Конец", "Длина, м"}) {
            TGridColumn g;
            g.Caption = QString::fromUtf8(c);
            g.Width = 160;
            cols << g;
        }
        ProletsVST->SetColumns(cols);
        ProletsVST->setRootIsDecorated(false);
        // The grid's own header sorting is off because the handler of sectionClicked below does
        // the sorting; with both on, one click could sort twice.
        ProletsVST->HeaderSorting = false;
        ProletsVST->header()->setSectionsClickable(true);
        ProletsVST->SetSelectionColor(kProletFocused);
        ProletsVST->OnGetText = [this](TTreeNode *n, int c) { return ProletText(n, c); };
        ProletsVST->OnGetHint = ProletsVST->OnGetText;
        ProletsVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &s) { s.TextColor = Qt::black; };
        ProletsVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) { return CompareProlets(a, b, c); };
        ProletsVST->OnDblClick = [this](const TTreeHitInfo &) { EditProletBtnClick(); };
        connect(ProletsVST->header(), &QHeaderView::sectionClicked, this, [this](int c) {
            // The first click on a column sorts descending, the next one ascending, a third
            // descending again. Moving to another column starts with descending.
            const bool descending = !(ProletsVST->SortColumn() == c && ProletsVST->SortDirection() == Qt::DescendingOrder);
            ProletsVST->SortTree(c, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
        v->addWidget(ProletsVST, 1);
        auto *row = new QHBoxLayout;
        AddProletBtn = ElLinePushButton(ProletsPage, QStringLiteral("Добавить"), QStringLiteral("Добавить новый пролет"));
        EditProletBtn = ElLinePushButton(ProletsPage, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущий пролет"));
        DelProletBtn = ElLinePushButton(ProletsPage, QStringLiteral("Удалить"), QStringLiteral("Удалить текущий пролет"));
        for (QPushButton *b : {AddProletBtn, EditProletBtn, DelProletBtn})
            row->addWidget(b);
        row->addStretch();
        v->addLayout(row);
        connect(AddProletBtn, &QPushButton::clicked, this, [this] { AddProletBtnClick(); });
        connect(EditProletBtn, &QPushButton::clicked, this, [this] { EditProletBtnClick(); });
        connect(DelProletBtn, &QPushButton::clicked, this, [this] { DelProletBtnClick(); });
        PageControl->insertTab(tab++, ProletsPage, QStringLiteral("Пролеты"));
    }
    // "Уточнения" goes last.
    const int u = PageControl->indexOf(UtochnenieTS);
    // removeTab takes the page out without deleting it, so the same widget can be added again at
    // the end.
    PageControl->removeTab(u);
    PageControl->addTab(UtochnenieTS, QStringLiteral("Уточнения"));

    const TCardFieldKind F = TCardFieldKind::Float, C = TCardFieldKind::Check;
    Bind(DlinaEdit, TCardData::EdgeInfo, QStringLiteral("Dlina"), F, QStringLiteral("Длина, м"));
    Bind(DateRemEdit, TCardData::EdgeInfo, QStringLiteral("DateVvod"), TCardFieldKind::Date, QStringLiteral("Дата ввода"));
    Bind(DBMemo1, TCardData::Edge, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    Bind(IsCheckCB, TCardData::EdgeInfo, QStringLiteral("IsCheck"), C, QStringLiteral("Проверен"));
    Bind(NUselSostCB, TCardData::EdgeInfo, QStringLiteral("NUselSost"), TCardFieldKind::List, QStringLiteral("Начальный узел"));
    Bind(KUselSostCB, TCardData::EdgeInfo, QStringLiteral("KUselSost"), TCardFieldKind::List, QStringLiteral("Конечный узел"));
    if (Kind.Overhead) {
        // The structured bindings pair each box with its field, and the box's own text serves as
        // the field's label in messages.
        const std::pair<QCheckBox *, const char *> phases[] = {{DBCheckBox1, "IsA"}, {DBCheckBox2, "IsB"}, {DBCheckBox3, "IsC"}, {DBCheckBox4, "IsZ"}};
        for (const auto &[box, field] : phases)
            Bind(box, TCardData::EdgeInfo, QString::fromLatin1(field), C, box->text());
    }
}

QString TEL_LineDatForm::NotFoundOwn(TCardData Data, bool) const
{
    return EdgeCardNotFoundText(KindCaption(), Data);
}

QString TEL_LineDatForm::ApplyTextOf(TCardData Data) const
{
    return EdgeCardApplyText(Data);
}

// Returns a pointer into Lists, or nullptr when this kind of line has no list of that type, such
// as couplings on an overhead line.
TEL_LineDatForm::TListTab *TEL_LineDatForm::ListOf(TObjType Type)
{
    for (TListTab &L : Lists)
        if (L.Def->Type == Type)
            return &L;
    return nullptr;
}

// Fills what the plain bindings cannot: the end nodes, the brand and line with their loaded
// values, the element lists and the spans. The loaded values recorded here are what WriteOwn
// compares with, so each is taken after its control has been filled.
void TEL_LineDatForm::LoadOwn()
{
    Nodes->Load(DM->cdsUchastki);
    TClientDataSet &info = DM->cdsUchInfo;
    // Reads an integer field, giving the value none when the field is missing or null.
    auto id = [&info](const char *name, int none) {
        TField *f = info.FindField(name);
        return f && !f->IsNull() ? f->AsInteger() : none;
    };
    // A state the list lacks reads as connected.
    for (QComboBox *c : {NUselSostCB, KUselSostCB})
        if (c->currentIndex() < 0) {
            c->setCurrentIndex(0);
            MarkLoaded(c);
        }
    // The id comes first, since the list selects by it. Index and text are then read back from the
    // combo box, because a brand missing from the book shows as "Не задано" and this is the state
    // that counts as untouched.
    LoadedMarka = id("IdMarka", 0);
    FillMarkaList(LoadedMarka);
    LoadedMarkaIndex = MarkaCBox->currentIndex();
    LoadedMarkaText = MarkaCBox->currentText();
    LoadedLine = id("IdLine", 0);
    // No line is always -1 in the card, whether the row holds null, 0 or a negative number.
    // Clearing an already empty line then sets the same -1 and WriteOwn sees no change.
    if (LoadedLine <= 0)
        LoadedLine = -1;
    LineEdit->setProperty("Tag", LoadedLine);
    TField *cap = info.FindField("LineCap");
    LineEdit->setText(LoadedLine > 0 && cap ? cap->AsString() : QString());
    // The datasets of the card stay open while the lists ask the server through cdsDop.
    for (TListTab &L : Lists) {
        // Each step closes cdsDop before its own request, so the lists must be handled one after
        // another and never nested.
        LoadList(L);
        FillCandidates(L);
    }
    if (ProletsVST)
        LoadProlets();
}

// Is given one dataset at a time and writes only the fields that belong to it: the node ids go to
// Edge, the line and brand to EdgeInfo. Edit is called before each write and not otherwise, so a
// dataset without changes is not put into editing from here. All paths return true.
bool TEL_LineDatForm::WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit)
{
    auto set = [&](const char *field, const QVariant &v) {
        Edit();
        Ds.FieldByName(field).SetValue(v);
    };
    // Both ends are written even when one has changed, so exchanged nodes reach the row as a pair.
    if (Data == TCardData::Edge && (Nodes->Nusel != Nodes->LoadedNusel || Nodes->Kusel != Nodes->LoadedKusel)) {
        set("Nusel", Nodes->Nusel);
        set("Kusel", Nodes->Kusel);
    }
    if (Data != TCardData::EdgeInfo)
        return true;
    const int line = LineEdit->property("Tag").toInt();
    // The card's -1 for no line is stored as 0, which LoadOwn turns back into -1.
    if (line != LoadedLine)
        set("IdLine", line > 0 ? line : 0);
    // An untouched brand list keeps the stored brand (also one the book no longer lists).
    if (MarkaCBox->currentIndex() != LoadedMarkaIndex || MarkaCBox->currentText() != LoadedMarkaText) {
        // Looks up the shown text and not the current index, because the user may have typed it.
        // Text that matches no item gives -1 and "Не задано" gives 0, and both store 0; a match at
        // index 3 stores the id kept in item 3.
        const int idx = MarkaCBox->findText(MarkaCBox->currentText(), Qt::MatchExactly);
        set("IdMarka", idx < 1 ? 0 : MarkaCBox->itemData(idx).toInt());
    }
    return true;
}

void TEL_LineDatForm::SaveOwn()
{
    // What was saved becomes the new base for comparison, so saving again without further changes
    // writes neither the line nor the brand.
    LoadedLine = LineEdit->property("Tag").toInt();
    LoadedMarkaIndex = MarkaCBox->currentIndex();
    LoadedMarkaText = MarkaCBox->currentText();
    Nodes->SaveReversal(Element);
}

void TEL_LineDatForm::OkBtnClick()
{
    // The base's handler is passed as a callback, so the guard decides how the normal saving is
    // run for this section.
    EdgeCardGuardedSave(fId, [this] { TElemCardForm::OkBtnClick(); });
}

// Rebuilds the brand list from the server and selects IdMarka. "Не задано" is always item 0 with
// id 0, and other code relies on this by treating an index below 1 as no brand.
void TEL_LineDatForm::FillMarkaList(int IdMarka)
{
    MarkaCBox->clear();
    MarkaCBox->addItem(QStringLiteral("Не задано"), 0);
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QString::fromLatin1(Kind.BrandMethod), {0, 0});
    dop.Open();
    TField &id = dop.FieldByName("Id"), &cap = dop.FieldByName("Caption");
    for (dop.First(); !dop.Eof(); dop.Next())
        MarkaCBox->addItem(cap.AsString(), id.AsInteger());
    // findData gives -1 for an id the book does not list, and max turns that into item 0, so the
    // list is never left without a selection.
    MarkaCBox->setCurrentIndex(std::max(0, MarkaCBox->findData(IdMarka)));
}

void TEL_LineDatForm::MarkaBtnClick()
{
    // The chosen id is kept aside because refilling clears the list. The book may have been
    // changed while it was open, so the selection is restored by id and not by position.
    const int keep = MarkaCBox->currentIndex() < 1 ? 0 : MarkaCBox->currentData().toInt();
    ShowRefBook(QString::fromLatin1(Kind.BrandBook), this);
    FillMarkaList(keep);
}

void TEL_LineDatForm::LineBtnClick()
{
    TElectricLinesSprForm picker(this);
    picker.SetIsGetMode(true);
    // The picker starts on the current line; -1 is passed when there is none.
    picker.SetIdRec(LineEdit->property("Tag").toInt());
    if (picker.exec() != 1)
        return;
    // Nothing is sent to the server here. The new id waits in Tag until WriteOwn finds that it
    // differs from LoadedLine.
    LineEdit->setProperty("Tag", picker.IdRec());
    LineEdit->setText(picker.CapRec);
}

void TEL_LineDatForm::LineClearBtnClick()
{
    LineEdit->setProperty("Tag", -1);
    LineEdit->clear();
}

// Reads the attached elements of one list from the server. The element id goes into the item's
// UserRole, from which deleting and opening take it.
void TEL_LineDatForm::LoadList(TListTab &L)
{
    L.LB->clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("ElectroLines"), {fId, 0, QString(), L.Def->ListMode});
    dop.Open();
    TField &id = dop.FieldByName("Id"), &cod = dop.FieldByName("Cod");
    for (dop.First(); !dop.Eof(); dop.Next()) {
        auto *item = new QListWidgetItem(cod.AsString(), L.LB);
        item->setData(Qt::UserRole, id.AsInteger());
    }
}

// Offers the elements that may be attached. The model's Intersect picks the ids of the list's
// element type for this section, and the server turns these ids into captions. The list stays
// empty when there is no object manager or the section is not found in the model.
void TEL_LineDatForm::FillCandidates(TListTab &L)
{
    L.CB->clear();
    TSchemObjectsArr *own = ObjectsManadger ? ObjectsManadger->Objects(Kind.Type) : nullptr;
    TSchemObjectsArr *listed = ObjectsManadger ? ObjectsManadger->Objects(L.Def->Type) : nullptr;
    TSchemObject *section = own ? own->Find(fId) : nullptr;
    if (!section || !listed)
        return;
    const QString ids = listed->Intersect(section);
    // With no ids there is nothing to ask for, so the server call is left out.
    if (!ids.isEmpty()) {
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        TCloseOnExit closer{dop};
        DM->AppServer(QStringLiteral("ElectroLines"), {0, 0, ids, L.Def->CandMode});
        dop.Open();
        TField &id = dop.FieldByName("Id"), &cod = dop.FieldByName("Cod");
        for (dop.First(); !dop.Eof(); dop.Next())
            L.CB->addItem(cod.AsString(), id.AsInteger());
    }
    // An empty list gets -1, which AddBtnClick takes as nothing to add.
    L.CB->setCurrentIndex(L.CB->count() > 0 ? 0 : -1);
}

// Attaches the chosen element at once, without waiting for the card's OK. The row is added only
// when the server answers 1; with another answer the list keeps showing what it had. The candidate
// stays in the combo box either way.
void TEL_LineDatForm::AddBtnClick(TListTab &L)
{
    if (L.CB->currentIndex() < 0)
        return;
    const int id = L.CB->currentData().toInt();
    const QString text = L.CB->currentText();
    DM->cdsDop.Close();
    const QVariant r = DM->AppServer(QStringLiteral("ElectroLines"), {fId, id, QString(), L.Def->AddMode});
    DM->cdsDop.Close();
    if (r.toInt() != 1)
        return;
    auto *item = new QListWidgetItem(text, L.LB);
    item->setData(Qt::UserRole, id);
}

// Attaches all candidates with one request. Their ids travel as one comma-separated text, for
// example "5,7,9". The list is then read again from the server, unlike after a single addition,
// where the row is added by hand.
void TEL_LineDatForm::AddAllBtnClick(TListTab &L)
{
    if (L.Def->AddAllMode < 0 || !ShowRequest(QString::fromUtf8(L.Def->AddAllQuestion)))
        return;
    QStringList ids;
    for (int i = 0; i < L.CB->count(); ++i)
        ids << QString::number(L.CB->itemData(i).toInt());
    const QString text = ids.join(QLatin1Char(','));
    // Without candidates the text is empty, and no request is sent.
    if (text.isEmpty())
        return;
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("ElectroLines"), {fId, 0, text, L.Def->AddAllMode});
    DM->cdsDop.Close();
    LoadList(L);
}

void TEL_LineDatForm::DelBtnClick(TListTab &L)
{
    QListWidgetItem *item = L.LB->currentItem();
    // A current item may exist without being selected, so both are required before the question is
    // asked; what is deleted is then a row the user sees marked.
    if (!item || !item->isSelected() || !ShowRequest(QStringLiteral("Удаление текущей записи из списка. Продолжить?")))
        return;
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("ElectroLines"), {fId, item->data(Qt::UserRole).toInt(), QString(), L.Def->DelMode});
    // takeItem only detaches the item and hands it to the caller, so it has to be deleted here.
    // The server is asked first, so an exception there leaves the row in the list.
    delete L.LB->takeItem(L.LB->row(item));
}

void TEL_LineDatForm::OpenBtnClick(TListTab &L)
{
    QListWidgetItem *item = L.LB->currentItem();
    if (!item || !ObjectsManadger)
        return;
    TSchemObjectsArr *arr = ObjectsManadger->Objects(L.Def->Type);
    // The id from the list is looked up in the drawing's model. An element that is not there opens
    // nothing, and no message is shown.
    if (TSchemObject *o = arr ? arr->Find(item->data(Qt::UserRole).toInt()) : nullptr)
        o->GetInfo();
}

// Reads the spans anew into the grid and into fProlets, which keeps the texts under the node's
// address. The two have to be cleared and filled together, since old addresses mean nothing once
// the nodes are gone.
void TEL_LineDatForm::LoadProlets()
{
    TWaitScope wait;
    ProletsVST->BeginUpdate();
    // Ends the grid's update on every way out, including an exception from the server. It is
    // declared before closer and so is destroyed after it.
    struct TEnd
    {
        TTreeGrid *g;
        ~TEnd() { g->EndUpdate(); }
    } end{ProletsVST};
    ProletsVST->Clear();
    fProlets.clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    // Mode 10 lists the spans of this section; DelProletBtnClick uses 13 to delete one.
    DM->AppServer(QStringLiteral("ElectroLines"), {fId, 0, QString(), 10});
    dop.Open();
    TField &id = dop.FieldByName("Id"), &n = dop.FieldByName("OporaNCap"), &k = dop.FieldByName("OporaKCap"), &dl = dop.FieldByName("Dlina");
    for (dop.First(); !dop.Eof(); dop.Next()) {
        TProletsNode r{id.AsInteger(), n.AsString(), k.AsString(), dl.AsString()};
        // The span's id is given to the node as well, so editing, deleting and printing can take
        // it from there without the map.
        fProlets.insert(ProletsVST->AddChild(nullptr, r.Id), r);
    }
}

// Gives nullptr for a node without a record. The pointer leads into fProlets, so it must not be
// kept past a reload or deletion.
const TProletsNode *TEL_LineDatForm::Prolet(TTreeNode *Node) const
{
    const auto it = fProlets.constFind(Node);
    return it == fProlets.constEnd() ? nullptr : &it.value();
}

// Columns 0 and 1 are the first and last pole, and any other index gives the length. The texts
// serve for display, hints, sorting and printing alike.
QString TEL_LineDatForm::ProletText(TTreeNode *Node, int Column) const
{
    const TProletsNode *r = Prolet(Node);
    if (!r)
        return QString();
    return Column == 0 ? r->OporaNCap : Column == 1 ? r->OporaKCap : r->Dlina;
}

// Lengths are compared as numbers when both texts hold one, so 9 comes before 10, while as text
// "10" would come first. If either is empty or no number, the pair is compared as text, as in the
// other columns.
int TEL_LineDatForm::CompareProlets(TTreeNode *A, TTreeNode *B, int Column) const
{
    const QString a = ProletText(A, Column), b = ProletText(B, Column);
    double x = 0, y = 0;
    if (Column == 2 && ElLineNumber(a, x) && ElLineNumber(b, y))
        return CompareFloatValues(x, y);
    return CompareStrValues(a, b);
}

void TEL_LineDatForm::AddProletBtnClick()
{
    // Id is left unset here, whereas the edit button sets it to the focused span's id. Result 1 of
    // the dialog leads to a reload.
    TEl_EditProletForm dlg(this);
    dlg.IdParent = fId;
    if (dlg.exec() == 1)
        LoadProlets();
}

void TEL_LineDatForm::EditProletBtnClick()
{
    // Also reached by a double click in the grid, so having no focused row is a normal case.
    TTreeNode *n = ProletsVST->FocusedNode();
    if (!n)
        return;
    TEl_EditProletForm dlg(this);
    dlg.IdParent = fId;
    dlg.Id = n->Id;
    if (dlg.exec() == 1)
        LoadProlets();
}

void TEL_LineDatForm::DelProletBtnClick()
{
    TTreeNode *n = ProletsVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Продолжить удаление пролета?")))
        return;
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("ElectroLines"), {fId, n->Id, QString(), 13});
    // The record is dropped while the node still exists, because its address is the key. After
    // DeleteNode the pointer may no longer be used.
    fProlets.remove(n);
    ProletsVST->DeleteNode(n);
}

// Shows the length computed by the drawn polyline, with two decimals: 125.5 appears as 125.50. The
// edit is not changed. An element that is missing or no polyline gives no message.
void TEL_LineDatForm::DlinaEditDblClick()
{
    if (auto *poly = dynamic_cast<TPolyPixObject *>(Element))
        ShowMessage(QStringLiteral("Фактическая длина: ") + QString::asprintf("%.2f", poly->GetDlina()));
}

void TEL_LineDatForm::ApplyAccessOwn()
{
    // No read-only level and no grey: below full level the panel and the section's tabs are off.
    const bool editable = GetAccType(QString::fromLatin1(Kind.AccessKey), IdKontur) >= 2;
    // Whole containers are switched, which in Qt also covers every control inside them. A control
    // added to one of these pages needs no line of its own here.
    UselsPanel->setEnabled(editable);
    MainPage->setEnabled(editable);
    for (TListTab &L : Lists)
        L.Page->setEnabled(editable);
    // Tested by pointer, as the spans page is made only for an overhead line.
    if (ProletsPage)
        ProletsPage->setEnabled(editable);
}

// Handles double clicks on the edits that had this filter installed by the constructor. Returning
// true stops the event, so the edit does not also select a word; everything else goes on to the
// base.
bool TEL_LineDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == Nodes->NuselEdit || Watched == Nodes->KuselEdit) {
            NameEditDblClick();
            return true;
        }
        if (Watched == DlinaEdit) {
            DlinaEditDblClick();
            return true;
        }
    }
    return TElemCardForm::eventFilter(Watched, Event);
}

// Collects the printout from the controls and not from the datasets, so changes not yet saved are
// printed too. The keys of texts and feeds are the names the template looks for and have to match
// it.
std::unique_ptr<TReportShablon> TEL_LineDatForm::Report()
{
    QString phases;
    if (Kind.Overhead) {
        // The marks are joined in this order and bring their own blanks: with A, C and the neutral
        // checked the text is "A C Ноль".
        const std::pair<QCheckBox *, const char *> marks[] = {{DBCheckBox1, "A "}, {DBCheckBox2, "B "}, {DBCheckBox3, "C "}, {DBCheckBox4, "Ноль"}};
        for (const auto &[box, text] : marks)
            if (box->isChecked())
                phases += QString::fromUtf8(text);
    }
    QMap<QString, QString> texts{{QStringLiteral("DateMemo"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
                                 {QStringLiteral("NameMemo"), Nodes->PipeCaption()},
                                 {QStringLiteral("Electroline"), LineEdit->text()},
                                 {QStringLiteral("WireBrand"), MarkaCBox->currentText()},
                                 {QStringLiteral("Length"), DlinaEdit->text()},
                                 {QStringLiteral("DateEntry"), DateRemEdit->displayText()},
                                 {QStringLiteral("DopInfo"), DBMemo1->toPlainText()}};
    // Only an overhead line gets this text; for a cable the phases were never collected.
    if (Kind.Overhead)
        texts.insert(QStringLiteral("NalichiePhases"), phases);
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds{{QStringLiteral("frxUserDataSet3"), ParamsFeed(ElemDopParamsFrame1)}};
    for (const TListTab &L : Lists) {
        QList<QStringList> rows;
        for (int i = 0; i < L.LB->count(); ++i)
            rows << QStringList{L.LB->item(i)->text()};
        // Each attached element becomes a row with a single column, named by the list's
        // definition.
        feeds.insert(QString::fromLatin1(L.Def->Feed), ReportTableFeed({QString::fromLatin1(L.Def->FeedField)}, rows));
    }
    if (ProletsVST) {
        // The spans band skips rows without a stored span.
        QList<QStringList> rows;
        // Walks the nodes as the grid holds them, so the printed spans follow the order in which
        // the user has sorted them. The three texts match the three field names below by position.
        for (int i = 0; i < ProletsVST->TopCount(); ++i) {
            TTreeNode *n = ProletsVST->TopNode(i);
            if (n->Id > 0)
                rows << QStringList{ProletText(n, 0), ProletText(n, 1), ProletText(n, 2)};
        }
        feeds.insert(QStringLiteral("frxUserDataSet1"),
                     ReportTableFeed({QStringLiteral("OporaNCap"), QStringLiteral("OporaKCap"), QStringLiteral("Dlina")}, rows));
    }
    return CardReport(QString::fromLatin1(Kind.FormName), QString::fromUtf8(Kind.Title), texts, feeds);
}

void TEL_LineDatForm::PrintBtnClick()
{
    Report()->Preview();
}

namespace {

// Turns a kind into a factory that needs only the owner. The kind's function is a template
// argument, so each kind gets a separate plain function with nothing to capture or keep alive.
template <const TElLineKind &(*KindOf)()>
TVLPassport *MakeElLineCard(QWidget *Owner)
{
    return new TEL_LineDatForm(Owner, KindOf());
}

} // namespace

// Enters each card twice with the same factory: under its window name, and as the passport class
// of its object type. It has to run before such a card is asked for by either way.
void InstallElectricLineCards()
{
    // The pairs hold references to the static kinds, so nothing is copied and the kinds outlive
    // this local array.
    const std::pair<const TElLineKind &, TElemPassportClass> cards[] = {{AirLineKind(), MakeElLineCard<AirLineKind>},
                                                                        {KabLineKind(), MakeElLineCard<KabLineKind>}};
    for (const auto &[kind, make] : cards) {
        RegisterCardWindow(QString::fromLatin1(kind.FormName), make);
        ObjTypes()[kind.Type].PassportClass = make;
    }
}
