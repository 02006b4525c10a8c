/*
 * Builds the substation card on the common card and ties its parts to the load, access and save
 * steps: systems scheme, loads, fed networks, building pages, calculation switch and SARZ list.
 * Two pages are made only when first shown, so LoadOwn keeps the records "Доп. свед." will need,
 * and MakeDopInfoPage later fills its fields and applies the access level already found. Answers
 * come through shared datasets, which have to be closed or copied before the next request uses
 * them. SARZ changes go to the server at once, apart from the card's save. Report collects the
 * controls, networks and installed systems for printing.
 */
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/SystemBands.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/consumer/CTPSARZEdit.h"
#include "cards/consumer/LoadsSummary.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/heat/FedNetworksGroup.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QBoxLayout>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The scheme of a substation: the full hot-water list on every network base, its own spelling
// of the serial scheme with independent heating, the inlet edits of the dependent heating, the
// parallel, mixed and serial hot water and both ventilations passing the focus to the name.
TSystemsSchemeOptions SubstationSchemeOptions(QWidget *Name)
{
    TSystemsSchemeOptions o;
    o.NsoText = QStringLiteral("2-х ступ. послед. + НСО");
    o.FullHotWaterOnBase0Only = false;
    o.FocusPassingKinds = {0, 2, 3, 4, 7, 8};
    o.FocusTarget = Name;
    return o;
}

// The items of the two pump lists, stored as their index.
void FillPumpList(QComboBox *Box)
{
    int i = 0;
    for (const char *text : {"???", "нет", "есть"})
        Box->addItem(QString::fromUtf8(text), i++);
    Box->setCurrentIndex(-1);
}

QVariant ChosenMater(const QComboBox *Box)
{
    // No choice counts as -1, so LoadedMater and a later choice can be compared directly, with or
    // without a selection.
    return Box->currentIndex() >= 0 ? Box->currentData() : QVariant(-1);
}

// The current record of From (All: every record) held by Into, without a provider.
void KeepRecords(TClientDataSet &From, bool All, TClientDataSet &Into)
{
    // The copy lets values outlive the shared source dataset, which later requests close and
    // refill. The definitions and each row follow the same field order, so values stay under their
    // own names; an empty source still passes its field definitions on.
    QVector<vlproto::FieldDef> defs;
    for (int i = 0; i < From.FieldCount(); ++i)
        defs.append({From.Fields(i).FieldName(), From.Fields(i).DataType()});
    QVector<vlproto::Row> rows;
    const auto keep = [&] {
        vlproto::Row row;
        for (int i = 0; i < From.FieldCount(); ++i)
            row.append(From.Fields(i).Value());
        rows.append(row);
    };
    if (All) {
        for (From.First(); !From.Eof(); From.Next())
            keep();
    } else if (!From.IsEmpty()) {
        keep();
    }
    Into.CreateDataSet(defs, rows);
}

} // namespace

TBuildingPages *TCTPForm::Pages() const
{
    // Report reads the year and the owner list through this method, possibly before the user has
    // opened the building page, so the controls are requested before the pointer is given out.
    fPages->Make();
    return fPages;
}

TCTPForm::TCTPForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TCTPForm"));
    ObjType = obCTP;
    setWindowTitle(QStringLiteral("Паспорт: ЦТП"));
    resize(720, 820);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));

    // The tool row gets the internal scheme's button.
    ElemSchemBtn = new QToolButton(this);
    ElemSchemBtn->setText(QStringLiteral("Схема"));
    ElemSchemBtn->setToolTip(QStringLiteral("Открыть внутреннюю схему элемента"));
    ElemSchemBtn->setObjectName(QStringLiteral("ElemSchemBtn"));
    // The tool row is expected as the first item of the window's layout; the button goes directly
    // after IstBtn. If that item is no box layout, the button is not placed in a row.
    if (auto *tools = qobject_cast<QBoxLayout *>(static_cast<QBoxLayout *>(layout())->itemAt(0)->layout()))
        tools->insertWidget(tools->indexOf(IstBtn) + 1, ElemSchemBtn);
    connect(ElemSchemBtn, &QToolButton::clicked, this, [this] { ElemSchemBtnClick(); });

    // "Параметры": the scheme, geodesy, the loads and the fed networks.
    Scheme = new TSystemsScheme(MainPage, SubstationSchemeOptions(NameEdit));
    // Read at each call rather than copied, because Tag changes during the card's life and LoadOwn
    // acts on its current value.
    Scheme->CardTag = [this] { return Tag; };
    Scheme->OnChanged = [this] { UpdateLoads(); };
    // The first load's reads after the systems, as LoadOwn and the load step make them.
    Scheme->ReadsAfterLoad = [this](QVector<TAheadRead> &Reads) {
        Reads << Networks->NetworksRead() << TSchemInCalcSwitch::LoadRead(fId, IdObject, IdNetwork);
        QVector<TAheadRead> loaded;
        if (LoadedReadsAhead(loaded))
            Reads << loaded;
    };
    MainLayout->addRow(Scheme);
    DBEdit3 = new QLineEdit(MainPage);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    FloatField(DBEdit3);
    NullGeoCB = new QCheckBox(QStringLiteral("Нулевая геодезия"), MainPage);
    NullGeoCB->setObjectName(QStringLiteral("NullGeoCB"));
    auto *geo = new QWidget(MainPage);
    auto *geoRow = new QHBoxLayout(geo);
    geoRow->setContentsMargins(0, 0, 0, 0);
    geoRow->addWidget(DBEdit3);
    geoRow->addWidget(NullGeoCB);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), geo);
    Summary = new TLoadsSummary(MainPage);
    // The card's own names for the summary's controls: these pointers refer to the same widgets,
    // and Report reads the texts through them after Summary has updated them.
    SumNagrsGB = Summary;
    OtopNagrEdit = Summary->OtopNagrEdit;
    GVSNagrEdit = Summary->GVSNagrEdit;
    VentNagrEdit = Summary->VentNagrEdit;
    SumNagrEdit = Summary->SumNagrEdit;
    MainLayout->addRow(Summary);
    Networks = new TFedNetworksGroup(MainPage, QStringLiteral("ЦТП"));
    MainLayout->addRow(Networks);
    // The two controls of this one row belong to different records: the height goes to Schema, the
    // zero mark to Info.
    Bind(DBEdit3, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(NullGeoCB, TCardData::Info, QStringLiteral("IsZeroGeo"), TCardFieldKind::Check, QStringLiteral("Нулевая геодезия"));

    // "Строение" after "Параметры" (no tenants).
    fPages = new TBuildingPages(this, PageControl, 1, BuildingPagesKind(QStringLiteral("TCTPForm")), true);

    // "Доп. свед.": made at its first showing; the switch is made now for its load.
    DopInfoTS = new QWidget(PageControl);
    DopInfoTS->setObjectName(QStringLiteral("DopInfoTS"));
    // The empty layout is set now because MakeDopInfoPage casts layout() to QFormLayout without a
    // check; another layout type here would break it.
    new QFormLayout(DopInfoTS);
    SchemInRaschet = std::make_unique<TSchemInCalcSwitch>(DopInfoTS);
    SchemInRaschetCB = SchemInRaschet->Box;
    PageControl->insertTab(PageControl->indexOf(fPages->ArendTS) + 1, DopInfoTS, QStringLiteral("Доп. свед."));
    AddLazyPage(DopInfoTS, [this] { MakeDopInfoPage(); });

    // "САРЗ": its list is made and read at the page's first showing.
    SarzTS = new QWidget(PageControl);
    SarzTS->setObjectName(QStringLiteral("SarzTS"));
    // MakeSarzPage relies on this being a QVBoxLayout in the same way.
    new QVBoxLayout(SarzTS);
    PageControl->insertTab(PageControl->indexOf(DopInfoTS) + 1, SarzTS, QStringLiteral("САРЗ"));
    // The page must be made before the list is read, since FillSARZList works directly on SarzVST.
    AddLazyPage(SarzTS, [this] {
        MakeSarzPage();
        FillSARZList();
    });

    // "Уточнения" comes last.
    PageControl->tabBar()->moveTab(PageControl->indexOf(UtochnenieTS), PageControl->count() - 1);
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));
    NameEdit->installEventFilter(this);

    Options.Messages = TCardMessageSet::B;
    Options.HasAddress = true;
    Options.FocusName = false;
    // Both refusals are told; the save fails and the card keeps its input.
    Options.GoOnAfterRefusal = true;
    Options.ApplyOrder = {TCardData::Info, TCardData::Schema};
    Options.AccessKey = QStringLiteral("Dat_CTP_DopInfo");
}

TCTPForm::~TCTPForm() = default;

QString TCTPForm::ApplyTextOf(TCardData Data) const
{
    return Data == TCardData::Info ? QStringLiteral("Проблемы с записью данных по ЦТП (Доп. Инфо)")
                                   : QStringLiteral("Проблемы с записью данных по ЦТП (Схема)");
}

void TCTPForm::MakeDopInfoPage()
{
    auto *dop = static_cast<QFormLayout *>(DopInfoTS->layout());
    // Marks where this page's fields begin in Fields, so the loop at the end loads only those and
    // leaves input on the other pages alone. With 12 fields bound before, the eight bound here
    // take the indices 12 to 19.
    const qsizetype bound = Fields.size();
    dop->addRow(QStringLiteral("Материал стен"),
                CardListRow(DopInfoTS, MaterCBox, SpeedButton7, QStringLiteral("Редактирование списка материалов")));
    MaterCBox->setObjectName(QStringLiteral("MaterCBox"));
    auto *sizes = new QGroupBox(QStringLiteral("Размеры здания"), DopInfoTS);
    auto *sizesForm = new QFormLayout(sizes);
    auto *inputs = new QGroupBox(QStringLiteral(" Количество электрических вводов "), DopInfoTS);
    auto *inputsForm = new QFormLayout(inputs);
    const struct
    {
        QLineEdit **Edit;
        const char *Name, *Field, *Label;
        QGroupBox *Group;
        QFormLayout *Form;
        bool Digits;
    } rows[] = {
        {&DBEdit2, "DBEdit2", "Dlina", "Длина, м", sizes, sizesForm, false},
        {&DBEdit4, "DBEdit4", "Shirina", "Ширина, м", sizes, sizesForm, false},
        {&DBEdit7, "DBEdit7", "Visota", "Высота, м", sizes, sizesForm, false},
        {&DBEdit8, "DBEdit8", "KolE", "Всего", inputs, inputsForm, true},
        {&DBEdit9, "DBEdit9", "KolEwork", "из них в раб. состоянии", inputs, inputsForm, true},
    };
    // Each entry holds the address of a member pointer, so the loop both creates the edit and
    // stores it in the card. Digits selects the input filter and the field kind together; changing
    // only one would let typing and saving disagree.
    for (const auto &r : rows) {
        *r.Edit = new QLineEdit(r.Group);
        (*r.Edit)->setObjectName(QString::fromLatin1(r.Name));
        if (r.Digits)
            DigitsField(*r.Edit);
        else
            FloatField(*r.Edit);
        r.Form->addRow(QString::fromUtf8(r.Label), *r.Edit);
        Bind(*r.Edit, TCardData::Info, QString::fromLatin1(r.Field), r.Digits ? TCardFieldKind::Integer : TCardFieldKind::Float,
             QString::fromUtf8(r.Label));
    }
    dop->addRow(sizes);
    dop->addRow(inputs);
    PNasosCBox = new QComboBox(DopInfoTS);
    PNasosCBox->setObjectName(QStringLiteral("PNasosCBox"));
    NasosCBox = new QComboBox(DopInfoTS);
    NasosCBox->setObjectName(QStringLiteral("NasosCBox"));
    FillPumpList(PNasosCBox);
    FillPumpList(NasosCBox);
    dop->addRow(QStringLiteral("Пристроенная (встроенная) насосная"), PNasosCBox);
    dop->addRow(QStringLiteral("Наличие хозяйственных насосов в помещении тепломеханической части"), NasosCBox);
    Bind(PNasosCBox, TCardData::Info, QStringLiteral("PNasos"), TCardFieldKind::List, QStringLiteral("Пристроенная (встроенная) насосная"));
    Bind(NasosCBox, TCardData::Info, QStringLiteral("Nasos"), TCardFieldKind::List, QStringLiteral("Наличие хозяйственных насосов"));
    DBMemo1 = new QPlainTextEdit(DopInfoTS);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setMaximumHeight(80);
    dop->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    Bind(DBMemo1, TCardData::Info, QStringLiteral("Info"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    dop->addRow(SchemInRaschetCB);
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { SpeedButton7Click(); }); });
    // The focus goes through the page as if it had been made with the card.
    QWidget *before = DopInfoTS;
    // Each step links a control behind the previous one, starting from the page itself, so the
    // chain has to list the controls in the order they stand on the page.
    for (QWidget *w : std::initializer_list<QWidget *>{MaterCBox, SpeedButton7, DBEdit2, DBEdit4, DBEdit7, DBEdit8, DBEdit9, PNasosCBox, NasosCBox,
                                                       DBMemo1, SchemInRaschetCB}) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
    // After the load: the fields and the materials as the load left them, then the access.
    if (fKeptMater.Active()) {
        // The list is filled from the rows kept by FillMaterList, without another request. A
        // wanted id of 0 or less is passed as -1, meaning no stored material.
        FillIdList(MaterCBox, fKeptMater, QStringLiteral("Cap"), QStringLiteral("Не указано"), fKeptMaterWanted > 0 ? fKeptMaterWanted : -1);
        fKeptMater.Close();
        // Taken after the filling, so that opening the page doesn't by itself count as a changed
        // material in OwnWrites.
        LoadedMater = ChosenMater(MaterCBox);
    }
    if (fKeptInfo.Active()) {
        for (qsizetype i = bound; i < Fields.size(); ++i)
            CardFieldLoad(Fields[i], fKeptInfo.FindField(Fields[i].Field));
        fKeptInfo.Close();
    }
    // If the access step ran before these controls existed, its level is applied now; otherwise
    // ApplyAccessOwn will do it.
    if (fAccessApplied)
        ApplyDopInfoAccess();

}

void TCTPForm::MakeSarzPage()
{
    auto *sarz = static_cast<QVBoxLayout *>(SarzTS->layout());
    auto *panel = new QHBoxLayout;
    const auto sarzButton = [&](const char *Caption, const char *Name, const char *Hint) {
        auto *b = new QPushButton(QString::fromUtf8(Caption), SarzTS);
        b->setObjectName(QString::fromLatin1(Name));
        b->setToolTip(QString::fromUtf8(Hint));
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    AddSARZBtn = sarzButton("Добавить", "AddSARZBtn", "Добавить новую запись");
    EditSARZBtn = sarzButton("Редактировать", "EditSARZBtn", "Редактировать текущую запись");
    DelSARZBtn = sarzButton("Удаление", "DelSARZBtn", "Удалить текущую запись");
    panel->addStretch();
    sarz->addLayout(panel);
    SarzVST = new TTreeGrid(SarzTS);
    SarzVST->setObjectName(QStringLiteral("SarzVST"));
    SarzVST->SetColumns({{QStringLiteral("Наименование"), 168},
                         {QStringLiteral("Кол-во"), 65, TGridColumnType::Integer, Qt::AlignRight | Qt::AlignVCenter},
                         {QStringLiteral("Место установки"), 75},
                         {QStringLiteral("Примечание"), 100}});
    SarzVST->SetSelectionColor(QColor(159, 255, 215));
    // Node->Id is an index into SarzRows, not the server's id. The range check returns an empty
    // text for a missing node or an index the rows don't hold.
    SarzVST->OnGetText = [this](TTreeNode *Node, int Column) -> QString {
        const int i = Node ? Node->Id : -1;
        if (i < 0 || i >= SarzRows.size())
            return QString();
        const TSARZNode &n = SarzRows[i];
        switch (Column) {
        case 0: return n.Cap;
        case 1: return QString::number(n.Count);
        // Only 0 is the inlet; any other stored value is shown as the outlet, and EditSARZBtnClick
        // presets its place list by the same rule.
        case 2: return n.Place == 0 ? QStringLiteral("Вход") : QStringLiteral("Выход");
        default: return n.Prim;
        }
    };
    SarzVST->OnGetHint = [this](TTreeNode *Node, int Column) { return SarzVST->Text(Node, Column); };
    sarz->addWidget(SarzVST, 1);
    connect(AddSARZBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { AddSARZBtnClick(); }); });
    connect(EditSARZBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditSARZBtnClick(); }); });
    connect(DelSARZBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DelSARZBtnClick(); }); });
    // The page may be made after the access step, so the buttons take the level it left in DopAcc.
    for (QPushButton *b : {AddSARZBtn, EditSARZBtn, DelSARZBtn})
        b->setEnabled(DopAcc >= 2);
}

int TCTPForm::OtopSystem() const
{
    return Scheme->OtopSystem();
}

int TCTPForm::GVSSystem() const
{
    return Scheme->GVSSystem();
}

void TCTPForm::FormShow()
{
    TElemCardForm::FormShow();
    UpdateLoads();
}

namespace {
// LoadOwn's wall materials and, at a first load, the systems scheme's list of the installed
// systems.
void SubstationReadsAhead(QVector<TAheadRead> &Reads, const TCardIds &Ids, bool FirstLoad)
{
    // Names the same request that FillMaterList makes, with the same arguments; the two have to be
    // changed together.
    Reads << TAheadRead{QStringLiteral("Mater"), {0, 1}, {&DM->cdsDop}};
    if (FirstLoad)
        Reads << TAheadRead{QStringLiteral("GetPotrSystems"), {Ids.Id, Ids.IdObject}, {&DM->cdsDop}};
}
} // namespace

void TCTPForm::SendReadsAhead(const TCardIds &Ids)
{
    // The options the constructor sets leave the common reads as they are by default.
    SendOpeningReads(Ids, TCardOptions{}, [&](QVector<TAheadRead> &Reads) { SubstationReadsAhead(Reads, Ids, true); });
}

void TCTPForm::OpeningReadsAhead(QVector<TAheadRead> &Reads)
{
    // Tag 2 marks the first load, the only one at which LoadOwn reads the systems, so a repeated
    // load asks for no systems ahead.
    SubstationReadsAhead(Reads, Ids(), Tag == 2);
}

bool TCTPForm::AddressReadsAhead(QVector<TAheadRead> &Reads, int IdAddress)
{
    // An id below 1 means no address is set, so there is nothing of a building to ask for.
    if (IdAddress >= 1)
        fPages->ReadsAhead(Reads, IdAddress);
    return true;
}

void TCTPForm::ShownReadsAhead(QVector<TAheadRead> &Reads)
{
    // The loads summary (FormShow).
    Reads << TAheadRead{QStringLiteral("CTPDat"), {0, 0, fId, 3, QString(), 0}, {&DM->cdsDop}};
}

void TCTPForm::LoadOwn()
{
    // A missing field and a null both become 0, which FillMaterList turns into "no material" (-1).
    const TField *mater = DM->cdsPotrInfo.FindField(u"Material");
    FillMaterList(mater && !mater->IsNull() ? mater->AsInteger() : 0);
    // With the page made, the freshly loaded choice becomes the reference for OwnWrites. Otherwise
    // the current Info record is copied for MakeDopInfoPage, because the page's fields don't exist
    // yet.
    if (MaterCBox)
        LoadedMater = ChosenMater(MaterCBox);
    else
        KeepRecords(DM->cdsPotrInfo, false, fKeptInfo);
    Networks->SetElement(fId, IdKontur);
    // Only the first load sets up the scheme, and in this order: the element and network base
    // first, then the lists, then the installed systems chosen in them. Later loads leave the
    // scheme as it stands.
    if (Tag == 2) {
        Scheme->SetElement(fId, IdObject, IdKontur, ObjType, IdNetwork, NetBase);
        Scheme->FillLists();
        Scheme->LoadSystems();
    }
    Networks->FillNetworks();
    // A list made before the load (all pages made) is read again.
    if (SarzVST)
        FillSARZList();
    SchemInRaschet->Load(fId, IdObject, IdNetwork);
}

void TCTPForm::UpdateLoads()
{
    Summary->Update(fId);
}

void TCTPForm::AddressChanged()
{
    // The pages get the new address before Editable is asked, so that the tab's state is set after
    // the change and not before it.
    fPages->SetIdAddress(IdAddress(), IdKontur);
    // The building page takes changes only at level 2 outside a variant.
    PageControl->setTabEnabled(PageControl->indexOf(fPages->BuildTS), fPages->Editable());
}

bool TCTPForm::CheckOwn()
{
    return fPages->PrepareSave();
}

void TCTPForm::OwnWrites(QVector<TCardWrite> &Writes)
{
    // The material is written only when the user chose another one (never on a page not made).
    if (!MaterCBox)
        return;
    // A stored material of 5 left at 5 adds no write; choosing 8 adds one write of 8 to the Info
    // record.
    const QVariant mater = ChosenMater(MaterCBox);
    if (mater != LoadedMater)
        Writes.append({TCardData::Info, QStringLiteral("Material"), mater});
}

void TCTPForm::SaveOwn()
{
    // The saved choice becomes the new reference, so saving again without a change doesn't write
    // the material a second time.
    if (MaterCBox)
        LoadedMater = ChosenMater(MaterCBox);
}

bool TCTPForm::SaveLinked()
{
    // The order matters: if the building's data are not saved, the calculation switch is not tried
    // and the step reports failure.
    return fPages->SaveBuildingInfo() && SchemInRaschet->Save(fId, IdObject, IdNetwork);
}

void TCTPForm::FillMaterList(int Wanted)
{
    // Both cases read the same rows: they go straight into the list if it exists, or into
    // fKeptMater together with the wanted id if the page is still to be made. The shared dataset
    // is closed either way.
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("Mater"), {0, 1}, {&dop});
    TCloseOnExit closing{dop};
    if (!MaterCBox) {
        // The page made later fills its list from these rows.
        KeepRecords(dop, true, fKeptMater);
        fKeptMaterWanted = Wanted;
        return;
    }
    FillIdList(MaterCBox, dop, QStringLiteral("Cap"), QStringLiteral("Не указано"), Wanted > 0 ? Wanted : -1);
}

void TCTPForm::SpeedButton7Click()
{
    // The chosen material stays chosen by its id, wherever the book put it.
    const int keep = MaterCBox->currentIndex() >= 0 ? MaterCBox->currentData().toInt() : -1;
    ShowRefBook(QStringLiteral("TMatForm"), this);
    // The book may have changed the materials, so the list is read again. LoadedMater is left
    // alone, and a new choice is still recognised as a change when the card is saved.
    FillMaterList(keep);
}

void TCTPForm::ElemSchemBtnClick()
{
    if (Element)
        Element->OpenSchem();
}

void TCTPForm::ApplyAccessOwn()
{
    // Name and dates follow the first level, most other fields the second, which is kept in DopAcc
    // for pages made later.
    const int cap = GetAccType(QStringLiteral("Dat_CTP_Cap"), IdKontur);
    DopAcc = GetAccType(QStringLiteral("Dat_CTP_DopInfo"), IdKontur);
    SetAccess({NameEdit, DateBEdit, DateEEdit}, cap);
    // The address needs level 2 in both rights: with cap 2 and DopAcc 1 the result is 0, not the
    // lower of the two levels.
    SetAccess({AddressEdit, AddressBtn, DelAddressSB}, cap < 2 || DopAcc < 2 ? 0 : 2);
    SetAccess({DBEdit3, NullGeoCB}, DopAcc);
    // Tells MakeDopInfoPage that DopAcc already holds a level it must apply to its new controls.
    fAccessApplied = true;
    if (MaterCBox)
        ApplyDopInfoAccess();
    Networks->setEnabled(DopAcc >= 2);
    SchemInRaschetCB->setEnabled(DopAcc >= 2);
    // These pointers are null until the SARZ page is made; MakeSarzPage then sets the buttons from
    // DopAcc itself.
    for (QPushButton *b : {AddSARZBtn, EditSARZBtn, DelSARZBtn})
        if (b)
            b->setEnabled(DopAcc >= 2);
    // The scheme gets a function and not a fixed level, so it can ask for rights under its own
    // keys while the card supplies IdKontur.
    Scheme->ApplyAccess(GetAccType(QStringLiteral("Dat_Potr_Systems"), IdKontur), [this](const QString &Key) { return GetAccType(Key, IdKontur); });
    PageControl->setTabEnabled(PageControl->indexOf(fPages->BuildTS), fPages->Editable());
}

void TCTPForm::ApplyDopInfoAccess()
{
    SetAccess({DBEdit2, DBEdit4, DBEdit7, DBEdit8, DBEdit9, DBMemo1, PNasosCBox, NasosCBox, MaterCBox}, DopAcc);
    SpeedButton7->setEnabled(DopAcc >= 2);
}

bool TCTPForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // "_" is refused in the name as it is typed.
    if (Watched == NameEdit && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->text() == QStringLiteral("_")) {
        ShowMessage(QStringLiteral("Данный символ не допустим в использовании!"));
        // Returning true swallows the key press, so the character never reaches the edit.
        return true;
    }
    return TElemCardForm::eventFilter(Watched, Event);
}

const TSARZNode *TCTPForm::FocusedSarz() const
{
    TTreeNode *n = SarzVST->FocusedNode();
    // The pointer leads into SarzRows and stays good only until FillSARZList clears them; a caller
    // that needs the row for longer has to copy it.
    return n && n->Id >= 0 && n->Id < SarzRows.size() ? &SarzRows[n->Id] : nullptr;
}

TAheadRead TCTPForm::SARZListRead() const
{
    return {QStringLiteral("SARZ"), {0, fId, IdObject, 0, QString(), 0, 0, QString(), 0, 11}, {&DM->cdsSpisok}};
}

void TCTPForm::FillSARZList()
{
    SarzVST->BeginUpdate();
    SarzVST->Clear();
    SarzRows.clear();
    // Ends the grid's update on every way out, including an error from the server call below.
    struct TEndUpdate
    {
        TTreeGrid *Grid;
        ~TEndUpdate() { Grid->EndUpdate(); }
    } ending{SarzVST};
    TClientDataSet &s = DM->cdsSpisok;
    s.Close();
    const TAheadRead read = SARZListRead();
    DM->AppServerThenOpen(read.Method, {read.Args.begin(), read.Args.end()}, read.Open);
    TCloseOnExit closing{s};
    for (s.First(); !s.Eof(); s.Next()) {
        SarzRows.append({s.FieldByName("Id").AsInteger(), s.FieldByName("IdSARZ").AsInteger(), s.FieldByName("Caption").AsString(),
                         s.FieldByName("Kol").AsInteger(), s.FieldByName("Mesto").AsInteger(), s.FieldByName("Prim").AsString()});
        // The node's id is the row's index: after the first append the size is 1 and the node gets
        // 0. FocusedSarz and OnGetText look rows up by it, so nodes and SarzRows must grow in
        // step.
        SarzVST->AddChild(nullptr, int(SarzRows.size()) - 1);
    }
    // No row is focused after a reading, so editing and deleting do nothing until the user picks
    // one.
    SarzVST->SetFocusedNode(nullptr);
}

void TCTPForm::SarzCall(const QVector<TServerArg> &Args)
{
    // An error is shown and goes no further, and the list is then read again in both cases, so the
    // grid shows what the server holds and not what was attempted.
    try {
        DM->cdsSpisok.Close();
        DM->AppServer(QStringLiteral("SARZ"), Args);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    FillSARZList();
}

void TCTPForm::AddSARZBtnClick()
{
    TEditCTPSARZForm dialog(this);
    dialog.FillSARZ();
    if (dialog.exec() != 6)
        return;
    // VarRef passes a variable by reference, so local copies are handed over and fId and IdObject
    // can't be changed by the call.
    int id = fId, object = IdObject;
    // For mode 30 the first argument is the chosen type and the second the substation; mode 20
    // below puts the row's id first and the type second.
    SarzCall(QVector<TServerArg>{dialog.IdSARZ(), VarRef(id), VarRef(object), dialog.PlaceCB->currentIndex(), QString(), 0, 0, dialog.PrimMemo->toPlainText(),
              dialog.Count(), 30});
}

void TCTPForm::EditSARZBtnClick()
{
    const TSARZNode *node = FocusedSarz();
    if (!node)
        return;
    // A copy, not the pointer, is kept while the dialog is open, because the pointer leads into
    // SarzRows and is lost when the list is read again.
    const TSARZNode row = *node;
    TEditCTPSARZForm dialog(this);
    dialog.FillSARZ();
    dialog.SetSARZ(row.IdSARZ);
    dialog.KolEdit->setText(QString::number(row.Count));
    dialog.PrimMemo->setPlainText(row.Prim);
    dialog.PlaceCB->setCurrentIndex(row.Place == 0 ? 0 : 1);
    if (dialog.exec() != 6)
        return;
    int id = row.Id, object = IdObject;
    SarzCall(QVector<TServerArg>{VarRef(id), dialog.IdSARZ(), VarRef(object), dialog.PlaceCB->currentIndex(), QString(), 0, 0, dialog.PrimMemo->toPlainText(),
              dialog.Count(), 20});
}

void TCTPForm::DelSARZBtnClick()
{
    const TSARZNode *node = FocusedSarz();
    if (!node || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    // Mode 40 uses the row's own id, not the type's; besides it only the object's id is filled in,
    // the other arguments stay empty or 0.
    int id = node->Id, object = IdObject;
    SarzCall(QVector<TServerArg>{VarRef(id), 0, VarRef(object), 0, QString(), 0, 0, QString(), 0, 40});
}

void TCTPForm::PrintBtnClick()
{
    RunShowingErrors([&] {
        // Report returns null after showing its own message when the networks can't be read; then
        // there is no preview.
        if (auto report = Report())
            report->Preview();
    });
}

void InstallCTPCard()
{
    // One maker serves both the window registry and the object type table, and the early reads are
    // registered for both, so the card opens alike by either way.
    const auto make = [](QWidget *Owner) -> TVLPassport * { return new TCTPForm(Owner); };
    RegisterCardWindow(QStringLiteral("TCTPForm"), make, &TCTPForm::SendReadsAhead);
    ObjTypes()[obCTP].PassportClass = make;
    RegisterPassportReadsAhead(obCTP, &TCTPForm::SendReadsAhead);
}

QStringList TCTPForm::FillSystemBands(QMap<QString, QString> &Texts)
{
    // The installed systems are taken from the scheme's controls as they stand now, so the
    // printout follows the current selection.
    const TSystemBandsOf of{fId, IdObject, IdKontur, OtopSystem(), GVSSystem(), Scheme->VentNVCB->isChecked(), Scheme->VentVVCB->isChecked()};
    QStringList shown;
    for (int kind : InstalledSystemKinds(of)) {
        // The name goes into the result even if the band has no texts, because Report removes the
        // bands not listed here. The texts are merged into one map, where a key repeated by a
        // later system replaces the earlier value.
        shown << SystemBandName(kind);
        const QMap<QString, QString> t = SystemBandTexts(of, kind);
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            Texts[it.key()] = it.value();
    }
    return shown;
}

std::unique_ptr<TReportShablon> TCTPForm::Report()
{
    // The fed networks first: without them nothing is printed.
    QList<QStringList> nets;
    try {
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        int id = fId;
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {VarRef(id), 0, 0, 5});
        dop.Open();
        TCloseOnExit closing{dop};
        // A value counts only while its flag is set: a stored NaporP of 45 with UseNaporP off is
        // printed as "Нет". MaxRashod has no such flag and is printed as it is.
        const auto used = [&dop](const char *Use, const char *Value) {
            return dop.FieldByName(QLatin1String(Use)).AsBoolean() ? dop.FieldByName(QLatin1String(Value)).AsString() : QStringLiteral("Нет");
        };
        for (dop.First(); !dop.Eof(); dop.Next())
            nets << QStringList{dop.FieldByName("CapNetwork").AsString(),
                                dop.FieldByName("Tvod_p").AsString() + QStringLiteral("/") + dop.FieldByName("Tvod_o").AsString(),
                                used("UseNaporP", "NaporP"),
                                used("UseNaporO", "NaporO"),
                                used("UseFixRashod", "FixRashod"),
                                dop.FieldByName("MaxRashod").AsString()};
    } catch (const ETextError &e) {
        qWarning("the networks of a substation's printout are not read: %s", qPrintable(e.Text()));
        DM->cdsDop.Close();
        ShowMessage(QStringLiteral("Не удалось получить данные по напорным характеристикам!"));
        return nullptr;
    }
    // The edits and lists of "Доп. свед." are read below and don't exist until the page is made,
    // so printing makes it even if the user never opened it.
    MakePage(DopInfoTS);
    QMap<QString, QString> t;
    t[QStringLiteral("NameMemo")] = NameEdit->text();
    t[QStringLiteral("Address")] = AddressEdit->text();
    t[QStringLiteral("Geo")] = DBEdit3->text();
    t[QStringLiteral("Year")] = Pages()->YearEdit->text();
    t[QStringLiteral("Dlina")] = DBEdit2->text();
    t[QStringLiteral("Shirina")] = DBEdit4->text();
    t[QStringLiteral("Visota")] = DBEdit7->text();
    t[QStringLiteral("Material")] = MaterCBox->currentText();
    t[QStringLiteral("Prin")] = Pages()->PrinCBox->currentText();
    t[QStringLiteral("ElVvodNum")] = DBEdit8->text();
    t[QStringLiteral("ElVvodInWork")] = DBEdit9->text();
    t[QStringLiteral("Nasos")] = PNasosCBox->currentText();
    t[QStringLiteral("HozNasos")] = NasosCBox->currentText();
    t[QStringLiteral("NagrsCap")] = Summary->title();
    t[QStringLiteral("OtopNagr")] = OtopNagrEdit->text();
    t[QStringLiteral("GVSNagr")] = GVSNagrEdit->text();
    t[QStringLiteral("VentNagr")] = VentNagrEdit->text();
    t[QStringLiteral("SumNagr")] = SumNagrEdit->text();
    t[QStringLiteral("DopInfo")] = DBMemo1->toPlainText();
    // The installed systems' bands filled from their rows; the others and, without networks,
    // the networks table go, so that the systems follow the networks or the main data.
    const QStringList shown = FillSystemBands(t);
    auto rs = CardReport(QStringLiteral("TCTPForm"), windowTitle(), t,
                         {{QStringLiteral("Сети"), ReportTableFeed({QStringLiteral("KomNet"), QStringLiteral("Rezhim"), QStringLiteral("NaporP"),
                                                                    QStringLiteral("NaporO"), QStringLiteral("FRashod"), QStringLiteral("MRashod")},
                                                                   nets)},
                          {QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
    // Bands are collected by caption first and removed in one pass, since erasing during the
    // search would shift the list being walked.
    QStringList gone;
    for (const QString &band : SystemBandNames())
        if (!shown.contains(band))
            gone << band;
    if (nets.isEmpty())
        gone << QStringLiteral("Header1") << QStringLiteral("MasterData2");
    rs->bands.erase(std::remove_if(rs->bands.begin(), rs->bands.end(), [&gone](const auto &b) { return gone.contains(b->GetCaption()); }),
                    rs->bands.end());
    // The positions are worked out after the removal, so that the remaining bands close up over
    // the gaps.
    rs->UpdateBandsPositions();
    return rs;
}
