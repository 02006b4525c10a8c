/*
 * Builds and runs a heat source's data card. The constructor lays out the pages and binds input
 * fields to the Schema or System data, which the base form then handles. What is not bound goes
 * through the overrides: LoadOwn fills the networks, two reference lists and the calculation
 * switch, OwnWrites queues changed list choices, SaveOwn moves their baseline and SaveLinked
 * stores the switch. Equipment stays outside that path: its grids are read when their page is
 * shown, and a deletion goes straight to the server. Lists, grids and the printout borrow shared
 * datasets of DM, closing one before each request.
 */
#include "cards/heat/IstKotel.h"
#include "cards/common/CardPrint.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/heat/FedNetworksGroup.h"
#include "cards/heat/IstNasosGroup.h"
#include "cards/heat/IstOborud.h"
#include "cards/heat/IstokTSParams.h"
#include "cards/heat/NaporRashod.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportShablon.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "refbooks/RefBooks.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A list's chosen id; -1 when nothing is chosen.
QVariant ChosenId(const QComboBox *Box)
{
    return Box->currentIndex() >= 0 ? Box->currentData() : QVariant(-1);
}

// Fills a list from a reference book (Method(0, Mode) into Rows) with "Не указано" first; a
// Wanted id the book lacks (0 too) chooses nothing.
void FillRefList(QComboBox *Box, const QString &Method, int Mode, TClientDataSet &Rows, const QString &CapField, int Wanted)
{
    // Rows is a dataset of DM that other requests use too, so whatever it still holds is closed
    // before the new request fills it. The guard below is made once Rows is open and closes it
    // again on the way out, also when filling the list throws.
    Rows.Close();
    DM->AppServer(Method, {0, Mode});
    Rows.Open();
    TCloseOnExit closer{Rows};
    // Zero and negative ids all go in as -1, so an element with no stored id shows an empty box
    // instead of landing on some row by chance.
    FillIdList(Box, Rows, CapField, QStringLiteral("Не указано"), Wanted > 0 ? Wanted : -1);
}

} // namespace

// The widgets are made page by page, and the handler that loads the equipment is connected last.
// The base form's pages and IstBtn must already exist, since the code renames the pages and uses
// the button as a place marker.
TIstKotelDatForm::TIstKotelDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TIstKotelDatForm"));
    ObjType = obKotel;
    setWindowTitle(QStringLiteral("Паспорт: Источник теплоснабжения"));
    resize(720, 760);
    Options.Messages = TCardMessageSet::B;
    Options.HasAddress = true;
    Options.SystemRow = true;
    Options.FocusName = false;
    // Both refusals are told; the save fails and the card keeps its input.
    Options.GoOnAfterRefusal = true;
    // Of the fields bound here only the elevation, Geo, belongs to Schema; the other fields and
    // the two lists are written to System.
    Options.ApplyOrder = {TCardData::Schema, TCardData::System};
    Options.NotFoundSystemText = QStringLiteral("Не удалось найти данные по \"%1\" (Инфо)").arg(KindCaption());
    // The button is hidden but stays in its layout, because the two buttons added below look up
    // their position by it.
    IstBtn->hide();
    ElemSchemBtn = new QToolButton(this);
    ElemSchemBtn->setText(QStringLiteral("Схема"));
    ElemSchemBtn->setToolTip(QStringLiteral("Открыть внутреннюю схему элемента"));
    ElemSchemBtn->setObjectName(QStringLiteral("ElemSchemBtn"));
    // The root layout must be a box layout whose first item is the tool row. The new button takes
    // the place of IstBtn and pushes it right; НУР does the same later, so the row reads Схема,
    // НУР, then the hidden IstBtn.
    if (auto *tools = qobject_cast<QBoxLayout *>(static_cast<QBoxLayout *>(layout())->itemAt(0)->layout()))
        tools->insertWidget(tools->indexOf(IstBtn), ElemSchemBtn);
    connect(ElemSchemBtn, &QToolButton::clicked, this, [this] { ElemSchemBtnClick(); });
    NURBtn = new QToolButton(this);
    NURBtn->setText(QStringLiteral("НУР"));
    NURBtn->setObjectName(QStringLiteral("NURBtn"));
    if (auto *tools = qobject_cast<QBoxLayout *>(static_cast<QBoxLayout *>(layout())->itemAt(0)->layout()))
        tools->insertWidget(tools->indexOf(IstBtn), NURBtn);
    connect(NURBtn, &QToolButton::clicked, this, [this] { NURBtnClick(); });
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));

    // Digits picks the input filter here and the bound kind in addRows, so what can be typed and
    // what is stored follow the same flag.
    auto edit = [](QWidget *Parent, const char *Name, bool Digits) {
        auto *e = new QLineEdit(Parent);
        e->setObjectName(QString::fromLatin1(Name));
        if (Digits)
            DigitsField(e);
        else
            FloatField(e);
        return e;
    };
    // Page "Параметры".
    DBEdit1 = edit(MainPage, "DBEdit1", false);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), DBEdit1);
    Bind(DBEdit1, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    // One bound input described as data. Edit points to the form's member, so addRows can create
    // the widget and store it where the other methods look for it.
    struct Row
    {
        QLineEdit **Edit;
        const char *Name, *Field, *Label;
        bool Digits;
    };
    // Each row gets its input, its label and its binding in one go, so a new System number needs
    // just a member and one table entry. A field left out of this step would be shown but neither
    // loaded nor saved by the binding. Field must match the column name exactly, as it is looked
    // up by that text.
    auto addRows = [&](QWidget *Parent, QFormLayout *Form, std::initializer_list<Row> Rows) {
        for (const Row &r : Rows) {
            *r.Edit = edit(Parent, r.Name, r.Digits);
            const QString label = QString::fromUtf8(r.Label);
            Form->addRow(label, *r.Edit);
            Bind(*r.Edit, TCardData::System, QString::fromLatin1(r.Field), r.Digits ? TCardFieldKind::Integer : TCardFieldKind::Float, label);
        }
    };
    auto *flow = new QGroupBox(QStringLiteral(" Расчетный расход в сети, т/ч "), MainPage);
    auto *flowForm = new QFormLayout(flow);
    addRows(flow, flowForm, {{&DBEdit29, "DBEdit29", "RashodLeto", "летний", false}, {&DBEdit30, "DBEdit30", "RashodZima", "зимний", false}});
    MainLayout->addRow(flow);
    addRows(MainPage, MainLayout,
            {{&DBEdit2, "DBEdit2", "SoprSP", "Сопр. котел. оборудования, м/(т/ч)²", false},
             {&DBEdit15, "DBEdit15", "TechUsl", "Выдано технических условий, ГКал/ч", false},
             {&DBEdit16, "DBEdit16", "Poteri", "Потери в тепловых сетях, ГКал/ч", false},
             {&DBEdit17, "DBEdit17", "Nuzhda", "Собственные нужды, ГКал/ч", false},
             {&DBEdit18, "DBEdit18", "Reserv", "Резерв тепловой мощности, ГКал/ч", false},
             {&DBEdit13, "DBEdit13", "MaxNagr", "Тепловая мощность установленного оборудования, ГКал/ч", false},
             {&DBEdit11, "DBEdit11", "NagrPotr", "Тепловая мощность присоединенных потребителей, ГКал/ч", false},
             {&DBEdit28, "DBEdit28", "KolDom", "Количество подключенных жилых домов, шт.", true},
             {&DBEdit19, "DBEdit19", "PplGVS", "Число жителей, пользующихся ГВС", true}});
    auto *lengths = new QGroupBox(QStringLiteral("Протяженность тепловых сетей в двухтрубном исчислении, м "), MainPage);
    auto *lengthsForm = new QFormLayout(lengths);
    addRows(lengths, lengthsForm,
            {{&DBEdit24, "DBEdit24", "TrubVsego", "Всего", false},
             {&DBEdit25, "DBEdit25", "TrubMagistr", "Магистр.", false},
             {&DBEdit26, "DBEdit26", "TrubKvart", "Внутрикв. отоп.", false},
             {&DBEdit27, "DBEdit27", "TrubGVS", "ГВС", false}});
    MainLayout->addRow(lengths);
    Networks = new TFedNetworksGroup(MainPage, QStringLiteral("источнику"));
    // These members are second names for widgets the group made; they point to the same objects,
    // so a change through either name shows in both.
    NetworksGB = Networks;
    NetworksCheckLB = Networks->NetworksCheckLB;
    EditNetworkBtn = Networks->EditNetworkBtn;
    TempGrafBtn = Networks->TempGrafBtn;
    NasosGroupBtn = Networks->AddRowButton(QStringLiteral("Насосн. группа"), QStringLiteral("NasosGroupBtn"),
                                           QStringLiteral("Открыть форму насосной группы для выбранного типа сетей"));
    SchemTSParamsBtn = Networks->AddRowButton(QStringLiteral("Схема ТС"), QStringLiteral("SchemTSParamsBtn"),
                                              QStringLiteral("Открыть форму параметров необходимых для работы со схемой теплоснабжения"));
    MainLayout->addRow(NetworksGB);
    connect(SchemTSParamsBtn, &QPushButton::clicked, this, [this] { SchemTSParamsBtnClick(); });
    connect(NasosGroupBtn, &QPushButton::clicked, this, [this] { NasosGroupBtnClick(); });

    // Page "Оборудование" with its page "Прочее".
    OborudTS = new QWidget(PageControl);
    OborudTS->setObjectName(QStringLiteral("OborudTS"));
    auto *oborud = new QVBoxLayout(OborudTS);
    // The switch is not bound to a field: LoadOwn reads it and SaveLinked stores it, both with the
    // same three ids.
    SchemInRaschet = new TSchemInCalcSwitch(OborudTS);
    SchemInRaschetCB = SchemInRaschet->Box;
    oborud->addWidget(SchemInRaschetCB);
    auto *oborudPC = OborudPC = new QTabWidget(OborudTS);
    // Sized before the loop because the kinds are filled out of order by index; appending would
    // put the grid of kind 1 in slot 0.
    OborGrids.resize(IstOborKinds().size());
    OborPanels.resize(IstOborKinds().size());
    // This is the order of the tabs, with kind 1 first, while kind itself remains the index into
    // IstOborKinds(), OborGrids and OborPanels. The list has to name every kind of IstOborKinds():
    // one left out would keep a null grid, which OborudTSShow would still try to fill.
    for (int kind : {1, 0, 2, 3, 4}) {
        const TIstOborKind &k = IstOborKinds()[kind];
        auto *page = new QWidget(oborudPC);
        auto *v = new QVBoxLayout(page);
        auto *grid = OborGrids[kind] = new TTreeGrid(page);
        grid->setObjectName(k.Grid);
        grid->SetSelectionColor(QColor(159, 255, 215));
        QVector<TGridColumn> columns;
        // Grid columns follow k.Columns one to one, and FillOborud writes its cells by the same
        // index. Numbers are aligned right, other kinds left.
        for (const TOborColumn &c : k.Columns)
            columns.append({c.Caption, 110, TGridColumnType::Text,
                            (c.Kind == TOborColumnKind::Number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, false});
        grid->SetColumns(columns);
        v->addWidget(grid, 1);
        auto *panel = OborPanels[kind] = new QWidget(page);
        auto *h = new QHBoxLayout(panel);
        h->setContentsMargins(0, 0, 0, 0);
        const char *const buttons[][2] = {{"Новый", "Добавить новую запись"}, {"Редактировать", "Редактировать текущую запись"},
                                          {"Удалить", "Удалить текущую запись"}};
        for (int b = 0; b < 3; ++b) {
            auto *btn = new QPushButton(QString::fromUtf8(buttons[b][0]), panel);
            btn->setToolTip(QString::fromUtf8(buttons[b][1]));
            // In a dialog, Enter pressed in another control can trigger an auto-default button,
            // and one of these deletes a record.
            btn->setAutoDefault(false);
            h->addWidget(btn);
            // The kind and button number are captured by value, as both loop variables are gone by
            // the time of a click.
            connect(btn, &QPushButton::clicked, this, [this, kind, b] {
                if (b == 0)
                    NewOborClick(kind);
                else if (b == 1)
                    EditOborClick(kind);
                else
                    DelOborClick(kind);
            });
        }
        h->addStretch();
        v->addWidget(panel);
        oborudPC->addTab(page, k.Page);
    }
    auto *other = new QWidget(oborudPC);
    auto *otherLayout = new QVBoxLayout(other);
    auto *gas = new QGroupBox(QStringLiteral(" Газовое "), other);
    auto *gasForm = new QFormLayout(gas);
    addRows(gas, gasForm,
            {{&DBEdit39, "DBEdit39", "GasDavl", "Расчетное давление в ГРУ", false},
             {&DBEdit40, "DBEdit40", "GasDiam", "Диаметр ввода газопровода, мм", false},
             {&DBEdit41, "DBEdit41", "GasPribor", "Тип коммерческого прибора учета газа", false},
             {&DBEdit42, "DBEdit42", "GasPredKlap", "Предохранительный клапан", false},
             {&DBEdit43, "DBEdit43", "GasRegKlap", "Регулирующий клапан", false},
             {&DBEdit44, "DBEdit44", "GasSbrosKlap", "Сбросной клапан", false}});
    otherLayout->addWidget(gas);
    otherLayout->addStretch();
    oborudPC->addTab(other, QStringLiteral("Прочее"));
    oborud->addWidget(oborudPC, 1);
    // Goes in right after the first page; the additional information page is later put at index 2,
    // directly behind this one.
    PageControl->insertTab(1, OborudTS, QStringLiteral("Оборудование"));

    // Page "Доп. информация".
    DopInfoTS = new QWidget(PageControl);
    DopInfoTS->setObjectName(QStringLiteral("DopInfoTS"));
    auto *dop = new QFormLayout(DopInfoTS);
    auto *pod = new QGroupBox(QStringLiteral(" Подпитка сетевой воды "), DopInfoTS);
    auto *podForm = new QFormLayout(pod);
    DBEdit33 = new QLineEdit(pod);
    DBEdit33->setObjectName(QStringLiteral("DBEdit33"));
    podForm->addRow(QStringLiteral("Тип"), DBEdit33);
    Bind(DBEdit33, TCardData::System, QStringLiteral("PodTip"), TCardFieldKind::Text, QStringLiteral("Тип"));
    addRows(pod, podForm, {{&DBEdit34, "DBEdit34", "PodProizv", "Производительность", false}});
    DeaerCBox = new QComboBox(pod);
    DeaerCBox->setObjectName(QStringLiteral("DeaerCBox"));
    const char *const deaer[] = {"? ? ?", "вакуумный", "атмосферный", "дозирования реагентов", "не предусмотрен"};
    // The stored value is the position in this array, so 2 means "атмосферный". New texts belong
    // at the end: one inserted in the middle would change what saved cards show.
    for (int i = 0; i < 5; ++i)
        DeaerCBox->addItem(QString::fromUtf8(deaer[i]), i);
    podForm->addRow(QStringLiteral("Тип деаэрационной установки"), DeaerCBox);
    Bind(DeaerCBox, TCardData::System, QStringLiteral("Deaer"), TCardFieldKind::List, QStringLiteral("Тип деаэрационной установки"));
    auto *norm = new QGroupBox(QStringLiteral(" Нормативная подпитка, т/ч "), pod);
    auto *normForm = new QFormLayout(norm);
    addRows(norm, normForm, {{&DBEdit31, "DBEdit31", "PodpitLeto", "летняя", false}, {&DBEdit32, "DBEdit32", "PodpitZima", "зимняя", false}});
    podForm->addRow(norm);
    dop->addRow(pod);
    addRows(DopInfoTS, dop, {{&DBEdit20, "DBEdit20", "Truba", "Высота трубы, м", false}});
    DBEdit21 = new QLineEdit(DopInfoTS);
    DBEdit21->setObjectName(QStringLiteral("DBEdit21"));
    dop->addRow(QStringLiteral("Материал трубы"), DBEdit21);
    Bind(DBEdit21, TCardData::System, QStringLiteral("TrubaMat"), TCardFieldKind::Text, QStringLiteral("Материал трубы"));
    addRows(DopInfoTS, dop, {{&DBEdit23, "DBEdit23", "Square", "Площадь заним. территории, м²", false}});
    DBEdit10 = new QLineEdit(DopInfoTS);
    DBEdit10->setObjectName(QStringLiteral("DBEdit10"));
    dop->addRow(QStringLiteral("Телефон"), DBEdit10);
    Bind(DBEdit10, TCardData::System, QStringLiteral("Phone"), TCardFieldKind::Text, QStringLiteral("Телефон"));
    // Builds a list with its edit button in one row. These two lists are deliberately left without
    // Bind: their rows come from reference books in LoadOwn, and OwnWrites decides whether a
    // choice is saved.
    auto listRow = [&](const QString &Caption, QComboBox *&Box, QToolButton *&Btn, const char *Name) {
        auto *w = new QWidget(DopInfoTS);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        Box = new QComboBox(w);
        Box->setObjectName(QString::fromLatin1(Name));
        Btn = new QToolButton(w);
        Btn->setText(QStringLiteral("..."));
        Btn->setToolTip(QStringLiteral("Редактирование списка"));
        h->addWidget(Box, 1);
        h->addWidget(Btn);
        dop->addRow(Caption, w);
    };
    listRow(QStringLiteral("Начальник"), OtvetCBox, OtvetBtn, "OtvetCBox");
    listRow(QStringLiteral("Принадлежность"), PrinCBox, PrinBtn, "PrinCBox");
    connect(OtvetBtn, &QToolButton::clicked, this, [this] { OtvetBtnClick(); });
    connect(PrinBtn, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    // Creates a short multi-line text row and binds it to a System field, as addRows does for the
    // single-line inputs.
    auto memo = [&](QPlainTextEdit *&Memo, const char *Name, const char *Field, const char *Label) {
        Memo = new QPlainTextEdit(DopInfoTS);
        Memo->setObjectName(QString::fromLatin1(Name));
        Memo->setMaximumHeight(60);
        dop->addRow(QString::fromUtf8(Label), Memo);
        Bind(Memo, TCardData::System, QString::fromLatin1(Field), TCardFieldKind::Text, QString::fromUtf8(Label));
    };
    memo(DBMemo3, "DBMemo3", "SysCirk", "Система циркуляции");
    memo(DBMemo2, "DBMemo2", "SysPod", "Система подогрева");
    memo(DBMemo1, "DBMemo1", "DopInfo", "Дополнительная информация");
    PageControl->insertTab(2, DopInfoTS, QStringLiteral("Доп. информация"));
    PageControl->setCurrentWidget(MainPage);
    // Connected after the tabs are inserted and the first page is chosen, so building the form
    // cannot start requests before the card has an element. From then on each switch to the
    // equipment page reads the grids anew.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == OborudTS)
            OborudTSShow();
    });
}

// Fills the grids in order of kind under a single try. The first failure is shown once and ends
// the round: an error at kind 2 leaves kinds 3 and 4 with the rows they had before.
void TIstKotelDatForm::OborudTSShow()
{
    try {
        for (int kind = 0; kind < OborGrids.size(); ++kind)
            FillOborud(kind);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

// Lets a server error pass to the caller; OborudTSShow and DelOborClick both catch ETextError and
// show it.
void TIstKotelDatForm::FillOborud(int Kind)
{
    const TIstOborKind &k = IstOborKinds()[Kind];
    TTreeGrid *grid = OborGrids[Kind];
    TClientDataSet &ds = DM->cdsSpisok;
    grid->BeginUpdate();
    // Ends the update on every way out, including an exception from the request. Without it a
    // failed request would leave the grid between BeginUpdate and EndUpdate.
    struct TEnd
    {
        TTreeGrid *g;
        ~TEnd() { g->EndUpdate(); }
    } end{grid};
    // Emptied before the request, so after a failure the grid is blank and does not pass old rows
    // off as current.
    grid->Clear();
    ds.Close();
    // One server method serves all the kinds, told apart by Base. Listing sends Base itself with
    // row id 0, while deleting sends Base + 3 with the row's id: for a Base of 10 that is 10 and
    // 13.
    DM->AppServer(QStringLiteral("IstOborud"), {IdObject, fId, 0, k.Base});
    ds.Open();
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // The record's Id becomes the node's Id, which is what editing and deleting later send for
        // the focused row.
        TTreeNode *node = grid->AddChild(nullptr, ds.FieldByName("Id").AsInteger());
        for (int c = 0; c < k.Columns.size(); ++c) {
            // A null field is passed on as an invalid QVariant, so OborCellText can tell a missing
            // value from a zero.
            const TField &f = ds.FieldByName(k.Columns[c].Field);
            grid->SetValue(node, c, OborCellText(k.Columns[c], f.IsNull() ? QVariant() : f.Value()));
        }
    }
}

void TIstKotelDatForm::NewOborClick(int Kind)
{
    OpenOborDialog(Kind, 0);
}

void TIstKotelDatForm::EditOborClick(int Kind)
{
    if (TTreeNode *row = OborGrids[Kind]->FocusedNode())
        OpenOborDialog(Kind, row->Id);
}

void TIstKotelDatForm::OpenOborDialog(int Kind, int Id)
{
    // The dialog gets the kind's description at construction, and the three ids have to be set
    // before exec. Id 0 stands for a new record.
    TIstOborudForm dialog(this, IstOborKinds()[Kind]);
    dialog.Id = Id;
    dialog.IdIstok = fId;
    dialog.IdObject = IdObject;
    // After OK the grids of all kinds are read again, not just this one, and a cancelled dialog
    // costs no request.
    if (dialog.exec() == QDialog::Accepted)
        OborudTSShow();
}

void TIstKotelDatForm::DelOborClick(int Kind)
{
    TTreeNode *row = OborGrids[Kind]->FocusedNode();
    // The row is tested first, so the question does not appear when nothing is focused.
    if (!row || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    try {
        // The row's Id is read before FillOborud clears the grid; the node must not be used after
        // that. If the deletion throws, the refill is skipped and the grid keeps its rows.
        DM->AppServer(QStringLiteral("IstOborud"), {IdObject, fId, row->Id, IstOborKinds()[Kind].Base + 3});
        FillOborud(Kind);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

// Names the table in the message about a failed write. Anything other than Schema is reported as
// the source's info table.
QString TIstKotelDatForm::ApplyTextOf(TCardData Data) const
{
    return QStringLiteral("Проблемы с записью данных в таблицу \"%1\"")
        .arg(Data == TCardData::Schema ? QStringLiteral("Схема") : QStringLiteral("Котельная - Инфо"));
}

// Fills the parts of the card that have no binding. It expects cdsPotrSystem to be open on the
// element's row already.
void TIstKotelDatForm::LoadOwn()
{
    TClientDataSet &row = DM->cdsPotrSystem;
    // Both ids are copied out first, so the requests made below cannot affect them.
    const int prin = row.FieldByName("IdPrin").AsInteger(), otvet = row.FieldByName("IdOtvet").AsInteger();
    // The group needs its element before it can fill the networks, so these two calls keep this
    // order.
    Networks->SetElement(fId, IdKontur);
    Networks->FillNetworks();
    FillPrinList(prin);
    FillOtvetList(otvet);
    // The baseline is what the lists really show, not the stored ids, so it is taken after
    // filling. If the stored id 12 is no longer in the book, the box is empty and the baseline is
    // -1.
    LoadedPrin = ChosenId(PrinCBox);
    LoadedOtvet = ChosenId(OtvetCBox);
    SchemInRaschet->Load(fId, IdObject, IdNetwork);
}

// Adds the two list choices to the pending save, next to the bound fields.
void TIstKotelDatForm::OwnWrites(QVector<TCardWrite> &Writes)
{
    // A list is written only when it shows a choice the user changed.
    const QVariant prin = ChosenId(PrinCBox), otvet = ChosenId(OtvetCBox);
    // With 5 loaded, choosing 8 queues 8, and going back to 5 queues nothing. An empty box is
    // skipped as well, so a stored id that the book no longer has is not overwritten with -1.
    if (PrinCBox->currentIndex() >= 0 && prin != LoadedPrin)
        Writes.append({TCardData::System, QStringLiteral("IdPrin"), prin});
    if (OtvetCBox->currentIndex() >= 0 && otvet != LoadedOtvet)
        Writes.append({TCardData::System, QStringLiteral("IdOtvet"), otvet});
}

// Makes the saved choices the new baseline. Suppose 5 was loaded and 8 saved: with the old
// baseline, a later return to 5 would count as unchanged and 8 would stay stored.
void TIstKotelDatForm::SaveOwn()
{
    LoadedPrin = ChosenId(PrinCBox);
    LoadedOtvet = ChosenId(OtvetCBox);
}

bool TIstKotelDatForm::SaveLinked()
{
    // A refused switch is told and fails the save; the card stays open.
    return SchemInRaschet->Save(fId, IdObject, IdNetwork);
}

void TIstKotelDatForm::SchemTSParamsBtnClick()
{
    if (QListWidgetItem *row = Networks->CheckedRow()) {
        TIstokTSForm dialog(this);
        dialog.IdIstok = fId;
        dialog.IdNetwork = Networks->RowNetwork(row);
        // The dialog works under its own right for the source's contour and is told the level
        // here, before it opens.
        dialog.AccEdit = GetAccType(QStringLiteral("Kot_Dat_Ras"), IdKontur);
        dialog.exec();
    }
}

// Reads the fed networks afresh for the printout, one row of nine texts per network. Errors are
// left to Report, which then prints nothing.
QList<QStringList> TIstKotelDatForm::PrintNetworks()
{
    QList<QStringList> nets;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {fId, 0, 0, 5});
    dop.Open();
    TCloseOnExit closing{dop};
    // An unused value prints as "Нет".
    const auto used = [&dop](const char *Use, const char *Value) {
        return dop.FieldByName(QLatin1String(Use)).AsBoolean() ? dop.FieldByName(QLatin1String(Value)).AsString() : QStringLiteral("Нет");
    };
    // The two temperatures share one cell, so 95 and 70 print as "95/70". The maximum flow and
    // make-up are printed whether or not the fixed values beside them are in use.
    for (dop.First(); !dop.Eof(); dop.Next())
        nets << QStringList{dop.FieldByName("CapNetwork").AsString(),
                            dop.FieldByName("TipSeteiCap").AsString(),
                            dop.FieldByName("Tvod_p").AsString() + QStringLiteral("/") + dop.FieldByName("Tvod_o").AsString(),
                            used("UseNaporP", "NaporP"),
                            used("UseNaporO", "NaporO"),
                            used("UseFixRashod", "FixRashod"),
                            dop.FieldByName("MaxRashod").AsString(),
                            used("UseFixPodpitka", "FixPodpitka"),
                            dop.FieldByName("MaxPodpitka").AsString()};
    return nets;
}

std::unique_ptr<TReportShablon> TIstKotelDatForm::Report()
{
    // The fed networks first: without them nothing is printed.
    QList<QStringList> nets;
    try {
        nets = PrintNetworks();
    } catch (const ETextError &e) {
        qWarning("the networks of a source's printout are not read: %s", qPrintable(e.Text()));
        // PrintNetworks sets up its closing guard only after Open, so a failure before that point
        // would not close the dataset.
        DM->cdsDop.Close();
        ShowMessage(QStringLiteral("Не удалось получить данные по напорным характеристикам!"));
        return nullptr;
    }
    // Pairs a name in the print template with the control that supplies its text. The printout
    // takes what the card shows at that moment, so input not yet saved is printed too.
    const std::pair<const char *, QWidget *> texts[] = {
        {"NameMemo", NameEdit},   {"Address", AddressEdit},    {"Prin", PrinCBox},         {"Boss", OtvetCBox},       {"Phone", DBEdit10},
        {"GeoMemo", DBEdit1},     {"TehUsl", DBEdit15},        {"PoteriVSeti", DBEdit16},  {"Nuzhdu", DBEdit17},      {"Rezerv", DBEdit18},
        {"MozhOborud", DBEdit13}, {"MozhPOtr", DBEdit11},      {"Houses", DBEdit28},       {"PeopleGVS", DBEdit19},   {"LengAll", DBEdit24},
        {"LengMag", DBEdit25},    {"LengGVS", DBEdit27},       {"LengOtop", DBEdit26},     {"RashodL", DBEdit29},     {"RashodZ", DBEdit30},
        {"SoprKotel", DBEdit2},   {"VisotaTrub", DBEdit20},    {"MaterialTrub", DBEdit21}, {"AreaTerr", DBEdit23},    {"TipDeaer", DeaerCBox},
        {"TipPodpitki", DBEdit33}, {"ProizvPodp", DBEdit34},   {"PodpitkaL", DBEdit31},    {"PodpitkaZ", DBEdit32},   {"PressGas", DBEdit39},
        {"TipPriborGaz", DBEdit41}, {"RegKlapanGaz", DBEdit43}, {"DiamGaz", DBEdit40},      {"PredKlapanGaz", DBEdit42}, {"SbrosKlapanGaz", DBEdit44},
        {"DopInfoCirc", DBMemo3}, {"DopInfoPodogrev", DBMemo2}, {"DopInfo", DBMemo1},
    };
    QMap<QString, QString> t;
    // Three control types are understood. A control of another type added to the table would print
    // as an empty text until it gets its own branch here.
    for (const auto &[name, control] : texts) {
        QString shown;
        if (auto *e = qobject_cast<QLineEdit *>(control))
            shown = e->text();
        else if (auto *b = qobject_cast<QComboBox *>(control))
            shown = b->currentText();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(control))
            shown = m->toPlainText();
        t.insert(QString::fromLatin1(name), shown);
    }
    // The nine column names below are matched by position with the cells of PrintNetworks, so a
    // column added or moved in one place must be changed in the other.
    return CardReport(QStringLiteral("TIstKotelDatForm"), QStringLiteral("Паспортные данные источника теплоснабжения"), t,
                      {{QStringLiteral("Сети"),
                        ReportTableFeed({QStringLiteral("KomNet"), QStringLiteral("TipNet"), QStringLiteral("Rezhim"), QStringLiteral("NaporP"),
                                         QStringLiteral("NaporO"), QStringLiteral("FRashod"), QStringLiteral("MRashod"), QStringLiteral("FPodpitka"),
                                         QStringLiteral("MPodpitka")},
                                        nets)},
                       {QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TIstKotelDatForm::PrintBtnClick()
{
    // A null report means that the networks could not be read and that Report has already told the
    // user, so there is nothing more to show.
    RunShowingErrors([&] {
        if (auto report = Report())
            report->Preview();
    });
}

void TIstKotelDatForm::NasosGroupBtnClick()
{
    // The pump form gets the network's id together with the captions shown now, including a source
    // name that may not be saved yet. Without a checked row the click does nothing.
    if (QListWidgetItem *row = Networks->CheckedRow())
        ShowIstNasos(this, fId, IdKontur, Networks->RowNetwork(row), row->text(), NameEdit->text());
}

void TIstKotelDatForm::NURBtnClick()
{
    // The hook is tested here too, because calling an empty one would fail and this method can be
    // called without the button.
    if (MainHooks.ShowIstokNURs)
        MainHooks.ShowIstokNURs(fId, IdObject);
}

void TIstKotelDatForm::ElemSchemBtnClick()
{
    if (Element)
        Element->OpenSchem();
}

void TIstKotelDatForm::FillPrinList(int Wanted)
{
    // Uses cdsDop, which the printout uses as well, so neither may rely on rows left there by the
    // other.
    FillRefList(PrinCBox, QStringLiteral("Organiz"), 1, DM->cdsDop, QStringLiteral("Cap"), Wanted);
}

void TIstKotelDatForm::FillOtvetList(int Wanted)
{
    // Uses cdsSpisok, the dataset behind the equipment grids; each of them closes it before its
    // own request.
    FillRefList(OtvetCBox, QStringLiteral("Otvet"), 0, DM->cdsSpisok, QStringLiteral("FIO"), Wanted);
}

void TIstKotelDatForm::PrinBtnClick()
{
    // The choice is remembered by id because the refill rebuilds the rows. If the user deleted
    // that entry in the book, the box ends up empty. LoadedPrin is not touched, so OwnWrites still
    // compares with the choice at loading or the last save.
    const int keep = ChosenId(PrinCBox).toInt();
    ShowRefBook(QStringLiteral("TPrinForm"), this);
    FillPrinList(keep);
}

void TIstKotelDatForm::OtvetBtnClick()
{
    // Works as PrinBtnClick does: the id survives the refill, and the baseline in LoadedOtvet
    // stays as it was.
    const int keep = ChosenId(OtvetCBox).toInt();
    ShowRefBook(QStringLiteral("TOtvetForm"), this);
    FillOtvetList(keep);
}

// Three rights divide the card: one for the main parameters and networks, one for the additional
// information, one for the equipment. Here a level of 2 or more allows changes and a level above 0
// allows opening. IdKontur must be known before this runs, as each right is asked for that
// contour.
void TIstKotelDatForm::ApplyAccessOwn()
{
    // The own-needs norms are there only with their module.
    NURBtn->setVisible(bool(MainHooks.ShowIstokNURs));
    const int tehn = GetAccType(QStringLiteral("Kot_Dat_Tehn"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Kot_Dat_DopInfo"), IdKontur);
    const int kotlu = GetAccType(QStringLiteral("Kot_Dat_Kotlu"), IdKontur);
    SetAccess({NameEdit, DBEdit1, DBEdit29, DBEdit30, DBEdit2, DBEdit15, DBEdit16, DBEdit17, DBEdit18, DBEdit13, DBEdit11, DBEdit28, DBEdit19,
               DBEdit24, DBEdit25, DBEdit26, DBEdit27, DateBEdit, DateEEdit, AddressBtn, DelAddressSB},
              tehn);
    // The whole group is switched at once, so below level 2 its added buttons for pumps and scheme
    // parameters are disabled too.
    NetworksGB->setEnabled(tehn >= 2);
    SetAccess({DBEdit33, DBEdit34, DeaerCBox, DBEdit31, DBEdit32, DBEdit20, DBEdit21, DBEdit23, DBEdit10, OtvetCBox, PrinCBox, DBMemo1, DBMemo2, DBMemo3},
              dop);
    OtvetBtn->setEnabled(dop >= 2);
    PrinBtn->setEnabled(dop >= 2);
    NasosGroupBtn->setVisible(GetAccType(QStringLiteral("Kot_Dat_Nas"), IdKontur) > 0);
    // At level 1 the internal scheme can be opened, but the switch and the buttons under the grids
    // are hidden. The grids themselves stay visible, so the equipment can still be read.
    SchemInRaschetCB->setVisible(kotlu >= 2);
    ElemSchemBtn->setEnabled(kotlu > 0);
    SetAccess({DBEdit39, DBEdit40, DBEdit41, DBEdit42, DBEdit43, DBEdit44}, kotlu);
    for (QWidget *panel : OborPanels)
        panel->setVisible(kotlu >= 2);
}
