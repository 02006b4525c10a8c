/*
 * Builds the building and tenants tabs of an address card and moves their data between the
 * controls and the server. SetIdAddress sets address, access level and tab visibility, then Load
 * fills the controls, or Make does so later for pages not yet built. Building fields go through
 * one binding list: loading remembers each control's state, PrepareSave collects those that
 * differ, and SaveBuildingInfo writes just these, so it must follow a successful PrepareSave.
 * Contacts and tenants skip that pair and reach the server at once from their own buttons. The
 * methods share the data module's datasets, so each one closes a dataset before using it again.
 */
#include "cards/common/BuildingPages.h"
#include "cards/common/ArendEditForm.h"
#include "cards/common/CardPrint.h"
#include "platform/ClientDataSet.h"
#include "platform/KeptSizeCombo.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows are filled by position in the order of TBuildingPagesKind. Where the last members are left
// out, the struct's defaults apply: the tenants page is offered and the general refusal text is
// used. Just the last row overrides both. The row order matters too, since BuildingPagesKind falls
// back on a fixed index.
const TBuildingPagesKind kKinds[] = {
    {QStringLiteral("TPotrHydroForm"), QStringLiteral("Dat_PotrHydro_DopInfo"), true, false, QStringLiteral("Количесвто человек")},
    {QStringLiteral("TPotrDrainForm"), QStringLiteral("Dat_PotrDrain_DopInfo"), false, false, QStringLiteral("Количество человек")},
    {QStringLiteral("TPotrTKOForm"), QStringLiteral("Dat_PotrTKO_DopInfo"), false, false, QStringLiteral("Количесвто человек")},
    {QStringLiteral("TPotrElectroForm"), QStringLiteral("Dat_ELECTRO_Potr"), false, false, QStringLiteral("Количество человек")},
    {QStringLiteral("TPotrForm"), QStringLiteral("Dat_Potr_DopInfo"), false, true, QStringLiteral("Количество человек")},
    {QStringLiteral("TBuildingForm"), QStringLiteral("Dat_Potr_DopInfo"), false, true, QStringLiteral("Количество человек")},
    {QStringLiteral("TCTPForm"), QStringLiteral("Dat_CTP_DopInfo"), false, true, QStringLiteral("Количество человек"), false,
     QStringLiteral("Проблемы с записью данных по ЦТП (Строение)!")},
};

// The "..." is a default; the contact deletion button replaces it after the call.
QToolButton *ListButton(QWidget *Parent, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(QStringLiteral("..."));
    b->setToolTip(Hint);
    return b;
}

// The control takes all the spare width and the button keeps its own. Adding both to the row's
// layout makes the row their parent, whatever parent they were created with.
QWidget *WithButton(QWidget *Parent, QWidget *Control, QToolButton *Button)
{
    auto *row = new QWidget(Parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Control, 1);
    h->addWidget(Button);
    return row;
}

// Fifteen significant digits hide the binary noise that the unit factor brings in: 0.1 + 0.2 comes
// out as 0.3, not 0.30000000000000004. The decimal sign is that of the default locale, which
// TypedNumber uses to read the text back.
QString NumberText(double V)
{
    return QLocale().toString(V, 'g', 15);
}

// A shown number typed by the user: 0 for an empty text (the dialog refused others).
double TypedNumber(const QLineEdit *Edit)
{
    return Edit->text().trimmed().isEmpty() ? 0.0 : QLocale().toDouble(Edit->text().trimmed());
}

} // namespace

// The name must match exactly, case included. The reference points into the static table and so
// stays valid while the program runs.
const TBuildingPagesKind &BuildingPagesKind(const QString &Card)
{
    for (const TBuildingPagesKind &k : kKinds)
        if (k.Card == Card)
            return k;
    // Index 4 is the "TPotrForm" row. A row inserted above it would change the fallback, so this
    // number has to move with it.
    return kKinds[4];
}

// The tabs exist from here on, but their contents may come later. Owner is the QObject parent, so
// the card destroys this object, and Kind is copied, so the caller need not keep it.
TBuildingPages::TBuildingPages(QWidget *Owner, QTabWidget *Pages, int Index, const TBuildingPagesKind &Kind, bool Lazy)
    : QObject(Owner), fOwner(Owner), fPages(Pages), fKind(Kind)
{
    BuildTS = new QWidget(Pages);
    BuildTS->setObjectName(QStringLiteral("BuildTS"));
    // Made here and not in Make, so that a card can add its own groups first; Make appends
    // BuildInfoPanel below them.
    BuildLayout = new QVBoxLayout(BuildTS);
    ArendTS = new QWidget(Pages);
    ArendTS->setObjectName(QStringLiteral("ArendTS"));
    Pages->insertTab(Index, BuildTS, QStringLiteral("Строение"));
    Pages->insertTab(Index + 1, ArendTS, QStringLiteral("Арендаторы"));
    // Both tabs stay hidden until SetIdAddress gets an address of 1 or above.
    Pages->setTabVisible(Pages->indexOf(BuildTS), false);
    Pages->setTabVisible(Pages->indexOf(ArendTS), false);
    // Delayed making needs the lazy page support of TElemCardForm. For an owner of another class
    // the cast gives null, and the controls are made at once even with Lazy set.
    auto *card = Lazy ? dynamic_cast<TElemCardForm *>(Owner) : nullptr;
    if (!card) {
        Make();
        return;
    }
    // Both pages made at the first showing of either.
    card->AddLazyPage(BuildTS, [this] { Make(); });
    // Whichever page is shown first builds both; the second call ends at the fMade test.
    card->AddLazyPage(ArendTS, [this] { Make(); });
}

// Creates the controls of both pages, then binds the building fields, connects the buttons and
// finally loads. The order matters: the binding needs the finished controls, and Load needs the
// bindings.
void TBuildingPages::Make()
{
    if (fMade)
        return;
    // Set before the work, so a call arriving while the controls are being made returns instead of
    // building them twice.
    fMade = true;
    BuildInfoPanel = new QWidget(BuildTS);
    auto *form = new QFormLayout(BuildInfoPanel);
    NaznCBox = new TKeptSizeComboBox(BuildInfoPanel);
    NaznBtn = ListButton(BuildInfoPanel, QStringLiteral("Редактирование списка"));
    form->addRow(QStringLiteral("Назначение"), WithButton(BuildInfoPanel, NaznCBox, NaznBtn));
    YearEdit = new QLineEdit(BuildInfoPanel);
    TVLPassportForm::DigitsField(YearEdit);
    form->addRow(QStringLiteral("Год постройки"), YearEdit);
    ObemEdit = new QLineEdit(BuildInfoPanel);
    AreaEdit = new QLineEdit(BuildInfoPanel);
    form->addRow(QStringLiteral("Объем, м³"), ObemEdit);
    form->addRow(QStringLiteral("Общая площадь, м²"), AreaEdit);
    DateVvodEdit = new QLineEdit(BuildInfoPanel);
    CardDateEdit(DateVvodEdit);
    form->addRow(QStringLiteral("Дата включения"), DateVvodEdit);
    DogNumberEdit = new QLineEdit(BuildInfoPanel);
    form->addRow(QStringLiteral("Номер договора"), DogNumberEdit);
    NumPeopleEdit = new QLineEdit(BuildInfoPanel);
    TVLPassportForm::DigitsField(NumPeopleEdit);
    form->addRow(QStringLiteral("Количество человек"), NumPeopleEdit);
    PrinCBox = new TKeptSizeComboBox(BuildInfoPanel);
    PrinBtn = ListButton(BuildInfoPanel, QStringLiteral("Редактирование списка"));
    form->addRow(QStringLiteral("Принадлежность"), WithButton(BuildInfoPanel, PrinCBox, PrinBtn));
    // Exactly one of KadastrCBox and KadastrEdit is made and the other stays null. The rest of the
    // class tests KadastrCBox to tell which way the plot is kept.
    if (fKind.KadastrList) {
        KadastrCBox = new TKeptSizeComboBox(BuildInfoPanel);
        form->addRow(QStringLiteral("Кадастровый участок"), KadastrCBox);
    } else {
        KadastrEdit = new QLineEdit(BuildInfoPanel);
        form->addRow(QStringLiteral("Кадастровый участок"), KadastrEdit);
    }
    if (fKind.KoefAkum) {
        KoefAkumEdit = new QLineEdit(BuildInfoPanel);
        form->addRow(QStringLiteral("Коэффициент тепловой аккумуляции"), KoefAkumEdit);
    }
    // KoefAkumEdit is null for kinds without that row, hence the test in the loop.
    for (QLineEdit *e : {ObemEdit, AreaEdit, KoefAkumEdit})
        if (e)
            TVLPassportForm::FloatField(e);
    BuildDopInfoMemo = new QPlainTextEdit(BuildInfoPanel);
    BuildDopInfoMemo->setMaximumHeight(60);
    form->addRow(QStringLiteral("Дополнительная информация"), BuildDopInfoMemo);
    ContactsLB = new QListWidget(BuildInfoPanel);
    ContactsLB->setMaximumHeight(70);
    ContactsBtn = ListButton(BuildInfoPanel, QStringLiteral("Открыть список контактов"));
    DelContactBtn = ListButton(BuildInfoPanel, QStringLiteral("Удалить выбранный контакт"));
    DelContactBtn->setText(QStringLiteral("X"));
    auto *contacts = new QWidget(BuildInfoPanel);
    auto *ch = new QHBoxLayout(contacts);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(ContactsLB, 1);
    auto *cb = new QVBoxLayout;
    cb->addWidget(ContactsBtn);
    cb->addWidget(DelContactBtn);
    cb->addStretch();
    ch->addLayout(cb);
    form->addRow(QStringLiteral("Контакты для оповещения"), contacts);
    BuildLayout->addWidget(BuildInfoPanel, 1);

    auto *arend = new QVBoxLayout(ArendTS);
    auto *bar = new QHBoxLayout;
    AddSB = new QPushButton(QStringLiteral("Добавить"), ArendTS);
    AddSB->setToolTip(QStringLiteral("Добавить нового арендатора"));
    EditSB = new QPushButton(QStringLiteral("Редактировать"), ArendTS);
    EditSB->setToolTip(QStringLiteral("Редактировать текущего арендатора"));
    DelSb = new QPushButton(QStringLiteral("Удалить"), ArendTS);
    DelSb->setToolTip(QStringLiteral("Удалить текущего арендатора"));
    ArendPrintSB = new QPushButton(QStringLiteral("Печать"), ArendTS);
    ArendPrintSB->setToolTip(QStringLiteral("Распечатать список арендаторов"));
    for (QPushButton *b : {AddSB, EditSB, DelSb, ArendPrintSB}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    arend->addLayout(bar);
    ArendVST = new TTreeGrid(ArendTS);
    // The three load columns have no captions yet, because these contain the user's unit;
    // LoadArendators writes them at each load.
    ArendVST->SetColumns({{QStringLiteral("Наименование"), 180}, {QString(), 110, TGridColumnType::Float}, {QString(), 110, TGridColumnType::Float},
                          {QString(), 110, TGridColumnType::Float}, {QStringLiteral("Расход ХВС, т/ч"), 100, TGridColumnType::Float}});
    ArendVST->SetSelectionColor(QColor(159, 255, 215));
    // A grid node carries just the tenant's id, and the texts are looked up in fTenants at each
    // request. A node whose tenant is not in the list shows empty cells. Columns 1 to 3 are
    // heating, hot water and ventilation, the order in which LoadArendators writes the captions.
    ArendVST->OnGetText = [this](TTreeNode *Node, int Column) -> QString {
        const TArendNode *t = nullptr;
        for (const TArendNode &n : fTenants)
            if (n.Id == Node->Id)
                t = &n;
        if (!t)
            return QString();
        switch (Column) {
        case 0: return t->Cap;
        case 1: return NumberText(t->QOtop);
        case 2: return NumberText(t->QGVS);
        case 3: return NumberText(t->QVent);
        default: return NumberText(t->QHVS);
        }
    };
    ArendVST->OnGetHint = [this](TTreeNode *Node, int Column) { return ArendVST->Text(Node, Column); };
    // A double click works even where the edit button is disabled, so EditSBClick tests fEditable
    // itself.
    ArendVST->OnDblClick = [this](const TTreeHitInfo &) { EditSBClick(); };
    arend->addWidget(ArendVST, 1);

    using K = TCardFieldKind;
    // The place in fFields is the field's identity for saving: fChanged keeps indexes into this
    // list. It is also the order in which PrepareSave checks the fields, so the first wrong text
    // from the top of the form is the one reported.
    auto bind = [this](QWidget *c, const char *field, K kind, const char *label) {
        fFields.append({c, TCardData::Info, QString::fromLatin1(field), kind, QString::fromUtf8(label), QVariant()});
    };
    bind(NaznCBox, "Nazn", K::List, "Назначение");
    bind(YearEdit, "God", K::Integer, "Год постройки");
    bind(ObemEdit, "Obem", K::Float, "Объем, м3");
    bind(AreaEdit, "Area", K::Float, "Общая площадь, м2");
    bind(DateVvodEdit, "DateVkl", K::Date, "Дата включения");
    bind(DogNumberEdit, "Dogovor", K::Text, "Номер договора");
    bind(NumPeopleEdit, "KolChel", K::Integer, "Количество человек");
    bind(PrinCBox, "Prin", K::List, "Принадлежность");
    if (KadastrCBox)
        bind(KadastrCBox, "Kadastr", K::List, "Кадастровый участок");
    else
        bind(KadastrEdit, "Kadastr", K::Text, "Кадастровый участок");
    bind(BuildDopInfoMemo, "DopInfo", K::Text, "Дополнительная информация");
    if (KoefAkumEdit)
        bind(KoefAkumEdit, "KoefAkum", K::Float, "Коэффициент тепловой аккумуляции");

    connect(NaznBtn, &QToolButton::clicked, this, [this] { NaznBtnClick(); });
    connect(PrinBtn, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    connect(ContactsBtn, &QToolButton::clicked, this, [this] { ContactsBtnClick(); });
    connect(DelContactBtn, &QToolButton::clicked, this, [this] { DelContactBtnClick(); });
    connect(AddSB, &QPushButton::clicked, this, [this] { AddSBClick(); });
    connect(EditSB, &QPushButton::clicked, this, [this] { EditSBClick(); });
    connect(DelSb, &QPushButton::clicked, this, [this] { DelSbClick(); });
    connect(ArendPrintSB, &QPushButton::clicked, this, [this] { ArendPrintSBClick(); });
    // The address may have been set before the controls existed; SetIdAddress then skipped the
    // load, and it is made up for here.
    if (fIdAddress >= 1)
        Load();
}

// The contacts picker is a separate window that can still be open. If it was closed and destroyed
// earlier, the QPointer is null and the delete does nothing.
TBuildingPages::~TBuildingPages()
{
    delete fContactsPicker.data();
}

QString TBuildingPages::LoadUnitName()
{
    return EdIzmCaps(ParamSet.Tables.EdIzm);
}

// Stored loads are multiplied by this factor for showing and typed ones divided by it for storing.
// With a factor of 2 a stored 1.5 is shown as 3, and a typed 3 is stored as 1.5. A factor of zero
// or below is replaced by 1, which also keeps the division in StoreTenant defined.
double TBuildingPages::LoadFactor()
{
    const double k = EdIzmKoefs(ParamSet.Tables.EdIzm);
    return k > 0 ? k : 1.0;
}

// Tells whether the building tab is offered for an address, not whether it is the current tab.
bool TBuildingPages::Shown() const
{
    return fIdAddress > 0 && fPages->isTabVisible(fPages->indexOf(BuildTS));
}

// The print button is left out, so the access step doesn't touch it and the tenants can be printed
// without the right to edit. ContactsLB is missing too, as Load enables it separately. The button
// pointers are null before Make, so this may be called only afterwards.
QList<QWidget *> TBuildingPages::Controls() const
{
    QList<QWidget *> out;
    for (const TCardField &f : fFields)
        out << f.Control;
    out << NaznBtn << PrinBtn << ContactsBtn << DelContactBtn << AddSB << EditSB << DelSb;
    return out;
}

// May be called again for another address. Visibility and access are settled first, because Load
// applies the access to the controls.
void TBuildingPages::SetIdAddress(int IdAddress, int IdKontur)
{
    fIdAddress = IdAddress;
    const int build = fPages->indexOf(BuildTS), arend = fPages->indexOf(ArendTS);
    // Without an address the controls keep their former contents. That does no harm to saving:
    // Shown is now false, so PrepareSave collects nothing.
    if (IdAddress < 1) {
        fPages->setTabVisible(build, false);
        fPages->setTabVisible(arend, false);
        return;
    }
    fPages->setTabVisible(build, true);
    // The kind can withhold the tenants page even when the building page is shown.
    fPages->setTabVisible(arend, fKind.Tenants);
    fLevel = GetAccType(fKind.BuildKey, IdKontur);
    // A variant object keeps its building data as the base has it.
    fEditable = fLevel >= 2 && IsBaseObject;
    // Pages not made yet read the address at their first showing.
    if (fMade)
        Load();
}

// Called only with the controls made, from Make or SetIdAddress.
void TBuildingPages::Load()
{
    LoadBuildingInfo();
    // Reduces the level to three steps: 2 for editing, 0 for no access, 1 for the rest. Level 2 in
    // a variant object, for example, gives fEditable false and so step 1.
    TElemCardForm::SetAccess(Controls(), fEditable ? 2 : fLevel <= 0 ? 0 : 1);
    ContactsLB->setEnabled(fEditable);
    if (fKind.Tenants)
        LoadArendators();
}

// The list has to mirror the server calls of LoadBuildingInfo and LoadArendators: same names,
// arguments, datasets and order. Change a call there and its entry here together. The address
// comes as an argument because fIdAddress may still hold the previous one.
void TBuildingPages::ReadsAhead(QVector<TAheadRead> &Reads, int IdAddress) const
{
    if (!fMade)
        return;
    TDM &d = *DM;
    Reads << TAheadRead{QStringLiteral("BuildingInfo"), {IdAddress, 0, 0, 1}, {&d.cdsBuilding}}
          << TAheadRead{QStringLiteral("Organiz"), {0, 1}, {&d.cdsDop}} << TAheadRead{QStringLiteral("Nazn"), {0, 1}, {&d.cdsDop}};
    if (KadastrCBox)
        Reads << TAheadRead{QStringLiteral("Kadastr"), {0, CurrObjectId, QString(), QString(), 1}, {&d.cdsDop}};
    Reads << TAheadRead{QStringLiteral("DispOrgs"), {0, IdAddress, 10}, {&d.cdsSpisok}};
    if (fKind.Tenants)
        Reads << TAheadRead{QStringLiteral("Arendators"), {0, IdAddress, 1}, {&d.cdsDop}};
}

// Reads the building row, fills the lists, then loads the fields, the plot and the contacts. It
// needs the controls, so Make must have run.
void TBuildingPages::LoadBuildingInfo()
{
    TClientDataSet &b = DM->cdsBuilding;
    b.Close();
    DM->AppServerThenOpen(QStringLiteral("BuildingInfo"), {fIdAddress, 0, 0, 1}, {&b});
    TCloseOnExit closing{b};
    // Gives 0 for a missing field or a null, so a building without a purpose or owner asks the
    // lists for id 0.
    auto stored = [&b](const char *f) {
        const TField *field = b.FindField(QLatin1String(f));
        return field && !field->IsNull() ? field->AsInteger() : 0;
    };
    // Both ids are taken before the lists are filled, since the filling itself chooses the wanted
    // item.
    const int prin = stored("Prin"), nazn = stored("Nazn");
    FillPrinList(prin);
    FillNaznList(nazn);
    if (KadastrCBox)
        FillKadastrList();
    // Runs after the lists are filled, so that list fields find their items. An address without a
    // building row passes a null field for each control. The plot list is left to SelectPlot,
    // because the row holds the plot's number and not an item id.
    for (TCardField &f : fFields)
        if (f.Control != KadastrCBox)
            CardFieldLoad(f, b.IsEmpty() ? nullptr : b.FindField(f.Field));
    if (KadastrCBox) {
        const TField *plot = b.IsEmpty() ? nullptr : b.FindField(u"Kadastr");
        SelectPlot(plot && !plot->IsNull() ? plot->AsString() : QString());
    }
    const TField *ident = b.IsEmpty() ? nullptr : b.FindField(u"Ident");
    fIdent = ident ? ident->AsString().trimmed() : QString();
    FillContactsList();
}

// cdsDop also serves the purposes, the plots and the tenants. It is closed on leaving, even by an
// exception, so the next read starts from a closed dataset.
void TBuildingPages::FillPrinList(int Wanted)
{
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("Organiz"), {0, 1}, {&dop});
    TCloseOnExit closing{dop};
    FillIdList(PrinCBox, dop, QStringLiteral("Cap"), QStringLiteral("Не указано"), Wanted);
}

void TBuildingPages::FillNaznList(int Wanted)
{
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("Nazn"), {0, 1}, {&dop});
    TCloseOnExit closing{dop};
    FillIdList(NaznCBox, dop, QStringLiteral("Cap"), QStringLiteral("Не указано"), Wanted);
}

// Does nothing on cards where the plot is free text.
void TBuildingPages::FillKadastrList()
{
    if (!KadastrCBox)
        return;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("Kadastr"), {0, CurrObjectId, QString(), QString(), 1}, {&dop});
    TCloseOnExit closing{dop};
    // The wanted id -1 leaves the choice to SelectPlot, which must follow. SelectPlot and
    // PrepareSave both rely on "Нет" being item 0.
    FillIdList(KadastrCBox, dop, QStringLiteral("Number"), QStringLiteral("Нет"), -1);
}

void TBuildingPages::SelectPlot(const QString &Number)
{
    // The building keeps its plot's number: an empty one is "Нет", a number no plot of the list
    // has selects nothing and stays stored.
    const QString number = Number.trimmed();
    // The whole number must match, case included: a stored "12" doesn't choose "12/3". When
    // nothing matches, findText returns -1, which clears the choice.
    KadastrCBox->setCurrentIndex(number.isEmpty() ? 0 : KadastrCBox->findText(number, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // The state is remembered after the choice, whatever it was. A number missing from the list
    // therefore counts as unchanged, and PrepareSave leaves the stored value alone until the user
    // picks another plot.
    for (TCardField &f : fFields)
        if (f.Control == KadastrCBox)
            f.Loaded = CardFieldState(KadastrCBox);
}

// Each item carries the contact's id in Qt::UserRole; the duplicate test and the deletion work by
// that id, not by the caption.
void TBuildingPages::FillContactsList()
{
    ContactsLB->clear();
    TClientDataSet &s = DM->cdsSpisok;
    s.Close();
    DM->AppServerThenOpen(QStringLiteral("DispOrgs"), {0, fIdAddress, 10}, {&s});
    TCloseOnExit closing{s};
    for (s.First(); !s.Eof(); s.Next()) {
        auto *item = new QListWidgetItem(s.FieldByName("Caption").AsString(), ContactsLB);
        item->setData(Qt::UserRole, s.FieldByName("Id").AsInteger());
    }
    // No contact is current after a load, so the delete button does nothing until the user picks
    // one, and PrintTexts adds no contact.
    ContactsLB->setCurrentRow(-1);
}

void TBuildingPages::AddContactToList(int Id, const QString &Caption)
{
    for (int i = 0; i < ContactsLB->count(); ++i)
        if (ContactsLB->item(i)->data(Qt::UserRole).toInt() == Id) {
            ContactsLB->setCurrentRow(i);
            return;
        }
    DM->cdsSpisok.Close();
    // The link is stored at once, without waiting for the card to be saved. The item is added
    // after the call, so a call that throws leaves the list without it.
    DM->AppServer(QStringLiteral("DispOrgs"), {Id, fIdAddress, 11});
    auto *item = new QListWidgetItem(Caption, ContactsLB);
    item->setData(Qt::UserRole, Id);
}

// Keeps a single picker: a second click brings the open window to the front. fContactsPicker
// becomes null by itself when that window is destroyed.
void TBuildingPages::ContactsBtnClick()
{
    if (fContactsPicker) {
        fContactsPicker->raise();
        fContactsPicker->activateWindow();
        return;
    }
    // The picker may call back after these pages are gone; the guarded pointer is then null and
    // the pick is ignored.
    QPointer<TBuildingPages> self(this);
    fContactsPicker = OpenRefBookPicker(QStringLiteral("TDispOrgsForm"), fOwner, [self](int Id, const QString &Caption) {
        if (self)
            RunShowingErrors([&] { self->AddContactToList(Id, Caption); });
    });
}

void TBuildingPages::DelContactBtnClick()
{
    // Without a current contact the method ends before the question is asked.
    QListWidgetItem *item = ContactsLB->currentItem();
    if (!item || !ShowRequest(QStringLiteral("Удалить контакт из списка?")))
        return;
    DM->cdsSpisok.Close();
    // The server goes first, so the item stays listed if the call throws. Deleting a
    // QListWidgetItem also takes it out of its list.
    DM->AppServer(QStringLiteral("DispOrgs"), {item->data(Qt::UserRole).toInt(), fIdAddress, 13});
    delete item;
}

void TBuildingPages::NaznBtnClick()
{
    // The caption of the empty choice is the same as in FillNaznList; change both together.
    EditRefBookList(QStringLiteral("TNaznForm"), fOwner, NaznCBox, QStringLiteral("Не указано"));
}

void TBuildingPages::PrinBtnClick()
{
    EditRefBookList(QStringLiteral("TPrinForm"), fOwner, PrinCBox, QStringLiteral("Не указано"));
}

// Fills fChanged and fValues side by side. On false they hold just the fields before the wrong
// one, so the caller must not go on to SaveBuildingInfo.
bool TBuildingPages::PrepareSave()
{
    fChanged.clear();
    fValues.clear();
    // Pages never shown write nothing.
    if (!fMade || !Shown() || !fEditable)
        return true;
    for (int i = 0; i < fFields.size(); ++i) {
        // Compares with the state at loading, so a field changed and then put back is not written.
        if (CardFieldState(fFields[i].Control) == fFields[i].Loaded)
            continue;
        QVariant v;
        if (!CardFieldValue(fFields[i], v))
            return false;
        // The chosen plot is kept as its number, as the free-text cards keep it ("Нет": none).
        if (fFields[i].Control == KadastrCBox)
            v = KadastrCBox->currentIndex() > 0 ? KadastrCBox->currentText() : QString();
        // The two lists are paired by position. If only the year and the contract number changed,
        // fChanged is {1, 5} and fValues holds their two values in that order.
        fChanged << i;
        fValues << v;
    }
    return true;
}

// Writes what PrepareSave collected. The row is read anew and only the changed fields are set on
// it, so the others keep the values the server has just sent.
bool TBuildingPages::SaveBuildingInfo()
{
    if (fChanged.isEmpty())
        return true;
    TClientDataSet &b = DM->cdsBuilding;
    b.Close();
    DM->AppServer(QStringLiteral("BuildingInfo"), {fIdAddress, 0, 0, 1});
    b.Open();
    TCloseOnExit closing{b};
    // No row for the address is treated as a refusal, with the text of the card's kind.
    if (b.IsEmpty()) {
        ShowMessage(fKind.RefusalText);
        return false;
    }
    b.Edit();
    for (int k = 0; k < fChanged.size(); ++k)
        b.FieldByName(fFields[fChanged[k]].Field).SetValue(fValues[k]);
    b.Post();
    if (!ApplyUpdatesOrShow(b, fKind.RefusalText))
        return false;
    // The remembered states move on only after the server has accepted the row. After a refusal
    // the fields still count as changed, and the next PrepareSave collects them again.
    for (int i : fChanged)
        fFields[i].Loaded = CardFieldState(fFields[i].Control);
    fChanged.clear();
    fValues.clear();
    return true;
}

// Rebuilds the tenant list from the server, with captions and loads in the user's current unit.
// Node pointers taken before this call must not be used after it, because the grid is cleared.
void TBuildingPages::LoadArendators()
{
    const QString unit = LoadUnitName();
    const double k = LoadFactor();
    ArendVST->BeginUpdate();
    ArendVST->Clear();
    fTenants.clear();
    const char *const parts[] = {" (Отоп.)", " (ГВС)", " (Вент.)"};
    QVector<TGridColumn> cols;
    // The columns are copied from the grid and given back with three new captions, so their other
    // properties are carried over.
    for (int c = 0; c < ArendVST->ColumnCount(); ++c)
        cols << ArendVST->Column(c);
    for (int c = 1; c <= 3; ++c)
        cols[c].Caption = QStringLiteral("Тепловая нагрузка, ") + unit + QString::fromUtf8(parts[c - 1]);
    ArendVST->SetColumns(cols);
    TClientDataSet &dop = DM->cdsDop;
    // Ends the grid's update and closes the dataset on leaving the method, also when the server
    // call throws; otherwise the grid would be left in its update state.
    struct TEnd
    {
        TTreeGrid *g;
        TClientDataSet &d;
        ~TEnd()
        {
            g->EndUpdate();
            d.Close();
        }
    } ending{ArendVST, dop};
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("Arendators"), {0, fIdAddress, 1}, {&dop});
    auto text = [&dop](const char *f) { return dop.FieldByName(f).AsString(); };
    for (dop.First(); !dop.Eof(); dop.Next()) {
        TArendNode n;
        n.Id = dop.FieldByName("Id").AsInteger();
        n.Cap = text("Cap");
        // The loads are converted here, once, so fTenants holds shown values, which the grid and
        // the printout use without a factor. The cold water flow below has its own fixed unit and
        // is not converted.
        n.QOtop = dop.FieldByName("Nagr_Otop").AsFloat() * k;
        n.QGVS = dop.FieldByName("Nagr_Gvs").AsFloat() * k;
        n.QVent = dop.FieldByName("Nagr_Vent").AsFloat() * k;
        n.QHVS = dop.FieldByName("RashodHVS").AsFloat();
        n.Dogovor = text("Dogovor");
        // A tenant without a contract date gets an empty text.
        n.Dog_Date = dop.FieldByName("Dogovor_Data").IsNull() ? QString()
                                                              : dop.FieldByName("Dogovor_Data").AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
        n.Otvet = text("Otvet");
        n.Phone = text("Phone");
        fTenants << n;
        ArendVST->AddChild(nullptr, n.Id);
    }
}

// Gets the tenant's row, by command 3 for a new one, whose id the server returns, or by command 2
// for an existing one, then copies the dialog's values and applies them. For a new tenant Id is
// not used.
bool TBuildingPages::StoreTenant(TArendEditForm &D, int Id, bool New)
{
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closing{dop};
    int made = 0;
    if (New)
        made = DM->AppServer(QStringLiteral("Arendators"), {0, fIdAddress, 3}).toInt();
    else
        DM->AppServer(QStringLiteral("Arendators"), {Id, fIdAddress, 2});
    dop.Open();
    if (dop.IsEmpty()) {
        ShowMessage(QStringLiteral("Арендатор не найден!"));
        return false;
    }
    const double k = LoadFactor();
    QVariant date;
    // A temporary field description lets CardFieldValue turn the text into a date. Its result
    // isn't tested, so the dialog must have checked the date before closing.
    CardFieldValue(TCardField{D.DogDateEdit, TCardData::Info, QString(), TCardFieldKind::Date, QString(), QVariant()}, date);
    dop.Edit();
    dop.FieldByName("Cap").SetAsString(D.CapEdit->text().trimmed());
    dop.FieldByName("Dogovor").SetAsString(D.DogovorEdit->text());
    dop.FieldByName("Dogovor_Data").SetValue(date);
    dop.FieldByName("Otvet").SetAsString(D.OtvetEdit->text());
    dop.FieldByName("Phone").SetAsString(D.PhoneEdit->text());
    dop.FieldByName("RashodHVS").SetAsFloat(TypedNumber(D.RashodHVSEdit));
    // The reverse of the conversion made for showing. The factor must be the one the dialog was
    // filled with, or the stored load would change without being edited.
    dop.FieldByName("Nagr_Otop").SetAsFloat(TypedNumber(D.NagrOtopEdit) / k);
    dop.FieldByName("Nagr_Gvs").SetAsFloat(TypedNumber(D.NagrGvsEdit) / k);
    dop.FieldByName("Nagr_Vent").SetAsFloat(TypedNumber(D.NagrVentEdit) / k);
    dop.FieldByName("DopInfo").SetAsString(D.DopInfoMemo->toPlainText());
    dop.Post();
    if (ApplyUpdatesOrShow(dop, QStringLiteral("Проблемы с записью данных арендатора!")))
        return true;
    // A new tenant whose data were refused is not left behind.
    if (New && made > 0) {
        dop.Close();
        DM->AppServer(QStringLiteral("Arendators"), {made, 0, 4});
    }
    return false;
}

void TBuildingPages::AddSBClick()
{
    TArendEditForm d(fOwner);
    d.SetLoadUnit(LoadUnitName());
    // A new contract is offered with today's date, which the user can change.
    d.DogDateEdit->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The tenant is made on the server only once the dialog is closed with "Готово".
    if (d.exec() != 6)
        return;
    // The list is read again even if the tenant was refused, so the grid shows what the server
    // holds.
    RunShowingErrors([&] {
        StoreTenant(d, 0, true);
        LoadArendators();
    });
}

// Fills the dialog from a fresh read of the tenant and not from fTenants, which has no notes and
// may be older than the server's row.
void TBuildingPages::EditSBClick()
{
    TTreeNode *node = ArendVST->FocusedNode();
    if (!node || !fEditable)
        return;
    // The id is copied because LoadArendators clears the grid and the node with it.
    const int id = node->Id;
    TArendEditForm d(fOwner);
    d.SetLoadUnit(LoadUnitName());
    RunShowingErrors([&] {
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        DM->AppServer(QStringLiteral("Arendators"), {id, fIdAddress, 2});
        dop.Open();
        TCloseOnExit closing{dop};
        if (dop.IsEmpty())
            return;
        const double k = LoadFactor();
        d.CapEdit->setText(dop.FieldByName("Cap").AsString());
        d.DogovorEdit->setText(dop.FieldByName("Dogovor").AsString());
        if (!dop.FieldByName("Dogovor_Data").IsNull())
            d.DogDateEdit->setText(dop.FieldByName("Dogovor_Data").AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy")));
        d.OtvetEdit->setText(dop.FieldByName("Otvet").AsString());
        d.PhoneEdit->setText(dop.FieldByName("Phone").AsString());
        d.RashodHVSEdit->setText(NumberText(dop.FieldByName("RashodHVS").AsFloat()));
        d.NagrOtopEdit->setText(NumberText(dop.FieldByName("Nagr_Otop").AsFloat() * k));
        d.NagrGvsEdit->setText(NumberText(dop.FieldByName("Nagr_Gvs").AsFloat() * k));
        d.NagrVentEdit->setText(NumberText(dop.FieldByName("Nagr_Vent").AsFloat() * k));
        d.DopInfoMemo->setPlainText(dop.FieldByName("DopInfo").AsString());
    });
    // An empty name here means the read failed or the tenant no longer exists, and the dialog
    // isn't shown.
    if (d.CapEdit->text().isEmpty() || d.exec() != 6)
        return;
    RunShowingErrors([&] {
        StoreTenant(d, id, false);
        LoadArendators();
    });
}

// The checks run from left to right, so the question appears only for a focused tenant on an
// editable page.
void TBuildingPages::DelSbClick()
{
    TTreeNode *node = ArendVST->FocusedNode();
    if (!node || !fEditable || !ShowRequest(QStringLiteral("Продолжить удаление арендатора?")))
        return;
    const int id = node->Id;
    RunShowingErrors([&] {
        DM->AppServer(QStringLiteral("Arendators"), {id, 0, 4});
        LoadArendators();
    });
}

// Prints the loaded tenants without asking the server again. The caller owns the report and must
// expect null.
std::unique_ptr<TReportShablon> TBuildingPages::ArendReport()
{
    if (fTenants.isEmpty()) {
        ShowMessage(QStringLiteral("Нет данных в таблице!"));
        return nullptr;
    }
    QList<QStringList> rows;
    // Rows follow the order of the grid's nodes; fTenants just supplies the values, matched by id.
    for (TTreeNode *n : ArendVST->Nodes()) {
        for (const TArendNode &t : fTenants)
            if (t.Id == n->Id)
                rows << QStringList{t.Cap,       NumberText(t.QOtop), NumberText(t.QGVS), NumberText(t.QVent), NumberText(t.QHVS),
                                    t.Dogovor,   t.Dog_Date,          t.Otvet,            t.Phone};
    }
    // The parent is the card. Its address comes from the AddressEdit member of a TElemCardForm, or
    // else from a child edit of that object name; if neither is found the address stays empty.
    auto *card = qobject_cast<QWidget *>(parent());
    QString address;
    if (auto *form = dynamic_cast<TElemCardForm *>(card))
        address = form->AddressEdit->text();
    else if (auto *edit = card ? card->findChild<QLineEdit *>(QStringLiteral("AddressEdit")) : nullptr)
        address = edit->text();
    // The names are matched to the row values by position, nine of each, so a column must be added
    // in both places.
    const auto feed = ReportTableFeed({QStringLiteral("Caption"), QStringLiteral("NagrO"), QStringLiteral("NagrG"), QStringLiteral("NagrV"),
                                       QStringLiteral("RashodH"), QStringLiteral("Dogovor"), QStringLiteral("DogDate"), QStringLiteral("Otvet"),
                                       QStringLiteral("Phone")},
                                      rows);
    return CardReport(QStringLiteral("ArendatorsList"), QStringLiteral("Список арендаторов"),
                      {{QStringLiteral("NameMemo"), address}, {QStringLiteral("NagrIzmMemo"), QStringLiteral("Тепловая нагрузка, ") + LoadUnitName()}},
                      {{QStringLiteral("frxUserDataSet1"), feed}});
}

void TBuildingPages::ArendPrintSBClick()
{
    RunShowingErrors([&] {
        // A null report needs no message here, as ArendReport has already shown one.
        if (auto report = ArendReport())
            report->Preview();
    });
}

// Takes the texts from the controls, so changes not yet saved are printed too. Without an address
// Texts is left untouched.
void TBuildingPages::PrintTexts(QMap<QString, QString> &Texts)
{
    if (fIdAddress <= 0)
        return;
    // A print of a card whose pages were never shown.
    Make();
    Texts[QStringLiteral("Nazn")] = NaznCBox->currentText();
    Texts[QStringLiteral("Year")] = YearEdit->text();
    Texts[QStringLiteral("Obem")] = ObemEdit->text();
    Texts[QStringLiteral("Area")] = AreaEdit->text();
    Texts[QStringLiteral("Dogovor")] = DogNumberEdit->text();
    Texts[QStringLiteral("People")] = NumPeopleEdit->text();
    Texts[QStringLiteral("Prin")] = PrinCBox->currentText();
    Texts[QStringLiteral("Kadastr")] = KadastrCBox ? KadastrCBox->currentText() : KadastrEdit->text();
    Texts[QStringLiteral("DopInfo2")] = BuildDopInfoMemo->toPlainText();
    // A date that doesn't convert to a positive day count is printed as "Не указано".
    Texts[QStringLiteral("Date")] = CardDateToDays(DateVvodEdit->displayText()) > 0 ? DateVvodEdit->text() : QStringLiteral("Не указано");
    Texts[QStringLiteral("PeopleLabel")] = fKind.PeopleLabel;
    // Only the contact selected in the list is printed. With none selected the key isn't written,
    // and whatever the caller put there remains.
    if (QListWidgetItem *item = ContactsLB->currentItem())
        Texts[QStringLiteral("Contacts")] = item->text();
}
