/*
 * Builds the "Паспорт: ТП/РП" card of an obEL_TP element, fills it, applies access to it and
 * prints it. The constructor lays out the pages and registers each field's control under its field
 * name. LoadOwn then fills the five reference-book lists from the stored ids and gives the journal
 * grids their owner before loading them. The grid of additional conditions follows the focus of
 * the technical conditions grid. Printing reads the controls and grids rather than the datasets,
 * so it depends on the card having been loaded.
 */
#include "cards/electric/EL_TPDat.h"
#include "cards/common/CardPrint.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

const QString kTpNone = QStringLiteral("Не указано");

// The id a list shows (-1 without a selection).
int ChosenId(const QComboBox *Box)
{
    // Without this test an unselected list would give 0, since an invalid QVariant converts to 0,
    // and "nothing selected" could not be told from an item whose id is 0.
    return Box->currentIndex() < 0 ? -1 : Box->currentData().toInt();
}

// A stored id of the card row (0 for none).
int StoredId(const char *Field)
{
    // Reads the current row of cdsPotrInfo, so that row must be in place before LoadOwn runs. A
    // missing column and a NULL value both give 0.
    const TField *f = DM->cdsPotrInfo.FindField(QLatin1String(Field));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Gives To the items of From and selects the item of id Wanted (none when no item has it).
void CopyItems(const QComboBox *From, QComboBox *To, int Wanted)
{
    // From and To must be different boxes, because clearing To first would otherwise leave nothing
    // to copy. Texts and ids are carried over, icons are not.
    To->clear();
    for (int i = 0; i < From->count(); ++i)
        To->addItem(From->itemText(i), From->itemData(i));
    // Needed even when nothing matches: adding the first item to an empty QComboBox selects it,
    // and findData's -1 takes that selection off again. With ids 0, 5, 7 and Wanted 7 the index
    // becomes 2; with Wanted 9 it becomes -1.
    To->setCurrentIndex(To->findData(Wanted));
}

QToolButton *ListButton(QWidget *Parent, const char *Name, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QLatin1String(Name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(Hint);
    return b;
}

} // namespace

// The base constructor must already have made the tool row, the tab control, MainPage and the
// name, address and period rows, since the body moves or extends them. No element is known yet, so
// no lists or journals are loaded here.
TEL_TPDatForm::TEL_TPDatForm(QWidget *Owner) : TElemCardForm(Owner, QStringLiteral("Параметры"))
{
    setObjectName(QStringLiteral("TEL_TPDatForm"));
    setWindowTitle(QStringLiteral("Паспорт: ТП/РП"));
    resize(560, 560);
    Options.Messages = TCardMessageSet::A;
    Options.HasAddress = true;
    Options.AccessKey = QStringLiteral("Dat_ELECTRO_TP");
    Options.NotFoundText = QStringLiteral("Не удалось найти данные по \"%1\"").arg(ObjTypes()[obEL_TP].Cap);
    Options.ApplySchemaText = QStringLiteral("Ошибка записи данных (Схема)");
    Options.ApplyInfoText = QStringLiteral("Ошибка записи данных (Инфо)");

    // The period joins the tool row; the name and the address stand above the pages.
    auto *top = static_cast<QBoxLayout *>(layout());
    // Relies on the base form's outer layout being a box layout whose item 0 is the tool row's own
    // layout. If that order changes in the base, this index and the insertion of CapPanel must
    // change with it.
    auto *tools = static_cast<QBoxLayout *>(top->itemAt(0)->layout());
    ElemSchemBtn = new QToolButton(this);
    ElemSchemBtn->setObjectName(QStringLiteral("ElemSchemBtn"));
    ElemSchemBtn->setText(QStringLiteral("Схема"));
    ElemSchemBtn->setToolTip(QStringLiteral("Открыть внутреннюю схему элемента"));
    ElemSchemBtn->setAutoRaise(true);
    // Places the button directly after IstBtn. If IstBtn were not in the row, indexOf would give
    // -1 and the button would go to the front.
    tools->insertWidget(tools->indexOf(IstBtn) + 1, ElemSchemBtn);
    connect(ElemSchemBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { ElemSchemBtnClick(); }); });
    // Takes a field's row out of MainLayout without destroying its widgets. takeRow passes
    // ownership of both layout items to the caller, so they are deleted here; deleting a widget's
    // item leaves the widget alive. The label is returned, or null if the row has none, and the
    // caller must place or delete it.
    const auto take = [this](QWidget *Field) {
        QFormLayout::TakeRowResult r = MainLayout->takeRow(Field);
        QWidget *label = r.labelItem ? r.labelItem->widget() : nullptr;
        delete r.labelItem;
        delete r.fieldItem;
        return label;
    };
    // The period stands in the tool row without a label, so the label is deleted while the panel
    // itself is kept and reinserted.
    delete take(PeriodPanel);
    tools->insertWidget(0, PeriodPanel);
    CapPanel = new QWidget(this);
    CapPanel->setObjectName(QStringLiteral("CapPanel"));
    auto *cap = new QFormLayout(CapPanel);
    cap->setContentsMargins(0, 0, 0, 0);
    QWidget *nameLabel = take(NameEdit);
    // takeRow finds a row by the widget that is directly its field. AddressEdit sits inside a row
    // widget, so its parent has to be passed instead.
    QWidget *addressRow = AddressEdit->parentWidget();
    QWidget *addressLabel = take(addressRow);
    cap->addRow(nameLabel, NameEdit);
    cap->addRow(addressLabel, addressRow);
    // Index 1 is just below the tool row. The panel is therefore outside the tab pages, which is
    // why ApplyAccessOwn has to disable it separately.
    top->insertWidget(1, CapPanel);

    using K = TCardFieldKind;
    Edit(MainPage, MainLayout, QStringLiteral("Район"), "Rayon", TCardData::Info, K::Text);
    // The one field bound here to the Schema data; the other fields this constructor binds go to
    // Info.
    Edit(MainPage, MainLayout, QStringLiteral("Геодезия, м"), "Geo", TCardData::Schema, K::Float);
    Edit(MainPage, MainLayout, QStringLiteral("Инвентаризационный номер"), "InventNubmer", TCardData::Info, K::Text);
    Edit(MainPage, MainLayout, QStringLiteral("Тип"), "Tip", TCardData::Info, K::Text);
    // An organisation list with its book button, bound to its field.
    const auto orgList = [this](QWidget *Page, QFormLayout *Form, QComboBox *&Box, QToolButton *&Btn, const char *BoxName, const char *BtnName,
                                const char *Field) {
        // Box and Btn are references to the form's members, and CardListRow has to set them before
        // they are named and bound below.
        Form->addRow(QStringLiteral("Принадлежность"), CardListRow(Page, Box, Btn, QStringLiteral("Редактирование списка")));
        Box->setObjectName(QLatin1String(BoxName));
        Btn->setObjectName(QLatin1String(BtnName));
        Bind(Box, TCardData::Info, QLatin1String(Field), TCardFieldKind::List, QStringLiteral("Принадлежность"));
        fControls.insert(QLatin1String(Field), Box);
    };
    orgList(MainPage, MainLayout, PrinCBox, PrinBtn, "PrinCBox", "PrinBtn", "Prin");
    Edit(MainPage, MainLayout, QStringLiteral("Дата проведенного капремонта"), "DateLastRemont", TCardData::Info, K::Date);
    Edit(MainPage, MainLayout, QStringLiteral("Год монтажа"), "GodM", TCardData::Info, K::Integer);
    Edit(MainPage, MainLayout, QStringLiteral("Дата следующего капремонта"), "DateNextRemont", TCardData::Info, K::Date);
    Edit(MainPage, MainLayout, QStringLiteral("Год начала эксплуатации"), "GodE", TCardData::Info, K::Integer);
    Edit(MainPage, MainLayout, QStringLiteral("Дата ликвидации"), "DateDestroy", TCardData::Info, K::Date);
    Edit(MainPage, MainLayout, QStringLiteral("Процент загрузки"), "LoadPercent", TCardData::Info, K::Float);
    // Edit makes single-line fields, so a memo repeats its steps by hand: name, row, Bind and
    // fControls. Without the last one PrintTexts would print an empty text for it.
    auto *memo = new QPlainTextEdit(MainPage);
    memo->setObjectName(QStringLiteral("DopInfo"));
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), memo);
    Bind(memo, TCardData::Info, QStringLiteral("DopInfo"), K::Text, QStringLiteral("Дополнительная информация"));
    fControls.insert(QStringLiteral("DopInfo"), memo);

    // "Строение".
    BuildingTS = new QWidget(PageControl);
    BuildingTS->setObjectName(QStringLiteral("BuildingTS"));
    auto *bf = new QFormLayout(BuildingTS);
    Edit(BuildingTS, bf, QStringLiteral("Этажность"), "Build_Etazh", TCardData::Info, K::Integer);
    Edit(BuildingTS, bf, QStringLiteral("Высота, м"), "Build_Visota", TCardData::Info, K::Float);
    auto *mat = new QGroupBox(QStringLiteral("Материал"), BuildingTS);
    auto *mf = new QFormLayout(mat);
    MatWallsCBox = new QComboBox(mat);
    MatRoofCBox = new QComboBox(mat);
    MatDoorsCBox = new QComboBox(mat);
    MaterialsBtn = ListButton(mat, "MaterialsBtn", QStringLiteral("Редактирование списка материалов"));
    const struct
    {
        QComboBox *Box;
        const char *Name, *Label, *Field;
    } mats[] = {{MatWallsCBox, "MatWallsCBox", "Стены", "Build_MaterialWall"},
                {MatRoofCBox, "MatRoofCBox", "Крыша", "Build_MaterialRoof"},
                {MatDoorsCBox, "MatDoorsCBox", "Двери", "Build_MaterialDoor"}};
    // Labels are Cyrillic and go through fromUtf8, as QLatin1String would turn each of their bytes
    // into a separate character. Object and field names are plain ASCII.
    for (const auto &m : mats) {
        m.Box->setObjectName(QLatin1String(m.Name));
        mf->addRow(QString::fromUtf8(m.Label), m.Box);
        Bind(m.Box, TCardData::Info, QLatin1String(m.Field), K::List, QString::fromUtf8(m.Label));
        fControls.insert(QLatin1String(m.Field), m.Box);
    }
    // One button serves the three lists, because they are filled from the same book and refilled
    // together.
    mf->addRow(MaterialsBtn);
    bf->addRow(mat);
    Edit(BuildingTS, bf, QStringLiteral("Кол-во жалюзей"), "Build_Zhaluzi", TCardData::Info, K::Integer);
    Edit(BuildingTS, bf, QStringLiteral("Площадь застройки, м2"), "Build_AreaZastroy", TCardData::Info, K::Float);
    Edit(BuildingTS, bf, QStringLiteral("Полезная площадь, м2"), "Build_AreaUse", TCardData::Info, K::Float);
    orgList(BuildingTS, bf, BuildPrinCB, SpeedButton1, "BuildPrinCB", "SpeedButton1", "Build_Prin");
    auto *rem = new QGroupBox(QStringLiteral("Ремонт"), BuildingTS);
    auto *rf = new QFormLayout(rem);
    Edit(rem, rf, QStringLiteral("Дата"), "Build_RemontDate", TCardData::Info, K::Date);
    auto *remMemo = new QPlainTextEdit(rem);
    remMemo->setObjectName(QStringLiteral("Build_RemontInfo"));
    rf->addRow(QStringLiteral("Содержание записи"), remMemo);
    Bind(remMemo, TCardData::Info, QStringLiteral("Build_RemontInfo"), K::Text, QStringLiteral("Содержание записи"));
    fControls.insert(QStringLiteral("Build_RemontInfo"), remMemo);
    bf->addRow(rem);
    // Running tab position shared with the page lambda below, which captures it by reference. If
    // MainPage is at 0, BuildingTS gets 1, SwitchesTS 2 and so on up to ZayavPrisoedTS at 8; tabs
    // that already stood after MainPage move to the right. Each new insertion has to advance it to
    // keep the order.
    int at = PageControl->indexOf(MainPage) + 1;
    PageControl->insertTab(at++, BuildingTS, QStringLiteral("Строение"));

    // The record lists; the owner is known once the card is bound to its element.
    const auto journal = [&](TElJournal J, const char *Grid, QWidget *Parent) {
        auto *g = new TElJournalGrid(Parent, J, TElOwner{});
        g->Grid->setObjectName(QLatin1String(Grid));
        return g;
    };
    const auto page = [&](TElJournalGrid *G, const char *Name, const QString &Caption) {
        G->setObjectName(QLatin1String(Name));
        PageControl->insertTab(at++, G, Caption);
    };
    SwitchesTS = journal(TElJournal::Switches, "SwitchesVST", PageControl);
    page(SwitchesTS, "SwitchesTS", QStringLiteral("Отключения"));
    DefectsTS = journal(TElJournal::Defects, "DefectsVST", PageControl);
    page(DefectsTS, "DefectsTS", QStringLiteral("Дефекты"));
    RemontsTS = journal(TElJournal::Remonts, "RemontVST", PageControl);
    page(RemontsTS, "RemontsTS", QStringLiteral("ТО и ремонт"));
    TestTS = journal(TElJournal::Tests, "TestsVST", PageControl);
    page(TestTS, "TestTS", QStringLiteral("Испытания"));
    DamagesTS = journal(TElJournal::Damages, "DamagesVST", PageControl);
    page(DamagesTS, "DamagesTS", QStringLiteral("Повреждения"));
    auto *split = new QSplitter(Qt::Vertical, PageControl);
    // TUTS holds the splitter as a plain page, with the technical conditions above and their
    // additions below.
    TUTS = split;
    TUTS->setObjectName(QStringLiteral("TUTS"));
    TUGrid = journal(TElJournal::TU, "TUVST", split);
    DopTUGrid = journal(TElJournal::DopTU, "DopTUVST", split);
    split->addWidget(TUGrid);
    split->addWidget(DopTUGrid);
    PageControl->insertTab(at++, TUTS, QStringLiteral("Тех. условия"));
    ZayavPrisoedTS = journal(TElJournal::ZPrisoed, "ZPrisoedVST", PageControl);
    page(ZayavPrisoedTS, "ZayavPrisoedTS", QStringLiteral("Заявки на тех. присоединения"));
    PageControl->setCurrentWidget(MainPage);
    // The lower grid shows the additional conditions of the focused technical condition.
    TUGrid->Grid->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { LoadDopTUs(n ? n->Id : 0); }); };
    // After a reload the lower grid must follow the row now focused, or be loaded with id 0 when
    // there is none; otherwise it could keep the additions of an earlier condition.
    TUGrid->OnLoaded = [this] {
        TTreeNode *n = TUGrid->Grid->FocusedNode();
        LoadDopTUs(n ? n->Id : 0);
    };

    // Both organisation buttons share one handler, since their lists come from the same book and
    // must be refreshed together.
    connect(PrinBtn, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    connect(MaterialsBtn, &QToolButton::clicked, this, [this] { MaterialsBtnClick(); });
}

// Creates a line edit, fits its input to Kind, adds it to Form and binds it to the field. Text
// fields get no input helper. The field name also serves as the object name.
QLineEdit *TEL_TPDatForm::Edit(QWidget *Page, QFormLayout *Form, const QString &Label, const char *Field, TCardData Data, TCardFieldKind Kind)
{
    auto *e = new QLineEdit(Page);
    e->setObjectName(QLatin1String(Field));
    if (Kind == TCardFieldKind::Float)
        FloatField(e);
    else if (Kind == TCardFieldKind::Integer)
        DigitsField(e);
    else if (Kind == TCardFieldKind::Date)
        CardDateEdit(e);
    Form->addRow(Label, e);
    Bind(e, Data, QLatin1String(Field), Kind, Label);
    // Control and PrintTexts find the widget by this key, so a field name must be used once per
    // card: a second insert would replace the first control.
    fControls.insert(QLatin1String(Field), e);
    return e;
}

// Gives null for a field that was not registered.
QWidget *TEL_TPDatForm::Control(const QString &Field) const
{
    return fControls.value(Field);
}

// Fills PrinCBox from the book, then copies its items, so the order of the two calls matters. Each
// box then selects its own id.
void TEL_TPDatForm::FillPrinList(int IdPrin, int IdBuildPrin)
{
    FillRefBookList(QStringLiteral("TPrinForm"), PrinCBox, kTpNone, IdPrin);
    CopyItems(PrinCBox, BuildPrinCB, IdBuildPrin);
}

// The wall list is the source for the roof and door lists and has to be filled first.
void TEL_TPDatForm::FillMaterList(int IdWall, int IdRoof, int IdDoor)
{
    FillRefBookList(QStringLiteral("TMatForm"), MatWallsCBox, kTpNone, IdWall);
    CopyItems(MatWallsCBox, MatRoofCBox, IdRoof);
    CopyItems(MatWallsCBox, MatDoorsCBox, IdDoor);
}

void TEL_TPDatForm::LoadOwn()
{
    FillPrinList(StoredId("Prin"), StoredId("Build_Prin"));
    FillMaterList(StoredId("Build_MaterialWall"), StoredId("Build_MaterialRoof"), StoredId("Build_MaterialDoor"));
    // Follows both fills, because they are what sets the selections to the stored ids.
    for (QComboBox *b : {PrinCBox, BuildPrinCB, MatWallsCBox, MatRoofCBox, MatDoorsCBox})
        MarkLoaded(b);
    const TElOwner owner{Id(), 0, IdObject, obEL_TP};
    // Every grid gets its owner before any of them loads: loading TUGrid leads to LoadDopTUs,
    // which starts from the owner DopTUGrid already has. For the same reason DopTUGrid is absent
    // from the loading loop below.
    for (TElJournalGrid *g : {SwitchesTS, DefectsTS, RemontsTS, TestTS, DamagesTS, TUGrid, DopTUGrid, ZayavPrisoedTS})
        g->SetOwner(owner);
    // Loaded in this order; the technical conditions end with their (none focused) additions.
    for (TElJournalGrid *g : {SwitchesTS, DefectsTS, RemontsTS, TestTS, DamagesTS, TUGrid, ZayavPrisoedTS})
        g->Load();
}

// Changes just IdTab in the lower grid's owner and keeps the rest as LoadOwn set it, then reloads
// the grid.
void TEL_TPDatForm::LoadDopTUs(int IdTU)
{
    TElOwner o = DopTUGrid->Owner();
    // Negative ids are treated like no condition: -1 becomes 0, while 12 stays 12.
    o.IdTab = std::max(0, IdTU);
    DopTUGrid->SetOwner(o);
    DopTUGrid->Load();
}

void TEL_TPDatForm::ElemSchemBtnClick()
{
    if (Element)
        Element->OpenSchem();
}

void TEL_TPDatForm::PrinBtnClick()
{
    // The choices are taken before the refill clears the lists. They come from the boxes and not
    // from the card row, so a selection not yet saved survives editing the book. If the record
    // chosen in BuildPrinCB is gone from the book, that box ends up without a selection.
    const int prin = ChosenId(PrinCBox), build = ChosenId(BuildPrinCB);
    ShowRefBook(QStringLiteral("TPrinForm"), this);
    RunShowingErrors([&] { FillPrinList(prin, build); });
}

void TEL_TPDatForm::MaterialsBtnClick()
{
    // Same order as in PrinBtnClick: remember the three current choices, show the book, then
    // refill and select them again.
    const int wall = ChosenId(MatWallsCBox), roof = ChosenId(MatRoofCBox), door = ChosenId(MatDoorsCBox);
    ShowRefBook(QStringLiteral("TMatForm"), this);
    RunShowingErrors([&] { FillMaterList(wall, roof, door); });
}

void TEL_TPDatForm::ApplyAccessOwn()
{
    // Below level 2 the caption panel and the nine pages of the card's own data are closed as
    // wholes; documents, user parameters and the needs-checking mark follow their own keys.
    const bool editable = GetAccType(Options.AccessKey, IdKontur) >= 2;
    // Disabling a widget disables its children, so TUTS covers both of its grids. The casts give
    // the list a single element type, which the range-for needs to deduce it. ElemSchemBtn is in
    // the tool row and is not affected here.
    for (QWidget *w : {CapPanel, MainPage, BuildingTS, static_cast<QWidget *>(SwitchesTS), static_cast<QWidget *>(DefectsTS),
                       static_cast<QWidget *>(RemontsTS), static_cast<QWidget *>(TestTS), static_cast<QWidget *>(DamagesTS), TUTS,
                       static_cast<QWidget *>(ZayavPrisoedTS)})
        w->setEnabled(editable);
}

// Collects the printout's texts by view name. They come from the controls, so edits not yet saved
// are printed too.
QMap<QString, QString> TEL_TPDatForm::PrintTexts() const
{
    // Picks the reader by the control's real type. An unregistered field gives null, the casts
    // fail and the text is empty, so a misspelt field name shows up as a blank in the printout and
    // not as an error.
    const auto text = [this](const char *Field) {
        QWidget *w = Control(QLatin1String(Field));
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->displayText();
        if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            return m->toPlainText();
        if (auto *c = qobject_cast<QComboBox *>(w))
            return c->currentText();
        return QString();
    };
    // Left is the name in the printout, right the field name used when the control was registered.
    // The right side must match that spelling exactly, as with "InventNubmer".
    const std::pair<const char *, const char *> views[] = {
        {"Rayon", "Rayon"},     {"Geo", "Geo"},           {"Num", "InventNubmer"},         {"Tip", "Tip"},
        {"Prin", "Prin"},       {"KapRem", "DateLastRemont"}, {"SledKapRem", "DateNextRemont"}, {"Likvid", "DateDestroy"},
        {"MontYear", "GodM"},   {"EkspYear", "GodE"},     {"Zagr", "LoadPercent"},         {"DopInfo", "DopInfo"},
        {"Etazh", "Build_Etazh"}, {"Height", "Build_Visota"}, {"Steni", "Build_MaterialWall"}, {"Krisha", "Build_MaterialRoof"},
        {"Dveri", "Build_MaterialDoor"}, {"Zhal", "Build_Zhaluzi"}, {"Zastr", "Build_AreaZastroy"}, {"Polezn", "Build_AreaUse"},
        {"Prinad", "Build_Prin"}, {"DateRem", "Build_RemontDate"}, {"Zap", "Build_RemontInfo"}};
    QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()}, {QStringLiteral("Address"), AddressEdit->text()}};
    for (const auto &[view, field] : views)
        texts.insert(QLatin1String(view), text(field));
    return texts;
}

std::unique_ptr<TReportShablon> TEL_TPDatForm::Report()
{
    // The order here sets the data set numbers: SwitchesTS feeds frxUserDataSet1, TUGrid 6 and
    // ZayavPrisoedTS 7. Inserting a row in the middle would renumber those after it, and an eighth
    // row would take the name used for the parameters below, whose insert would then replace it.
    const std::pair<TElJournalGrid *, const char *> feeds[] = {
        {SwitchesTS, "DateOff,DateOn,DatePod,APV,AVR"},        {DefectsTS, "Defekt,DateObn,DateUstr,Ispolnil,Opisanie"},
        {RemontsTS, "Tip,Data,Vid,Ispolnil,Opisanie"},         {TestTS, "Tip,Data,Provel,Sostavil,Zakl"},
        {DamagesTS, "DateObn,DateUstr,Obn,Ustr,Oborud"},       {TUGrid, "SetOrg,Zayav,Nomer,Data,Ispoln,Complete"},
        {ZayavPrisoedTS, "Date,Fio,Address"}};
    QMap<QString, std::shared_ptr<TReportRowFeed>> sources;
    int n = 0;
    for (const auto &[grid, fields] : feeds)
        sources.insert(QStringLiteral("frxUserDataSet%1").arg(++n),
                       ReportTableFeed(QString::fromLatin1(fields).split(QLatin1Char(',')), ElPrintRows(grid->Grid)));
    sources.insert(QStringLiteral("frxUserDataSet8"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(QStringLiteral("TEL_TPDatForm"), windowTitle(), PrintTexts(), sources);
}

void TEL_TPDatForm::PrintBtnClick()
{
    // The report is a temporary that is destroyed when this statement ends, so Preview must be
    // done with it by the time it returns.
    Report()->Preview();
}
