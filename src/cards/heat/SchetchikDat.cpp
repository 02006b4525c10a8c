/*
 * Builds the metering node's card on TElemCardForm: the height, calculator and note are bound to
 * card data, while instruments and consumer links go directly to the server through
 * "SchetchikPribors", whose last argument picks the operation. FormShow fills the calculators'
 * book, runs the base load and then loads the two lists. Both lists are read through the shared
 * dataset DM->cdsDop, so each load closes it before its own call and is finished before the next
 * begins. Rows keep the server's ids, which the edit, delete and unlink handlers send back.
 * ApplyAccessOwn narrows the controls by three separate rights.
 */
#include "cards/heat/SchetchikDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/heat/EditSchetchikPribor.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcSchetCard, "velmor.cards.schetchik")

enum : int { colMarka = 0, colTip = 1, colPod = 2, colDiam = 3 };

QPushButton *SchetButton(QWidget *Parent, const char *Name, const char *Text, const char *Hint)
{
    auto *b = new QPushButton(QString::fromUtf8(Text), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(QString::fromUtf8(Hint));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in an edit could
    // press one of these, even a delete button.
    b->setAutoDefault(false);
    return b;
}

// The grid's painting stopped and the wait window shown for a scope, however it is left.
struct TPriborsRefill
{
    TTreeGrid *Grid;
    explicit TPriborsRefill(TTreeGrid *G) : Grid(G)
    {
        ShowWait();
        Grid->BeginUpdate();
    }
    // Runs on a server error too, so the grid is not left frozen or the wait window open. It also
    // closes cdsDop, which is why LoadPribors has no TCloseOnExit of its own.
    ~TPriborsRefill()
    {
        Grid->EndUpdate();
        DM->cdsDop.Close();
        HideWait();
    }
};

} // namespace

QString PriborCellText(int Column, const QVariant &Value)
{
    switch (Column) {
    case colTip: {
        static const char *const kinds[] = {"расход", "давление", "температура"};
        const int k = Value.toInt();
        // The stored number indexes the table: 1 gives "давление", while -1 or 3 gives an empty
        // cell. An empty QVariant converts to 0 and so reads "расход".
        return k >= 0 && k < 3 ? QString::fromUtf8(kinds[k]) : QString();
    }
    case colPod:
        return Value.toBool() ? QStringLiteral("подающая") : QStringLiteral("обратная");
    case colDiam: {
        const double d = Value.toDouble();
        // A stored 50 shows as "50" and 0 as an empty cell, so an unset diameter does not look
        // like a measured one.
        return d > 0 ? QLocale().toString(d, 'g', 15) : QString();
    }
    default:
        return Value.toString();
    }
}

TSchetDatForm::TSchetDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TSchetDatForm"));
    ObjType = obSchetchik;
    setWindowTitle(QStringLiteral("Паспорт: Узел учета"));
    resize(560, 620);
    const QString cap = ObjTypes()[obSchetchik].Cap;
    Options.HasAddress = true;
    Options.NotFoundSchemaText = QStringLiteral("Не удалось найти данные по элементу \"%1\" [Схема]").arg(cap);
    Options.NotFoundInfoText = QStringLiteral("Не удалось найти данные по элементу \"%1\" [Инфо]").arg(cap);
    Options.InfoAppliedFirst = true;
    Options.ApplyInfoText = QStringLiteral("Проблемы с записью данных по счетчику (Доп. Инфо)");
    Options.ApplySchemaText = QStringLiteral("Проблемы с записью данных по счетчику (Схема)");
    // Each refusal is told and the save fails with the card open and its input kept.
    Options.GoOnAfterRefusal = true;
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    // Pages are looked up by widget because their positions shift when the consumers' page is
    // inserted below.
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));

    GeoEdit = new QLineEdit(MainPage);
    GeoEdit->setObjectName(QStringLiteral("GeoEdit"));
    GeoEdit->setText(QStringLiteral("0"));
    FloatField(GeoEdit);
    CalcsPriborCB = new QComboBox(MainPage);
    CalcsPriborCB->setObjectName(QStringLiteral("CalcsPriborCB"));
    DBMemo2 = new QPlainTextEdit(MainPage);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    DBMemo2->setMaximumHeight(70);
    // Row 1 puts the height directly under the form's first row; the other rows are appended at
    // the end.
    MainLayout->insertRow(1, QStringLiteral("Геодезия, м"), GeoEdit);
    MainLayout->addRow(QStringLiteral("Вычислитель"), CalcsPriborCB);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo2);

    auto *group = new QGroupBox(QStringLiteral("Приборы учета"), MainPage);
    auto *groupLayout = new QVBoxLayout(group);
    PriborsVST = new TTreeGrid(group);
    PriborsVST->setObjectName(QStringLiteral("PriborsVST"));
    PriborsVST->setRootIsDecorated(false);
    PriborsVST->SetColumns({{QStringLiteral("Марка"), 160, TGridColumnType::Text},
                            {QStringLiteral("Тип"), 100, TGridColumnType::Integer},
                            {QStringLiteral("Место установки"), 110, TGridColumnType::Boolean},
                            {QStringLiteral("Диаметр,мм"), 90, TGridColumnType::Float, Qt::AlignRight | Qt::AlignVCenter}});
    // The cells hold the raw values LoadPribors stored, and the wording is made only for display:
    // kind 2 is drawn as "температура" but stays 2 in the node. A new column needs a case in
    // PriborCellText or it shows its plain text.
    PriborsVST->OnGetText = [](TTreeNode *Node, int Column) { return PriborCellText(Column, Node->Value(Column)); };
    PriborsVST->OnGetHint = [](TTreeNode *Node, int Column) { return PriborCellText(Column, Node->Value(Column)); };
    PriborsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        // isHidden is true only for an explicit hide, unlike isVisible, which also depends on the
        // parents. ApplyAccessOwn hides this panel below level 2, so a double click obeys the same
        // right as the button.
        if (Hit.Node && !PriborsBtnsPanel->isHidden())
            EditPriborBtnClick();
    };
    PriborsBtnsPanel = new QWidget(group);
    auto *btns = new QHBoxLayout(PriborsBtnsPanel);
    btns->setContentsMargins(0, 0, 0, 0);
    DelPriborBtn = SchetButton(PriborsBtnsPanel, "DelPriborBtn", "Удалить", "Удалить текущую запись");
    NewPriborBtn = SchetButton(PriborsBtnsPanel, "NewPriborBtn", "Добавить", "Добавить новую запись");
    EditPriborBtn = SchetButton(PriborsBtnsPanel, "EditPriborBtn", "Редактировать", "Редактировать текущую запись");
    btns->addWidget(DelPriborBtn);
    btns->addStretch();
    btns->addWidget(NewPriborBtn);
    btns->addWidget(EditPriborBtn);
    groupLayout->addWidget(PriborsVST);
    groupLayout->addWidget(PriborsBtnsPanel);
    MainLayout->addRow(group);

    PotrsTS = new QWidget(PageControl);
    PotrsTS->setObjectName(QStringLiteral("PotrsTS"));
    auto *potrs = new QVBoxLayout(PotrsTS);
    PotrsLB = new QListWidget(PotrsTS);
    PotrsLB->setObjectName(QStringLiteral("PotrsLB"));
    PotrsBtnsPanel = new QWidget(PotrsTS);
    auto *potrBtns = new QHBoxLayout(PotrsBtnsPanel);
    potrBtns->setContentsMargins(0, 0, 0, 0);
    DelPotrBtn = SchetButton(PotrsBtnsPanel, "DelPotrBtn", "Удалить", "Удалить текущую запись");
    AddPotrsBtn = SchetButton(PotrsBtnsPanel, "AddPotrsBtn", "Добавить", "Добавить выделенные на схеме потребители в список");
    potrBtns->addWidget(DelPotrBtn);
    potrBtns->addStretch();
    potrBtns->addWidget(AddPotrsBtn);
    potrs->addWidget(PotrsLB);
    potrs->addWidget(PotrsBtnsPanel);
    // Position 1 places the consumers after the first page and moves the later pages by one.
    PageControl->insertTab(1, PotrsTS, QStringLiteral("Потребители"));

    // The height belongs to the schema data, the calculator and the note to the info data, so one
    // save may have to write both.
    Bind(GeoEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(CalcsPriborCB, TCardData::Info, QStringLiteral("CalcPribor"), TCardFieldKind::List, QStringLiteral("Вычислитель"));
    Bind(DBMemo2, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(NewPriborBtn, &QPushButton::clicked, this, [this] { NewPriborBtnClick(); });
    connect(EditPriborBtn, &QPushButton::clicked, this, [this] { EditPriborBtnClick(); });
    connect(DelPriborBtn, &QPushButton::clicked, this, [this] { DelPriborBtnClick(); });
    connect(AddPotrsBtn, &QPushButton::clicked, this, [this] { AddPotrsBtnClick(); });
    connect(DelPotrBtn, &QPushButton::clicked, this, [this] { DelPotrBtnClick(); });
}

void TSchetDatForm::FormShow()
{
    // The book first, so that the load chooses the stored calculator among its items.
    FillCalcs(0);
    TElemCardForm::FormShow();
    LoadPribors();
    LoadPotrs();
}

void TSchetDatForm::FillCalcs(int Wanted)
{
    CalcsPriborCB->clear();
    // The item data is the calculator's id and the text only its make. Id 0 stands for no
    // calculator and must stay at index 0, which the fallbacks here and in LoadOwn rely on.
    CalcsPriborCB->addItem(QStringLiteral("Не указано"), 0);
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("Schetchik"), {0, 10});
    ds.Open();
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        CalcsPriborCB->addItem(ds.FieldByName("Marka").AsString(), ds.FieldByName("Id").AsInteger());
    // findData answers -1 for an id that is not in the book, and max turns that into index 0. If
    // the book holds ids 3 and 5, a Wanted of 5 selects index 2 and a Wanted of 7 selects "Не
    // указано".
    CalcsPriborCB->setCurrentIndex(std::max(CalcsPriborCB->findData(Wanted), 0));
}

void TSchetDatForm::LoadOwn()
{
    // A calculator the book lacks shows "Не указано"; an untouched save keeps the stored id.
    if (CalcsPriborCB->currentIndex() < 0) {
        CalcsPriborCB->setCurrentIndex(0);
        MarkLoaded(CalcsPriborCB);
    }
}

void TSchetDatForm::LoadPribors()
{
    // Declared first so that its destructor runs last, after the rows are in or after a server
    // call has thrown.
    TPriborsRefill refill(PriborsVST);
    PriborsVST->Clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("SchetchikPribors"), {0, fId, IdObject, 0});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // The node takes the record's id, which EditPriborBtnClick and DelPriborBtnClick later
        // read from the focused node.
        TTreeNode *n = PriborsVST->AddChild(nullptr, ds.FieldByName("Id").AsInteger());
        PriborsVST->SetValue(n, colMarka, ds.FieldByName("MarkaCap").AsString());
        PriborsVST->SetValue(n, colTip, ds.FieldByName("Tip").AsInteger());
        // Any non-zero number counts as the supply pipe; the cell then shows "подающая".
        PriborsVST->SetValue(n, colPod, ds.FieldByName("IsPod").AsInteger() != 0);
        PriborsVST->SetValue(n, colDiam, ds.FieldByName("Diam").AsFloat());
    }
}

void TSchetDatForm::LoadPotrs()
{
    // Cleared before the server is asked, so a failed call leaves an empty list and not a stale
    // one.
    PotrsLB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // The node's id stands first here but second in LoadPribors; the two operations read their
    // arguments by position, so the order must not be evened out.
    DM->AppServer(QStringLiteral("SchetchikPribors"), {fId, 0, IdObject, 10});
    ds.Open();
    TCloseOnExit closer{ds};
    auto text = [&](const char *Name) { return ds.FieldByName(Name).AsString().trimmed(); };
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Type 1 is captioned with an address put together from trimmed parts; any other type
        // shows its "Cod" as it comes.
        const QString caption = ds.FieldByName("pTip").AsInteger() == 1
                                    ? MakeAddressCaption(text("StreetCap"), text("ShortCap"), text("Number"), text("Block"),
                                                         text("Structure"), text("Cod"), text("AbonNumber"))
                                    : ds.FieldByName("Cod").AsString();
        auto *item = new QListWidgetItem(caption, PotrsLB);
        // DelPotrBtnClick unlinks by this id, so an item without it would send 0.
        item->setData(Qt::UserRole, ds.FieldByName("IdPotr").AsInteger());
    }
}

void TSchetDatForm::EditPribor(int IdPribor)
{
    TEditPriborForm dialog(this);
    dialog.IdParent = fId;
    dialog.IdObject = IdObject;
    dialog.Id = IdPribor;
    // 1 is QDialog::Accepted. The whole grid is read again, since the edited or new record's
    // values are known here only from the server.
    if (dialog.exec() == 1)
        LoadPribors();
}

void TSchetDatForm::NewPriborBtnClick()
{
    EditPribor(0);
}

void TSchetDatForm::EditPriborBtnClick()
{
    // With no focused row, as in an empty grid, the click does nothing.
    if (TTreeNode *n = PriborsVST->FocusedNode())
        EditPribor(n->Id);
}

void TSchetDatForm::DelPriborBtnClick()
{
    TTreeNode *n = PriborsVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удалить выбранную запись?")))
        return;
    // The server goes first: if it throws, DeleteNode is not reached and the row stays in the
    // grid, still matching what is stored.
    DM->AppServer(QStringLiteral("SchetchikPribors"), {n->Id, 0, 0, 4});
    PriborsVST->DeleteNode(n);
}

void TSchetDatForm::AddPotrsBtnClick()
{
    if (!ObjectsManadger)
        return;
    int refused = 0;
    for (TObjType kind : {obPotr, obCTP}) {
        TSchemObjectsArr *arr = ObjectsManadger->Objects(kind);
        for (int i = 0; arr && i < arr->Count(); ++i) {
            TSchemObject *e = arr->Elements(i);
            if (!e || !e->IsSelected())
                continue;
            // Stays 0 when the call throws, so an exception and an answer of 0 or less are counted
            // alike and the loop goes on with the next object. With three objects selected and one
            // refused, two are listed and the message says 1.
            int linked = 0;
            try {
                linked = DM->AppServer(QStringLiteral("SchetchikPribors"), {fId, e->Id(), IdObject, 12}).toInt();
            } catch (const ETextError &err) {
                qCWarning(lcSchetCard) << "link of" << e->Id() << "refused:" << err.Text();
            }
            if (linked > 0) {
                // The item is added without reloading the list, so its caption is the schematic
                // object's own; the next LoadPotrs captions it from the server's data.
                auto *item = new QListWidgetItem(e->Caption(), PotrsLB);
                item->setData(Qt::UserRole, e->Id());
            } else {
                ++refused;
            }
        }
    }
    if (refused > 0)
        ShowMessage(QStringLiteral("Не добавлено элементов: %1").arg(refused));
}

void TSchetDatForm::DelPotrBtnClick()
{
    QListWidgetItem *item = PotrsLB->currentItem();
    // A list can have a current item that is not selected, for example after the selection was
    // cleared, so both are required before anything is unlinked.
    if (!item || !item->isSelected() || !ShowRequest(QStringLiteral("Удалить выбранную запись?")))
        return;
    DM->AppServer(QStringLiteral("SchetchikPribors"), {fId, item->data(Qt::UserRole).toInt(), IdObject, 14});
    // Deleting a QListWidgetItem also takes it out of its list. This comes after the server call,
    // so a throwing call keeps the item.
    delete item;
}

void TSchetDatForm::ApplyAccessOwn()
{
    // Three independent rights: the name, dates and address; the note; and the technical data with
    // both lists' buttons.
    const int cap = GetAccType(QStringLiteral("Dat_Schetchik_Cap"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_Schetchik_DopInfo"), IdKontur);
    const int tehn = GetAccType(QStringLiteral("Dat_Schetchik_Tehn"), IdKontur);
    // Level 2 leaves the controls as the window made them.
    if (cap < 2)
        SetAccess({NameEdit, DateBEdit, DateEEdit, AddressBtn, DelAddressSB}, cap);
    if (dop < 2)
        SetAccess({DBMemo2}, dop);
    if (tehn < 2) {
        SetAccess({GeoEdit}, tehn);
        // The combo box gets only 0 or 1 here, so a negative level is treated as 0.
        SetAccess({CalcsPriborCB}, tehn <= 0 ? 0 : 1);
        PriborsBtnsPanel->hide();
        PotrsBtnsPanel->hide();
    }
    // Set at each level, unlike the blocks above. With technical level 1 the consumers can be read
    // but not changed, as their buttons are hidden; with 0 the whole page goes.
    PageControl->setTabVisible(PageControl->indexOf(PotrsTS), tehn > 0);
}

bool TSchetDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == GeoEdit && Event->type() == QEvent::MouseButtonDblClick) {
        NameEditDblClick();
        // Returning true consumes the double click, so the edit does not also select the word
        // under the mouse.
        return true;
    }
    return TElemCardForm::eventFilter(Watched, Event);
}

// Texts come from the controls, not from the datasets, so input not yet saved is printed as well.
// The parameters' table is fed only when its frame exists.
std::unique_ptr<TReportShablon> TSchetDatForm::Report()
{
    const QString title = QStringLiteral("Паспортные данные счетчика");
    const QMap<QString, QString> texts{{QStringLiteral("Title"), title},
                                       {QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("Address"), AddressEdit->text()},
                                       {QStringLiteral("GeoMemo"), GeoEdit->text()},
                                       {QStringLiteral("DopInfo"), DBMemo2->toPlainText()}};
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds;
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(objectName(), title, texts, feeds);
}

void TSchetDatForm::PrintBtnClick()
{
    // The temporary report lives until the end of this statement, that is until Preview returns.
    Report()->Preview();
}
