/*
 * Runs one card for three kinds of scheme edge: water pipes, drainage pipes and waste routes. A
 * kind record chosen at registration decides which widgets are built, which access keys apply and
 * how the end nodes are treated. Simple fields go through Bind; nodes, street, material, diameter,
 * owners and purpose are loaded by LoadOwn, compared with their Loaded values in WriteOwn, and
 * those values are renewed by SaveOwn. The lists are filled through datasets shared in DM, so a
 * fill must close what it opened. Routes lack most widgets, so code touching these first tests
 * Pipe().
 */
#include "cards/water/UchHydroDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/pipe/UchDam.h"
#include "model/PolyPixObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/ParamSave.h"
#include "shell/settings/VLSettings.h"
#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

// The purposes in the order the list shows them. The first number is the id stored in UchType, and
// the first row is what FillDrainPurposes falls back to for an unknown id.
const TDrainUchType DrainUchTypes[7] = {
    {1, "Бытовая", 0x6464FF},
    {2, "Дождевая", 0x76E276},
    {3, "Общесплавная", 0x6464FF},
    {4, "Осветленная/биоочищенная", 0x6464FF},
    {5, "Производственно-бытовая", 0x6464FF},
    {6, "Производственная загрязненных вод", 0x6464FF},
    {7, "Производственная незагрязненных вод", 0x6464FF},
};

// The kind records are function statics, so references to them taken by the registration and the
// cards stay valid. This one has the damage table and no purpose list.
const TUchNetKind &WaterPipeKind()
{
    static const TUchNetKind k{obHVSTruba, "TUchHydroDatForm", "Паспорт: Трубопровод", 2, "Не задано", "Не задано", "Dat_Uch_HydroParams",
                               true, false, HeatNodeRule};
    return k;
}

// Drainage has the purpose list and no damage table; its missing material caption also takes the
// empty item out of the material list.
const TUchNetKind &DrainPipeKind()
{
    static const TUchNetKind k{obDrTruba, "TUchDrainDatForm", "Паспорт: Трубопровод", 3, nullptr, "Не указано", "Dat_Uch_DrainParams",
                               false, true, DrainNodeRule};
    return k;
}

// The route carries neither damages nor purposes, and its card stops at the length, the note and
// what the base class provides.
const TUchNetKind &WasteRouteKind()
{
    static const TUchNetKind k{obTKORoad, "TTKO_PipeDatForm", "Паспорт: Трасса", 0, nullptr, nullptr, "Dat_Uch_HydroParams", false, false,
                               RouteNodeRule};
    return k;
}

namespace {

const QColor kUchHydroOpenColour(0x00, 0x80, 0x00), kUchHydroClosedColour(0xFF, 0x00, 0x00);

QToolButton *UchHydroListButton(QWidget *Parent, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(QStringLiteral("..."));
    b->setToolTip(Hint);
    return b;
}

// A row of a list with its book button.
QWidget *UchHydroListRow(QWidget *Parent, QWidget *List, QToolButton *Button)
{
    auto *w = new QWidget(Parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(List, 1);
    h->addWidget(Button);
    return w;
}

} // namespace

// Widgets are created first, then the lists are connected, and Bind comes last because it needs
// the finished widgets. Which members exist afterwards depends on the kind: TypeCBox only with
// Purposes, DamageBtn only with Damages, and the hydraulic and administrative ones only for pipes.
TUchHydroDatForm::TUchHydroDatForm(QWidget *Owner, const TUchNetKind &K) : TElemCardForm(Owner), Kind(K)
{
    setObjectName(QString::fromLatin1(Kind.FormName));
    setWindowTitle(QString::fromUtf8(Kind.Caption));
    Options.CheckName = false;
    Options.GoOnAfterRefusal = true;
    Options.EdgeRows = true;
    Options.FocusName = false;
    resize(640, 520);
    NameEdit->hide();
    // The label is hidden with its edit, or the form would show a caption beside nothing.
    if (QWidget *l = MainLayout->labelForField(NameEdit))
        l->hide();
    IstBtn->setVisible(Pipe());
    Nodes = new TEdgeCardNodes(this);
    Nodes->Rule = Kind.Rule();
    // The cast relies on the base card's top layout being a box layout; the node frame becomes its
    // second item.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, Nodes);
    KonturInfoControl = Nodes->NuselEdit;
    // The filter turns a double click on either node edit into NameEditDblClick, which the hidden
    // name edit can no longer receive.
    for (QLineEdit *e : {Nodes->NuselEdit, Nodes->KuselEdit})
        e->installEventFilter(this);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));

    // Makes a numeric edit named after its field. MainPage is only the first parent: adding the
    // edit to the grid of the hydraulic group moves it under that group.
    auto numberEdit = [this](const char *name) {
        auto *e = new QLineEdit(MainPage);
        e->setObjectName(QString::fromLatin1(name));
        TVLPassportForm::FloatField(e);
        return e;
    };
    DBEdit4 = numberEdit("Dlina");
    DBEdit4->setToolTip(QStringLiteral("Правая кнопка мышки - пересчет длины"));
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setMaximumHeight(70);
    // Only kinds with damages and routes get the length menu. For the others UpdateDlinaPopMenu is
    // not created and the edit keeps its standard context menu.
    if (Kind.Damages || !Pipe()) {
        UpdateDlinaPopMenu = new QMenu(this);
        QAction *fromSchem = UpdateDlinaPopMenu->addAction(QStringLiteral("Со схемы"));
        fromSchem->setToolTip(Pipe() ? QStringLiteral("Автоматически вычислить длину трубопровода")
                                     : QStringLiteral("Автоматически вычислить длину трубопровода"));
        connect(fromSchem, &QAction::triggered, this, [this] { RecalcDlinaItemClick(); });
        DBEdit4->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBEdit4, &QLineEdit::customContextMenuRequested, this,
                [this](const QPoint &p) { UpdateDlinaPopMenu->popup(DBEdit4->mapToGlobal(p)); });
    }
    const TCardFieldKind F = TCardFieldKind::Float;
    // A route is finished here. None of the pipe widgets below are created for it, which is why
    // loading, writing, access and printing branch on Pipe().
    if (!Pipe()) {
        // The route: its length and a note.
        MainLayout->insertRow(0, QStringLiteral("Длина, м"), DBEdit4);
        MainLayout->addRow(QStringLiteral("Дополнительная информация "), DBMemo1);
        Bind(DBEdit4, TCardData::Edge, QStringLiteral("Dlina"), F, QStringLiteral("Длина, м"));
        Bind(DBMemo1, TCardData::Edge, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
        return;
    }

    // The hydraulic group.
    auto *params = new QGroupBox(QStringLiteral("Параметры"), MainPage);
    auto *pl = new QGridLayout(params);
    // With purposes, row 0 holds the purpose, row 1 the material, and rows 2 and 3 the captions
    // and inputs; without them everything moves up by one. The lists span columns 1 to 5, so with
    // their label they are as wide as the six cells below.
    int row = 0;
    if (Kind.Purposes) {
        TypeCBox = new QComboBox(params);
        pl->addWidget(new QLabel(QStringLiteral("Назначение канализации"), params), row, 0);
        pl->addWidget(TypeCBox, row++, 1, 1, 5);
    }
    TipMaterCB = new QComboBox(params);
    pl->addWidget(new QLabel(QStringLiteral("Материал"), params), row, 0);
    pl->addWidget(TipMaterCB, row++, 1, 1, 5);
    auto *diamHead = new QWidget(params);
    auto *dh = new QHBoxLayout(diamHead);
    dh->setContentsMargins(0, 0, 0, 0);
    TipDiamsLab = new QLabel(QStringLiteral("В"), diamHead);
    TipDiamsLab->setContextMenuPolicy(Qt::CustomContextMenu);
    DiamDopParamLab = new QLabel(diamHead);
    dh->addWidget(new QLabel(QStringLiteral("Диаметр, мм "), diamHead));
    dh->addWidget(TipDiamsLab);
    dh->addWidget(new QLabel(QStringLiteral("/"), diamHead));
    dh->addWidget(DiamDopParamLab);
    DiamPCBox = new QComboBox(params);
    SherEdit = numberEdit("Sher");
    DBEdit8 = numberEdit("Sopr");
    DBEdit23 = numberEdit("Dol");
    DBEdit23->setToolTip(QStringLiteral("Доля потерь от местных сопротивлений, %"));
    InWorkCBox = new QComboBox(params);
    // The item data is the stored state; InWorkCBoxChange shows 1 in green and anything else in
    // red.
    InWorkCBox->addItem(QStringLiteral("откр"), 1);
    InWorkCBox->addItem(QStringLiteral("закр"), 0);
    const QList<std::pair<QWidget *, QWidget *>> cells{
        {diamHead, DiamPCBox},
        {new QLabel(QStringLiteral("Длина, м"), params), DBEdit4},
        {new QLabel(QStringLiteral("Шерох., мм"), params), SherEdit},
        {new QLabel(QStringLiteral("СКМС"), params), DBEdit8},
        {new QLabel(QStringLiteral("Доля потерь"), params), DBEdit23},
        {new QLabel(Kind.Purposes ? QStringLiteral("Сост.") : QStringLiteral("Состоя- ние"), params), InWorkCBox}};
    for (int c = 0; c < cells.size(); ++c) {
        pl->addWidget(cells[c].first, row, c);
        pl->addWidget(cells[c].second, row + 1, c);
    }
    MainLayout->insertRow(0, params);

    // The helper must have its widgets, network code and empty item settings before LoadOwn fills
    // the lists through it. NoneId of -1 matches the value LoadOwn uses for a missing material or
    // diameter.
    MaterDiams = new TMaterDiamLists(this);
    MaterDiams->SetLine(0, TipMaterCB, DiamPCBox, SherEdit);
    MaterDiams->SetLabels(TipDiamsLab, DiamDopParamLab);
    MaterDiams->NetBase = Kind.NetCode;
    MaterDiams->NoneId = -1;
    MaterDiams->NoneItem = Kind.NoneMater != nullptr;
    DiamPopMenu = new QMenu(this);
    const char *const kinds[] = {"Внутренний", "Условный", "Наружный"};
    // The position in this array is the diameter kind handed to SetKind: 0 inner, 1 nominal, 2
    // outer. k is captured by value because the menu is used long after the loop has ended.
    for (int k = 0; k < 3; ++k)
        connect(DiamPopMenu->addAction(QString::fromUtf8(kinds[k])), &QAction::triggered, this, [this, k] { MaterDiams->SetKind(k); });
    connect(TipDiamsLab, &QLabel::customContextMenuRequested, this, [this](const QPoint &p) { DiamPopMenu->popup(TipDiamsLab->mapToGlobal(p)); });
    // activated comes only from a user's choice, so filling the material list in LoadOwn does not
    // reload the diameters. The state list uses currentIndexChanged instead, as its colour must
    // follow changes made by code too.
    connect(TipMaterCB, &QComboBox::activated, this, [this] { TipMaterCBChange(); });
    connect(InWorkCBox, &QComboBox::currentIndexChanged, this, [this] { InWorkCBoxChange(); });

    // The administrative data.
    StreetsCBox = new QLineEdit(MainPage);
    // The text is only the street's caption. The id sits in the edit's "Tag" property, so typing
    // here could not change the stored street.
    StreetsCBox->setReadOnly(true);
    StreetBtn = UchHydroListButton(MainPage, QStringLiteral("Редактирование списка улиц"));
    connect(StreetBtn, &QToolButton::clicked, this, [this] { StreetBtnClick(); });
    PrinCBox = new QComboBox(MainPage);
    OtvetCBox = new QComboBox(MainPage);
    PrinsBtn = UchHydroListButton(MainPage, QStringLiteral("Редактирование списка"));
    OtvetsBtn = UchHydroListButton(MainPage, QStringLiteral("Редактирование списка"));
    // The id is remembered rather than the row, because editing the book can add, remove or
    // reorder entries. -1 stands for no choice, and FillOwner then rebuilds the list around that
    // id.
    connect(PrinsBtn, &QToolButton::clicked, this, [this] {
        const int keep = PrinCBox->currentIndex() >= 0 ? PrinCBox->currentData().toInt() : -1;
        ShowRefBook(QStringLiteral("TPrinForm"), this);
        FillOwner(PrinCBox, keep);
    });
    connect(OtvetsBtn, &QToolButton::clicked, this, [this] {
        const int keep = OtvetCBox->currentIndex() >= 0 ? OtvetCBox->currentData().toInt() : -1;
        ShowRefBook(QStringLiteral("TOtvetForm"), this);
        FillOwner(OtvetCBox, keep);
    });
    DBEdit16 = new QLineEdit(MainPage);
    DBEdit17 = new QLineEdit(MainPage);
    CardDateEdit(DBEdit16);
    CardDateEdit(DBEdit17);
    DBEdit17->setToolTip(QStringLiteral("Дата последнего ремонта"));
    // The position is fixed before the inserts, so the five rows land in order above the two rows
    // that were last. With 6 rows, at is 4, the new ones take 4 to 8 and the old last two become 9
    // and 10; the note is then added below them.
    const int at = MainLayout->rowCount() - 2;
    MainLayout->insertRow(at, QStringLiteral("Улица"), UchHydroListRow(MainPage, StreetsCBox, StreetBtn));
    MainLayout->insertRow(at + 1, QStringLiteral("Принадлежность"), UchHydroListRow(MainPage, PrinCBox, PrinsBtn));
    MainLayout->insertRow(at + 2, QStringLiteral("Ответственный"), UchHydroListRow(MainPage, OtvetCBox, OtvetsBtn));
    MainLayout->insertRow(at + 3, QStringLiteral("Дата ввода"), DBEdit16);
    MainLayout->insertRow(at + 4, QStringLiteral("Дата посл. ремонта"), DBEdit17);
    MainLayout->addRow(QStringLiteral(" Дополнительная информация "), DBMemo1);

    if (Kind.Damages) {
        DamageBtn = new QPushButton(QStringLiteral("Аварии"), this);
        DamageBtn->setToolTip(QStringLiteral("Таблица аварий для данного участка"));
        // Without this, Enter in the dialog could press the damage button instead of the default
        // one.
        DamageBtn->setAutoDefault(false);
        if (auto *bottom = qobject_cast<QBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout()))
            bottom->insertWidget(1, DamageBtn);
        connect(DamageBtn, &QPushButton::clicked, this, [this] { DamageBtnClick(); });
    }
    // Every list of the card ignores the wheel while closed.
    for (QComboBox *c : findChildren<QComboBox *>())
        c->installEventFilter(this);

    // Edge fields belong to the edge's record and EdgeInfo fields to its info record. The lists of
    // material, diameter, owners and purpose are not bound, because each has a special case for an
    // empty or unknown choice that WriteOwn handles.
    Bind(DBEdit4, TCardData::Edge, QStringLiteral("Dlina"), F, QStringLiteral("Длина, м"));
    Bind(SherEdit, TCardData::EdgeInfo, QStringLiteral("Sher"), F, QStringLiteral("Шерох., мм"));
    Bind(DBEdit8, TCardData::EdgeInfo, QStringLiteral("Sopr"), F, QStringLiteral("СКМС"));
    Bind(DBEdit23, TCardData::EdgeInfo, QStringLiteral("Dol"), F, QStringLiteral("Доля потерь"));
    Bind(InWorkCBox, TCardData::EdgeInfo, QStringLiteral("IsPipe"), TCardFieldKind::List, QStringLiteral("Состояние"));
    Bind(DBEdit16, TCardData::Edge, QStringLiteral("DataVvoda"), TCardFieldKind::Date, QStringLiteral("Дата ввода"));
    Bind(DBEdit17, TCardData::Edge, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(DBMemo1, TCardData::Edge, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
}

QString TUchHydroDatForm::NotFoundOwn(TCardData Data, bool) const
{
    return EdgeCardNotFoundText(KindCaption(), Data);
}

QString TUchHydroDatForm::ApplyTextOf(TCardData Data) const
{
    return EdgeCardApplyText(Data);
}

// Fills the owner or the responsible person list and selects Wanted. Any box other than PrinCBox
// is treated as the responsible list, and each list has its own dataset and request.
void TUchHydroDatForm::FillOwner(QComboBox *Box, int Wanted)
{
    const bool prin = Box == PrinCBox;
    TClientDataSet &ds = prin ? DM->cdsDop : DM->cdsSpisok;
    // The dataset is shared, so it is closed before the new request. The closer then closes it
    // again however the function is left.
    ds.Close();
    if (prin)
        DM->AppServer(QStringLiteral("Organiz"), {0, 1});
    else
        DM->AppServer(QStringLiteral("Otvet"), {0, 0});
    ds.Open();
    TCloseOnExit closer{ds};
    FillIdList(Box, ds, prin ? QStringLiteral("Cap") : QStringLiteral("FIO"), QString::fromUtf8(Kind.NoneOwner), Wanted);
}

void TUchHydroDatForm::FillDrainPurposes(int UchType)
{
    // A record without a purpose is shown with the one last used. With UchType 0 and PipeTipDrain
    // 2 the list shows "Дождевая".
    if (UchType <= 0)
        UchType = ParamSet.Tables.PipeTipDrain;
    TypeCBox->clear();
    for (const TDrainUchType &t : DrainUchTypes)
        TypeCBox->addItem(QString::fromUtf8(t.Caption), t.Id);
    // findData gives -1 for an id outside the table; max turns that into row 0, so the list is
    // never left without a choice.
    TypeCBox->setCurrentIndex(std::max(0, TypeCBox->findData(UchType)));
}

// Fills what Bind does not cover and notes the loaded values that WriteOwn later compares with.
// Routes leave after the nodes and the length.
void TUchHydroDatForm::LoadOwn()
{
    TClientDataSet &uch = DM->cdsUchastki;
    Nodes->Load(uch);
    DlinaZero = uch.FieldByName("Dlina").AsFloat() <= 0;
    // A length of zero, below zero or empty is replaced by the length measured on the scheme, if
    // the setting asks for it. Only the edit changes, with one decimal in the user's number
    // format: 123.46 becomes "123,5" where the comma is the separator.
    if (DlinaZero && ParamSet.FillUchDlina)
        if (auto *poly = dynamic_cast<TPolyPixObject *>(Element))
            DBEdit4->setText(QLocale().toString(poly->GetDlina(), 'f', 1));
    if (!Pipe())
        return;
    TClientDataSet &info = DM->cdsUchInfo;
    StreetsCBox->setText(uch.FieldByName("StreetCap").AsString());
    LoadedStreet = uch.FieldByName("Street").AsInteger();
    StreetsCBox->setProperty("Tag", LoadedStreet);
    // A column the dataset lacks and a NULL both read as the given default, so kinds whose info
    // record has fewer columns load the same way.
    auto id = [&info](const char *name, int none) {
        TField *f = info.FindField(name);
        return f && !f->IsNull() ? f->AsInteger() : none;
    };
    const int prin = id("Prin", -1), otvet = id("Otvet", -1);
    LoadedMater = id("IdDiamTab", -1);
    LoadedDiam = id("IdDiam", -1);
    if (Kind.Purposes) {
        // The raw value is kept, not the one shown. If the record has none, LoadedPurpose is 0
        // while the list shows, say, 2, so WriteOwn sees a difference and stores 2 at the next
        // save even if the user left the list alone.
        LoadedPurpose = id("UchType", 0);
        FillDrainPurposes(LoadedPurpose);
    }
    // A state the list lacks reads as open.
    if (InWorkCBox->currentIndex() < 0)
        InWorkCBox->setCurrentIndex(0);
    // Called directly because the signal does not fire when the index stays the same, and the
    // colour must be right in that case too.
    InWorkCBoxChange();
    FillOwner(PrinCBox, prin);
    FillOwner(OtvetCBox, otvet);
    // Taken from the filled list and not from the stored id, so the later comparison is with what
    // the user was actually shown. An empty list is marked by an invalid QVariant.
    LoadedPrin = PrinCBox->currentIndex() >= 0 ? PrinCBox->currentData() : QVariant();
    LoadedOtvet = OtvetCBox->currentIndex() >= 0 ? OtvetCBox->currentData() : QVariant();
    // Materials come first: the diameter list is filled for the material MaterialId(0) reports as
    // chosen. The diameter selection is cleared in between so that the previous pipe's choice does
    // not linger.
    MaterDiams->FillMaterials(LoadedMater, 0, true, false);
    DiamPCBox->setCurrentIndex(-1);
    MaterDiams->FillDiams(DiamPCBox, MaterDiams->MaterialId(0), LoadedDiam, ParamSet.Tables.IspDiam);
}

// Called with the kind of record being written, and writes only what differs from the loaded
// values. The result is true on every path, so this step does not refuse a save.
bool TUchHydroDatForm::WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit)
{
    // Edit runs just before a value is set, so a record without differences is not put into
    // editing by this method.
    auto set = [&](const char *field, const QVariant &v) {
        Edit();
        Ds.FieldByName(field).SetValue(v);
    };
    if (Data == TCardData::Edge) {
        // Both ends are written together even if one changed, so the record gets the pair as the
        // card shows it.
        if (Nodes->Nusel != Nodes->LoadedNusel || Nodes->Kusel != Nodes->LoadedKusel) {
            set("Nusel", Nodes->Nusel);
            set("Kusel", Nodes->Kusel);
        }
        // The id in "Tag" decides, not the street's text.
        if (Pipe() && StreetsCBox->property("Tag").toInt() != LoadedStreet)
            set("Street", StreetsCBox->property("Tag").toInt());
    }
    if (Data != TCardData::EdgeInfo || !Pipe())
        return true;
    // A material list without a choice keeps the stored material.
    if (TipMaterCB->currentIndex() >= 0 && MaterDiams->MaterialId(0) != LoadedMater)
        set("IdDiamTab", MaterDiams->MaterialId(0));
    const int diam = MaterDiams->Selected(0).Id;
    // -1 and any stored id below 1 both mean no diameter, so moving between them is not a change.
    // With LoadedDiam 0 and a choice of -1 nothing is written; with LoadedDiam 12 and a choice of
    // -1 the field becomes -1.
    if (DiamPCBox->currentIndex() >= 0 && diam != LoadedDiam && !(diam == -1 && LoadedDiam < 1))
        set("IdDiam", diam);
    // A list without a choice stores -1 only once the user changed it (an untouched one keeps).
    if (const auto prin = ChangedListChoice(PrinCBox, LoadedPrin))
        set("Prin", *prin);
    if (const auto otvet = ChangedListChoice(OtvetCBox, LoadedOtvet))
        set("Otvet", *otvet);
    if (Kind.Purposes && TypeCBox->currentIndex() >= 0 && TypeCBox->currentData().toInt() != LoadedPurpose)
        set("UchType", TypeCBox->currentData());
    return true;
}

// Makes the saved values the new starting point, so a second save from the same open card compares
// with what is now stored and not with what was first loaded.
void TUchHydroDatForm::SaveOwn()
{
    if (Pipe()) {
        if (TipMaterCB->currentIndex() >= 0) {
            // The material just saved also becomes the remembered one in the settings, both in
            // memory and in the stored parameters. A list without a choice leaves the remembered
            // material alone.
            ParamSet.Tables.TipTrubu = MaterDiams->MaterialId(0);
            SaveParamInt(QStringLiteral("Tables"), QStringLiteral("TipTrubu"), ParamSet.Tables.TipTrubu);
            LoadedMater = MaterDiams->MaterialId(0);
        }
        if (DiamPCBox->currentIndex() >= 0)
            LoadedDiam = MaterDiams->Selected(0).Id;
        LoadedStreet = StreetsCBox->property("Tag").toInt();
        // After a save no choice is held as -1, the value WriteOwn stores for a list the user
        // emptied, and no longer as the invalid QVariant of LoadOwn.
        LoadedPrin = PrinCBox->currentIndex() >= 0 ? PrinCBox->currentData() : QVariant(-1);
        LoadedOtvet = OtvetCBox->currentIndex() >= 0 ? OtvetCBox->currentData() : QVariant(-1);
        if (Kind.Purposes && TypeCBox->currentIndex() >= 0) {
            // Kept for this session only.
            ParamSet.Tables.PipeTipDrain = TypeCBox->currentData().toInt();
            LoadedPurpose = ParamSet.Tables.PipeTipDrain;
        }
    }
    // Outside the pipe branch on purpose of scope: routes have end nodes as well, and the frame
    // needs the scheme element to carry their reversal over.
    Nodes->SaveReversal(Element);
}

// Puts the scheme's length into the edit after a confirmation. Nothing is stored until the card is
// saved, when the bound "Dlina" field takes it; without an element that has a polyline the edit
// stays as it was.
void TUchHydroDatForm::RecalcDlinaItemClick()
{
    const QString question = Pipe() ? QStringLiteral("Пересчет длины трубопровода. Продолжить?") : QStringLiteral("Пересчет длины. Продолжить?");
    if (!ShowRequest(question))
        return;
    if (auto *poly = dynamic_cast<TPolyPixObject *>(Element))
        DBEdit4->setText(QLocale().toString(poly->GetDlina(), 'f', 1));
}

// Opens the damage table modally for this pipe. The ids come from the card, and the caption from
// the node frame, since the card's own name edit is hidden.
void TUchHydroDatForm::DamageBtnClick()
{
    TUchDamForm dam(this);
    dam.CanEdit = true;
    dam.PipeCap = Nodes->PipeCaption();
    dam.IdPipe = fId;
    dam.IdObject = IdObject;
    dam.Base = 2;
    dam.exec();
}

// The edit is handed over whole, because both its text and its "Tag" id describe the street;
// WriteOwn looks at the id.
void TUchHydroDatForm::StreetBtnClick()
{
    PickCardStreet(this, StreetsCBox);
}

void TUchHydroDatForm::InWorkCBoxChange()
{
    // Both roles are set because styles differ in which one they use for a combo box's text. With
    // no current item the data converts to 0 and the closed colour is used.
    QPalette pal = InWorkCBox->palette();
    pal.setColor(QPalette::ButtonText, InWorkCBox->currentData().toInt() == 1 ? kUchHydroOpenColour : kUchHydroClosedColour);
    pal.setColor(QPalette::Text, InWorkCBox->currentData().toInt() == 1 ? kUchHydroOpenColour : kUchHydroClosedColour);
    InWorkCBox->setPalette(pal);
}

void TUchHydroDatForm::TipMaterCBChange()
{
    MaterDiams->MaterialChanged(0);
}

// Rights are looked up for the card's contour, and the order matters: the read-only settings after
// SetAccess must have the last word over whatever it has just enabled.
void TUchHydroDatForm::ApplyAccessOwn()
{
    auto level = [this](const char *key) { return GetAccType(QString::fromLatin1(key), IdKontur); };
    const int usel = level("Dat_Uch_UselName");
    // Levels above 2 are brought down to 2, while 0 and 1 pass unchanged.
    SetAccess({Nodes->NuselEdit, Nodes->KuselEdit}, usel >= 2 ? 2 : usel);
    // The node edits stay readable: their double click tells the contour.
    for (QLineEdit *e : {Nodes->NuselEdit, Nodes->KuselEdit})
        e->setReadOnly(true);
    // The names are changed only through this button, so it is the button that carries the edit
    // right while the edits remain read-only.
    Nodes->ChangeUselNamesBtn->setEnabled(usel >= 2);
    if (!Pipe()) {
        SetAccess({DBEdit4}, level(Kind.ParamsKey));
        SetAccess({DBMemo1, DateBEdit, DateEEdit}, level("Dat_Uch_DopInfo"));
        return;
    }
    const int params = level(Kind.ParamsKey);
    QList<QWidget *> hydro{DiamPCBox, DBEdit4, TipMaterCB};
    if (Kind.Purposes)
        hydro << TypeCBox;
    else
        hydro << SherEdit << DBEdit8 << DBEdit23;
    SetAccess(hydro, params);
    // A combo box has no read-only state, so at level 1 the lists are disabled. TypeCBox is null
    // for kinds without purposes, hence the check.
    if (params == 1)
        for (QComboBox *c : {TipMaterCB, DiamPCBox, TypeCBox})
            if (c)
                c->setEnabled(false);
    SetAccess({StreetsCBox, StreetBtn, DBEdit16, DBEdit17, PrinCBox, OtvetCBox, PrinsBtn, OtvetsBtn, DBMemo1, DateBEdit, DateEEdit},
              level("Dat_Uch_DopInfo"));
    // SetAccess may have made the edit writable; typed text would not change the "Tag" id and so
    // would not be saved as a street.
    StreetsCBox->setReadOnly(true);
    // The state is either editable or at level 0: a right of 1 counts as none here.
    SetAccess({InWorkCBox}, level("Dat_Uch_Zad") >= 2 ? 2 : 0);
    // Any level above 0 opens the damage table, and the button exists only for kinds with damages.
    if (DamageBtn)
        DamageBtn->setEnabled(level("Dat_Uch_Avar") > 0);
}

bool TUchHydroDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The wheel never turns a closed list's choice.
    if (Event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(Watched) && static_cast<QWidget *>(Watched)->window() == this)
        return true;
    // The event is consumed here, so the read-only edit does not also select a word on the double
    // click.
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == Nodes->NuselEdit || Watched == Nodes->KuselEdit)) {
        NameEditDblClick();
        return true;
    }
    return TElemCardForm::eventFilter(Watched, Event);
}

// Collects the texts from the widgets, so the printout shows the card as it stands, including
// edits not yet saved. Some values go in under two keys, such as "Dlina" and "Length", so either
// name can be used by a form.
std::unique_ptr<TReportShablon> TUchHydroDatForm::Report()
{
    // Accepts a null pointer because TypeCBox is missing for water pipes; "Nazn" is then empty.
    auto combo = [](QComboBox *c) { return !c || c->currentIndex() < 0 ? QString() : c->currentText(); };
    auto date = [](QLineEdit *e) {
        const QString t = e->displayText();
        // A blank date still displays its separators. With the spaces removed it is "..", which is
        // printed as "Не указано"; a date such as "01.02.2020" passes through unchanged.
        return QString(t).remove(QLatin1Char(' ')) == QLatin1String("..") ? QStringLiteral("Не указано") : t;
    };
    QMap<QString, QString> texts{{QStringLiteral("DateMemo"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
                                 {QStringLiteral("NameMemo"), Nodes->PipeCaption()},
                                 {QStringLiteral("Dlina"), DBEdit4->text()},
                                 {QStringLiteral("Length"), DBEdit4->text()},
                                 {QStringLiteral("DopInfoMemo"), DBMemo1->toPlainText()},
                                 {QStringLiteral("DopInfo"), DBMemo1->toPlainText()}};
    if (Pipe()) {
        const std::pair<const char *, QString> more[] = {{"Street", StreetsCBox->text()},
                      {"Prin", combo(PrinCBox)},
                      {"Otvet", combo(OtvetCBox)},
                      {"DateVvod", date(DBEdit16)},
                      {"DateRem", date(DBEdit17)},
                      {"MaterName", combo(TipMaterCB)},
                      {"TipDiamLab", TipDiamsLab->text()},
                      {"Diam", combo(DiamPCBox)},
                      {"Sher", SherEdit->text()},
                      {"SKMS", DBEdit8->text()},
                      {"Dol", DBEdit23->text()},
                      {"Sost", combo(InWorkCBox)},
                      {"Nazn", combo(TypeCBox)}};
        for (const auto &[key, text] : more)
            texts.insert(QString::fromLatin1(key), text);
    }
    const QString title = Pipe() ? QStringLiteral("Паспортные данные трубопровода") : QStringLiteral("Паспортные данные");
    return CardReport(QString::fromLatin1(Kind.FormName), title, texts, {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TUchHydroDatForm::OkBtnClick()
{
    // The base save is passed in as a callback, so the guard for this edge wraps the whole of it.
    // The class name must stay in the call: without it the virtual OkBtnClick would call itself
    // again.
    EdgeCardGuardedSave(fId, [this] { TElemCardForm::OkBtnClick(); });
}

void TUchHydroDatForm::PrintBtnClick()
{
    // The report is a temporary that is destroyed at the end of this statement, so it lives only
    // as long as Preview runs.
    Report()->Preview();
}

namespace {

// A registered factory receives only the owner, so the kind is fixed as a template argument. Each
// kind thereby gets its own function with the common signature.
template <const TUchNetKind &(*KindOf)()>
TVLPassport *MakeUchNetCard(QWidget *Owner)
{
    return new TUchHydroDatForm(Owner, KindOf());
}

} // namespace

// Makes each kind reachable in two ways: by window name through the card registry and by element
// type through PassportClass. The entry in ObjTypes() is overwritten, so this has to run after
// that table is set up and before a card is opened.
void InstallNetPipeCards()
{
    const std::pair<const TUchNetKind &, TElemPassportClass> cards[] = {{WaterPipeKind(), MakeUchNetCard<WaterPipeKind>},
                                                                        {DrainPipeKind(), MakeUchNetCard<DrainPipeKind>},
                                                                        {WasteRouteKind(), MakeUchNetCard<WasteRouteKind>}};
    for (const auto &[kind, make] : cards) {
        RegisterCardWindow(QString::fromLatin1(kind.FormName), make);
        ObjTypes()[kind.Type].PassportClass = make;
    }
}
