/*
 * Builds the passport card of an electricity consumer on top of the general consumer card. The
 * constructor reworks the inherited first page, adds a contracts page and a metering page, and
 * binds their controls to fields of two records, the system row and the edge row. Loading runs the
 * base part, then fills the book lists by the ids stored in those rows and shows the feeding
 * line's caption. The remaining code locks the pages by access level, words the messages about
 * missing or unwritten rows, and turns what the controls show into a printout.
 */
#include "cards/electric/EL_PotrDat.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const TPotrCardKind kElectro{QStringLiteral("TPotrElectroForm"), QStringLiteral("Паспорт: Абонент"), 12,
                             QStringLiteral("Dat_ELECTRO_Potr"),  QStringLiteral("Dat_ELECTRO_Potr"), QString(),
                             QStringLiteral("Данные по потребителю (инфо) ")};
// Shared by the fill in LoadOwn and by the refill after a book is edited, so the first item of a
// list reads the same both ways.
const QString kNotSet = QStringLiteral("Не указано");

// A list of the card: its combo box, its book, its first item and its field.
struct TElectroList
{
    QComboBox *Combo;
    const char *Book;
    // When false, LoadOwn passes an empty first text instead of kNotSet; the consumer type is the
    // one list that does so.
    bool NotSetFirst;
    // Picks the data set the stored id is read from: System means cdsPotrSystem, anything else
    // falls to cdsUchastki.
    TCardData Data;
    const char *Field;
};

// Wording for the printout, where a check box has to become text.
QString CheckText(const QCheckBox *Box)
{
    return Box->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// The group box starts without a parent; adding it to the layout hands it to the page that carries
// the layout, so the page deletes it together with its memo.
QPlainTextEdit *ContractMemo(QVBoxLayout *Page, const QString &Caption)
{
    auto *group = new QGroupBox(Caption);
    auto *memo = new QPlainTextEdit(group);
    (new QVBoxLayout(group))->addWidget(memo);
    Page->addWidget(group);
    return memo;
}

} // namespace

// The order matters: the base constructor has to create the first page, its form layout and the
// tab control before rows and tabs are added here, and the controls must exist before the tables
// at the end bind them.
TPotrElectroForm::TPotrElectroForm(QWidget *Owner) : TPotrCardForm(Owner, kElectro)
{
    resize(460, 640);
    // The consumer base's geodesy and flow rows are no part of this card.
    for (QWidget *w : {static_cast<QWidget *>(GeoDBEdit), static_cast<QWidget *>(DBEdit1)}) {
        // Hiding the row takes its label away too but leaves the control alive. The entry in
        // Fields is a separate thing, so it is removed as well; otherwise the table would keep a
        // field that the card doesn't show.
        MainLayout->setRowVisible(w, false);
        Fields.removeIf([w](const TCardField &f) { return f.Control == w; });
    }
    // A second name for the inherited edit, not a new control: a change through either pointer is
    // seen through both, and the printout reads it under this one.
    LSchetEdit = AbonEdit;
    // labelForField gives a plain widget, or null for a row without a label, hence the checked
    // cast.
    if (auto *label = qobject_cast<QLabel *>(MainLayout->labelForField(AbonEdit)))
        label->setText(QStringLiteral("Лицевой счет"));
    // The field table keeps its own copy of the label, so changing the one on the page isn't
    // enough; both have to be renamed together.
    for (TCardField &f : Fields)
        if (f.Control == AbonEdit)
            f.Label = QStringLiteral("Лицевой счет");

    // "Ввод".
    InWorkDBCB = new QCheckBox(QStringLiteral("Включен"), VvodTS);
    // Receives the row of the floors edit. The layout sets it to -1 if the edit isn't there, and
    // inserting at -1 appends the row at the end.
    int floors = 0;
    QFormLayout::ItemRole role;
    MainLayout->getWidgetPosition(EtagiDBEdit, &floors, &role);
    // Inserting at the floors' own row pushes the floors down: if they were in row 4, the check
    // box takes row 4 and the floors move to row 5.
    MainLayout->insertRow(floors, QString(), InWorkDBCB);
    LineEdit = new QLineEdit(VvodTS);
    LineEdit->setReadOnly(true);
    TipCB = new QComboBox(VvodTS);
    CategoryCB = new QComboBox(VvodTS);
    const QStringList categories{QStringLiteral("первая"), QStringLiteral("вторая"), QStringLiteral("третья")};
    // Each item carries its index as data, so the three categories are 0, 1 and 2 by position and
    // by data alike. Reordering the captions would change what a number means.
    for (int i = 0; i < categories.size(); ++i)
        CategoryCB->addItem(categories[i], i);
    // Index 2 is "третья", the choice shown until a record is loaded.
    CategoryCB->setCurrentIndex(2);
    MainLayout->addRow(QStringLiteral("Питающая линия"), LineEdit);
    MainLayout->addRow(QStringLiteral("Тип потребителя"), TipCB);
    MainLayout->addRow(QStringLiteral("Категория"), CategoryCB);
    // Makes a group with captions in the upper grid row and number edits below them, one column
    // each. The edits are appended in the order of Labels, and the callers rely on that order to
    // tell them apart.
    auto numbers = [this](const QString &Caption, const QStringList &Labels, QVector<QLineEdit *> &Edits) {
        auto *group = new QGroupBox(Caption, VvodTS);
        auto *grid = new QGridLayout(group);
        for (int i = 0; i < Labels.size(); ++i) {
            auto *e = new QLineEdit(group);
            FloatField(e);
            grid->addWidget(new QLabel(Labels[i], group), 0, i);
            grid->addWidget(e, 1, i);
            Edits << e;
        }
        MainLayout->addRow(group);
    };
    QVector<QLineEdit *> power, current;
    numbers(QStringLiteral("Мощность, KВт"), {QStringLiteral("активная"), QStringLiteral("реактивная"), QStringLiteral("суммарная"), QStringLiteral("cos")},
            power);
    // Positions follow the captions just passed: "cos" is the fourth, so it is power[3]. Adding,
    // dropping or moving a caption means changing these indexes too.
    PEdit = power[0], QEdit = power[1], SEdit = power[2], cosFEdit = power[3];
    auto *phases = new QGroupBox(QStringLiteral("Наличие фаз"), VvodTS);
    auto *ph = new QHBoxLayout(phases);
    DBCheckBox1 = new QCheckBox(QStringLiteral("A"), phases);
    DBCheckBox2 = new QCheckBox(QStringLiteral("B"), phases);
    DBCheckBox3 = new QCheckBox(QStringLiteral("C"), phases);
    DBCheckBox4 = new QCheckBox(QStringLiteral("Ноль"), phases);
    for (QCheckBox *b : {DBCheckBox1, DBCheckBox2, DBCheckBox3, DBCheckBox4})
        ph->addWidget(b);
    ph->addStretch();
    MainLayout->addRow(phases);
    numbers(QStringLiteral("Ток, А"), {QStringLiteral("активный"), QStringLiteral("реактивный"), QStringLiteral("суммарный")}, current);
    // Same rule as for the power edits, with three captions and so indexes 0 to 2.
    IPEdit = current[0], IQEdit = current[1], ISEdit = current[2];
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);

    // "Договора".
    DogovorTS = new QWidget(PageControl);
    auto *dog = new QVBoxLayout(DogovorTS);
    RekvizitDBMemo = ContractMemo(dog, QStringLiteral("Физ. лицо / Юр. лицо"));
    PhonesDBMemo = ContractMemo(dog, QStringLiteral("Контактные телефоны"));
    DogPeredachaDBMemo = ContractMemo(dog, QStringLiteral("Договор на передачу электрической энергии"));
    DogPostavkaDBMemo = ContractMemo(dog, QStringLiteral("Договор электроснабжения/поставки"));
    BalanceDBMemo = ContractMemo(dog, QStringLiteral("Граница балансовой принадлежности"));
    // Index 1 makes this the second tab; tabs that already stood there move right. The metering
    // page then goes in at 2, directly after it.
    PageControl->insertTab(1, DogovorTS, QStringLiteral("Договора"));

    // "Узел учета".
    UchetTS = new QWidget(PageControl);
    auto *uch = new QFormLayout(UchetTS);
    PriborNumberDBEdit = new QLineEdit(UchetTS);
    // BookList returns the combo box and sets the button through its reference argument. The
    // combo's parent is the row holding both, which is why parentWidget() is what goes into the
    // form below; adding the combo itself would tear it away from its button.
    PriborCB = BookList(UchetTS, PriborBtn, QStringLiteral("TsElectricPriborsForm"));
    IsASCUEDBCB = new QCheckBox(QStringLiteral("Подключен в АСКУЭ"), UchetTS);
    UselDateProduceDBEdit = new QLineEdit(UchetTS);
    UselDateSetupDBEdit = new QLineEdit(UchetTS);
    UselDateLastPoverkaEdit = new QLineEdit(UchetTS);
    UselDateNextPoverkaEdit = new QLineEdit(UchetTS);
    for (QLineEdit *e : {UselDateProduceDBEdit, UselDateSetupDBEdit, UselDateLastPoverkaEdit, UselDateNextPoverkaEdit})
        CardDateEdit(e);
    UselPlaceCB = BookList(UchetTS, UselPlaceBtn, QStringLiteral("TElectricPriborPlacesForm"));
    UselMethodCB = BookList(UchetTS, UselMethodBtn, QStringLiteral("TElectricPriborMethodsForm"));
    UselPrinCB = BookList(UchetTS, UselPrinBtn, QStringLiteral("TPrinForm"));
    UselExecutorEdit = new QLineEdit(UchetTS);
    DBMemo1 = new QPlainTextEdit(UchetTS);
    uch->addRow(QStringLiteral("Заводской номер"), PriborNumberDBEdit);
    uch->addRow(QStringLiteral("Тип прибора"), PriborCB->parentWidget());
    uch->addRow(IsASCUEDBCB);
    uch->addRow(QStringLiteral("Дата выпуска"), UselDateProduceDBEdit);
    uch->addRow(QStringLiteral("Дата установки"), UselDateSetupDBEdit);
    uch->addRow(QStringLiteral("Дата последней поверки"), UselDateLastPoverkaEdit);
    uch->addRow(QStringLiteral("Дата следующей поверки"), UselDateNextPoverkaEdit);
    uch->addRow(QStringLiteral("Место установки"), UselPlaceCB->parentWidget());
    uch->addRow(QStringLiteral("Метод расчета"), UselMethodCB->parentWidget());
    uch->addRow(QStringLiteral("Принадлежность"), UselPrinCB->parentWidget());
    uch->addRow(QStringLiteral("Исполнитель"), UselExecutorEdit);
    uch->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    PageControl->insertTab(2, UchetTS, QStringLiteral("Узел учета"));
    PageControl->setCurrentWidget(VvodTS);

    using K = TCardFieldKind;
    // System is the consumer's own row, with loads, phases and contracts; Edge is the row of the
    // metering point. LoadOwn reads the same pair from cdsPotrSystem and cdsUchastki.
    const TCardData sys = TCardData::System, uchData = TCardData::Edge;
    Bind(InWorkDBCB, sys, QStringLiteral("InWork"), K::Check, QStringLiteral("Включен"));
    Bind(TipCB, sys, QStringLiteral("Tip"), K::List, QStringLiteral("Тип потребителя"));
    Bind(CategoryCB, sys, QStringLiteral("Category"), K::List, QStringLiteral("Категория"));
    const struct
    {
        QWidget *Control;
        const char *Field;
        K Kind;
        const char *Label;
    } system[] = {{PEdit, "P", K::Float, "Мощность, KВт (активная)"},       {QEdit, "Q", K::Float, "Мощность, KВт (реактивная)"},
                  {SEdit, "S", K::Float, "Мощность, KВт (суммарная)"},      {cosFEdit, "cosF", K::Float, "Мощность, KВт (cos)"},
                  {DBCheckBox1, "IsA", K::Check, "A"},                      {DBCheckBox2, "IsB", K::Check, "B"},
                  {DBCheckBox3, "IsC", K::Check, "C"},                      {DBCheckBox4, "IsZ", K::Check, "Ноль"},
                  {IPEdit, "IP", K::Float, "Ток, А (активный)"},            {IQEdit, "IQ", K::Float, "Ток, А (реактивный)"},
                  {ISEdit, "I", K::Float, "Ток, А (суммарный)"},            {RekvizitDBMemo, "Rekvizitu", K::Text, "Физ. лицо / Юр. лицо"},
                  {PhonesDBMemo, "Phones", K::Text, "Контактные телефоны"}, {DogPeredachaDBMemo, "DogPeredach", K::Text, "Договор на передачу"},
                  {DogPostavkaDBMemo, "DogPostavka", K::Text, "Договор электроснабжения/поставки"},
                  {BalanceDBMemo, "PrinEdge", K::Text, "Граница балансовой принадлежности"}};
    // Field names are plain ASCII, but the labels hold Cyrillic in UTF-8 and need fromUtf8. Read
    // as Latin-1, the four letters of "Ноль" would turn into eight wrong characters.
    for (const auto &f : system)
        Bind(f.Control, sys, QString::fromLatin1(f.Field), f.Kind, QString::fromUtf8(f.Label));
    // The list fields here are named again in the table of LoadOwn, which picks the selected item
    // from them. Rename a field in both places, or the list will show one field and be bound to
    // another.
    const struct
    {
        QWidget *Control;
        const char *Field;
        K Kind;
        const char *Label;
    } metering[] = {{PriborNumberDBEdit, "Number", K::Text, "Заводской номер"},
                    {PriborCB, "Pribor", K::List, "Тип прибора"},
                    {IsASCUEDBCB, "IsASCUE", K::Check, "Подключен в АСКУЭ"},
                    {UselDateProduceDBEdit, "DateProduce", K::Date, "Дата выпуска"},
                    {UselDateSetupDBEdit, "DateSetup", K::Date, "Дата установки"},
                    {UselDateLastPoverkaEdit, "DateLastPoverka", K::Date, "Дата последней поверки"},
                    {UselDateNextPoverkaEdit, "DateNextPoverka", K::Date, "Дата следующей поверки"},
                    {UselPlaceCB, "IdPlace", K::List, "Место установки"},
                    {UselMethodCB, "IdMethod", K::List, "Метод расчета"},
                    {UselPrinCB, "Prin", K::List, "Принадлежность"},
                    {UselExecutorEdit, "Executor", K::Text, "Исполнитель"},
                    {DBMemo1, "DopInfo", K::Text, "Дополнительная информация"}};
    for (const auto &f : metering)
        Bind(f.Control, uchData, QString::fromLatin1(f.Field), f.Kind, QString::fromUtf8(f.Label));

    // The five rows tested in the order element, card, metering point, line, system; applied in
    // the order card, system, metering point, element.
    Options.EdgeRows = true;
    Options.EdgeTestedAfterInfo = true;
    // EdgeInfo, the line's row, comes last. ApplyTextOf has a message for each of the five rows
    // named here.
    Options.ApplyOrder = {TCardData::Info, TCardData::System, TCardData::Edge, TCardData::Schema, TCardData::EdgeInfo};
}

// Puts a combo box and a "..." button on one row; the button opens the book's editor for that
// combo. The combo starts empty, as LoadOwn fills it. The caller places the combo's parent in its
// layout.
QComboBox *TPotrElectroForm::BookList(QWidget *Page, QToolButton *&Button, const QString &Book)
{
    auto *row = new QWidget(Page);
    auto *h = new QHBoxLayout(row);
    // Without this the row would be inset by the default margins and not line up with the plain
    // edits of the form.
    h->setContentsMargins(0, 0, 0, 0);
    auto *combo = new QComboBox(row);
    Button = new QToolButton(row);
    Button->setText(QStringLiteral("..."));
    Button->setToolTip(QStringLiteral("Редактирование списка"));
    h->addWidget(combo, 1);
    h->addWidget(Button);
    // Book and combo are captured by value because the click comes long after this call has
    // returned and its arguments are gone. With the form as context, the connection ends when the
    // form is destroyed.
    connect(Button, &QToolButton::clicked, this, [this, Book, combo] { EditRefBookList(Book, this, combo, kNotSet); });
    return combo;
}

// Expects the three data sets to hold the consumer's rows already, since it reads their current
// values. A missing field is tolerated: a list then gets -1 and the line caption stays empty.
void TPotrElectroForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
    // The consumer type is the only list without a "not set" item; the four lists of the metering
    // point have one.
    const TElectroList lists[] = {{TipCB, "TElectricPotrTypesForm", false, TCardData::System, "Tip"},
                                  {PriborCB, "TsElectricPriborsForm", true, TCardData::Edge, "Pribor"},
                                  {UselPlaceCB, "TElectricPriborPlacesForm", true, TCardData::Edge, "IdPlace"},
                                  {UselMethodCB, "TElectricPriborMethodsForm", true, TCardData::Edge, "IdMethod"},
                                  {UselPrinCB, "TPrinForm", true, TCardData::Edge, "Prin"}};
    for (const TElectroList &l : lists) {
        TClientDataSet &ds = l.Data == TCardData::System ? DM->cdsPotrSystem : DM->cdsUchastki;
        // Null when the data set has no such field, which is treated below like a null value: both
        // give -1.
        const TField *stored = ds.FindField(QString::fromLatin1(l.Field));
        // A stored 0 selects "Не указано"; -1 or an id the list lacks selects nothing; an untouched
        // list writes nothing.
        const int wanted = stored && !stored->IsNull() ? stored->AsInteger() : -1;
        // For the metering lists a stored 0 leads to "Не указано", while a null becomes -1 and
        // leaves the list without a selection, so the two cases stay distinguishable on screen.
        FillRefBookList(QString::fromLatin1(l.Book), l.Combo, l.NotSetFirst ? kNotSet : QString(), wanted);
        // Has to follow the fill, so that the selection just made is taken as the loaded state and
        // not as a change by the user.
        MarkLoaded(l.Combo);
    }
    // Shown for information: the edit is read-only and isn't bound to a field here, so nothing
    // typed or loaded in it goes back to the line's row.
    const TField *line = DM->cdsUchInfo.FindField(QStringLiteral("LineCap"));
    LineEdit->setText(line ? line->AsString() : QString());
    // Brings the card back to its first page after each load, whichever tab was open before.
    PageControl->setCurrentWidget(VvodTS);
}

// The level is looked up by the kind's main key and the contour. Level 2 and above leaves the
// controls as they are; 1 or 0 locks them. The method only disables, it doesn't enable anything
// again.
void TPotrElectroForm::ApplyAccessOwn()
{
    // Below 2 the name, the address and the three pages of the subscriber take no change.
    if (GetAccType(Kind().MainKey, IdKontur) > 1)
        return;
    // Disabling a parent widget disables its children, so three pages cover their edits, lists and
    // book buttons at once. The address is locked through its parent for the same reason, together
    // with whatever shares that row.
    for (QWidget *w : {static_cast<QWidget *>(NameEdit), AddressEdit->parentWidget(), VvodTS, DogovorTS, UchetTS})
        w->setEnabled(false);
}

// The bracketed part tells the user which of the five rows failed to be written. A value outside
// the switch gives an empty text, so a new kind of row needs a case here.
QString TPotrElectroForm::ApplyTextOf(TCardData Data) const
{
    const QString head = QStringLiteral("Проблемы с записью данных по абоненту ");
    switch (Data) {
    case TCardData::Info: return head + QStringLiteral("(Доп. Инфо)");
    case TCardData::System: return head + QStringLiteral("(Гидравлика)");
    case TCardData::Edge: return head + QStringLiteral("(Узел учета)");
    case TCardData::EdgeInfo: return head + QStringLiteral("(Уч. Инфо)");
    case TCardData::Schema: return head + QStringLiteral("(Схема)");
    }
    return QString();
}

// Joins a description of the row, the window title and a common ending. Saving changes the wording
// of just the metering point and line rows, which are called sections while loading and consumer
// data while saving.
QString TPotrElectroForm::NotFoundOwn(TCardData Data, bool Saving) const
{
    const QString c = windowTitle(), tail = QStringLiteral(" не найдены!");
    switch (Data) {
    case TCardData::Schema: return QStringLiteral("Данные по схеме ") + c + tail;
    case TCardData::Info: return QStringLiteral("Данные по потребителю (инфо) ") + c + tail;
    case TCardData::Edge:
        return (Saving ? QStringLiteral("Данные по потребителю (узел учета)") : QStringLiteral("Данные по участкам ")) + c + tail;
    case TCardData::EdgeInfo:
        // When saving, this reads exactly like the Info message above, so the text alone doesn't
        // tell which of the two rows was missing.
        return (Saving ? QStringLiteral("Данные по потребителю (инфо) ") : QStringLiteral("Данные по участкам (инфо) ")) + c + tail;
    case TCardData::System: return QStringLiteral("Данные по потребителю ") + c + tail;
    }
    return QString();
}

// Each phase adds its letter and a space, the neutral its word without one: all four give "A B C
// Ноль", A and C alone give "A C " with the closing space, none gives an empty text.
QString TPotrElectroForm::PhasesText(bool A, bool B, bool C, bool Zero)
{
    return QString(A ? QStringLiteral("A ") : QString()) + (B ? QStringLiteral("B ") : QString()) + (C ? QStringLiteral("C ") : QString()) +
           (Zero ? QStringLiteral("Ноль") : QString());
}

// Takes the texts from the controls, not from the data sets, so the printout shows the card as it
// stands on screen, including edits not yet saved.
QMap<QString, QString> TPotrElectroForm::ElectroPrintTexts() const
{
    // The building pages must exist by now, as b is used directly. The cadastral number comes from
    // the combo box if the pages have one, otherwise from the edit.
    const TBuildingPages *b = Pages();
    // A map holds one value per key, so texts of the same sort from different pages carry
    // different keys: DopInfo, DopInfo2 and DopInfo3 for the notes, Prin and Prin2 for the
    // ownership.
    return {
        {QStringLiteral("NameMemo"), NameEdit->text()},
        {QStringLiteral("Address"), AddressEdit->text()},
        {QStringLiteral("Lic"), LSchetEdit->text()},
        {QStringLiteral("Floor"), EtagiDBEdit->text()},
        {QStringLiteral("Height"), VisotaDBEdit->text()},
        {QStringLiteral("PitLine"), LineEdit->text()},
        {QStringLiteral("TipPotr"), TipCB->currentText()},
        {QStringLiteral("NalPhases"),
         PhasesText(DBCheckBox1->isChecked(), DBCheckBox2->isChecked(), DBCheckBox3->isChecked(), DBCheckBox4->isChecked())},
        {QStringLiteral("Category"), CategoryCB->currentText()},
        {QStringLiteral("MoshAct"), PEdit->text()},
        {QStringLiteral("MoshReact"), QEdit->text()},
        {QStringLiteral("MoshSum"), SEdit->text()},
        {QStringLiteral("MoshCos"), cosFEdit->text()},
        {QStringLiteral("TokAct"), IPEdit->text()},
        {QStringLiteral("TokReact"), IQEdit->text()},
        {QStringLiteral("TokSum"), ISEdit->text()},
        {QStringLiteral("DopInfo"), VvodDopInfoDBMemo->toPlainText()},
        {QStringLiteral("Fiz"), RekvizitDBMemo->toPlainText()},
        {QStringLiteral("ContactPhone"), PhonesDBMemo->toPlainText()},
        {QStringLiteral("DogPered"), DogPeredachaDBMemo->toPlainText()},
        {QStringLiteral("DogElectro"), DogPostavkaDBMemo->toPlainText()},
        {QStringLiteral("Soderzh"), BalanceDBMemo->toPlainText()},
        {QStringLiteral("ZavodNum"), PriborNumberDBEdit->text()},
        {QStringLiteral("TipPribora"), PriborCB->currentText()},
        {QStringLiteral("Podkl"), CheckText(IsASCUEDBCB)},
        {QStringLiteral("DateVip"), UselDateProduceDBEdit->displayText()},
        {QStringLiteral("DateUst"), UselDateSetupDBEdit->displayText()},
        {QStringLiteral("DatePosl"), UselDateLastPoverkaEdit->displayText()},
        {QStringLiteral("DateSled"), UselDateNextPoverkaEdit->displayText()},
        {QStringLiteral("PlaceUst"), UselPlaceCB->currentText()},
        {QStringLiteral("Method"), UselMethodCB->currentText()},
        {QStringLiteral("Prin"), UselPrinCB->currentText()},
        {QStringLiteral("Ispoln"), UselExecutorEdit->text()},
        {QStringLiteral("DopInfo2"), DBMemo1->toPlainText()},
        // The building as its pages show it, also without an address.
        {QStringLiteral("Nazn"), b->NaznCBox->currentText()},
        {QStringLiteral("Year"), b->YearEdit->text()},
        {QStringLiteral("Volume"), b->ObemEdit->text()},
        {QStringLiteral("Ploshad"), b->AreaEdit->text()},
        {QStringLiteral("DateVkl"), b->DateVvodEdit->displayText()},
        {QStringLiteral("NumDog"), b->DogNumberEdit->text()},
        {QStringLiteral("KolChel"), b->NumPeopleEdit->text()},
        {QStringLiteral("Prin2"), b->PrinCBox->currentText()},
        {QStringLiteral("Kadastr"), b->KadastrCBox ? b->KadastrCBox->currentText() : b->KadastrEdit->text()},
        {QStringLiteral("DopInfo3"), b->BuildDopInfoMemo->toPlainText()},
    };
}

// Combines the single texts with two tables, contacts and extra parameters, and hands the finished
// report over to the caller, who owns it.
std::unique_ptr<TReportShablon> TPotrElectroForm::Report()
{
    // Each contact becomes a row of one cell, to match the single column "Contact" of the feed;
    // with no contacts the table simply has no rows.
    QList<QStringList> contacts;
    for (int i = 0; i < Pages()->ContactsLB->count(); ++i)
        contacts << QStringList{Pages()->ContactsLB->item(i)->text()};
    return CardReport(QStringLiteral("TPotrElectroForm"), windowTitle(), ElectroPrintTexts(),
                      {{QStringLiteral("Контакты"), ReportTableFeed({QStringLiteral("Contact")}, contacts)},
                       {QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}
