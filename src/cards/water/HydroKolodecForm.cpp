/*
 * Builds the water well's passport card and keeps two kinds of data apart. Fields bound in the
 * constructor belong to the card's Schema or Info data and are checked by CheckOwn, while the
 * valve page acts at once: its buttons open a valve's own card or call the server, then reload the
 * list. Such an action leaves a mark in NeedUpdateZads, which LoadOwn clears and RefreshOwn turns
 * into an update of the schema's valves. The kind chosen in TypeCBox steers the head and flow
 * panel and the subtype of the drawn well. The last function registers the water equipment cards.
 */
#include "cards/water/HydroKolodecForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "print/report/VLReportShablon.h"
#include "cards/water/RegulHydroDat.h"
#include "cards/water/TKHydroZadDat.h"
#include "cards/water/ZadHydroDat.h"
#include "model/FixedObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/PipeZad.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "schemcore/ObjTypeParams.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Read in two places: handed to the base card through Options and asked again in ApplyAccessOwn,
// so both follow one right.
const QString kWellMainKey = QStringLiteral("Dat_HydroKolodec_Main");

// The rows of a book's server list (Method (0, 1)) after "Не указано" (id 0), nothing chosen.
void FillWellBookList(QComboBox *Box, const QString &Method)
{
    // The dataset belongs to DM and is shared, so it is closed first to drop an earlier reader's
    // rows; the request stands between Close and Open so that Open comes after the list has been
    // asked for.
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(Method, {0, 1});
    ds.Open();
    TCloseOnExit closer{ds};
    FillIdList(Box, ds, QStringLiteral("Cap"), QStringLiteral("Не указано"), -1);
}

} // namespace

THydroKolodecForm::THydroKolodecForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("THydroKolodecForm"));
    // The same kind gets this card as its PassportClass in InstallWaterEquipCards; change the two
    // together.
    ObjType = obPozhGidr;
    setWindowTitle(QStringLiteral("Паспорт: Водопроводный колодец"));
    resize(540, 640);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Общие данные"));
    Options.Messages = TCardMessageSet::A;
    Options.InfoAppliedFirst = true;
    Options.ApplyInfoText = QStringLiteral("Проблемы с записью данных!");
    Options.ApplySchemaText = QStringLiteral("Проблемы с записью данных (Схема)");
    // Each refusal is told; the save goes on and then fails.
    Options.GoOnAfterRefusal = true;
    Options.HasAddress = true;
    Options.AccessKey = kWellMainKey;

    auto number = [this](const char *Name) {
        auto *e = new QLineEdit(MainPage);
        e->setObjectName(QString::fromLatin1(Name));
        FloatField(e);
        return e;
    };
    TypeCBox = new QComboBox(MainPage);
    TypeCBox->setObjectName(QStringLiteral("TypeCBox"));
    // The position in this list is also the stored id: "С пож. гидрантом" is item 2 with data 2.
    // RashodShown and SetSubType take the position, so a new kind goes at the end; one put in the
    // middle would shift the meaning of stored wells.
    const QStringList kinds{QStringLiteral("не указан"), QStringLiteral("Колодец"), QStringLiteral("С пож. гидрантом"),
                            QStringLiteral("Водопроводная колонка")};
    for (int i = 0; i < kinds.size(); ++i)
        TypeCBox->addItem(kinds[i], i);
    // Start value until data is loaded: a plain well, which CheckOwn accepts. Position 0 would be
    // refused.
    TypeCBox->setCurrentIndex(1);
    MainLayout->addRow(QStringLiteral("Тип"), TypeCBox);
    // The two edits below are created on MainPage, but adding them to this panel's layout moves
    // them under the panel. Hiding RashodPanel therefore hides both edits and their captions in
    // one call.
    RashodPanel = new QWidget(MainPage);
    RashodPanel->setObjectName(QStringLiteral("RashodPanel"));
    auto *rp = new QFormLayout(RashodPanel);
    rp->setContentsMargins(0, 0, 0, 0);
    DBEdit4 = number("DBEdit4");
    DBEdit6 = number("DBEdit6");
    rp->addRow(QStringLiteral("Минимальный напор, м"), DBEdit4);
    rp->addRow(QStringLiteral("Расчетный расход, т/ч"), DBEdit6);
    MainLayout->addRow(RashodPanel);
    // CardListRow creates the box and the button and sets both pointers. PrinCBox and PrinBtn hold
    // nothing usable before this call, which is why their names and connections come later; the
    // same goes for MatCBox and MaterBtn.
    MainLayout->addRow(QStringLiteral("Принадлежность"), CardListRow(MainPage, PrinCBox, PrinBtn, QStringLiteral("Редактирование списка")));
    MainLayout->addRow(QStringLiteral("Материал"),
                       CardListRow(MainPage, MatCBox, MaterBtn, QStringLiteral("Редактирование списка материалов")));
    PrinCBox->setObjectName(QStringLiteral("PrinCBox"));
    MatCBox->setObjectName(QStringLiteral("MatCBox"));
    auto *marks = new QGroupBox(QStringLiteral("Высотные отметки, м"), MainPage);
    auto *mf = new QFormLayout(marks);
    DBEdit2 = number("DBEdit2");
    DBEdit3 = number("DBEdit3");
    mf->addRow(QStringLiteral("верх крышки"), DBEdit2);
    mf->addRow(QStringLiteral("верх трубы"), DBEdit3);
    MainLayout->addRow(marks);
    SostCBox = new QComboBox(MainPage);
    SostCBox->setObjectName(QStringLiteral("SostCBox"));
    SostCBox->addItem(QStringLiteral("включен"), 0);
    SostCBox->addItem(QStringLiteral("отключен"), 1);
    MainLayout->addRow(QStringLiteral("Состояние"), SostCBox);
    DBEdit11 = number("DBEdit11");
    MainLayout->addRow(QStringLiteral("Геодезия, м"), DBEdit11);
    DBEdit16 = new QLineEdit(MainPage);
    DBEdit16->setObjectName(QStringLiteral("DBEdit16"));
    CardDateEdit(DBEdit16);
    MainLayout->addRow(QStringLiteral("Дата ввода"), DBEdit16);
    DBMemo3 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo3);

    // Only the kind and the geodetic height belong to the Schema data, the other fields to Info.
    // Column names are plain text, so the compiler will not catch a misspelt one.
    Bind(TypeCBox, TCardData::Schema, QStringLiteral("Vid"), TCardFieldKind::List, QStringLiteral("Тип"));
    Bind(DBEdit11, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(DBEdit4, TCardData::Info, QStringLiteral("MinNapor"), TCardFieldKind::Float, QStringLiteral("Минимальный напор, м"));
    Bind(DBEdit6, TCardData::Info, QStringLiteral("Rashod"), TCardFieldKind::Float, QStringLiteral("Расчетный расход, т/ч"));
    Bind(PrinCBox, TCardData::Info, QStringLiteral("Prin"), TCardFieldKind::List, QStringLiteral("Принадлежность"));
    Bind(MatCBox, TCardData::Info, QStringLiteral("Material"), TCardFieldKind::List, QStringLiteral("Материал"));
    Bind(DBEdit2, TCardData::Info, QStringLiteral("VerhKrishki"), TCardFieldKind::Float, QStringLiteral("верх крышки"));
    Bind(DBEdit3, TCardData::Info, QStringLiteral("VerhTrubi"), TCardFieldKind::Float, QStringLiteral("верх трубы"));
    Bind(SostCBox, TCardData::Info, QStringLiteral("Mode"), TCardFieldKind::List, QStringLiteral("Состояние"));
    Bind(DBEdit16, TCardData::Info, QStringLiteral("DataVvoda"), TCardFieldKind::Date, QStringLiteral("Дата ввода"));
    Bind(DBMemo3, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex. A kind set
    // by loading does not get here, so LoadOwn calls TypeCBoxClick itself.
    connect(TypeCBox, &QComboBox::activated, this, [this] { TypeCBoxClick(); });
    connect(PrinBtn, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    connect(MaterBtn, &QToolButton::clicked, this, [this] { MaterBtnClick(); });

    ZaporTS = new QWidget(PageControl);
    ZaporTS->setObjectName(QStringLiteral("ZaporTS"));
    auto *v = new QVBoxLayout(ZaporTS);
    ArmatVST = new TTreeGrid(ZaporTS);
    ArmatVST->setObjectName(QStringLiteral("ArmatVST"));
    // The order of the columns is a contract: ArmatText, ArmatColor and ArmatSortValue all receive
    // the bare index, 0 for direction, 1 for diameter, 2 for state. Moving a column here means
    // changing all three.
    ArmatVST->SetColumns({{QStringLiteral("Направление"), 200, TGridColumnType::Text},
                          {QStringLiteral("Диаметр, мм"), 80, TGridColumnType::Integer, Qt::AlignRight | Qt::AlignVCenter},
                          {QStringLiteral("Состояние"), 80, TGridColumnType::Float, Qt::AlignRight | Qt::AlignVCenter}});
    ArmatVST->FirstSortOrder = Qt::DescendingOrder;
    ArmatVST->OnGetText = [](TTreeNode *N, int Column) { return TTkDatForm::ArmatText(*N->DataAs<TArmatNode>(), Column); };
    ArmatVST->OnGetCellStyle = [this](TTreeNode *N, int Column, TTreeCellStyle &Style) {
        const int c = TTkDatForm::ArmatColor(*N->DataAs<TArmatNode>(), Column);
        // The colour number holds red in its lowest byte and blue in the third, the reverse of
        // Qt's usual 0xRRGGBB. For example 0x0000FF splits into 255, 0, 0 and is drawn red; passed
        // to QColor unsplit it would come out blue.
        Style.TextColor = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        Style.Underline = N == ArmatVST->FocusedNode();
    };
    ArmatVST->OnFocusChanged = [this](TTreeNode *N) { ArmatVSTFocusChanged(N); };
    v->addWidget(ArmatVST, 1);
    auto *buttons = new QHBoxLayout;
    NewZBtn = new QPushButton(QStringLiteral("Добавить"), ZaporTS);
    NewZBtn->setToolTip(QStringLiteral("Добавить новую запись по арматуре"));
    EditZBtn = new QPushButton(QStringLiteral("Редактировать"), ZaporTS);
    EditZBtn->setToolTip(QStringLiteral("Редактировать текущую запись по арматуре"));
    DelZBtn = new QPushButton(QStringLiteral("Удалить"), ZaporTS);
    DelZBtn->setToolTip(QStringLiteral("Удалить текущую запись по арматуре"));
    for (QPushButton *b : {NewZBtn, EditZBtn, DelZBtn}) {
        // In a Qt dialog push buttons are auto-default, so Enter pressed in another field could
        // fire one of them, deletion included.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(NewZBtn, &QPushButton::clicked, this, [this] { NewZBtnClick(); });
    connect(EditZBtn, &QPushButton::clicked, this, [this] { EditZBtnClick(); });
    connect(DelZBtn, &QPushButton::clicked, this, [this] { DelZBtnClick(); });
    // The place is found from MainPage, so the page stands right after it whatever other pages the
    // base card has.
    PageControl->insertTab(PageControl->indexOf(MainPage) + 1, ZaporTS, QStringLiteral("Запорная арматура"));
}

// The lists are filled before the base step, so that a stored owner or material id finds its row
// when the boxes are given their values.
void THydroKolodecForm::FormShow()
{
    FillWellBookList(PrinCBox, QStringLiteral("Organiz"));
    FillWellBookList(MatCBox, QStringLiteral("Mater"));
    TElemCardForm::FormShow();
}

bool THydroKolodecForm::RashodShown(int TypeIndex)
{
    return TypeIndex == 2 || TypeIndex == 3;
}

// Hiding does not clear: after a switch from kind 2 to kind 1 the head and flow keep their text in
// the hidden edits and show it again if the user switches back.
void THydroKolodecForm::TypeCBoxClick()
{
    RashodPanel->setVisible(RashodShown(TypeCBox->currentIndex()));
}

// Relies on TypeCBox already holding the loaded kind. The mark is cleared because valves just read
// from the server leave the schema nothing to catch up with.
void THydroKolodecForm::LoadOwn()
{
    NeedUpdateZads = false;
    TypeCBoxClick();
    LoadArmat();
}

// Refuses both position 0 ("не указан") and -1 (no item chosen). The user may be on the valve
// page, so MainPage is brought forward first; otherwise the focus would go to a box nobody sees.
bool THydroKolodecForm::CheckOwn()
{
    if (TypeCBox->currentIndex() > 0)
        return true;
    ShowMessage(QStringLiteral("Не указан тип!!"));
    PageControl->setCurrentWidget(MainPage);
    TypeCBox->setFocus();
    return false;
}

void THydroKolodecForm::RefreshOwn()
{
    // The cast gives null for a missing element as well as for one of another class, so both cases
    // are passed over.
    if (auto *well = dynamic_cast<TFixedObject *>(Element))
        well->SetSubType(TypeCBox->currentIndex());
    // The valves are reread by the well's id only if the valve page was used. ObjectsManadger may
    // be null, and then there is no schema to refresh.
    if (NeedUpdateZads && ObjectsManadger)
        ObjectsManadger->UpdateZadsByTK(fId);
}

void THydroKolodecForm::PrinBtnClick()
{
    EditRefBookList(QStringLiteral("TPrinForm"), this, PrinCBox, QStringLiteral("Не указано"));
}

void THydroKolodecForm::MaterBtnClick()
{
    EditRefBookList(QStringLiteral("TMatForm"), this, MatCBox, QStringLiteral("Не указано"));
}

QVariant THydroKolodecForm::ArmatSortValue(const TArmatNode &Row, int Column)
{
    switch (Column) {
    case 0: return Row.Napr;
    case 1: return Row.DiamP;
    default: return -Row.StepP;
    }
}

void THydroKolodecForm::LoadArmat()
{
    // The network is the one active on the schema; without a schema manager the card's own
    // IdNetwork serves instead.
    TTkDatForm::ShowArmat(ArmatVST, fArmat, fId, ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : IdNetwork, IdObject, 3, ArmatSortValue);
    UpdateArmatButtons();
}

// Null when no row has the focus, so callers test it. Do not keep the pointer across LoadArmat,
// which refills the list.
const TArmatNode *THydroKolodecForm::FocusedArmat() const
{
    TTreeNode *n = ArmatVST->FocusedNode();
    return n ? n->DataAs<TArmatNode>() : nullptr;
}

void THydroKolodecForm::UpdateArmatButtons()
{
    TTkDatForm::EnableArmatButtons(FocusedArmat(), fArmatLevel >= 2, NewZBtn, EditZBtn, DelZBtn);
}

// The buttons depend on the row's valve, so they are set anew. The repaint is needed because
// OnGetCellStyle underlines the focused row, and the pipe of that row is then selected.
void THydroKolodecForm::ArmatVSTFocusChanged(TTreeNode *Node)
{
    UpdateArmatButtons();
    ArmatVST->InvalidateNode();
    TTkDatForm::SelectArmatPipe(Node, obHVSTruba);
}

void THydroKolodecForm::NewZBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    // A row with Id 0 is a pipe end without a valve. With IdUch 15 the card is opened as
    // GetPassport(0, 15, fId, 2); a row with Id 7 is left to EditZBtnClick.
    if (r && r->Id == 0) {
        TPipeZad::GetPassport(0, r->IdUch, fId, 2);
        LoadArmat();
    }
    NeedUpdateZads = true;
}

void THydroKolodecForm::EditZBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    if (r && r->Id > 0) {
        TPipeZad::GetPassport(r->Id, r->IdUch, fId, 2);
        LoadArmat();
    }
    NeedUpdateZads = true;
}

void THydroKolodecForm::DelZBtnClick()
{
    const TArmatNode *r = FocusedArmat();
    // The tests run left to right, so the question is asked only for a row that has a valve. A
    // "no" leaves before the server call, with no reload and no mark.
    if (!r || r->Id <= 0 || !ShowRequest(QStringLiteral("Продолжить удаление запорной арматуры?")))
        return;
    // VarRef needs variables, so copies are passed: a value written back by the call cannot change
    // fId, IdObject or the row.
    int tk = fId, id = r->Id, object = IdObject;
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(id), VarRef(object), 5});
    LoadArmat();
    NeedUpdateZads = true;
}

void THydroKolodecForm::ApplyAccessOwn()
{
    const int main = GetAccType(kWellMainKey, IdKontur);
    SetAccess({NameEdit, DBEdit16, DBEdit11, DBEdit2, DBEdit3, DBEdit4, DBEdit6, DBMemo3, TypeCBox, PrinCBox, MatCBox, SostCBox, PrinBtn,
               MaterBtn},
              main);
    // The address controls are touched only at level 0; at higher levels they stay as the base
    // card set them.
    if (main == 0)
        SetAccess({AddressEdit, AddressBtn, DelAddressSB}, 0);
    // The valve page has a key of its own. Level 0 hides the tab, 1 shows the list with changes
    // barred, 2 also allows them. The level must be stored before UpdateArmatButtons, which reads
    // it.
    const int armat = GetAccType(QStringLiteral("Dat_HydroKolodec_Armat"), IdKontur);
    const int page = PageControl->indexOf(ZaporTS);
    PageControl->setTabVisible(page, armat > 0);
    fArmatLevel = armat;
    UpdateArmatButtons();
}

std::unique_ptr<TReportShablon> THydroKolodecForm::Report()
{
    // The keys are the printout's field names, not data columns: "VerhKrushki" here, "VerhKrishki"
    // in Bind. Do not bring the two spellings into line in one place only.
    const QMap<QString, QString> texts{{QStringLiteral("TypeCapMemo"), QStringLiteral("Паспортные данные")},
                                       {QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("Address"), AddressEdit->text()},
                                       {QStringLiteral("GeoMemo"), DBEdit11->text()},
                                       {QStringLiteral("WellType"), TypeCBox->currentText()},
                                       {QStringLiteral("MinNapor"), DBEdit4->text()},
                                       {QStringLiteral("Rashod"), DBEdit6->text()},
                                       {QStringLiteral("Prin"), PrinCBox->currentText()},
                                       {QStringLiteral("Material"), MatCBox->currentText()},
                                       {QStringLiteral("Sostoyanie"), SostCBox->currentText()},
                                       {QStringLiteral("VerhKrushki"), DBEdit2->text()},
                                       {QStringLiteral("VerhTrubu"), DBEdit3->text()},
                                       {QStringLiteral("DateSetup"), DBEdit16->displayText()},
                                       {QStringLiteral("DopInfo"), DBMemo3->toPlainText()}};
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds;
    // Without the parameters frame the section gets no feed at all, as ParamsFeed would have no
    // frame to read.
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(objectName(), QStringLiteral("Паспортные данные"), texts, feeds);
}

void THydroKolodecForm::PrintBtnClick()
{
    // The report is a temporary that is destroyed at the end of this statement, so it does not
    // outlive the preview call.
    Report()->Preview();
}

// Gives each card class a plain function of one signature, which can be stored in the registry and
// in the type table alike. Card must derive from TVLPassport and have a constructor taking the
// owner.
template <class Card>
static TVLPassport *MakeWaterCard(QWidget *Owner)
{
    return new Card(Owner);
}

void InstallWaterEquipCards()
{
    RegisterCardWindow(QStringLiteral("TRegulHydroDatForm"), MakeWaterCard<TRegulHydroDatForm>);
    RegisterCardWindow(QStringLiteral("TZadHydroDatForm"), MakeWaterCard<TZadHydroDatForm>);
    RegisterCardWindow(QStringLiteral("THydroKolodecForm"), MakeWaterCard<THydroKolodecForm>);
    // The well is set twice: by window name above and by object kind here. The regulator and the
    // valve are registered by name only in this function.
    ObjTypes()[obPozhGidr].PassportClass = MakeWaterCard<THydroKolodecForm>;
    InstallWaterChamberValveCard();
}
