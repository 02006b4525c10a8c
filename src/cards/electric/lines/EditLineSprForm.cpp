/*
 * Builds the card, loads a stored line into it and writes the edits back. The constructor creates
 * the controls and fills the three combos; the caller then sets Id, and the first show event
 * passes it to the journals and, for a stored line, loads fields, lists and journals. Values turns
 * the controls into a map keyed by dataset field; the map taken after loading is kept in fLoaded,
 * and saving compares against it to find the changed fields. The reads and the save share the
 * dataset DM->cdsDop, so each use closes it and finishes before the next begins. The dialog ends
 * with 1 after a save and 2 after a cancel.
 */
#include "cards/electric/lines/EditLineSprForm.h"
#include "cards/common/CardPrint.h"
#include "cards/electric/journals/EL_EditProlet.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/lines/ElectricLineTypes.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kEmptyDateText = QStringLiteral("  .  .    ");

QPushButton *CardButton(QWidget *Parent, const QString &Text, const QString &Hint, const char *Name)
{
    auto *b = new QPushButton(Text, Parent);
    b->setObjectName(QLatin1String(Name));
    b->setToolTip(Hint);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then be pressed by plain Enter. With this off the key goes on to the form's keyPressEvent,
    // which swallows it.
    b->setAutoDefault(false);
    return b;
}

// A tab with a list of elements and its "паспорт" button.
QWidget *ElementsTab(QWidget *Parent, QListWidget *&List, QPushButton *&Btn, const char *ListName, const char *BtnName)
{
    auto *w = new QWidget(Parent);
    auto *v = new QVBoxLayout(w);
    // List and Btn are references to the form's own pointers, so the members are set when this
    // returns; the constructor's connect calls come later and depend on that.
    List = new QListWidget(w);
    List->setObjectName(QLatin1String(ListName));
    Btn = CardButton(w, QStringLiteral("паспорт"), QStringLiteral("Открыть паспорт элемента"), BtnName);
    v->addWidget(List, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(Btn);
    row->addStretch();
    v->addLayout(row);
    return w;
}
} // namespace

// Runs while Id is still 0, so nothing here depends on the line. It does query the server for the
// voltage classes and organisations, hence DM must be usable before the card is constructed. The
// combos have to be filled here because LoadLine selects their rows by stored id.
TEditLineSprForm::TEditLineSprForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EditLineSprForm"));
    setWindowTitle(QStringLiteral("Паспорт: Электролиния"));
    setModal(true);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto *main = new QWidget(PageControl);
    auto *form = new QFormLayout(main);
    CaptionEdit = new QLineEdit(main);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    ClassesCB = new QComboBox(main);
    ClassesCB->setObjectName(QStringLiteral("ClassesCB"));
    TypesCBox = new QComboBox(main);
    TypesCBox->setObjectName(QStringLiteral("TypesCBox"));
    InvNumberEdit = new QLineEdit(main);
    InvNumberEdit->setObjectName(QStringLiteral("InvNumberEdit"));
    YearEdit = new QLineEdit(main);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    MakeDigitsField(YearEdit);
    DlinaEdit = new QLineEdit(QStringLiteral("0"), main);
    DlinaEdit->setObjectName(QStringLiteral("DlinaEdit"));
    DlinaEdit->setAlignment(Qt::AlignRight);
    MakeFloatField(DlinaEdit);
    PrinCBox = new QComboBox(main);
    PrinCBox->setObjectName(QStringLiteral("PrinCBox"));
    PrinBtn = CardButton(main, QStringLiteral("..."), QStringLiteral("Редактирование списка"), "PrinBtn");
    DateRemEdit = new QLineEdit(main);
    DateRemEdit->setObjectName(QStringLiteral("DateRemEdit"));
    // The mask supplies the two dots itself, and text() returns them even when no digit has been
    // typed. Values therefore strips the dots before it decides whether a date was entered.
    DateRemEdit->setInputMask(QStringLiteral("99.99.9999;_"));
    DateRemEdit->setText(QString());
    auto *podv = new QGroupBox(QStringLiteral("Совместная подвеска"), main);
    auto *pf = new QFormLayout(podv);
    PodvCapEdit = new QLineEdit(podv);
    PodvCapEdit->setObjectName(QStringLiteral("PodvCapEdit"));
    PodvOwnerEdit = new QLineEdit(podv);
    PodvOwnerEdit->setObjectName(QStringLiteral("PodvOwnerEdit"));
    PodvProletsMemo = new QPlainTextEdit(podv);
    PodvProletsMemo->setObjectName(QStringLiteral("PodvProletsMemo"));
    // The memo gets key presses before the dialog does. The filter lets Ctrl+Enter save from
    // inside the memo, while plain Enter still starts a new line there.
    PodvProletsMemo->installEventFilter(this);
    pf->addRow(QStringLiteral("Дисп. наименование"), PodvCapEdit);
    pf->addRow(QStringLiteral("Владелец"), PodvOwnerEdit);
    pf->addRow(QStringLiteral("Номера пролетов"), PodvProletsMemo);
    DopInfoMemo = new QPlainTextEdit(main);
    DopInfoMemo->setObjectName(QStringLiteral("DopInfoMemo"));
    DopInfoMemo->installEventFilter(this);
    auto *prinRow = new QHBoxLayout;
    prinRow->addWidget(PrinCBox, 1);
    prinRow->addWidget(PrinBtn);
    form->addRow(QStringLiteral("Наименование"), CaptionEdit);
    form->addRow(QStringLiteral("Класс напряжения"), ClassesCB);
    form->addRow(QStringLiteral("Тип"), TypesCBox);
    form->addRow(QStringLiteral("Инвентарный номер"), InvNumberEdit);
    form->addRow(QStringLiteral("Год ввода в эксплуатацию"), YearEdit);
    form->addRow(QStringLiteral("Длина, м"), DlinaEdit);
    form->addRow(QStringLiteral("Принадлежность"), prinRow);
    form->addRow(QStringLiteral("Дата ремонта"), DateRemEdit);
    form->addRow(podv);
    form->addRow(QStringLiteral("Примечание"), DopInfoMemo);
    PageControl->addTab(main, QStringLiteral("Характеристики"));

    PageControl->addTab(ElementsTab(PageControl, OporsLB, OporaInfoBtn, "OporsLB", "OporaInfoBtn"), QStringLiteral("Опоры"));
    auto *spans = new QWidget(PageControl);
    auto *sv = new QVBoxLayout(spans);
    ProletsVST = new TTreeGrid(spans);
    ProletsVST->setObjectName(QStringLiteral("ProletsVST"));
    // Each column pairs a caption with the dataset field it shows. The order start, end, length,
    // mark is also the order of the names for band 2 in Report, so a column added or moved here
    // needs the same change there.
    fProlets = new TElRowsGrid(ProletsVST,
                               {{"Начало", "OporaNCap", TElColKind::Text, 120},
                                {"Конец", "OporaKCap", TElColKind::Text, 120},
                                {"Длина, м", "Dlina", TElColKind::Number, 90},
                                {"Марка", "Marka", TElColKind::Text, 150}},
                               QColor(159, 255, 215));
    ProletInfoBtn = CardButton(spans, QStringLiteral("инфо"), QStringLiteral("Открыть паспорт элемента"), "ProletInfoBtn");
    sv->addWidget(ProletsVST, 1);
    auto *srow = new QHBoxLayout;
    srow->addWidget(ProletInfoBtn);
    srow->addStretch();
    sv->addLayout(srow);
    PageControl->addTab(spans, QStringLiteral("Пролеты"));
    PageControl->addTab(ElementsTab(PageControl, MuftuLB, MuftaInfoBtn, "MuftuLB", "MuftaInfoBtn"), QStringLiteral("Муфты"));
    PageControl->addTab(ElementsTab(PageControl, TrubuLB, TrubaInfoBtn, "TrubuLB", "TrubaInfoBtn"), QStringLiteral("Трубы"));
    // A placeholder with id 0, because the caller has not set Id yet. SetOwnerOfJournals gives the
    // grids the real owner on the first show, before anything is loaded into them.
    const TElOwner owner{0, -1, 0, obEL_AirLine};
    const auto journal = [&](TElJournal j, const char *name, const QString &caption) {
        auto *g = new TElJournalGrid(PageControl, j, owner);
        g->setObjectName(QLatin1String(name));
        PageControl->addTab(g, caption);
        return g;
    };
    RemontGrid = journal(TElJournal::Remonts, "RemontVST", QStringLiteral("ТО и ремонты"));
    DefectsGrid = journal(TElJournal::Defects, "DefectsVST", QStringLiteral("Дефекты"));
    SwitchesGrid = journal(TElJournal::Switches, "SwitchesVST", QStringLiteral("Отключения"));
    DamagesGrid = journal(TElJournal::Damages, "DamagesVST", QStringLiteral("Повреждения"));
    TestsGrid = journal(TElJournal::Tests, "TestsVST", QStringLiteral("Испытания"));

    CancelBtn = CardButton(this, QStringLiteral("Отмена"), QStringLiteral("Закрыть не сохраняя изменения"), "CancelBtn");
    PrintBtn = CardButton(this, QStringLiteral("Печать"), QStringLiteral("Распечатать"), "PrintBtn");
    OkBtn = CardButton(this, QStringLiteral("Готово"), QStringLiteral("Закрыть форму с сохранением изменений"), "OkBtn");
    // 2 is neither of Qt's own results (Accepted is 1, Rejected is 0); Escape ends with the same
    // code, and 1 is reserved for a completed save.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(PrinBtn, &QPushButton::clicked, this, [this] { PrinBtnClick(); });
    connect(ProletInfoBtn, &QPushButton::clicked, this, [this] { ProletInfoBtnClick(); });
    connect(OporaInfoBtn, &QPushButton::clicked, this, [this] { OpenElement(OporsLB, obEL_Opora); });
    connect(MuftaInfoBtn, &QPushButton::clicked, this, [this] { OpenElement(MuftuLB, obEL_Mufta); });
    connect(TrubaInfoBtn, &QPushButton::clicked, this, [this] { OpenElement(TrubuLB, obEL_Truba); });
    connect(OporsLB, &QListWidget::itemDoubleClicked, this, [this] { OpenElement(OporsLB, obEL_Opora); });
    connect(MuftuLB, &QListWidget::itemDoubleClicked, this, [this] { OpenElement(MuftuLB, obEL_Mufta); });
    connect(TrubuLB, &QListWidget::itemDoubleClicked, this, [this] { OpenElement(TrubuLB, obEL_Truba); });
    auto *v = new QVBoxLayout(this);
    v->addWidget(PageControl, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(CancelBtn);
    row->addWidget(PrintBtn);
    row->addStretch();
    row->addWidget(OkBtn);
    v->addLayout(row);

    AddUClassItems(ClassesCB);
    // A new line starts with the first class. With no classes the index is -1, and Values then
    // reports the id -1.
    ClassesCB->setCurrentIndex(ClassesCB->count() > 0 ? 0 : -1);
    FillPrin(-1);
    // The item data is the position in ElectricLineTypes, and that number is what is stored in
    // Tip. Reordering the captions would change the meaning of lines already stored.
    for (int i = 0; i < ElectricLineTypes().size(); ++i)
        TypesCBox->addItem(ElectricLineTypes()[i], i);
    TypesCBox->setCurrentIndex(0);
    resize(720, 560);
}

TEditLineSprForm::~TEditLineSprForm()
{
    // This body runs before the base class destroys the child widgets, so ProletsVST still exists
    // when the object built on it is deleted.
    delete fProlets;
}

void TEditLineSprForm::FillPrin(int Wanted)
{
    PrinCBox->clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("Organiz"), {0, 1});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &cap = dop.FieldByName("Cap");
    // Stays -1 when no row has the wanted id. With the ids 4, 7, 9 and Wanted 7, the match is seen
    // when two items have been added, so chosen becomes 2 - 1 = 1.
    int chosen = -1;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        PrinCBox->addItem(cap.AsString(), id.AsInteger());
        if (id.AsInteger() == Wanted)
            chosen = PrinCBox->count() - 1;
    }
    // Needed even when nothing matched: adding the first item to an empty combo makes it current,
    // so without this line an unknown organisation would appear as the first one in the list.
    PrinCBox->setCurrentIndex(chosen);
}

void TEditLineSprForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A window can get further show events, for example when it is restored after being minimised.
    // Loading again at that point would overwrite what the user has typed.
    if (fShown)
        return;
    fShown = true;
    CenterOnScreen(this);
    // Has to come before LoadLine, whose last step loads the five journals for the owner set here.
    SetOwnerOfJournals();
    // A baseline of the initial control values. LoadLine replaces it for a stored line; for a new
    // one it is not consulted, since saving then writes every field.
    fLoaded = Values(nullptr, nullptr);
    if (Id > 0)
        LoadLine();
}

void TEditLineSprForm::SetOwnerOfJournals()
{
    const TElOwner owner{Id, -1, 0, obEL_AirLine};
    for (TElJournalGrid *g : {RemontGrid, DefectsGrid, SwitchesGrid, DamagesGrid, TestsGrid}) {
        g->SetOwner(owner);
        // A new line has no journals until it is stored.
        for (QWidget *b : {(QWidget *)g->AddBtn, (QWidget *)g->EditBtn, (QWidget *)g->DelBtn})
            b->setEnabled(Id > 0);
    }
}

void TEditLineSprForm::LoadLine()
{
    {
        // The inner block ends the life of closer before LoadElements and LoadProlets take the
        // same dataset for their own queries.
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        TCloseOnExit closer{dop};
        DM->AppServer(QStringLiteral("ElectroLines"), {Id, 0, QString(), 22});
        dop.Open();
        if (dop.IsEmpty())
            throw ETextError(QStringLiteral("Электролиния не найдена на сервере."));
        CaptionEdit->setText(dop.FieldByName("Caption").AsString());
        InvNumberEdit->setText(dop.FieldByName("InvNumber").AsString());
        YearEdit->setText(dop.FieldByName("YearVvod").AsString());
        DlinaEdit->setText(FloatFieldText(dop.FieldByName("Dlina").AsFloat()));
        TField &rem = dop.FieldByName("DateRem");
        DateRemEdit->setText(rem.IsNull() || !rem.AsDateTime().isValid() ? QString() : rem.AsDateTime().toString(QStringLiteral("dd.MM.yyyy")));
        PodvCapEdit->setText(dop.FieldByName("PodveskaCap").AsString());
        PodvOwnerEdit->setText(dop.FieldByName("PodveskaOwner").AsString());
        PodvProletsMemo->setPlainText(dop.FieldByName("PodveskaNumbers").AsString());
        DopInfoMemo->setPlainText(dop.FieldByName("DopInfo").AsString());
        // findData gives -1 for an id the combo does not list, and the combo then shows nothing.
        // The same holds for the next two. Since the baseline below is taken afterwards, it also
        // contains -1, so an unlisted id, say organisation 12, compares as unchanged on saving and
        // stays as stored.
        ClassesCB->setCurrentIndex(ClassesCB->findData(dop.FieldByName("UClass").AsInteger()));
        PrinCBox->setCurrentIndex(PrinCBox->findData(dop.FieldByName("Prin").AsInteger()));
        TypesCBox->setCurrentIndex(TypesCBox->findData(dop.FieldByName("Tip").AsInteger()));
    }
    // Taken from the controls and not from the dataset, so that both sides of the later comparison
    // have gone through the same text conversion. A field the user did not touch compares equal
    // even if its displayed form differs from the stored value.
    fLoaded = Values(nullptr, nullptr);
    LoadElements(OporsLB, 25);
    LoadProlets();
    LoadElements(MuftuLB, 27);
    LoadElements(TrubuLB, 28);
    for (TElJournalGrid *g : {SwitchesGrid, DefectsGrid, TestsGrid, DamagesGrid, RemontGrid})
        g->Load();
}

// Mode selects the server query: 25 for the poles, 27 for the couplings, 28 for the ducts. Each
// row must have Id and Cod; the code becomes the visible text and the id goes into Qt::UserRole,
// where OpenElement reads it.
void TEditLineSprForm::LoadElements(QListWidget *List, int Mode)
{
    List->clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("ElectroLines"), {Id, 0, QString(), Mode});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &cod = dop.FieldByName("Cod");
    for (dop.First(); !dop.Eof(); dop.Next()) {
        auto *item = new QListWidgetItem(cod.AsString(), List);
        item->setData(Qt::UserRole, id.AsInteger());
    }
}

// Fills the grid from query 26. It is called on loading and again after a span's own card has been
// saved, so it must stay repeatable without touching the other tabs or the typed values.
void TEditLineSprForm::LoadProlets()
{
    TWaitScope wait;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("ElectroLines"), {Id, 0, QString(), 26});
    dop.Open();
    fProlets->Fill(dop);
}

void TEditLineSprForm::OpenElement(QListWidget *List, int ObjType)
{
    QListWidgetItem *item = List->currentItem();
    if (!item)
        return;
    // The list comes from the server, but GetInfo needs the object from the in-memory model. If
    // the model has no array for the type, or no object with that id, the click does nothing.
    TSchemObjectsArr *arr = Man().Objects(TObjType(ObjType));
    if (TSchemObject *o = arr ? arr->Find(item->data(Qt::UserRole).toInt()) : nullptr)
        o->GetInfo();
}

void TEditLineSprForm::ProletInfoBtnClick()
{
    TTreeNode *n = ProletsVST->FocusedNode();
    if (!n)
        return;
    std::unique_ptr<TEl_EditProletForm> d(new TEl_EditProletForm(this));
    // The parent id comes from the span's row and not from this card's Id. A row without that
    // value gives 0.
    d->IdParent = fProlets->Row(n).value(QStringLiteral("IdAirLine")).toInt();
    d->Id = n->Id;
    // 1 is taken as the sign that the span was stored; after any other result the grid keeps its
    // rows and focus.
    if (d->exec() == 1)
        LoadProlets();
}

void TEditLineSprForm::PrinBtnClick()
{
    // The id is remembered and not the index, because editing the reference book can shift the
    // rows. If the chosen organisation is gone afterwards, FillPrin leaves the combo without a
    // selection.
    const int wanted = PrinCBox->currentIndex() < 0 ? -1 : PrinCBox->currentData().toInt();
    ShowRefBook(QStringLiteral("TPrinForm"), this);
    FillPrin(wanted);
}

// Serves two callers. With null pointers it takes a snapshot and passes over bad input; with both
// pointers given it also reports the first bad field and its control, length before date.
// ErrorControl must not be null when Error is given. The keys are used by OkBtnClick as dataset
// field names, so they have to match exactly.
QVariantMap TEditLineSprForm::Values(QString *Error, QWidget **ErrorControl) const
{
    QVariantMap v;
    const auto comboId = [](QComboBox *c) { return c->currentIndex() < 0 ? -1 : c->currentData().toInt(); };
    v.insert(QStringLiteral("Caption"), CaptionEdit->text());
    v.insert(QStringLiteral("InvNumber"), InvNumberEdit->text());
    v.insert(QStringLiteral("YearVvod"), YearEdit->text().trimmed().isEmpty() ? 0 : YearEdit->text().trimmed().toInt());
    const QString length = DlinaEdit->text().trimmed();
    bool ok = true;
    // An empty length counts as 0 and is no error, since ok keeps its initial true. Other text is
    // read in the default locale: where the comma is the decimal separator, "12,5" gives 12.5.
    // Text that does not parse gives 0 with ok false.
    const double dlina = length.isEmpty() ? 0 : QLocale().toDouble(length, &ok);
    if (!ok && Error && Error->isEmpty()) {
        *Error = QStringLiteral("Значение \"%1\" поля \"Длина, м\" не является числом.").arg(length);
        *ErrorControl = DlinaEdit;
    }
    v.insert(QStringLiteral("Dlina"), dlina);
    v.insert(QStringLiteral("PodveskaNumbers"), PodvProletsMemo->toPlainText());
    v.insert(QStringLiteral("PodveskaCap"), PodvCapEdit->text());
    v.insert(QStringLiteral("PodveskaOwner"), PodvOwnerEdit->text());
    const QString date = DateRemEdit->text();
    QVariant rem;
    // The empty mask ("  .  .    ") is no date.
    if (!QString(date).remove(QLatin1Char('.')).trimmed().isEmpty()) {
        // Complete digits may still be no date: "31.02.2024" fails here and is reported, while
        // "05.03.2021" becomes 5 March 2021 at midnight. An invalid date leaves rem null.
        const QDate d = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid() && Error && Error->isEmpty()) {
            *Error = QStringLiteral("Значение \"%1\" поля \"Дата ремонта\" не является датой.").arg(date);
            *ErrorControl = DateRemEdit;
        }
        if (d.isValid())
            rem = QDateTime(d, QTime(0, 0));
    }
    v.insert(QStringLiteral("DateRem"), rem);
    v.insert(QStringLiteral("DopInfo"), DopInfoMemo->toPlainText());
    v.insert(QStringLiteral("Tip"), comboId(TypesCBox));
    v.insert(QStringLiteral("Prin"), comboId(PrinCBox));
    v.insert(QStringLiteral("UClass"), comboId(ClassesCB));
    return v;
}

// Checks the input, gets the row (21 creates one, 22 fetches the stored one), writes the fields
// and applies the update. If a new line cannot be stored, its row is removed again with 23 and Id
// returns to 0. On a failed save the card stays open with the input intact.
void TEditLineSprForm::OkBtnClick()
{
    QString error;
    QWidget *errorControl = nullptr;
    // Checked before the first server call, so bad input does not leave a freshly created row
    // behind.
    const QVariantMap values = Values(&error, &errorControl);
    if (!error.isEmpty()) {
        ShowMessage(error);
        errorControl->setFocus();
        return;
    }
    // Fixed now, because Id is overwritten with the new row's id further down while the later
    // steps still need to know which case this is.
    const bool isNew = Id == 0;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    bool created = false;
    bool stored = false;
    try {
        // Declared inside the try block so that it is destroyed before the handler runs; the
        // handler makes a server call of its own.
        TCloseOnExit closer{dop};
        DM->AppServer(QStringLiteral("ElectroLines"), {isNew ? 0 : Id, 0, QString(), isNew ? 21 : 22});
        // Set after the call has returned: if the call itself throws, there is no row to take
        // back.
        created = isNew;
        dop.Open();
        if (dop.IsEmpty())
            throw ETextError(QStringLiteral("Электролиния не найдена на сервере."));
        dop.Edit();
        // Read before any field is written, so that the removal can name the new row if a later
        // step fails.
        Id = dop.FieldByName("Id").AsInteger();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // For a stored line, a field equal to its baseline is skipped and keeps the value the
            // server has just returned. If the length alone went from 100 to 120, Dlina is the one
            // field written. A new line has no stored values, so all its fields are written.
            if (!isNew && fLoaded.value(it.key()) == it.value())
                continue;
            TField &f = dop.FieldByName(it.key());
            // A missing date has to become a database null, which needs Clear; the other fields
            // take their value as it is.
            if (it.key() == QLatin1String("DateRem"))
                it.value().isNull() ? f.Clear() : f.SetAsDateTime(it.value().toDateTime());
            else
                f.SetValue(it.value());
        }
        dop.Post();
        // A failure reported here as false does not go through the handler below; it is dealt with
        // after the block.
        stored = ApplyUpdatesOrShow(dop, QStringLiteral("Ошибка сохранения!"));
    } catch (...) {
        stored = false;
        if (created) {
            // A second failure during the removal is swallowed so that the rethrow below passes on
            // the first error, the one that explains why the save failed.
            try {
                DM->AppServer(QStringLiteral("ElectroLines"), {Id, 0, QString(), 23});
            } catch (...) {
            }
            // Back to 0, so that the next attempt creates a row again and does not look for the
            // removed one.
            Id = 0;
        }
        throw;
    }
    if (!stored) {
        // A new line whose first save failed is taken back; the card keeps the input.
        if (created) {
            DM->AppServer(QStringLiteral("ElectroLines"), {Id, 0, QString(), 23});
            Id = 0;
        }
        return;
    }
    done(1);
}

void TEditLineSprForm::keyPressEvent(QKeyEvent *Event)
{
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && Event->modifiers() == Qt::ControlModifier) {
        OkBtnClick();
        return;
    }
    // Handled here because QDialog would close with 0 on Escape, while this card reports every
    // cancel as 2.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        done(2);
        return;
    }
    // Plain Enter is swallowed so that finishing a field with it cannot set off a button through
    // QDialog's default handling.
    if (enter)
        return;
    QDialog::keyPressEvent(Event);
}

bool TEditLineSprForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ControlModifier) {
            OkBtnClick();
            // Returning true keeps the key from the memo, also when the save was refused and the
            // card stays open.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

QMap<QString, QString> TEditLineSprForm::PrintTexts() const
{
    // The texts come from the controls and not from the stored row, so edits that have not been
    // saved are printed too. Combos give their visible caption, not the id.
    return {{QStringLiteral("NameMemo"), CaptionEdit->text()},
            {QStringLiteral("Class"), ClassesCB->currentText()},
            {QStringLiteral("Tip"), TypesCBox->currentText()},
            {QStringLiteral("Nomer"), InvNumberEdit->text()},
            {QStringLiteral("GodVVoda"), YearEdit->text()},
            {QStringLiteral("Dlina"), DlinaEdit->text()},
            {QStringLiteral("Prin"), PrinCBox->currentText()},
            {QStringLiteral("DateRem"), DateRemEdit->text().isEmpty() ? kEmptyDateText : DateRemEdit->text()},
            {QStringLiteral("DispNaim"), PodvCapEdit->text()},
            {QStringLiteral("Vladelec"), PodvOwnerEdit->text()},
            {QStringLiteral("NomeraProl"), PodvProletsMemo->toPlainText()},
            {QStringLiteral("DopInfo"), DopInfoMemo->toPlainText()}};
}

// Bands 1 to 9 follow the order of the tabs after the first one. A list gives rows of one cell, a
// grid gives what ElPrintRows makes of it, and any other band number gives no rows.
QList<QStringList> TEditLineSprForm::PrintRows(int Band) const
{
    QList<QStringList> rows;
    const auto list = [&](QListWidget *l) {
        for (int i = 0; i < l->count(); ++i)
            rows << QStringList{l->item(i)->text()};
    };
    const auto grid = [&](TTreeGrid *g) { rows << ElPrintRows(g); };
    switch (Band) {
    case 1: list(OporsLB); break;
    case 2: grid(ProletsVST); break;
    case 3: list(MuftuLB); break;
    case 4: list(TrubuLB); break;
    case 5: grid(RemontGrid->Grid); break;
    case 6: grid(DefectsGrid->Grid); break;
    case 7: grid(SwitchesGrid->Grid); break;
    case 8: grid(DamagesGrid->Grid); break;
    case 9: grid(TestsGrid->Grid); break;
    }
    return rows;
}

void TEditLineSprForm::PrintBtnClick()
{
    Report()->Preview();
}

std::unique_ptr<TReportShablon> TEditLineSprForm::Report() const
{
    // Entry b - 1 names the columns of band b. The rows carry no names of their own, so names and
    // cells are matched by position.
    static const char *const fields[] = {"Opora", "Nachalo,Konec,Dlina,Marka", "Mufta", "Truba", "Tip,Data,Vid,Ispolnil,Opisanie",
                                         "Defekt,DateObn,DateUstr,Ispolnil,Opisanie", "DateOff,DateOn,DatePod,APV,AVR",
                                         "DateObn,DateUstr,Obn,Ustr", "Tip,Data,Provel,Sostavil,Zakl"};
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds;
    // For b = 2 the feed is called frxUserDataSet2, its names split into Nachalo, Konec, Dlina and
    // Marka, and its rows are those of the span grid.
    for (int b = 1; b <= 9; ++b)
        feeds.insert(QStringLiteral("frxUserDataSet%1").arg(b),
                     ReportTableFeed(QString::fromLatin1(fields[b - 1]).split(QLatin1Char(',')), PrintRows(b)));
    return CardReport(QStringLiteral("TEditLineSprForm"), windowTitle(), PrintTexts(), feeds);
}
