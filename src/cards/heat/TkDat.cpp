/*
 * Shows and edits a chamber: bound passport fields, a page with the valves on its pipes, a page
 * with radius records and a switch for the inner scheme. FormShow fills the choice lists before
 * the inherited load, and LoadOwn adds the valves, the switch and the radii. Grid nodes point into
 * fArmat and fRadiuses, so a list is rebuilt by clearing the grid first, filling the vector next
 * and adding nodes last. Valve and radius actions reach the server at once, while the switch is
 * stored in SaveLinked. Requests share DM->cdsDop and DM->cdsSpisok.
 */
#include "cards/heat/TkDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/heat/RadiusGraph.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/PipeZad.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Colours with red in the lowest byte, as OnGetCellStyle unpacks them: 255 is pure red, 8421504 is
// 128 in each channel.
enum : int { kArmGrey = 8421504, kArmRed = 255, kArmBlack = 0 };
const int kNodeDataSize = 56;   // the valves list's row record, as the list keeps it

// Exact comparison works because 0 and 1 have exact floating-point values. Other degrees are shown
// in per cent with 15 digits, which hides the rounding of the product: 0.07 gives 7, not
// 7.000000000000001.
QString StateText(double Step)
{
    if (Step == 1)
        return QStringLiteral("откр");
    if (Step == 0)
        return QStringLiteral("закр");
    return QLocale().toString(Step * 100, 'g', 15);
}

} // namespace

TTkDatForm::TTkDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obTKam)
{
    Q_UNUSED(kNodeDataSize);
    resize(600, 520);
    Options.FocusName = true;
    // Makes one passport row: the input rule follows from Kind, and the same Kind is handed to
    // Bind. A text field gets no input rule.
    auto edit = [&](QLineEdit *&E, const char *Name, const QString &Caption, const char *Field, TCardFieldKind Kind) {
        E = new QLineEdit(MainPage);
        E->setObjectName(QString::fromLatin1(Name));
        if (Kind == TCardFieldKind::Float)
            FloatField(E);
        else if (Kind == TCardFieldKind::Integer)
            DigitsField(E);
        else if (Kind == TCardFieldKind::Date)
            CardDateEdit(E);
        MainLayout->addRow(Caption, E);
        Bind(E, TCardData::Info, QString::fromLatin1(Field), Kind, Caption);
    };
    TypeCBox = new QComboBox(MainPage);
    TypeCBox->setObjectName(QStringLiteral("TypeCBox"));
    MainLayout->addRow(QStringLiteral("Тип"), TypeCBox);
    Bind(TypeCBox, TCardData::Info, QStringLiteral("IdType"), TCardFieldKind::List, QStringLiteral("Тип"));
    edit(DBEdit2, "DBEdit2", QStringLiteral("Длина, м"), "Dlina", TCardFieldKind::Float);
    edit(DBEdit3, "DBEdit3", QStringLiteral("Ширина, м"), "Shirina", TCardFieldKind::Float);
    edit(DBEdit4, "DBEdit4", QStringLiteral("Высота, м"), "Visota", TCardFieldKind::Float);
    edit(DBEdit6, "DBEdit6", QStringLiteral("Толщина стенок, м"), "TolSten", TCardFieldKind::Float);
    MainLayout->addRow(QStringLiteral("Материал"),
                       CardListRow(MainPage, MatCBox, MaterialsBtn, QStringLiteral("Редактирование списка материалов")));
    Bind(MatCBox, TCardData::Info, QStringLiteral("Material"), TCardFieldKind::List, QStringLiteral("Материал"));
    DrenCBox = new QComboBox(MainPage);
    const char *const dren[] = {"не известно", "отсутствует", "работает", "не работает"};
    // The position in the array is the item's id, 0 for "не известно" up to 3 for "не работает".
    // Reordering the texts would change what stored records mean.
    for (int i = 0; i < 4; ++i)
        DrenCBox->addItem(QString::fromUtf8(dren[i]), i);
    MainLayout->addRow(QStringLiteral("Дренаж"), DrenCBox);
    Bind(DrenCBox, TCardData::Info, QStringLiteral("Drenazh"), TCardFieldKind::List, QStringLiteral("Дренаж"));
    edit(DBEdit8, "DBEdit8", QStringLiteral("Загазованность"), "Zagaz", TCardFieldKind::Float);
    edit(DBEdit7, "DBEdit7", QStringLiteral("Залитие водами"), "Zalitie", TCardFieldKind::Float);
    edit(DBEdit9, "DBEdit9", QStringLiteral("Количество люков"), "KolLukov", TCardFieldKind::Integer);
    edit(DBEdit13, "DBEdit13", QStringLiteral("Высота над уровнем земли, м"), "NadZem", TCardFieldKind::Float);
    MainLayout->addRow(QStringLiteral("Ответственный"), CardListRow(MainPage, OtvetCBox, OtvetsBtn, QStringLiteral("Редактирование списка")));
    Bind(OtvetCBox, TCardData::Info, QStringLiteral("Otvet"), TCardFieldKind::List, QStringLiteral("Ответственный"));
    MainLayout->addRow(QStringLiteral("Принадлежность"), CardListRow(MainPage, PrinCBox, PrinsBtn, QStringLiteral("Редактирование списка")));
    Bind(PrinCBox, TCardData::Info, QStringLiteral("Prin"), TCardFieldKind::List, QStringLiteral("Принадлежность"));
    edit(DBEdit12, "DBEdit12", QStringLiteral("Год постройки"), "God", TCardFieldKind::Integer);
    edit(DBEdit10, "DBEdit10", QStringLiteral("Дата посл. ремонта"), "DataRem", TCardFieldKind::Date);
    DBMemo1 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(PrinsBtn, &QToolButton::clicked, this, [this] { PrinsBtnClick(); });
    connect(OtvetsBtn, &QToolButton::clicked, this, [this] { OtvetsBtnClick(); });
    connect(MaterialsBtn, &QToolButton::clicked, this, [this] { MaterialsBtnClick(); });

    // The valves page, after the parameters.
    ArmTS = new QWidget(PageControl);
    ArmTS->setObjectName(QStringLiteral("ArmTS"));
    auto *page = new QVBoxLayout(ArmTS);
    ArmatPanel = new QWidget(ArmTS);
    page->addWidget(ArmatPanel);
    auto *v = new QVBoxLayout(ArmatPanel);
    v->setContentsMargins(0, 0, 0, 0);
    ArmatVST = new TTreeGrid(ArmatPanel);
    ArmatVST->setObjectName(QStringLiteral("ArmatVST"));
    ArmatVST->SetColumns({{QStringLiteral("Направление"), 150, TGridColumnType::Text},
                          {QStringLiteral("Диаметр под., мм"), 70, TGridColumnType::Integer},
                          {QStringLiteral("Сост. под."), 60, TGridColumnType::Float},
                          {QStringLiteral("Раб-ая, под."), 60, TGridColumnType::Boolean},
                          {QStringLiteral("Диаметр обр., мм"), 70, TGridColumnType::Integer},
                          {QStringLiteral("Сост. обр."), 60, TGridColumnType::Float},
                          {QStringLiteral("Раб-ая, обр."), 60, TGridColumnType::Boolean}});
    ArmatVST->FirstSortOrder = Qt::DescendingOrder;
    ArmatVST->header()->setMinimumHeight(35);
    // The shown text is made from the row the node points to; the raw values ShowArmat puts into
    // the cells are separate from it.
    ArmatVST->OnGetText = [](TTreeNode *N, int Column) { return ArmatText(*N->DataAs<TArmatNode>(), Column); };
    ArmatVST->OnGetCellStyle = [this](TTreeNode *N, int Column, TTreeCellStyle &Style) {
        const int c = ArmatColor(*N->DataAs<TArmatNode>(), Column);
        // Takes the number apart from the lowest byte up: red, green, blue.
        Style.TextColor = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        // The underline depends on the focus, which is why ArmatVSTFocusChanged has the grid
        // redrawn.
        Style.Underline = N == ArmatVST->FocusedNode();
    };
    ArmatVST->OnFocusChanged = [this](TTreeNode *N) { ArmatVSTFocusChanged(N); };
    v->addWidget(ArmatVST, 1);
    auto *buttons = new QHBoxLayout;
    NewBtn = new QPushButton(QStringLiteral("Добавить"), ArmatPanel);
    NewBtn->setToolTip(QStringLiteral("Добавить новую запись по арматуре"));
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), ArmatPanel);
    EditBtn->setToolTip(QStringLiteral("Редактировать текущую запись по арматуре"));
    DelBtn = new QPushButton(QStringLiteral("Удалить"), ArmatPanel);
    DelBtn->setToolTip(QStringLiteral("Удалить текущую запись по арматуре"));
    for (QPushButton *b : {NewBtn, EditBtn, DelBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    v->addLayout(buttons);
    SchemInRaschet = new TSchemInCalcSwitch(ArmatPanel);
    v->addWidget(SchemInRaschet->Box);
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    PageControl->insertTab(PageControl->indexOf(MainPage) + 1, ArmTS, QStringLiteral("Запорная арматура"));

    // The radius records, before the user parameters; shown with the chamber parameters' key.
    RadiusesTS = new QWidget(PageControl);
    RadiusesTS->setObjectName(QStringLiteral("RadiusesTS"));
    auto *rpage = new QVBoxLayout(RadiusesTS);
    RadiusesVST = new TTreeGrid(RadiusesTS);
    RadiusesVST->setObjectName(QStringLiteral("RadiusesVST"));
    RadiusesVST->SetColumns({{QStringLiteral("Тип сети"), 120, TGridColumnType::Text},
                             {QStringLiteral("Источник"), 120, TGridColumnType::Text},
                             {QStringLiteral("Год"), 50, TGridColumnType::Integer},
                             {QStringLiteral("Нагрузка, ГКал"), 70, TGridColumnType::Float},
                             {QStringLiteral("Материал труб"), 100, TGridColumnType::Text},
                             {QStringLiteral("Способ прокладки"), 100, TGridColumnType::Text},
                             {QStringLiteral("Справочник стоимостей"), 120, TGridColumnType::Text},
                             {QStringLiteral("Период норм. температур"), 120, TGridColumnType::Text},
                             {QStringLiteral("Допустимые теплопотери, %"), 80, TGridColumnType::Float},
                             {QStringLiteral("Допустимые гидр. потери, мм/м"), 80, TGridColumnType::Float},
                             {QStringLiteral("Радиус, км"), 70, TGridColumnType::Float}});
    RadiusesVST->OnGetText = [](TTreeNode *N, int Column) { return RadiusText(*N->DataAs<TRadiusNode>(), Column); };
    RadiusesVST->OnGetCellStyle = [this](TTreeNode *N, int Column, TTreeCellStyle &Style) {
        // The radius column (10) takes its colour from the record; the other columns stay black.
        Style.TextColor = Column == 10 ? ColorToQColor(N->DataAs<TRadiusNode>()->aColor) : QColor(Qt::black);
        Style.Underline = N == RadiusesVST->FocusedNode();
    };
    RadiusesVST->OnFocusChanged = [this](TTreeNode *) {
        // Redraws the underline, then sets the buttons, since three of them need a focused row.
        RadiusesVST->InvalidateNode();
        UpdateRadiusButtons();
    };
    rpage->addWidget(RadiusesVST, 1);
    auto *rbuttons = new QHBoxLayout;
    auto rbutton = [&](QPushButton *&B, const char *Name, const char *Caption, const char *Hint) {
        B = new QPushButton(QString::fromUtf8(Caption), RadiusesTS);
        B->setObjectName(QString::fromLatin1(Name));
        if (*Hint)
            B->setToolTip(QString::fromUtf8(Hint));
        B->setAutoDefault(false);
        rbuttons->addWidget(B);
    };
    rbutton(NewRadiusBtn, "NewRadiusBtn", "Добавить", "");
    rbutton(EditRadiusBtn, "EditRadiusBtn", "Редактировать", "");
    rbutton(DelRadiusBtn, "DelRadiusBtn", "Удалить", "");
    rbutton(CalcRadiusesBtn, "CalcRadiusesBtn", "Радиус", "Вычислить радиус для выбранной записи");
    rbutton(RadiusGraphBtn, "RadiusGraphBtn", "График", "График зависимости радиуса от величины присоединяемой тепловой нагрузки");
    rbuttons->addStretch(1);
    rpage->addLayout(rbuttons);
    connect(NewRadiusBtn, &QPushButton::clicked, this, [this] { NewRadiusBtnClick(); });
    connect(EditRadiusBtn, &QPushButton::clicked, this, [this] { EditRadiusBtnClick(); });
    connect(DelRadiusBtn, &QPushButton::clicked, this, [this] { DelRadiusBtnClick(); });
    connect(CalcRadiusesBtn, &QPushButton::clicked, this, [this] { CalcRadiusesBtnClick(); });
    connect(RadiusGraphBtn, &QPushButton::clicked, this, [this] { RadiusGraphBtnClick(); });
    // Without a page of user parameters the index is -1 and the radius page goes to the end.
    const int userParams = ElemDopParamsFrame1 ? PageControl->indexOf(ElemDopParamsFrame1) : -1;
    PageControl->insertTab(userParams >= 0 ? userParams : PageControl->count(), RadiusesTS, QStringLiteral("Радиусы"));

    ElemSchemBtn = new QToolButton(this);
    ElemSchemBtn->setObjectName(QStringLiteral("ElemSchemBtn"));
    ElemSchemBtn->setText(QStringLiteral("Схема"));
    ElemSchemBtn->setToolTip(QStringLiteral("Открыть внутреннюю схему элемента"));
    // The cast gives null when ShowBtn has no parent or its layout is not a box layout; the
    // insertion is then skipped.
    if (auto *strip = qobject_cast<QBoxLayout *>(ShowBtn->parentWidget() ? ShowBtn->parentWidget()->layout() : nullptr))
        strip->insertWidget(strip->indexOf(ShowBtn) + 1, ElemSchemBtn);
    connect(ElemSchemBtn, &QToolButton::clicked, this, [this] { ElemSchemBtnClick(); });
}

TTkDatForm::~TTkDatForm()
{
    // This runs before Qt destroys the child widgets, so the switch is deleted while its Box still
    // exists.
    delete SchemInRaschet;
}

// The reply to "Otvet" is read from cdsSpisok, that of the other books from cdsDop, so the data
// set must be picked by method before the call. Wanted is the id to select afterwards.
void TTkDatForm::FillBook(QComboBox *List, const QString &Method, int Mode, const char *CapField, const QString &FirstItem, int Wanted)
{
    TClientDataSet &ds = Method == QLatin1String("Otvet") ? DM->cdsSpisok : DM->cdsDop;
    ds.Close();
    DM->AppServer(Method, {0, Mode});
    ds.Open();
    TCloseOnExit closer{ds};
    FillIdList(List, ds, QString::fromLatin1(CapField), FirstItem, Wanted);
}

void TTkDatForm::FillLists(int IdType, int Material, int Otvet, int Prin)
{
    const QString none = QStringLiteral("Не указано");
    // The type list is the one list without a "Не указано" entry.
    FillBook(TypeCBox, QStringLiteral("TKTypes"), 0, "Caption", QString(), IdType);
    FillBook(MatCBox, QStringLiteral("Mater"), 1, "Cap", none, Material);
    FillBook(OtvetCBox, QStringLiteral("Otvet"), 0, "FIO", none, Otvet);
    FillBook(PrinCBox, QStringLiteral("Organiz"), 1, "Cap", none, Prin);
}

// Opens a reference book and then refills the list, so entries edited there show up. The list
// itself decides which server method is asked; the last branch serves the materials.
void TTkDatForm::RefillAfterBook(QComboBox *List, const QString &Book)
{
    // The id is kept instead of the row number, because rows may move when the book is edited. -1
    // means that nothing was selected.
    const int keep = List->currentIndex() >= 0 ? List->currentData().toInt() : -1;
    ShowRefBook(Book, this);
    if (List == PrinCBox)
        FillBook(List, QStringLiteral("Organiz"), 1, "Cap", QStringLiteral("Не указано"), keep);
    else if (List == OtvetCBox)
        FillBook(List, QStringLiteral("Otvet"), 0, "FIO", QStringLiteral("Не указано"), keep);
    else
        FillBook(List, QStringLiteral("Mater"), 1, "Cap", QStringLiteral("Не указано"), keep);
}

void TTkDatForm::PrinsBtnClick()
{
    RefillAfterBook(PrinCBox, QStringLiteral("TPrinForm"));
}

void TTkDatForm::OtvetsBtnClick()
{
    RefillAfterBook(OtvetCBox, QStringLiteral("TOtvetForm"));
}

void TTkDatForm::MaterialsBtnClick()
{
    RefillAfterBook(MatCBox, QStringLiteral("TMatForm"));
}

void TTkDatForm::FormShow()
{
    // The lists first, so that the load chooses the stored ids in them.
    FillLists(-1, -1, -1, -1);
    TPipeEquipCard::FormShow();
}

// The three loads take the chamber from fId, IdObject and IdNetwork, which have to be set by then.
void TTkDatForm::LoadOwn()
{
    LoadArmat();
    SchemInRaschet->Load(fId, IdObject, IdNetwork);
    LoadRadiuses();
}

// Column numbers follow the SetColumns order in the constructor and the values array in
// LoadRadiuses; a new column has to be added in all three.
QString TTkDatForm::RadiusText(const TRadiusNode &Row, int Column)
{
    const auto num = [](double V) { return QLocale().toString(V, 'g', 15); };
    switch (Column) {
    case 0: return Row.NetworkCap;
    case 1: return Row.IstokCap;
    case 2: return QString::number(Row.aYear);
    case 3: return num(Row.Q);
    case 4: return Row.MaterialCap;
    case 5: return TEditTKRadiusForm::ProklName(Row.ProklType, true);
    case 6: return Row.PriceCap;
    case 7: return Row.PeriodCap;
    case 8: return num(Row.DopuskTP);
    case 9: return num(Row.DopuskGP);
    case 10: return num(Row.R);
    default: return QString();
    }
}

// The pointer leads into fRadiuses and is good only until the next LoadRadiuses, which clears the
// vector.
const TRadiusNode *TTkDatForm::FocusedRadius() const
{
    TTreeNode *n = RadiusesVST->FocusedNode();
    return n ? n->DataAs<TRadiusNode>() : nullptr;
}

// Changing and calculating need level 2. The graph only displays what the record already holds, so
// a focused row is enough for it.
void TTkDatForm::UpdateRadiusButtons()
{
    const bool row = FocusedRadius() != nullptr, may = fRadiusLevel >= 2;
    NewRadiusBtn->setEnabled(may);
    EditRadiusBtn->setEnabled(may && row);
    DelRadiusBtn->setEnabled(may && row);
    CalcRadiusesBtn->setEnabled(may && row);
    RadiusGraphBtn->setEnabled(row);
}

void TTkDatForm::LoadRadiuses()
{
    TWaitScope wait;
    // Taken before the grid is cleared; 0 means that no row had the focus.
    const int focused = FocusedRadius() ? FocusedRadius()->Id : 0;
    RadiusesVST->BeginUpdate();
    // Cleared before the vector, so that no node is left pointing at a removed row.
    RadiusesVST->Clear();
    fRadiuses.clear();
    TClientDataSet &ds = DM->cdsDop;
    try {
        ds.Close();
        int tk = fId, network = IdNetwork;
        // The last argument is the mode: 0 reads the chamber's list, 3 deletes a record, 5
        // calculates one.
        DM->AppServer(QStringLiteral("TKRadiuses"), {0, VarRef(tk), VarRef(network), 0, 0});
        ds.Open();
        TCloseOnExit closer{ds};
        fRadiuses.reserve(ds.RecordCount());
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TRadiusNode r;
            auto i = [&](const char *F) { return ds.FieldByName(F).AsInteger(); };
            auto f = [&](const char *F) { return ds.FieldByName(F).AsFloat(); };
            auto t = [&](const char *F) { return ds.FieldByName(F).AsString(); };
            r.Id = i("Id");
            r.IdNetwork = i("IdNetwork");
            r.NetworkCap = t("NetworkCap");
            r.IdIstok = i("IdIstok");
            r.IstokCap = t("IstokCap");
            r.IdPrice = i("IdPrice");
            r.PriceCap = t("PriceCap");
            r.aYear = i("aYear");
            r.Q = f("Q");
            r.IdMaterial = i("IdMaterial");
            r.MaterialCap = t("MaterialCap");
            r.ProklType = i("ProklType");
            r.DopuskTP = f("DopuskTP");
            r.DopuskGP = f("DopuskGP");
            r.IdPeriod = i("IdPeriod");
            r.PeriodCap = t("PeriodCap");
            r.R = f("R");
            r.aColor = i("Color");
            r.DiamsR = t("DiamsR");
            fRadiuses.append(r);
        }
    } catch (...) {
        // Ends the update that was begun above, or the grid would stay frozen after a failed read.
        // The buttons are set for the now empty grid and the exception goes on to the caller.
        RadiusesVST->EndUpdate();
        UpdateRadiusButtons();
        throw;
    }
    TTreeNode *refocus = nullptr;
    // Nodes are added only once the vector is complete, because each keeps the address of its row
    // and a growing vector may move its rows.
    for (TRadiusNode &r : fRadiuses) {
        TTreeNode *n = RadiusesVST->AddChild(nullptr, r.Id, &r);
        // Cell values in column order. Numbers stay numbers here, while RadiusText makes the
        // formatted text.
        const QVariant values[] = {r.NetworkCap, r.IstokCap, r.aYear, r.Q, r.MaterialCap, TEditTKRadiusForm::ProklName(r.ProklType, true),
                                   r.PriceCap, r.PeriodCap, r.DopuskTP, r.DopuskGP, r.R};
        for (int c = 0; c < 11; ++c)
            RadiusesVST->SetValue(n, c, values[c]);
        // The former row gets the focus back if its id still exists after the reload.
        if (r.Id == focused && focused > 0)
            refocus = n;
    }
    RadiusesVST->EndUpdate();
    if (refocus)
        RadiusesVST->SetFocusedNode(refocus);
    UpdateRadiusButtons();
}

void TTkDatForm::NewRadiusBtnClick()
{
    TEditTKRadiusForm dialog(this);
    dialog.IdTK = fId;
    dialog.IdNetwork = IdNetwork;
    // 1 is QDialog::Accepted; after a cancel the list is left as it is.
    if (dialog.exec() == 1)
        LoadRadiuses();
}

void TTkDatForm::EditRadiusBtnClick()
{
    const TRadiusNode *r = FocusedRadius();
    if (!r)
        return;
    // The dialog gets a copy made before it and destroyed after it, so its pointer does not depend
    // on the rows in fRadiuses.
    const TRadiusNode node = *r;
    TEditTKRadiusForm dialog(this);
    dialog.IdTK = fId;
    dialog.IdNetwork = IdNetwork;
    dialog.Node = &node;
    if (dialog.exec() == 1)
        LoadRadiuses();
}

void TTkDatForm::DelRadiusBtnClick()
{
    TTreeNode *n = RadiusesVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Продолжить удаление записи по радиусу?")))
        return;
    try {
        int id = n->DataAs<TRadiusNode>()->Id, network = IdNetwork;
        DM->AppServer(QStringLiteral("TKRadiuses"), {VarRef(id), 0, VarRef(network), 0, 3});
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
        // After a server error the row stays in the grid, since the record may still exist.
        return;
    }
    // Only the node goes. The row remains in fRadiuses until the next load, because erasing it
    // would shift the rows behind it and break the other nodes' pointers.
    RadiusesVST->DeleteNode(n);
    UpdateRadiusButtons();
}

void TTkDatForm::CalcRadiusesBtnClick()
{
    const TRadiusNode *r = FocusedRadius();
    if (!r)
        return;
    try {
        int id = r->Id, tk = fId, network = IdNetwork;
        DM->AppServer(QStringLiteral("TKRadiuses"), {VarRef(id), VarRef(tk), VarRef(network), 0, 5});
        // The result is stored by the server, so the list is read again to show it. r is no longer
        // valid after this call. An ETextError from the reload is shown by the same handler.
        LoadRadiuses();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

void TTkDatForm::RadiusGraphBtnClick()
{
    const TRadiusNode *r = FocusedRadius();
    if (!r)
        return;
    TRadiusGraphForm graph(this);
    graph.FillDiams(r->DiamsR);
    graph.exec();
}

// The columns of a side without a valve stay blank, so a diameter of 0 or "закр" is not shown for
// something that is absent. "+" needs both an installed and a working valve.
QString TTkDatForm::ArmatText(const TArmatNode &Row, int Column)
{
    switch (Column) {
    case 0: return Row.Napr;
    case 1: return Row.Pod ? QString::number(Row.DiamP) : QString();
    case 2: return Row.Pod ? StateText(Row.StepP) : QString();
    case 3: return Row.Pod && Row.IsWorkP ? QStringLiteral("+") : QString();
    case 4: return Row.Obr ? QString::number(Row.DiamO) : QString();
    case 5: return Row.Obr ? StateText(Row.StepO) : QString();
    case 6: return Row.Obr && Row.IsWorkO ? QStringLiteral("+") : QString();
    default: return QString();
    }
}

// A state cell is red as soon as the valve is not fully open: 0.99 and 0 are red, 1 is not. This
// test comes before the row's own colour, which is grey for a pipe without a valve record.
int TTkDatForm::ArmatColor(const TArmatNode &Row, int Column)
{
    if (Column == 2 && Row.StepP < 1)
        return kArmRed;
    if (Column == 5 && Row.StepO < 1)
        return kArmRed;
    return Row.Id <= 0 ? kArmGrey : kArmBlack;
}

// One request fills two data sets: cdsSpisok with the valve records and cdsDop with pipes that
// have none. Both end up in one vector, records first. For the second kind only the pipe and its
// direction are filled in; the buttons recognise such rows by Id 0.
QVector<TArmatNode> TTkDatForm::ReadArmat(int IdTK, int IdNetwork, int IdObject)
{
    TClientDataSet &spisok = DM->cdsSpisok, &dop = DM->cdsDop;
    spisok.Close();
    dop.Close();
    TCloseOnExit closeSpisok{spisok}, closeDop{dop};
    int id = IdTK, object = IdObject, network = IdNetwork;
    QVector<TArmatNode> rows;
    // In mode 0 the second argument is the network; in mode 5 DelBtnClick passes the valve
    // record's id in the same place.
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(id), VarRef(network), VarRef(object), 0});
    // Joins the captions of the pipe's two ends as "a | b"; both data sets have the fields for it.
    auto napr = [](TClientDataSet &Ds) {
        QString n, k;
        GetNuselCaption(Ds, n);
        GetKuselCaption(Ds, k);
        return n + QStringLiteral(" | ") + k;
    };
    spisok.Open();
    dop.Open();
    rows.reserve(spisok.RecordCount() + dop.RecordCount());
    for (spisok.First(); !spisok.Eof(); spisok.Next()) {
        TArmatNode r;
        auto num = [&](const char *F) { return spisok.FieldByName(F).AsInteger(); };
        r.Id = num("Id");
        r.IdUch = num("IdUch");
        r.CapP = spisok.FieldByName("CapP").AsString();
        r.CapO = spisok.FieldByName("CapO").AsString();
        r.Napr = napr(spisok);
        r.DiamP = num("DiamP");
        r.DiamO = num("DiamO");
        r.MarkaP = spisok.FieldByName("CapMarkaP").AsString();
        r.MarkaO = spisok.FieldByName("CapMarkaO").AsString();
        r.Pod = num("Pod") != 0;
        r.Obr = num("Obr") != 0;
        r.IsWorkP = num("IsWorkP") != 0;
        r.IsWorkO = num("IsWorkO") != 0;
        r.StepP = spisok.FieldByName("StepP").AsFloat();
        r.StepO = spisok.FieldByName("StepO").AsFloat();
        rows.append(r);
    }
    // These rows let the user pick a pipe on which NewBtnClick can make a valve.
    for (dop.First(); !dop.Eof(); dop.Next()) {
        TArmatNode r;
        r.IdUch = dop.FieldByName("IdUch").AsInteger();
        r.Napr = napr(dop);
        rows.append(r);
    }
    return rows;
}

// Rebuilds a valve grid from the server. Rows must outlive the nodes and must not be resized while
// they are shown, since each node keeps the address of its row. Value supplies the raw cell
// contents for the first Columns columns.
void TTkDatForm::ShowArmat(TTreeGrid *Grid, QVector<TArmatNode> &Rows, int IdTK, int IdNetwork, int IdObject, int Columns,
                           const std::function<QVariant(const TArmatNode &, int)> &Value)
{
    TWaitScope wait;
    // The focus is remembered by pipe, not by record: adding a valve turns a row with Id 0 into
    // one with a new id, while IdUch stays the same.
    const int focused = Grid->FocusedNode() ? Grid->FocusedNode()->DataAs<TArmatNode>()->IdUch : 0;
    Grid->BeginUpdate();
    Grid->Clear();
    Rows.clear();
    try {
        Rows = ReadArmat(IdTK, IdNetwork, IdObject);
    } catch (...) {
        // The grid leaves its update state even when the read fails; it is then empty and the
        // caller gets the exception.
        Grid->EndUpdate();
        throw;
    }
    TTreeNode *refocus = nullptr;
    for (TArmatNode &r : Rows) {
        TTreeNode *n = Grid->AddChild(nullptr, r.Id, &r);
        for (int c = 0; c < Columns; ++c)
            Grid->SetValue(n, c, Value(r, c));
        // Several rows may carry the same pipe; the first one takes the focus.
        if (r.IdUch == focused && !refocus)
            refocus = n;
    }
    Grid->EndUpdate();
    // The new nodes stand in reading order, so the user's sorting is applied again. A negative
    // column means that none was chosen.
    if (Grid->SortColumn() >= 0)
        Grid->SortTree(Grid->SortColumn(), Grid->SortDirection());
    if (refocus)
        Grid->SetFocusedNode(refocus);
}

// "Добавить" works on a pipe without a record (Id 0), the other two on an existing one (Id above
// 0), so New is never enabled together with Edit and Del. Without a focused row all three are off.
void TTkDatForm::EnableArmatButtons(const TArmatNode *Row, bool May, QPushButton *New, QPushButton *Edit, QPushButton *Del)
{
    New->setEnabled(May && Row && Row->Id == 0);
    Edit->setEnabled(May && Row && Row->Id > 0);
    Del->setEnabled(May && Row && Row->Id > 0);
}

// Shows on the scheme which pipe a row belongs to. A null node leaves the selection alone; a pipe
// that is not found still clears the old selection.
void TTkDatForm::SelectArmatPipe(const TTreeNode *Node, TObjType PipeType)
{
    if (!Node || !ObjectsManadger)
        return;
    ObjectsManadger->CancelObjSelection();
    if (TSchemObjectsArr *pipes = ObjectsManadger->Objects(PipeType))
        if (TSchemObject *pipe = pipes->Find(Node->DataAs<TArmatNode>()->IdUch))
            pipe->SetIsSelected(true);
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TTkDatForm::LoadArmat()
{
    ShowArmat(ArmatVST, fArmat, fId, IdNetwork, IdObject, 7, [](const TArmatNode &r, int c) {
        // Raw values in the column order of ArmatVST, so a degree is stored as 0.35 while
        // ArmatText shows 35. The array length must match the 7 passed above.
        const QVariant values[] = {r.Napr, r.DiamP, r.StepP, r.IsWorkP, r.DiamO, r.StepO, r.IsWorkO};
        return values[c];
    });
    UpdateArmatButtons();
}

// Valid until the next LoadArmat, which replaces the rows in fArmat.
const TArmatNode *TTkDatForm::FocusedArmat() const
{
    TTreeNode *n = ArmatVST->FocusedNode();
    return n ? n->DataAs<TArmatNode>() : nullptr;
}

void TTkDatForm::UpdateArmatButtons()
{
    EnableArmatButtons(FocusedArmat(), fArmatLevel >= 2, NewBtn, EditBtn, DelBtn);
}

void TTkDatForm::ArmatVSTFocusChanged(TTreeNode *Node)
{
    UpdateArmatButtons();
    ArmatVST->InvalidateNode();
    // Pipes are looked up among obTruba objects when NetBase is below 2 and among obHVSTruba
    // objects otherwise.
    SelectArmatPipe(Node, NetBase < 2 ? obTruba : obHVSTruba);
}

void TTkDatForm::NewBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    if (r && r->Id == 0) {
        // Id 0 asks for a new valve on the pipe IdUch. The list is read again whatever the user
        // did in the passport, and r must not be used after that.
        TPipeZad::GetPassport(0, r->IdUch, fId, NetBase);
        LoadArmat();
    }
    // Marks the chamber's valves on the scheme as due for an update, which RefreshOwn carries out.
    NeedUpdateZads = true;
}

void TTkDatForm::EditBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    if (r && r->Id > 0) {
        // Here the record's own id is passed, so the existing valve is opened.
        TPipeZad::GetPassport(r->Id, r->IdUch, fId, NetBase);
        LoadArmat();
    }
    NeedUpdateZads = true;
}

void TTkDatForm::DelBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    // The question is asked only for a row with a stored valve; a pipe without one has nothing to
    // delete.
    if (!r || r->Id <= 0 || !ShowRequest(QStringLiteral("Продолжить удаление запорной арматуры?")))
        return;
    int tk = fId, id = r->Id, object = IdObject;
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(id), VarRef(object), 5});
    // Read again instead of dropping the node as DelRadiusBtnClick does, because the pipe itself
    // remains and can come back as a row without a valve.
    LoadArmat();
    NeedUpdateZads = true;
}

// Only the switch is left to store here; valves and radius records were written by their own
// buttons.
bool TTkDatForm::SaveLinked()
{
    return SchemInRaschet->Save(fId, IdObject, IdNetwork);
}

void TTkDatForm::RefreshOwn()
{
    // The valve icon beside the chamber follows the stored switch.
    Element->UpdatePic(ElemIcon(QStringLiteral("ICON_ZAD_png")), SchemInRaschet->Old);
    // Skipped when no valve button was used, so a plain save of the passport does not update the
    // valves on the scheme.
    if (NeedUpdateZads && ObjectsManadger)
        ObjectsManadger->UpdateZadsByTK(fId);
}

void TTkDatForm::ElemSchemBtnClick()
{
    if (Element)
        Element->OpenSchem();
}

void TTkDatForm::ApplyAccessOwn()
{
    const auto level = [this](const char *Key) { return GetAccType(QString::fromLatin1(Key), IdKontur); };
    // The level has to be stored before UpdateArmatButtons, which reads it; the same holds for
    // fRadiusLevel below.
    fArmatLevel = level("Dat_TK_Armat");
    UpdateArmatButtons();
    // The radius records: seen with the chamber parameters' key, changed with it in full.
    fRadiusLevel = level("Dat_TK_Params");
    PageControl->setTabVisible(PageControl->indexOf(RadiusesTS), fRadiusLevel > 0);
    UpdateRadiusButtons();
    const int schem = level("Dat_TK_Schem");
    // Level 0 hides the valve list with its buttons, level 1 shows them and enables "Схема", and
    // the switch appears from level 2. This is independent of Dat_TK_Armat, which decides whether
    // valves may be changed.
    ArmatPanel->setVisible(schem > 0);
    SchemInRaschet->Box->setVisible(schem > 1);
    ElemSchemBtn->setEnabled(schem > 0);
    // The passport fields are split over four keys, so a user may for instance edit the note but
    // not the dimensions. A new control has to be added to one of these lists to come under access
    // control.
    SetAccess({NameEdit, TypeCBox, AddressEdit, AddressBtn, DelAddressSB}, level("Dat_TK_Cap"));
    SetAccess({DBMemo1, DateBEdit, DateEEdit}, level("Dat_TK_DopInfo"));
    SetAccess({OtvetCBox, PrinCBox, OtvetsBtn, PrinsBtn, DBEdit12, DBEdit10}, level("Dat_TK_Datas"));
    SetAccess({DBEdit2, DBEdit3, DBEdit4, DBEdit6, DBEdit8, DBEdit7, DBEdit9, DBEdit13, GeoEdit, MatCBox, DrenCBox, MaterialsBtn},
              level("Dat_TK_Params"));
}

// Collects the texts as the user sees them, so a list prints its caption and not its id. The keys
// are the report's names and differ in places from the record's fields, such as "TolStenok" for
// the control bound to TolSten.
QMap<QString, QString> TTkDatForm::PrintTexts() const
{
    const std::pair<const char *, QWidget *> texts[] = {
        {"Address", AddressEdit}, {"GeoMemo", GeoEdit},    {"Dlina", DBEdit2},      {"Shirina", DBEdit3},   {"Visota", DBEdit4},
        {"TolStenok", DBEdit6},   {"Material", MatCBox},   {"Drenazh", DrenCBox},   {"Gaz", DBEdit8},       {"Water", DBEdit7},
        {"KolLuk", DBEdit9},      {"GeoVisota", DBEdit13}, {"Prin", PrinCBox},      {"Otvet", OtvetCBox},   {"Year", DBEdit12},
        {"DateRem", DBEdit10},    {"DopInfoMemo", DBMemo1}};
    QMap<QString, QString> out;
    for (const auto &[name, control] : texts) {
        QString t;
        if (auto *e = qobject_cast<QLineEdit *>(control))
            t = e->displayText();
        else if (auto *c = qobject_cast<QComboBox *>(control))
            t = c->currentText();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(control))
            t = m->toPlainText();
        out.insert(QString::fromLatin1(name), t);
    }
    return out;
}

// Feeds the valve table of the report from the grid's nodes, using the same texts as the screen.
QMap<QString, std::shared_ptr<TReportRowFeed>> TTkDatForm::PrintFeeds() const
{
    QList<QStringList> rows;
    for (TTreeNode *n : ArmatVST->Nodes()) {
        const TArmatNode &r = *n->DataAs<TArmatNode>();
        // Pipes without a valve record are left out. Columns 3 and 6, the working marks, are
        // skipped, and the remaining five must stay in the order of the names given below: Cap,
        // DiamP, SostP, DiamO, SostO.
        if (r.Id > 0)
            rows << QStringList{ArmatText(r, 0), ArmatText(r, 1), ArmatText(r, 2), ArmatText(r, 4), ArmatText(r, 5)};
    }
    return {{QStringLiteral("Арматура"),
             ReportTableFeed({QStringLiteral("Cap"), QStringLiteral("DiamP"), QStringLiteral("SostP"), QStringLiteral("DiamO"), QStringLiteral("SostO")},
                             rows)}};
}
